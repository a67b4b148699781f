#pragma once

// The program log "VozedadUZ.log": a text file for service staff with the
// start and end of every run at access level 6 and above, the errors some
// procedures trap and the diagnostics window's trace lines. Opened for
// appending when the main window loads and closed when it unloads; every
// other writer appends through PrintToProgramLog while it is open.
//
// Every write ends with CR LF: the start line is followed by one empty line,
// the end line by two. Text goes out in the system's 8-bit encoding.

#include "core/ShellState.h"

#include <QDateTime>
#include <QFile>
#include <QString>
#include <functional>

namespace vz {

inline constexpr const char* kProgramLogName = "VozedadUZ.log";

class ProgramLog final : public ProgramLogSink {
public:
    using Now = std::function<QDateTime()>;

    // now gives the date and time the lines carry; the system clock when empty.
    explicit ProgramLog(Now now = {});
    ~ProgramLog() override;
    ProgramLog(const ProgramLog&) = delete;
    ProgramLog& operator=(const ProgramLog&) = delete;

    // Opens the log for appending in folder, or in fallbackFolder (created
    // when missing) when the file cannot be opened there, and writes the start
    // line with the program's revision. False when neither place can be
    // written: the log then counts as closed, and errorText() says why.
    bool open(const QString& folder, const QString& fallbackFolder, int revision);

    // The date and time the lines carry from now on.
    void setClock(Now now) { now_ = std::move(now); }

    bool isOpen() const override;
    // One entry: text + CR LF. Nothing while the log is closed.
    void printLine(const QString& text) override;
    // Writes the end line and closes the log; nothing when it is not open.
    void close();

    QString filePath() const { return file_.fileName(); }
    QString errorText() const { return error_; }

    // A date and time as the program writes them: the locale's short date and
    // its time with seconds.
    static QString generalDate(const QDateTime& when);

private:
    void write(const QString& text);

    Now now_;
    QFile file_;
    QString error_;
};

} // namespace vz
