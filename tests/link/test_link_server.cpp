// The link-server session end to end through the real socket against the simulator's link
// server, on the virtual clock: the opening line byte by byte, the set-up's refusals, requests
// and the server's control replies during a session, re-connection after a dropped socket, the
// keep-alive's checks and the connection-time limit with its Connection Timer dialog.

#include "LinkFixture.h"
#include "PtyPair.h"

#include "core/RegisterAccess.h"
#include "link/ConnectionTimer.h"
#include "link/KeepAlive.h"
#include "link/LinkServerSession.h"
#include "params/RegisterMap.h"
#include "linkmodem.h"
#include "linkserverfrontend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpSocket>

using namespace vz;
using namespace vz::test;

namespace {

const QString kModemNo = QStringLiteral("447700");
constexpr uint16_t kPassword = 4660;  // 0x12 0x34
const QString kPasswordText = QStringLiteral("4660");
// The simulator answers an opening line this long (real time) after it: after the program's
// 2-second check for an early "-2" or "-7", within its wait for the device modem.
constexpr int kServerAnswerMs = 700;

class LinkServer : public LinkFixture {
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        QString error;
        ASSERT_TRUE(server.listen(0, &error)) << error.toStdString();
        server.setReplyDelayMs(kServerAnswerMs);
        sim::SimUnit* unit = sim.bus().addUnit(1, modelImage(0));
        linkModem = &unit->addBehaviour<sim::LinkModemBehaviour>(modelImage(5));
        saveProperty("CommType", "5");
        saveProperty("LinkServerAddress", "127.0.0.1");
        saveProperty("TCPServerPortNo", QString::number(server.port()));
        saveProperty("TCPServerTimeout", "60");
        saveProperty("ModemNo", kModemNo);
        saveProperty("ModemPW", kPasswordText);
        saveProperty("DialNumber", "+44 7700 900123");
        saveProperty("DialMode4VellLink", "1");
        saveProperty("GPRSConPeriod", "0.5");
    }
    void TearDown() override
    {
        if (manager && shell().connected)
            manager->mnuDisConnect_Click();
        LinkFixture::TearDown();
    }

    // The clock of the session limit: start plus the virtual time.
    void loadAt(const QDateTime& start)
    {
        load();
        linkState().now = [start] { return start.addMSecs(Clock::instance().nowMs()); };
    }

    bool connect()
    {
        manager->mnuConnect_Click(false, false);
        return shell().connected;
    }

    // Nothing the user or the simulator's log sees holds the modem password.
    void expectPasswordHidden()
    {
        const QByteArray raw("\x12\x34", 2);
        for (const QString& text : status.history(kPanelStatus)) {
            EXPECT_FALSE(text.contains(kPasswordText)) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("1234"))) << text.toStdString();
        }
        for (const sim::LogEntry& e : sim.log().entries()) {
            EXPECT_FALSE(e.frame.contains("Master=") && e.frame.contains(raw)) << e.toString().toStdString();
            EXPECT_FALSE(e.toString().contains(kPasswordText)) << e.toString().toStdString();
        }
    }

    bool historyHas(const QString& text) const { return status.history(kPanelStatus).contains(text); }

    sim::LinkServerFrontEnd server{sim};
    sim::LinkModemBehaviour* linkModem = nullptr;
};

TEST(LinkOpeningLine, FieldsByteByByte)
{
    // Dial mode 1: "+" becomes "0011", blanks inside stay, padded to 30.
    EXPECT_EQ(SetupDialField(" +44 7700 900123 ", 1), QByteArray("001144 7700 900123            "));
    EXPECT_EQ(SetupDialField("+44 7700 900123", 1), QByteArray("001144 7700 900123            "));
    // 35 characters: the last 30.
    EXPECT_EQ(SetupDialField("12345678901234567890123456789012345", 1), QByteArray("678901234567890123456789012345"));
    EXPECT_EQ(SetupDialField("0123", 0), QByteArray(30, ' '));
    EXPECT_EQ(SetupDialField("0123", 2), QByteArray(30, ' '));

    struct Case {
        const char* text;
        std::optional<uint16_t> value;
    };
    for (const Case& c : {Case{"0", 0}, Case{"65535", 65535}, Case{"", 0}, Case{"abc", 0}, Case{"2.5", 2},
                          Case{"3.5", 4}, Case{"65536", std::nullopt}, Case{"-1", std::nullopt}})
        EXPECT_EQ(ModemPasswordValue(c.text), c.value) << c.text;

    const QByteArray line = LinkOpeningLine(SetupDialField("0123", 1), 65535, "12345678901234");
    EXPECT_EQ(line.size(), 57);
    EXPECT_EQ(line.mid(39, 2), QByteArray("\xFF\xFF", 2));
    EXPECT_EQ(LinkOpeningLine(ReconnectDialField(), 0, "123456789012").size(), 55);
    EXPECT_EQ(LinkOpeningLine(ReconnectDialField(), 0, "123456789012").mid(39, 16), QByteArray("\0\0" "123456789012\r\n", 16));

    EXPECT_EQ(GetSocketStateText(7), "Socket is connected.");
    EXPECT_EQ(GetSocketStateText(9), "Error occured during connection.");
    EXPECT_EQ(GetSocketStateText(10), "");
}

