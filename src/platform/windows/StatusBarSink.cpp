#include "platform/windows/StatusBarSink.h"

#include "platform/windows/DevicePicture.h"
#include "platform/windows/GlyphLine.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <functional>
#include <utility>

namespace vz {

namespace {

// A panel's place in the bar's layout, holding the panel's label over its whole area. It paints
// nothing itself. A widget of fixed size does not ask its parent's layout to run again when its
// text changes, so the label is kept at the place's size; the place asks for a new layout only
// when the label's text needs more room than it has.
//
// The stretching panel (panel 1) cannot take more width than the window leaves it (the main
// window's width is fixed): its place wraps a text that does not fit on one line, at word
// boundaries, and grows in height to show it whole; the bar, and the window under it, grow
// with it. A text that fits on one line again gives the line's height back.
class PanelPlace final : public QWidget {
public:
    PanelPlace(QWidget* bar, bool wraps)
        : QWidget(bar)
        , wraps_(wraps)
    {
    }

    void hold(QLabel* label)
    {
        label_ = label;
        need_ = label->sizeHint();
        lineHeight_ = need_.height();
        setSizePolicy(label->sizePolicy());
        label->setWordWrap(wraps_);
        label->move(0, 0);
    }

    QSize sizeHint() const override { return need_.expandedTo(minimumSize()); }
    QSize minimumSizeHint() const override { return need_; }

    // After the label's text changed. Measuring the label lays its text out; a poll changes a
    // panel's text several times a tick, so a one-line text that fits by the sum of its
    // characters' widths (with room to spare for kerning) is taken as fitting unmeasured.
    void fit(const QString& text)
    {
        if (fitsRoughly(text) && need_.height() == lineHeight_)
            return;
        if (wraps_) {
            fitHeight();
            return;
        }
        // A one-line text no wider, character by character, than the text last measured needs no
        // more room than that one did (a counter's digits, for one).
        const int advance = advanceOf(text);
        if (advance >= 0 && advance <= measuredAdvance_ && measuredFont_ == advances_.font
            && measuredDpi_ == advances_.dpi)
            return;
        need_ = label_->sizeHint();
        measuredAdvance_ = advance;
        measuredFont_ = advances_.font;
        measuredDpi_ = advances_.dpi;
        if (need_.width() > width() || need_.height() > height())
            updateGeometry();
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        if (!label_)
            return;
        label_->setFixedSize(size());
        // A wrapped text takes more or fewer lines at the new width.
        if (wraps_ && need_.height() != lineHeight_)
            fitHeight();
        else if (wraps_ && !fitsRoughly(label_->text()))
            fitHeight();
    }

private:
    // The wrapping panel's height for its text at its width: one line, or as many as it takes.
    void fitHeight()
    {
        const QString text = label_->text();
        const int height = text.isEmpty() || width() <= 0 || fitsRoughly(text)
            ? lineHeight_
            : std::max(lineHeight_, label_->heightForWidth(width()));
        if (height == need_.height())
            return;
        need_.setHeight(height);
        updateGeometry();
    }

    bool fitsRoughly(const QString& text) const
    {
        if (text.contains(QLatin1Char('\n')))
            return false;
        const Advances& advances = currentAdvances();
        // Frame, margins and the indent a framed label keeps on each side, and a spare pixel or two.
        int width = 2 * (label_->frameWidth() + label_->margin() + advances.x) + 2;
        for (const QChar c : text) {
            width += advances.of(c);
            if (width > this->width())
                return false;
        }
        return width + width / 16 <= this->width();
    }

    // The sum of the text's characters' advances; -1 for a text of several lines.
    int advanceOf(const QString& text) const
    {
        if (text.contains(QLatin1Char('\n')))
            return -1;
        const Advances& advances = currentAdvances();
        int sum = 0;
        for (const QChar c : text)
            sum += advances.of(c);
        return sum;
    }

    // The characters' advances in the label's font, looked up once per character and font: a
    // poll's texts are measured many times a second, and asking the font each time for each
    // character cost more than the rest of the panel's work.
    struct Advances {
        QFont font;
        int dpi = 0;
        int x = 0;
        std::optional<QFontMetrics> metrics;
        mutable std::array<int, 256> latin1{};

        int of(QChar c) const
        {
            if (c.unicode() >= latin1.size())
                return metrics->horizontalAdvance(c);
            int& known = latin1[c.unicode()];
            if (known < 0)
                known = metrics->horizontalAdvance(c);
            return known;
        }
    };

