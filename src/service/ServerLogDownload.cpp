#include "service/ServerLogDownload.h"

#include "core/CoreState.h"
#include "core/NumberReader.h"
#include "core/Status.h"
#include "link/LinkServerSession.h"
#include "platform/ports/NetSocket.h"
#include "platform/windows/Prompts.h"
#include "platform/system/SettingsStore.h"
#include "platform/system/Waiter.h"
#include "shell/MainShell.h"
#include "shell/ProgressWindow.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace vz::service {

namespace {

const QByteArray kLineEnd = QByteArrayLiteral("\r\n");
const QByteArray kServiceRequest = QByteArrayLiteral("Master=2,");
const QByteArray kReadLog = QByteArrayLiteral("ReadLogFile");
const QByteArray kEndLine = QByteArrayLiteral("-1");
const QByteArray kReady = QByteArrayLiteral("-10");
const QByteArray kEndOfLog = QByteArrayLiteral("-11");

constexpr int kSocketNumberBoxes = 3;
constexpr int kConnectWaitMs = 3000;  // six checks of 500 ms
constexpr int kReplyWaitMs = 3000;    // six checks of 500 ms
constexpr int kAfterRequestMs = 500;
constexpr int kAfterEndLineMs = 300;
constexpr int kProgressMax = 10000;
constexpr int kCheckMs = 100;         // how often the loop looks at the status window

bool statusShown()
{
    return ProgressWindow::isLoaded() && frmStatus().isVisible();
}

void unloadStatus()
{
    if (ProgressWindow::isLoaded())
        frmStatus().unload();
}

bool send(NetSocket& s, const QByteArray& line)
{
    return s.sendData(line + kLineEnd);
}

// "-1" when still connected, then the socket closed.
void endConnection(NetSocket& s)
{
    if (s.state() == NetSocket::Connected) {
        send(s, kEndLine);
        WaitMs(kAfterEndLineMs);
    }
    s.close();
}

// The answer to up to three input boxes; nothing when none was 1 to 3.
std::optional<int> askSocketNumber()
{
    for (int i = 0; i < kSocketNumberBoxes; ++i) {
        const QString answer = Prompts::instance().input(
            QStringLiteral("Please enter socket number which must be between 1 and 3:"), QStringLiteral("Socket Number"),
            QStringLiteral("1"));
        if (const std::optional<int> n = SocketNumberOf(answer))
            return n;
    }
    return std::nullopt;
}

// Writes gathered text as one piece with a line break; false when the write failed.
bool writePiece(QFile& file, QByteArray& gathered)
{
    const bool ok = file.write(gathered + kLineEnd) == gathered.size() + kLineEnd.size();
    gathered.clear();
    return ok;
}

QString endText(ServerLogEnd end)
{
    switch (end) {
    case ServerLogEnd::EndOfLog:
        return QStringLiteral("Download log file was successful.");
    case ServerLogEnd::TimedOut:
        return QStringLiteral("Download log file ended early: the end of the log did not come within %1 seconds.")
            .arg(kServerLogDeadlineMs / 1000);
    case ServerLogEnd::WindowClosed:
        return QStringLiteral("Download log file ended early: the status window was closed.");
    case ServerLogEnd::ServerClosed:
        return QStringLiteral("Download log file ended early: the server closed the connection.");
    case ServerLogEnd::NotStarted:
    case ServerLogEnd::Failed:
        break;
    }
    return {};
}

}  // namespace

std::optional<uint16_t> ServerLogPort(int socketNumber)
{
    switch (socketNumber) {
    case 1:
        return 1000;
    case 2:
        return 2000;
    case 3:
        return 25;
    default:
        return std::nullopt;
    }
}

std::optional<int> SocketNumberOf(const QString& answer)
{
    // The whole answer must be 1, 2 or 3: "2abc" or "1.5" is no socket number.
    const double n = NumericText(answer, NumberRule::Whole).value_or(0.0);
    if (n >= 1 && n <= 3)
        return int(n);
    return std::nullopt;
}