TEST(LinkServerBoxes, EntriesAreCheckedInOrder)
{
    struct Case {
        const char* text;
        std::optional<int32_t> value;
        const char* message;
    };
    for (const Case& c : {Case{"abc", std::nullopt, "Port number must be digits."},
                          Case{"0", std::nullopt, "Port number must be > 0."},
                          Case{"70000", std::nullopt, "Port number must be <= 65535."},
                          Case{"2000", 2000, ""}, Case{"2.5", 2, ""}}) {
        const ServerBoxCheck r = CheckPortNoEntry(c.text);
        EXPECT_EQ(r.value, c.value) << c.text;
        EXPECT_EQ(r.message, c.message) << c.text;
    }
    EXPECT_EQ(CheckTcpTimeoutEntry("x").message, "Timeout must be digits.");
    EXPECT_EQ(CheckTcpTimeoutEntry("-3").message, "Timeout must be > 0.");
    EXPECT_EQ(CheckTcpTimeoutEntry("90").value, 90);
}

// Leaving a box: a valid entry is taken, a bad one leaves the value in use and says why.
TEST(LinkServerBoxes, LeavingABoxTakesAValidEntryOrShowsTheValueInUse)
{
    test::ScopedStatus status;
    shell().glTCPServerPortNo = 1000;
    shell().glTCPServerTimeout = 60;
    EXPECT_EQ(LeavePortNoBox("2001"), "2001");
    EXPECT_EQ(shell().glTCPServerPortNo, 2001);
    EXPECT_EQ(LeavePortNoBox("x1"), "2001");
    EXPECT_EQ(shell().glTCPServerPortNo, 2001);
    EXPECT_EQ(status.panelText(kPanelStatus), "Port number must be digits.");
    EXPECT_EQ(LeaveTcpTimeoutBox("0"), "60");
    EXPECT_EQ(status.panelText(kPanelStatus), "Timeout must be > 0.");
    EXPECT_EQ(LeaveTcpTimeoutBox("45"), "45");
    EXPECT_EQ(shell().glTCPServerTimeout, 45);
    shell().glTCPServerPortNo = 1000;
    shell().glTCPServerTimeout = 60;
}

