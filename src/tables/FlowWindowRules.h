#pragma once

// What the head-to-flow window adds to the vessel window's rules: its labels of the calculation
// boxes, the calculate step with the flow computation, the FSV entry (compared in double
// precision) and the shape records.
//
// The flow window reads its shapes' labels, tooltips and default dimensions from the Data
// database, which the program never writes. The last-used dimensions of a shape go to a copy of
// that shape's row in the Info database (FlowVesselShape_tbl), made on the first store; a
// shape read takes the copy's dimensions when there is one.

#include "tables/VesselRecords.h"
#include "tables/VesselTable.h"
#include "tables/VolumeUnits.h"

#include <QString>

namespace vz::tables {

inline constexpr int kFlowWindowNumber = 49;
// Firmware (version x 100) that holds a head-to-flow table.
inline constexpr float kFlowTableVersion = 394;
inline bool FlowTransferAllowed(float softVersion)
{
    return softVersion >= kFlowTableVersion;
}

// labMeasure(1) to (3) after choosing a flow unit.
MeasureLabels FlowMeasureLabels(const QString& unitText);

// The calculate step (the hidden "Calculate Volume") of a vessel shape: CalcFlowTable, then the
// FSV from density x maximum flow, or the density from an FSV the user typed, then the flows.
// Empty text on success, else the text for panel 1 (the FSV and flows keep their values).
QString CalculateFlow(VesselState& s, bool fsvTypedByUser);

// The FSV box's entry: the whole text as a number, "," or "." as decimal mark, times ten.
// `unchanged` when it equals FSV x 10 in force; `failText` when it is no number ("Convert ...
// to decimal value failed.") or none the table can hold.
struct FlowFsvEntry {
    bool unchanged = false;
    double fsvTimes10 = 0;
    QString failText;
};
FlowFsvEntry EnterFlowFsv(const VesselState& s, const QString& text);

// GetSaveShape: mode "R" (any case) reads the current shape's labels and tooltips from the Data
// database and, unless a table read runs, its dimensions (the Info database's copy when there is
// one) into ParamValue(2..6); any other mode stores the dimensions above 0 into the Info
// database's copy. Nothing happens for the universal table. On any failure nothing is changed
// and the result is "Get Shape Failed"; empty on success. Captions are label + " (" + unit + "): ".
inline const QString kFlowShapeCopyTable = QStringLiteral("FlowVesselShape_tbl");
QString GetSaveShape(VesselState& s, const QString& mode, const QString& distUnit, bool tableReadRunning,
                     ShapeSlots& shapeSlots, const QString& dataConnection, const QString& infoConnection);

}  // namespace vz::tables
