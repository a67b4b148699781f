/*
 * Builds the advanced functions window and connects its buttons and arrows to the logic object,
 * which holds the behaviour. Clicks go to logic_, and logic_ changes captions, colours, enabled
 * states and heights through the setters at the end. Each activation of the window is reported to
 * the logic, and the first one also places the window. Closing asks the logic first unless the
 * close is forced, then runs its unload step once, and Qt deletes the window afterwards. Sizes are
 * given in twips and converted to pixels where they are applied.
 */
#include "service/frmAdvFunctions.h"

#include "platform/windows/HeldWindow.h"
#include "platform/windows/Colours.h"
#include "shell/MainShell.h"
#include "shell/Twips.h"
#include "platform/input/GreyedFocus.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace vz::service {

namespace {

// A twip is 1/1440 inch, so 6600 twips are about 4.6 inches, or 440 pixels at 96 dpi.
constexpr int kFormWidthTw = 6600;

QFont boldArial(double points)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

}  // namespace

// The logic receives this window before the widgets below exist, so its constructor must not call
// any of the setters.
frmAdvFunctions::frmAdvFunctions(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , logic_(*this)
{
    setWindowTitle(QStringLiteral("Advance Functions"));
    // An accepted close also deletes the window, so whoever holds it needs a guarded pointer.
    setAttribute(Qt::WA_DeleteOnClose);

    labMsg_ = new QLabel(this);
    labMsg_->setFont(boldArial(9));
    labMsg_->setWordWrap(true);
    labMsg_->setMinimumHeight(TwipsToPx(480));

    auto* fraAdvance = new QGroupBox(this);
    auto* grid = new QGridLayout(fraAdvance);
    for (int i = 0; i < kAdvButtonCount; ++i) {
        // The table position is the button's index throughout: for the caption, the array and the
        // number given to the click handler. Reordering the table alone would attach captions to
        // the wrong actions.
        const AdvButtonDef& def = AdvButtonTable()[size_t(i)];
        auto* b = new QPushButton(QString::fromLatin1(def.caption), fraAdvance);
        b->setToolTip(QString::fromLatin1(def.toolTip));
        b->setMinimumHeight(TwipsToPx(420));
        buttons_[size_t(i)] = b;
        // The reset button has a handler of its own and does not go through the numbered one.
        if (i == kBtnResetAmp)
            connect(b, &QPushButton::clicked, this, [this] { logic_.cmdResetAmp_Click(); });
        else
            connect(b, &QPushButton::clicked, this, [this, i] { logic_.cmdAdvFunctions_Click(i); });
    }
    // The up-down controls: an up and a down arrow beside buttons 3 and 1.
    for (int k = 0; k < 2; ++k) {
        auto* up = new QToolButton(fraAdvance);
        up->setArrowType(Qt::UpArrow);
        auto* down = new QToolButton(fraAdvance);
        down->setArrowType(Qt::DownArrow);
        for (QToolButton* t : {up, down}) {
            t->setFixedSize(TwipsToPx(255), TwipsToPx(210));
            t->setToolTip(k == 0 ? QStringLiteral("Click Up Arrow to select 20mA Trim")
                                 : QStringLiteral("Click Up Arrow to select 20mA Trim 2"));
        }
        // k is captured by value, since the loop variable is gone by the time an arrow is clicked.
        connect(up, &QToolButton::clicked, this, [this, k] { logic_.udCurrentTrim_UpClick(k); });
        connect(down, &QToolButton::clicked, this, [this, k] { logic_.udCurrentTrim_DownClick(k); });
        up_[size_t(k)] = up;
        down_[size_t(k)] = down;
    }
    // Stacks an arrow pair without gaps in one small widget, so that the pair takes a single grid
    // cell; the layout makes that widget their parent.
    auto arrows = [fraAdvance](QToolButton* up, QToolButton* down) {
        auto* box = new QWidget(fraAdvance);
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        v->addWidget(up);
        v->addWidget(down);
        return box;
    };
    // These lists give the screen order from top to bottom, which is separate from the button
    // indices. A new button must be entered in one of them, or no layout places it.
    const int left[] = {kBtnPause, kBtnSearch, kBtnAutoTrim, kBtnTrim, kBtnTrim2, kBtnTempTrim};
    const int right[] = {kBtnRestartAmp, kBtnResetAmp, kBtnRestart1, kBtnRestart2, kBtnRestart3, kBtnSensorReset};
    for (int r = 0; r < 6; ++r) {
        grid->addWidget(buttons_[size_t(left[r])], r, 0);
        grid->addWidget(buttons_[size_t(right[r])], r, 2);
    }
    // Pair 0 stands in row 3 beside kBtnTrim and pair 1 in row 4 beside kBtnTrim2; rows count from
    // 0.
    grid->addWidget(arrows(up_[0], down_[0]), 3, 1);
    grid->addWidget(arrows(up_[1], down_[1]), 4, 1);
    // The two button columns share the spare width equally, while the arrow column stays as narrow
    // as its arrows.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    // Stays hidden until the logic calls setResetAmpVisible(true).
    buttons_[kBtnResetAmp]->setVisible(false);

    txtPauseStatus_ = new QPlainTextEdit(this);
    txtPauseStatus_->setReadOnly(true);
    txtPauseStatus_->setFrameShape(QFrame::NoFrame);
    txtPauseStatus_->setFont(boldArial(9));
    txtPauseStatus_->setPlainText(QStringLiteral("No device is paused"));
    QPalette p = txtPauseStatus_->palette();
    // A VB colour with the high bit set names a system colour, so the palette is passed along to
    // find it. Otherwise the low byte is red: 0x00004080 gives red 128, green 64, blue 0, a brown.
    p.setColor(QPalette::Base, ColourFromVb(0x8000000F, palette()));
    p.setColor(QPalette::Text, ColourFromVb(0x00004080));
    txtPauseStatus_->setPalette(p);
    txtPauseStatus_->setFixedHeight(TwipsToPx(kAdvStatusHeight));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(labMsg_);
    // The button frame has the only stretch, so it takes up the height left by the message and the
    // status box.
    layout->addWidget(fraAdvance, 1);
    layout->addWidget(txtPauseStatus_);
    resize(TwipsToPx(kFormWidthTw), TwipsToPx(kAdvFormHeight));
}

frmAdvFunctions::~frmAdvFunctions()
{
    // Covers a window that is deleted without being closed, as the service does at its end. The
    // logic and the widgets still exist at this point, so Form_Unload can use them.
    finishUnload();
}

void frmAdvFunctions::place()
{
    // Centred under the main window, 10 twips below its bottom edge.
    if (MainShell* main = MainShell::current()) {
        const QRect g = main->view().geometryTwips();
        move(TwipsToPx(g.width() / 2.0) - width() / 2, TwipsToPx(g.top() + g.height() + 10));
    }
}

void frmAdvFunctions::changeEvent(QEvent* event)
{
    // The event comes both when the window gains and when it loses activation; the second test
    // lets only the gain through.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        // Placed at the first activation only, so a position the user chooses later is kept.
        if (!placed_) {
            placed_ = true;
            place();
        }
        logic_.Form_Activate();
    }
    QWidget::changeEvent(event);
}

