/*
 * Shows the state that CorvSetupLogic keeps and hands the user's input back to it. build() creates
 * the widgets once; controlsChanged() then copies places, visibility, captions and lamps from the
 * logic onto them. Input arrives by button and combo signals and through eventFilter(), and steps
 * that may wait go through run(), which counts the window as in use. A close during such a step
 * unloads the logic and hides the window, and the last endUse() deletes it. The constructor's
 * order matters: the logic comes first, then the widgets, then the registration, and Form_Load()
 * last.
 */
#include "switches/frmCorvSetup.h"

#include "core/EntryFilters.h"
#include "core/FormRegistry.h"
#include "core/NumberReader.h"
#include "core/Status.h"
#include "params/ParameterIO.h"
#include "platform/windows/Colours.h"
#include "platform/input/EntryKeys.h"
#include "platform/windows/HeldWindow.h"
#include "platform/input/LeaveCheck.h"
#include "platform/input/RowInput.h"
#include "rows/RowWidgets.h"
#include "screens/common/QtKeySender.h"
#include "screens/setup/SetupLogic.h"
#include "shell/MainShell.h"
#include "shell/Twips.h"
#include "platform/input/GreyedFocus.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>

#include <functional>

namespace vz {

namespace sw {

namespace {

void PlaceTw(QWidget* w, int leftTw, int topTw, int widthTw, int heightTw)
{
    w->setGeometry(TwipsToPx(leftTw), TwipsToPx(topTw), TwipsToPx(widthTw), TwipsToPx(heightTw));
}

// A twip is 1/1440 inch, so at 96 dots per inch 15 twips make one pixel and this height is 23
// pixels.
constexpr int kRowHeight = 345;

}  // namespace

// The lamp panel frameImageAll: four red frames, each with a top and a bottom lamp and a caption
// above and below it. Painted in twips through one transform, so it is crisp at any scale.
class LampPanel final : public QWidget {
public:
    explicit LampPanel(QWidget* parent) : QWidget(parent) {}

    void setState(const std::array<bool, 8>& visible, uint32_t fill)
    {
        // controlsChanged() passes the state on each refresh, so an unchanged one must not cause a
        // repaint.
        if (visible == visible_ && fill == fill_)
            return;
        visible_ = visible;
        fill_ = fill;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // 2415 by 1455 is the panel's size in twips as build() places it. After this scaling the
        // coordinates below are twips within the panel, whatever its size in pixels.
        p.scale(double(width()) / 2415.0, double(height()) / 1455.0);
        const int lefts[] = {120, 480, 1560, 1920};
        QFont f(QStringLiteral("Arial"));
        f.setBold(true);
        f.setPixelSize(150);
        p.setFont(f);
        // Frame i owns entries 2i (top) and 2i + 1 (bottom) in both the captions and the lamp
        // states: the third frame, i = 2, uses 4 and 5.
        for (int i = 0; i < 4; ++i) {
            const QRectF frame(lefts[i], 405, 370, 660);
            p.setPen(QPen(Qt::black, 15));
            p.setBrush(ColourFromVb(0x000000FF));
            p.drawRect(frame);
            p.setPen(Qt::black);
            // A caption may be wider than its frame, so its box reaches 100 twips past both sides:
            // 20 to 590 for the frame at 120. It ends at 390, 15 twips above the frame; the lower
            // caption starts 15 below it, at 1080.
            p.drawText(QRectF(frame.left() - 100, 170, frame.width() + 200, 220), Qt::AlignHCenter | Qt::AlignBottom,
                       kLampCaptions[size_t(2 * i)]);
            p.drawText(QRectF(frame.left() - 100, frame.bottom() + 15, frame.width() + 200, 220),
                       Qt::AlignHCenter | Qt::AlignTop, kLampCaptions[size_t(2 * i + 1)]);
            // Both lamps sit centred, with equal margins: the top one spans 495 to 690 and the
            // bottom one 780 to 975, which leaves 90 twips to the frame's edges at 405 and 1065.
            const QRectF lamps[] = {QRectF(frame.left() + 87, frame.top() + 90, 195, 195),
                                    QRectF(frame.left() + 87, frame.top() + 375, 195, 195)};
            for (int k = 0; k < 2; ++k) {
                if (!visible_[size_t(2 * i + k)])
                    continue;
                p.setPen(QPen(Qt::black, 15));
                p.setBrush(ColourFromVb(fill_));
                p.drawEllipse(lamps[k]);
            }
        }
    }

private:
    std::array<bool, 8> visible_{};
    uint32_t fill_ = kLampWhite;
};

// ImageShow and ImageHide: a small picture with an arrow down (show more) or up (show less).
class PictureButton final : public QWidget {
public:
    PictureButton(QWidget* parent, bool down, std::function<void()> click)
        : QWidget(parent)
        , down_(down)
        , click_(std::move(click))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The drawing is laid out on a 420 by 390 grid and stretched to the size the logic gives
        // the button.
        p.scale(double(width()) / 420.0, double(height()) / 390.0);
        p.setPen(QPen(QColor(0x40, 0x40, 0x40), 15));
        p.setBrush(QColor(0xE8, 0xE8, 0xF4));
        p.drawRoundedRect(QRectF(10, 10, 400, 370), 60, 60);
        QPainterPath arrow;
        if (down_) {
            arrow.moveTo(90, 120);
            arrow.lineTo(330, 120);
            arrow.lineTo(210, 290);
        } else {
            arrow.moveTo(90, 270);
            arrow.lineTo(330, 270);
            arrow.lineTo(210, 100);
        }
        arrow.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x20, 0x40, 0xA0));
        p.drawPath(arrow);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // Qt sends the release to the widget that was pressed, even when the pointer has left it.
        // The position test lets the user cancel a click by dragging away.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && click_)
            click_();
    }