// The set-up's line on the wire, the texts, a relayed request, and the end line at Hangup.
TEST_F(LinkServer, SetUpSendsTheOpeningLineRelaysRequestsAndEndsWithTheEndLine)
{
    loadAt(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    ASSERT_TRUE(connect());
    EXPECT_EQ(firstButton(), kConnectedLook);
    ASSERT_EQ(server.setups().size(), 1);
    const sim::LinkSetup& setup = server.setups().first();
    EXPECT_EQ(setup.dialField, QByteArray("001144 7700 900123            "));
    EXPECT_EQ(setup.password, kPassword);
    EXPECT_EQ(setup.modemNumber, kModemNo);
    EXPECT_FALSE(setup.reconnect);
    EXPECT_TRUE(historyHas("Connecting to server ... ID is Master=1,001144 7700 900123            ****447700      "));
    EXPECT_TRUE(historyHas("Server is activating device modem 447700..."));
    EXPECT_TRUE(historyHas("Connecting to device modem: 447700 was successful."));
    EXPECT_FALSE(ProgressWindow::isLoaded());

    // A request goes out as the plain RTU frame.
    sim.log().clear();
    ASSERT_TRUE(ReadRegisters(1, 1, 6));
    EXPECT_EQ(wire(), QStringList{"01 03 00 01 00 06 94 08"});

    manager->mnuDisConnect_Click();
    ASSERT_TRUE(waitUntil(2000, [&] { return server.connectionCount() == 0; }));
    bool ended = false;
    for (const sim::LogEntry& e : sim.log().requests())
        ended = ended || (e.frame == "-1\r\n" && e.note == "end of session");
    EXPECT_TRUE(ended);
    expectPasswordHidden();
}

// Refusals of the set-up: each ends disconnected with its text; the end line follows except
// after "-2" and where the socket never connected.
TEST_F(LinkServer, SetUpRefusalsEndDisconnectedWithTheirTexts)
{
    loadAt(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    // What the serial port says of a device that does not exist.
    const QString kNoModemText = QStringLiteral("Serial port /dev/vz-no-such-modem does not exist.");
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString text;
        bool endLine;
    };
    const QList<Case> cases{
        {"silent server", [&] { server.setSetupReply({}); }, "Getting data from device modem: 447700 failed.", true},
        {"other reply", [&] { server.setSetupReply("-3"); }, "Connecting to device modem: 447700 failed.", true},
        // Refused at once, on a socket that stays connected: the refusal is used up, the wait
        // runs out, and the end line still goes out before the socket closes.
        {"refused at once", [&] { server.setSetupReply("-3"); server.setReplyDelayMs(0); },
         "Getting data from device modem: 447700 failed.", true},
        {"no dial number", [&] { shell().gsDialNumber = "  "; }, "Please enter number for dialing.", false},
        {"password too big", [&] { shell().gsModemPW = "65536"; }, "TCP connection failed. Overflow", false},
        // The PC's own modem cannot be opened after the socket has connected: the server still
        // gets the end line before the socket closes.
        {"own modem missing",
         [&] {
             shell().giDialMode4VellLink = 0;
             shell().gsCommPortName = QStringLiteral("/dev/vz-no-such-modem");
         },
         "TCP connection failed. " + kNoModemText, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ShellState saved = shell();
        server.setSetupReply("-7");
        server.setReplyDelayMs(kServerAnswerMs);
        sim.log().clear();
        status.clear();
        shell().glTCPServerTimeout = 3;  // seconds of waiting for the device modem
        c.arrange();
        EXPECT_FALSE(connect());
        EXPECT_EQ(firstButton(), kDisconnectedLook);
        EXPECT_TRUE(status.panelText(kPanelStatus).endsWith(c.text)) << status.panelText(kPanelStatus).toStdString();
        EXPECT_FALSE(ProgressWindow::isLoaded() && frmStatus().isVisible());
        waitUntil(1000, [&] { return server.connectionCount() == 0; });
        bool endLine = false;
        for (const sim::LogEntry& e : sim.log().requests())
            endLine = endLine || e.frame == "-1\r\n";
        EXPECT_EQ(endLine, c.endLine);
        shell().gsDialNumber = saved.gsDialNumber;
        shell().gsModemPW = saved.gsModemPW;
        shell().glTCPServerTimeout = saved.glTCPServerTimeout;
        shell().giDialMode4VellLink = saved.giDialMode4VellLink;
        shell().gsCommPortName = saved.gsCommPortName;
    }
    // The wait for the device modem counts down on panel 1.
    shell().glTCPServerTimeout = 2;
    server.setSetupReply({});
    status.clear();
    EXPECT_FALSE(connect());
    EXPECT_TRUE(historyHas("Waiting for device connection, time remains: 1s"));
    EXPECT_TRUE(historyHas("Waiting for device connection, time remains: 0s"));
    expectPasswordHidden();
}

// A server whose device modem is already on line answers "-7" at once: the session stands
// without the device modem being called and without the wait for it.
TEST_F(LinkServer, AnEarlyConnectedReplyOpensTheSessionAtOnce)
{
    loadAt(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    server.setReplyDelayMs(0);
    for (const int16_t dialMode : {1, 2}) { // 2 would ask the user to dial
        SCOPED_TRACE(dialMode);
        shell().giDialMode4VellLink = dialMode;
        status.clear();
        ASSERT_TRUE(connect());
        EXPECT_EQ(firstButton(), kConnectedLook);
        EXPECT_TRUE(historyHas("Connecting to device modem: 447700 was successful."));
        EXPECT_FALSE(historyHas("Server is activating device modem 447700..."));
        for (const QString& text : status.history(kPanelStatus))
            EXPECT_FALSE(text.startsWith("Waiting for device connection")) << text.toStdString();
        EXPECT_FALSE(ProgressWindow::isLoaded() && frmStatus().isVisible());

        sim.log().clear();
        ASSERT_TRUE(ReadRegisters(1, 1, 6));
        EXPECT_EQ(wire(), QStringList{"01 03 00 01 00 06 94 08"});
        manager->mnuDisConnect_Click();
        ASSERT_TRUE(waitUntil(2000, [&] { return server.connectionCount() == 0; }));
    }
    expectPasswordHidden();
}

// Closing the progress window ends the wait for the device modem at once.
TEST_F(LinkServer, ClosingTheProgressWindowEndsTheWait)
{
    loadAt(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    server.setSetupReply({});
    ClockTimer user;
    user.setSingleShot(true);
    QObject::connect(&user, &ClockTimer::timeout, [] {
        if (ProgressWindow::isLoaded() && frmStatus().isVisible())
            frmStatus().userClosed();
    });
    // 2 s after the opening line, 10 s of the server dialling, then 3 s of the wait.
    user.start(15500);
    const qint64 t0 = Clock::instance().nowMs();
    EXPECT_FALSE(connect());
    EXPECT_LT(Clock::instance().nowMs() - t0, 30000);
    EXPECT_EQ(status.panelText(kPanelStatus), "Getting data from device modem: 447700 failed.");
    EXPECT_FALSE(historyHas("Waiting for device connection, time remains: 50s"));
}

TEST_F(LinkServer, AModemInAnotherSessionIsRefusedWithoutTheEndLine)
{
    loadAt(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    server.setReplyDelayMs(0);
    // Another program holds the modem's session.
    QTcpSocket other;
    other.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(other.waitForConnected(2000));
    other.write(LinkOpeningLine(SetupDialField("1", 1), kPassword, kModemNo));
    ASSERT_TRUE(waitUntil(2000, [&] { return server.sessionCount() == 1; }));
    sim.log().clear();

    EXPECT_FALSE(connect());
    EXPECT_EQ(status.panelText(kPanelStatus), "Modem already connected to another VozedadUZ.");
    for (const sim::LogEntry& e : sim.log().requests())
        EXPECT_NE(e.frame, "-1\r\n");
}

TEST_F(LinkServer, AServerThatDoesNotListenEndsWithTheSocketStateText)
{
    saveProperty("TCPServerPortNo", QString::number(server.port()));
    server.close();
    loadAt(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    // The socket's error event shows the refusal once.
    prompts.expectMessage(Prompts::OK, "Number : 10061", "Winsock1_Error");
    EXPECT_FALSE(connect());
    EXPECT_TRUE(status.panelText(kPanelStatus).endsWith("Error-Error occured during connection."))
        << status.panelText(kPanelStatus).toStdString();
    EXPECT_EQ(firstButton(), kDisconnectedLook);
}

// Who calls the device modem: the PC's own modem on the serial port (dial mode 0, which dials
// and hangs up by closing the port), or the user by hand (any other mode but 1).
TEST_F(LinkServer, TheDeviceModemIsCalledByThePcsModemOrByTheUser)
{
    PtyPair modem;
    ASSERT_TRUE(modem.isValid());
    saveProperty("CommPortName", modem.slaveName());
    saveProperty("DialMode4VellLink", "0");
    loadAt(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    // The modem answers the dial command.
    QByteArray dialled;
    QObject::connect(&modem, &PtyPair::masterReadable, [&] {
        dialled += modem.readMaster();
        if (dialled.endsWith("\r\n"))
            modem.writeMaster("\r\nBUSY\r\n");
    });
    ASSERT_TRUE(connect());
    EXPECT_TRUE(historyHas("Activating device modem 447700..."));
    EXPECT_EQ(dialled, "ATDT+44 7700 900123\r\n");
    EXPECT_FALSE(main->MSComm1().isOpen());
    EXPECT_EQ(server.setups().last().dialField, QByteArray(30, ' '));
    manager->mnuDisConnect_Click();

    shell().giDialMode4VellLink = 2;
    prompts.expectMessage(Prompts::OK, "Please dial the modem: +44 7700 900123, select OK when you hear the BUSY tone\r\n\r\n");
    EXPECT_TRUE(connect());
}

// A device behind the link modem that does not answer: the modem's own serial number (its
// register 1) and software version (its register 3) are shown, not their neighbours.
TEST_F(LinkServer, ADeviceThatDoesNotAnswerShowsTheModemsSerialAndVersionRegisters)
{
    sim::LinkModemBehaviour* modem = linkModem;
    modem->image().setValue(RegBrandCode, 4444);
    modem->image().setValue(RegSerialNo, 5555);
    modem->image().setValue(RegSoftVersion, 412);
    modem->image().setValue(RegOldSoftVersion, 999);
    const uint16_t typeWord = modem->image().value(RegTypeWord);
    ASSERT_NE(typeWord, 412);
    ASSERT_NE(typeWord, 5555);
    loadAt(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    view.list.items = {"07"};
    view.index = 0;
    shell().glDeviceID = 7;
    prompts.expectMessage(Prompts::OK, "Reading of data from Modem was successfully:");
    manager->mnuConnect_Click(false, true);
    ASSERT_FALSE(prompts.shown().empty());
    EXPECT_EQ(prompts.shown().back().text,
              "Reading of data from Modem was successfully:\r\nSerial Number: 5555\r\nSoftware Version: 4.12\r\n\r\n"
              "Unable to read model number, from ID: 07\r\n\r\nPlease check wiring, and make sure correct ID is selected.");
    // The modem was asked with its own read code, the device with the plain one.
    const QStringList frames = wire();
    EXPECT_FALSE(frames.filter(QRegularExpression("^01 A3 00 01 00 06")).isEmpty()) << frames.join(" | ").toStdString();
    EXPECT_FALSE(frames.filter(QRegularExpression("^07 03 00 01 00 06")).isEmpty()) << frames.join(" | ").toStdString();
}

// The server's control replies during a session: "-5" fails the request and keeps the session,
// "-1" ends it.
TEST_F(LinkServer, ControlRepliesDuringTheSession)
{
    loadAt(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    ASSERT_TRUE(connect());

    server.addRule(sim::LinkRule::modemLost().once());
    EXPECT_FALSE(ReadRegisters(1, 1, 6));
    EXPECT_EQ(status.panelText(kPanelStatus), "Modem disconnected, waiting for its reconnection...");
    EXPECT_TRUE(shell().connected);
    EXPECT_FALSE(core().msModemLostSince.isEmpty());
    // The next reply ends the run of "-5".
    EXPECT_TRUE(ReadRegisters(1, 1, 6));
    EXPECT_TRUE(core().msModemLostSince.isEmpty());

    server.addRule(sim::LinkRule::serverDrop().once());
    EXPECT_FALSE(ReadRegisters(1, 1, 6));
    EXPECT_TRUE(historyHas("Connection dropped by server."));
    EXPECT_FALSE(shell().connected);
    EXPECT_EQ(firstButton(), kDisconnectedLook);
    EXPECT_EQ(status.panelText(kPanelConnection), "DisConnected");
}

// A dropped socket is re-opened with the re-connection line; "-9" fails only that request.
TEST_F(LinkServer, ADroppedSocketIsReconnected)
{
    loadAt(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    ASSERT_TRUE(connect());
    server.setReplyDelayMs(0);

    server.dropConnections();
    ASSERT_TRUE(waitUntil(2000, [&] { return main->Winsock1().state() != NetSocket::Connected; },
                          {WakeOn(&main->Winsock1(), &NetSocket::disconnected)}));
    sim.log().clear();
    EXPECT_TRUE(ReadRegisters(1, 1, 6));
    EXPECT_TRUE(historyHas("Pelorin dropped connection, reconnecting."));
    EXPECT_TRUE(historyHas("Connecting to TCP ... ID is Master=1,111111111111111111111111111111****447700      "));
    EXPECT_TRUE(historyHas("Re-Connecting to device modem: 447700 was successful."));
    ASSERT_EQ(server.setups().size(), 2);
    EXPECT_TRUE(server.setups().last().reconnect);
    EXPECT_EQ(server.setups().last().password, kPassword);
    EXPECT_EQ(wire(), QStringList{"01 03 00 01 00 06 94 08"});

    // "-9": that request fails without sending; the next one goes through.
    server.setReconnectReply("-9");
    server.dropConnections();
    ASSERT_TRUE(waitUntil(2000, [&] { return main->Winsock1().state() != NetSocket::Connected; },
                          {WakeOn(&main->Winsock1(), &NetSocket::disconnected)}));
    sim.log().clear();
    EXPECT_FALSE(ReadRegisters(1, 1, 6));
    EXPECT_TRUE(wire().isEmpty());
    EXPECT_TRUE(shell().connected);
    EXPECT_TRUE(ReadRegisters(1, 1, 6));

    // A server that no longer takes connections: two re-connections, then the disconnect. The
    // socket's error event reports the refusal once.
    prompts.expectMessage(Prompts::OK, "Number : 10061", "Winsock1_Error");
    server.close();
    server.dropConnections();
    ASSERT_TRUE(waitUntil(2000, [&] { return main->Winsock1().state() != NetSocket::Connected; },
                          {WakeOn(&main->Winsock1(), &NetSocket::disconnected)}));
    EXPECT_FALSE(ReadRegisters(1, 1, 6));
    EXPECT_FALSE(shell().connected);
    expectPasswordHidden();
}

// The keep-alive: a check after 2 minutes of silence reads the link modem; a server that stops
// answering fails the check at 2 minutes and disconnects at 5.
TEST_F(LinkServer, KeepAliveChecksTheIdleLinkAndDisconnectsWhenItFails)
{
    loadAt(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    ASSERT_TRUE(connect());
    ASSERT_TRUE(main->tmrChkConnStatus().isActive());
    linkState().miIdleTicks = 0;
    sim.log().clear();
    status.clear();

    WaitMs(11 * 10000 + 5000);  // 11 ticks: nothing sent
    EXPECT_TRUE(wire().isEmpty());
    EXPECT_EQ(linkState().miIdleTicks, 11);
    WaitMs(10000);  // the 12th: the link modem's register 1 with function 0xA3
    ASSERT_FALSE(wire().isEmpty());
    EXPECT_TRUE(wire().first().startsWith("01 A3 00 01 00 01")) << wire().first().toStdString();
    EXPECT_TRUE(historyHas("Checking connection status..."));
    EXPECT_TRUE(historyHas("Checking connection status was successful."));
    EXPECT_EQ(linkState().miIdleTicks, 0);
    EXPECT_EQ(shell().giProtocolID, 0);

    // A silent server: the 2-minute check fails and the 5-minute one disconnects.
    server.addRule(sim::LinkRule::silence());
    status.clear();
    WaitMs(12 * 10000 + 5000);
    EXPECT_TRUE(historyHas("Checking connection status failed."));
    EXPECT_TRUE(shell().connected);
    WaitMs(18 * 10000);
    EXPECT_FALSE(shell().connected);
    EXPECT_EQ(status.panelText(kPanelConnection), "DisConnected");
    EXPECT_FALSE(main->tmrChkConnStatus().isActive());
}

TEST_F(LinkServer, KeepAliveTicksThatMayNotCheckResetTheCount)
{
    loadAt(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    KeepAliveService keepAlive;
    // Disconnected, or with the diagnostics window owning the polling: inactive.
    linkState().miIdleTicks = 5;
    StatusSink::instance().setPanelText(kPanelStatus, "x");
    keepAlive.tmrChkConnStatus_Timer();
    EXPECT_EQ(linkState().miIdleTicks, 0);
    EXPECT_EQ(status.panelText(kPanelStatus), "");
    ASSERT_TRUE(connect());
    main->tmrChkConnStatus().stop();
    shell().ActiveFrmNo = 5;
    linkState().miIdleTicks = 5;
    keepAlive.tmrChkConnStatus_Timer();
    EXPECT_EQ(linkState().miIdleTicks, 0);
    shell().ActiveFrmNo = 0;
    keepAlive.tmrChkConnStatus_Timer();
    EXPECT_EQ(linkState().miIdleTicks, 1);
    // A request's valid reply sets the count back to 0.
    EXPECT_TRUE(ReadRegisters(1, 1, 6));
    EXPECT_EQ(linkState().miIdleTicks, 0);
}

TEST(ConnectionTitle, TimeLeftInHoursAndMinutes)
{
    EXPECT_EQ(TimeLeftTitleText(1500), "Hr:Min Left  0:25");
    EXPECT_EQ(TimeLeftTitleText(1800), "Hr:Min Left  0:30");
    EXPECT_EQ(TimeLeftTitleText(3 * 3600 + 600), "Hr:Min Left  3:10");
}

// The time limit: the title shows the time left; 10 minutes before the end the dialog comes,
// counts down and extends by its box; Cancel keeps the end; at the end the session is cut.
TEST_F(LinkServer, TimeLimitWarnsExtendsAndDisconnects)
{
    // 0.5 hours from 23:50: the end falls at 00:20 the next day.
    const QDateTime start(QDate(2026, 3, 2), QTime(23, 50));
    loadAt(start);
    ASSERT_TRUE(connect());
    main->tmrChkConnStatus().stop();
    EXPECT_EQ(linkState().mdtEndDate, QDate(2026, 3, 3));
    const double end0 = linkState().msEndTime.toDouble();
    EXPECT_NEAR(end0, 20 * 60, 30);

    EXPECT_TRUE(ReadRegisters(1, 1, 6));
    EXPECT_TRUE(view.caption.contains(" - Hr:Min Left  0:")) << view.caption.toStdString();

    // 9 minutes 55 seconds before the end: the 10-minute warning; nobody answers, the countdown
    // extends by 0.2 hours and, with about 10 minutes left, lets the warning come again.
    const auto at = [start](int seconds) {
        return [start, seconds] { return start.addSecs(seconds).addMSecs(Clock::instance().nowMs()); };
    };
    linkState().now = at(1205);
    std::optional<QString> firstMsg, firstCounter;
    ClockTimer look;
    look.setInterval(100);
    QObject::connect(&look, &ClockTimer::timeout, [&] {
        if (frmConTimer* d = frmConTimer::current(); d && !firstMsg) {
            firstMsg = d->lblMsg();
            firstCounter = d->lblTmrCounter();
        }
    });
    look.start();
    EXPECT_TRUE(ReadRegisters(1, 1, 6));
    look.stop();
    ASSERT_TRUE(firstMsg.has_value());
    EXPECT_TRUE(firstMsg->startsWith("Connection time left is : 9.")) << firstMsg->toStdString();
    EXPECT_TRUE(firstMsg->endsWith(" mins\r\n\r\nDo you want to extend the connection time? \r\nSelect OK to re-calculate "
                                   "connection time and close the screen, Select Cancel to close the screen."));
    EXPECT_EQ(*firstCounter, "This Screen will be closed automatically in 20 seconds.");
    EXPECT_EQ(frmConTimer::current(), nullptr);
    EXPECT_NEAR(linkState().msEndTime.toDouble(), end0 + 720, 0.01);
    EXPECT_EQ(linkState().mdtEndDate, QDate(2026, 3, 3));
    EXPECT_FALSE(linkState().mbl10MinFlag);
    EXPECT_FALSE(linkState().mbl5MinFlag);

    // The next warning: Cancel keeps the end and both flags set.
    const QString endBefore = linkState().msEndTime;
    linkState().now = at(1205 + 720);
    look.disconnect();
    QObject::connect(&look, &ClockTimer::timeout, [&] {
        if (frmConTimer* d = frmConTimer::current())
            d->cmdCancel_Click();
    });
    look.start();
    EXPECT_TRUE(ReadRegisters(1, 1, 6));
    look.stop();
    EXPECT_EQ(linkState().msEndTime, endBefore);
    EXPECT_TRUE(linkState().mbl10MinFlag);
    EXPECT_FALSE(linkState().mbl5MinFlag);

    // The 5-minute warning with an extension typed with a comma: 1,5 hours.
    linkState().now = at(1205 + 720 + 300);
    look.disconnect();
    QObject::connect(&look, &ClockTimer::timeout, [&] {
        if (frmConTimer* d = frmConTimer::current()) {
            d->setTimeExtText("1,5");
            d->txtTimeExt_Validate();
            d->cmdOK_Click();
        }
    });
    look.start();
    EXPECT_TRUE(ReadRegisters(1, 1, 6));
    look.stop();
    EXPECT_NEAR(linkState().msEndTime.toDouble(), endBefore.toDouble() + 5400, 0.01);
    EXPECT_FALSE(linkState().mbl5MinFlag);

    // The end passes: the next request disconnects with the message.
    linkState().now = at(3 * 3600);
    prompts.expectMessage(Prompts::OK, "Time Out.\r\nSystem Disconnected.\r\n", "VozedadUZ");
    EXPECT_TRUE(ReadRegisters(1, 1, 6));
    EXPECT_FALSE(shell().connected);
    EXPECT_EQ(status.panelText(kPanelStatus), "The connect time had reached 0.5 hours. Now disconnected.");
    EXPECT_EQ(linkState().miIdleTicks, 0);
}

TEST_F(LinkServer, AnExtensionThatIsNotANumberKeepsThePreviousNewEnd)
{
    loadAt(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    ASSERT_TRUE(connect());
    main->tmrChkConnStatus().stop();
    linkState().now = [] { return QDateTime(QDate(2026, 3, 2), QTime(10, 25)).addMSecs(Clock::instance().nowMs()); };
    const double end0 = linkState().msEndTime.toDouble();
    ClockTimer look;
    look.setInterval(100);
    QObject::connect(&look, &ClockTimer::timeout, [&] {
        if (frmConTimer* d = frmConTimer::current()) {
            d->setTimeExtText("two");
            d->txtTimeExt_Validate();
            d->cmdOK_Click();
        }
    });
    prompts.expectMessage(Prompts::OK, "Recalculate connection time failed.", "Connection Time");
    look.start();
    EXPECT_TRUE(ReadRegisters(1, 1, 6));
    look.stop();
    EXPECT_NEAR(linkState().msEndTime.toDouble(), end0 + 720, 0.01);  // the default 0.2 hours
}

TEST_F(LinkServer, OtherConnectionTypesNeverWarnNorChangeTheTitle)
{
    loadAt(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    ASSERT_TRUE(connect());
    main->tmrChkConnStatus().stop();
    linkState().now = [] { return QDateTime(QDate(2026, 3, 2), QTime(10, 29)); };
    view.caption = "unchanged";
    shell().gbyCommType = 2;
    ConnectionTimeLimitService().CheckConnectionTime();
    EXPECT_EQ(view.caption, "unchanged");
    EXPECT_FALSE(linkState().mbl10MinFlag);
    shell().gbyCommType = 5;
}

} // namespace

namespace {

// The simulator's link server never logs a modem password in clear: not for a line sent twice,
// a line inside a session, nor an over-long line without its end.
TEST(LinkServerLog, PasswordsStayMaskedForRepeatedAndOverLongLines)
{
    ScopedVirtualClock clock;
    sim::Simulator sim;
    sim.bus().addUnit(1, modelImage(0));
    sim::LinkServerFrontEnd server(sim);
    QString error;
    ASSERT_TRUE(server.listen(0, &error)) << error.toStdString();
    server.setReplyDelayMs(200);
    const QByteArray line = LinkOpeningLine(SetupDialField("1", 1), 0x4142, "777");  // password "AB"

    auto send = [&](const QList<QByteArray>& chunks, int pauseMs) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, server.port());
        EXPECT_TRUE(s.waitForConnected(2000));
        for (const QByteArray& chunk : chunks) {
            s.write(chunk);
            s.flush();
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < pauseMs)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        s.disconnectFromHost();
    };
    send({line, line}, 100);                      // again while the server answers
    send({line, line + "\x01\x03"}, 400);         // again inside the session
    send({line.left(45) + QByteArray(600, 'x')}, 100);  // no line end

    const auto linesLogged = [&] {
        QList<sim::LogEntry> lines;
        for (const sim::LogEntry& e : sim.log().entries()) {
            if (e.frame.contains("Master="))
                lines << e;
        }
        return lines;
    };
    // The server reads what was sent when its events run: wait (real time, at most 10 s) for the
    // five lines.
    QElapsedTimer waited;
    waited.start();
    while (linesLogged().size() < 5 && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const QList<sim::LogEntry> lines = linesLogged();
    for (const sim::LogEntry& e : lines) {
        EXPECT_FALSE(e.frame.contains("AB")) << e.toString().toStdString();
        EXPECT_FALSE(e.toString().contains("41 42")) << e.toString().toStdString();
    }
    EXPECT_GE(lines.size(), 5);
}

} // namespace
