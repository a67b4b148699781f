/*
 * Shows the modem programming window, starts the runs and serves as the view they report to. A
 * click calls Program() or Verify() on programmer_, which reaches the speed, the lamps, the status
 * and the transcript through the GsmProgrammerView overrides. The main window's connect button is
 * disabled on construction and enabled again on close or destruction. A close during a run only
 * hides the window and sets closePending_; the click handler calls finishPendingClose() after the
 * run, and that closes the window for good.
 */
#include "link/frmGsmProgrammer.h"

#include "platform/windows/Colours.h"
#include "shell/MainControls.h"
#include "shell/MainShell.h"
#include "platform/input/GreyedFocus.h"
#include "shell/Twips.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vz {

namespace {

// Does nothing when there is no main shell, so the window can also be built without one.
void setConnectButtonEnabled(bool enabled)
{
    if (MainShell* main = MainShell::current())
        main->view().controls().setFirstButtonEnabled(enabled);
}

}  // namespace

LampWidget::LampWidget(uint32_t colour, QWidget* parent) : QWidget(parent), colour_(colour)
{
    setFixedSize(18, 18);
}

void LampWidget::setColour(uint32_t colour)
{
    colour_ = colour;
    update();
}

void LampWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    p.setBrush(ColourFromVb(colour_));
    // The inset leaves room for the outline: the 18 pixel square gives a circle 16 pixels across,
    // starting at 1,1.
    p.drawEllipse(rect().adjusted(1, 1, -1, -1));
}

// programmer_ gets its reference to this window before the controls exist, so its constructor must
// not call back into the view.
frmGsmProgrammer::frmGsmProgrammer(QWidget* parent) : QWidget(parent), programmer_(*this)
{
    setObjectName(QStringLiteral("frmGSMProg"));
    setWindowTitle(QStringLiteral("GSM Editor\\Programmer"));
    // 7350 x 5310 twips, widened so that the transcript keeps readable lines in this font.
    resize(7350 / kTwipsPerPixel + 110, 5310 / kTwipsPerPixel + 20);

    auto* heading = new QLabel(QStringLiteral("GSM MODEM PROGRAMMING"));
    QFont headingFont(QStringLiteral("Arial"));
    headingFont.setPointSize(12);
    headingFont.setBold(true);
    headingFont.setUnderline(true);
    heading->setFont(headingFont);
    heading->setAlignment(Qt::AlignCenter);

    auto* ctrlFrame = new QGroupBox(QStringLiteral("GSM Utilities"));
    auto* ctrl = new QVBoxLayout(ctrlFrame);
    auto* speedRow = new QHBoxLayout;
    speedRow->addWidget(new QLabel(QStringLiteral("Speed:")));
    spdCombo_ = new QComboBox;
    spdCombo_->setEditable(true);
    // A speed typed by hand does not join the list, but speedText() still returns it, as it reads
    // the edit text and not the selected item.
    spdCombo_->setInsertPolicy(QComboBox::NoInsert);
    speedRow->addWidget(spdCombo_, 1);
    ctrl->addLayout(speedRow);
    progBtn_ = new QPushButton(QStringLiteral("Program GSM"));
    verifyBtn_ = new QPushButton(QStringLiteral("Verify Settings"));
    ctrl->addWidget(progBtn_);
    ctrl->addWidget(verifyBtn_);
    ctrl->addStretch(1);

    respTxtbox_ = new QPlainTextEdit;
    respTxtbox_->setReadOnly(true);
    respTxtbox_->setMinimumWidth(230);
    respTxtbox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTranscript(QStringLiteral("Ready... \r\n\r\nPlease click a \r\nbutton to begin...\r\n"));

    auto* statusFrame = new QGroupBox(QStringLiteral("Status"));
    auto* statusGrid = new QGridLayout(statusFrame);
    QFont lampFont(QStringLiteral("MS Sans Serif"));
    lampFont.setPointSizeF(9.75);
    lampFont.setBold(true);
    const uint32_t designColours[3] = {0x00808080, 0x00C0C0C0, 0x00E0E0E0};
    const QString lampCaptions[3] = {QStringLiteral("Auto Answer"), QStringLiteral("Reset Interval"), QStringLiteral("Baud Rate")};
    // Row i holds lamp and caption of step i + 1; the design colours stay until setStepLamp()
    // replaces them.
    for (int i = 0; i < 3; ++i) {
        stepLamps_[i] = new LampWidget(designColours[i]);
        auto* caption = new QLabel(lampCaptions[i]);
        caption->setFont(lampFont);
        statusGrid->addWidget(stepLamps_[i], i, 0);
        statusGrid->addWidget(caption, i, 1);
    }
    statusLed_ = new LampWidget(0x00C0FFC0);
    statusLbl_ = new QLabel(QStringLiteral("Ready"));
    QFont statusFont(QStringLiteral("MS Sans Serif"));
    statusFont.setPointSize(12);
    statusFont.setBold(true);
    statusLbl_->setFont(statusFont);
    statusFrame->setMaximumWidth(200);
    statusGrid->setRowStretch(3, 1);

    auto* instructions = new QGroupBox(QStringLiteral("Instruction for Running the Program"));
    QFont instructionFont(QStringLiteral("Arial"));
    instructionFont.setPointSizeF(9.75);
    instructionFont.setBold(true);
    instructions->setFont(instructionFont);
    instructions->setStyleSheet(QStringLiteral("QGroupBox { color: #004040; } QLabel { color: #004040; }"));
    auto* instructionLines = new QVBoxLayout(instructions);
    for (auto& line : labSteps_) {
        line = new QLabel;
        instructionLines->addWidget(line);
    }

    // The frames and the transcript were made without a parent; they get this window as parent
    // when the row joins the main layout below.
    auto* top = new QHBoxLayout;
    top->addWidget(ctrlFrame);
    top->addWidget(respTxtbox_, 2);
    top->addWidget(statusFrame);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(top, 1);
    auto* overall = new QHBoxLayout;
    overall->addWidget(statusLed_);
    overall->addWidget(statusLbl_, 1);
    layout->addLayout(overall);
    layout->addWidget(instructions);

    connect(progBtn_, &QPushButton::clicked, this, [this] { progGSMBtn_Click(); });
    connect(verifyBtn_, &QPushButton::clicked, this, [this] { verifyGSMBtn_Click(); });

    // Form_Load
    spdCombo_->addItems({QStringLiteral("9600"), QStringLiteral("19200")});
    spdCombo_->setCurrentIndex(1);
    setConnectButtonEnabled(false);
    labSteps_[0]->setText(QStringLiteral("Step 1: Select the Speed to Program"));
    // The caption is read from the button, so the instruction keeps matching it if the button is
    // renamed.
    labSteps_[1]->setText(QStringLiteral("Step 2: Click on ") + progBtn_->text() + QStringLiteral(" Button"));
    labSteps_[2]->setText(QStringLiteral("Step 3: Press the Reset Switch on GSM Board"));
    labSteps_[3]->setText(QStringLiteral("Step 4: Click on ") + verifyBtn_->text() + QStringLiteral(" Button"));
}

