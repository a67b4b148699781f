// Connecting and disconnecting end to end against the simulator: Modbus TCP on loopback, the
// serial port on a pty, HART on a pty; connects that are refused or never answered; the
// serial port vanishing mid-session. The real transports run on the virtual clock.

#include "LinkFixture.h"

#include "core/Frames.h"
#include "link/LaterLinkServices.h"
#include "shell/ScreenRefresh.h"

#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTcpSocket>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vz;
using namespace vz::test;

namespace {

const QString kModelZeroSuccess = QStringLiteral("*Reading ID: 1 was Successful. Model is Acoustic Wave.");

// A loopback listener whose accept queue is full: a further connection is never answered.
struct UnansweringListener {
    int fd = -1;
    quint16 port = 0;
    QTcpSocket filler;

    void open()
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), size), 0);
        ASSERT_EQ(::listen(fd, 0), 0);
        ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size), 0);
        port = ntohs(address.sin_port);
        filler.connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(filler.waitForConnected(2000));
    }
    ~UnansweringListener()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

class Connect : public LinkFixture {
protected:
    void TearDown() override
    {
        EXPECT_TRUE(view.fakeControls.unknownNames.isEmpty()) << view.fakeControls.unknownNames.join(", ").toStdString();
        LinkFixture::TearDown();
    }

    // Settings for Modbus TCP to `host` and `port`, and the main window's logic loaded on them.
    void loadTcp(const QString& host, const QString& port)
    {
        saveProperty("CommType", "2");
        saveProperty("HostName", host);
        saveProperty("RemotePortNumber", port);
        load();
    }

    // The look every disconnect leaves.
    void expectDisconnectedLook()
    {
        const FakeMainControls& c = view.fakeControls;
        EXPECT_EQ(firstButton(), kDisconnectedLook);
        EXPECT_TRUE(c.firstButtonEnabled());
        EXPECT_FALSE(shell().connected);
        EXPECT_EQ(status.panelText(kPanelConnection), "DisConnected");
        EXPECT_FALSE(c.buttonEnabled("Diagnostic"));
        EXPECT_FALSE(c.buttonEnabled("TankView"));
        EXPECT_EQ(c.buttonCaption("Diagnostic"), "Diag");
    }
};

// A manager that goes while a newer one is installed (a main window loaded again before the old
// one went) is not put back when the newer one goes: the stand-ins are.
TEST_F(Connect, AManagerReplacedBeforeItGoesIsNeverPutBack)
{
    load();
    load();  // the second manager is made while the first still stands, then the first goes
    EXPECT_EQ(&ConnectionServices::instance(), static_cast<ConnectionServices*>(manager.get()));
    EXPECT_EQ(&ConnectionCommands::instance(), static_cast<ConnectionCommands*>(manager.get()));
    manager.reset();
    EXPECT_EQ(dynamic_cast<ConnectionManager*>(&ConnectionServices::instance()), nullptr);
    EXPECT_EQ(dynamic_cast<ConnectionManager*>(&ConnectionCommands::instance()), nullptr);
}

