// The switch set-up window's rules without a unit: the block's address numbering, the switch
// point percentage, the lamps, the two layouts and the row events.

#include "SwitchTestSupport.h"

#include "core/Frames.h"
#include "core/ShellState.h"
#include "core/Status.h"

using namespace vz;
using namespace vz::test;
using namespace vz::sw;

namespace {

// A block whose data byte k holds k (mod 256).
QByteArray CountingBlock(int bytes)
{
    QByteArray data;
    for (int k = 0; k < bytes; ++k)
        data.append(char(k & 0xFF));
    return data;
}

}  // namespace

TEST(CorvAddressing, WordsBytesAndTheSensorBlock)
{
    const QByteArray amp = CountingBlock(2 * kAmpBlockCount);
    const QByteArray sensor = CountingBlock(2 * kSensorBlockCount);
    struct Case {
        const char* what;
        int32_t address;
        int32_t start;  // 0: the amplifier block
        int32_t expected;
    };
    const Case cases[] = {
        {"register 12 is the first word", 12, 0, 0 * 256 + 1},
        {"register 50 is word 38", 50, 0, 76 * 256 + 77},
        {"byte 51 is the low byte of register 51", 51, 0, 79},
        {"byte 52 its high byte", 52, 0, 78},
        {"byte 61 is the low byte of register 56", 61, 0, 89},
        {"byte 86 is the last byte of the block", 86, 0, 112},
        {"sensor word 414 of a block from 414", 414, 414, 0 * 256 + 1},
        {"sensor word 428 of a block from 428", 428, 428, 0 * 256 + 1},
        {"482 is the low byte of word 52", 482, 414, 105},
        {"483 is its high byte", 483, 414, 104},
        {"sensor byte 467 from 414: low byte of 459", 467, 414, 91},
        {"sensor byte 467 from 428: low byte of 459", 467, 428, 63},
        {"sensor byte 452 from 414: high byte of 451", 452, 414, 74},
    };
    for (const Case& c : cases) {
        const int32_t value = c.start == 0 ? AmpBlockValue(amp, c.address) : SensorBlockValue(sensor, c.start, c.address);
        EXPECT_EQ(value, c.expected) << c.what;
    }
    // Addresses outside the block that was read are refused, never read past the reply.
    EXPECT_THROW(AmpBlockValue(amp, 11), SwitchDataError);
    EXPECT_THROW(AmpBlockValue(amp, 87), SwitchDataError);
    EXPECT_THROW(AmpBlockValue(amp, 400), SwitchDataError);
    EXPECT_THROW(AmpBlockWord(amp, 69), SwitchDataError);
    EXPECT_THROW(SensorBlockValue(sensor, 428, 414), SwitchDataError);
    EXPECT_THROW(SensorBlockValue(sensor, 414, 399), SwitchDataError);
    EXPECT_THROW(SensorBlockValue(sensor.left(20), 414, 482), SwitchDataError);
    EXPECT_EQ(SensorBlockStart(26), 428);
    EXPECT_EQ(SensorBlockStart(24), 414);
}

// A row the window has made of another is known by its row and its label together; the same label
// in another row names nothing, and the row goes by its AddressName.
TEST(CorvRowNames, AMadeRowIsKnownByItsRowAndLabel)
{
    struct Case {
        int row;
        const char* label;
        const char* addressName;
        SwitchRow name;
    };
    const Case cases[] = {
        {5, "ClnGnHi", "Delay", SwitchRow::CleanGainHigh},
        {6, "ClnGnHi", "Gain", SwitchRow::Gain},
        {8, "ClnGnLow", "OnDivider", SwitchRow::CleanGainLow},
        {9, "ClnTmr", "OffDivider", SwitchRow::CleanTime},
        {12, "VibratePower", "ThreshDigit", SwitchRow::VibratePower},
        {13, "VibratePower", "OperatingMode", SwitchRow::OperatingMode},
        {11, "Cal Level", "ProbeCal", SwitchRow::CalLevel},
        {22, "ProbeCal", "ProbeCal", SwitchRow::ProbeCalShare},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SwitchRowOf(c.row, QString::fromLatin1(c.label), QString::fromLatin1(c.addressName)), c.name)
            << c.row << " " << c.label;
}