private:
    bool down_;
    std::function<void()> click_;
};

}  // namespace sw

// ---- Rows and labels over their widgets

class frmCorvSetup::Row final : public ComboRow {
public:
    // The colour is applied here because a virtual call made while ComboRow is still being
    // constructed would not reach this class's override.
    explicit Row(QComboBox* box) : ComboRow(box, kDropButtonFocus, QString()) { applyColour(); }

    int ListIndex() const override
    {
        // A text row has no list position. In an editable list the text decides, since typing need
        // not move the current index: text equal to the third entry gives 2, text found in no
        // entry gives -1.
        if (dropWhen_ == kDropButtonNever)
            return -1;
        return box_->isEditable() ? box_->findText(box_->currentText()) : box_->currentIndex();
    }
    void Clear() override
    {
        // Clearing a QComboBox also empties its line edit. The text is put back so that refilling
        // the list of an editable row does not lose its value.
        const QString kept = box_->isEditable() ? box_->currentText() : QString();
        box_->clear();
        if (box_->isEditable())
            box_->setEditText(kept);
    }
    void AddItem(const QString& entry) override
    {
        // A new entry selects nothing: a list shows no entry until one is chosen or read.
        const QString kept = box_->isEditable() ? box_->currentText() : QString();
        // QComboBox makes the first entry added to an empty list current, moving the index from -1
        // to 0. Restoring the index taken beforehand undoes that.
        const int index = box_->currentIndex();
        box_->addItem(entry);
        if (box_->isEditable())
            box_->setEditText(kept);
        else
            box_->setCurrentIndex(index);
    }
    void setShowDropButtonWhen(int when) override
    {
        dropWhen_ = when;
        applyStyle();
    }
    void setTyped(bool typed)
    {
        typed_ = typed;
        applyStyle();
    }

