#pragma once

// What is done with a raw block log "Rillmoor_" after the read: its lines parsed (getData),
// re-written one line per record into "LogData2_" (reArrangeFile), and replayed block by block
// through the record processing with the report at the end (rdPlotData).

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

} // namespace vz::logger
