/*
 * Turns a change of display units into new factors and label suffixes for the parameter tables.
 * RefreshUnitColumns first stores the choices in the shared parameter and unit state, then
 * converts the current table; RefreshStoredUnitColumns uses that same state for the stored tables,
 * so it has to run afterwards. Both go cell by cell through ConvertedUnitColumns, which decides
 * from a row's unit code alone.
 */
#include "params/UnitConversion.h"

#include "core/Status.h"
#include "core/UnitTables.h"
#include "params/MemoryMaps.h"
#include "params/ParamState.h"

#include <cmath>

namespace vz {

namespace {

constexpr double kFeetFactor = 3.28084;
constexpr int kErrDivisionByZero = 11;

// The unit code of column 4 as the load reads it: a whole number, anything else is no unit.
int unitCode(const ParamCell& units)
{
    const double value = (units.isNumber() || units.isText()) ? units.toNumber() : 0.0;
    // A fraction such as 2.5, a NaN or a magnitude of 1000 or more gives 0; the bound also keeps
    // the conversion to int in range.
    return (value == std::floor(value) && std::abs(value) < 1000.0) ? int(value) : 0;
}

} // namespace

UnitColumns ConvertedUnitColumns(const ParamCell& units)
{
    switch (unitCode(units)) {
    case UnitsPercent:
        return {false, 1.0, QStringLiteral("(%):")};
    case UnitsDistance: {
        // Always with its unit here: the load's plain ":" for a laser site is not repeated.
        const double dist = params().gdDistFactor;
        return {true, dist, dist > 1.0 ? QStringLiteral("(ft):") : QStringLiteral("(m):")};
    }
    case UnitsFlow:
        // Without a time factor a flow row still gets its suffix, but no factor; the caller
        // recognises this case and reports it.
        if (GetTimeUnitFactor() == 0.0)
            return {false, 1.0, QLatin1Char('(') + GetVolumeUnitAbbr() + GetTimeUnitAbbr() + QStringLiteral("):")};
        [[fallthrough]];
    default: {
        // Every other code follows the load's rule.
        const UnitDisplay d = LoadUnitRule(units);
        return {true, d.factor, d.suffix};
    }
    }
}

void RefreshUnitColumns(const UnitChoices& lists)
{
    // An index of -1 counts as metres.
    params().gdDistFactor = lists.cboUnits == 1 ? kFeetFactor : 1.0;
    SetTimeUnit(int16_t(lists.cboTimeUnits));
    SetVolumeUnit(int16_t(lists.cboVolUnits));
    SetTotalUnit(int16_t(lists.cboTotalUnits));
    RefreshUnitColumnsOf(params().gvParamTable);
}

void RefreshUnitColumnsOf(ParamTable& table)
{
    for (int menu = 0; menu < ParamTable::kMenus; ++menu) {
        for (int row = 0; row < ParamTable::kRows; ++row) {
            const ParamCell& units = table.at(menu, row, ParamColumn::Units);
            const UnitColumns c = ConvertedUnitColumns(units);
            // Percent rows have no factor either, so the unit code is tested again to report only
            // flow rows.
            if (c.hasFactor)
                table.set(menu, row, ParamColumn::DisplayFactor, c.factor);
            else if (unitCode(units) == UnitsFlow)
                ShowStatus(kErrDivisionByZero, QStringLiteral("Division by zero"));
            table.set(menu, row, ParamColumn::LabelSuffix, c.suffix);
        }
    }
}

void RefreshStoredUnitColumns()
{
    for (auto& [memMapId, table] : params().storedTables)
        RefreshUnitColumnsOf(table);
}

} // namespace vz