TEST(CorvAddressing, SwitchPointPercentFollowsKindRemoteAndVersion)
{
    struct Case {
        int32_t model;
        bool remote;
        float version;
        double expected;
    };
    const Case cases[] = {
        {21, true, 740, 25}, {24, true, 725, 25}, {24, false, 127, 25},
        {24, true, 726, 75}, {24, false, 128, 75}, {22, false, 452, 75},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(SwitchPointPercent(250, 1000, c.model, c.remote, c.version), c.expected)
            << c.model << " " << c.remote << " " << c.version;
}

class CorvWindow : public SwitchFixture {};

TEST_F(CorvWindow, LampsShowTheLastFourBitsAndAShortTextChangesNothing)
{
    load();
    // Hi, FSL, Cal and the Off lamp of the Test pair.
    logic->setSw4Smart(QStringLiteral("0000000000001010"));
    EXPECT_EQ(logic->controls().lampVisible, (std::array<bool, 8>{true, false, false, true, true, false, false, true}));
    // Status byte 9: Hi, FSL, Off (Cal pair), Test.
    logic->setSw4Smart(Dec2Bin16(9));
    EXPECT_EQ(logic->controls().lampVisible, (std::array<bool, 8>{true, false, false, true, false, true, true, false}));
    logic->setSw4Smart(QStringLiteral("101"));
    EXPECT_EQ(logic->controls().lampVisible, (std::array<bool, 8>{true, false, false, true, false, true, true, false}));
    EXPECT_TRUE(StatusPanel().startsWith(QStringLiteral("setSw4Smart - ")));
}

TEST_F(CorvWindow, LayoutsPlaceTheButtonsAndSizeTheWindow)
{
    shell().identity.SoftVersion = 726;
    SetIsRemoteSwitch(true);
    load();
    const CorvControls& c = logic->controls();
    EXPECT_EQ(c.cmdRead.top, 3225);
    EXPECT_EQ(c.windowHeight, 4215);
    EXPECT_FALSE(c.lampVisible[0] || c.lampVisible[1]);

    logic->ImageShow_Click();
    EXPECT_EQ(c.frameLogTop, 2845);
    EXPECT_EQ(c.frameOtherTop, 3805);
    for (const CommandButton* b : {&c.cmdRead, &c.cmdCorvCalibrat, &c.cmdLoadDefaults, &c.imageHide})
        EXPECT_EQ(b->top, 5560);
    EXPECT_EQ(c.windowHeight, 6550);
    EXPECT_TRUE(c.frameLogVisible && c.frameOtherVisible && c.cmdResetLog.visible && c.imageHide.visible);
    EXPECT_FALSE(c.imageShow.visible);
    EXPECT_TRUE(c.cmdLoadDefaults.visible);
    EXPECT_EQ(c.cmdLoadDefaults.caption, "Load Defaults");
    EXPECT_FALSE(c.cmdWrite.visible);

    logic->ImageHide_Click();
    EXPECT_EQ(c.cmdRead.top, 3280);
    EXPECT_EQ(c.imageShow.top, 3280);
    EXPECT_EQ(c.windowHeight, 4270);
    EXPECT_FALSE(c.frameLogVisible || c.frameOtherVisible || c.cmdResetLog.visible || c.cmdLoadDefaults.visible);

    // Below access level 2 no defaults button, in either layout.
    shell().gbyAccessPriority = 1;
    logic->ImageShow_Click();
    EXPECT_FALSE(c.cmdLoadDefaults.visible);
}

TEST_F(CorvWindow, ActivationFollowsAccessLevelVersionAndTheLoadMark)
{
    struct Case {
        uint8_t access;
        bool remote;
        float version;
        bool comboEnabled;
        bool defaults;
        const char* caption;
    };
    const Case cases[] = {
        {1, true, 726, false, false, ""},
        {2, true, 720, true, true, "Amp Reset"},
        {2, true, 726, true, true, "Load Defaults"},
        {4, false, 128, true, false, ""},
    };
    for (const Case& c : cases) {
        shell().gbyAccessPriority = c.access;
        shell().identity.ModelCode = 23;
        shell().identity.SoftVersion = c.version;
        SetIsRemoteSwitch(c.remote);
        load();
        logic->Form_Activate();
        EXPECT_EQ(shell().gFormOpen[0], 2);
        EXPECT_EQ(row(14).enabled, c.comboEnabled) << int(c.access);
        EXPECT_EQ(logic->controls().cmdLoadDefaults.visible, c.defaults) << int(c.access);
        if (c.defaults) {
            EXPECT_EQ(logic->controls().cmdLoadDefaults.caption, c.caption);
        }
    }

    // While the saved-settings dialog loads settings, only the window number is set.
    row(3).tag = kTagChanged;
    shell().gFormOpen[0] = 0;
    shell().mainTag = QStringLiteral("Load");
    const int normal = view.normalStates;
    logic->Form_Activate();
    EXPECT_EQ(shell().gFormOpen[0], 2);
    EXPECT_EQ(row(3).tag, kTagChanged);
    EXPECT_EQ(view.normalStates, normal);
    logic->Form_Unload();
    EXPECT_EQ(shell().gFormOpen[0], 0);
}

TEST_F(CorvWindow, RowEventsMarkOnlyTheUsersChanges)
{
    load();
    row(2).drop = kDropButtonNever;
    row(2).tag.clear();
    // Backspace and "." leave the Tag alone; a refused key still marks the row pressed.
    int16_t key = 8;
    logic->cboParameter_KeyPress(2, key);
    EXPECT_EQ(key, 8);
    logic->cboParameter_Change(2);
    EXPECT_TRUE(row(2).tag.isEmpty());
    key = '-';
    logic->cboParameter_KeyPress(2, key);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(row(2).tag, kTagPressed);
    key = '7';
    logic->cboParameter_KeyPress(2, key);
    EXPECT_EQ(key, '7');
    logic->cboParameter_Change(2);
    EXPECT_EQ(row(2).tag, kTagChanged);

    // A list row is changed by any change; none counts while the window is busy.
    row(0).drop = kDropButtonFocus;
    row(0).tag.clear();
    logic->EnableCommands(false);
    logic->cboParameter_Change(0);
    EXPECT_TRUE(row(0).tag.isEmpty());
    logic->EnableCommands(true);
    logic->cboParameter_Change(0);
    EXPECT_EQ(row(0).tag, kTagChanged);

    // Leaving a changed row writes it (here without a unit: no box) and empties the Tag; the
    // window is not busy afterwards.
    logic->cboParameter_Validate(0);
    EXPECT_TRUE(row(0).tag.isEmpty());
    EXPECT_FALSE(logic->busy());
    logic->cboParameter_Validate(2);
    EXPECT_TRUE(row(2).tag.isEmpty());
    logic->cboParameter_Validate(2);  // no longer changed: nothing
    EXPECT_TRUE(prompts.shown().empty());
}