    // Must be set before the row first becomes editable: a line edit made while this is empty gets
    // neither the event filter nor the entry check.
    std::function<void(QLineEdit*)> onLineEdit;

private:
    // A numeric row is a text field, a typed row a list one may type into, any other a list.
    void applyStyle()
    {
        // kDropButtonNever wins over typed_. A row marked as typed stays a plain text field while
        // its button is off and becomes a typed list once the button returns, so the two setters
        // may be called in either order.
        const RowKind kind = dropWhen_ == kDropButtonNever ? RowKind::Text
                             : typed_                      ? RowKind::TypedList
                                                           : RowKind::List;
        // A QComboBox creates a new line edit when it turns editable and drops it when it turns
        // back, together with the filter and checks attached to it. The hook fits them to the new
        // one.
        if (ShowRowKind(box_, kind) && onLineEdit)
            onLineEdit(box_->lineEdit());
        applyColour();
    }
    void applyColour() override { PaintRow(box_, ColourFromVb(colour_, QApplication::palette())); }

    bool typed_ = false;
};

class frmCorvSetup::Label final : public WidgetLabel {
public:
    explicit Label(QLabel* label) : WidgetLabel(label) {}
    void setCaption(const QString& caption) override
    {
        WidgetLabel::setCaption(caption);
        fit();
    }

    // The caption is shown whole: where the design font is wider than the label (a substitute
    // for Arial), the font gets smaller, down to 9 pixels.
    void fit()
    {
        // Starts from the design font each time, so a shorter caption or a wider label gets its
        // full size back. The result depends on the label's present width: at 100 pixels, text up
        // to 98 fits.
        QFont f = design_;
        while (f.pixelSize() > 9 && QFontMetrics(f).horizontalAdvance(widget()->text()) > widget()->width() - 2)
            f.setPixelSize(f.pixelSize() - 1);
        widget()->setFont(f);
    }

private:
    // Runs after the WidgetLabel base is ready, so widget() is valid, and takes family and weight
    // from the label, whose font build() sets beforehand. The size must be in pixels: a font set
    // in points reports a pixelSize() of -1, which would end the loop in fit() at once.
    QFont design_ = [this] {
        QFont f = widget()->font();
        f.setPixelSize(13);  // Arial 9.75 points at 96 dots per inch
        return f;
    }();
};

// ---- The window

frmCorvSetup::frmCorvSetup(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmCorvSetup"));
    setWindowTitle(QStringLiteral("Quick Start"));
    // Enter in a typed row moves on by a Tab key sent to the focused widget; the window can be
    // the first one open (a switch unit's Quick Start), so the sender is installed here too.
    QtKeySender::installIfNone();
    leaveCheck_ = new LeaveCheck(this);
    // CorvSetupView is a private base, so this conversion is possible only inside the class.
    logic_ = std::make_unique<sw::CorvSetupLogic>(static_cast<sw::CorvSetupView&>(*this));
    // Passed as a function, so the logic gets the version setupState() holds when it asks, not the
    // one from when the window opened.
    logic_->sensorSoftVersion = [] { return double(setupState().SensorSoftVersion); };
    build();
    // From here on a lookup by id can find the window, even during Form_Load(), so its rows,
    // labels and buttons have to be complete by now.
    FormRegistry::instance().registerForm(FormId::CorvSetup, this);
    logic_->Form_Load();
}

frmCorvSetup::~frmCorvSetup()
{
    // closeEvent() has usually unregistered and unloaded already. These steps serve a window
    // deleted without a close, as the service's destructor does, and isUnloaded() keeps
    // Form_Unload() from running twice.
    FormRegistry::instance().unregisterForm(FormId::CorvSetup, this);
    if (!logic_->isUnloaded())
        logic_->Form_Unload();
    // The child widgets are deleted by the QWidget base after rows_ has gone. An event they sent
    // then would reach a filter that reads rows_, so the filters come off first.
    for (const auto& row : rows_)
        RemoveRowFilter(row->box(), this);
}

template <typename F>
void frmCorvSetup::run(F&& step)
{
    // Holds may nest: a step started inside another takes useCount_ from 1 to 2 and back, and only
    // the return to 0 can delete the window. The hold also ends when the step throws.
    ScreenInUse use(*this);
    step();
}

