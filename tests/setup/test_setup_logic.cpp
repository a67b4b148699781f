// The set-up screens' decisions without widgets: block plans per model, version and map, the
// transducer check, the firmware advice, the restart plan, the key filter and the bit words;
// the Transducer Set-up layout, the Info screen's sensor rows and the Factory rows' tops.

#include "core/EntryFilters.h"
#include "db/ReferenceData.h"
#include "screens/setup/SetupLogic.h"
#include "shell/AccessLevels.h"
#include "core/ShellState.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace vz;

TEST(SetupLogic, InfoBlockPlanFollowsModelVersionAndMap)
{
    struct Case {
        int32_t model;
        float version;
        bool oldMap;
        int32_t amp, sensor;
        int count;
    };
    const Case cases[] = {
        {0, 389, false, 1, 401, 4},  {0, 390, false, 0, 401, 4}, {1, 300, false, 0, 401, 4},
        {0, 250, true, 1, 256, 4},   {22, 500, false, 0, 401, 6}, {26, 500, false, 0, 401, 6},
        {19, 500, false, 0, 401, 4}, {27, 500, false, 0, 401, 4},
    };
    for (const Case& c : cases) {
        const InfoBlockPlan p = InfoBlockPlanFor(c.model, c.version, c.oldMap);
        EXPECT_EQ(p.ampStart, c.amp) << c.model << " " << c.version;
        EXPECT_EQ(p.sensorStart, c.sensor) << c.model;
        EXPECT_EQ(p.sensorCount, c.count) << c.model;
    }
}

TEST(SetupLogic, TransducerMismatch)
{
    EXPECT_TRUE(TransducerMismatch(0, 4));
    EXPECT_FALSE(TransducerMismatch(0, 1));
    EXPECT_FALSE(TransducerMismatch(0, std::nullopt));  // unreadable kind on model 0: read the block
    EXPECT_FALSE(TransducerMismatch(4, 4));
    EXPECT_TRUE(TransducerMismatch(4, 0));
    EXPECT_TRUE(TransducerMismatch(4, std::nullopt));  // unreadable kind on model 4 counts as mismatched
    EXPECT_FALSE(TransducerMismatch(1, 4));
}

TEST(SetupLogic, FirmwareAdvice)
{
    // Remote switch, both versions behind: amplifier lines first, then the sensor lines.
    const QString both = FirmwareAdviceText(true, 120, 110, 130, 115);
    EXPECT_EQ(both, QStringLiteral("Current Amplifer version is 1.20\r\nLatest Amplifier version is 1.30\r\n\r\n"
                                   "Current Sensor version is 1.10\r\nLatest Sensor version is 1.15\r\n\r\n"
                                   "It is recommended to upgrade the firmware to optimise performance.\r\n\r\n"));
    EXPECT_TRUE(FirmwareAdviceText(true, 120, 110, 0, 0).isEmpty());  // empty table entries never advise
    EXPECT_TRUE(FirmwareAdviceText(false, 120, 120, 999, 120).isEmpty());
    EXPECT_TRUE(FirmwareAdviceText(false, 120, 115, 999, 120).startsWith(QStringLiteral("Current Sensor version is 1.15")));
    EXPECT_TRUE(FirmwareAdviceText(false, 120, -1, 999, 999).isEmpty());  // no sensor version read

    DbState::reset();
    dbState().gvFirmVerTable[20][2] = QStringLiteral("130");
    EXPECT_EQ(LatestFirmwareVersion(20), 130.0f);
    EXPECT_EQ(LatestFirmwareVersion(21), 0.0f);
    EXPECT_EQ(LatestFirmwareVersion(31), 0.0f);
    DbState::reset();
}

TEST(SetupLogic, RestartPlans)
{
    RestartPlan amp = RestartPlanFor(0, QStringLiteral("32768"), false, 0, false);
    EXPECT_EQ(amp.address, 100);
    EXPECT_EQ(amp.value, 32768);
    EXPECT_EQ(amp.cycles * amp.secondsPerCycle, 14);
    RestartPlan smart = RestartPlanFor(0, QStringLiteral("32768"), true, 11, true);
    EXPECT_EQ(smart.address, 517);
    EXPECT_EQ(smart.cycles * smart.secondsPerCycle, 60);
    RestartPlan probe = RestartPlanFor(1, QStringLiteral("1"), false, 11, false);
    EXPECT_EQ(probe.address, 100);
    EXPECT_EQ(probe.value, 1);
    EXPECT_EQ(probe.cycles, 0);
    EXPECT_EQ(RestartWaitText(1, 3, 7), QStringLiteral("Waiting for the unit to restart, time used: 10s"));
}

