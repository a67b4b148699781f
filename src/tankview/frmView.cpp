#include "tankview/frmView.h"

#include "core/ShellState.h"
#include "platform/windows/Colours.h"
#include "platform/windows/HeldWindow.h"
#include "platform/windows/SharedPictures.h"
#include "shell/Twips.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace vz::tank {

namespace {

constexpr uint32_t kLabelBack = 0x00C0C0C0;
constexpr uint32_t kTextBack = 0x00E0E0E0;
constexpr uint32_t kChosenPage = 0x00FFC0C0;
// Picture1's size and the bar's box in twips.
constexpr double kPictureW = 375, kPictureH = 1400;
constexpr double kBarLeft = 5, kBarRight = 305, kBarBottom = 1335;
constexpr int kFrameX[3] = {240, 3240, 6240};
constexpr int kFrameY[3] = {360, 2160, 3960};
// Rows of the boxes within a frame, by box: device address, space, material, percent.
constexpr int kLabelY[4] = {250, 1330, 970, 610};
constexpr int kTextY[4] = {240, 1320, 960, 600};
constexpr int kPageY[kPageButtons] = {240, 600, 990, 1365, 1740, 2115, 2520, 2865, 3240, 3615, 3990, 4365};

QRect tw(int left, int top, int width, int height)
{
    return QRect(TwipsToPx(left), TwipsToPx(top), TwipsToPx(width), TwipsToPx(height));
}

void setColour(QWidget* w, QPalette::ColorRole role, uint32_t colour)
{
    QPalette p = w->palette();
    p.setColor(role, ColourFromVb(colour, p));
    w->setPalette(p);
}

} // namespace

