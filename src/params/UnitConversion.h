#pragma once

// The display-unit conversion of the parameter tables, run on every close of the Options
// dialog: the dialog's unit choices become gdDistFactor and the unit state (core/UnitTables.h),
// and columns 17 (DisplayFactor) and 18 (LabelSuffix) of the current table and of every stored
// table are set again from each row's unit code (column 4). Labels, raw values and limits are
// never touched. No register exchange.

#include "params/ParamTable.h"

namespace vz {

// The selected list index of the Options dialog's unit lists; -1 when nothing is selected.
struct UnitChoices {
    int cboUnits = -1;       // 0 "Metres", 1 "Feet"
    int cboTimeUnits = -1;   // time unit index (SetTimeUnit)
    int cboVolUnits = -1;    // volume unit index (SetVolumeUnit)
    int cboTotalUnits = -1;  // totaliser unit index (SetTotalUnit)
};

// gdDistFactor := 3.28084 for "Feet" (index 1), 1.0 otherwise; the time, volume and totaliser
// units from their indexes; then the current table's unit columns (RefreshUnitColumnsOf).
void RefreshUnitColumns(const UnitChoices& lists);

// Sets columns 17 and 18 of every position of the table (menus 0 to 12, rows 0 to 35, rows
// without a parameter included) from column 4, with gdDistFactor and the unit state as they
// stand. As the table load does, except that distance rows always carry their unit
// ("(m):" with factor gdDistFactor, or "(ft):"), and percent rows only take "(%):" and keep
// their factor. Positions without a unit of their own get 1 and ":". A flow factor that cannot
// be computed (no time factor yet) is reported on the status panel ("Division by zero") and
// leaves that row's factor as it was.
void RefreshUnitColumnsOf(ParamTable& table);

// The stored table of every memory map loaded at start, converted in turn.
void RefreshStoredUnitColumns();

// The unit columns the conversion gives a row of this unit code.
struct UnitColumns {
    bool hasFactor = true;  // false: column 17 keeps its value
    double factor = 1.0;
    QString suffix;
};
UnitColumns ConvertedUnitColumns(const ParamCell& units);

} // namespace vz
