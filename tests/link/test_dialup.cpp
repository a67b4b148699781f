// Dial-up modem connections end to end: the program's serial port on the simulator's AT modem
// (a pty), on the virtual clock. Dialling with the stored initialisation string, the modem's
// answers and failures with their texts and redials, the bounded waits, the units reached
// through the modem once it is on line, and the hang-up at disconnect.

#include "LinkFixture.h"

#include "core/CoreState.h"
#include "core/RegisterAccess.h"
#include "dialupmodem.h"
#include "link/DialUpModem.h"
#include "platform/ports/CommPort.h"
#include "shell/ProgressWindow.h"

using namespace vz;
using namespace vz::test;

namespace {

const QString kPhone = QStringLiteral("0123456789");
const QString kIniWithPin = QStringLiteral("AT&F E0 +CPIN=4321");

class DialUp : public LinkFixture {
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        QString error;
        ASSERT_TRUE(modem.open(&error)) << error.toStdString();
        sim.bus().addUnit(1, modelImage(0));
        saveProperty("CommType", "1");
        saveProperty("CommPort", "1");
        saveProperty("CommPortName", modem.slavePath());
        saveProperty("Settings", "19200,N,8,1");
        saveProperty("PhoneNo", "  " + kPhone);
        saveProperty("ModemSetupTime", "2000");
        saveProperty("NoOfReDial", "3");
    }
    void TearDown() override
    {
        if (manager && shell().connected)
            manager->mnuDisConnect_Click();
        LinkFixture::TearDown();
    }

    // The toolbar's Connect without the Info screen; the number prompt is answered with number.
    bool connect(const QString& number = kPhone)
    {
        prompts.expectInput(number, "Enter Phone Number:", "Dial Number");
        manager->mnuConnect_Click(false, false);
        return shell().connected;
    }

    CommPort& port() { return *core().MSComm1; }

    // Hangup, and the modem has seen it before anything else happens.
    void hangUp()
    {
        const int before = modem.hangUps();
        manager->mnuDisConnect_Click();
        ASSERT_TRUE(waitUntil(1000, [&] { return modem.hangUps() > before; }));
    }
    QStringList panel() const { return status.history(kPanelStatus); }

    sim::DialUpModemFrontEnd modem{sim};
};

// The stored initialisation string goes first (its PIN never shown), then the typed number;
// once on line the unit answers through the modem, and Hangup ends the call.
TEST_F(DialUp, DialsWithTheInitStringReachesTheUnitAndHangsUpAtDisconnect)
{
    saveProperty("iniB4Connect", "True");
    saveProperty("ModemIni0", kIniWithPin);
    load();
    ASSERT_TRUE(connect());

    EXPECT_EQ(firstButton(), kConnectedLook);
    EXPECT_EQ(modem.commands(), (QStringList{"AT&F E0 +CPIN=****", "ATDT" + kPhone}));
    EXPECT_EQ(prompts.shown().back().defaultText, kPhone);  // "PhoneNo" trimmed
    EXPECT_TRUE(panel().contains("Initialising Modem, Please Wait..."));
    EXPECT_TRUE(panel().contains("Response to initialisation: OK"));
    EXPECT_TRUE(panel().contains("Modem setting up, Please Wait..."));
    EXPECT_EQ(status.panelText(kPanelConnection), "Connected");
    EXPECT_FALSE(ProgressWindow::isLoaded());
    EXPECT_TRUE(modem.online());

    sim.log().clear();
    ASSERT_TRUE(ReadRegisters(1, 1, 6));
    EXPECT_EQ(wire(), QStringList{"01 03 00 01 00 06 94 08"});

    // Hangup: the end line through the modem, then "ATH", then the port is closed.
    manager->mnuDisConnect_Click();
    EXPECT_FALSE(port().isOpen());
    ASSERT_TRUE(waitUntil(1000, [&] { return modem.hangUps() == 1; }));
    EXPECT_EQ(modem.endLines(), 1);
    EXPECT_FALSE(modem.online());
    EXPECT_EQ(modem.commands().last(), "ATH");
    EXPECT_EQ(firstButton(), kDisconnectedLook);

    for (const QString& text : panel())
        EXPECT_FALSE(text.contains("4321")) << text.toStdString();
    for (const sim::LogEntry& e : sim.log().entries())
        EXPECT_FALSE(e.toString().contains("4321")) << e.toString().toStdString();
}

