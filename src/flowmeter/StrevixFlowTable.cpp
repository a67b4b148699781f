/*
 * Does the arithmetic behind a 32-point head-to-flow table: even heads, a starting table for hand
 * entry, flows from percentages and flows from a shape's formula. The functions work in place on
 * one StrevixTableState, with point 31 as the reference for the others. A changed field enters
 * through ApplyFieldToTable, which moves the heads first and then has ApplyShapeFlows evaluate
 * ShapeFlow at each of them. FlowMaxRefusal and SplitFlowMax serve the write of the maximum: the
 * first judges it, the second cuts it into two register words.
 */
#include "flowmeter/StrevixFlowTable.h"

#include "flowmeter/FlowElements.h"
#include "flowmeter/StrevixText.h"
#include "tables/TableTransfer.h"
#include "tables/VesselEntry.h"
#include "core/NumberFormat.h"

#include <cmath>

namespace vz {

using strevix::Plain;
using tables::kTopPoint;

namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr double kMaxFlowWord = 4294967295.0;

// The power law's fault as the run-time error it would have been.
const QString kInvalidCallText = QStringLiteral("Invalid procedure call or argument");

}  // namespace

// ---- Units

std::vector<StrevixFlowUnit> StrevixFlowUnits(int32_t modelCode)
{
    std::vector<StrevixFlowUnit> units{
        {QStringLiteral("Cubic Metre (Cm)"), QStringLiteral("CM"), 1.0f, QStringLiteral("0.0000")},
        {QStringLiteral("Cubic Feet (Cf)"), QStringLiteral("FT"), 35.31467f, QStringLiteral("0.0000")},
        {QStringLiteral("Litre (L)"), QStringLiteral("L"), 1000.0f, QStringLiteral("0.0")},
        {QStringLiteral("MLitre (ML)"), QStringLiteral("ML"), 0.001f, QStringLiteral("0.0000")},
        {QStringLiteral("Gallon (G)"), QStringLiteral("G"), 264.1721f, QStringLiteral("0.0")},
    };
    // The insertion pushes the megalitre and gallon entries down by one, so a stored list index
    // means the same unit only for the same model: index 3 is ML for model 8 and KL for the
    // others.
    if (modelCode != 8)
        units.insert(units.begin() + 3, {QStringLiteral("KLitre (kL)"), QStringLiteral("KL"), 1.0f, QStringLiteral("0.0000")});
    return units;
}

const std::array<StrevixTimeUnit, 4>& StrevixTimeUnits()
{
    static const std::array<StrevixTimeUnit, 4> units{{
        {QStringLiteral("Sec"), QStringLiteral("S"), 1},
        {QStringLiteral("Min"), QStringLiteral("M"), 60},
        {QStringLiteral("Hour"), QStringLiteral("H"), 3600},
        {QStringLiteral("Day"), QStringLiteral("D"), 86400},
    }};
    return units;
}

// ---- The table

QString RecomputeFlowTablePoints(StrevixTableState& s)
{
    // Both levels are whole millimetres, so the smallest span accepted is 1 mm. The test comes
    // before the first store, which keeps a refused table intact.
    const double span = double(s.lLowLevel) - double(s.lHiLevel);
    if (span < 1)
        return kLowHiSpanText;
    tables::LinTable& t = s.FlowTable;
    t(kTopPoint, 0) = span;
    // Point 31 stays out of the loop because its flow is the input. With a span of 3100 mm and a
    // top flow of 50000, point 10 gets head 1000, percentage 3225.8 and flow 16129.
    for (int i = 0; i <= 30; ++i) {
        t(i, 0) = span / 31 * i;
        t(i, 1) = i * 10000.0 / 31;
        t(i, 2) = t(i, 1) / 10000 * t(kTopPoint, 2);
    }
    return {};
}

void InitUniversalFlowTable(StrevixTableState& s)
{
    tables::LinTable& t = s.FlowTable;
    t(kTopPoint, 0) = double(s.lLowLevel) - double(s.lHiLevel);
    t(0, 0) = 0;
    t(0, 1) = 0;
    t(0, 2) = 0;
    // The top percentage has to be set before the loop copies it. The copies leave points 1 to 30
    // as one flat run, which the grid's fill-ups later recognise by its equal values.
    t(kTopPoint, 1) = 10000;
    for (int i = 1; i <= 30; ++i)
        for (int c = 0; c < 3; ++c)
            t(i, c) = t(kTopPoint, c);
}

void FlowsFromPercent(StrevixTableState& s)
{
    for (int i = 0; i <= 30; ++i)
        s.FlowTable(i, 2) = s.FlowTable(i, 1) / 10000 * s.FlowTable(kTopPoint, 2);
}