QString ServerLogFileName(uint16_t port, const QDateTime& at)
{
    return QStringLiteral("ServerLog_%1_%2.log").arg(port).arg(at.toString(QStringLiteral("yyMMdd_HHmmss")));
}

QString ServerLogFolder()
{
    const QString fallback =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("ServerLog"));
    MainShell* main = MainShell::current();
    if (!main)
        return fallback;
    const QString folder =
        main->settings().get(QStringLiteral("Properties"), QStringLiteral("ServerLogFolder"), fallback).trimmed();
    return folder.isEmpty() ? fallback : folder;
}

namespace {

// Steps 3 and 4: a TCP connection to the server's port, within its wait. A socket left in its
// error state by an earlier failure is closed first.
bool connectSocket(NetSocket& s, uint16_t port)
{
    if (s.state() != NetSocket::Closed)
        s.close();
    s.setProtocol(NetSocket::Tcp);
    s.setRemoteHost(LinkServerSessionService::serverAddress());
    s.setRemotePort(port);
    s.setLocalPort(0);
    s.connectToPeer();
    waitUntil(kConnectWaitMs,
              [&s] { return s.state() == NetSocket::Connected || s.state() == NetSocket::Error; },
              {WakeOn(&s, &NetSocket::connected), WakeOn(&s, &NetSocket::errorOccurred)});
    if (s.state() != NetSocket::Connected) {
        AppendStatusPanel(QStringLiteral("Error-") + GetSocketStateText(int16_t(s.state())));
        s.close();
        return false;
    }
    return true;
}

// Steps 5 to 7: the service request, answered by the server's "ready"; otherwise the
// connection is ended.
bool serverReady(NetSocket& s)
{
    SetStatusPanel(QStringLiteral("Connecting to server ..."));
    SetStatusPanel(QStringLiteral("Connecting to server ... ID is ") + QString::fromLatin1(kServiceRequest));
    send(s, kServiceRequest);
    waitUntil(kReplyWaitMs, [&s] { return s.bytesReceived() > 0 || s.state() != NetSocket::Connected; },
              {WakeOn(&s, &NetSocket::dataArrived), WakeOn(&s, &NetSocket::disconnected)});
    const QByteArray reply = s.getData();
    if (!reply.startsWith(kReady)) {
        SetStatusPanel(QStringLiteral("Connecting to server failed, please try again."));
        endConnection(s);
        return false;
    }
    return true;
}

// Step 8.2: the folder made and the file opened for appending; why not, or an empty text.
QString openLogFile(QFile& file, const QString& folder)
{
    if (!QDir().mkpath(folder))
        return QStringLiteral("Path not found: %1").arg(folder);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return QStringLiteral("%1: %2").arg(file.fileName(), file.errorString());
    return {};
}

// Step 8.3: the status window from nothing.
void showDownloadStatus()
{
    ProgressWindow& status = frmStatus();
    status.setValue(0);
    status.setMax(kProgressMax);
    status.setMessage(QStringLiteral("Downloading log file, please wait..."));
    status.show();
}

// Steps 8.4 and 8.5: the log's pieces into the file until its end, the deadline, the status
// window's close or the server's; text after the last piece end is kept too. writeFailed
// tells whether a piece could not be written.
ServerLogEnd receiveLog(NetSocket& s, QFile& file, uint16_t port, bool& writeFailed)
{
    const qint64 start = Clock::instance().nowMs();
    const qint64 deadline = start + kServerLogDeadlineMs;
    showDownloadStatus();
    // The status window has no signal of its own: a check timer wakes the wait to look at it.
    ClockTimer check;
    check.start(kCheckMs);
    QByteArray gathered;
    ServerLogEnd end = ServerLogEnd::EndOfLog;
    for (;;) {
        const qint64 now = Clock::instance().nowMs();
        if (now >= deadline) {
            end = ServerLogEnd::TimedOut;
            break;
        }
        if (!statusShown()) {
            end = ServerLogEnd::WindowClosed;
            break;
        }
        if (s.bytesReceived() == 0 && s.state() != NetSocket::Connected) {
            end = ServerLogEnd::ServerClosed;
            break;
        }
        waitUntil(int(deadline - now),
                  [&s] { return s.bytesReceived() > 0 || !statusShown() || s.state() != NetSocket::Connected; },
                  {WakeOn(&s, &NetSocket::dataArrived), WakeOn(&s, &NetSocket::disconnected),
                   WakeOn(&s, &NetSocket::errorOccurred), WakeOn(&check, &ClockTimer::timeout)});
        if (s.bytesReceived() == 0)
            continue;
        const QByteArray piece = s.getData();
        gathered += piece;
        if (gathered.endsWith(kLineEnd) || gathered.endsWith("11"))
            writeFailed = !writePiece(file, gathered) || writeFailed;
        if (statusShown()) {
            const qint64 seconds = (Clock::instance().nowMs() - start) / 1000;
            frmStatus().setMessage(QStringLiteral("Downloading log file from socket %1, please wait... Time lapsed: %2 seconds.")
                                       .arg(port)
                                       .arg(seconds));
        }
        if (piece.contains(kEndOfLog))
            break;
    }
    check.stop();
    if (!gathered.isEmpty())
        writeFailed = !writePiece(file, gathered) || writeFailed;
    return end;
}

}  // namespace