LevelBar::LevelBar(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LevelBar::setBar(TankFrame::Bar bar, double fraction)
{
    if (bar == bar_ && fraction == fraction_)
        return;
    const QRectF before = filled(bar_, fraction_);
    const QRectF after = filled(bar, fraction);
    const bool sameBar = bar == bar_;
    bar_ = bar;
    fraction_ = fraction;
    if (sameBar && after == before)
        return;
    // A level that moves changes the bar only between its old top and its new one: the rest of
    // the bar, filled or empty, stays as it is on the screen.
    if (sameBar && !before.isEmpty() && !after.isEmpty() && before.left() == after.left()
        && before.right() == after.right() && before.bottom() == after.bottom()) {
        const QRectF strip(QPointF(after.left(), std::min(before.top(), after.top())),
                           QPointF(after.right(), std::max(before.top(), after.top())));
        update(strip.toAlignedRect());
        return;
    }
    update();
}

QRectF LevelBar::filled(TankFrame::Bar bar, double fraction) const
{
    QRectF twips;
    if (bar == TankFrame::Bar::Failed) {
        twips = QRectF(kBarLeft, 0, kBarRight - kBarLeft, kBarBottom);
    } else if (bar == TankFrame::Bar::Level && fraction > 0) {
        const double top = (1 - std::min(fraction, 1.0)) * kBarBottom;
        twips = QRectF(kBarLeft, top, kBarRight - kBarLeft, kBarBottom - top);
    } else {
        return {};
    }
    // The picture's own units are twips: one transform maps them onto the widget at any scale;
    // the edges go to the nearest of the device's pixels, so the bar is crisp.
    const qreal ratio = devicePixelRatioF();
    const QRectF device = QTransform::fromScale(ratio * width() / kPictureW, ratio * height() / kPictureH).mapRect(twips);
    return QRectF(QPointF(std::round(device.left()) / ratio, std::round(device.top()) / ratio),
                  QPointF(std::round(device.right()) / ratio, std::round(device.bottom()) / ratio));
}

void LevelBar::drawEmpty(QPainter& painter) const
{
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void LevelBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The empty bar from its picture in the device's pixels: its outline costs the painter more
    // than all the rest.
    const DevicePlace place = PlaceOnDevice(painter, devicePixelRatioF());
    const Look now{palette().cacheKey(), place.ratio, place.phase, place.aligned, size()};
    if (empty_.isNull() || !(now == look_)) {
        empty_ = TakeDevicePicture(size(), place, [this](QPainter& into) { drawEmpty(into); });
        look_ = now;
    }
    DrawDevicePicture(painter, place, empty_);
    const QRectF bar = filled(bar_, fraction_);
    if (!bar.isEmpty())
        painter.fillRect(bar, ColourFromVb(bar_ == TankFrame::Bar::Failed ? kRed : kBlue));
}

namespace {

// The style of the reading boxes: the application's, except that a box's panel, which its
// picture holds, is not drawn again. One for the program's life.
class ReadingBoxStyle final : public QProxyStyle {
public:
    ReadingBoxStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_PanelLineEdit) {
            if (dynamic_cast<const ReadingBox*>(widget))
                return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
    // The panel as the application's style draws it.
    void drawPanel(const QStyleOptionFrame& option, QPainter* painter, const QWidget* widget) const
    {
        QProxyStyle::drawPrimitive(PE_PanelLineEdit, &option, painter, widget);
    }
};

ReadingBoxStyle* readingBoxStyle()
{
    static QPointer<ReadingBoxStyle> style;
    if (!style) {
        style = new ReadingBoxStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

} // namespace

ReadingBox::ReadingBox(QWidget* frame)
    : QLineEdit(frame)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setStyle(readingBoxStyle());
}

ReadingBox::Look ReadingBox::look(const DevicePlace& place) const
{
    const QWidget* frame = parentWidget();
    const auto* box = qobject_cast<const QGroupBox*>(frame);
    return Look{frame->palette().cacheKey(), palette().cacheKey(), isActiveWindow(), isEnabled(),
                box && !box->title().isEmpty(), place.ratio, place.phase, place.aligned, frame->style(),
                frame->size(), size()};
}

void ReadingBox::takePicture(const Look& look, const DevicePlace& place)
{
    // The frame as it draws itself under the box, a pixel wider and higher so that the device's
    // pixels at the box's edges are covered at any scale, then the box's panel.
    const QRect area = geometry().adjusted(0, 0, 1, 1);
    picture_ = TakeDevicePicture(area.size(), place, [&](QPainter& painter) {
        parentWidget()->render(&painter, QPoint(), QRegion(area), QWidget::DrawWindowBackground);
        QStyleOptionFrame panel;
        initStyleOption(&panel);
        readingBoxStyle()->drawPanel(panel, &painter, this);
    });
    look_ = look;
}

const ReadingBox::Place& ReadingBox::place()
{
    const QFont& f = font();
    if (!(place_.look == look_) || !(place_.font == f) || place_.alignment != int(alignment())
        || place_.margins != textMargins() || place_.frame != hasFrame() || place_.readOnly != isReadOnly()) {
        QStyleOptionFrame panel;
        initStyleOption(&panel);
        const QFontMetrics fm = fontMetrics();
        place_ = Place{look_, f, int(alignment()), textMargins(), hasFrame(), isReadOnly(),
                       style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins()),
                       fm.height(), fm.ascent()};
    }
    return place_;
}

bool ReadingBox::drawsOwnText(const QString& shown) const
{
    // (Text being composed by an input method needs the focus, so a box without it has none.)
    return !(hasSelectedText() || hasFocus() || !isReadOnly()
             || (shown.isEmpty() && !placeholderText().isEmpty()) || !styleSheet().isEmpty()
             || !qApp->styleSheet().isEmpty() || (alignment() & Qt::AlignHorizontal_Mask) != Qt::AlignLeft
             || layoutDirection() != Qt::LeftToRight || shown.isRightToLeft());
}

int ReadingBox::lineHeight(const QString& shown, int fontHeight)
{
    // A text whose every character is printable ASCII is no taller than the tallest of them
    // together; the box places its line by that height when it is more than the font's.
    int height = fontHeight;
    const bool ascii = std::all_of(shown.begin(), shown.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
    if (!ascii) {
        height = std::max(height, fontMetrics().boundingRect(shown).height());
    } else if (!shown.isEmpty()) {
        const QFont& f = font();
        if (!(asciiFont_ == f) || asciiRatio_ != look_.ratio) {
            QString all;
            for (char16_t c = 0x21; c < 0x7f; ++c)
                all += QChar(c);
            asciiHeight_ = fontMetrics().boundingRect(all).height();
            asciiFont_ = f;
            asciiRatio_ = look_.ratio;
        }
        if (asciiHeight_ > height)
            height = std::max(height, fontMetrics().boundingRect(shown).height());
    }
    return height;
}

QRect ReadingBox::textLine(const QRect& r, int height) const
{
    constexpr int kHorizontalMargin = 2, kVerticalMargin = 1;  // the line edit's own
    QRect line;
    switch (alignment() & Qt::AlignVertical_Mask) {
    case Qt::AlignBottom:
        line = QRect(r.x() + kHorizontalMargin, r.y() + r.height() - height - kVerticalMargin, 0, height);
        break;
    case Qt::AlignTop:
        line = QRect(r.x() + kHorizontalMargin, r.y() + kVerticalMargin, 0, height);
        break;
    default:
        line = QRect(r.x() + kHorizontalMargin, r.y() + (r.height() - height + 1) / 2, 0, height);
        break;
    }
    line.setWidth(r.width() - 2 * kHorizontalMargin);
    return line;
}

void ReadingBox::drawLaidOut(QPainter& painter, const DevicePlace& devicePlace, const QRect& r, const QPoint& origin)
{
    if (runShown_) {
        // The line edit clips its text to the contents; glyphs well inside them need no clip.
        // (Two pixels more on each side: the drawn pixels of a glyph, smoothed and hinted, may
        // reach a little past its outline's box.)
        // Over a panel of one colour, from the glyphs' cells.
        if (groundPicture_ != picture_.cacheKey() || groundContents_ != r) {
            ground_ = GroundOf(picture_, devicePlace, r);
            groundPicture_ = picture_.cacheKey();
            groundContents_ = r;
        }
        if (ground_.colour
            && DrawGlyphCells(painter, run_, origin, *ground_.colour, ground_.pixels.translated(devicePlace.pixel)))
            return;
        if (!QRectF(r).contains(runInk_.translated(origin).adjusted(-2, -2, 2, 2)))
            painter.setClipRect(r);
        painter.drawGlyphRun(origin, run_);
    } else {
        painter.setClipRect(r);
        layout_.draw(&painter, origin, {}, r);
    }
}

bool ReadingBox::drawText(QPainter& painter, const DevicePlace& devicePlace)
{
    // The text as the line edit draws it (a read-only box without focus, selection or cursor,
    // its text left-aligned and whole in the box), from a layout of its own: the line edit's
    // paint lays the text out a second time only to find its height, and that cost more than
    // drawing it.
    const QString shown = quiet_ ? text() : displayText();
    if (!drawsOwnText(shown))
        return false;
    layOut(shown);
    const Place& at = place();
    const QRect r = at.contents;
    const QRect line = textLine(r, lineHeight(shown, at.fontHeight));
    lineWidth_ = line.width();
    if (layoutWidth_ > line.width())
        return false;  // the line edit scrolls such a text to its cursor
    // The painter starts with a pen of the box's foreground brush: a new pen only where its
    // colour is not the text's (a glyph takes nothing else of the pen).
    const QColor colour = palette().text().color();
    if (painter.pen().brush().style() != Qt::SolidPattern || painter.pen().color() != colour)
        painter.setPen(colour);
    const QPoint origin = line.topLeft() - QPoint(0, layoutAscent_ - at.fontAscent);
    drawLaidOut(painter, devicePlace, r, origin);
    return true;
}

void ReadingBox::layOut(const QString& text)
{
    const QFont& font = this->font();
    if (laidOut_ == text && layoutFont_ == font && layoutRatio_ == look_.ratio)
        return;
    laidOut_ = text;
    layoutFont_ = font;
    layoutRatio_ = look_.ratio;
    runShown_ = glyphs_.layOut(text, font, look_.ratio, &run_);
    if (runShown_) {
        runInk_ = glyphs_.ink();
        layoutAscent_ = qRound(glyphs_.ascent());
        layoutWidth_ = qRound(glyphs_.width()) + 1;
        return;
    }
    LayOutLine(layout_, text, font);
    const QTextLine line = layout_.lineAt(0);
    layoutAscent_ = qRound(line.ascent());
    layoutWidth_ = qRound(line.naturalTextWidth()) + 1;
}

void ReadingBox::showReading(const QString& text)
{
    if (text == this->text())
        return;
    // The line edit's layout is needed where its own paint draws the text (the box's last paint
    // left it to the line edit, or this text is wider than the line) or where someone uses it.
    bool quiet = ownPaint_ && echoMode() == (quiet_ ? NoEcho : Normal) && isReadOnly() && !hasFocus()
                 && !hasSelectedText() && !pressed_ && !QAccessible::isActive();
    if (quiet) {
        layOut(text);
        quiet = layoutWidth_ <= lineWidth_;
    }
    if (quiet && !quiet_) {
        hints_ = inputMethodHints();
        setEchoMode(NoEcho);
        quiet_ = true;
    } else if (!quiet && quiet_) {
        echo();
    }
    setText(text);
    if (quiet_)
        update();  // the line edit's own display text stays empty
}

void ReadingBox::echo()
{
    if (!quiet_)
        return;
    quiet_ = false;
    setEchoMode(Normal);
    setInputMethodHints(hints_);
}

bool ReadingBox::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        pressed_ = true;
        echo();
        break;
    case QEvent::MouseButtonRelease:
        pressed_ = false;
        break;
    case QEvent::ContextMenu:
    case QEvent::FocusIn:
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::ReadOnlyChange:
        echo();
        break;
    default:
        break;
    }
    return QLineEdit::event(event);
}

