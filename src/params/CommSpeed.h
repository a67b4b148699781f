#pragma once

// The unit's serial speed: its speed register (RegCommSpeed) holds a speed index, 0 for 1200 to
// 5 for 57600 baud (SpeedIndexFromBaud).

#include <cstdint>

namespace vz {

// Writes the speed index to the speed register of unit glDeviceID (66; 29 when the last
// identification found the old address map): three tries, the wait of GetRetryWait. Panel 1
// says "Change Comm Speed was successful." or "Change Comm Speed failed."; a negative index
// writes nothing ("Speed passed is invalid."). True only when the unit took the new speed.
bool ChangeCommSpeed(int16_t speedIndex);

}  // namespace vz
