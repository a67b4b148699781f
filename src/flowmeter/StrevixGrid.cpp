/*
 * Turns the flow table into grid text and colours, and typed cell values back into table values.
 * The grid runs top down while the table runs bottom up, so row r stands for point 32 - r
 * throughout. An edit is meant to pass three steps in order: allowInput2FMTbl for the cell,
 * CheckStrevixCell against the neighbours as shown, then CommitStrevixCell, which converts to
 * stored units and updates what depends on the value. The universal table and the formula shapes
 * follow different rules in each step.
 */
#include "flowmeter/StrevixGrid.h"

#include "flowmeter/StrevixText.h"

namespace vz {

using strevix::Fmt;
using tables::kTopPoint;

QStringList StrevixGridHeadings(const StrevixTableState& s)
{
    const QString flow = s.timeUnitIndex >= 0
                             ? QStringLiteral("    Flow (") + s.sVolUnit + s.sTimeUnit + QStringLiteral(")")
                             : QStringLiteral("    Flow (") + s.sVolUnit + QStringLiteral(")");
    return {QStringLiteral(" No."), QStringLiteral("Head (") + s.sDistUnit + QStringLiteral(")"), QStringLiteral("  Flow%"),
            flow};
}

QString StrevixCellText(const StrevixTableState& s, int row, int column, double distFactor)
{
    // Row 1 shows point 31 numbered 32, and row 32 shows point 0 numbered 1. A stored flow of 2500
    // with volume factor 1000 and time factor 60 shows as 2500 x 1000 x 60 / 10000 = 15000.
    const int p = 32 - row;
    const tables::LinTable& t = s.FlowTable;
    switch (column) {
    case 0:
        return QString::number(33 - row);
    case 1:
        return Fmt(t(p, 0) / 1000 * distFactor, "0.000");
    case 2:
        return Fmt(t(p, 1) / 100, "0.00");
    default:
        return Fmt(double(s.sngVolFactor) * t(p, 2) * s.lTimeFactor / 10000, s.sFlowFormat);
    }
}

uint32_t StrevixRowColour(int row, int16_t flowId)
{
    if (flowId != kStrevixUniversal && (row == 1 || row == 32))
        return 0x008080FF;
    return row % 2 == 1 ? 0x00C0FFFF : 0x80000005;
}

CellPermission allowInput2FMTbl(int row, int column, int16_t flowId)
{
    if (row <= 0 || column <= 0 || row > 32 || column > 3)
        return {false, {}};
    // In the universal table the top row is fixed by the levels, the full 100 % and the flow
    // maximum, and point 0 keeps head 0, though its percentage and flow may be typed.
    if (flowId == kStrevixUniversal) {
        if (row == 1) {
            static const std::array<QString, 4> top{QString(), QStringLiteral("This value must be = LowLevel - HiLevel."),
                                                    QStringLiteral("This value must be = 100%."),
                                                    QStringLiteral("This value must be = FSV.")};
            return {false, top[std::size_t(column)]};
        }
        if (row == 32 && column == 1)
            return {false, QStringLiteral("This value must be = 0.")};
        return {true, {}};
    }
    if (row == 1 || row == 32)
        return {false, QStringLiteral("Critical Point is Locked")};
    if (column == 3)
        return {false, QStringLiteral("This value cannot be changed.")};
    return {true, {}};
}

QString CheckStrevixCell(int16_t flowId, int row, int column, float v, float above, float below)
{
    float lower = below;
    // Only the comparison uses the lowered bound, so that a typed 0 is not lost to float rounding
    // at the zero row; the messages quote the neighbour itself.
    if (row == 32 && lower == 0)
        lower = -0.001f;
    const float upper = above;
    if (flowId == kStrevixUniversal) {
        if (row == 32 && column == 2) {
            if (v >= 0)
                return {};
            return QStringLiteral("Value must be >= ") + tables::SingleText(below);
        }
        // The universal table accepts a value equal to a neighbour, since its unfilled points form
        // flat runs. A shape needs strictly rising values: between 1 and 2, a typed 2 passes here
        // but is refused below.
        if (v >= lower && v <= upper)
            return {};
        return QStringLiteral("Value must be >= ") + tables::SingleText(below) + QStringLiteral(" and <= ") +
               tables::SingleText(above);
    }
    if (v > lower && v < upper)
        return {};
    return QStringLiteral("Value must be > ") + tables::SingleText(below) + QStringLiteral(" and < ") +
           tables::SingleText(above);
}

QString CommitStrevixCell(StrevixTableState& s, int row, int column, double v, double distFactor,
                          const std::array<double, 8>& X)
{
    tables::LinTable& t = s.FlowTable;
    const int p = 32 - row;
    if (p < 0 || p > kTopPoint)
        return kStrevixUnexpectedText;
    const double unitScale = double(s.sngVolFactor) * s.lTimeFactor;
    if (s.iFlowId != kStrevixUniversal) {
        if (column != 1)
            return kStrevixUnexpectedText;
        // The new head is stored before the formula runs because the formula is evaluated at it;
        // it stays in the table when the formula then fails.
        t(p, 0) = v * 1000 / distFactor;
        const auto q = ShapeFlow(s.iFlowId, X, t(p, 0) / 1000, X[0] - X[1], s.dFlowMax, s.blAbsolute);
        if (!q)
            return kStrevixUnexpectedText;
        t(p, 2) = 10000 * *q;
        if (t(kTopPoint, 2) == 0)
            return kStrevixUnexpectedText;  // the percentage cannot be computed
        t(p, 1) = t(p, 2) / t(kTopPoint, 2) * 10000;
        return {};
    }
    // Spreads a point's percentage and flow over the untouched points up to 30.
    const auto fillFrom = [&t](int from, double percent, double flow) {
        for (int k = from; k <= 30; ++k) {
            t(k, 1) = percent;
            t(k, 2) = flow;
        }
    };
    switch (column) {
    case 1:
        t(p, 0) = v * 1000 / distFactor;
        // Equal percentages at the next two points mark the flat run above this one, so points p +
        // 1 to 30 are set level with the top. Row 3 is the first row where p + 2 still lies within
        // the table: p is 29 and p + 2 is 31.
        if (row >= 3 && t(p + 1, 1) == t(p + 2, 1))
            fillFrom(p + 1, t(kTopPoint, 1), t(kTopPoint, 2));
        return {};
    case 2:
        t(p, 1) = v * 100;
        t(p, 2) = t(p, 1) / 10000 * t(kTopPoint, 2);
        // A head equal to point 30's places this point in the flat tail, so its values are carried
        // up to point 30. With a top flow of 20000, a typed 45.5 is stored as 4550 and gives the
        // flow 9100.
        if (t(p, 0) == t(30, 0))
            fillFrom(p, t(p, 1), t(p, 2));
        return {};
    case 3:
        if (unitScale == 0 || t(kTopPoint, 2) == 0)
            return kStrevixUnexpectedText;
        // This reverses the grid's display scaling: 15000 litres per minute is 15000 x 10000 /
        // (1000 x 60) = 2500. The percentage is then derived from the flow, the other way round
        // from column 2.
        t(p, 2) = v * 10000 / unitScale;
        t(p, 1) = t(p, 2) / t(kTopPoint, 2) * 10000;
        if (t(p, 0) == t(30, 0))
            fillFrom(p, t(p, 1), t(p, 2));
        return {};
    default:
        return kStrevixUnexpectedText;
    }
}

tables::VolumeCurve StrevixCurve(const StrevixTableState& s, double distFactor)
{
    return tables::BuildVolumeCurve(s.FlowTable, distFactor, s.sDistUnit);
}

}  // namespace vz
