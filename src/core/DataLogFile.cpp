/*
 * Turns a picked file name into an open log file, with one DataLogChoice carried from step to
 * step. The dialog routine fills it, the removal and opening routines act on it, and the notice
 * routine compares its two names. Removal has to come before opening: when the picked name already
 * ends in ".txt", both names mean the same file, and a later delete would hit the log just opened.
 */
#include "core/DataLogFile.h"

#include "core/ShellState.h"
#include "platform/windows/Prompts.h"
#include "platform/windows/StatusSink.h"

#include <QFileInfo>

namespace vz {

QString DataLogFileName(const QString& chosen)
{
    const int slash = int(chosen.lastIndexOf(QLatin1Char('/')));
    const int dot = int(chosen.lastIndexOf(QLatin1Char('.')));
    // Both positions are -1 when the character is missing, so plain "run" compares equal and gets
    // the extension appended.
    if (dot > slash)
        return chosen.left(dot + 1) + QStringLiteral("txt");
    return chosen + QStringLiteral(".txt");
}

QString DataLogNameText(const DataLogChoice& choice)
{
    if (choice.chosen.isEmpty() || choice.path == choice.chosen)
        return {};
    return QStringLiteral("The log is written to \"%1\", not \"%2\": a log file is a text file (\".txt\").")
        .arg(QFileInfo(choice.path).fileName(), QFileInfo(choice.chosen).fileName());
}

void SayDataLogName(const DataLogChoice& choice)
{
    if (const QString text = DataLogNameText(choice); !text.isEmpty())
        StatusSink::instance().setPanelNotice(kPanelStatus, text);
}

std::optional<DataLogChoice> ChooseDataLogFile(Prompts& prompts, const DataLogDialog& dialog)
{
    for (;;) {
        const QString chosen = prompts.openOrNewFile(dialog.title, dialog.filter);
        if (chosen.isEmpty())
            return std::nullopt;
        DataLogChoice choice;
        choice.path = DataLogFileName(chosen);
        choice.chosen = chosen;
        const QString asked = dialog.askAboutChosen ? chosen : choice.path;
        if (!QFileInfo::exists(asked))
            return choice;
        QString text = QStringLiteral("Replace existing file - ") + asked + QStringLiteral("?");
        if (dialog.explainAnswers) {
            text += QStringLiteral("\r\n\r\nSelect Yes to Replace the existing file. \r\nSelect No to Add log data in the "
                                   "existing file.\r\nSelect Cancel to Re-Select log file.\r\n\r\n");
        }
        const Prompts::Result answer = prompts.message(text, Prompts::YesNoCancel, Prompts::Question);
        // The next pass builds a fresh choice, so nothing from the cancelled name carries over.
        if (answer == Prompts::Cancel)
            continue;
        // At most one of the two flags gets set; with askAboutChosen, replace stays false and the
        // log is opened for appending.
        if (dialog.askAboutChosen)
            choice.removeChosen = answer == Prompts::Yes;
        else
            choice.replace = answer == Prompts::Yes;
        return choice;
    }
}

bool RemoveChosenLogFile(const DataLogChoice& choice, QString* errorText)
{
    // A picked file that no longer exists counts as success.
    if (!choice.removeChosen || !QFileInfo::exists(choice.chosen))
        return true;
    QFile file(choice.chosen);
    if (file.remove())
        return true;
    if (errorText)
        *errorText = QStringLiteral("The file %1 could not be deleted: %2").arg(choice.chosen, file.errorString());
    return false;
}

bool OpenDataLogFile(QFile& file, const DataLogChoice& choice, QString* errorText)
{
    // QFile needs to be closed before its name changes, so a log still open from an earlier choice
    // ends here.
    if (file.isOpen())
        file.close();
    file.setFileName(choice.path);
    const QIODevice::OpenMode mode =
        QIODevice::WriteOnly | (choice.replace ? QIODevice::Truncate : QIODevice::Append);
    if (!file.open(mode)) {
        if (errorText)
            *errorText = QStringLiteral("The log file %1 could not be opened: %2").arg(choice.path, file.errorString());
        return false;
    }
    return true;
}

} // namespace vz
