// The one rule for a typed device ID: a whole number from 1 to 255, refused otherwise, never
// rounded, cut or clamped; with the text each refusal shows.

#include "core/DeviceId.h"

#include <gtest/gtest.h>

using namespace vz;

TEST(DeviceId, AWholeNumberFrom1To255IsTakenAnythingElseIsRefusedWithItsText)
{
    struct Case {
        const char* typed;
        std::optional<int32_t> id;
        DeviceIdFault fault;
        const char* said;
    };
    const Case cases[] = {
        {"1", 1, DeviceIdFault::None, ""},
        {" 07 ", 7, DeviceIdFault::None, ""},
        {"255", 255, DeviceIdFault::None, ""},
        // Typed into a whole-number box, a decimal mark is refused even before a zero fraction.
        {"2.0", std::nullopt, DeviceIdFault::NotWhole, "Device ID must be a whole number."},
        {"2,0", std::nullopt, DeviceIdFault::NotWhole, "Device ID must be a whole number."},
        {"2.5", std::nullopt, DeviceIdFault::NotWhole, "Device ID must be a whole number."},
        {"1,5", std::nullopt, DeviceIdFault::NotWhole, "Device ID must be a whole number."},
        {"4abc", std::nullopt, DeviceIdFault::NotWhole, "Device ID must be a whole number."},
        {"", std::nullopt, DeviceIdFault::NotWhole, "Device ID must be a whole number."},
        {"0", std::nullopt, DeviceIdFault::TooLow, "Device ID must be >= 1"},
        {"-3", std::nullopt, DeviceIdFault::TooLow, "Device ID must be >= 1"},
        {"256", std::nullopt, DeviceIdFault::TooHigh, "Device ID must be <= 255"},
        {"300", std::nullopt, DeviceIdFault::TooHigh, "Device ID must be <= 255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const DeviceIdEntry entry = ReadDeviceId(QString::fromLatin1(c.typed));
        EXPECT_EQ(entry.id, c.id);
        EXPECT_EQ(entry.fault, c.fault);
        EXPECT_EQ(DeviceIdRefusalText(entry.fault), QString::fromLatin1(c.said));
    }
}
