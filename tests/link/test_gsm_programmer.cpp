// The GSM modem programmer end to end: the real window (offscreen) on the program's serial port,
// a simulated GSM modem on a pty that answers only at its own speed, on the virtual clock.
// Checks the command lines the modem received, the lamps, the status and transcript texts and
// what the modem stored.

#include "Installed.h"
#include "core/CoreState.h"
#include "gsmmodem.h"
#include "link/frmGsmProgrammer.h"
#include "platform/ports/CommPort.h"
#include "core/ShellState.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using namespace vz;

namespace {

// Presses the window's buttons through their click handlers and compares both ends: lamps, status
// line and transcript in the window, received lines and stored settings in the modem. A test calls
// start() first, which builds the modem, gives the port the name of its pty, hands that port over
// through core().MSComm1 and only then builds the window. The destructor takes them down with the
// window first and the modem after the port. kPreReset and at() produce the expected lines in the
// form in which received() reports them.
class GsmProgrammerE2E : public ::testing::Test {
protected:
    // Returns void because ASSERT_TRUE needs it; a pty that does not open ends start() only, not
    // the test that called it.
    void start(int modemSpeed)
    {
        CoreState::reset();
        ShellState::reset();
        clock.setRealGraceMs(60);
        modem = std::make_unique<sim::GsmModemFrontEnd>(modemSpeed);
        QString error;
        ASSERT_TRUE(modem->open(&error)) << error.toStdString();
        port.setPortName(modem->slavePath());
        core().MSComm1 = &port;
        window = std::make_unique<frmGsmProgrammer>();
        window->show();
    }
    ~GsmProgrammerE2E() override
    {
        window.reset();
        // MSComm1 is a bare pointer to this fixture's member, so it must not outlive the port.
        core().MSComm1 = nullptr;
        port.close();
        modem.reset();
        CoreState::reset();
        ShellState::reset();
    }

    void setSpeed(const QString& text) { window->spdCombo()->setEditText(text); }
    // Colours of lamps 1 to 3 in hex without leading zeros: ff00 is a step that passed, ff one
    // that failed.
    QStringList lamps() const
    {
        QStringList out;
        for (int i = 1; i <= 3; ++i)
            out.append(QString::number(window->statLED(i)->colour(), 16));
        return out;
    }
    QString statusText() const { return window->statusLbl()->text(); }

    test::ScopedVirtualClock clock;
    test::ScopedPrompts prompts;
    CommPort port;
    std::unique_ptr<sim::GsmModemFrontEnd> modem;
    std::unique_ptr<frmGsmProgrammer> window;
};

// Expected once the modem has answered and before the settings. The order counts: the first at&w
// stores what was set so far, at&f loads the factory settings and the last at&w stores those.
const QStringList kPreReset{QStringLiteral("at+wopen=0"), QStringLiteral("at+wind=0"), QStringLiteral("at+cmee=0"),
                            QStringLiteral("at+creg=0"),  QStringLiteral("at+cgreg=0"), QStringLiteral("at+cgerep=0"),
                            QStringLiteral("at&w"),       QStringLiteral("at&f"),       QStringLiteral("at&w")};

// Puts the speed behind each line, so "AT" at 9600 becomes "AT @9600" and a line sent at the wrong
// speed fails the comparison.
QStringList at(const QStringList& lines, int speed)
{
    QStringList out;
    for (const QString& l : lines)
        out.append(QStringLiteral("%1 @%2").arg(l).arg(speed));
    return out;
}

TEST_F(GsmProgrammerE2E, LoadFillsTheSpeedsAndInstructions)
{
    start(19200);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("GSM Editor\\Programmer"));
    EXPECT_EQ(window->speedText(), QStringLiteral("19200"));
    EXPECT_EQ(window->spdCombo()->count(), 2);
    EXPECT_EQ(window->labStep(2)->text(), QStringLiteral("Step 2: Click on Program GSM Button"));
    EXPECT_EQ(window->labStep(4)->text(), QStringLiteral("Step 4: Click on Verify Settings Button"));
    EXPECT_EQ(statusText(), QStringLiteral("Ready"));
}

