/*
 * Checks the rules that turn a version, model, map or switch type into register numbers, and the
 * splitting of wide values into two registers. The functions are called with constants and their
 * results compared; no unit is opened and no state is shared between tests. The header under test
 * has to stay the first include, because the check for Qt below would otherwise react to a Qt
 * header pulled in by another include.
 */
#include "params/RegisterMap.h"

// The simulator uses this header without Qt.
#if defined(QT_VERSION)
#error "RegisterMap.h must not depend on Qt"
#endif

#include <gtest/gtest.h>

using namespace vz;

// The version decides first: 32768 + 400 counts as 400, which lies in 350 to 999, so the map is
// new. 349 and 1000 lie just outside. There the model decides: with 300, models 2, 5, 20 and 26
// give the new map, 1 and 19 the old one.
TEST(RegisterMap, NewMapFollowsTheVersionWithBit15ClearedOrTheModel)
{
    struct Case {
        uint16_t reg3;
        uint16_t reg5;
        bool newMap;
    };
    const Case cases[] = {
        {32768 + 400, 0, true}, // bit 15 is ignored for the test
        {400, 0, true},        {350, 0, true},  {999, 0, true},  {349, 0, false}, {1000, 0, false},
        {300, 0, false},       {300, 1, false}, {300, 2, true},  {300, 5, true},  {300, 19, false},
        {300, 20, true},       {300, 26, true}, {32768 + 300, 3, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UsesNewRegisterMap(c.reg3, c.reg5), c.newMap) << c.reg3 << " / " << c.reg5;
}

TEST(RegisterMap, AddressRulesOfTheMapVariants)
{
    // Rows: new map by AddressDecNew, old map by AddressDec.
    EXPECT_EQ(RowRegister(348, 432, true), 348);
    EXPECT_EQ(RowRegister(348, 432, false), 432);
    // Info rows above 249 move up six on the old map while Ver2 mode is off.
    EXPECT_EQ(Ver2AdjustedRegister(10, 249, true, false), 249);
    // 250 + 6 = 256, while 249 stays. Ver2 mode, the new map or a first argument of 0 each switch
    // the shift off, as the next three lines show.
    EXPECT_EQ(Ver2AdjustedRegister(10, 250, true, false), 256);
    EXPECT_EQ(Ver2AdjustedRegister(10, 250, true, true), 250);
    EXPECT_EQ(Ver2AdjustedRegister(10, 250, false, false), 250);
    EXPECT_EQ(Ver2AdjustedRegister(0, 250, true, false), 250);
    // Fixed registers that differ between the maps.
    EXPECT_EQ(RegCommSpeed.on(true), 29);
    EXPECT_EQ(RegCommSpeed.on(false), 66);
    EXPECT_EQ(RegAnalogMode.on(true), 25);
    EXPECT_EQ(RegMapCommand.on(true), 350);
    EXPECT_EQ(RegMapStatus.on(false), 516);
}

TEST(RegisterMap, RemoteSwitchSensorRegistersAre400Higher)
{
    // 45 + 400 = 445. The same offset applies to calibration commands, trims and status.
    EXPECT_EQ(SwitchSensorRegister(RegProbeMin, true), 445);
    EXPECT_EQ(SwitchSensorRegister(RegProbeMax, true), 446);
    EXPECT_EQ(SwitchSensorRegister(RegProbeCal, true), 428);
    EXPECT_EQ(SwitchSensorRegister(RegFactProbeCal, true), 432);
    EXPECT_EQ(SwitchSensorRegister(RegTempTrim, true), 434);
    EXPECT_EQ(SwitchSensorRegister(RegCalStatus, true), 506);
    EXPECT_EQ(SwitchSensorRegister(RegProbeMin, false), 45);
    EXPECT_EQ(SwitchSensorRegister(RegProbeCal, false), 28);
    // Resets, pause and unpause stay on the command register.
    EXPECT_EQ(RegCommand, 100);
}

TEST(RegisterMap, WideValuesAndTableRegisters)
{
    // 70000 = 1 * 65536 + 4464, so the high word is 1 and the low word 4464.
    const WordPair fsv = SplitWords(70000);
    EXPECT_EQ(fsv.high, 1);
    EXPECT_EQ(fsv.low, 4464);
    EXPECT_EQ(JoinWords(fsv.high, fsv.low), 70000u);
    EXPECT_EQ(TableWriteLevelRegister(0), 155);
    // Level and volume alternate from 155 on, so 31 rows fill 155 to 216 and the full-scale value
    // follows at 217.
    EXPECT_EQ(TableWriteVolumeRegister(30), 216);
    EXPECT_EQ(RegTableFsv, 217);
    EXPECT_EQ(TableReadLevelRegister(30), 4156);
    EXPECT_EQ(TableReadVolumeRegister(30), 4157);
    // The full-scale value is two registers wide and ends the read-back block, hence count - 2.
    EXPECT_EQ(RegTableReadBackFsv, RegTableReadBack + kTableReadBackCount - 2);

    // The open-channel flow transmitter stores the flow unit index + 37.
    EXPECT_EQ(UnitIndexRegisterValue(8, 2), 39);
    EXPECT_EQ(UnitIndexRegisterValue(4, 2), 2);
}

TEST(RegisterMap, LiveBlockAndEchoListStarts)
{
    EXPECT_EQ(TankViewBlockStart(0, false), 123);
    EXPECT_EQ(TankViewBlockStart(0, true), 523);
    // Models 22 and 25 start at 122 whatever the flag says. The 400 offset shows for model 0,
    // where 123 becomes 523.
    EXPECT_EQ(TankViewBlockStart(22, true), 122);
    EXPECT_EQ(TankViewBlockStart(25, false), 122);
    EXPECT_EQ(TankViewBlockStart(26, false), 123);
    EXPECT_EQ(EchoBase(false), 155);
    EXPECT_EQ(EchoBase(true), 700);
    EXPECT_EQ(CableTypeRegister(true), 8);
    EXPECT_EQ(CableTypeRegister(false), 406);
}