// The connection's frames the simulator's log shows.
TEST_F(Connect, OverTcpIdentifiesTheUnitAndHangupRestoresTheDisconnectedLook)
{
    useTcp();
    load();
    sim.bus().addUnit(1, modelImage(0));
    // An open Quick Start screen and the diagnostics window.
    FakeScreen quickStart(20);
    FormRegistry::instance().registerForm(FormId::QuickStart, &quickStart);
    shell().gFormOpen[0] = 1;
    shell().gFormOpen[5] = 5;
    ScopedForms forms;

    clickConnect();
    EXPECT_EQ(wire(), QStringList({"00 01 00 00 00 06 01 03 00 01 00 06"}));
    EXPECT_EQ(status.panelText(kPanelStatus), kModelZeroSuccess);
    EXPECT_EQ(status.history(kPanelStatus).mid(0, 2), QStringList({"Connecting, please wait...", "Connected"}));
    EXPECT_EQ(firstButton(), kConnectedLook);
    EXPECT_TRUE(view.fakeControls.firstButtonEnabled());
    EXPECT_TRUE(shell().connected);
    EXPECT_EQ(main->Winsock1().state(), NetSocket::Connected);
    EXPECT_EQ(shell().identity.ModelCode, 0);
    EXPECT_TRUE(view.fakeControls.buttonEnabled("TankView"));
    EXPECT_TRUE(view.fakeControls.itemEnabled("Parameters", "InfoScreen"));
    EXPECT_TRUE(view.fakeControls.itemVisible("Parameters", "QuickStart"));
    EXPECT_FALSE(main->tmrChkConnStatus().isActive()); // no keep-alive on TCP
    EXPECT_EQ(main->miLastDeviceID, 1);

    // A working value of the unit, and the screen's rows read again since.
    params().gvParamTable.set(0, 3, ParamColumn::WorkingValue, ParamCell(1234));
    for (FakeCombo& row : quickStart.rows)
        row.colours = {kRowOk};

    manager->mnuDisConnect_Click();
    expectDisconnectedLook();
    EXPECT_EQ(status.panelText(kPanelStatus), "");
    EXPECT_EQ(main->Winsock1().state(), NetSocket::Closed);
    EXPECT_EQ(shell().identity.ModelCode, -1);
    EXPECT_TRUE(params().gvParamTable.at(0, 3, ParamColumn::WorkingValue).isEmpty());
    for (int r = 0; r <= 19; ++r)
        EXPECT_EQ(quickStart.row(r).BackColor(), kRowNotRead) << r;
    EXPECT_EQ(forms.unloaded, QList<int>({5}));
    EXPECT_FALSE(view.fakeControls.itemEnabled("Parameters", "InfoScreen"));
    EXPECT_FALSE(view.fakeControls.itemVisible("Parameters", "QuickStart"));
    EXPECT_FALSE(view.fakeControls.menuEnabled("mnuFileSave"));
    EXPECT_EQ(view.caption, "Kelta Vox - ID: 001 - Host IP: 127.0.0.1");
    FormRegistry::instance().unregisterForm(FormId::QuickStart, &quickStart);
}

// The set-up button opens nothing until the unit is identified: it is greyed while Connect
// identifies the unit (when its answer is said on panel 1), and enabled again after.
TEST_F(Connect, TheSetupButtonIsGreyedWhileTheUnitIsIdentified)
{
    useTcp();
    load();
    sim.bus().addUnit(1, modelImage(0));
    struct Watch : RecordingStatusSink {
        const FakeMainControls* controls = nullptr;
        QList<bool> setupEnabledAtIdentification;
        void putPanelText(int panel, const QString& text) override
        {
            if (panel == kPanelStatus && text.startsWith("*Reading ID:"))
                setupEnabledAtIdentification << controls->buttonEnabled("Parameters");
            RecordingStatusSink::putPanelText(panel, text);
        }
    };
    Installed<StatusSink, Watch> watch;
    watch.controls = &view.fakeControls;
    ASSERT_TRUE(view.fakeControls.buttonEnabled("Parameters"));

    clickConnect();
    ASSERT_EQ(shell().identity.ModelCode, 0);
    // Connect identifies the unit, and the Info screen's read after it again: greyed each time.
    EXPECT_EQ(watch.setupEnabledAtIdentification, QList<bool>({false, false}));
    EXPECT_TRUE(view.fakeControls.buttonEnabled("Parameters"));
}

TEST_F(Connect, OnTheSerialPortTheIdentificationIsTheRtuRequest)
{
    sim::PtyFrontEnd line{sim};
    usePty(line);
    load();
    sim.bus().addUnit(1, modelImage(0));

    clickConnect();
    EXPECT_EQ(wire(), QStringList({"01 03 00 01 00 06 94 08"}));
    EXPECT_EQ(status.panelText(kPanelStatus), kModelZeroSuccess);
    EXPECT_EQ(firstButton().caption, "Hangup");
    EXPECT_TRUE(main->MSComm1().isOpen());
    EXPECT_EQ(main->MSComm1().portName(), line.slavePath());

    manager->mnuDisConnect_Click();
    expectDisconnectedLook();
    EXPECT_FALSE(main->MSComm1().isOpen());
    main->MSComm1().close();
}

TEST_F(Connect, OnHartTheIdentificationIsAShortFrameWithCommand131)
{
    sim::PtyFrontEnd line{sim, sim::SerialProtocol::Hart};
    usePty(line, 4);
    load();
    sim.bus().addUnit(1, modelImage(0));

    clickConnect();
    const QByteArray request = bytes("02 01 83 04 00 01 00 06");
    EXPECT_EQ(wire(), QStringList({hex(bytes("FF FF FF FF FF") + request
                                       + QByteArray(1, char(HartCheckByte(bytes("FF FF FF FF FF") + request, 13))))}));
    EXPECT_EQ(status.panelText(kPanelStatus), kModelZeroSuccess);
    EXPECT_EQ(firstButton(), kConnectedLook);

    manager->mnuDisConnect_Click();
    expectDisconnectedLook();
    EXPECT_FALSE(main->MSComm1().isOpen()); // free for the serial-port events' reconnection
}