    const Advances& currentAdvances() const
    {
        const QFont font = label_->font();
        const int dpi = label_->logicalDpiX();
        if (!advances_.metrics || dpi != advances_.dpi || !(font == advances_.font)) {
            advances_.font = font;
            advances_.dpi = dpi;
            advances_.metrics.emplace(label_->fontMetrics());
            advances_.x = advances_.metrics->horizontalAdvance(QLatin1Char('x'));
            advances_.latin1.fill(-1);
        }
        return advances_;
    }

    const bool wraps_;
    mutable Advances advances_;
    int measuredAdvance_ = -1;  // the text last measured by the label, in its font and dpi
    QFont measuredFont_;
    int measuredDpi_ = 0;
    QPointer<QLabel> label_;
    QSize need_;
    int lineHeight_ = 0;
};

// A panel's label. Its sunken frame and its background are painted from a picture of their own
// in the device's pixels (DevicePicture), taken again whenever their look, or where in a device
// pixel the label starts, changes: a new text then costs the text alone (the frame's shaded lines
// cost the painter more than the text), and a text shown again costs a picture, at any scale.
// Where the label shows anything but plain text as it is set up here, or is painted turned or
// scaled otherwise than by its device pixel ratio, it paints as a QLabel does.
class PanelLabel final : public QLabel {
public:
    // It fills its background itself, with its frame and text, every pixel: the window does not
    // fill it first with a painter of its own.
    explicit PanelLabel(QWidget* parent)
        : QLabel(parent)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (testAttribute(Qt::WA_OpaquePaintEvent) && !palette().brush(backgroundRole()).isOpaque()) {
            // A background one sees through needs what lies under the label: painted next as a
            // label that is not opaque.
            setAttribute(Qt::WA_OpaquePaintEvent, false);
            update();
        }
        if (!testAttribute(Qt::WA_OpaquePaintEvent)) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        const qreal ratio = devicePixelRatioF();
        const DevicePlace place = PlaceOnDevice(painter, ratio);
        if (!place.aligned || textFormat() != Qt::PlainText || buddy() || focusPolicy() != Qt::NoFocus
            || (textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard))
            || !styleSheet().isEmpty()
            || !qApp->styleSheet().isEmpty()) {
            // The background as the window fills that of a label that fills its background.
            painter.fillRect(rect(), palette().brush(backgroundRole()));
            painter.end();
            QLabel::paintEvent(event);
            return;
        }
        const Look now{palette().cacheKey(), isActiveWindow(), isEnabled(), ratio, place.phase, style(), size(),
                       frameStyle(), lineWidth(), midLineWidth(), margin(), indent(), int(alignment()), wordWrap(),
                       layoutDirection()};
        if (picture_.isNull() || !(now == look_)) {
            picture_ = TakeDevicePicture(size(), place, [this](QPainter& into) {
                into.fillRect(rect(), palette().brush(backgroundRole()));
                drawFrame(&into);
            });
            look_ = now;
            shown_.clear();
            seen_.clear();
            fonts_ = font();
        } else if (!(fonts_ == font())) {
            shown_.clear();
            seen_.clear();
            fonts_ = font();
        }
        // A text shown before in this look (a poll's texts come back every tick) is painted from
        // the picture of the panel with it, taken the second time it is shown.
        const QString shown = text();
        if (const auto kept = shown_.constFind(shown); kept != shown_.constEnd()) {
            DrawDevicePicture(painter, place, *kept);
            return;
        }
        if (seen_.contains(shown)) {
            const DevicePicture whole = pictureWith(place, shown);
            if (shown_.size() >= kKeptTexts)
                shown_.clear();
            shown_.insert(shown, whole);
            DrawDevicePicture(painter, place, whole);
            return;
        }
        if (seen_.size() >= 4 * kKeptTexts)
            seen_.clear();
        seen_.insert(shown);
        drawPanel(painter, shown);
    }

private:
    // A picture of the panel with `shown` as its text: the picture of its frame with the text
    // drawn over it where the text stays inside the picture's opaque part (inside the frame),
    // else the panel taken whole. Taking a panel whole drew its frame again and sorted its every
    // pixel by its alpha: at 175 % several times the cost of a copy of the frame's picture.
    DevicePicture pictureWith(const DevicePlace& place, const QString& shown) const
    {
        const TextPlace at = textPlace(shown);
        // Where the text's pixels may lie: its lines as the style lays them out (a line drawn from
        // glyphs stands where the style's would), and two pixels each side for a glyph that
        // reaches past its advance (a font's ascent and descent hold its glyphs).
        const QRect bounds = fontMetrics().boundingRect(at.area, at.flags, shown).adjusted(-2, 0, 2, 0);
        const DevicePicture over = DrawnOver(picture_, place, bounds, [&](QPainter& into) {
            drawText(into, PlaceOnDevice(into, look_.ratio), shown, at);
        });
        if (!over.isNull())
            return over;
        return TakeDevicePicture(size(), place, [&](QPainter& into) { drawPanel(into, shown); });
    }

