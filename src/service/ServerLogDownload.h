#pragma once

// The link server's log download (File > "VellLink"): on the main window's socket
// (core().Winsock1), not through the register exchange. The user picks one of the server's three
// ports by its socket number; the program asks for the log service ("Master=2,", ready "-10"),
// asks for the log ("ReadLogFile"), gathers the pieces until one holds the end mark "-11" and
// ends the connection with "-1". Every line it sends ends with CR LF.
//
// The log goes to "ServerLog_" + port + "_" + yymmdd + "_" + hhmmss + ".log" in the folder of
// the setting "ServerLogFolder" (section "Properties"; default: "ServerLog" in the user's data
// folder), created when missing. Gathered text is written whenever it ends with CR LF or "11",
// one line break added; text still gathered when the download ends is written at the close.
//
// The download waits at most 120 s for the end of the log. Only the end mark counts as a
// successful download: a time-out, the status window closed by the user or the server closing
// the connection end it early, with a text saying so (what came is kept in the file).

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace vz::service {

inline constexpr int kServerLogDeadlineMs = 120000;

// The server's TCP port for socket number 1, 2 or 3 (1000, 2000, 25); nothing for another number.
std::optional<uint16_t> ServerLogPort(int socketNumber);

// The socket number an input-box answer gives: its leading number, rounded halves to even;
// nothing when that is not 1, 2 or 3 (a cancelled box gives "").
std::optional<int> SocketNumberOf(const QString& answer);

// "ServerLog_" + port + "_" + yymmdd + "_" + hhmmss + ".log".
QString ServerLogFileName(uint16_t port, const QDateTime& at);

// The folder the logs go to: the setting, or "ServerLog" in the user's data folder.
QString ServerLogFolder();

// How a download ended.
enum class ServerLogEnd {
    NotStarted,     // the socket was busy, no valid socket number, or no connection or no "-10"
    EndOfLog,       // a piece held "-11": "Download log file was successful."
    TimedOut,       // 120 s passed without the end mark
    WindowClosed,   // the user closed the status window
    ServerClosed,   // the server closed the connection before the end mark
    Failed,         // the file or the socket failed: "Download log file failed. ..."
};

// The download, with its dialogue on the Prompts and its texts on status panel 1. The file
// written, when one was opened, goes to *written.
ServerLogEnd DownloadServerLog(QString* written = nullptr);

}  // namespace vz::service
