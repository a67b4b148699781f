#pragma once

#include <QString>

namespace vz {

// Run-time error number of an overflow; the status texts replace its
// description with a fixed text.
inline constexpr int kErrOverflow = 6;

// Panel 1 of the status bar ("Status"): set, read, extend.
void SetStatusPanel(const QString& text);
QString StatusPanel();
void AppendStatusPanel(const QString& text);
// Panel 1 := text, or "The number entered is too big" for error 6.
void ShowStatus(int errNo, const QString& text);
// Panel 1 := prefix + " - " + text (or the overflow text for error 6).
void ShowStatusWithPrefix(const QString& prefix, int errNo, const QString& text);
// The program log's entry for a trapped error: four lines joined by CR LF.
QString FormatErrorLogText(const QString& statusText, const QString& module, const QString& procedure,
                           const QString& lineText, int errNo, const QString& description);
// Writes an error entry to the program log when the log is open.
void PrintToProgramLog(const QString& text);
// The box asking the user to report an error that should not occur.
void ShowUnexpectedError(const QString& title, int errNo, const QString& description);

} // namespace vz