void frmCorvSetup::build()
{
    QFont base(QStringLiteral("Arial"));
    base.setPixelSize(12);
    setFont(base);

    const auto makeFrame = [this](int left, int top, int width, int height, bool border) {
        auto* f = new QFrame(this);
        f->setFrameShape(border ? QFrame::Box : QFrame::NoFrame);
        f->setFrameShadow(QFrame::Sunken);
        sw::PlaceTw(f, left, top, width, height);
        return f;
    };
    // The three upper frames meet edge to edge: each ends where the next begins (the design
    // lets them share one border line, 15 twips).
    constexpr int delayLeft = 3240;
    constexpr int dispLeft = 7920;
    // The frames start 150 twips above the window, which hides their upper border; with a height
    // of 3130 their lower edge lies at 2980.
    constexpr int framesTop = -150;
    frameSw_ = makeFrame(0, framesTop, delayLeft, 3130, true);
    frameDelay_ = makeFrame(delayLeft, framesTop, dispLeft - delayLeft, 3130, true);
    frameDisp_ = makeFrame(dispLeft, framesTop, 3255, 3130, true);
    frameLog_ = makeFrame(0, 3960, 11175, 1095, true);
    frameOther_ = makeFrame(0, 4920, 11175, 1455, true);
    // This frame starts at 13560, beyond the window's width of 11205, and stays hidden. Its rows
    // still get widgets, so row numbers remain valid as indexes.
    frame1_ = makeFrame(13560, 240, 3015, 2985, true);
    frameLog_->hide();
    frameOther_->hide();
    frame1_->hide();
    // The switch picture lies in the delay frame, under its rows, at (4440, 1440) of the window.
    lamps_ = new sw::LampPanel(frameDelay_);
    // Child places count from the parent's corner, so the window position becomes 4440 - 3240 =
    // 1200 across and 1440 + 150 = 1590 down.
    sw::PlaceTw(lamps_, 4440 - delayLeft, 1440 - framesTop, 2415, 1455);

    QFont labelFont(QStringLiteral("Arial"));
    labelFont.setBold(true);
    labelFont.setPointSizeF(9.75);
    for (int n = 0; n < sw::kRows; ++n) {
        // A row's frame is fixed here. Later placing only moves the row within that frame, so its
        // coordinates are relative to the frame and it disappears when the frame is hidden.
        QWidget* parentFrame = frameWidget(sw::FrameOfRow(n));
        auto* lab = new QLabel(QStringLiteral("Type"), parentFrame);
        lab->setObjectName(QStringLiteral("labParameter%1").arg(n));
        lab->setFont(labelFont);
        lab->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lab->setAutoFillBackground(true);
        QPalette lp = lab->palette();
        lp.setColor(QPalette::Window, ColourFromVb(0x00C0C0C0));
        lp.setColor(QPalette::WindowText, ColourFromVb(0x00404000));
        lab->setPalette(lp);
        auto* box = new QComboBox(parentFrame);
        box->setObjectName(QStringLiteral("cboParameter%1").arg(n));
        box->installEventFilter(this);
        auto row = std::make_unique<Row>(box);
        row->onLineEdit = [this, n](QLineEdit* edit) {
            // The box's own filter does not see events sent to its line edit, so the line edit
            // needs one as well.
            edit->installEventFilter(this);
            // Typed keys pass the row's key filter; a paste or drop is taken whole when every
            // character passes it and the row's text is then a number, else refused whole.
            EntryCharacters* check = FilterEntry(edit, [this, n](const QString& entered) {
                return FilterEnteredText(entered, [this, n](int16_t& key) { logic_->cboParameter_KeyPress(n, key); });
            });
            check->setEntryRule([n](const QString& text) {
                return NumericText(text, RowNumberRule(sw::kMenu, n)).has_value();
            });
            // A paste refused whole changes nothing and marks nothing.
            OnUserChange(edit, this, [this, n] { run([this, n] { logic_->cboParameter_Change(n); }); });
        };
        // activated is emitted only for a choice made by the user, also when the same entry is
        // chosen again. Setting the index from code does not come through here.
        connect(box, &QComboBox::activated, this, [this, n] { run([this, n] { logic_->cboParameter_Change(n); }); });
        rows_.push_back(std::move(row));
        labels_.push_back(std::make_unique<Label>(lab));
    }

    const auto makeButton = [this](QWidget* parentWidget, const QString& name, std::function<void()> click) {
        auto* b = new QPushButton(parentWidget);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, [this, click = std::move(click)] { run(click); });
        return b;
    };
    cmdRead_ = makeButton(this, QStringLiteral("cmdFunction0"), [this] { logic_->cmdFunction_Click(0); });
    cmdWrite_ = makeButton(this, QStringLiteral("cmdFunction1"), [this] { logic_->cmdFunction_Click(1); });
    cmdCorvCalibrat_ = makeButton(this, QStringLiteral("cmdCorvCalibrat"), [this] { logic_->cmdCorvCalibrat_Click(); });
    cmdLoadDefaults_ = makeButton(this, QStringLiteral("cmdLoadDefaults"), [this] { logic_->cmdLoadDefaults_Click(); });
    cmdResetLog_ = makeButton(frameLog_, QStringLiteral("cmdResetLog"), [this] { logic_->cmdResetLog_Click(); });
    cmdAutoset_ = makeButton(frameDisp_, QStringLiteral("cmdAutoset"), [this] { logic_->cmdAutoset_Click(); });
    cmdReCalAppParams_ =
        makeButton(frameDisp_, QStringLiteral("cmdReCalAppParams"), [this] { logic_->cmdReCalAppParams_Click(); });
    // The order is the index that cmdFunction() takes and must match the numbers given to
    // cmdFunction_Click(): 0 for cmdRead_, 1 for cmdWrite_.
    buttons_.push_back(std::make_unique<WidgetButton>(cmdRead_));
    buttons_.push_back(std::make_unique<WidgetButton>(cmdWrite_));
    imageShow_ = new sw::PictureButton(this, true, [this] { run([this] { logic_->ImageShow_Click(); }); });
    imageShow_->setObjectName(QStringLiteral("ImageShow"));
    imageHide_ = new sw::PictureButton(this, false, [this] { run([this] { logic_->ImageHide_Click(); }); });
    imageHide_->setObjectName(QStringLiteral("ImageHide"));
    // Only the width is constant; controlsChanged() sets the height, which depends on the layout.
    setFixedWidth(TwipsToPx(11205));
}

