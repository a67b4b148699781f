/*
 * Carries outcome texts to panel 1 of the status bar, to the program log and to a message box.
 * Panel texts go through StatusSink, and an overflow (error 6) has its description swapped for a
 * fixed text on the way. Log entries are made in two steps: FormatErrorLogText only builds the
 * text, and PrintToProgramLog writes it if a log is open.
 */
#include "core/Status.h"

#include "platform/windows/Prompts.h"
#include "platform/windows/StatusSink.h"
#include "core/ShellState.h"
#include "platform/system/ProgramEnding.h"


namespace vz {

namespace {
const QString kTooBig = QStringLiteral("The number entered is too big");
const QString kStatusCrLf = QStringLiteral("\r\n");
} // namespace

// While a way out stops an operation, the failures the stop causes are not the operation's
// outcome: panel 1 keeps what it showed until the way out says what it put back.
void SetStatusPanel(const QString& text)
{
    if (OperationsStopping())
        return;
    StatusSink::instance().setPanelText(kPanelStatus, text);
}

QString StatusPanel()
{
    return StatusSink::instance().panelText(kPanelStatus);
}

void AppendStatusPanel(const QString& text)
{
    // Reads the panel and writes the joined text back through SetStatusPanel, so the addition is
    // dropped while operations are stopping.
    SetStatusPanel(StatusPanel() + text);
}

void ShowStatus(int errNo, const QString& text)
{
    if (OperationsStopping())
        return;
    // Error 6 discards the caller's text; any other number shows it unchanged, and the number
    // itself is not displayed.
    StatusSink::instance().setPanelText(kPanelStatus, errNo == kErrOverflow ? kTooBig : text);
}

void ShowStatusWithPrefix(const QString& prefix, int errNo, const QString& text)
{
    StatusSink::instance().setPanelText(kPanelStatus, prefix + QStringLiteral(" - ") + (errNo == kErrOverflow ? kTooBig : text));
}

QString FormatErrorLogText(const QString& statusText, const QString& module, const QString& procedure,
                           const QString& lineText, int errNo, const QString& description)
{
    // The second line joins module, procedure and lineText with single blanks; no CR LF follows
    // the description.
    return statusText + kStatusCrLf + QStringLiteral("Err in ") + module + QLatin1Char(' ') + procedure + QLatin1Char(' ')
        + lineText + kStatusCrLf + QStringLiteral("Error Number : ") + QString::number(errNo) + kStatusCrLf + description;
}

void PrintToProgramLog(const QString& text)
{
    // The pointer is null until a log is attached and the log is not owned here, so both tests
    // come before the write; otherwise the entry is dropped.
    ProgramLogSink* log = shell().programLog;
    if (log && log->isOpen())
        log->printLine(text);
}

void ShowUnexpectedError(const QString& title, int errNo, const QString& description)
{
    Prompts::instance().message(QStringLiteral("Number - ") + QString::number(errNo) + kStatusCrLf + description + kStatusCrLf
                                    + QStringLiteral("Please capture the screen and inform ")
                                    + shell().gsCompanyName + QStringLiteral("."),
                                Prompts::OKOnly, Prompts::NoIcon, title);
}

} // namespace vz