TEST(SetupLogic, TrackingPlans)
{
    EXPECT_EQ(TrackFirstBlock(0, false)->start, 432);
    EXPECT_EQ(TrackFirstBlock(0, true)->start, 348);
    EXPECT_EQ(TrackFirstBlock(0, false)->rows, 11);
    EXPECT_EQ(TrackFirstBlock(2, false)->rows, 13);
    EXPECT_EQ(TrackFirstBlock(11, true)->start, 429);
    EXPECT_EQ(TrackFirstBlock(19, false)->count, 53);
    EXPECT_EQ(TrackFirstBlock(7, false)->count, 17);
    EXPECT_FALSE(TrackFirstBlock(22, false).has_value());
    EXPECT_EQ(TrackFirstBlock(26, false)->count, 17);
    EXPECT_EQ(TrackRolesFor(0).rowA, 11);
    EXPECT_EQ(TrackRolesFor(0).rowB, 16);
    EXPECT_EQ(TrackRolesFor(2).rowA, 11);
    EXPECT_EQ(TrackRolesFor(7).rowB, 13);
    EXPECT_TRUE(TrackRowBApplies(390, 0));
    EXPECT_FALSE(TrackRowBApplies(390, 1));
    EXPECT_TRUE(TrackRowBApplies(391, 1));
    EXPECT_FALSE(TrackRowBApplies(389, 0));
    EXPECT_FALSE(TrackRowAApplies(305));
    EXPECT_EQ(TrackRow3List(22), (QStringList{QStringLiteral("Solid"), QStringLiteral("Liquid")}));
}

TEST(SetupLogic, KeyFilter)
{
    struct Case {
        int16_t in, out;
    };
    for (const Case c : {Case{'5', '5'}, Case{',', '.'}, Case{'.', '.'}, Case{8, 8}, Case{'-', 0}, Case{'a', 0}, Case{13, 0}}) {
        int16_t key = c.in;
        SetupKeyPress(key);
        EXPECT_EQ(key, c.out) << c.in;
    }
}

TEST(SetupLogic, PastedTextPassesTheKeyFilterAndControlCharactersAreDropped)
{
    struct Case {
        const char* pasted;
        const char* kept;
    };
    const Case cases[] = {
        {"5,5", "5.5"},
        {"12.75", "12.75"},
        {"-3 m", "3"},
        {"4\r\n", "4"},      // a line end is not Enter
        {"1\t2\x01\x7f", "12"},  // Tab, Ctrl+A, Delete
        {"abc", ""},
    };
    int enters = 0;
    for (const Case& c : cases) {
        const QString kept = FilterEnteredText(QString::fromLatin1(c.pasted), [&](int16_t& key) {
            enters += key == 13;
            SetupKeyPress(key);
        });
        EXPECT_EQ(kept, QString::fromLatin1(c.kept)) << c.pasted;
    }
    EXPECT_EQ(enters, 0);
}

TEST(SetupLogic, BitWordsOpenEditAndClose)
{
    // Word 5: bits 0 and 2; enabling bit 15 gives 32773; enabling and disabling again is neutral.
    BitWordEdit adv(AdvFilterEditorDef(false), 5);
    EXPECT_EQ(adv.kept(0), 1);
    EXPECT_EQ(adv.kept(1), 0);
    EXPECT_EQ(adv.kept(2), 1);
    EXPECT_EQ(adv.change(15, QStringLiteral("Enabled")), 1);
    EXPECT_EQ(adv.word(), 32773);
    EXPECT_EQ(adv.change(15, QStringLiteral("Enabled")), 1);  // no change, no double count
    EXPECT_EQ(adv.word(), 32773);
    EXPECT_EQ(adv.change(3, QStringLiteral("maybe")), 0);  // not an entry: back to the kept state
    EXPECT_EQ(adv.closingWord(), 32773);

    // Mode control word with bit 14: hidden rows keep their bits.
    BitWordEdit mode(AdvFilterEditorDef(true), 0x4001);
    EXPECT_TRUE(mode.def().switches[14].hidden);
    EXPECT_TRUE(mode.def().switches[3].locked);
    EXPECT_EQ(mode.closingWord(), 0x4001);

    // Out of range: every switch clear.
    BitWordEdit bad(AdvFilterEditorDef(false), 70000);
    EXPECT_EQ(bad.closingWord(), 0);

    // Pump direction flags: bit 2 and the bits above 4 have no switch and go back as read.
    BitWordEdit dir(PumpDirFlagsDef(), 27);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(dir.kept(i), 1);
    EXPECT_EQ(dir.closingWord(), 27);

    BitWordEdit advCtl(PumpAdvCtrlsDef(), 96);
    EXPECT_EQ(advCtl.kept(5), 1);
    EXPECT_EQ(advCtl.kept(6), 1);
    EXPECT_EQ(advCtl.def().switches[6].entry1, QStringLiteral("On"));
    EXPECT_EQ(advCtl.kept(4), 0);
}