void ReadingBox::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        const DevicePlace place = PlaceOnDevice(painter, devicePixelRatioF());
        const Look now = look(place);
        if (picture_.isNull() || !(now == look_))
            takePicture(now, place);
        DrawDevicePicture(painter, place, picture_);
        ownPaint_ = drawText(painter, place);
        if (ownPaint_)
            return;
    }
    // The line edit paints its own layout of the text: its echo back on first.
    echo();
    QLineEdit::paintEvent(event);
}

frmView::frmView(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("Network View"));
    setFixedSize(TwipsToPx(10440), TwipsToPx(6090));
    QFont font(QStringLiteral("MS Sans Serif"), 10);
    font.setBold(true);
    setFont(font);
    // The blue goes to the frames, not to the window: a palette of the window's own would reach
    // every control on it as a palette of that control's own, and the style names the pictures
    // it keeps of a control by its palette, so every window opened would add names for good.
    QFont small(QStringLiteral("Arial"), 8);
    small.setBold(true);
    QFont boxFont(QStringLiteral("Arial"), 9);
    boxFont.setBold(true);

    for (int i = 0; i < kFrames; ++i) {
        auto* frame = named(new QGroupBox(this), QStringLiteral("Frame1_%1").arg(i));
        frame->setGeometry(tw(kFrameX[i % 3], kFrameY[i / 3], 2895, 1695));
        frame->setFont(small);
        setColour(frame, QPalette::WindowText, kBlue);
        frames_[size_t(i)] = frame;
        for (int k = 0; k < 4; ++k) {
            const int n = 4 * i + k;
            auto* label = named(new QLabel(frame), QStringLiteral("Label1_%1").arg(n));
            // Room for "DeviceID:" whole in Arial 8 bold; the box starts just after it.
            label->setGeometry(tw(60, kLabelY[k], 900, 300));
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            label->setAutoFillBackground(true);
            label->setFont(small);
            setColour(label, QPalette::Window, kLabelBack);
            labels_[size_t(n)] = label;
            auto* text = named(new ReadingBox(frame), QStringLiteral("Text1_%1").arg(n));
            text->setGeometry(tw(975, kTextY[k], 1335, 315));
            text->setFont(boxFont);
            text->setReadOnly(true);
            text->setFocusPolicy(Qt::NoFocus);
            setColour(text, QPalette::Base, kTextBack);
            texts_[size_t(n)] = text;
        }
        auto* bar = named(new LevelBar(frame), QStringLiteral("Picture1_%1").arg(i));
        bar->setGeometry(tw(2400, 240, 375, 1400));
        bars_[size_t(i)] = bar;
        frame->hide();
    }
    auto* pageFrame = named(new QGroupBox(this), QStringLiteral("Frame2"));
    pageFrame->setGeometry(tw(9195, 360, 1000, 5295));
    for (int p = 0; p < kPageButtons; ++p) {
        auto* b = named(new QPushButton(pageFrame), QStringLiteral("cmdViewFunction_%1").arg(p));
        b->setGeometry(tw(75, kPageY[p], 855, 375));
        b->setFont(small);
        b->setAutoFillBackground(true);
        // The chosen page's colour is a palette of the button's own.
        b->setStyle(SharedPaletteButtonStyle());
        b->hide();
        connect(b, &QPushButton::clicked, this, [this, p] { logic_->cmdViewFunction_Click(p); });
        pages_[size_t(p)] = b;
    }
    togLog_ = named(new QPushButton(QStringLiteral("LOG"), this), QStringLiteral("togLog"));
    // Just under the page buttons' frame, clear of its bottom edge.
    togLog_->setGeometry(tw(9240, 5670, 950, 380));
    togLog_->setCheckable(true);
    connect(togLog_, &QPushButton::clicked, this, [this](bool down) { logic_->togLog_Click(down); });

    for (int i = 0; i < kFrames; ++i) {
        for (int k = 0; k < 4; ++k)
            shownOrder_[size_t(4 * i + k)] = {i, k};
        shownOrder_[size_t(4 * kFrames + i)] = {i, -1};
    }
    // By row of frames; in a row the boxes, then the bars; each by its top, then its left.
    const auto place = [this](const Shown& s) {
        const QWidget* w = s.box < 0 ? static_cast<QWidget*>(bars_[size_t(s.frame)]) : texts_[size_t(4 * s.frame + s.box)];
        const QRect r = w->geometry().translated(frames_[size_t(s.frame)]->pos());
        return std::tuple(frames_[size_t(s.frame)]->y(), s.box < 0, r.top(), r.left());
    };
    std::stable_sort(shownOrder_.begin(), shownOrder_.end(), [&](const Shown& a, const Shown& b) { return place(a) < place(b); });

    logic_ = new TankViewLogic(*this, this);
    connect(logic_, &TankViewLogic::tickEnded, this, [this] {
        if (closeWhenIdle_)
            deleteLater();
    });
}

