#pragma once

// Choosing and opening the text file of a data log (the tank view's log, and
// the diagnostics log): the user picks a name, the log is written to that name
// with the extension "txt", and an existing file of that name is replaced or
// appended to, as the user answers. No other file is ever deleted.

#include <QFile>
#include <QString>

#include <optional>

namespace vz {

class Prompts;

// The file a log chosen as `chosen` is written to: the file's name up to and
// including its last "." followed by "txt" ("tank.log" gives "tank.txt"); a
// name without "." gets ".txt". Only the file's own name is cut, never a
// folder's ("data.old/run" gives "data.old/run.txt").
QString DataLogFileName(const QString& chosen);

struct DataLogChoice {
    QString path;        // the file written, DataLogFileName of the chosen name
    bool replace = false; // an existing file is emptied first; otherwise appended to
};

struct DataLogDialog {
    QString title;       // "Open Log File"
    QString filter;      // "Log Files (*.TXT)|*.txt|All Files (*.*)|*.*"
    bool explainAnswers = false; // the question explains Yes, No and Cancel
};

// Shows the open dialog until the user picks a name and, when its log file
// exists, answers "Replace existing file - " + that file + "?" with Yes
// (replace) or No (append); Cancel shows the dialog again. Nothing when the
// dialog is cancelled.
std::optional<DataLogChoice> ChooseDataLogFile(Prompts& prompts, const DataLogDialog& dialog);

// Opens the chosen log file for appending, emptied first when it is to be
// replaced. False with errorText (the system's reason) when it cannot be.
bool OpenDataLogFile(QFile& file, const DataLogChoice& choice, QString* errorText);

} // namespace vz