std::optional<double> ShapeFlow(int16_t shape, const std::array<double, 8>& X, double h, double hMax, double qMax,
                                bool absolute)
{
    double q = -1;
    switch (shape) {
    case kElemPowerLaw:
        q = CalcPowerLawFlow(X[3], X[2], h, hMax, qMax, absolute);
        if (!std::isfinite(q))
            return std::nullopt;
        return q;
    case kElemVNotch:
        q = CalcVNotchFlow(X[2], X[3], X[4], h, hMax, qMax, absolute);
        break;
    case kElemRectWeir:
        q = CalcRectWeirFlow(X[2], X[3], X[4], h, hMax, qMax, absolute);
        break;
    case kElemFlume:
        q = CalcFlumeFlow(X[2], X[3], X[4], X[5], h, hMax, qMax, absolute);
        break;
    default:
        return std::nullopt;
    }
    // A failed weir or flume formula yields the value -1 instead of stopping the caller, so the
    // remaining points are still computed.
    return std::isfinite(q) ? q : -1.0;
}


QString ApplyShapeFlows(StrevixTableState& s, const std::array<double, 8>& X, double topHead)
{
    tables::LinTable& t = s.FlowTable;
    const double hMax = X[0] - X[1];
    // With Absolute set, the top flow is computed first because the percentages below divide by
    // it. Otherwise the state's maximum goes into the formula and the top cell keeps its flow.
    if (s.blAbsolute) {
        const auto q = ShapeFlow(s.iFlowId, X, topHead, topHead, s.dFlowMax, true);
        if (!q)
            return kInvalidCallText;
        s.dFlowMax = *q;
        t(kTopPoint, 2) = s.dFlowMax * 10000;
    }
    for (int i = 0; i <= 30; ++i) {
        const auto q = ShapeFlow(s.iFlowId, X, t(i, 0) / 1000, hMax, s.dFlowMax, s.blAbsolute);
        if (!q)
            return kInvalidCallText;
        t(i, 2) = 10000 * *q;
        // A top flow of zero or less leaves the percentages as they were, which avoids a division
        // by zero. Heads go in as metres and flows are stored times 10000, so 0.25 m3/s becomes
        // 2500.
        if (t(kTopPoint, 2) > 0)
            t(i, 1) = t(i, 2) / t(kTopPoint, 2) * 10000;
    }
    return {};
}

QString ApplyFieldToTable(StrevixTableState& s, int index, const std::array<double, 8>& X)
{
    if (s.iFlowId == kStrevixUniversal) {
        if (index < 2) {
            // The top-point move is written for a vessel state, so the levels and the table are
            // lent to a temporary one and only the table is taken back.
            tables::VesselState moved;
            moved.LowLevel = s.lLowLevel;
            moved.HiLevel = s.lHiLevel;
            moved.table = s.FlowTable;
            tables::MoveUniversalTop(moved);
            s.FlowTable = moved.table;
        }
        return {};
    }
    const double hMax = X[0] - X[1];
    // The maximum is taken from the table in m3/s before the formula runs, since a relative
    // formula scales by it.
    s.dFlowMax = s.FlowTable(kTopPoint, 2) / 10000;
    if (index < 2)
        RecomputeFlowTablePoints(s);
    return ApplyShapeFlows(s, X, hMax);
}

FlowMaxWords SplitFlowMax(double flow31)
{
    FlowMaxWords w;
    // Rounding comes before the split so that both words belong to the same integer: 70000.5
    // rounds to 70000, giving high 1 and low 4464.
    w.rounded = tables::RoundHalfEven(flow31);
    w.high = w.rounded / 65536;
    w.low = w.rounded % 65536;
    return w;
}

std::optional<QString> FlowMaxRefusal(const StrevixTableState& s)
{
    const double f = s.FlowTable(kTopPoint, 2);
    if (f > kMaxFlowWord)
        return QStringLiteral("Max Flow must be <= ") +
               Plain(double(s.sngVolFactor) * kMaxFlowWord * s.lTimeFactor / 10000) + QStringLiteral(".") + kCrLf +
               QStringLiteral("Please change the setting and try again") + kCrLf + kCrLf;
    // NaN fails both comparisons and is caught by the finiteness test, while positive infinity has
    // already met the upper limit above.
    if (f < 0 || !std::isfinite(f))
        return QStringLiteral("Max Flow must be >= 0.") + kCrLf + QStringLiteral("Please change the setting and try again.") +
               kCrLf + kCrLf;
    return std::nullopt;
}

QString FlowShapePictureFile(int16_t shape)
{
    if (shape < kElemVNotch || shape > kElemFlume)
        return {};
    return QStringLiteral("FlowShape_%1.jpg").arg(shape);
}

}  // namespace vz