ServerLogEnd DownloadServerLog(QString* written)
{
    NetSocket* socketPtr = core().Winsock1.data();
    if (!socketPtr) {
        SetStatusPanel(QStringLiteral("Download log file failed. The network socket is not available."));
        return ServerLogEnd::Failed;
    }
    NetSocket& s = *socketPtr;

    // 1. The socket carries a connection.
    if (s.state() == NetSocket::Connected) {
        SetStatusPanel(QStringLiteral("You are connecting to server, please close the connection first."));
        return ServerLogEnd::NotStarted;
    }

    // 2.
    const std::optional<int> socketNumber = askSocketNumber();
    if (!socketNumber) {
        SetStatusPanel(QStringLiteral("You've entered invalid socket number."));
        return ServerLogEnd::NotStarted;
    }
    const uint16_t port = *ServerLogPort(*socketNumber);

    // 3 to 7.
    if (!connectSocket(s, port) || !serverReady(s))
        return ServerLogEnd::NotStarted;

    // 8.1
    send(s, kReadLog);
    WaitMs(kAfterRequestMs);

    // 8.2 The file; a folder that cannot be made or a file that cannot be opened ends the download.
    const QString folder = ServerLogFolder();
    const QString path = QDir(folder).filePath(ServerLogFileName(port, QDateTime::currentDateTime()));
    QFile file(path);
    if (const QString failure = openLogFile(file, folder); !failure.isEmpty()) {
        ShowStatus(0, failure);
        SetStatusPanel(QStringLiteral("Download log file failed. ") + failure);
        endConnection(s);
        unloadStatus();
        return ServerLogEnd::Failed;
    }
    if (written)
        *written = path;

    // 8.3 to 8.5
    bool writeFailed = false;
    const ServerLogEnd end = receiveLog(s, file, port, writeFailed);
    file.close();
    if (file.error() != QFileDevice::NoError)
        writeFailed = true;
    endConnection(s);
    unloadStatus();
    if (writeFailed) {
        const QString text = QStringLiteral("%1: %2").arg(path, file.errorString());
        ShowStatus(0, text);
        SetStatusPanel(QStringLiteral("Download log file failed. ") + text);
        return ServerLogEnd::Failed;
    }
    SetStatusPanel(endText(end));
    return end;
}

}  // namespace vz::service