TEST_F(Connect, ARefusedTcpConnectEndsAtOnceWithItsReason)
{
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    loadTcp("127.0.0.1", QString::number(port));

    const qint64 start = clock.nowMs();
    manager->mnuConnect_Click(true, false);
    EXPECT_LT(clock.nowMs() - start, ConnectionManager::kConnectWaitMs);
    EXPECT_TRUE(status.panelText(kPanelStatus).startsWith("Connection failed, status = 9 - "))
        << status.panelText(kPanelStatus).toStdString();
    EXPECT_TRUE(status.panelText(kPanelStatus).contains("refused", Qt::CaseInsensitive));
    expectDisconnectedLook();
    EXPECT_EQ(main->Winsock1().state(), NetSocket::Closed);
    EXPECT_FALSE(ProgressWindow::isLoaded());
}

TEST_F(Connect, AHostNameLongerThanItsFieldReachesTheSocketWhole)
{
    const QString host = QStringLiteral("unit-170.plant-north-b.invalid"); // 30 characters
    loadTcp(host, "502");
    EXPECT_EQ(shell().gsHostName, host);

    manager->mnuConnect_Click(true, false);
    EXPECT_EQ(main->Winsock1().remoteHost(), host);
    expectDisconnectedLook();
}

TEST_F(Connect, AnUnansweredTcpConnectEndsAfterTheBoundWithAClearStatus)
{
    UnansweringListener listener;
    ASSERT_NO_FATAL_FAILURE(listener.open());
    const quint16 port = listener.port;

    loadTcp("127.0.0.1", QString::number(port));

    const qint64 start = clock.nowMs();
    manager->mnuConnect_Click(true, false);
    EXPECT_EQ(clock.nowMs() - start, ConnectionManager::kConnectWaitMs);
    EXPECT_EQ(status.panelText(kPanelStatus),
              QStringLiteral("Connection failed, status = 6 - 127.0.0.1 port %1 did not answer within 8 seconds").arg(port));
    expectDisconnectedLook();
    EXPECT_EQ(main->Winsock1().state(), NetSocket::Closed);
    EXPECT_FALSE(ProgressWindow::isLoaded());
}

TEST_F(Connect, ClosingTheProgressWindowAbandonsTheAttempt)
{
    UnansweringListener listener;
    ASSERT_NO_FATAL_FAILURE(listener.open());
    loadTcp("127.0.0.1", QString::number(listener.port));

    // The user closes the progress window a second into the attempt.
    ClockTimer closer;
    closer.setSingleShot(true);
    QObject::connect(&closer, &ClockTimer::timeout, [] { frmStatus().userClosed(); });
    closer.start(1000);
    const qint64 start = clock.nowMs();
    manager->mnuConnect_Click(true, false);
    EXPECT_LT(clock.nowMs() - start, 1100);
    EXPECT_EQ(status.panelText(kPanelStatus), "Connecting, please wait..."); // the attempt's last text
    expectDisconnectedLook();
    EXPECT_EQ(main->Winsock1().state(), NetSocket::Closed);
}

TEST_F(Connect, TheGuardsBeforeAnyPathIsOpened)
{
    // No device selected: only the text; the button stays as it was.
    load();
    view.list.items.clear();
    view.index = -1;
    manager->mnuConnect_Click(true, false);
    EXPECT_EQ(status.panelText(kPanelStatus), "No Device ID is selected");
    EXPECT_EQ(firstButton(), kDisconnectedLook);
    EXPECT_TRUE(view.fakeControls.firstButtonEnabled());

    // A tank-view database: the connected look at once, no port or socket.
    view.list.items = {"01"};
    view.index = 0;
    shell().gsTankDBPath = "/srv/tanks.mdb";
    manager->mnuConnect_Click(true, false);
    EXPECT_EQ(status.panelText(kPanelStatus), "Network Tank View Enabled");
    EXPECT_EQ(firstButton(), kConnectedLook);
    EXPECT_TRUE(view.fakeControls.buttonEnabled("TankView"));
    EXPECT_FALSE(main->MSComm1().isOpen());
    EXPECT_EQ(main->Winsock1().state(), NetSocket::Closed);
    manager->mnuDisConnect_Click();
    shell().gsTankDBPath.clear();

    // The link server without a modem number: no attempt.
    shell().gbyCommType = 5;
    shell().gsModemNo = "447700";
    shell().gsModemPW.clear();
    manager->mnuConnect_Click(true, false);
    EXPECT_EQ(status.panelText(kPanelStatus), "Please enter modem number and password.");
    expectDisconnectedLook();

    // A serial port that does not exist: the box with the reason, then the disconnected look.
    shell().gbyCommType = 0;
    shell().gsCommPortName = "/dev/ttyNoSuchPort";
    prompts.expectMessage(Prompts::OK, "Check your communication settings", "Connection Error");
    manager->mnuConnect_Click(true, false);
    EXPECT_EQ(prompts.shown().back().icon, Prompts::Exclamation);
    EXPECT_TRUE(prompts.shown().back().text.contains("ttyNoSuchPort"));
    expectDisconnectedLook();
}