QWidget* frmCorvSetup::frameWidget(sw::Frame f) const
{
    switch (f) {
    case sw::Frame::Sw: return frameSw_;
    case sw::Frame::Delay: return frameDelay_;
    case sw::Frame::Disp: return frameDisp_;
    case sw::Frame::Log: return frameLog_;
    case sw::Frame::Other: return frameOther_;
    case sw::Frame::Hidden: return frame1_;
    }
    return frame1_;
}

void frmCorvSetup::controlsChanged()
{
    // The whole state is applied on each call, so nothing has to record which control changed. The
    // widgets from build() must exist.
    const sw::CorvControls& c = logic_->controls();
    for (int n = 0; n < sw::kRows; ++n) {
        const sw::RowPlace& p = c.rows[size_t(n)];
        sw::PlaceTw(labels_[size_t(n)]->widget(), p.label.left, p.label.top, p.label.width, sw::kRowHeight);
        // Fitted after placing, because the font size is worked out from the label's new width.
        labels_[size_t(n)]->fit();
        sw::PlaceTw(rows_[size_t(n)]->box(), p.combo.left, p.combo.top, p.combo.width, sw::kRowHeight);
    }
    frameLog_->move(0, TwipsToPx(c.frameLogTop));
    frameOther_->move(0, TwipsToPx(c.frameOtherTop));
    frameLog_->setVisible(c.frameLogVisible);
    frameOther_->setVisible(c.frameOtherVisible);
    // The two lower frames can overlap: as built, the log frame ends at 5055 while the other
    // starts at 4920. The stacking order then decides which one is seen there.
    if (c.frameLogAtBack)
        frameLog_->lower();
    lamps_->setVisible(c.imageAllVisible);
    lamps_->setState(c.lampVisible, c.lampFill);
    // The panel was created before the rows of the delay frame, which would leave it beneath them;
    // this brings it to the front within that frame.
    lamps_->raise();
    const auto apply = [](QWidget* w, const sw::CommandButton& b) {
        sw::PlaceTw(w, b.left, b.top, b.width, b.height);
        w->setVisible(b.visible);
        GreyedFocus::setEnabled(w, b.enabled);
        w->setToolTip(b.toolTip);
        // The two picture buttons are no QPushButtons: the cast gives null for them and the
        // caption is skipped.
        if (auto* push = qobject_cast<QPushButton*>(w))
            push->setText(b.caption);
    };
    apply(cmdRead_, c.cmdRead);
    apply(cmdWrite_, c.cmdWrite);
    apply(cmdCorvCalibrat_, c.cmdCorvCalibrat);
    apply(cmdLoadDefaults_, c.cmdLoadDefaults);
    apply(cmdResetLog_, c.cmdResetLog);
    apply(cmdAutoset_, c.cmdAutoset);
    apply(cmdReCalAppParams_, c.cmdReCalAppParams);
    apply(imageShow_, c.imageShow);
    apply(imageHide_, c.imageHide);
    // These are siblings of the frames, so a frame lying over the same spot would cover them and
    // take their clicks unless they are in front.
    for (QWidget* w : {static_cast<QWidget*>(cmdRead_), static_cast<QWidget*>(cmdCorvCalibrat_),
                       static_cast<QWidget*>(cmdLoadDefaults_), static_cast<QWidget*>(imageShow_),
                       static_cast<QWidget*>(imageHide_)})
        w->raise();
    setFixedHeight(TwipsToPx(c.windowHeight));
}

