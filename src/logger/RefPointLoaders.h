#pragma once

// Loading the probe logger's reference point tables from the Data database: the general
// voltage-to-uS table, one per probe (1 to 4) and the frequency-to-flow table. Table names come
// only from the fixed list below. Results go to status panel 1 as the loaders' texts.

#include "logger/ProbeConversions.h"

#include <QString>

namespace vz::logger {

inline constexpr const char* kRefUsTable = "Redur_Vol_v_uS_tbl";
inline constexpr const char* kRefFlowTable = "Redur_Freq_v_Flow_tbl";
// The per-probe tables: kRefUsTable + "_01" .. "_04"; empty for any other probe number.
QString ProbeRefTableName(int probe);

inline constexpr const char* kNoRefPointsText = "You haven't have reference points stored.";
inline constexpr const char* kUsPointsFailedText = "Retrieving of reference uS points failed.";
inline constexpr const char* kFlowPointsFailedText = "Retrieving of reference flow points failed.";

// Each returns True when its table held at least one record and all were read. refUsPts and
// refFlowPts become one row of zeros first; a probe's table changes only on success.
bool loadRefUsPoints(ReferenceTables& tables);
bool loadProbeRefUsPoints(ReferenceTables& tables, int iProbeNo);
bool loadRefFlowPoints(ReferenceTables& tables);

} // namespace vz::logger