    // The panel with `shown` as its text: the picture of its frame, then the text.
    void drawPanel(QPainter& painter, const QString& shown) const
    {
        const DevicePlace place = PlaceOnDevice(painter, look_.ratio);
        DrawDevicePicture(painter, place, picture_);
        drawText(painter, place, shown, textPlace(shown));
    }

    // The text where and as QLabel puts it: in the contents less the margin, indented by half an
    // "x" from a frame, aligned by the text's own direction.
    struct TextPlace {
        QRect area;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        Qt::Alignment align;
        int flags = 0;  // the style's
    };
    TextPlace textPlace(const QString& shown) const
    {
        TextPlace at;
        at.area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        at.direction = shown.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
        at.align = QStyle::visualAlignment(
            at.direction, alignment() | Qt::Alignment(Qt::TextExpandTabs) | (wordWrap() ? Qt::Alignment(Qt::TextWordWrap) : Qt::Alignment()));
        int indentBy = indent();
        if (indentBy < 0 && frameWidth())
            indentBy = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin();
        if (indentBy > 0) {
            if (at.align & Qt::AlignLeft)
                at.area.setLeft(at.area.left() + indentBy);
            if (at.align & Qt::AlignRight)
                at.area.setRight(at.area.right() - indentBy);
            if (at.align & Qt::AlignTop)
                at.area.setTop(at.area.top() + indentBy);
            if (at.align & Qt::AlignBottom)
                at.area.setBottom(at.area.bottom() - indentBy);
        }
        at.flags = int(at.align) | (at.direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
        return at;
    }

    // The text over the panel's picture: as one line from glyphs where it can be, else by the style.
    void drawText(QPainter& painter, const DevicePlace& place, const QString& shown, const TextPlace& at) const
    {
        QStyleOption option;
        option.initFrom(this);
        if (at.direction == Qt::LeftToRight && drawLine(painter, place, at.area, at.align, option.palette, shown))
            return;
        style()->drawItemText(&painter, at.area, at.flags, option.palette, isEnabled(), shown, foregroundRole());
    }

    // A text of printable ASCII characters on one line, left-aligned and centred vertically in
    // an enabled panel, from glyphs laid out once per font (the counter's text is new at every
    // unit, and the style shaped it anew at each repaint): where QPainter::drawText puts it (the
    // line as high as the font's ascent and descent, centred in the area, at a place the text
    // engine's fixed point can hold), in the style's colour for the text, clipped to the area
    // where its glyphs reach out of it. False where the style is to draw it.
    bool drawLine(QPainter& painter, const DevicePlace& place, const QRect& area, Qt::Alignment align,
                  const QPalette& palette, const QString& shown) const
    {
        if (!isEnabled() || wordWrap() || (align & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute) != Qt::AlignLeft
            || (align & Qt::AlignVertical_Mask) != Qt::AlignVCenter)
            return false;
        // Over a background of one colour, from the glyphs' cells.
        if (groundPicture_ != picture_.cacheKey() || groundArea_ != area) {
            ground_ = GroundOf(picture_, place, area);
            groundPicture_ = picture_.cacheKey();
            groundArea_ = area;
        }
        const bool cells = ground_.colour && place.aligned && place.phase == look_.phase;
        return DrawAsciiLine(painter, line_, run_, area, palette.brush(foregroundRole()), shown,
                             cells ? ground_.colour : std::nullopt, ground_.pixels.translated(place.pixel));
    }

    static constexpr int kKeptTexts = 32;
    struct Look {
        qint64 palette = 0;
        bool active = false;
        bool enabled = false;
        qreal ratio = 0;
        QPointF phase;  // where in a device pixel the label starts
        const QStyle* style = nullptr;
        QSize size;
        int frameStyle = 0;
        int lineWidth = 0;
        int midLineWidth = 0;
        int margin = 0;
        int indent = 0;
        int alignment = 0;
        bool wordWrap = false;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        bool operator==(const Look&) const = default;
    };
    DevicePicture picture_;
    Look look_;
    QFont fonts_;                    // the font the kept pictures of texts were drawn in
    QHash<QString, DevicePicture> shown_;  // the panel with each text shown more than once
    mutable GlyphLine line_;         // the glyphs of the texts drawn on one line
    mutable QGlyphRun run_;
    // The picture's pixels under the text's area, and their one colour where they have one: for
    // the picture and area they were found for.
    mutable DeviceGround ground_;
    mutable qint64 groundPicture_ = 0;
    mutable QRect groundArea_;
    QSet<QString> seen_;             // the texts shown once
};

// Calls back at the user's next key or mouse button press anywhere in the program; the event
// goes on to its widget.
class UserActionWatch final : public QObject {
public:
    UserActionWatch(QObject* parent, std::function<void()> onAction)
        : QObject(parent)
        , onAction_(std::move(onAction))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type t = event->type();
        if (onAction_ && (t == QEvent::KeyPress || t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick))
            std::exchange(onAction_, {})();
        return false;
    }

private:
    std::function<void()> onAction_;
};

}  // namespace