void frmCorvSetup::setComboTyped(int row, bool typed)
{
    if (row >= 0 && row < int(rows_.size()))
        rows_[size_t(row)]->setTyped(typed);
}

void frmCorvSetup::showNormalState()
{
    // Removes just these two state bits and keeps the others; a window already in normal state is
    // not touched.
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
        setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
}

void frmCorvSetup::focusRow(int row)
{
    // With a mouse reason a line edit leaves its text unselected, whereas focus by Tab would
    // select all of it, and the next key would replace it.
    if (QComboBox* box = valueBox(row))
        box->setFocus(Qt::MouseFocusReason);
}

void frmCorvSetup::placeBelowMainWindow()
{
    // Puts the window at the left screen edge, directly under the main window's lower edge.
    // Without a main window the position is left to the system.
    if (MainShell* main = MainShell::current()) {
        const QRect g = main->view().geometryTwips();
        move(0, TwipsToPx(g.top() + g.height()));
    }
}

// ---- ParameterScreen

ParamComboBox* frmCorvSetup::cboParameter(int index)
{
    return ItemAt(rows_, index);
}

ParamLabel* frmCorvSetup::labParameter(int index)
{
    return ItemAt(labels_, index);
}

ParamButton* frmCorvSetup::cmdFunction(int index)
{
    return ItemAt(buttons_, index);
}

QString frmCorvSetup::Caption() const
{
    return windowTitle();
}

bool frmCorvSetup::Visible() const
{
    return isVisible();
}

void frmCorvSetup::cmdFunction_Click(int index)
{
    run([this, index] { logic_->cmdFunction_Click(index); });
}

std::optional<ParamCell> frmCorvSetup::recordValueOfRow(int row) const
{
    return logic_ ? logic_->recordValue(row) : std::nullopt;
}

