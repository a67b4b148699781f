#pragma once

#include "params/ParamTable.h"

#include <QString>
#include <array>
#include <cstdint>

namespace vz {

// The memory maps the start-up loads, in loading order; each gets a stored table.
inline constexpr std::array<int32_t, 15> kStoredMemMaps{11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 30, 31, 32, 100};

// The application's title, which the fatal load box carries.
inline constexpr const char* kMemMapBoxTitle = "VozedadUZ";

// Loads the displayed rows of a memory map from the Data database into the
// current table (row = rank within its menu in DataPosition order), gives each
// row its display factor and label suffix, and copies the table into the
// map's stored table when the map is one of kStoredMemMaps. Reads the display
// units, gdDistFactor and the first row of the current site's device list.
// On a failure it shows the stop box that ends the program and returns false;
// the caller then ends the program. The tables are left as they were.
bool ParameterPropRefresh(int32_t lMemMapID);

// The display factor and label suffix the load gives a row of a unit kind.
struct UnitDisplay {
    double factor = 1.0;
    QString suffix;
};
UnitDisplay LoadUnitRule(const ParamCell& units);

// The memory map that serves a model code.
int32_t MemMapByModel(int32_t modelCode, bool isRemoteSwitch);

// Copies the stored table of the model's map into the current table (an
// empty table when that map was never loaded). Never fails.
void SelectModelParamTable(int32_t lModel);
// The table SelectModelParamTable makes current for a model, as a value.
ParamTable ModelParamTable(int32_t lModel);
// The same for a unit that is, or is not, a remote switch amplifier.
ParamTable ModelParamTable(int32_t lModel, bool remoteSwitch);

// Re-arranges the current table for a sonar-series sensor: only for model 0,
// version 580 or more, transducer 151 kHz, and while Quick Start row 3 does
// not already address register 451 on the new map.
void PatchSonarSeriesTable(int32_t lModel, float sngSoftVersion, int32_t lTxFrequency);
void PatchSonarSeriesTable(ParamTable& table, int32_t lModel, float sngSoftVersion, int32_t lTxFrequency);
// Whether the current table, or this one, has the sonar-series layout (Quick Start row 3 at
// register 451).
bool HasSonarSeriesLayout();
bool HasSonarSeriesLayout(const ParamTable& table);

// Rebuilds gvModelTypeRows (MemMapID, TypeName, ModelNo, ConvNo) from the
// Data database; one row of four empty cells when there are no device types.
// False, with the reason, when the database fails; the list is then unchanged.
bool ModelNoUpdate(QString* errorText = nullptr);

} // namespace vz
