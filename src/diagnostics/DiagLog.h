#pragma once

// The diagnostics log: a ";"-separated text file with one header line when logging starts and
// one record line for every poll that reaches the end of its echo reads, plus one ",M" line for
// each mapped-echo read. Lines end with CR LF, numbers carry the locale's decimal mark, dates
// and times come from the caller.
//
// The header line: the model name and ":" directly in front of "Date", then a title for each
// shown diagnostics row, then (transmitters) "mA", ten or twenty echo groups and eleven
// second-set groups, each title followed by ";"; a switch ends with "Sw%;RelayOn;Span".
//
// The file itself (DiagLogFile) is opened for appending, every line is flushed as it is
// written, and it is closed and opened again every 61st minute of tmrFileSaved so that what was
// written is on disk even if the program ends badly.

#include "diagnostics/EchoPlot.h"

#include <QFile>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace vz::diag {

// One of the diagnostics rows 0 to 13 as the log sees it.
struct LogRow {
    bool shown = false;      // its label and value box are visible
    bool distance = false;   // unit code 2: logged in metres
    QString tableLabel;      // column 0 of the row
    QString caption;         // the label's caption, "Dist(m):"
    QString text;            // the value box's text
};

inline constexpr int kLogSecondSetGroups = 11;

// The header line. echoGroups is 20 when the echo-count Tag reads "20", else 10.
QString DiagLogHeader(const QString& modelName, const std::vector<LogRow>& rows, int32_t model, int echoGroups);

// The rows of a record: ";" + each shown row (a distance as its number / distFactor, "0.000";
// any other row as shown). A switch leaves row 0 out unless it is a distance row.
QString DiagLogRowFields(const std::vector<LogRow>& rows, int32_t model, double distFactor);

// ";" + the output current rounded to the readout's three decimals (a switch's percentage as it
// is) in the general number form; a switch adds
// ";" + "True"/"False" + ";" + the span as a whole number.
QString DiagLogOutputFields(double output, int32_t model, bool relayOn, int32_t span);

// ";E" + n (first set) or ";E2-" + n (second set) and the echo's five values: distances as the
// stored value / (distScale x 1000), "0.000"; size / sizeDivisor and gain / gainDivisor, "0.00".
// The size is the size word without its two state marks (bits 14 and 15), as the picture and
// the grid show it; the header has no column for the marks, so they are not logged.
QString DiagLogEchoItem(bool secondSet, int n, const EchoRecord& echo, double distScale, double sizeDivisor,
                        double gainDivisor);

// The mapped-echo line: the record's start, ";" + each of the value boxes 0 to 10 as shown, then
// the mapped items (",M1;...").
QString DiagLogMapLine(const QString& start, const std::array<QString, 11>& boxTexts, const QString& mapItems);

// The open log file.
class DiagLogFile {
public:
    // Opens path for appending (created when missing). False with the reason when it cannot.
    bool open(const QString& path, QString* why);
    // Writes one line with CR LF and flushes it. False with the reason when it cannot; the file is
    // then closed.
    bool writeLine(const QString& line, QString* why);
    void close();
    bool isOpen() const { return file_.isOpen(); }
    QString path() const { return path_; }

    // One minute of tmrFileSaved: true on the 61st, which starts the count again. The count is
    // kept through stops and starts of the log.
    bool minutePassed();
    int minutes() const { return minutes_; }

private:
    QFile file_;
    QString path_;
    int minutes_ = 0;
};

}  // namespace vz::diag