std::optional<int32_t> frmCorvSetup::recordRegisterOfRow(int row) const
{
    return logic_ ? logic_->recordRegister(row) : std::nullopt;
}

bool frmCorvSetup::rowKeptInRecords(int row) const
{
    if (!logic_)
        return true;
    try {
        return logic_->keptInRecords(row);
    } catch (const sw::SwitchDataError&) {
        return true;  // a row without a register is saved as any row without a value
    }
}

void frmCorvSetup::loadParameters(int32_t lModelNo)
{
    run([this, lModelNo] {
        // Caught inside the step, so a row error ends as a status message and does not reach the
        // caller.
        try {
            logic_->loadParameters(lModelNo);
        } catch (const sw::SwitchDataError& e) {
            ShowStatusWithPrefix(QStringLiteral("loadParameters"), 0, e.text());
        }
    });
}

void frmCorvSetup::beginUse()
{
    ++useCount_;
}

void frmCorvSetup::endUse()
{
    // A close during a read finds useCount_ at 1 and sets closePending_; the end of the read
    // brings the count to 0 and deletes the window. The flag is cleared first so that a further
    // hold before the deletion does not ask again. deleteLater() is needed because code of this
    // window may still be on the call stack.
    if (--useCount_ == 0 && closePending_) {
        closePending_ = false;
        deleteLater();
    }
}

QComboBox* frmCorvSetup::valueBox(int row) const
{
    const Row* r = ItemAt(rows_, row);
    return r ? r->box() : nullptr;
}

QLabel* frmCorvSetup::labelWidget(int row) const
{
    const Label* label = ItemAt(labels_, row);
    return label ? label->widget() : nullptr;
}

QPushButton* frmCorvSetup::commandButton(const QString& name) const
{
    // Finds buttons by the object names build() gives them, such as cmdFunction0 for cmdRead_.
    // ImageShow and ImageHide are of another class and give null.
    return findChild<QPushButton*>(name);
}

QWidget* frmCorvSetup::frame(sw::Frame f) const
{
    return frameWidget(f);
}

QWidget* frmCorvSetup::lampPanel() const
{
    return lamps_;
}

QWidget* frmCorvSetup::imageShowButton() const
{
    return imageShow_;
}

QWidget* frmCorvSetup::imageHideButton() const
{
    return imageHide_;
}

// ---- Activation, close

void frmCorvSetup::activate()
{
    // Form_Activate() may let events in, and an activation event arriving then must not start a
    // second run inside the first.
    if (activating_ || logic_->isUnloaded())
        return;
    if (logic_->busy()) {
        // A read of the window runs: the activation follows when it has ended.
        if (!activatePending_) {
            // One timer at a time is enough, however many activations arrive during the read. The
            // flag is cleared before the retry, so that a logic still busy can start the next 50
            // ms wait; the timer lapses if the window is deleted.
            activatePending_ = true;
            QTimer::singleShot(50, this, [this] {
                activatePending_ = false;
                activate();
            });
        }
        return;
    }
    QScopedValueRollback<bool> guard(activating_, true);
    run([this] { logic_->Form_Activate(); });
}

void frmCorvSetup::openerActivate()
{
    // A window not yet active will still get an activation event, which event() must swallow once.
    // An active one gets none now, and a flag set for it would swallow a later, real activation.
    activatedByOpener_ = !isActiveWindow();
    activate();
}

bool frmCorvSetup::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate) {
        if (activatedByOpener_)
            activatedByOpener_ = false;
        else
            QTimer::singleShot(0, this, [this] { activate(); });
    }
    return QWidget::event(e);
}