frmGsmProgrammer::~frmGsmProgrammer()
{
    // Covers a window destroyed without a close; after a normal close it only repeats the
    // enabling.
    setConnectButtonEnabled(true);
}

QString frmGsmProgrammer::speedText() const
{
    return spdCombo_->currentText();
}

void frmGsmProgrammer::setControlsEnabled(bool enabled)
{
    GreyedFocus::setEnabled(progBtn_, enabled);
    GreyedFocus::setEnabled(verifyBtn_, enabled);
    GreyedFocus::setEnabled(spdCombo_, enabled);
}

void frmGsmProgrammer::setStepLamp(int step, uint32_t colour)
{
    // Steps count from 1 and the array from 0, so step 3 lights stepLamps_[2]; a step outside 1 to
    // 3 is ignored.
    if (step >= 1 && step <= 3)
        stepLamps_[step - 1]->setColour(colour);
}

void frmGsmProgrammer::setStatusLamp(uint32_t colour)
{
    statusLed_->setColour(colour);
}

void frmGsmProgrammer::setStatusText(const QString& text)
{
    statusLbl_->setText(text);
}

QString frmGsmProgrammer::transcript() const
{
    // The kept copy is returned because the text box would give back its line ends as \n, not the
    // \r\n that was set.
    return transcript_;
}

void frmGsmProgrammer::setTranscript(const QString& text)
{
    transcript_ = text;
    respTxtbox_->setPlainText(text);
    // Replacing the text puts the cursor at the start; moving it to the end scrolls the newest
    // lines into view.
    respTxtbox_->moveCursor(QTextCursor::End);
}

void frmGsmProgrammer::closeEvent(QCloseEvent* event)
{
    if (programmer_.running()) {
        // A run is waiting on the modem: the window goes once the run has ended.
        event->ignore();
        // Hidden only, since programmer_ is a member and must outlive its run. The connect button
        // stays disabled meanwhile, as the modem is still in use.
        hide();
        closePending_ = true;
        return;
    }
    setConnectButtonEnabled(true);
    QWidget::closeEvent(event);
}

void frmGsmProgrammer::finishPendingClose()
{
    // Must be called after each run, once running() is false again; otherwise a window hidden by
    // closeEvent() would never close.
    if (closePending_ && !programmer_.running()) {
        closePending_ = false;
        // Queued, so that the click handler has returned before the close, which may destroy the
        // window if it is set to delete on close. This time closeEvent() finds no run and accepts.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

}  // namespace vz