TEST(SessionEnd, CountsWholeDaysIntoTheDate)
{
    const SessionEnd end = ComputeSessionEnd(QDateTime(QDate(2024, 3, 5), QTime(10, 0)), 20);
    EXPECT_EQ(end.endTime, "21600");
    EXPECT_EQ(end.endDate, QDate(2024, 3, 6));
    const SessionEnd half = ComputeSessionEnd(QDateTime(QDate(2024, 3, 5), QTime(23, 45, 30)), 0.5);
    EXPECT_EQ(half.endTime, "930");
    EXPECT_EQ(half.endDate, QDate(2024, 3, 6));
    EXPECT_EQ(ComputeSessionEnd(QDateTime(QDate(2024, 3, 5), QTime(8, 0)), 50).endDate, QDate(2024, 3, 7));
}

TEST(SerialPortName, TheStoredNameElseTheNumbersSystemName)
{
    EXPECT_EQ(SerialPortName(1, ""), "ttyS0");
    EXPECT_EQ(SerialPortName(4, " "), "ttyS3");
    EXPECT_EQ(SerialPortName(3, "/dev/ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(SerialPortName(0, ""), "");
}

// ---- The serial port's error events

// The device is reached through a name of its own, as a USB adapter's is, which goes with it:
// a pseudo-terminal's own name is given to the next one opened, by any process, so a closed
// one's name could lead the reconnection to another test's line.
TEST_F(Connect, UnpluggingTheSerialDeviceDisconnectsReconnectsAndAsksTheThirdTime)
{
    QTemporaryDir devices;
    ASSERT_TRUE(devices.isValid());
    // Unique names: the serial port's lock file is named after the port's last part.
    const QString unique = QFileInfo(devices.path()).fileName();
    auto line = std::make_unique<sim::PtyFrontEnd>(sim);
    QString error;
    ASSERT_TRUE(line->open(&error, devices.filePath(QStringLiteral("ttyVZa") + unique))) << error.toStdString();
    saveProperty("CommType", "0");
    saveProperty("CommPortName", line->linkPath());
    saveProperty("Settings", "19200,N,8,1");
    load();
    sim.bus().addUnit(1, modelImage(0));
    clickConnect();
    ASSERT_EQ(firstButton(), kConnectedLook);
    const int framesBefore = int(wire().size());

    // The device goes away: disconnect, then the first reconnection, which finds no port.
    bool handled = false;
    QObject::connect(manager.get(), &ConnectionManager::commErrorHandled, [&] { handled = true; });
    prompts.expectMessage(Prompts::OK, "Check your communication settings", "Connection Error");
    line->close();
    ASSERT_TRUE(waitUntil(5000, [&] { return handled; }, {WakeOn(manager.get(), &ConnectionManager::commErrorHandled)}));
    EXPECT_EQ(main->miCommErrCount, 1);
    expectDisconnectedLook();
    EXPECT_EQ(shell().identity.ModelCode, -1);
    EXPECT_EQ(int(wire().size()), framesBefore);
    const QStringList texts = status.history(kPanelStatus);
    EXPECT_TRUE(texts.contains("Connecting, please wait...")); // the reconnection was tried

    // Back on another line; the third error asks, and no reconnection follows.
    auto other = std::make_unique<sim::PtyFrontEnd>(sim);
    ASSERT_TRUE(other->open(&error, devices.filePath(QStringLiteral("ttyVZb") + unique))) << error.toStdString();
    shell().gsCommPortName = other->linkPath();
    clickConnect();
    ASSERT_EQ(firstButton(), kConnectedLook);
    main->miCommErrCount = 2;
    handled = false;
    prompts.expectMessage(Prompts::Yes, "Comm port error.\r\nDo you want to select another Comm port?\r\n\r\n",
                          "Comm Port Error");
    const int framesNow = int(wire().size());
    other->close();
    ASSERT_TRUE(waitUntil(5000, [&] { return handled; }, {WakeOn(manager.get(), &ConnectionManager::commErrorHandled)}));
    EXPECT_EQ(main->miCommErrCount, 0);
    expectDisconnectedLook();
    EXPECT_EQ(int(wire().size()), framesNow);
    EXPECT_EQ(prompts.shown().back().buttons, Prompts::YesNo);
    main->MSComm1().close();
}

TEST_F(Connect, OtherPortEventsAndEventsWhileProgrammingOrDisconnectedChangeNothing)
{
    sim::PtyFrontEnd line{sim};
    usePty(line);
    load();
    sim.bus().addUnit(1, modelImage(0));

    // Disconnected: nothing.
    manager->MSComm1_OnComm(ConnectionManager::kCommEventRxOver);
    WaitMs(10);
    EXPECT_EQ(main->miCommErrCount, 0);

    clickConnect();
    for (const int code : {1001, 1004, 1006, 1009, 2})
        manager->MSComm1_OnComm(code);
    WaitMs(10);
    EXPECT_EQ(firstButton(), kConnectedLook);
    EXPECT_EQ(main->miCommErrCount, 0);

    // While programming (the "Flash" button enabled): nothing.
    view.fakeControls.buttons["Flash"].enabled = true;
    manager->MSComm1_OnComm(ConnectionManager::kCommEventTxFull);
    WaitMs(10);
    EXPECT_EQ(firstButton(), kConnectedLook);
    EXPECT_EQ(main->miCommErrCount, 0);
    view.fakeControls.buttons["Flash"].enabled = false;

    // A receive-buffer overflow: disconnected, and reconnected on the same line.
    bool handled = false;
    QObject::connect(manager.get(), &ConnectionManager::commErrorHandled, [&] { handled = true; });
    manager->MSComm1_OnComm(ConnectionManager::kCommEventRxOver);
    EXPECT_FALSE(shell().connected);
    ASSERT_TRUE(waitUntil(5000, [&] { return handled; }, {WakeOn(manager.get(), &ConnectionManager::commErrorHandled)}));
    EXPECT_EQ(firstButton(), kConnectedLook);
    EXPECT_EQ(main->miCommErrCount, 1);
    // The reconnection identifies the unit itself.
    EXPECT_TRUE(status.history(kPanelStatus).contains("Reading model from unit, No. of attempts : 1"));
    EXPECT_EQ(status.panelText(kPanelStatus), kModelZeroSuccess);
    ASSERT_TRUE(CMD3PackData(1, 19, 1));
    EXPECT_EQ(wire().last(), hex(core().gbyTxBuf)); // then its display mode (register 19)

    // While a screen sequence is in progress (its waits included) the recovery, which replaces
    // the parameter table, is put off until the sequence has ended.
    handled = false;
    core().screensInUse = 1;
    manager->MSComm1_OnComm(ConnectionManager::kCommEventRxOver);
    WaitMs(500);
    EXPECT_FALSE(handled);
    EXPECT_FALSE(shell().connected);
    core().screensInUse = 0;
    ASSERT_TRUE(waitUntil(5000, [&] { return handled; }, {WakeOn(manager.get(), &ConnectionManager::commErrorHandled)}));
    EXPECT_EQ(firstButton(), kConnectedLook);
    EXPECT_EQ(main->miCommErrCount, 2);
    manager->mnuDisConnect_Click();
}

TEST_F(Connect, TheLaterConnectionPartsSayTheyAreNotAvailableYet)
{
    load();
    // A dial-up modem whose port does not open: its reason on panel 1, no box (test_dialup.cpp
    // dials the simulator's modem).
    shell().gbyCommType = 1;
    shell().gsCommPortName = QStringLiteral("/nonexistent/ttyModem");
    manager->mnuConnect_Click(true, false);
    EXPECT_FALSE(shell().connected);
    EXPECT_EQ(firstButton(), kDisconnectedLook);
    EXPECT_NE(status.panelText(kPanelStatus), "Connecting, please wait...");

    // The link server needs a number to dial; the keep-alive of a program that is not connected
    // does nothing but clear panel 1.
    shell().gbyCommType = 5;
    shell().gsModemNo = "447700";
    shell().gsModemPW = "1234";
    shell().gsDialNumber.clear();
    manager->mnuConnect_Click(true, false);
    EXPECT_FALSE(shell().connected);
    EXPECT_EQ(status.panelText(kPanelStatus), "Please enter number for dialing.");
    ConnectionCommands::instance().tmrChkConnStatus_Timer();
    EXPECT_EQ(status.panelText(kPanelStatus), "");
}

} // namespace