TEST_F(GsmProgrammerE2E, ProgramFindsTheSpeedSendsTheListAndStoresTheSettings)
{
    struct Case { int modemSpeed; QString speedBox; int stepMs; };
    const Case cases[] = {{19200, QStringLiteral("19200"), 1222}, {9600, QStringLiteral("9600"), 2222}};
    for (const Case& c : cases) {
        // The old window goes before start() replaces the modem behind it; on the first pass there
        // is none and this does nothing.
        window.reset();
        start(c.modemSpeed);
        setSpeed(c.speedBox);
        const qint64 before = clock.nowMs();
        window->progGSMBtn_Click();
        // 19200 is tried first whatever speed the modem has. received() also lists lines the modem
        // did not answer, so the 9600 case shows both tries.
        QStringList expected = at({QStringLiteral("AT")}, 19200);
        if (c.modemSpeed == 9600)
            expected += at({QStringLiteral("AT")}, 9600);
        expected += at(kPreReset, c.modemSpeed);
        expected += at({QStringLiteral("ATS0=2;&w"), QStringLiteral("AT+WRST=1,\"002:00\";&w"),
                        QStringLiteral("AT+IPR=") + c.speedBox + QStringLiteral(";&w")},
                       c.modemSpeed);
        EXPECT_EQ(modem->received(), expected);
        EXPECT_EQ(statusText(), QStringLiteral("Modem Programming PASS"));
        EXPECT_EQ(lamps(), QStringList(3, QStringLiteral("ff00")));
        EXPECT_TRUE(window->transcript().contains(QStringLiteral("Auto-Baud successful @ %1...").arg(c.modemSpeed)));
        EXPECT_TRUE(window->transcript().contains(QStringLiteral("9th Command Sent\r\nProgram successful")));
        EXPECT_TRUE(window->transcript().contains(QStringLiteral("Modem Baud Rate Of ") + c.speedBox));
        EXPECT_EQ(modem->storedAutoAnswer(), 2);
        EXPECT_EQ(modem->storedResetInterval(), QStringLiteral("002:00"));
        EXPECT_EQ(modem->storedSpeed(), c.speedBox.toInt());
        EXPECT_FALSE(port.isOpen());
        EXPECT_TRUE(window->progGSMBtn()->isEnabled());
        // Steps of the speed's step time, the pre-reset pauses of 500 ms.
        const int exchanges = c.modemSpeed == 9600 ? 5 : 4;
        // At 19200 the exchanges are AT and three settings: 4 * 1222 + 4500 = 9388 ms. At 9600 the
        // unanswered first AT makes five: 5 * 2222 + 4500 = 15610 ms. Both are lower bounds on the
        // virtual clock.
        EXPECT_GE(clock.nowMs() - before, qint64(exchanges * c.stepMs + 9 * 500));
    }
}

TEST_F(GsmProgrammerE2E, VerifyAfterProgramAndResetPassesAtTheNewSpeed)
{
    start(19200);
    setSpeed(QStringLiteral("38400"));
    window->progGSMBtn_Click();
    ASSERT_EQ(statusText(), QStringLiteral("Modem Programming PASS"));
    // Programming ran at 19200; from here the modem answers at the stored 38400, and the
    // verification asks at that speed alone.
    modem->reset();  // the reset switch on the GSM board
    const int before = int(modem->received().size());
    window->verifyGSMBtn_Click();
    EXPECT_EQ(modem->received().mid(before),
              at({QStringLiteral("AT"), QStringLiteral("ATS0?"), QStringLiteral("AT+WRST?"), QStringLiteral("AT+IPR?")}, 38400));
    EXPECT_EQ(statusText(), QStringLiteral("Modem Verification Test PASS"));
    EXPECT_EQ(lamps(), QStringList(3, QStringLiteral("ff00")));
    EXPECT_TRUE(window->transcript().contains(QStringLiteral("Modem baud rate OK")));
    EXPECT_FALSE(port.isOpen());
}