// The bits an editor has no switch for are written back as they were read, whatever the
// switches do; a word outside one register gives them as 0.
TEST(SetupLogic, BitsWithoutASwitchCloseAsTheyWereRead)
{
    const struct {
        const char* what;
        BitEditorDef def;
        int64_t read;
        int changed;  // switch turned to entry 0, or -1
        int64_t closing;
    } cases[] = {
        {"dir flags, bit 2 only", PumpDirFlagsDef(), 4, -1, 4},
        {"dir flags, bits 0 to 6", PumpDirFlagsDef(), 127, -1, 127},
        {"dir flags, bits 0 to 6, Expected emptying", PumpDirFlagsDef(), 127, 0, 126},
        {"dir flags, bit 15 and bit 4", PumpDirFlagsDef(), 0x8010, -1, 0x8010},
        {"adv controls, bits 5 to 8", PumpAdvCtrlsDef(), 480, -1, 480},
        {"adv controls, bits 5 to 8, SimDir no change", PumpAdvCtrlsDef(), 480, 5, 448},
        {"mode control, all bits", AdvFilterEditorDef(true), 65535, -1, 65535},
        {"dir flags, above one register", PumpDirFlagsDef(), 65536 + 27, -1, 0},
    };
    for (const auto& c : cases) {
        BitWordEdit edit(c.def, c.read);
        if (c.changed >= 0)
            edit.change(size_t(c.changed), c.def.switches[size_t(c.changed)].entry0);
        EXPECT_EQ(edit.closingWord(), c.closing) << c.what;
    }
}

TEST(SetupLogic, DualSensorMode)
{
    struct Case {
        int32_t model;
        float version;
        int16_t displayMode;
        bool dual;
    };
    const Case cases[] = {
        {0, 390, 5, false}, {0, 390, 6, true},  {0, 390, 7, true},  {0, 390, 8, false},
        {0, 389, 6, false}, {0, 389, 7, false}, {1, 390, 6, false},
    };
    for (const Case& c : cases) {
        ShellState::reset();
        shell().identity.ModelCode = c.model;
        shell().identity.SoftVersion = c.version;
        SetDisplayMode(c.displayMode);
        EXPECT_EQ(IsDualSensorMode(), c.dual) << "model " << c.model << " at " << c.version << ", mode " << c.displayMode;
    }
    ShellState::reset();
}

// The first block of the Transducer Set-up screen's Read All: registers, rows, first register.
TEST(SetupLogic, TxSetupBlockFollowsModelMapAndRow12)
{
    struct Case {
        int32_t model;
        bool oldMap;
        bool row12Enabled;
        int count, rows;
        int32_t start;
    };
    const Case cases[] = {
        {0, false, true, 14, 12, 447}, {0, false, false, 14, 10, 447}, {0, true, false, 14, 10, 265},
        {2, false, false, 14, 10, 447}, {1, false, false, 14, 9, 447},  {19, false, true, 30, 11, 434},
    };
    for (const Case& c : cases) {
        const BlockPlan p = TxSetupBlock(c.model, c.oldMap, c.row12Enabled);
        EXPECT_EQ(p.count, c.count) << c.model << " " << c.oldMap << " " << c.row12Enabled;
        EXPECT_EQ(p.rows, c.rows) << c.model << " " << c.oldMap << " " << c.row12Enabled;
        EXPECT_EQ(p.start, c.start) << c.model << " " << c.oldMap << " " << c.row12Enabled;
        EXPECT_EQ(p.firstRow, 0) << c.model;
    }
}

