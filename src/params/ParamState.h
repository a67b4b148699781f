#pragma once

#include "params/ParamTable.h"

#include <QList>
#include <QVariantList>
#include <cstdint>
#include <map>

namespace vz {

// The parameter model's state: the current table, the stored table of each
// memory map loaded at start, the distance display factor, the device-type
// list and the remote-switch flag. One instance for the program; tests reset it.
struct ParamState {
    // The current table, on which every parameter read and write works.
    ParamTable gvParamTable;
    // One full copy per memory map, by MemMapID.
    std::map<int32_t, ParamTable> storedTables;
    // Display factor of distances: 1.0 for metres, 3.28084 for feet.
    double gdDistFactor = 1.0;
    // The device types of the record editor: MemMapID, TypeName, ModelNo, ConvNo.
    QList<QVariantList> gvModelTypeRows;
    // The connected switch is a remote unit, whose sensor registers are 400 higher.
    bool IsRemoteSwitch = false;

    // The stored table of a map; nullptr when that map was not loaded.
    const ParamTable* storedTable(int32_t memMapId) const;

    static ParamState& instance();
    static void reset();
};

inline ParamState& params() { return ParamState::instance(); }

// The remote-switch flag: false until set, kept for the whole run.
void SetIsRemoteSwitch(bool blRemote);
bool GetIsRemoteSwitch();

} // namespace vz
