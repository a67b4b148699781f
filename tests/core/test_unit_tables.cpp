/*
 * Checks the tables that turn a unit index into an abbreviation, a name and a conversion factor. A
 * setter stores the selection in shared state and the getters read it back, so each check follows
 * its setter. An index outside a table gets a fallback unit, yet the index getter still returns
 * the number that was set.
 */
#include "core/UnitTables.h"

#include <gtest/gtest.h>

using namespace vz;

namespace {
// The selected units outlive a test, so they are reset on both sides of it.
struct UnitTables : ::testing::Test {
    void SetUp() override { DisplayUnitState::reset(); }
    void TearDown() override { DisplayUnitState::reset(); }
};
} // namespace

TEST_F(UnitTables, EmptyUntilSet)
{
    EXPECT_EQ(GetTimeUnitAbbr(), "");
    EXPECT_EQ(GetVolumeUnitFactor(), 0.0);
    EXPECT_EQ(GetTotalUnitFactor(), 0.0);
}

TEST_F(UnitTables, TimeUnits)
{
    // Factors multiply seconds: 90 s with index 1 is 90 / 60 = 1.5 M. Both -1 and 4 fall back to
    // seconds.
    const struct {
        int16_t index;
        const char* abbr;
        double factor;
    } cases[] = {{0, "S", 1.0}, {1, "M", 1.0 / 60}, {2, "H", 1.0 / 3600}, {3, "D", 1.0 / 86400}, {-1, "S", 1.0}, {4, "S", 1.0}};
    for (const auto& c : cases) {
        SetTimeUnit(c.index);
        EXPECT_EQ(GetTimeUnitAbbr(), c.abbr) << c.index;
        EXPECT_DOUBLE_EQ(GetTimeUnitFactor(), c.factor) << c.index;
        EXPECT_EQ(GetTimeUnitIndex(), c.index);
    }
}

TEST_F(UnitTables, VolumeUnits)
{
    // Index 0 abbreviates to "Cm", while the fallback for 12 and -3 gives "CM".
    const struct {
        int16_t index;
        const char* name;
        const char* abbr;
        double factor;
    } cases[] = {
        {0, "Cube mtr", "Cm", 1},     {1, "Cube ft", "FT", 35.31467}, {2, "Litre", "L", 1000},
        {3, "KLitre", "kL", 1},       {4, "M Litre", "ML", 0.001},    {5, "Gallon", "G", 264.1721},
        {6, "Kilogram", "kg", 1},     {7, "Pound", "lb", 1},          {8, "Ton", "T", 1},
        {9, "%Volume", "%Vol", 1},    {12, "Cube mtr", "CM", 1},      {-3, "Cube mtr", "CM", 1},
    };
    for (const auto& c : cases) {
        SetVolumeUnit(c.index);
        EXPECT_EQ(GetVolumeUnitName(), c.name) << c.index;
        EXPECT_EQ(GetVolumeUnitAbbr(), c.abbr) << c.index;
        EXPECT_DOUBLE_EQ(GetVolumeUnitFactor(), c.factor) << c.index;
        EXPECT_EQ(GetVolumeUnitIndex(), c.index);
    }
}

TEST_F(UnitTables, TotaliserUnitsDifferFromVolumeUnits)
{
    // Indexes are not interchangeable with the volume table: 3 is ML with 0.001 here, but kL with
    // 1 there.
    const struct {
        int16_t index;
        const char* abbr;
        double factor;
    } cases[] = {{0, "CM", 1}, {1, "FT", 35.3146}, {2, "L", 1000}, {3, "ML", 0.001}, {4, "G", 264.1721}, {5, "CM", 1}};
    for (const auto& c : cases) {
        SetTotalUnit(c.index);
        EXPECT_EQ(GetTotalUnitAbbr(), c.abbr) << c.index;
        EXPECT_DOUBLE_EQ(GetTotalUnitFactor(), c.factor) << c.index;
        EXPECT_EQ(GetTotalUnitIndex(), c.index);
    }
    // The cubic-foot factors of the two tables differ.
    SetVolumeUnit(1);
    SetTotalUnit(1);
    // Compared exactly, since the gap is only 0.00007, or 70 cubic feet in a million cubic metres.
    EXPECT_EQ(GetVolumeUnitFactor(), 35.31467);
    EXPECT_EQ(GetTotalUnitFactor(), 35.3146);
}
