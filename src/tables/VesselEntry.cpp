/*
 * Applies typed slot and cell entries to a VesselState and derives from that state the texts,
 * colours and curve a window displays. A slot entry passes the register limit, then its own slot's
 * rule, and for the two levels a register write through the caller's callback before the state
 * takes it. A cell entry goes from LimitsOf to CheckCellValue to CommitCell, which tests no limits
 * itself and so has to come last. Lengths are held in mm, percentages in hundredths and volumes in
 * tenths, and the texts and commits must scale alike.
 */
#include "tables/VesselEntry.h"

#include "core/NumberFormat.h"
#include "core/NumberReader.h"

#include <cmath>

namespace vz::tables {
namespace {

double Whole(double v)
{
    return RoundHalfEven(v);
}

QString Fmt(double v, const char* picture)
{
    return FormatPicture(v, QString::fromLatin1(picture));
}

}  // namespace

int H1Slot(const QStringList& labels)
{
    // Only slots 4 to 6 are searched, the first match wins, and a list shorter than that simply
    // ends the search early. Callers must test for -1 before using the result as an index.
    for (int i = 4; i <= 6 && i < labels.size(); ++i)
        if (labels[i].trimmed().startsWith(QStringLiteral("h1")))
            return i;
    return -1;
}

std::optional<SlotClamp> ClampSlotText(const QString& text, const QString& caption, double limit)
{
    // Text that is no number and a value equal to the limit both pass without a clamp. With a
    // limit of 200, 200.5 under the caption "h1:" gives the message "h1 must be smaller than 200"
    // and the replacement text "200".
    const std::optional<double> typed = NumericText(text);
    if (!typed || !(*typed > limit))
        return std::nullopt;
    QString name = caption.trimmed();
    name.chop(1);
    return SlotClamp{name + QStringLiteral(" must be smaller than ") + FormatGeneral(limit),
                     FormatGeneral(limit)};
}

QString MaxLevelText(const LevelUnit& unit)
{
    return Fmt(kMaxLevelMm / 1000 * unit.factor, "0.000") + QLatin1Char(' ') + unit.text;
}

QString LevelRegisterRefusal(int index, double newMm, const LevelUnit& unit)
{
    // Only the two level slots are held to this limit, and the rounded value is compared because
    // that is what enterLowLevel and enterHiLevel send.
    if ((index != 0 && index != 1) || !(Whole(newMm) > kMaxLevelMm))
        return {};
    return (index == 0 ? QStringLiteral("LowLevel") : QStringLiteral("HiLevel")) + QStringLiteral(" must be <= ")
           + MaxLevelText(unit);
}

namespace {

// One slot's entry under way: the state, what the entry leads to, and the result so far.
struct SlotEntry {
    VesselState& s;
    SlotEntryResult& r;
    double newMm = 0;
    double n = 0;         // newMm rounded as the registers hold it
    bool enabled = false; // the shape's own boxes take entries
    int h1Slot = -1;
    bool ok = true;
    bool adjusted = false; // h2 was moved to follow the levels
    QString message;