void frmCorvSetup::closeEvent(QCloseEvent* e)
{
    // The close is never refused: the window counts as closed at once. Code that still waits
    // for the unit finds it unloaded and touches nothing; the widgets go when it has ended.
    // A window that a new one replaced while its close waited leaves the open mark to it.
    const bool replaced = FormRegistry::instance().form(FormId::CorvSetup) != this;
    if (!logic_->isUnloaded()) {
        const uint8_t open = shell().gFormOpen[0];
        logic_->Form_Unload();
        if (replaced)
            shell().gFormOpen[0] = open;
    }
    FormRegistry::instance().unregisterForm(FormId::CorvSetup, this);
    // Either way the close is under way until the window has gone.
    SetClosing(this, true);
    // A window in use cannot be deleted yet, so it is hidden and left to endUse(). Because the
    // event is ignored, close() returns false although the window is on its way out.
    if (useCount_ > 0) {
        e->ignore();
        hide();
        closePending_ = true;
        return;
    }
    e->accept();
    setAttribute(Qt::WA_DeleteOnClose);  // going: never shown again, whoever asks after the close
    // The attribute can lead to a second request for deletion; Qt deletes the object once however
    // often it is asked.
    deleteLater();
}

// ---- Row events

int frmCorvSetup::rowOf(const QObject* object) const
{
    // A row is recognised by its box or by a widget belonging to it, such as the line edit; -1
    // means the object is part of no row.
    for (int n = 0; n < int(rows_.size()); ++n) {
        if (IsRowWidget(rows_[size_t(n)]->box(), object))
            return n;
    }
    return -1;
}

bool frmCorvSetup::eventFilter(QObject* watched, QEvent* e)
{
    // build() installs the filter on a box before the row is in rows_, so events sent in between
    // give -1 and pass through.
    const int n = rowOf(watched);
    if (n < 0)
        return QWidget::eventFilter(watched, e);
    // Escape puts back what the row held before the user changed it, and unmarks it.
    const RowInput::Row row{rows_[size_t(n)]->box(), false, {}, [this, n] { rows_[size_t(n)]->setTag(QString()); }};
    // Runs before the switch: a key it has consumed, such as Escape restoring the old value, must
    // not reach the logic as well.
    if (RowInput::filter(row, e))
        return true;
    switch (e->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            break;
        // Translates the key into the character code the logic expects: Enter gives 13, Backspace
        // 8, a printable character its own code, so "5" gives 53. Arrow keys and combinations with
        // Ctrl or Alt stay 0 and skip the logic.
        int16_t ascii = 0;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            ascii = 13;
        else if (key->key() == Qt::Key_Backspace)
            ascii = 8;
        else if (key->text().size() == 1 && key->text().at(0).unicode() >= 32 && key->text().at(0).unicode() < 127
                 && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            ascii = int16_t(key->text().at(0).unicode());
        if (ascii == 0)
            break;  // editing keys act as in any field
        // A typed row's combo box has the focus and hands its keys to its line edit directly,
        // past this filter: the key is taken where it arrives, box or line edit, once.
        logic_->cboParameter_KeyPress(n, ascii);
        // The logic refuses a key by setting the code to 0, and returning true then keeps it from
        // the field. Any other value lets the original key through, so changing the code to
        // another character has no effect.
        return ascii == 0;
    }
    case QEvent::MouseButtonRelease:
        logic_->cboParameter_MouseUp(n);
        break;
    case QEvent::MouseButtonDblClick:
        // Queued so that the step, which may wait, starts after the mouse event is finished.
        // Returning true suppresses the field's own reaction, such as selecting a word.
        QMetaObject::invokeMethod(
            this, [this, n] { run([this, n] { logic_->cboParameter_DblClick(n); }); }, Qt::QueuedConnection);
        return true;
    case QEvent::FocusOut: {
        // Only the box's own loss of focus counts. One reported by its line edit is passed over,
        // so leaving a row does not validate it twice.
        if (watched != rows_[size_t(n)]->box() || !LeaveCheck::leavesField(e))
            break;
        // The validation is posted and not run here, because the focus change is still in progress
        // at this point.
        leaveCheck_->post([this, n] {
            run([this, n] { logic_->cboParameter_Validate(n); });
            return false;
        });
        break;
    }
    default: break;
    }
    return QWidget::eventFilter(watched, e);
}

}  // namespace vz