void frmAdvFunctions::closeEvent(QCloseEvent* event)
{
    // A true answer from Form_QueryUnload refuses the close. In a forced close the question is not
    // asked at all.
    if (!forced_ && logic_.Form_QueryUnload()) {
        event->ignore();
        return;
    }
    finishUnload();
    SetClosing(this, true);  // unloaded: never shown again
    event->accept();
}

void frmAdvFunctions::finishUnload()
{
    if (unloaded_)
        return;
    // Set before the call, so that a close or deletion set off by Form_Unload does not run it a
    // second time.
    unloaded_ = true;
    logic_.Form_Unload();
}

void frmAdvFunctions::unload()
{
    // Must be set before close(), which runs closeEvent at once. The object itself is deleted
    // later, so it still exists when this returns.
    forced_ = true;
    close();
}

void frmAdvFunctions::setCaption(int button, const QString& caption)
{
    // The index is not checked here: it must be one of the kBtn values, from 0 to kAdvButtonCount
    // - 1.
    buttons_[size_t(button)]->setText(caption);
}

void frmAdvFunctions::setButtonEnabled(int button, bool enabled)
{
    GreyedFocus::setEnabled(buttons_[size_t(button)], enabled);
}

void frmAdvFunctions::setUpDownEnabled(int index, bool enabled)
{
    // Index 0 or 1 picks the pair, and both of its arrows change together.
    GreyedFocus::setEnabled(up_[size_t(index)], enabled);
    GreyedFocus::setEnabled(down_[size_t(index)], enabled);
}

void frmAdvFunctions::setUpDownToolTip(int index, const QString& tip)
{
    up_[size_t(index)]->setToolTip(tip);
    down_[size_t(index)]->setToolTip(tip);
}

void frmAdvFunctions::setResetAmpVisible(bool visible)
{
    buttons_[kBtnResetAmp]->setVisible(visible);
}

void frmAdvFunctions::setMessage(const QString& text, uint32_t colour)
{
    labMsg_->setText(text);
    QPalette p = labMsg_->palette();
    // The form's palette resolves system colours, while the changed copy is applied to the label
    // alone.
    p.setColor(QPalette::WindowText, ColourFromVb(colour, palette()));
    labMsg_->setPalette(p);
}

void frmAdvFunctions::setPauseStatus(const QString& text)
{
    // Replaces the whole text, so a caller that wants to append must pass the old text as well.
    txtPauseStatus_->setPlainText(text);
}

void frmAdvFunctions::setHeights(int formTwips, int statusTwips)
{
    txtPauseStatus_->setFixedHeight(TwipsToPx(statusTwips));
    // The width is kept, including one the user has set. The form height has to include the status
    // box, as the button frame gets whatever remains.
    resize(width(), TwipsToPx(formTwips));
}

}  // namespace vz::service