frmView::~frmView()
{
    if (!logic_->isUnloaded())
        logic_->Form_Unload();
}

void frmView::controlsChanged()
{
    const TankViewForm& f = logic_->form();
    setWindowTitle(f.caption);
    for (int i = 0; i < kFrames; ++i) {
        const TankFrame& fr = f.frames[size_t(i)];
        QGroupBox* frame = frames_[size_t(i)];
        frame->setVisible(fr.visible);
        if (!fr.visible)
            continue;
        frame->setTitle(fr.caption);
        for (int k = 0; k < 4; ++k)
            labels_[size_t(4 * i + k)]->setText(fr.labels[size_t(k)]);
    }
    // The readings in the order the boxes and bars stand on the window. The window's next paint
    // adds up the areas to repaint in the order they were asked for: an area right of the last
    // one on its row, or below all the others, is appended, where one anywhere else makes it
    // work the whole union out again (for each box and bar, twice: what to paint, what to send).
    for (const Shown& s : shownOrder_) {
        const TankFrame& fr = f.frames[size_t(s.frame)];
        if (!fr.visible)
            continue;
        if (s.box < 0)
            bars_[size_t(s.frame)]->setBar(fr.bar, fr.fraction);
        else
            texts_[size_t(4 * s.frame + s.box)]->showReading(fr.texts[size_t(s.box)]);
    }
    for (int p = 0; p < kPageButtons; ++p) {
        const PageButton& b = f.pages[size_t(p)];
        QPushButton* button = pages_[size_t(p)];
        button->setVisible(b.visible);
        button->setText(b.caption);
        // A palette is set only when the button's colour changes: setting one works out the
        // button's whole palette again, twelve buttons every tick.
        QPalette pal = button->palette();
        const QColor colour = b.chosen ? ColourFromVb(kChosenPage, pal) : palette().color(QPalette::Button);
        if (pal.color(QPalette::Button) != colour) {
            pal.setColor(QPalette::Button, colour);
            button->setPalette(pal);
        }
    }
    togLog_->setChecked(f.logDown);
    togLog_->setText(f.logCaption);
}

bool frmView::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) {
        logic_->Form_Activate();
    } else if (event->type() == QEvent::WindowDeactivate) {
        // The log's file dialog and message boxes keep the poll going.
        if (!QApplication::activeModalWidget())
            logic_->Form_Deactivate();
    }
    return QWidget::event(event);
}

void frmView::closeEvent(QCloseEvent* event)
{
    logic_->Form_Unload();
    event->accept();
    hide();
    // Unloaded for good: its opener makes a new one, this one goes.
    SetClosing(this, true);
    // A tick waiting for a unit ends first; the window goes after it.
    if (logic_->ticking())
        closeWhenIdle_ = true;
    else
        deleteLater();
}

} // namespace vz::tank