// The modem's answers: redials with their texts, the give-up text and hang-up after the last.
TEST_F(DialUp, AnswersRedialsAndGivingUp)
{
    struct Case {
        const char* name;
        int redials;
        QStringList answers;
        bool connected;
        int dials;
        QStringList texts;  // in this order among panel 1's texts
        QString last;       // panel 1 at the end
        int hangUps;        // "ATH" received by the modem
    };
    const Case cases[] = {
        {"busy three times", 3, {"BUSY", "BUSY", "BUSY"}, false, 3,
         {"Phone Number is Busy, system re-dials the number", "Phone Number is Busy, system re-dials the number",
          "Phone Number is Busy, Try again later"},
         "Phone Number is Busy, Try again later", 2},
        {"no carrier then connect", 3, {"NO CARRIER", "CONNECT 9600"}, true, 2,
         {"No Carrier, system re-dials the number", "Modem setting up, Please Wait..."}, {}, 0},
        {"no answer twice", 2, {"NO ANSWER", "NO ANSWER"}, false, 2,
         {"No Answer, system re-dials the number", "No Answer, Try again later"}, "No Answer, Try again later", 2},
        {"busy and no carrier in one reply count once", 1, {"BUSY\r\nNO CARRIER"}, false, 1,
         {"Phone Number is Busy, Try again later", "No Carrier, Try again later"}, "No Carrier, Try again later", 2},
        {"connect with a rate", 1, {"CONNECT 14400/RLP"}, true, 1, {"Modem setting up, Please Wait..."}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        saveProperty("NoOfReDial", QString::number(c.redials));
        modem.setDialAnswers(c.answers);
        const int hangUpsBefore = modem.hangUps();
        const int dialsBefore = int(modem.dialled().size());
        const int beepsBefore = view.beeps;
        status.clear();
        load();
        const qint64 start = Clock::instance().nowMs();
        EXPECT_EQ(connect(), c.connected);
        EXPECT_EQ(int(modem.dialled().size()) - dialsBefore, c.dials);
        QStringList seen;
        for (const QString& t : panel()) {
            if (c.texts.contains(t))
                seen.append(t);
        }
        EXPECT_EQ(seen, c.texts);
        if (!c.connected) {
            EXPECT_EQ(status.panelText(kPanelStatus), c.last);
            EXPECT_EQ(firstButton(), kDisconnectedLook);
            EXPECT_FALSE(port().isOpen());
            EXPECT_EQ(view.beeps - beepsBefore, 1);
            // A second's pause after each result.
            EXPECT_GE(Clock::instance().nowMs() - start, c.dials * 1000);
        }
        ASSERT_TRUE(waitUntil(1000, [&] { return modem.hangUps() - hangUpsBefore == c.hangUps; }));
        EXPECT_FALSE(ProgressWindow::isLoaded());
        if (shell().connected)
            hangUp();
        manager.reset();
        main.reset();
    }
}

// Waits that bring nothing, a cancelled number, a port that does not open, the init string's
// answer and port numbers without an init string.
TEST_F(DialUp, SilenceCancelAndPortFailures)
{
    // No redial allowed and a silent modem: one dial, the progress bar's 100 s, no hang-up.
    saveProperty("NoOfReDial", "0");
    modem.setDialAnswers({""});
    load();
    qint64 start = Clock::instance().nowMs();
    EXPECT_FALSE(connect());
    EXPECT_EQ(modem.dialled().size(), 1);
    EXPECT_GE(Clock::instance().nowMs() - start, 100000);
    EXPECT_LT(Clock::instance().nowMs() - start, 110000);
    EXPECT_EQ(modem.hangUps(), 0);
    EXPECT_EQ(view.beeps, 0);
    EXPECT_FALSE(port().isOpen());  // closed by the connection manager's failure step

    // Redials allowed and a silent modem: each attempt ends after 100 s as not answered.
    saveProperty("NoOfReDial", "1");
    modem.setDialAnswers({""});
    load();
    EXPECT_FALSE(connect());
    EXPECT_EQ(status.panelText(kPanelStatus), "No Answer, Try again later");
    ASSERT_TRUE(waitUntil(1000, [&] { return modem.hangUps() == 2; }));

    // The user closes the progress window while the modem is silent: no hang-up.
    modem.setDialAnswers({""});
    load();
    ClockTimer closer;
    closer.setSingleShot(true);
    QObject::connect(&closer, &ClockTimer::timeout, [] { frmStatus().userClosed(); });
    closer.start(5000);
    start = Clock::instance().nowMs();
    EXPECT_FALSE(connect());
    EXPECT_LT(Clock::instance().nowMs() - start, 20000);
    EXPECT_EQ(modem.hangUps(), 2);
    EXPECT_FALSE(port().isOpen());

    // An empty number: nothing dialled.
    const qsizetype dials = modem.dialled().size();
    load();
    EXPECT_FALSE(connect(QString()));
    EXPECT_EQ(modem.dialled().size(), dials);
    EXPECT_EQ(firstButton(), kDisconnectedLook);

    // The init string answered with ERROR: reported, and the dialling goes on.
    saveProperty("iniB4Connect", "True");
    saveProperty("ModemIni0", "AT&F");
    modem.setCommandReply("ERROR");
    load();
    EXPECT_TRUE(connect());
    EXPECT_TRUE(panel().contains("Response to initialisation: ERROR"));
    hangUp();
    modem.setCommandReply("OK");

    // Port 17 and above have no init string: none is sent.
    saveProperty("CommPort", "17");
    const qsizetype commands = modem.commands().size();
    load();
    EXPECT_TRUE(connect());
    EXPECT_EQ(modem.commands().mid(commands), QStringList{"ATDT" + kPhone});
    hangUp();

    // A port that cannot be opened: its reason on panel 1, no box, no prompt, disconnected.
    saveProperty("CommPortName", dir.filePath("no-such-modem"));
    load();
    status.clear();
    manager->mnuConnect_Click(false, false);
    EXPECT_FALSE(shell().connected);
    EXPECT_FALSE(status.panelText(kPanelStatus).isEmpty());
    EXPECT_NE(status.panelText(kPanelStatus), "Connecting, please wait...");
    EXPECT_EQ(firstButton(), kDisconnectedLook);
}

// A typed number that would add commands of its own to the dial command is refused: nothing
// is dialled and the modem receives nothing after the refused number.
TEST_F(DialUp, NumberThatWouldAddCommandsIsRefused)
{
    load();
    const qsizetype dials = modem.dialled().size();
    const qsizetype commands = modem.commands().size();
    for (const QString& number : {QStringLiteral("0123\r\nAT&F"), QStringLiteral("0123;+CFUN=0"),
                                  QStringLiteral("0123\rATH")}) {
        load();
        EXPECT_FALSE(connect(number)) << number.toStdString();
        EXPECT_TRUE(panel().contains("Invalid phone number: only digits and dial characters are allowed."));
        EXPECT_FALSE(shell().connected);
    }
    EXPECT_EQ(modem.dialled().size(), dials);
    EXPECT_EQ(modem.commands().size(), commands);
    EXPECT_FALSE(port().isOpen());
}

TEST(DialCommand, DialStringCharacters)
{
    for (const char* ok : {"0123456789", " 0123 45", "+61 (2) 9999-1234", "*99#", "9,W0123", "T0123P45", "555.1234",
                           "S=1", "0/2/3", "L0123"})
        EXPECT_TRUE(IsDialString(QString::fromLatin1(ok))) << ok;
    for (const char* bad : {"0123\r\nAT&F", "0123;", "555;+++", "555\r", "0123\n", "01\t23", "01\x7f" "23"})
        EXPECT_FALSE(IsDialString(QString::fromLatin1(bad))) << bad;
    EXPECT_FALSE(IsDialString(QStringLiteral("0123\u20ac")));
}

TEST(DialCommand, IsToneDialWithTheNumberAsTyped)
{
    EXPECT_EQ(DialCommand(" 0123 45"), QByteArray("ATDT 0123 45\r\n"));
    EXPECT_EQ(sim::DialUpModemFrontEnd::maskSecrets("AT+CPIN=1234;+CPWD=\"SC\",\"1\",\"2\"\r"),
              QByteArray("AT+CPIN=****;+CPWD=************\r"));
}

}  // namespace
