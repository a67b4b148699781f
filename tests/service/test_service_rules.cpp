// The service tools' rules as data: the pause-state decode, the current and temperature trim
// arithmetic, the ID search's list layouts and plausibility rules, the gateway register table.

#include "service/AdvFunctions.h"
#include "service/Gateway.h"
#include "service/IdSearch.h"

#include <gtest/gtest.h>

using namespace vz;
using namespace vz::service;

// The word's top three bits are tested in a fixed order: 0x4000 wins over 0x2000, which wins over
// 0x8000. So 0xA000, with 0x8000 and 0x2000 set, gives 3, and 0xE000 gives 2. The last case,
// 0x1FFF, shows that the lower 13 bits have no say.
TEST(ServiceRules, PauseStatusBitsDecideInTheirOrder)
{
    const struct {
        uint16_t word;
        int32_t state;
    } cases[] = {{0x0000, 0}, {0x8000, 4}, {0x4000, 2}, {0x2000, 3}, {0xC000, 2},
                 {0xA000, 3}, {0x6000, 2}, {0xE000, 2}, {0x1FFF, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(DecodePauseStatus(c.word), c.state) << std::hex << c.word;
    EXPECT_EQ(PausedStateText(1), " is paused by software.");
    EXPECT_EQ(PausedStateText(2), " is having hardware paused.");
    EXPECT_EQ(PausedStateText(3), " is in Cal Mode.");
    EXPECT_EQ(PausedStateText(4), " is paused.");
    EXPECT_EQ(PausedStateText(0), "");
}

// Counts are the entry's signed distance from the row's target, times 4000. The target is 3.99 for
// mode 4 and 20.01 for mode 20, so 20.5 gives 0.49 x 4000 = 1960 and entries below the target go
// negative. The index picks the register but leaves the target alone.
TEST(ServiceRules, CurrentTrimRowsAndCounts)
{
    const struct {
        int mode, index;
        uint16_t reg;
        float entry;
        int32_t counts;
    } cases[] = {
        {4, 3, 23, 4.015f, 100},   // (4.015 - 3.99) x 4000
        {4, 1, 26, 4.015f, 100},
        {4, 3, 23, 3.99f, 0},      // the target itself
        {20, 3, 24, 20.01f, 0},
        {20, 1, 27, 20.5f, 1960},
        {4, 3, 23, 3.2f, -3160},
        {20, 3, 24, 19.2f, -3240},
    };
    for (const auto& c : cases) {
        const CurrentTrimRow row = CurrentTrimRowFor(c.mode, c.index);
        EXPECT_EQ(row.reg, c.reg) << c.mode << "/" << c.index;
        EXPECT_EQ(CurrentTrimCounts(row, c.entry), c.counts) << c.entry;
    }
    const CurrentTrimRow low = CurrentTrimRowFor(4, 3);
    EXPECT_EQ(low.dataLow, 400);
    EXPECT_EQ(low.dataHigh, 2000);
    EXPECT_EQ(low.dataDefault, 1280);
    const CurrentTrimRow high = CurrentTrimRowFor(20, 1);
    EXPECT_EQ(high.dataLow, 6000);
    EXPECT_EQ(high.dataHigh, 65300);
    EXPECT_EQ(high.dataDefault, 64200);
}

// The second argument is in tenths of a kelvin, so the entry in degrees C is scaled by 10 and
// offset by 2732 before the difference is taken: 20.0 becomes 2932, and 2932 - 2982 = -50.
TEST(ServiceRules, TemperatureCorrectionIsGainTimesDifference)
{
    EXPECT_EQ(TempTrimCorrection(25.0f, 2982), 0);
    EXPECT_EQ(TempTrimCorrection(20.0f, 2982), -59);  // -50 x 1.18654 = -59.33
    EXPECT_EQ(TempTrimCorrection(0.0f, 2782), -59);   // 0 degrees C is a temperature like any other
    EXPECT_EQ(TempTrimCorrection(30.0f, 2982), 59);
    EXPECT_EQ(TempTrimCorrection(125.0f, 2732), 1483);  // 1250 x 1.18654 = 1483.2
}

// The gaps between fields are a fixed number of spaces, so a longer value such as 10.00 pushes the
// later fields right. The second number of a unit line is in hundredths.
TEST(ServiceRules, IdSearchLineLayouts)
{
    EXPECT_EQ(UnitLine(5, 514, 3, 12345), " 005      5.14         03         12345");
    EXPECT_EQ(UnitLine(123, 580, 0, 10231), " 123      5.80         00         10231");
    EXPECT_EQ(UnitLine(7, 1000, 19, 1), " 007      10.00         19         1");
    EXPECT_EQ(LinkModemLine(120, 5, 4567), "YQ ID    1.20           05            4567");
    EXPECT_EQ(FieldUnitLine(7), " 007");
    EXPECT_EQ(FieldUnitLine(0), " 000");
}

// The third register must lie within 100 to 10000, both ends included, and neither the first two
// nor the last two registers may be equal. The last case shows that the upper limit does not apply
// to the first register.
TEST(ServiceRules, LinkModemLineNeedsPlausibleRegisters)
{
    const struct {
        uint16_t r1, r2, r3;
        bool listed;
    } cases[] = {{0, 0, 0, false},   {1, 2, 99, false},    {1, 2, 10001, false}, {1, 2, 100, true},
                 {1, 2, 10000, true}, {5, 5, 300, false}, {1, 300, 300, false}, {10231, 5, 120, true}};
    for (const auto& c : cases)
        EXPECT_EQ(LinkModemPlausible(c.r1, c.r2, c.r3), c.listed) << c.r1 << " " << c.r2 << " " << c.r3;
}

// The cases sit on both sides of the range's ends: 21 and 26 take the third argument, while 20 and
// 27 keep the first.
TEST(ServiceRules, SensorModelComesFromRegister6ForSwitchKinds)
{
    EXPECT_EQ(SensorModel(3, 21, 7), 7);
    EXPECT_EQ(SensorModel(3, 26, 9), 9);
    EXPECT_EQ(SensorModel(3, 20, 7), 3);
    EXPECT_EQ(SensorModel(3, 27, 7), 3);
}

TEST(ServiceRules, GatewayRegisterTable)
{
    const auto profi = LoadRegisterTable(GatewayKind::ProfiBus, false);
    const int regs[] = {20494, 24581, 24583, 24600, 65, 20481};
    const int values[] = {5, 0, 18, 32, 2, 1};
    const char* labels[] = {"Speed:", "FB In SSC Size:", "FB In SCI Size:", "SCI In Config:", "Comm Type:", "Module Mode:"};
    // The expected arrays hold six entries, so they must grow along with kGatewayRows.
    for (int r = 0; r < kGatewayRows; ++r) {
        EXPECT_EQ(profi[size_t(r)].reg, regs[r]) << r;
        EXPECT_EQ(profi[size_t(r)].value, values[r]) << r;
        EXPECT_EQ(profi[size_t(r)].label, labels[r]) << r;
    }
    // Row 4 depends on the arguments: the gateway kind changes its value, and the flag changes its
    // register from 65 to 27.
    EXPECT_EQ(LoadRegisterTable(GatewayKind::DeviceNet, false)[4].value, 3);
    EXPECT_EQ(LoadRegisterTable(GatewayKind::ProfiBus, true)[4].reg, 27);
    EXPECT_EQ(RowResultText(profi[0], true), " SCI Speed successful\r\n");
    // The result text brings its own leading space, hence the double space after "for".
    EXPECT_EQ("Read for " + RowResultText(profi[0], true), "Read for  SCI Speed successful\r\n");
    EXPECT_EQ(RowResultText(profi[5], false), " Module Mode failed\r\n");
    EXPECT_EQ(RowPortSettings(4), "19200,n,8,1");
    EXPECT_EQ(RowPortSettings(0), "57600,n,8,1");
}