StatusBarSink::~StatusBarSink()
{
    delete userAction_.data();  // it calls back into this sink
}

StatusBarSink::StatusBarSink(QStatusBar* bar, int panelCount)
    : pause_(std::make_unique<QTimer>())
{
    pause_->setSingleShot(true);
    pause_->setInterval(kRepaintPauseMs);
    QObject::connect(pause_.get(), &QTimer::timeout, pause_.get(), [this] {
        const QList<QPointer<QLabel>> held = std::exchange(held_, {});
        for (const QPointer<QLabel>& label : held)
            if (label)
                label->setUpdatesEnabled(true);
    });
    for (int panel = 1; panel <= panelCount; ++panel) {
        auto* place = new PanelPlace(bar, panel == 1);
        auto* label = new PanelLabel(place);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setTextFormat(Qt::PlainText);
        label->setObjectName(QStringLiteral("statusPanel%1").arg(panel));
        // Filled with the bar's own colour: a new text repaints the label without the bar,
        // the window and the panel's place under it.
        label->setAutoFillBackground(true);
        place->hold(label);
        if (panel == 1)
            bar->addWidget(place, 1);
        else
            bar->addPermanentWidget(place);
        labels_.append(label);
        places_.append(place);
    }
}

QLabel* StatusBarSink::panelLabel(int panel) const
{
    if (panel < 1 || panel > labels_.size())
        return nullptr;
    return labels_[panel - 1].data();
}

void StatusBarSink::setPanelMinimumWidth(int panel, int width)
{
    if (panel >= 1 && panel <= places_.size() && places_[panel - 1])
        places_[panel - 1]->setMinimumWidth(width);
}

void StatusBarSink::putPanelText(int panel, const QString& text)
{
    if (behindNotice_.contains(panel)) {
        behindNotice_[panel] = text;
        return;
    }
    show(panel, text);
}

void StatusBarSink::putPanelNotice(int panel, const QString& text)
{
    if (!panelLabel(panel)) {
        show(panel, text);  // warns
        return;
    }
    show(panel, text);
    behindNotice_[panel] = text;
    if (!userAction_) {
        // A child of the bar, so that it goes with the bar at the latest.
        userAction_ = new UserActionWatch(places_.value(0).data(), [this] { endNotices(); });
        // One of the application-wide rules (docs/application-wide-rules.md).
        QCoreApplication::instance()->installEventFilter(userAction_);
    }
}

void StatusBarSink::endNotices()
{
    const QHash<int, QString> behind = std::exchange(behindNotice_, {});
    // Deleted later: this runs inside the watch's own event filter.
    if (userAction_)
        userAction_->deleteLater();
    userAction_ = nullptr;
    for (auto it = behind.constBegin(); it != behind.constEnd(); ++it)
        show(it.key(), it.value());
}

void StatusBarSink::show(int panel, const QString& text)
{
    QLabel* label = panelLabel(panel);
    if (!label) {
        qWarning().noquote() << "Status panel" << panel << "does not exist; text dropped:" << text;
        return;
    }
    if (label->text() == text)
        return;
    // The first new text paints at once; texts that follow within kRepaintPauseMs are shown
    // together at its end. A poll changes panel 1 twice a unit, up to 160 times a second,
    // far more often than anyone can read; each repaint sends the main window to the display.
    if (pause_->isActive() && label->updatesEnabled()) {
        label->setUpdatesEnabled(false);
        held_.append(label);
    }
    label->setText(text);
    if (!pause_->isActive())
        pause_->start();
    if (auto* place = static_cast<PanelPlace*>(places_[panel - 1].data()))
        place->fit(text);
}

QString StatusBarSink::panelText(int panel) const
{
    const auto kept = behindNotice_.constFind(panel);
    if (kept != behindNotice_.constEnd())
        return *kept;
    const QLabel* label = panelLabel(panel);
    return label ? label->text() : QString();
}

}  // namespace vz