TEST_F(GsmProgrammerE2E, ARejectedCommandFailsItsStepOnly)
{
    start(19200);
    // Only the second of the three settings is refused, so lamp 2 alone shows ff and the speed
    // after it is still set.
    modem->rejectCommand(QStringLiteral("+WRST"));
    window->progGSMBtn_Click();
    EXPECT_EQ(lamps(), (QStringList{QStringLiteral("ff00"), QStringLiteral("ff"), QStringLiteral("ff00")}));
    EXPECT_EQ(statusText(), QStringLiteral("Modem Programming FAIL"));
    EXPECT_TRUE(window->transcript().contains(QStringLiteral("Modem Reset Interval is NOT SET!")));

    window->verifyGSMBtn_Click();
    EXPECT_EQ(statusText(), QStringLiteral("Modem Verification Test FAIL"));
    EXPECT_TRUE(window->transcript().contains(QStringLiteral("Modem reset interval FAIL!")));
}

TEST_F(GsmProgrammerE2E, NoAnswerAtEitherSpeedStopsAfterTheTwoAttempts)
{
    // 4800 is neither of the speeds tried, so both AT lines stay unanswered and no pre-reset
    // command or setting may follow them.
    start(4800);
    window->progGSMBtn_Click();
    EXPECT_EQ(modem->received(), at({QStringLiteral("AT")}, 19200) + at({QStringLiteral("AT")}, 9600));
    EXPECT_EQ(statusText(), QStringLiteral("Communications & OR Modem Error!"));
    EXPECT_TRUE(window->transcript().endsWith(
        QStringLiteral("Unable to communicate with modem.. please check your connections, comm ports & settings")));
    EXPECT_EQ(window->statusLED()->colour(), kLampFailed);

    window->verifyGSMBtn_Click();
    EXPECT_EQ(statusText(), QStringLiteral("Communications Error"));
    EXPECT_EQ(window->statLED(3)->colour(), kLampFailed);
    EXPECT_FALSE(port.isOpen());
}

TEST_F(GsmProgrammerE2E, APortAlreadyInUseIsLeftOpenAndNothingIsSent)
{
    start(19200);
    // The test opens the port itself to play the other user, so the window must not close it
    // afterwards.
    ASSERT_TRUE(port.open());
    prompts.expectMessage(Prompts::Result::OK, QStringLiteral("Comms port ") + modem->slavePath() + QStringLiteral(" is already in use"));
    window->verifyGSMBtn_Click();
    EXPECT_EQ(statusText(), QStringLiteral("Communications & OR Modem Error!"));
    EXPECT_TRUE(modem->received().isEmpty());
    EXPECT_TRUE(port.isOpen());
    EXPECT_TRUE(window->verifyGSMBtn()->isEnabled());
}

TEST_F(GsmProgrammerE2E, ASpeedThatIsNotAPlainNumberIsRefusedBeforeAnythingIsSent)
{
    start(19200);
    // The speed text becomes part of the AT+IPR= line: "19200;&f" would add a command there, and
    // the carriage return in the second entry would end the line and begin a dialling one. The
    // rest are a word, an empty text and zero.
    for (const QString& speed : {QStringLiteral("19200;&f"), QStringLiteral("9600\rATD123"), QStringLiteral("fast"),
                                 QStringLiteral(""), QStringLiteral("0")}) {
        setSpeed(speed);
        window->progGSMBtn_Click();
        EXPECT_EQ(statusText(), QStringLiteral("Invalid Speed")) << speed.toStdString();
        window->verifyGSMBtn_Click();
        EXPECT_EQ(statusText(), QStringLiteral("Invalid Speed")) << speed.toStdString();
    }
    EXPECT_TRUE(modem->received().isEmpty());
    EXPECT_FALSE(port.isOpen());
}

}  // namespace