    // The slot's box shows the stored value again (once).
    void rewrite(int slot)
    {
        for (const int k : r.rewritten)
            if (k == slot)
                return;
        r.rewritten.push_back(slot);
    }
    void refuse(const QString& text)
    {
        message = text;
        ok = false;
    }
};

// Low level: above the high level, written to the unit; h2 follows it where it would reach
// beyond it.
void enterLowLevel(SlotEntry& e, const RegisterWriter& write)
{
    VesselState& s = e.s;
    auto& pv = s.ParamValue;
    // Levels are distances that grow downwards, so the low level is the larger number; after
    // rounding, equal levels are refused too.
    if (!(e.n > s.HiLevel)) {
        e.refuse(QStringLiteral("LowLevel must be > HiLevel"));
        return;
    }
    // The register is written before any state changes, so a failed write leaves the levels and
    // heights as they were.
    if (!write(kRegLowLevel, int(e.n))) {
        e.refuse(QStringLiteral("Write LowLevel Failed"));
        return;
    }
    s.LowLevel = int32_t(e.n);
    e.r.wroteLowLevel = true;
    // With LowLevel going to 6000, h3 1000 and h2 4000, h2 falls short of 5000 and is raised to
    // it. Going to 4500 instead needs only 3500, so h2 stays. When the shape's boxes are not
    // enabled, h2 is recomputed on each accepted entry.
    if (!e.enabled || Whole(pv[2]) < e.n - Whole(pv[3])) {
        pv[2] = e.newMm - pv[3];
        e.rewrite(2);
        e.adjusted = true;
    }
}

// High level: below the low level, written to the unit; h3 and h2 follow it.
void enterHiLevel(SlotEntry& e, const RegisterWriter& write)
{
    VesselState& s = e.s;
    auto& pv = s.ParamValue;
    if (!(e.n < s.LowLevel)) {
        e.refuse(QStringLiteral("HiLevel must be < LowLevel"));
        return;
    }
    if (!write(kRegHiLevel, int(e.n))) {
        e.refuse(QStringLiteral("Write HiLevel Failed"));
        return;
    }
    s.HiLevel = int32_t(e.n);
    e.r.wroteHiLevel = true;
    // Without enabled shape boxes nobody can enter h2 or h3, so both are derived: h3 equals the
    // high level and h2 is the span between the levels.
    if (!e.enabled) {
        pv[3] = e.newMm;
        pv[2] = s.LowLevel - pv[3];
        e.rewrite(3);
        e.rewrite(2);
        e.adjusted = true;
        return;
    }
    // h3 must not exceed the high level, so it is lowered with it but never raised. This has to
    // precede the h2 test, which uses the new h3: with LowLevel 5000, h2 4000 and h3 cut from 1000
    // to 800, h2 grows to 4200.
    if (e.n < Whole(pv[3])) {
        pv[3] = e.newMm;
        e.rewrite(3);
    }
    if (Whole(pv[2]) < s.LowLevel - Whole(pv[3])) {
        pv[2] = s.LowLevel - pv[3];
        e.rewrite(2);
        e.adjusted = true;
    }
}

// h2 reaches at least from h3 to the low level, and lies above h1.
void checkH2(SlotEntry& e)
{
    // Both tests run, and if both fail the h1 message replaces the first one.
    const auto& pv = e.s.ParamValue;
    if (e.n < e.s.LowLevel - Whole(pv[3]))
        e.refuse(QStringLiteral("h2 must be >= 'LowLevel - h3'"));
    if (e.h1Slot >= 0 && !(e.newMm > pv[std::size_t(e.h1Slot)]))
        e.refuse(QStringLiteral("h1 must be < h2"));
}

// The shape's other slots: h1 below h2; a cut cone's bottom diameter below its top one.
void checkShapeSlot(SlotEntry& e, int index)
{
    // Comparisons use rounded values and refuse equality: with a top diameter of 2000 in slot 4, a
    // bottom diameter of 2000.3 in slot 5 rounds to 2000 and is refused.
    const auto& pv = e.s.ParamValue;
    if (index == e.h1Slot && e.n >= Whole(pv[2]))
        e.refuse(QStringLiteral("h1 must be < h2"));
    if (e.s.VesselID == kCutConeBottom
        && ((index == 5 && e.n >= Whole(pv[4])) || (index == 4 && e.n <= Whole(pv[5]))))
        e.refuse(kCutConeDiameterText);
}

}  // namespace

// Refusals come back in the result with a message, and the entered slot is always listed in
// rewritten so its box returns to the stored value. The limit test comes first, so a level too
// large for its register never reaches the callback.
SlotEntryResult EnterSlot(VesselState& s, int index, double newMm, bool enabled, int h1Slot,
                          const RegisterWriter& write, const LevelUnit& unit)
{
    SlotEntryResult r;
    const QString tooLarge = LevelRegisterRefusal(index, newMm, unit);
    if (!tooLarge.isEmpty()) {
        r.message = tooLarge;
        r.tooLargeForRegister = true;
        r.rewritten.push_back(index);  // the box shows its stored value again
        return r;
    }
    auto& pv = s.ParamValue;
    SlotEntry e{s, r, newMm, Whole(newMm), enabled, h1Slot, true, false, {}};
    switch (index) {
    case 0:
        enterLowLevel(e, write);
        break;
    case 1:
        enterHiLevel(e, write);
        break;
    case 2:
        checkH2(e);
        break;
    case 3:
        if (e.n > s.HiLevel)
            e.refuse(QStringLiteral("h3 must be <= HiLevel"));
        break;
    default:
        checkShapeSlot(e, index);
        break;
    }
    // h1 stays below an h2 the levels moved.
    if (e.adjusted && h1Slot >= 0 && !(pv[2] > pv[std::size_t(h1Slot)])) {
        // A tenth of h2 is simply a value certain to lie below a positive h2: if h2 moved to 3000
        // while h1 was 3200, h1 becomes 300.
        pv[std::size_t(h1Slot)] = pv[2] / 10;
        e.rewrite(h1Slot);
    }
    // The entered value is stored last, so the rules above still compare against the other slots
    // and not against the new entry.
    if (e.ok)
        pv[std::size_t(index)] = newMm;
    e.rewrite(index);  // refused, the box shows its stored value again
    r.ok = e.ok;
    r.message = e.message;
    return r;
}

void MoveUniversalTop(VesselState& s)
{
    // The old top height is read before anything is overwritten, because it identifies the points
    // that sat at the top. For heights 0, 1000, 4000, 4000, 4000 and a new span of 5000, the last
    // three become 5000 and the walk stops at 1000.
    LinTable& t = s.table;
    const double top = t(kTopPoint, 0);
    const double span = double(s.LowLevel) - s.HiLevel;
    for (int p = kHiLevelPoint; p >= 0 && t(p, 0) == top; --p)
        t(p, 0) = span;
    t(kTopPoint, 0) = span;
}

bool ReadVolumeAllowed(float softVersion)
{
    return softVersion >= kVolumeTableVersion;
}

// Unlike reading, writing also needs an access level above zero, and the distance table has its
// own minimum version.
bool WriteVolumeAllowed(float softVersion, int accessLevel, int16_t vesselId)
{
    const float needed = vesselId == kDistanceTable ? kDistanceTableVersion : kVolumeTableVersion;
    return accessLevel > 0 && softVersion >= needed;
}

bool DistanceTableOffered(int editionCode, int accessLevel)
{
    return editionCode == 4 || accessLevel >= 7;
}

// Applies the same one-tenth rule as EnterSlot when h1 is equal to or above h2; true means h1 was
// changed, so its box no longer matches the state.
bool LimitBottomHeight(VesselState& s, int h1Slot)
{
    if (h1Slot < 0)
        return false;
    double& h1 = s.ParamValue[std::size_t(h1Slot)];
    if (h1 < s.ParamValue[2])
        return false;
    h1 = s.ParamValue[2] / 10;
    return true;
}

// Any id other than the two special tables counts as regular, so a newly added shape gets the
// regular limits, locks and recalculation.
TableKind KindOf(int16_t vesselId)
{
    if (vesselId == kUniversalTable)
        return TableKind::Universal;
    if (vesselId == kDistanceTable)
        return TableKind::Distance;
    return TableKind::Regular;
}

// The four headings follow the column order that CellText and CommitCell use.
QStringList GridHeadings(TableKind kind, const QString& distUnit, const QString& unitText)
{
    if (kind == TableKind::Distance)
        return {QStringLiteral(" No."), QStringLiteral("RDist(") + distUnit + QStringLiteral(")"),
                QStringLiteral("ADist(") + distUnit + QStringLiteral(")"),
                QStringLiteral("DistDiff(") + distUnit + QStringLiteral(")")};
    return {QStringLiteral(" No."), QStringLiteral("  Mat(") + distUnit + QStringLiteral(")"),
            QStringLiteral("  Vol%"), QStringLiteral("   Vol(") + unitText + QStringLiteral(")")};
}

QString CellText(const VesselState& s, int row, int column, double distFactor)
{
    // Rows run opposite to points: the last row is point 0, and higher points stand further up.
    // Grid columns 1 to 3 map to table columns 0 to 2; a stored 2500 reads "25.00" as a percentage
    // and "250.0" as a volume.
    const int p = kPointCount - row;
    const LinTable& t = s.table;
    if (column == 0)
        return QString::number(33 - row);
    if (KindOf(s.VesselID) == TableKind::Distance)
        return Fmt(t(p, column - 1) / 1000 * distFactor, "0.000");
    switch (column) {
    case 1:
        return Fmt(t(p, 0) / 1000 * distFactor, "0.000");
    case 2:
        return Fmt(t(p, 1) / 100, "0.00");
    default:
        return Fmt(t(p, 2) / 10, "0.0");
    }
}

CellColour CellColourOf(const VesselState& s, int row)
{
    const TableKind kind = KindOf(s.VesselID);
    if (kind == TableKind::Regular) {
        if (row == 1 || row == 2 || row == kPointCount)
            return CellColour::Locked;
        // This test depends on the numeric order of the shape ids, so renumbering them would
        // change which shapes lock row 3.
        if (row == 3 && s.VesselID >= kConeBottom && s.blLowInBottom)
            return CellColour::Locked;
    } else if (kind == TableKind::Distance && (row == 1 || row == kPointCount)) {
        return CellColour::Locked;
    }
    return row % 2 == 1 ? CellColour::Band : CellColour::Window;
}

bool RowOneHidden(const VesselState& s)
{
    // 10000 is 100.00 percent; rounding lets a computed value such as 9999.8 count as full.
    return KindOf(s.VesselID) == TableKind::Regular
        && RoundHalfEven(s.table(kHiLevelPoint, 1)) == 10000;
}

// Values decrease down the grid, so the row above gives the upper bound and the row below the
// lower one. Row 1 has nothing above it and can't rise past its own value; the last row can't fall
// below its own, except in a universal table, where it may go down to 0.
CellLimits LimitsOf(TableKind kind, int row, double above, double own, double below)
{
    CellLimits l;
    l.upper = row == 1 ? own : above;
    if (row == kPointCount)
        l.lower = kind == TableKind::Universal ? 0.0 : own;
    else
        l.lower = below;
    return l;
}

QString SingleText(float v)
{
    // Seven significant digits drop the noise a float shows when widened to double: 0.1f would
    // otherwise carry on as 0.10000000149.
    return FormatGeneral(QString::number(double(v), 'g', 7).toDouble());
}

QString CheckCellValue(TableKind kind, int row, int column, double v, CellLimits limits)
{
    const QString lo = FormatGeneral(limits.lower);
    const QString hi = FormatGeneral(limits.upper);
    const QString twoSided = QStringLiteral("Value must be >= ") + lo + QStringLiteral(" and <= ") + hi;
    // Regular tables must stay strictly monotonic, so a value equal to a neighbour is refused; the
    // other kinds accept equal neighbours.
    if (kind == TableKind::Regular) {
        if (limits.lower < v && v < limits.upper)
            return {};
        return QStringLiteral("Value must be > ") + lo + QStringLiteral(" and < ") + hi;
    }
    if (kind == TableKind::Universal && row == kPointCount && column == 2)
        return v >= 0 ? QString() : QStringLiteral("Value must be >= ") + lo;
    // The small negative tolerance admits a zero volume that carries rounding error.
    if (kind == TableKind::Universal && row == kPointCount && column == 3)
        return (v >= -0.001 && v <= limits.upper) ? QString() : twoSided;
    if (limits.lower <= v && v <= limits.upper)
        return {};
    return twoSided;
}

QString CommitCell(VesselState& s, int row, int column, double x, double distFactor)
{
    const int p = kPointCount - row;
    LinTable& t = s.table;
    const TableKind kind = KindOf(s.VesselID);
    // Gives the points from the given one up to kHiLevelPoint the percentage and volume of the
    // point just edited.
    auto copyUp = [&](int from) {
        for (int q = from; q <= kHiLevelPoint; ++q) {
            t(q, 1) = t(p, 1);
            t(q, 2) = t(p, 2);
        }
    };
    if (kind == TableKind::Distance) {
        t(p, column - 1) = x * 1000 / distFactor;
        t(p, 2) = t(p, 0) - t(p, 1);
        return {};
    }
    if (kind == TableKind::Universal) {
        switch (column) {
        case 1:
            t(p, 0) = x * 1000 / distFactor;
            // Equal percentages at the next two points mark a flat stretch above the edited one,
            // which is then filled with the top point's values up to kHiLevelPoint.
            if (p < kHiLevelPoint && t(p + 1, 1) == t(p + 2, 1))
                for (int q = p + 1; q <= kHiLevelPoint; ++q) {
                    t(q, 1) = t(kTopPoint, 1);
                    t(q, 2) = t(kTopPoint, 2);
                }
            return {};
        case 2:
            t(p, 1) = x * 100;
            // Percentage and volume are kept consistent through the top point's volume: with 8000
            // there, an entry of 50 stores 5000 and 4000, and a volume entry of 200 stores 2000
            // and 2500.
            t(p, 2) = t(p, 1) / 10000 * t(kTopPoint, 2);
            break;
        default:
            t(p, 2) = x * 10;
            if (t(kTopPoint, 2) == 0)
                return kUnexpectedCommitText;
            t(p, 1) = t(p, 2) / t(kTopPoint, 2) * 10000;
            break;
        }
        // Points sharing the high-level point's height must also share its volume, or one height
        // would have two volumes.
        if (t(p, 0) == t(kHiLevelPoint, 0))
            copyUp(p);
        return {};
    }
    if (column == 1) {
        t(p, 0) = x * 1000 / distFactor;
        return CalcVolFromMat(s, row, t(p, 0));
    }
    if (column == 2) {
        t(p, 1) = x * 100;
        // The calculation receives only the state and the row, so the typed percentage has to be
        // stored before this call.
        return CalcMatFromVolPct(s, row);
    }
    return {};
}

VolumeCurve BuildVolumeCurve(const LinTable& t, double distFactor, const QString& distUnit)
{
    VolumeCurve c;
    const double s = kCurveSize;
    for (int k = 1; k <= 9; ++k) {
        const double v = 380.0 * k;
        c.ticks.emplace_back(0, v, 30, v);
        c.ticks.emplace_back(s - 30, v, s, v);
        c.ticks.emplace_back(v, s - 30, v, s);
        c.ticks.emplace_back(v, 0, v, 30);
    }
    QPointF at(0, s);
    double x = 0;
    for (int p = 0; p < kPointCount; ++p) {
        // With no positive top height the division is skipped and x stays 0, leaving a vertical
        // trace at the left edge.
        if (t(kTopPoint, 0) > 0)
            x = t(p, 0) / t(kTopPoint, 0) * s;
        // y grows downwards, so the share is subtracted from the size: a point at half the top
        // height with 2500 lies midway across and a quarter of the way up.
        const QPointF next(x, s - t(p, 1) / 10000 * s);
        c.trace.emplace_back(at, next);
        at = next;
    }
    c.spanLabel = Fmt(t(kTopPoint, 0) / 1000 * distFactor, "0.000") + QStringLiteral(" ") + distUnit;
    return c;
}

}  // namespace vz::tables
