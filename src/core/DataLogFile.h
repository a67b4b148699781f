#pragma once

// Choosing and opening the text file of a data log (the tank view's log, and
// the diagnostics log): the user picks a name, the log is written to that name
// with the extension "txt". The tank view's log replaces or appends to an
// existing file of that name, as the user answers; the diagnostics log asks
// about the picked file itself, deletes it on Yes and appends to the log file.
// No other file is ever deleted.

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
    QString chosen;      // the name picked in the dialog
    bool removeChosen = false; // the picked file is to be deleted before the log opens
};

// What panel 1 says when the log goes to another name than the one picked ("diaglog.csv"
// written as "diaglog.txt"); empty when it goes to the name picked.
QString DataLogNameText(const DataLogChoice& choice);

// Says DataLogNameText on panel 1, as a notice that a poll does not write over before the user's
// next key or click; nothing when the log has the name picked.
void SayDataLogName(const DataLogChoice& choice);

struct DataLogDialog {
    QString title;       // "Open Log File"
    QString filter;      // "Log Files (*.TXT)|*.txt|All Files (*.*)|*.*"
    bool explainAnswers = false; // the question explains Yes, No and Cancel
    // The diagnostics log's form: the question is asked when the picked file
    // exists and names it, Yes deletes the picked file (removeChosen), and the
    // log is always appended to. Otherwise the question is about the log file
    // itself and Yes empties it.
    bool askAboutChosen = false;
};

// Shows the open dialog until the user picks a name and, when the file the
// question is about exists, answers "Replace existing file - " + that file +
// "?" with Yes or No; Cancel shows the dialog again. Nothing when the dialog
// is cancelled.
std::optional<DataLogChoice> ChooseDataLogFile(Prompts& prompts, const DataLogDialog& dialog);

// Deletes the picked file when the choice asks for it. False with errorText
// (the system's reason) when it cannot be deleted; true otherwise.
bool RemoveChosenLogFile(const DataLogChoice& choice, QString* errorText);

// Opens the chosen log file for appending, emptied first when it is to be
// replaced. False with errorText (the system's reason) when it cannot be.
bool OpenDataLogFile(QFile& file, const DataLogChoice& choice, QString* errorText);

} // namespace vz
