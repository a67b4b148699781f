#pragma once

// What is done with a raw block log "Rillmoor_" after the read: its lines parsed (getData),
// re-written one line per record into "LogData2_" (reArrangeFile), and replayed block by block
// through the record processing with the report at the end (rdPlotData), or a block range of it
// without the report (mnpFile).

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vz::logger {

class ProbeLogger;

// The line split at ",", every field but the last read as its leading number rounded (halves to
// even; a field without a number gives 0). Nothing for a line without a comma.
std::optional<std::vector<int32_t>> getData(const QString& line);

// "LogData2_" + "yymmdd" + "_" + "hhmmss" + ".log".
QString LogData2Name(const QDateTime& now);
QString LogData2Header();

// Re-writes the log as one line per record into LogData2Name(now) in folder; true when the whole
// log was converted. A failure says "reArrangeFile : " on panel 1.
bool reArrangeFile(ProbeLogger& logic, const QString& path, const QString& folder, const QDateTime& now);

// Replays the log through ProbeLogger::manuABlockData (only rising block numbers), then averages
// the last test and writes the report into the data files' folder. stop is asked between lines.
// True when the whole log was replayed; a failure says "rdPlotData : " on panel 1.
bool rdPlotData(ProbeLogger& logic, const QString& path, const std::function<bool()>& stop);

// Hands the blocks firstBlockNo to lastBlockNo of the log (line k - firstBlockNo after its header
// lines, when it has them) to the record processing without the block-number test, then writes
// the queued rows. The log is read once; the range ends with the log. A failure says "mnpFile : " on panel 1.
bool mnpFile(ProbeLogger& logic, const QString& path, int32_t firstBlockNo, int32_t lastBlockNo);

// Line lineNo (from 1) of a text file, or its last line when the file is shorter; nothing when
// the file cannot be read.
std::optional<QString> rdALineFromAFile(const QString& path, int32_t lineNo);
// Reads a text file to its end; false when it cannot be read.
bool rdAllFromAFile(const QString& path);

} // namespace vz::logger
