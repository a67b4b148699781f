#include "link/ConnectionManager.h"

#include "core/CoreState.h"
#include "core/Exchange.h"
#include "core/Frames.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "link/LaterLinkServices.h"
#include "link/LinkServerSession.h"
#include "link/LinkState.h"
#include "params/ParamState.h"
#include "platform/windows/Prompts.h"
#include "platform/windows/StatusSink.h"
#include "shell/ControlRules.h"
#include "shell/Identification.h"
#include "core/UnitUndo.h"
#include "shell/MainControls.h"
#include "shell/MainSettings.h"
#include "shell/MainShell.h"
#include "shell/ProgressWindow.h"
#include "shell/ScreenRefresh.h"
#include "core/ShellState.h"

#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <climits>

namespace vz {

namespace {

enum CommType : uint8_t { Direct = 0, DialUp = 1, Tcp = 2, Udp = 3, Hart = 4, LinkServer = 5 };

quint16 udpLocalPortInUse = ConnectionManager::kUdpLocalPort;
constexpr int kProgressMax = 800;
constexpr int kServerEndLineWaitMs = 500;
constexpr int kModemEndLineWaitMs = 200;
constexpr int kReconnectWaitMs = 500;
constexpr int kRecoveryRetryMs = 50;
constexpr int kProgressCheckMs = 100;

const QString kCrLf = QStringLiteral("\r\n");

int settleWaitMs()
{
    return (core().gbyResponseTime + 2) * 100;
}

} // namespace

void ConnectionManager::setUdpLocalPort(quint16 port)
{
    udpLocalPortInUse = port;
}

quint16 ConnectionManager::udpLocalPort()
{
    return udpLocalPortInUse;
}

ConnectionManager::ConnectionManager(MainShell& main)
    : main_(main)
{
    previousServices_ = ConnectionServices::setInstance(this);
    previousCommands_ = ConnectionCommands::setInstance(this);
    connect(&main_.MSComm1(), &CommPort::errorOccurred, this, [this](int code, const QString&) { MSComm1_OnComm(code); });
    // The socket's error event of a link-server session (the other socket paths report their own failures).
    connect(&main_.Winsock1(), &NetSocket::errorOccurred, this, [](int code, const QString& text) {
        if (shell().gbyCommType == LinkServer)
            Winsock1_Error(code, text, QString::number(code), QStringLiteral("Winsock1"));
    });
    recoveryRetry_.setSingleShot(true);
    connect(&recoveryRetry_, &ClockTimer::timeout, this, &ConnectionManager::recoverAfterCommError);
}

ConnectionManager::~ConnectionManager()
{
    // The installed managers form a stack through their previous pointers. One that goes while
    // another sits above it (a new main window made before the old one went) leaves the stack
    // where it stands, so that no manager keeps it as the one to put back.
    if (&ConnectionServices::instance() == this) {
        ConnectionServices::setInstance(previousServices_);
    } else {
        for (auto* m = dynamic_cast<ConnectionManager*>(&ConnectionServices::instance()); m;
             m = dynamic_cast<ConnectionManager*>(m->previousServices_)) {
            if (m->previousServices_ == this) {
                m->previousServices_ = previousServices_;
                break;
            }
        }
    }
    if (&ConnectionCommands::instance() == this) {
        ConnectionCommands::setInstance(previousCommands_);
    } else {
        for (auto* m = dynamic_cast<ConnectionManager*>(&ConnectionCommands::instance()); m;
             m = dynamic_cast<ConnectionManager*>(m->previousCommands_)) {
            if (m->previousCommands_ == this) {
                m->previousCommands_ = previousCommands_;
                break;
            }
        }
    }
}

// ---- Connect

void ConnectionManager::setConnectionLook(bool connected)
{
    main_.view().controls().setFirstButton(connected ? kConnectedLook : kDisconnectedLook);
    shell().connected = connected;
}

// A run-time failure of the attempt: its description on panel 1 and in a box.
void ConnectionManager::connectionError(const QString& description)
{
    ShowStatus(0, description);
    Prompts::instance().message(StatusSink::instance().panelText(kPanelStatus) + kCrLf
                                    + QStringLiteral("Check your communication settings"),
                                Prompts::OKOnly, Prompts::Exclamation, QStringLiteral("Connection Error"));
}

bool ConnectionManager::openSerial(QString* runTimeError)
{
    CommPort& port = main_.MSComm1();
    const ShellState& sh = shell();
    port.setPortName(SerialPortName(sh.giCommPort, sh.gsCommPortName));
    if (!port.open()) {
        *runTimeError = port.lastErrorText();
        return false;
    }
    return port.isOpen();
}

bool ConnectionManager::openSocket(QString* runTimeError)
{
    const QString host = shell().gsHostName.trimmed();
    if (!startSocket(host, runTimeError) || !awaitSocket())
        return false;
    NetSocket& socket = main_.Winsock1();
    bool connected = false;
    const NetSocket::State st = socket.state();
    if (st == NetSocket::Connected) {
        connected = true;
    } else {
        QString reason = st == NetSocket::Error ? socket.lastErrorText() : QString();
        if (reason.isEmpty())
            reason = QStringLiteral("%1 port %2 did not answer within %3 seconds")
                         .arg(host)
                         .arg(socket.remotePort())
                         .arg(kConnectWaitMs / 1000);
        StatusSink::instance().setPanelText(kPanelStatus, QStringLiteral("Connection failed, status = %1 - %2")
                                                              .arg(int(st))
                                                              .arg(reason));
        socket.close();
    }
    if (ProgressWindow::isLoaded())
        frmStatus().unload();
    return connected;
}

// The socket set to the host, and to the port and protocol of the settings and asked to connect (unless it
// stands); false with the run-time error when the port is no port number or the socket refuses.
bool ConnectionManager::startSocket(const QString& host, QString* runTimeError)
{
    const ShellState& sh = shell();
    NetSocket& socket = main_.Winsock1();
    const std::optional<double> portNumber = NumericText(sh.gsRemotePortNumber);
    if (!portNumber) {
        *runTimeError = QStringLiteral("Type mismatch: the remote port \"%1\" is not a number").arg(sh.gsRemotePortNumber);
        return false;
    }
    const double port = RoundHalfEven(*portNumber);
    if (port < 1 || port > 65535) {
        *runTimeError = QStringLiteral("Invalid property value: remote port %1").arg(FormatGeneral(port, QLocale::c()));
        return false;
    }
    socket.setRemoteHost(host);
    socket.setRemotePort(quint16(port));
    if (sh.gbyCommType == Tcp) {
        socket.setProtocol(NetSocket::Tcp);
        if (socket.localPort() == udpLocalPortInUse)
            socket.setLocalPort(0);
    } else {
        socket.setProtocol(NetSocket::Udp);
        if (socket.state() == NetSocket::Closed)
            socket.setLocalPort(udpLocalPortInUse);
    }
    if (socket.state() != NetSocket::Connected) {
        // A socket left failed or closing by an earlier connection is put back first.
        if (socket.state() != NetSocket::Closed)
            socket.close();
        if (!socket.connectToPeer()) {
            *runTimeError = socket.lastErrorText();
            return false;
        }
    }
    return true;
}

// Wait for the connection with the progress window up; closing it abandons the attempt (false).
// The wait is bounded: a refused connection ends it at once, an unanswered one after
// kConnectWaitMs.
bool ConnectionManager::awaitSocket()
{
    NetSocket& socket = main_.Winsock1();
    QPointer<ProgressWindow> progress = &frmStatus();
    progress->show();
    progress->setMax(kProgressMax);
    progress->setMessage(QStringLiteral("Connecting to Host IP Address : ") + shell().gsHostName);
    bool abandoned = false;
    // The progress window has no signal of its own when the user closes it: a check every 100 ms.
    ClockTimer check;
    check.setInterval(kProgressCheckMs);
    check.start();
    const auto done = [&] {
        if (!ProgressWindow::isLoaded() || !frmStatus().isVisible()) {
            abandoned = true;
            return true;
        }
        const NetSocket::State st = socket.state();
        return st == NetSocket::Connected || st == NetSocket::Error || st == NetSocket::Closed;
    };
    waitUntil(kConnectWaitMs, done,
              {WakeOn(&socket, &NetSocket::connected), WakeOn(&socket, &NetSocket::errorOccurred),
               WakeOn(&socket, &NetSocket::disconnected), WakeOn(&check, &ClockTimer::timeout)});
    check.stop();
    return !abandoned;
}

void ConnectionManager::mnuConnect_Click(bool blOpenInfo, bool blChkModel)
{
    ShellState& sh = shell();
    CoreState& co = core();
    MainView& view = main_.view();
    MainControls& c = view.controls();
    StatusSink& status = StatusSink::instance();

    // The reconnection after a port error waits while this runs.
    connecting_ = true;
    const auto connected = qScopeGuard([this] { connecting_ = false; });

    // 1.
    sh.blDiagActivated = false;
    sh.gbViewActivated = false;
    sh.gbOldFwMsgShown = false;
    co.msModemLostSince.clear();

    // 2.
    if (view.deviceIdText().isEmpty()) {
        status.setPanelText(kPanelStatus, QStringLiteral("No Device ID is selected"));
        return;
    }

    // 3. No second attempt while this one runs.
    frmStatus().setValue(0);
    c.setFirstButtonEnabled(false);

    // 4. The network tank view reads its database: no device path is opened.
    if (!sh.gsTankDBPath.isEmpty()) {
        c.setButtonEnabled(QStringLiteral("TankView"), true);
        setConnectionLook(true);
        c.setFirstButtonEnabled(true);
        status.setPanelText(kPanelStatus, QStringLiteral("Network Tank View Enabled"));
        return;
    }

    // 5.
    status.setPanelText(kPanelStatus, QStringLiteral("Connecting, please wait..."));
    if (c.buttonEnabled(QStringLiteral("Flash")))
        c.setButtonEnabled(QStringLiteral("Flash"), false);
    if (main_.MSComm1().isOpen())
        main_.MSComm1().close();

    // 6, 7.
    if (!openLine()) {
        notConnected();
        return;
    }
    connectedSteps(blChkModel);

    // 17. The Info screen (not with the speed list at "921000").
    if (c.speedIndex() != 7 && blOpenInfo) {
        SetupScreens::instance().showInfoScreen();
        SetupScreens::instance().showOpenSetupWindowsAgain();
    }

    // 18.
    if (sh.gbyCommType == DialUp || sh.gbyCommType == LinkServer)
        main_.tmrChkConnStatus().start();
    else
        main_.tmrChkConnStatus().stop();
    c.setButtonEnabled(QStringLiteral("TankView"), true);
    c.setFirstButtonEnabled(true);
}

// Step 6: the line of the connection type opened (a port, a modem's dial, a socket, the link
// server); a run-time error is reported. True when it stands.
bool ConnectionManager::openLine()
{
    const ShellState& sh = shell();
    bool isConnected = false;
    QString runTimeError;
    switch (sh.gbyCommType) {
    case Direct:
    case Hart:
        isConnected = openSerial(&runTimeError);
        break;
    case DialUp:
        isConnected = DialUpModem::instance().DialModem();
        break;
    case Tcp:
    case Udp:
        isConnected = openSocket(&runTimeError);
        break;
    case LinkServer:
        if (sh.gsModemNo.isEmpty() || sh.gsModemPW.isEmpty())
            StatusSink::instance().setPanelText(kPanelStatus, QStringLiteral("Please enter modem number and password."));
        else
            isConnected = LinkServerSession::instance().ConnectLinkServer();
        break;
    default:
        break;
    }
    if (!runTimeError.isEmpty())
        connectionError(runTimeError);
    return isConnected;
}

// Steps 8 to 16 of a connection that stands.
void ConnectionManager::connectedSteps(bool blChkModel)
{
    ShellState& sh = shell();
    CoreState& co = core();
    LinkState& ls = linkState();
    MainView& view = main_.view();
    MainControls& c = view.controls();
    StatusSink& status = StatusSink::instance();

    // 8.
    status.setPanelText(kPanelConnection, QStringLiteral("Connected"));
    status.setPanelText(kPanelStatus, QStringLiteral("Connected"));
    WaitMs(settleWaitMs());

    // 9.
    co.mdTrafficBytes = 0;
    ls.mbl5MinFlag = false;
    ls.mbl10MinFlag = false;
    co.gbRdSDCard = false;

    // 10, 11.
    setConnectionLook(true);
    if (sh.giProtocolID == 1)
        c.setControlVisible(QStringLiteral("cmdVellLinkModemStatus"), true);

    // 13. The end of the allowed session time.
    if (sh.gbyCommType == DialUp || sh.gbyCommType == LinkServer) {
        const double hours = sh.gbyCommType == LinkServer ? sh.gdGPRSConPeriod : sh.gdModemConPeriod;
        const SessionEnd end = ComputeSessionEnd(ls.currentDateTime(), hours);
        ls.msEndTime = end.endTime;
        ls.mdtEndDate = end.endDate;
        ConnectionTimeLimit::instance().connectionStarted();
    }

    // 14.
    if (sh.gbyCommType == DialUp) {
        status.setPanelText(kPanelStatus, QStringLiteral("Modem setting up, Please Wait..."));
        if (sh.glModemSetupTime > 0)
            WaitMs(sh.glModemSetupTime);
    }

    // 15.
    main_.miLastDeviceID = int16_t(std::clamp<int32_t>(sh.glDeviceID, INT16_MIN, INT16_MAX));
    view.setDeviceIdTag(QString::number(view.deviceIdIndex()));

    // 16.
    if (!blChkModel) {
        WaitMs(GetRetryWait());
    } else if (sh.gbyCommType == LinkServer && NumericText(view.deviceIdText())) {
        identifyThroughLinkModem();
    } else {
        constexpr int n = 1;
        status.setPanelText(kPanelStatus, QStringLiteral("Reading model from unit, No. of attempts : %1").arg(n));
        WaitMs((co.gbyResponseTime + n) * 100 * n);
        if (UnitIdentification::instance().readAmpModel(sh.glDeviceID) != -1) {
            ReadDisplayMode();
            view.setComponentVisibleStatus();
        }
    }
}

// A device behind the link modem: the modem first (its serial number and version), then the unit.
void ConnectionManager::identifyThroughLinkModem()
{
    ShellState& sh = shell();
    CoreState& co = core();
    StatusSink& status = StatusSink::instance();
    int32_t serial = -1;
    int32_t version = -1;
    const int16_t protocol = sh.giProtocolID;
    for (int n = 1; n <= 3; ++n) {
        status.setPanelText(kPanelStatus, QStringLiteral("Communicating with Unit, Please Wait..."));
        WaitMs((co.gbyResponseTime + 2) * 100 * n);
        // The link modem is addressed for this read only; requests started during the waits
        // around it address the units.
        sh.giProtocolID = 1;
        const bool read = UnitIdentification::instance().readAmpModel(1) != -1;
        sh.giProtocolID = protocol;
        // The serial number and version words must both be in the reply.
        if (read && co.gbyRxBuf.size() >= 9) {
            const QByteArray& rx = co.gbyRxBuf;
            serial = MakeWord(uint8_t(rx.at(3)), uint8_t(rx.at(4)));
            version = MakeWord(uint8_t(rx.at(7)), uint8_t(rx.at(8)));
            break;
        }
        WaitMs((co.gbyResponseTime + n) * 100 * n);
    }
    if (UnitIdentification::instance().readAmpModel(sh.glDeviceID) != -1)
        return;
    const QString id = main_.view().deviceIdText();
    QString text;
    if (serial == -1) {
        text = QStringLiteral("Unable to read from Modem.") + kCrLf + kCrLf + QStringLiteral("Unable to read model number, from ID: ")
            + id + kCrLf + QStringLiteral("Please check modem settings and communications...");
    } else {
        text = QStringLiteral("Reading of data from Modem was successfully:") + kCrLf + QStringLiteral("Serial Number: ")
            + QString::number(serial) + kCrLf + QStringLiteral("Software Version: ")
            + FormatPicture(version / 100.0, QStringLiteral("0.00")) + kCrLf + kCrLf
            + QStringLiteral("Unable to read model number, from ID: ") + id + kCrLf + kCrLf
            + QStringLiteral("Please check wiring, and make sure correct ID is selected.");
    }
    Prompts::instance().message(text, Prompts::OKOnly);
}

// Step 19: the disconnected look after a failed attempt; panel 1 keeps the attempt's text.
void ConnectionManager::notConnected()
{
    MainControls& c = main_.view().controls();
    StatusSink::instance().setPanelText(kPanelConnection, QStringLiteral("DisConnected"));
    c.setButtonCaption(QStringLiteral("Diagnostic"), QStringLiteral("Diag"));
    c.setButtonEnabled(QStringLiteral("Diagnostic"), false);
    c.setButtonEnabled(QStringLiteral("Diagnostic2"), false);
    c.setButtonEnabled(QStringLiteral("TankView"), false);
    setConnectionLook(false);
    if (main_.MSComm1().isOpen())
        main_.MSComm1().close();
    main_.Winsock1().close();
    c.setControlVisible(QStringLiteral("cmdVellLinkModemStatus"), false);
    c.setFirstButtonEnabled(true);
}

// ---- Disconnect

void ConnectionManager::mnuDisConnect_Click()
{
    ShellState& sh = shell();

    // 1.
    main_.tmrChkConnStatus().stop();

    // What an operation changed in the unit and did not put back (a Hangup or a close that
    // stopped it, a failure) is put back while the line is still open; what cannot be is owed
    // to the unit until it is next identified.
    UnitUndo::instance().undoAll();
    const QStringList putBack = UnitUndo::instance().takeReport();

    // 2.
    closeLine();
    // What the undos could not put back, and what an operation still running holds, waits for
    // the unit's next identification.
    UnitUndo::instance().lineClosed();
    // 3.
    clearWorkingValues();
    // 4 to 11.
    showDisconnected();

    // 12.
    sh.blDiagActivated = false;
    sh.gbViewActivated = false;
    core().msModemLostSince.clear();
    sh.identity.ModelCode = -1;

    // What was put back in the unit (or could not be) before the line closed stays on panel 1,
    // after the windows that closed with the connection; what could not be stays behind what the
    // panel shows next (the program's own reconnection, the failure of the operation the line
    // closed under) until a unit is next identified.
    const QStringList notPutBack = putBack.filter(QRegularExpression(QStringLiteral("^Could not put back: ")));
    if (!notPutBack.isEmpty())
        StatusSink::setStandingText(kPanelStatus, notPutBack.join(QLatin1Char(' ')));
    if (!putBack.isEmpty())
        StatusSink::instance().setPanelText(kPanelStatus, putBack.join(QLatin1Char(' ')));
}

// The line closed as its kind of connection ends: a modem or the link server told first.
void ConnectionManager::closeLine()
{
    CommPort& port = main_.MSComm1();
    NetSocket& socket = main_.Winsock1();
    switch (shell().gbyCommType) {
    case Direct:
    case Hart:
        if (port.isOpen())
            port.close();
        break;
    case DialUp:
        if (port.isOpen())
            port.output(main_.mbyServerEndLine);
        WaitMs(kModemEndLineWaitMs);
        if (port.isOpen())
            port.output(QByteArrayLiteral("ATH"));
        port.setDTREnable(true);
        port.setDTREnable(false);
        if (port.isOpen())
            port.close();
        break;
    case Tcp:
    case Udp:
        socket.close();
        break;
    case LinkServer:
        if (socket.state() == NetSocket::Connected)
            socket.sendData(main_.mbyServerEndLine);
        WaitMs(kServerEndLineWaitMs);
        socket.close();
        break;
    default:
        break;
    }
}

// No working value of the previous unit stays.
void ConnectionManager::clearWorkingValues()
{
    ParamTable& table = params().gvParamTable;
    for (int m = 0; m < ParamTable::kMenus; ++m) {
        for (int r = 0; r < ParamTable::kRows; ++r)
            table.set(m, r, ParamColumn::WorkingValue, ParamCell());
    }
}

// The main window as without a connection: panels, controls, height, menus, the open screens
// refreshed and Diagnostics closed, the caption and title.
void ConnectionManager::showDisconnected()
{
    ShellState& sh = shell();
    MainControls& c = main_.view().controls();
    StatusSink& status = StatusSink::instance();

    // 4 to 6.
    status.setPanelText(kPanelConnection, QStringLiteral("DisConnected"));
    setConnectionLook(false);
    c.setControlVisible(QStringLiteral("cmdVellLinkModemStatus"), false);
    status.setPanelText(kPanelStatus, QString());
    c.setControlVisible(QStringLiteral("labSensorNo"), false);
    c.setControlVisible(QStringLiteral("cboSensorNo"), false);

    // 7.
    c.setMainHeightTw(ReadWindowPosition(main_.settings(), {}).heightTw);

    // 8.
    ApplyDisconnectedMenus(c);

    // 9.
    RefreshOpenScreens();
    if (sh.gFormOpen[FormServices::kDiagnosticsWindow] == FormServices::kDiagnosticsWindow)
        FormServices::instance().unloadForm(FormServices::kDiagnosticsWindow);

    // 10, 11.
    c.setButtonCaption(QStringLiteral("Diagnostic"), QStringLiteral("Diag"));
    main_.setMainTitle(false, sh.identity.ModelCode);
}

// ---- Serial-port events

void ConnectionManager::MSComm1_OnComm(int commEvent)
{
    const MainControls& c = main_.view().controls();
    // 1, 2. Not while programming, not while disconnected.
    if (c.buttonEnabled(QStringLiteral("Flash")))
        return;
    if (c.firstButton().key == kDisconnectedLook.key)
        return;
    // 3.
    if (commEvent != kCommEventRxOver && commEvent != kCommEventTxFull && commEvent != kCommEventError)
        return;
    mnuDisConnect_Click();
    // 4.
    ++main_.miCommErrCount;
    // 5 to 7 after this event: an exchange that the error cut short ends first.
    QMetaObject::invokeMethod(this, &ConnectionManager::recoverAfterCommError, Qt::QueuedConnection);
}

void ConnectionManager::recoverAfterCommError()
{
    // A Connect under way (the user's, made while this waited) ends first, and a connection that
    // stands again needs no reconnection: a second dial beneath it would close its port under it
    // and leave the modem on line in data mode, deaf to the dial.
    if (connecting_) {
        recoveryRetry_.start(kRecoveryRetryMs);
        return;
    }
    if (shell().connected) {
        emit commErrorHandled();
        return;
    }
    // Not inside an exchange, nor inside a screen sequence's waits: reading the model replaces
    // the parameter table such a sequence may still be walking.
    if (IsExchangeBusy() || core().screensInUse > 0) {
        recoveryRetry_.start(kRecoveryRetryMs);
        return;
    }
    if (main_.miCommErrCount <= 2) {
        // 5.
        CommPort& port = main_.MSComm1();
        waitUntil(kPortCloseWaitMs, [&port] { return !port.isOpen(); }, {WakeOn(&port, &CommPort::errorOccurred)});
        WaitMs(kReconnectWaitMs);
        mnuConnect_Click(false, true);
    } else {
        // 6, 7.
        const Prompts::Result answer = Prompts::instance().message(
            QStringLiteral("Comm port error.") + kCrLf + QStringLiteral("Do you want to select another Comm port?") + kCrLf
                + kCrLf,
            Prompts::YesNo, Prompts::NoIcon, QStringLiteral("Comm Port Error"));
        if (answer == Prompts::Yes)
            mnuDisConnect_Click();
        main_.miCommErrCount = 0;
    }
    emit commErrorHandled();
}

// ---- Later parts

int16_t ConnectionManager::ReconnectLinkServer()
{
    return LinkServerSession::instance().ReconnectLinkServer();
}

void ConnectionManager::CheckConnectionTime()
{
    ConnectionTimeLimit::instance().CheckConnectionTime();
}

void ConnectionManager::tmrChkConnStatus_Timer()
{
    KeepAlive::instance().tmrChkConnStatus_Timer();
}

void ConnectionManager::labTitle_DblClick()
{
    NotAvailableYet(QStringLiteral("Opening the port for programming"));
}

int16_t ConnectionManager::idleTicks() const
{
    return linkState().miIdleTicks;
}

void ConnectionManager::setIdleTicks(int16_t ticks)
{
    linkState().miIdleTicks = ticks;
}

int16_t ConnectionManager::lastSockError() const
{
    return linkState().miLastSockErr;
}

void ConnectionManager::setLastSockError(int16_t error)
{
    linkState().miLastSockErr = error;
}

} // namespace vz
