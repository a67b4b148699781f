#pragma once

// The flow table's exchanges with the unit that need no window: the levels it is spread over,
// and the write of the table with its flow maximum, units, display mode, application type and
// levels (pause, unlock, ready, points, read-back, store).

#include "flowmeter/StrevixFlowTable.h"
#include "params/RegisterMap.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace vz {

// The flow transmitter's flow unit is its index + kFlowUnitBase in RegUnitIndex, its time unit
// the index + kTimeUnitBase in RegTimeUnit.
inline constexpr int kFlowUnitBase = kFlowTransmitterUnitOffset;
inline constexpr int kTimeUnitBase = 28;
inline constexpr uint16_t RegTimeUnit = 91;

// ReadLowHiLevels: LowLevel and HiLevel (registers 12 and 13) into the state, up to three tries;
// the slots of fields 0 and 1 take what each try read. `stopped` ends the tries early.
bool ReadLowHiLevels(StrevixTableState& s, const std::function<bool()>& stopped);

// A typed level of field 0 (Low Level) or 1 (Hi Level), in metres: refused when it does not fit
// its register or does not keep Low Level above Hi Level; else written to the unit, taken into
// the state and shown on Quick Start's row while that window is open. Empty when written, else
// the message for panel 1.
QString WriteLevelEntry(StrevixTableState& s, int index, double metres, double distFactor);

// WriteFlowTableToDevice: the table and what goes with it, verified against a read-back (the
// user may try again or give up), stored, and then `saveSettings` (the Info database's record).
// A point that does not fit its registers is refused before anything is sent; an instrument
// that was paused is run again on every failure. `stopped` (the window closed) ends it after
// any exchange. True when every step and the save succeeded.
bool WriteFlowTableToDevice(const StrevixTableState& s, const std::function<bool()>& stopped,
                            const std::function<bool()>& saveSettings);

}  // namespace vz
