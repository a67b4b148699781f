#pragma once

// Resetting a unit to its defaults: the amplifier (or the whole unit of a point-level switch)
// and the sensor (the probe of a guided-wave radar unit). Each asks Yes/No first, sends one
// command word, reports the outcome on panel 1 and then offers to read the open set-up screens
// again, since their rows no longer match the unit. Screens are reached through FormRegistry
// (their Read All, cmdFunction_Click(0)).

#include <cstdint>

namespace vz {

// 2048 to register 100. The word in the texts is "Unit" for the switch models 21 to 25 that are
// not remote units, "Amplifier" otherwise. A negative model (none identified) is refused with a
// box; oldMap is not used. True when the unit took the command.
bool ResetUnit(int32_t lDeviceID, int32_t lModel, bool iOldMap, bool blOfferReread);

// 4 to register 350 on the old map, to 100 on the switch models 20 to 25, to 517 otherwise.
// True when the unit took the command.
bool ResetSensor(int32_t lDeviceID, int32_t lModel, bool iOldMap, bool blOfferReread);

}  // namespace vz
