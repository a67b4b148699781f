#pragma once

// The flow table of the flow table window without its window: the flow and time units, the
// 32-point head-to-flow table with its flow maximum, and the table's arithmetic (even points,
// the universal table, flows from percentages, a shape's flows from its formula).
//
// The table keeps the layout of the vessel window's (tables::LinTable): column 0 the head in mm,
// column 1 the flow percentage in hundredths, column 2 the flow in 0.0001 m3/s; the flow of
// point 31 is the flow maximum, which is also the raw 32-bit value of registers 2015 and 2016.

#include "tables/VesselTable.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vz {

inline constexpr int16_t kStrevixUniversal = 200;

// ---- Units ----------------------------------------------------------------------------------

struct StrevixFlowUnit {
    QString entry;       // the list's text
    QString letters;     // sVolUnit
    float factor = 1;    // sngVolFactor: units per cubic metre
    QString format;      // sFlowFormat
};
// The flow-unit list: five entries for the flow transmitter (model 8), six for other models
// ("KLitre (kL)" fourth, with the factor the head-to-flow window gives it, 1).
std::vector<StrevixFlowUnit> StrevixFlowUnits(int32_t modelCode);

struct StrevixTimeUnit {
    QString entry;
    QString letter;
    int32_t factor = 1;  // seconds per unit
};
const std::array<StrevixTimeUnit, 4>& StrevixTimeUnits();

// ---- The table ------------------------------------------------------------------------------

struct StrevixTableState {
    tables::LinTable FlowTable;
    int32_t lLowLevel = -1;
    int32_t lHiLevel = -1;
    int16_t iFlowId = kStrevixUniversal;
    int16_t iSavedFlowId = kStrevixUniversal;
    int32_t lAmpSerialNo = 0;
    QString sVolUnit;
    QString sTimeUnit;
    QString sFlowFormat = QStringLiteral("0.0000");
    QString sDistUnit = QStringLiteral("m");
    float sngVolFactor = 1000;
    int32_t lTimeFactor = 1;
    int32_t lPrevTimeFactor = 1;
    double dFlowMax = 100000;
    int byFlowUnitIndex = 0;
    int flowUnitIndex = -1;  // cboMeasure(0)'s ListIndex
    int timeUnitIndex = -1;  // cboMeasure(1)'s ListIndex
    bool blAbsolute = true;
    std::array<double, 8> dParamValue{};
    double dParamLimit = 200;
};

inline const QString kLowHiSpanText = QStringLiteral("Low - Hi must be > 0.");

// RecomputeFlowTablePoints: heads evenly spaced over LowLevel - HiLevel, percentages i / 31,
// flows from them; empty, or "Low - Hi must be > 0." with the table unchanged.
QString RecomputeFlowTablePoints(StrevixTableState& s);
// InitUniversalFlowTable: point 0 all zero, points 1 to 30 copies of the top point.
void InitUniversalFlowTable(StrevixTableState& s);
// Flow(i) := FlowPercent(i) / 10000 x Flow(31) for points 0 to 30.
void FlowsFromPercent(StrevixTableState& s);

// The shape's formula at head h (metres) with the fields' numbers X (metres for lengths):
// 1 power law (K = X3, n = X2), 2 V-notch (X2, X3, X4), 3 rectangular weir (X2, X3, X4),
// 4 flume (X2 to X5). A failed formula of shapes 2 to 4 gives -1, as the formulas do; the power
// law's failure (no finite result) gives nullopt, for the caller's error text.
std::optional<double> ShapeFlow(int16_t shape, const std::array<double, 8>& X, double h, double hMax,
                                double qMax, bool absolute);

// The error number under which the text of a failed formula is shown.
inline constexpr int kErrInvalidCall = 5;

// Applying a new flow maximum v (m3/s) or the parameter fields to the table of a shape: Flow(31),
// dFlowMax (replaced by the formula's flow at the top head when Absolute is set) and every point.
// Empty, or the text of the fault that stopped it (the values set before it stay).
QString ApplyShapeFlows(StrevixTableState& s, const std::array<double, 8>& X, double hMax);

// A field taken into the state (fields 0 and 1 are the levels): the universal table moves its
// top point to the new span; a shape's table gets even heads again after a level, and every
// point the flows of the shape's formula over the fields' numbers X. Empty, or the text of the
// fault that stopped the formula.
QString ApplyFieldToTable(StrevixTableState& s, int index, const std::array<double, 8>& X);

// The two words of the flow maximum: m rounded (halves to even), then m / 65536 and m % 65536.
struct FlowMaxWords {
    int64_t rounded = 0;
    int64_t high = 0;
    int64_t low = 0;
};
FlowMaxWords SplitFlowMax(double flow31);

// The "Invalid Full Scale Value" refusal of a write, or nullopt when Flow(31) may be written.
std::optional<QString> FlowMaxRefusal(const StrevixTableState& s);

// The pictures of shapes 2 to 4 ("FlowShape_2.jpg" ...); empty for the others.
QString FlowShapePictureFile(int16_t shape);

}  // namespace vz
