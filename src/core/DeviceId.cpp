/*
 * Checks a typed device ID in two steps: the reader classifies the entry and returns either the
 * number or a fault, and the text routine turns that fault into the message to show.
 */
#include "core/DeviceId.h"

#include "core/NumberReader.h"

namespace vz {

DeviceIdEntry ReadDeviceId(const QString& text)
{
    const std::optional<double> n = NumericText(text, NumberRule::WholeTyped);
    if (!n)
        return {std::nullopt, DeviceIdFault::NotWhole};
    if (*n < kDeviceIdMin)
        return {std::nullopt, DeviceIdFault::TooLow};
    if (*n > kDeviceIdMax)
        return {std::nullopt, DeviceIdFault::TooHigh};
    // The cast is exact here, because the value is whole and within 1 to 255.
    return {int32_t(*n), DeviceIdFault::None};
}

QString DeviceIdRefusalText(DeviceIdFault fault)
{
    switch (fault) {
    case DeviceIdFault::NotWhole:
        return QStringLiteral("Device ID must be a whole number.");
    case DeviceIdFault::TooLow:
        return QStringLiteral("Device ID must be >= 1");
    case DeviceIdFault::TooHigh:
        return QStringLiteral("Device ID must be <= 255");
    case DeviceIdFault::None:
        break;
    }
    return {};
}

}  // namespace vz
