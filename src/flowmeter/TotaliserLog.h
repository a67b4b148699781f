#pragma once

// The totaliser log of the flow transmitter: a text file of one line per reading of the unit's
// RTC RAM record, written by the flow transmitter window and by the diagnostics window in the
// same format. The user picks the file in the open dialog, which also takes the name of a file
// not there yet; a name without "." gets ".xls";
// fields are separated by a tab when the name ends in "xls" (any case), by ";" otherwise. An
// existing file is replaced (Yes), appended to (No) or another one chosen (Cancel) after
// "Replace existing file - " + name + "?". Every start writes the header line; lines end with
// CR LF; numbers carry the locale's decimal mark.
//
// A log that cannot be started, or whose file cannot be written, stops: the file is closed and
// panel 1 says why ("You didn't select Log file." for a cancelled dialog, "Open file to log
// data failed." otherwise). The caller then releases its toggle without clearing panel 1.

#include <QChar>
#include <QIODevice>
#include <QString>

#include <functional>
#include <memory>

namespace vz {

class Prompts;

// The values of one record line.
struct TotaliserRecord {
    double count = 0;       // No.
    double cDist = 0;       // millimetres
    double lowLevel = 0;    // millimetres: the head is lowLevel - cDist
    QString prevDate;
    QString prevTime;
    QString newDate;
    QString newTime;
    double prevFlow = 0;    // tenths of a litre per second
    double newFlow = 0;
    double totaliserRst = 0;  // tenths of a litre
    double totaliserMst = 0;
};

// The LowLevel the flow transmitter window keeps for the head: 10000 mm until register 12 was read.
struct TotaliserLowLevel {
    double mm = 10000;
    bool read = false;
};

class TotaliserLog {
public:
    static const QString kDialogTitle;   // "Open"
    static const QString kDialogFilter;  // "Microsoft Excel Workbook (*.XLS)|*.xls|..."

    // Opens the file a log writes to, for appending (created when missing). Tests pass one that
    // fails where they want.
    using Opener = std::function<std::unique_ptr<QIODevice>(const QString& path)>;

    TotaliserLog();
    explicit TotaliserLog(Opener opener);
    ~TotaliserLog();
    TotaliserLog(const TotaliserLog&) = delete;
    TotaliserLog& operator=(const TotaliserLog&) = delete;

    // The file a chosen name is written to: ".xls" added to a name whose file name holds no ".".
    static QString FileNameFor(const QString& chosen);
    // True when the fields are tab-separated: the name ends in "xls", any case.
    static bool IsTabSeparated(const QString& path);
    static QString HeaderLine(QChar separator);
    static QString RecordLine(const TotaliserRecord& record, QChar separator);

    // Asks for the file (dialog, replace question), opens it and writes the header; the count
    // starts at 0. False when the log did not start (panel 1 says why).
    bool start(Prompts& prompts);
    // Closes the file; nothing else (panel 1 is left as it is).
    void stop();

    bool isLogging() const { return m_device != nullptr; }
    QString path() const { return m_path; }
    QChar separator() const { return m_separator; }
    // Number of the last record written (No.).
    double count() const { return m_count; }
    // The flow transmitter window numbers its records from 1 again after each activation.
    void resetCount() { m_count = 0; }

    // The diagnostics window's record of one poll: counts it, reads the unit's clock and its
    // RTC RAM record (their failures leave empty or -1 fields and do not stop the record),
    // shows "Logging Totaliser " + No. + "..." and writes the line with the head from
    // lowLevelMm. False when the log is not running or its file could not be written.
    bool logPollRecord(double lowLevelMm);

    // The flow transmitter window's logging cycle: reads LowLevel (register 12) until it has it,
    // the clock ("Burst read new date and time failed." appended when that fails) and the RTC
    // RAM record; without a record ("Burst read flow failed") nothing is written and the count
    // stays. False when the log is not running or its file could not be written.
    bool logCycle(TotaliserLowLevel& lowLevel);

private:
    // Writes one line and flushes it; on failure the log stops with "Open file to log data failed.".
    bool writeLine(const QString& line);
    // The record of the getters' values, numbered m_count.
    TotaliserRecord recordFromGetters(double lowLevelMm) const;
    // Stops the log and puts the text on panel 1.
    void fail(const QString& text);

    Opener m_opener;
    std::unique_ptr<QIODevice> m_device;
    QString m_path;
    QChar m_separator = QLatin1Char(';');
    double m_count = 0;
};

}  // namespace vz
