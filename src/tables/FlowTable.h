#pragma once

// The head-to-flow table: the same 32-point layout as the volume table (column 0 the head in mm
// above the low level, column 1 the flow percentage in hundredths, column 2 the flow in tenths
// of the flow unit; the flow of point 31 is the full-scale value x 10), computed from one of the
// five vessel geometries when the unit's stored settings name one.
//
// It differs from the volume computation in how it fails: the points are written one after the
// other and a fault stops the computation where it is, leaving what was already written (never a
// NaN or an infinity). A total volume of zero is such a fault, found at the high-level point.

#include "tables/VesselEntry.h"
#include "tables/VesselTable.h"
#include "tables/VolumeUnits.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vz::tables {

inline const QString kFlowCalcOverflowText = QStringLiteral("Flow Calculation Overflow");

// Recomputes heads and percentages of all points, the geometry, MaxVolume and the
// critical-point-29 flag (blLowInBottom) of shapes 0 to 4; the flows are left alone. Empty text
// on success, else the text for panel 1:
// - "Flow Calculation Overflow" on an arithmetic fault; the points written so far stay;
// - "d must be > d2" for a cut cone whose top diameter is not above its bottom diameter, and
//   nothing is changed.
// Other shapes have no geometry: nothing is changed.
QString CalcFlowTable(VesselState& s);

// Height in metres above the vessel bottom below which the volume v (cubic metres) lies, by the
// current shape and the geometry of the last computation. Not finite on a fault.
double HeightOfVolume(const VesselState& s, double v);

// After the head of the point on grid row `row` (1 to 32) was set to `head` mm: its percentage
// (when MaxVolume > 0) and flow. Empty text, or "Calculate Vol after Changing Mat Failed"
// with only the head taken.
QString RecalcPointFromLevel(VesselState& s, int row, double head);

// After the percentage of the point on grid row `row` was set to `percent` (hundredths): its
// flow and head. Empty text, or "Calculate Mat after Changing Vol% Failed" with only the
// percentage taken.
QString RecalcPointFromPercent(VesselState& s, int row, double percent);

// ---- Units, grid and writing -----------------------------------------------------------------

// The six flow units, in list order; the index is the instrument's unit register.
const std::vector<VolumeUnit>& FlowUnits();

// The four headings of the flow grid.
QStringList FlowGridHeadings(const QString& distUnit, const QString& unitText);

// Stores the committed number x of cell (row, column) of the flow grid and what follows from
// it: the universal table spreads it over the points not filled yet, a vessel shape recomputes
// the point. Empty text on success, else the text for panel 1.
QString CommitFlowCell(VesselState& s, int row, int column, double x, double distFactor);

// Validation of parameter box `index` with the new value in mm: the vessel window's slot rules
// with h2 and h3 following the levels (they cannot be typed here), the register limit of the
// levels included.
SlotEntryResult EnterFlowSlot(VesselState& s, int index, double newMm, int h1Slot,
                              const RegisterWriter& write, const LevelUnit& unit = {});

// The full-scale value check before a write: FSV x 10 just below 1000000 is rounded; above
// 999999 the write is refused with the box's text ("Invalid Full Scale Value").
inline const QString kInvalidFsvTitle = QStringLiteral("Invalid Full Scale Value");
std::optional<QString> FsvWriteRefusal(double& fsvTimes10);

}  // namespace vz::tables
