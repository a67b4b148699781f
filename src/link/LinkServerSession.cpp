/*
 * Opens and re-opens a session with a device modem through a TCP link server. Both entry points
 * check the password, connect the shared socket, send one opening line and judge the answer by its
 * first two characters; the set-up also has the device modem called and waits behind a progress
 * window. Helpers report run-time trouble by throwing RunTimeFailure, which the entry points turn
 * into a panel text and a result. The port, time-out, password and numbers come from shell(),
 * where the server-box handlers store the port and time-out.
 */
#include "link/LinkServerSession.h"

#include "core/CoreState.h"
#include "core/LeadingNumber.h"
#include "core/Neighbours.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/Status.h"
#include "link/ConnectionManager.h"
#include "link/LinkState.h"
#include "platform/ports/CommPort.h"
#include "platform/ports/NetSocket.h"
#include "platform/windows/Prompts.h"
#include "platform/system/SettingsStore.h"
#include "platform/windows/StatusSink.h"
#include "platform/system/Waiter.h"
#include "shell/MainShell.h"
#include "shell/ProgressWindow.h"
#include "core/ShellState.h"

namespace vz {

namespace {

const QByteArray kOpeningTag = QByteArrayLiteral("Master=1,");
const QByteArray kLinkServerSessionLineEnd = QByteArrayLiteral("\r\n");
const QByteArray kServerEndLine = QByteArrayLiteral("-1\r\n");
const QString kLinkServerSessionCrLf = QStringLiteral("\r\n");

constexpr int kSetupCloseWaitMs = 1000;
// Six checks of 500 ms give the 3 s limit for reaching the connected state.
constexpr int kSocketChecks = 6;
constexpr int kSocketCheckMs = 500;
constexpr int kBusyCheckMs = 2000;      // after the opening line: an early "-2" or "-7" comes within it
constexpr int kServerDialsMs = 10000;   // dial mode 1: the server calls the device modem
constexpr int kModemDialChecks = 19;    // dial mode 0: seconds for the PC's modem to answer
constexpr int kOneSecond = 1000;
constexpr int kEndLineWaitMs = 500;
// The re-connection waits 3 s outright and then up to five single seconds, 8 s together.
constexpr int kReconnectAnswerMs = 3000;
constexpr int kReconnectChecks = 5;
constexpr int kLinkServerSessionProgressMax = 10000;

// A run-time failure of the set-up or the re-connection, with its description.
struct RunTimeFailure {
    QString description;
};

// Gives the helpers a reference they need not test; a missing socket ends the attempt through the
// caller's catch block.
NetSocket& socket()
{
    NetSocket* s = core().Winsock1.data();
    if (!s)
        throw RunTimeFailure{QStringLiteral("The network socket is not available.")};
    return *s;
}

// A wait of the full time during which bytes from the peer may arrive (under a test clock the
// real I/O gets its grace).
void ioWait(int ms)
{
    waitUntil(ms, [] { return false; });
}

// Waits up to ms for the first byte; true when bytes are there.
bool waitForBytes(NetSocket& s, int ms)
{
    return waitUntil(ms, [&s] { return s.bytesReceived() > 0; },
                     {WakeOn(&s, &NetSocket::dataArrived), WakeOn(&s, &NetSocket::disconnected)});
}

bool sessionProgressShown()
{
    // The loaded test comes first, so frmStatus() is asked only about a window that exists.
    return ProgressWindow::isLoaded() && frmStatus().isVisible();
}

void unloadProgress()
{
    if (ProgressWindow::isLoaded())
        frmStatus().unload();
}

// Called before the socket is opened in both entry points, so a password that does not fit two
// bytes stops the attempt before anything is sent to the server.
uint16_t passwordOrOverflow()
{
    const std::optional<uint16_t> pw = ModemPasswordValue(shell().gsModemPW);
    if (!pw)
        throw RunTimeFailure{QStringLiteral("Overflow")};
    return *pw;
}

// Panel 1's picture of the line: tag, dial field, the password masked, the modem-number field.
QString lineForPanel(const QByteArray& dialField)
{
    // Built from the fields, not from the finished line, because that line holds the real password
    // bytes.
    return QString::fromLatin1(kOpeningTag + dialField) + QLatin1String(LinkServerSessionService::kMaskedPassword)
        + QString::fromLatin1(ModemNumberField(shell().gsModemNo));
}

// Opens the socket to the server; false (the state's text appended to panel 1, socket closed)
// when it does not reach the connected state within 3 s.
bool openSocket(bool setup)
{
    NetSocket& s = socket();
    if (s.state() != NetSocket::Closed) {
        s.close();
        // Only the set-up pauses after closing an old connection; the re-connection goes on at
        // once.
        if (setup)
            WaitMs(kSetupCloseWaitMs);
    }
    s.setRemoteHost(LinkServerSessionService::serverAddress());
    const int32_t port = shell().glTCPServerPortNo;
    // Tested before the cast to quint16, which would otherwise wrap: 65537 would silently become
    // port 1.
    if (port < 1 || port > 65535)
        throw RunTimeFailure{QStringLiteral("Invalid property value: port %1").arg(port)};
    s.setRemotePort(quint16(port));
    s.setProtocol(NetSocket::Tcp);
    // Local port 0 lets the system pick a free one.
    s.setLocalPort(0);
    s.connectToPeer();
    for (int i = 0; i < kSocketChecks; ++i) {
        // Connected and Error are both final for this wait; any other state is given another 500
        // ms until the checks run out.
        const NetSocket::State st = s.state();
        if (st == NetSocket::Connected || st == NetSocket::Error)
            break;
        waitUntil(kSocketCheckMs,
                  [&s] { return s.state() == NetSocket::Connected || s.state() == NetSocket::Error; },
                  {WakeOn(&s, &NetSocket::connected), WakeOn(&s, &NetSocket::errorOccurred)});
    }
    if (s.state() != NetSocket::Connected) {
        // The state text is taken before close(), which would change the state being reported.
        AppendStatusPanel(QStringLiteral("Error-") + GetSocketStateText(int16_t(s.state())));
        s.close();
        return false;
    }
    return true;
}

void sendEndLineAndClose(NetSocket& s)
{
    // The end line goes out only on a live connection, and the short wait gives it time to leave
    // before the socket closes. In any other state only the close remains.
    if (s.state() == NetSocket::Connected) {
        s.sendData(kServerEndLine);
        WaitMs(kEndLineWaitMs);
    }
    s.close();
}

// Dial mode 0: the PC's own modem calls the device modem, then hangs up at once.
void dialWithOwnModem()
{
    ShellState& sh = shell();
    CommPort* port = core().MSComm1.data();
    if (!port)
        throw RunTimeFailure{QStringLiteral("The serial port is not available.")};
    port->setPortName(SerialPortName(sh.giCommPort, sh.gsCommPortName));
    // A port that is already open is used as it stands; it is closed at the end of this function
    // either way.
    if (!port->isOpen() && !port->open())
        throw RunTimeFailure{port->lastErrorText()};
    const QByteArray command = "ATDT" + sh.gsDialNumber.toLatin1() + kLinkServerSessionLineEnd;
    port->output(command);
    // The modem may echo the command, so only more bytes than the command has count as an answer.
    // For a ten-digit number that is 4 + 10 + 2 = 16 bytes, and the 17th ends the wait. After 19
    // seconds the function goes on without one.
    for (int i = 0; i < kModemDialChecks && port->inBufferCount() <= command.size(); ++i)
        waitUntil(kOneSecond, [] { return false; });
    // Empties the receive buffer; the modem's answer is not looked at, because success is judged
    // later by what the server sends.
    port->input();
    port->close();
}

} // namespace

// ---- The opening line

QByteArray SetupDialField(const QString& dialNumber, int16_t dialMode)
{
    // The field keeps its full width even when the server is not to dial, so the password and
    // modem number stay at the same offsets in the line.
    if (dialMode != 1)
        return QByteArray(kLinkDialFieldLength, ' ');
    QString number = dialNumber.trimmed();
    // For example "+4912345" becomes "00114912345", 11 characters, and is then padded with 19
    // blanks.
    if (number.startsWith(QLatin1Char('+')))
        number = QStringLiteral("0011") + number.mid(1);
    QByteArray field = number.toLatin1();
    // A number that is too long loses its leading characters and keeps the last 30.
    if (field.size() >= kLinkDialFieldLength)
        return field.right(kLinkDialFieldLength);
    return field.leftJustified(kLinkDialFieldLength, ' ');
}

QByteArray ReconnectDialField()
{
    return QByteArray(kLinkDialFieldLength, '1');
}

std::optional<uint16_t> ModemPasswordValue(const QString& text)
{
    const double value = RoundHalfEven(LeadingNumber(text));
    // The range is tested after rounding: 65535.4 becomes 65535 and passes, 65535.5 becomes 65536
    // and is refused. Written as a negated condition, the test also refuses a value that is not a
    // number.
    if (!(value >= 0 && value <= 65535))
        return std::nullopt;
    return uint16_t(value);
}

QByteArray ModemNumberField(const QString& modemNo)
{
    // leftJustified pads but does not cut here, so a number of more than 12 characters makes the
    // whole line longer.
    return modemNo.toLatin1().leftJustified(kLinkModemFieldLength, ' ');
}

QByteArray LinkOpeningLine(const QByteArray& dialField, uint16_t password, const QString& modemNo)
{
    QByteArray line = kOpeningTag + dialField;
    // The password travels as two raw bytes, not as digits: 1000 is sent as 3 and 232. With a
    // modem number of at most 12 characters the line has 9 + 30 + 2 + 12 + 2 = 55 bytes.
    line.append(char(password / 256));
    line.append(char(password % 256));
    line += ModemNumberField(modemNo) + kLinkServerSessionLineEnd;
    return line;
}

// The numbers must stay in step with NetSocket::State, because openSocket casts the socket's state
// straight into this argument.
QString GetSocketStateText(int16_t state)
{
    switch (state) {
    case 0: return QStringLiteral("Socket is closed.");
    case 1: return QStringLiteral("Socket is open.");
    case 2: return QStringLiteral("Socket is listening.");
    case 3: return QStringLiteral("Connection is pending.");
    case 4: return QStringLiteral("Socket is resolving host.");
    case 5: return QStringLiteral("Host resolved.");
    case 6: return QStringLiteral("Socket is connecting.");
    case 7: return QStringLiteral("Socket is connected.");
    case 8: return QStringLiteral("Socket is closing.");
    case 9: return QStringLiteral("Error occured during connection.");
    default: return {};
    }
}

// ---- The server boxes and the socket's error event

ServerBoxCheck CheckPortNoEntry(const QString& text)
{
    const std::optional<double> v = NumericText(text);
    if (!v)
        return {std::nullopt, QStringLiteral("Port number must be digits.")};
    if (*v <= 0)
        return {std::nullopt, QStringLiteral("Port number must be > 0.")};
    // The upper limit is tested before rounding, unlike the password's, so 65535.4 is refused
    // here.
    if (*v > 65535)
        return {std::nullopt, QStringLiteral("Port number must be <= 65535.")};
    return {int32_t(RoundHalfEven(*v)), {}};
}

ServerBoxCheck CheckTcpTimeoutEntry(const QString& text)
{
    const std::optional<double> v = NumericText(text);
    if (!v)
        return {std::nullopt, QStringLiteral("Timeout must be digits.")};
    if (*v <= 0)
        return {std::nullopt, QStringLiteral("Timeout must be > 0.")};
    // Beyond a 32-bit count of seconds the longest wait is kept.
    const std::optional<int32_t> rounded = RoundToLong(*v);
    // RoundToLong gives nothing for a number too large for 32 bits; INT32_MAX then stands in, and
    // the entry is still accepted.
    return {rounded.value_or(INT32_MAX), {}};
}

namespace {

// The value is changed in place only by a valid entry. The returned text is made from the value in
// either case, so the box shows the rounded number after a good entry and the old one after a bad
// entry.
QString LeaveServerBox(const ServerBoxCheck& check, int32_t& value)
{
    if (check.value)
        value = *check.value;
    else
        SetStatusPanel(check.message);
    return QString::number(value);
}

}  // namespace

QString LeavePortNoBox(const QString& text)
{
    // openSocket reads the port at each attempt, so a new number counts from the next connection
    // and leaves an open one alone.
    return LeaveServerBox(CheckPortNoEntry(text), shell().glTCPServerPortNo);
}

QString LeaveTcpTimeoutBox(const QString& text)
{
    // awaitDeviceAnswer copies the time-out when it starts, so a change made during a wait applies
    // to the next one.
    return LeaveServerBox(CheckTcpTimeoutEntry(text), shell().glTCPServerTimeout);
}

void Winsock1_Error(int number, const QString& description, const QString& scode, const QString& source)
{
    NetSocket* s = core().Winsock1.data();
    LinkState& ls = linkState();
    // Only a repeat of the last reported number is suppressed; a different error in between lets
    // the first be reported again.
    if (!s || s->state() != NetSocket::Error || number == ls.miLastSockErr)
        return;
    ls.miLastSockErr = int16_t(number);
    // An aborted connection is reported on the panel only, without a message box that the user
    // would have to close.
    if (number == NetSocket::ConnectionAborted) {
        SetStatusPanel(QStringLiteral("Winsock Error") + QStringLiteral(", Number : ") + QString::number(number) + QStringLiteral(" : ")
                 + description + QStringLiteral(" : Scode : ") + scode + QStringLiteral(" : Source : ") + source);
        return;
    }
    Prompts::instance().message(QStringLiteral("Winsock Error") + kLinkServerSessionCrLf + QStringLiteral("Number : ") + QString::number(number)
                                    + kLinkServerSessionCrLf + QStringLiteral("Desc : ") + description + kLinkServerSessionCrLf + QStringLiteral("Scode : ")
                                    + scode + kLinkServerSessionCrLf + QStringLiteral("Source : ") + source + kLinkServerSessionCrLf,
                                Prompts::OKOnly, Prompts::NoIcon, QStringLiteral("Winsock1_Error"));
}

// ---- The session

QString LinkServerSessionService::serverAddress()
{
    const QString fallback = QLatin1String(kDefaultServerAddress);
    MainShell* main = MainShell::current();
    if (!main)
        return fallback;
    const QString address = main->settings().get(QStringLiteral("Properties"), QStringLiteral("LinkServerAddress"), fallback).trimmed();
    // A setting that is blank after trimming counts as missing, so the result is never empty.
    return address.isEmpty() ? fallback : address;
}

namespace {

// The device modem is on line: said on panel 1, the progress window gone.
bool modemConnected()
{
    SetStatusPanel(QStringLiteral("Connecting to device modem: ") + shell().gsModemNo + QStringLiteral(" was successful."));
    unloadProgress();
    return true;
}

// What the server answered at once to the opening line, if anything: a modem in another
// session answers "-2", a modem that is on line already "-7". Any other early answer is used up.
enum class EarlyAnswer { None, Busy, OnLine };

EarlyAnswer earlyAnswer(NetSocket& s)
{
    if (s.bytesReceived() == 0)
        return EarlyAnswer::None;
    // Taking the data also clears the way for awaitDeviceAnswer, which treats waiting bytes as the
    // device's answer; an early answer left behind would end that wait at once.
    const QByteArray early = s.getData();
    if (early.size() < 2)
        throw RunTimeFailure{QStringLiteral("Subscript out of range")};
    if (early.startsWith("-2"))
        return EarlyAnswer::Busy;
    if (early.startsWith("-7"))
        return EarlyAnswer::OnLine;
    return EarlyAnswer::None;
}

// Step 6: the device modem is called by the server, by the user's own modem, or by the user.
void activateDeviceModem()
{
    const ShellState& sh = shell();
    if (sh.giDialMode4VellLink == 1) {
        SetStatusPanel(QStringLiteral("Server is activating device modem ") + sh.gsModemNo + QStringLiteral("..."));
        // A fixed wait that does not look at the socket; bytes arriving meanwhile are found by
        // awaitDeviceAnswer straight afterwards.
        WaitMs(kServerDialsMs);
    } else if (sh.giDialMode4VellLink == 0) {
        SetStatusPanel(QStringLiteral("Activating device modem ") + sh.gsModemNo + QStringLiteral("..."));
        dialWithOwnModem();
    } else {
        Prompts::instance().message(QStringLiteral("Please dial the modem: ") + sh.gsDialNumber
                                        + QStringLiteral(", select OK when you hear the BUSY tone") + kLinkServerSessionCrLf + kLinkServerSessionCrLf,
                                    Prompts::OKOnly);
    }
}

// Steps 7 and 8: the progress window (the password not shown), then the wait for the device's
// answer, second by second up to the server time-out; closing the window ends the wait.
void awaitDeviceAnswer(NetSocket& s)
{
    const ShellState& sh = shell();
    ProgressWindow& progress = frmStatus();
    progress.setValue(0);
    progress.setMax(kLinkServerSessionProgressMax);
    progress.setMessage(QStringLiteral("Connecting to server :: Dial Number = ") + sh.gsDialNumber + kLinkServerSessionCrLf
                        + QStringLiteral("Modem number = ") + sh.gsModemNo + QStringLiteral("; Password = ")
                        + QLatin1String(LinkServerSessionService::kMaskedPassword));
    progress.show();

    // With a limit of 30 the panel counts from 29s down to 0s. A limit of 0 or less skips the
    // wait.
    const int32_t limit = sh.glTCPServerTimeout;
    for (int32_t i = 0; s.bytesReceived() == 0 && i < limit && sessionProgressShown();) {
        // Only a second that passes with neither data nor a closed window is counted; otherwise
        // the loop condition ends the wait.
        if (!waitUntil(kOneSecond, [&s] { return s.bytesReceived() > 0 || !sessionProgressShown(); },
                       {WakeOn(&s, &NetSocket::dataArrived)})) {
            ++i;
            SetStatusPanel(QStringLiteral("Waiting for device connection, time remains: ") + QString::number(limit - i)
                           + QStringLiteral("s"));
        }
    }
}

// Step 9: true when the device answered that it is on line; otherwise panel 1 says what failed.
bool deviceOnLine(NetSocket& s)
{
    const QString& modemNo = shell().gsModemNo;
    // Covers a time-out as well as a progress window closed by the user, since both leave the
    // buffer empty.
    if (s.bytesReceived() == 0) {
        SetStatusPanel(QStringLiteral("Getting data from device modem: ") + modemNo + QStringLiteral(" failed."));
        return false;
    }
    const QByteArray reply = s.getData();
    if (reply.size() < 2)
        throw RunTimeFailure{QStringLiteral("Subscript out of range")};
    // Only "-7" means success here. Other answers of two or more bytes count as a failed
    // connection, and a single byte is raised as a run-time failure.
    if (reply.startsWith("-7"))
        return true;
    SetStatusPanel(QStringLiteral("Connecting to device modem: ") + modemNo + QStringLiteral(" failed."));
    return false;
}

} // namespace

// Returns true only with the device modem on line and the socket left open; the ways out with
// false leave no session behind. Blocks the caller for the whole set-up, waits included.
bool LinkServerSessionService::ConnectLinkServer()
{
    ShellState& sh = shell();
    // 1.
    if (sh.gsDialNumber.trimmed().isEmpty()) {
        SetStatusPanel(QStringLiteral("Please enter number for dialing."));
        return false;
    }
    // Fetched outside the try block so that the catch block can close the socket; it may be null,
    // which socket() reports by throwing.
    NetSocket* sock = core().Winsock1.data();
    try {
        // 2.
        const uint16_t password = passwordOrOverflow();
        // openSocket has already put the reason on the panel and closed the socket, so nothing is
        // left to undo.
        if (!openSocket(true))
            return false;
        NetSocket& s = socket();

        // 3.
        SetStatusPanel(QStringLiteral("Connecting to server ..."));
        const QByteArray dialField = SetupDialField(sh.gsDialNumber, sh.giDialMode4VellLink);
        const QByteArray line = LinkOpeningLine(dialField, password, sh.gsModemNo);
        SetStatusPanel(QStringLiteral("Connecting to server ... ID is ") + lineForPanel(dialField));

        // 4, 5. A busy modem ends the session; one on line already stands without being called.
        s.sendData(line);
        // The full time is waited even if an answer comes at once, so that it can arrive whole
        // before it is judged.
        ioWait(kBusyCheckMs);
        switch (earlyAnswer(s)) {
        case EarlyAnswer::Busy:
            SetStatusPanel(QStringLiteral("Modem already connected to another VozedadUZ."));
            // Closed without the end line, unlike the failures further down. The progress window
            // is not yet shown by this set-up.
            s.close();
            return false;
        case EarlyAnswer::OnLine:
            return modemConnected();
        case EarlyAnswer::None:
            break;
        }

        // 6 to 9.
        activateDeviceModem();
        awaitDeviceAnswer(s);
        if (deviceOnLine(s))
            return modemConnected();

        // 10.
        sendEndLineAndClose(s);
        unloadProgress();
        return false;
    } catch (const RunTimeFailure& failure) {
        // The failure may have come at any step, so each resource is tested first: the socket may
        // be missing, and the serial port is closed only if it was left open.
        if (sock)
            sendEndLineAndClose(*sock);
        CommPort* port = core().MSComm1.data();
        if (port && port->isOpen())
            port->close();
        AppendStatusPanel(QStringLiteral("TCP connection failed. ") + failure.description);
        unloadProgress();
        return false;
    }
}

// Sends the same opening line with a dial field of ones and calls no modem. Returns kReconnected
// for "-7", kServerRefused for "-9", 0 for another answer, -1 when the server is not reached or
// stays silent, and -1000 after a run-time failure.
int16_t LinkServerSessionService::ReconnectLinkServer()
{
    ShellState& sh = shell();
    try {
        // 1.
        SetStatusPanel(QStringLiteral("Connection dropped. ReConnecting..."));
        const uint16_t password = passwordOrOverflow();
        if (!openSocket(false))
            return -1;
        NetSocket& s = socket();

        // 2.
        const QByteArray dialField = ReconnectDialField();
        const QByteArray line = LinkOpeningLine(dialField, password, sh.gsModemNo);
        SetStatusPanel(QStringLiteral("Connecting to TCP ... ID is ") + lineForPanel(dialField));
        s.sendData(line);
        ioWait(kReconnectAnswerMs);

        // 3. At most 8 s in all.
        for (int k = 0; s.bytesReceived() == 0 && k < kReconnectChecks;) {
            // Each silent second uses up one of the five checks; arriving bytes end the loop
            // without counting.
            if (!waitForBytes(s, kOneSecond)) {
                ++k;
                SetStatusPanel(QStringLiteral("Waiting for device connection, time remains: ") + QString::number(kReconnectChecks - k)
                         + QStringLiteral("s"));
            }
        }

        // 4. The socket stays open, whatever the answer.
        if (s.bytesReceived() == 0) {
            SetStatusPanel(QStringLiteral("Getting data from device modem: ") + sh.gsModemNo + QStringLiteral(" failed."));
            return -1;
        }
        const QByteArray reply = s.getData();
        if (reply.size() < 2)
            throw RunTimeFailure{QStringLiteral("Subscript out of range")};
        // Both codes show the same success text on the panel; only the return value tells the
        // caller which of them came.
        if (reply.startsWith("-7") || reply.startsWith("-9")) {
            SetStatusPanel(QStringLiteral("Re-Connecting to device modem: ") + sh.gsModemNo + QStringLiteral(" was successful."));
            return reply.startsWith("-7") ? ConnectionServices::kReconnected : ConnectionServices::kServerRefused;
        }
        SetStatusPanel(QStringLiteral("Re-Connecting to device modem: ") + sh.gsModemNo + QStringLiteral(" failed."));
        // A "-2", for instance, ends here: the server did answer, which sets this apart from the
        // -1 for silence.
        return 0;
    } catch (const RunTimeFailure& failure) {
        // Unlike the set-up's handler, this one neither sends the end line nor closes the socket.
        AppendStatusPanel(QStringLiteral("; TCPServerReConn-Error: ") + failure.description);
        return -1000;
    }
}

} // namespace vz