// The level a locked row needs is the lowest one above the user's at which the row's own rule
// unlocks it; a row that no level unlocks needs none.
TEST(SetupLogic, LevelThatUnlocksFollowsTheRowsRule)
{
    struct Case {
        const char* rule;
        std::function<bool(int)> unlockedAt;
        int current;
        std::optional<int> needed;
    } const cases[] = {
        {"Tracking and Transducer Set-up", [](int l) { return l >= 1; }, 0, 1},
        {"Factory GainStep1", [](int l) { return FactoryRowUnlocked(0, QStringLiteral("GainStep1:"), l); }, 1, 4},
        {"Factory Slope", [](int l) { return FactoryRowUnlocked(0, QStringLiteral("Slope:"), l); }, 1, 2},
        {"Factory radar Mode", [](int l) { return FactoryRowUnlocked(11, QStringLiteral("Mode Select:"), l); }, 4, 7},
        {"Factory radar Bias Zero", [](int l) { return FactoryRowUnlocked(11, QStringLiteral("Bias Zero:"), l); }, 1,
         std::nullopt},
        {"Info row 0, edition 4", [](int l) { return InfoRowUnlocked(0, l, 4); }, 1, 3},
        {"Info row 0, edition 0", [](int l) { return InfoRowUnlocked(0, l, 0); }, 1, 4},
        {"Info row 3", [](int l) { return InfoRowUnlocked(3, l, 0); }, 0, 2},
        {"Info row 5", [](int l) { return InfoRowUnlocked(5, l, 0); }, 4, 7},
        {"Info row 6 at the top", [](int l) { return InfoRowUnlocked(6, l, 0) && l > 8; }, 7, std::nullopt},
        {"a rule of the highest level", [](int l) { return l >= 8; }, 4, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LevelThatUnlocks(c.current, c.unlockedAt), c.needed) << c.rule;
}

// The Info screen's rows by access level: rows 0 and 4 from level 4 (row 0 from 3 in edition 4),
// rows 3 and 7 from 2, rows 2, 5 and 6 from 7; the others at every level.
TEST(SetupLogic, InfoRowsUnlockByLevel)
{
    struct Case {
        int row;
        int edition;
        int firstLevel;  // the lowest level that unlocks the row
    } const cases[] = {
        {0, 0, 4}, {0, 4, 3}, {4, 0, 4}, {4, 4, 4}, {3, 0, 2}, {7, 0, 2},
        {2, 0, 7}, {5, 0, 7}, {6, 0, 7}, {1, 0, 0}, {8, 0, 0}, {12, 0, 0},
    };
    for (const Case& c : cases) {
        for (int level = 0; level <= kHighestAccessLevel; ++level)
            EXPECT_EQ(InfoRowUnlocked(c.row, level, c.edition), level >= c.firstLevel)
                << "row " << c.row << " edition " << c.edition << " level " << level;
    }
}

namespace {

QString describe(const TxSetupLayout& l)
{
    return QStringLiteral("%1 | %2 | cal %3 map %4 reset %5 amp %6 low %7 mapLevel %8 | h %9 trim %10 pct %11/%12")
        .arg(l.caption, l.sensorResetCaption)
        .arg(int(l.calMount))
        .arg(int(l.mapFunctions))
        .arg(int(l.sensorReset))
        .arg(int(l.ampReset))
        .arg(int(l.sensorResetLow))
        .arg(int(l.mapLevelWithRead))
        .arg(l.heightTw)
        .arg(l.tempTrimRow)
        .arg(l.percentRow1)
        .arg(l.percentRow2);
}

}  // namespace

TEST(SetupLogic, TxSetupLayoutFollowsModelVersionLevelAndSensor)
{
    struct Case {
        int32_t model;
        float version;
        uint8_t level;
        int32_t frequency;
        const char* expected;
    };
    const Case cases[] = {
        // The radar: cal mount, its own reset caption, trim and percent rows.
        {11, 500, 2, 0, "Advanced Setup Menu | Probe Reset | cal 1 map 1 reset 1 amp 0 low 0 mapLevel 0 | h 6285 trim 9 pct 2/4"},
        {0, 578, 2, 0, "Advanced Setup Menu | Sensor Reset | cal 0 map 1 reset 1 amp 0 low 0 mapLevel 0 | h 6285 trim 6 pct 0/0"},
        {0, 577, 2, 0, "Transducer Setup Menu | Sensor Reset | cal 0 map 1 reset 1 amp 0 low 0 mapLevel 0 | h 6285 trim 6 pct 0/0"},
        // Below level 2 neither mapping nor the sensor reset; mapping needs firmware 3.07.
        {0, 577, 1, 0, "Transducer Setup Menu | Sensor Reset | cal 0 map 0 reset 0 amp 0 low 0 mapLevel 0 | h 6285 trim 6 pct 0/0"},
        {0, 306, 2, 0, "Transducer Setup Menu | Sensor Reset | cal 0 map 0 reset 1 amp 0 low 0 mapLevel 0 | h 6285 trim 6 pct 0/0"},
        {0, 307, 2, 0, "Transducer Setup Menu | Sensor Reset | cal 0 map 1 reset 1 amp 0 low 0 mapLevel 0 | h 6285 trim 6 pct 0/0"},
        {1, 500, 2, 0, "Transducer Setup Menu | Sensor Reset | cal 0 map 0 reset 1 amp 0 low 0 mapLevel 0 | h 6285 trim 6 pct 0/0"},
        {26, 500, 2, 0, "Transducer Setup Menu | Sensor Reset | cal 0 map 0 reset 1 amp 0 low 0 mapLevel 0 | h 6285 trim 6 pct 0/0"},
        // Model 2: no sensor reset, the map button beside Read All, a lower screen.
        {2, 500, 2, 0, "Sensor Setup Menu | Sensor Reset | cal 0 map 1 reset 0 amp 0 low 0 mapLevel 1 | h 5885 trim 6 pct 0/0"},
        // A sonar-series sensor: both resets at any level, never mapping.
        {0, 500, 0, kSonarSeriesFrequency, "Transducer Setup Menu | Sensor Reset | cal 0 map 0 reset 1 amp 1 low 1 mapLevel 0 | h 6285 trim 6 pct 0/0"},
        {0, 500, 2, kSonarSeriesFrequency, "Transducer Setup Menu | Sensor Reset | cal 0 map 0 reset 1 amp 1 low 1 mapLevel 0 | h 6285 trim 6 pct 0/0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(TxSetupLayoutFor(c.model, c.version, c.level, c.frequency)), QString::fromLatin1(c.expected))
            << "model " << c.model << " version " << c.version << " level " << int(c.level) << " frequency " << c.frequency;
}

TEST(SetupLogic, InfoSensorRowsHideOnModelsWithoutASensorOfTheirOwn)
{
    struct Case {
        int32_t model;
        bool remote;
        bool hidden;
    };
    const Case cases[] = {
        {21, false, true}, {26, false, true}, {23, false, true}, {21, true, false}, {26, true, false},
        {20, false, false}, {11, false, true}, {11, true, true},  {5, false, true},  {3, false, true},
        {0, false, false}, {4, false, false}, {27, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InfoSensorRowsHidden(c.model, c.remote), c.hidden) << c.model << " remote " << c.remote;
}

TEST(SetupLogic, FactoryRowsOfModel0MoveUpUnderTheFirstShownRow)
{
    using Tops = std::vector<std::pair<int, int>>;
    Tops upToFourteen;
    for (int r = 1; r <= 14; ++r)
        upToFourteen.emplace_back(r, (r - 1) * 385 + 439);
    struct Case {
        int32_t model;
        int shown;
        bool slopeMinHidden;
        Tops tops;
    };
    const Case cases[] = {
        {0, 3, false, {{1, 439}, {2, 824}, {3, 1209}}},
        {0, 3, true, {{2, 439}, {3, 824}}},  // row 1 hidden: row 2 takes its place
        {0, 20, false, upToFourteen},         // rows from 15 on keep their places
        {0, 0, false, {}},
        {1, 10, false, {}},
        {26, 10, true, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FactoryRespacedTops(c.model, c.shown, c.slopeMinHidden), c.tops)
            << c.model << " shown " << c.shown << " hidden " << c.slopeMinHidden;
}
