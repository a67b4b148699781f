#pragma once

// The one rule for a device ID that the user types (a unit's address on the bus): a whole number
// from 1 to 255. An entry outside it is refused, never rounded, cut or clamped into it: the
// address written, the one confirmed and the one addressed afterwards must be the one typed.

#include <QString>

#include <cstdint>
#include <optional>

namespace vz {

inline constexpr int32_t kDeviceIdMin = 1;
inline constexpr int32_t kDeviceIdMax = 255;

// What is wrong with a typed device ID.
enum class DeviceIdFault {
    None,
    NotWhole,  // no number, or a number with a fractional part ("2.5", "1,5", "4abc", "")
    TooLow,    // a whole number below 1
    TooHigh,   // a whole number above 255
};

struct DeviceIdEntry {
    std::optional<int32_t> id;  // set when the entry is a device ID
    DeviceIdFault fault = DeviceIdFault::None;
};

// Reads a typed device ID with the program's one number reader ("," or "." as decimal mark).
DeviceIdEntry ReadDeviceId(const QString& text);

// What the device-ID boxes and rows say when they refuse an entry: "Device ID must be a whole
// number.", "Device ID must be >= 1", "Device ID must be <= 255"; empty for none.
QString DeviceIdRefusalText(DeviceIdFault fault);

}  // namespace vz
