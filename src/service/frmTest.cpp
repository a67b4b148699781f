/*
 * Builds the window's controls at fixed positions and acts as the view for the logic object it
 * owns. Button clicks go to that object, which reads the typed text and toggle states and writes
 * captions, counters and the error log back through the view methods. The constructor must have
 * created the controls before any of those methods runs. Closing unloads the logic first; if an
 * operation is still running, the window only hides, and the logic's idle signal deletes it later.
 */
#include "service/frmTest.h"

#include "platform/windows/HeldWindow.h"
#include "shell/Twips.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

namespace vz::service {

namespace {

// The window's border and title bar (twips), outside the client area.
constexpr int kFrameWidthTw = 120;
constexpr int kFrameHeightTw = 570;

// Returns the widget with its own type, so creating, placing and storing a control fit in one
// expression.
template <class W>
W* place(W* w, int leftTw, int topTw, int widthTw, int heightTw)
{
    w->setGeometry(TwipsToPx(leftTw), TwipsToPx(topTw), TwipsToPx(widthTw), TwipsToPx(heightTw));
    return w;
}

// A checkable button flips its state before it emits clicked, so the click handlers already read
// the new state through logDown, testDown or resetDown.
QPushButton* toggle(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setCheckable(true);
    return b;
}

// Without a name the label keeps an empty object name; that is used for the fixed captions that
// are not written to again.
QLabel* label(QWidget* parent, const QString& text, const char* name = nullptr)
{
    auto* l = new QLabel(text, parent);
    if (name)
        l->setObjectName(QString::fromLatin1(name));
    return l;
}

}  // namespace

// logic_ receives a reference to this window while the control pointers are still null, because
// members are initialised before the constructor body runs.
frmTest::frmTest(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , logic_(*this)
{
    setObjectName(QStringLiteral("frmTest"));
    setWindowTitle(QStringLiteral("Reading Test"));

    // The area the window opens with.
    place(label(this, QStringLiteral("Comm Port: ")), 120, 120, 1260, 285);
    txtCommPort_ = place(new QLineEdit(QStringLiteral("1"), this), 1380, 120, 1560, 285);
    txtCommPort_->setObjectName(QStringLiteral("txtCommPort"));
    place(label(this, QStringLiteral("Time Interval: ")), 120, 495, 1260, 285);
    txtTimeOut_ = place(new QLineEdit(QStringLiteral("1000"), this), 1380, 495, 1560, 285);
    txtTimeOut_->setObjectName(QStringLiteral("txtTimeOut"));
    auto* cmdIniMeter = place(new QPushButton(QStringLiteral("Initialise Fluke"), this), 120, 930, 2820, 405);
    cmdIniMeter->setObjectName(QStringLiteral("cmdIniMeter"));
    togLog_ = place(toggle(this, "togLog", QStringLiteral("Log Data")), 120, 1440, 2820, 405);

    // Below it: the read test, the reset loop and the error log.
    togTest_ = place(toggle(this, "togTest", QStringLiteral("Reading Test")), 120, 2520, 1800, 405);
    place(label(this, QStringLiteral("No. Of Tests:")), 120, 3030, 1260, 285);
    labNoOfTest_[0] = place(label(this, QString(), "labNoOfTest0"), 1380, 3030, 1800, 285);
    place(label(this, QStringLiteral("No. Of Failed: ")), 120, 3360, 1260, 285);
    labNoOfTest_[1] = place(label(this, QStringLiteral("0"), "labNoOfTest1"), 1380, 3360, 1800, 285);
    place(label(this, QStringLiteral("Start from: ")), 120, 3690, 1260, 285);
    labTestTime_[0] = place(label(this, QString(), "labTestTime0"), 1380, 3690, 2400, 285);
    place(label(this, QStringLiteral("Finish at: ")), 120, 4020, 1260, 285);
    labTestTime_[1] = place(label(this, QString(), "labTestTime1"), 1380, 4020, 2400, 285);
    labMsg_ = place(label(this, QString(), "labMsg"), 120, 4350, 3660, 285);
    auto* cmdShowErrLog = place(new QPushButton(QStringLiteral("Show Error Log"), this), 120, 4740, 1800, 405);
    cmdShowErrLog->setObjectName(QStringLiteral("cmdShowErrLog"));
    togResetTx_ = place(toggle(this, "togResetTx", QStringLiteral("Reset Tx")), 2040, 4740, 1740, 405);
    txtErrLog_ = place(new QPlainTextEdit(this), 120, 5250, 3660, 2400);
    txtErrLog_->setObjectName(QStringLiteral("txtErrLog0"));
    txtErrLog_->setReadOnly(true);

    // The client area becomes 3210 - 120 = 3090 twips wide and 2910 - 570 = 2340 high. "Log Data"
    // ends at 1440 + 405 = 1845 and is in view; "Reading Test" starts at 2520 and is not.
    resize(TwipsToPx(kWidthTw - kFrameWidthTw), TwipsToPx(kHeightTw - kFrameHeightTw));

    // The toggles use clicked, not toggled: setChecked does not emit clicked, so the logic can
    // change a button's state without starting its own handler again.
    connect(cmdIniMeter, &QPushButton::clicked, this, [this] { logic_.cmdIniMeter_Click(); });
    connect(togLog_, &QPushButton::clicked, this, [this] { logic_.togLog_Click(); });
    connect(togTest_, &QPushButton::clicked, this, [this] { logic_.togTest_Click(); });
    connect(togResetTx_, &QPushButton::clicked, this, [this] { logic_.togResetTx_Click(); });
    connect(cmdShowErrLog, &QPushButton::clicked, this, [this] { logic_.cmdShowErrLog_Click(); });
    // A window closed while an operation ran goes once it has ended.
    connect(&logic_, &ReadingTest::idle, this, [this] {
        // The signal comes from a member of this window, so deletion waits for the event loop;
        // deleting here would destroy the sender while it is still emitting.
        if (closing_)
            deleteLater();
    });
}

frmTest::~frmTest() = default;

void frmTest::closeEvent(QCloseEvent* event)
{
    logic_.Form_Unload();
    SetClosing(this, true);  // unloaded: never shown again
    if (logic_.busy()) {
        // Ignoring the event keeps the object alive for the running operation, and the flag tells
        // the idle handler that deletion is still due.
        closing_ = true;
        hide();
        event->ignore();
        return;
    }
    event->accept();
    deleteLater();
}

// Returned exactly as typed, so blanks or text that is not a number reach the caller.
QString frmTest::commPortText() const
{
    return txtCommPort_->text();
}

QString frmTest::timeOutText() const
{
    return txtTimeOut_->text();
}

bool frmTest::logDown() const
{
    return togLog_->isChecked();
}

void frmTest::setLogDown(bool down)
{
    togLog_->setChecked(down);
}

void frmTest::setLogCaption(const QString& text)
{
    togLog_->setText(text);
}

bool frmTest::testDown() const
{
    return togTest_->isChecked();
}

void frmTest::setTestDown(bool down)
{
    togTest_->setChecked(down);
}

void frmTest::setTestCaption(const QString& text)
{
    togTest_->setText(text);
}

bool frmTest::resetDown() const
{
    return togResetTx_->isChecked();
}

void frmTest::setResetDown(bool down)
{
    togResetTx_->setChecked(down);
}

void frmTest::setResetCaption(const QString& text)
{
    togResetTx_->setText(text);
}

// The index must be 0 (tests made) or 1 (tests failed); the array access does not check it.
void frmTest::setNoOfTest(int index, const QString& text)
{
    labNoOfTest_[size_t(index)]->setText(text);
}

void frmTest::setTestTime(int index, const QString& text)
{
    labTestTime_[size_t(index)]->setText(text);
}

void frmTest::setMessage(const QString& text)
{
    labMsg_->setText(text);
}

void frmTest::setErrLog(const QString& text)
{
    // Works on a copy without carriage returns, so "a\r\nb" gives two lines with one break between
    // them.
    txtErrLog_->setPlainText(QString(text).remove(QLatin1Char('\r')));
}

void frmTest::appendErrLog(const QString& text)
{
    // A separate cursor inserts at the end without replacing what the user has selected, and it
    // can write although the box is read-only. No line break is added, so the text must bring its
    // own.
    QTextCursor end(txtErrLog_->document());
    end.movePosition(QTextCursor::End);
    end.insertText(QString(text).remove(QLatin1Char('\r')));
}

void frmTest::showErrLog()
{
    txtErrLog_->show();
}

}  // namespace vz::service
