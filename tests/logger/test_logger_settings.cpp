// The probe logger's settings: defaults of an empty store, the Load's reading and the Unload's
// writing under the exact keys, the entry checks and their messages, and the exchange mode the
// window switches while it is loaded.

#include "LoggerTestSupport.h"

#include "logger/LoggerSettings.h"
#include "logger/ProbeLogger.h"

using namespace vz;
using namespace vz::logger;
using namespace vz::test;

namespace {

const QRect kMainTw(0, 300, 11475, 2000);
// A fixed clock makes the date and time defaults predictable: 7 March 2026, 09:05:04 fills the six
// start time boxes with "26", "03", "07", "09", "05" and "04", a two-digit year and leading zeros
// throughout.
const QDateTime kNow(QDate(2026, 3, 7), QTime(9, 5, 4));

struct LoggerSettingsTest : LoggerFixture {
    // Each call loads a new logger from the fixture's one store, so a second call in the same test
    // reads what the first logger saved. The caller owns the logger, and letting it go without
    // Form_Unload also saves and restores the mode.
    std::unique_ptr<ProbeLogger> open()
    {
        auto logger = std::make_unique<ProbeLogger>(store);
        logger->Form_Load(kMainTw, kNow);
        return logger;
    }
};

} // namespace

TEST_F(LoggerSettingsTest, AnEmptyStoreShowsEveryDefault)
{
    auto logger = open();
    const ProbeLogger& l = *logger;
    // Box names count the probes from 0, while the stored keys count them from 1.
    for (int p = 0; p < kProbeCount; ++p) {
        for (const char* stem : {"txtTempOffset", "txtuSOffset", "txtuS2Offset"})
            EXPECT_EQ(l.boxText(QString::fromLatin1(stem) + QString::number(p)), "0") << stem << p;
    }
    const std::pair<const char*, const char*> boxes[] = {
        {"txtStartBlockNo", "1"}, {"txtNoOfBlock", "20"}, {"txtRefTemp", "25"},  {"txtFactor", "0.02"},
        {"txtDamping", "10"},     {"txtCDamp", "2"},      {"txtTempDamp", "5"},  {"txtInputDamp", "4"},
        {"txtRWMinUS", "150"},    {"txtInterval", "1000"}, {"txtAlarm1", "70"},  {"txtAlarm2", "80"},
        {"txtFlashFile", ""},     {"txtYr", "26"},        {"txtMon", "03"},      {"txtDate", "07"},
        {"txtHr", "09"},          {"txtMin", "05"},       {"txtSecond", "04"}};
    for (const auto& [box, text] : boxes)
        EXPECT_EQ(l.boxText(QString::fromLatin1(box)), text) << box;
    const LoggerValues& v = l.settings.values;
    EXPECT_EQ(v.RefTemp, 25);
    EXPECT_EQ(v.Factor, 0.02);
    EXPECT_EQ(v.uSDamp, 10);
    EXPECT_EQ(v.CDamp, 2);
    EXPECT_EQ(v.TDamp, 5);
    EXPECT_EQ(v.InputDamp, 4);
    EXPECT_EQ(v.RWMinUS, 150.0f);
    EXPECT_EQ(v.logInterval, 1000);
    EXPECT_FALSE(v.bIsTestPhase);
    EXPECT_FALSE(v.bMoreResolution);
    // The two combo boxes give an index, not a value, so the entry list translates it: index 5
    // stands for "150" here.
    EXPECT_EQ(UsMaxEntries().value(l.cboUSMax()), "150");
    EXPECT_EQ(TempFlowMaxEntries().value(l.cboTempFlowMax()), "20");
    // Both alarms pass against the maximum 150 and draw their lines.
    EXPECT_EQ(v.warningLevel, 70.0f);
    EXPECT_EQ(v.highAlarmLevel, 80.0f);
    EXPECT_EQ(l.drawing.labAlarm1.caption, "70");
    EXPECT_EQ(l.drawing.labAlarm2.caption, "80");
    EXPECT_EQ(l.settings.txtMsg, "");
    // The order is year, month, day, hour, minute, second. The day checks further down rely on it,
    // with the month at index 1 and the day at index 2.
    EXPECT_TRUE(l.settings.values.startTimeText == (std::array<QString, 6>{"26", "03", "07", "09", "05", "04"}));
}

TEST_F(LoggerSettingsTest, EditedValuesSurviveACloseAndReopenUnderTheirKeys)
{
    {
        auto l = open();
        // Probe 2 of the boxes is stored as RedurTempOffset3, and probe 0 in the next line as
        // RedurUsOffset1.
        l->setBoxText("txtTempOffset2", "-1.5");
        l->setBoxText("txtuSOffset0", "12");
        l->setBoxText("txtuS2Offset3", "0.25");
        l->setBoxText("txtRefTemp", "20");
        l->setBoxText("txtFactor", "0.019");
        l->setBoxText("txtDamping", "3");
        l->setBoxText("txtCDamp", "1.5");
        l->setBoxText("txtTempDamp", "0");
        l->setBoxText("txtInputDamp", "7");
        l->setBoxText("txtRWMinUS", "180.5");
        l->setBoxText("txtInterval", "2500");
        // Setting the text stands for typing. Leaving the box then runs its validation, which
        // trims the blanks, so "42" is what gets stored.
        l->setBoxText("txtStartBlockNo", " 42 ");
        l->leaveBox("txtStartBlockNo");
        // The maximum has to be raised before the alarm is entered: 300 is checked against the
        // current maximum when its box is left, and the default of 150 would refuse it.
        l->cboUSMax_Click(8); // 600
        l->cboTempFlowMax_Click(3); // 40
        l->setBoxText("txtAlarm1", "300");
        l->leaveBox("txtAlarm1");
        l->chkIsTestPhase_Click(true);
        l->chkMoreRes_Click(true);
        l->Form_Unload();
    }
    const std::pair<const char*, const char*> keys[] = {
        {"RedurTempOffset3", "-1.5"}, {"RedurUsOffset1", "12"},    {"RedurUs2Offset4", "0.25"},
        {"RedurRefTemp", "20"},       {"RedurFactor", "0.019"},    {"RedurDamping", "3"},
        {"CValueDamp", "1.5"},        {"TempDamp", "0"},           {"InputDamp", "7"},
        {"RWMinUS", "180.5"},         {"RedurLogInterval", "2500"}, {"RedurStartBlock", "42"},
        {"RedurNoOfBlock", "20"},     {"RedurMaxUs", "8"},         {"RedurMaxFlow", "3"},
        {"RedurAlarm1", "300"},       {"RedurAlarm2", "80"},       {"IsTestPhase", "True"},
        {"MoreResolution", "True"},   {"RedurFlashFile", ""},      {"SDLogStartTimeY", "26"},
        {"SDLogStartTimeN", "05"}};
    // The logger is already destroyed here, so this also shows that its destruction after an
    // explicit Form_Unload leaves the saved values as they were.
    for (const auto& [key, text] : keys)
        EXPECT_EQ(stored(QString::fromLatin1(key)), text) << key;
    // The 35 keys are 6 for the start time, 2 for the blocks, 12 for the offsets of four probes, 2
    // for the alarms and 13 for the other settings.
    EXPECT_EQ(QSettings(iniPath, QSettings::IniFormat).allKeys().size(), 35);

    auto again = open();
    EXPECT_EQ(again->boxText("txtTempOffset2"), "-1.5");
    EXPECT_EQ(again->settings.values.TempOS[2], -1.5);
    EXPECT_EQ(again->settings.values.uS2OS[3], 0.25);
    EXPECT_EQ(again->settings.values.Factor, 0.019);
    EXPECT_EQ(again->settings.values.RWMinUS, 180.5f);
    EXPECT_EQ(again->settings.values.logInterval, 2500);
    EXPECT_EQ(again->boxText("txtStartBlockNo"), "42");
    EXPECT_EQ(again->cboUSMax(), 8);
    EXPECT_EQ(again->settings.values.warningLevel, 300.0f);
    EXPECT_TRUE(again->settings.values.bIsTestPhase);
    EXPECT_TRUE(again->settings.values.bMoreResolution);
}

TEST_F(LoggerSettingsTest, TheUnloadWritesInItsOrderAndSkipsLevelsNeverAccepted)
{
    // A stored maximum of 20: both default alarms are above it, so neither is accepted.
    storeText("RedurMaxUs", "0");
    storeText("RedurAlarm1", "70");
    storeText("RedurAlarm2", "kept text");
    auto l = open();
    // A level of 0 marks an alarm that was not accepted; the writing below leaves out its key for
    // that reason.
    EXPECT_EQ(l->settings.values.warningLevel, 0.0f);
    EXPECT_EQ(l->settings.values.highAlarmLevel, 0.0f);
    EXPECT_EQ(l->drawing.labAlarm1.caption, "N/A");
    EXPECT_TRUE(l->drawing.picUSeimens.lines.empty());

    UnloadState st;
    st.values = l->settings.values;
    // A first block of "0" is not written either: RedurStartBlock is absent from the expected
    // list. With the two alarms that makes 3 of the 35 keys skipped, and 32 written.
    st.startBlockText = "0";
    st.noOfBlockText = "20";
    const QStringList written = WriteStoredSettings(store, st);
    QStringList expected = {"SDLogStartTimeY", "SDLogStartTimeM", "SDLogStartTimeD", "SDLogStartTimeH",
                            "SDLogStartTimeN", "SDLogStartTimeS", "RedurNoOfBlock"};
    // The offsets are grouped by probe, not by kind: all three of probe 1 come first, then those
    // of probe 2.
    for (int p = 1; p <= 4; ++p)
        expected << QString("RedurTempOffset%1").arg(p) << QString("RedurUsOffset%1").arg(p)
                 << QString("RedurUs2Offset%1").arg(p);
    expected << "RedurRefTemp" << "RedurFactor" << "RedurDamping" << "RedurMaxUs" << "RedurMaxFlow"
             << "RedurFlashFile" << "RedurLogInterval" << "CValueDamp" << "TempDamp" << "InputDamp" << "RWMinUS"
             << "IsTestPhase" << "MoreResolution";
    EXPECT_EQ(written, expected);
    // The key was skipped and not cleared, so even a text that is no number outlives the save.
    EXPECT_EQ(stored("RedurAlarm2"), "kept text");
    // The Load reads all 35 keys, each once.
    EXPECT_EQ(LoadKeyOrder().size(), 35);
    // removeDuplicates returns how many entries it removed, so 0 means that no key is listed
    // twice.
    EXPECT_EQ(LoadKeyOrder().removeDuplicates(), 0);
}

TEST_F(LoggerSettingsTest, UnreadableStoredTextsGiveTheirDefaultsAndALogLine)
{
    // The texts fail in different ways: "2x5" only begins as a number, "16" and "-1" are refused
    // as list indexes, and "1e60" is a valid number but too large for a float.
    const std::pair<const char*, const char*> bad[] = {
        {"RedurTempOffset1", "abc"}, {"RedurRefTemp", "2x5"},    {"RedurMaxUs", "16"},  {"RedurMaxFlow", "-1"},
        {"RedurLogInterval", "x"},   {"CValueDamp", "two"},      {"RWMinUS", "1e60"},   {"IsTestPhase", "maybe"},
        {"SDLogStartTimeM", "March"}, {"RedurAlarm1", "seventy"}};
    for (const auto& [key, text] : bad)
        storeText(QString::fromLatin1(key), QString::fromLatin1(text));
    const StoredSettings s = ReadStoredSettings(store, kNow);
    EXPECT_EQ(s.tempOffset[0], "0");
    EXPECT_EQ(s.refTemp, "25");
    // This is the index of the default entry "150", not a maximum of 5.
    EXPECT_EQ(s.maxUs, 5);
    EXPECT_EQ(s.maxFlow, 1);
    EXPECT_EQ(s.logInterval, 1000);
    EXPECT_EQ(s.cDamp, 2);
    EXPECT_EQ(s.rwMinUS, 150.0f);
    EXPECT_FALSE(s.isTestPhase);
    EXPECT_EQ(s.startTime[1], "03");
    EXPECT_EQ(s.alarm1, "70");
    // One problem is expected for each bad text. The check must stop the test on failure, because
    // the next line reads the first element.
    ASSERT_EQ(s.problems.size(), int(std::size(bad)));
    EXPECT_EQ(s.problems[0], "Setting \"RedurTempOffset1\" of \"HDSettings\" is \"abc\", not a number; the default is used.");
}

TEST(LoggerEntryChecks, RejectedEntriesLeaveTheirMessagesAndValues)
{
    struct Case {
        const char* box;
        const char* text;
        const char* message;  // txtMsg afterwards ("" before)
        const char* boxAfter; // what the box shows again; nullptr: keeps what was typed
    };
    // The limits differ by box. The interval excludes both ends, so 65534 passes and 65535 does
    // not; hour 24 is refused, yet minute and second 60 pass and only 61 is too much. A refused
    // interval also stays in its box, while the other refused entries here are replaced by the
    // earlier value.
    const Case cases[] = {
        {"txtCDamp", "-1", "Invalid C Damp value entered : -1", "2"},
        {"txtCDamp", "abc", "", nullptr}, // no number: not taken; leaving the box refuses it
        {"txtTempDamp", "-0.5", "Invalid Temp Damp value entered : -0.5", "5"},
        {"txtInputDamp", "-3", "Invalid Input Vol Damping entered : -3", "4"},
        {"txtInterval", "65535", "Log interval must be > 0 and < 65535", nullptr},
        {"txtInterval", "0", "Log interval must be > 0 and < 65535", nullptr},
        {"txtInterval", "65534", "", nullptr},
        {"txtHr", "24", "Hour cannot be >= 24.\r\n", "09"},
        {"txtMin", "60", "", nullptr},
        {"txtMin", "61", "Minute cannot be > 60.\r\n", "05"},
        {"txtSecond", "60", "", nullptr},
        {"txtSecond", "99", "Second cannot be > 60.\r\n", "04"},
        {"txtDate", "0", "Date cannot be <= 0.\r\n", "07"},
        {"txtDate", "31", "", nullptr},
        {"txtDate", "32", "Date cannot be > 31.\r\n", "07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.text);
        // A new folder and store for each case keep one case's saved values out of the next. The
        // order of declaration matters: the logger is destroyed first and saves while its store
        // and folder still exist.
        QTemporaryDir dir;
        SettingsStore store = SettingsStore::atFile(dir.filePath("s.ini"));
        ProbeLogger l(store);
        l.Form_Load(kMainTw, kNow);
        l.setBoxText(QString::fromLatin1(c.box), QString::fromLatin1(c.text));
        EXPECT_EQ(l.settings.txtMsg, c.message);
        EXPECT_EQ(l.boxText(QString::fromLatin1(c.box)), c.boxAfter ? c.boxAfter : c.text);
    }
    // There is no fixture here to clean up, so the global states that loading a logger changes are
    // reset by hand, after the last logger has gone.
    ShellState::reset();
    CoreState::reset();
}

TEST(LoggerEntryChecks, ValuesTakenFromTheBoxes)
{
    LoggerSettings s;
    // Halves round to the even neighbour: 1000.5 becomes 1000 and 1001.5 becomes 1002.
    s.txtInterval_Change("1000.5");
    EXPECT_EQ(s.values.logInterval, 1000);
    s.txtInterval_Change("1001.5");
    EXPECT_EQ(s.values.logInterval, 1002);
    // A message goes in front of the log text, with no line break.
    s.txtMsg = "older";
    s.txtInterval_Change("0");
    EXPECT_EQ(s.txtMsg, "Log interval must be > 0 and < 65535older");
    EXPECT_EQ(s.values.logInterval, 1002);

    s.offset_Change(LoggerSettings::Offset::Us, 1, "-2.5");
    EXPECT_EQ(s.values.uSOS[1], -2.5);
    // These are texts a user passes through while typing or deleting. They leave the last good
    // value in place and do not turn it into 0.
    for (const char* notANumber : {"", "-", "1-"}) {
        s.offset_Change(LoggerSettings::Offset::Us, 1, notANumber);
        EXPECT_EQ(s.values.uSOS[1], -2.5) << notANumber;
    }
    // Zero is refused and the default of 150 stays.
    s.txtRWMinUS_Change("0");
    EXPECT_EQ(s.values.RWMinUS, 150.0f);
    s.txtFactor_Change("0.03x");
    EXPECT_EQ(s.values.Factor, 0.02);

    // The check returns the text the box is to show: "1" in place of a zero block, otherwise the
    // trimmed entry.
    EXPECT_EQ(LoggerSettings::txtStartBlockNo_Validate("0"), "1");
    EXPECT_EQ(LoggerSettings::txtStartBlockNo_Validate("  17 "), "17");

    // The alarm bound is inclusive.
    EXPECT_TRUE(s.alarm_Validate(1, "150", "150").has_value());
    // The refused level leaves the accepted 150 in place, as the next line shows.
    EXPECT_FALSE(s.alarm_Validate(1, "150.5", "150").has_value());
    EXPECT_EQ(s.values.warningLevel, 150.0f);
}

TEST(LoggerEntryChecks, TheDayLimitComesFromTheStoredMonthAndYear)
{
    struct Case {
        const char* month;
        const char* year;
        const char* day;
        const char* message;
    };
    // Year "00" counts as a leap year, as 2000 was. Months 0 and 13 have a limit of 0 days, so
    // even day 1 is refused.
    const Case cases[] = {
        {"02", "23", "29", "Date cannot be > 28.\r\n"},
        {"02", "24", "29", ""},
        {"02", "00", "29", ""},
        {"04", "23", "31", "Date cannot be > 30.\r\n"},
        {"12", "23", "31", ""},
        {"00", "23", "5", "Date cannot be > 0.\r\n"},
        {"13", "23", "1", "Date cannot be > 0.\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.month) + "/" + c.year + " day " + c.day);
        LoggerSettings s;
        // The day is checked against the month and year held here, so they must be set before the
        // change is made.
        s.values.startTimeText = {c.year, c.month, "01", "00", "00", "00"};
        // A refused day returns the text to put back in the box; an accepted one returns nothing
        // and is stored as typed.
        const auto back = s.txtDate_Change(c.day);
        EXPECT_EQ(s.txtMsg, c.message);
        EXPECT_EQ(back.has_value(), *c.message != 0);
        EXPECT_EQ(s.values.startTimeText[2], *c.message ? QString("01") : QString(c.day));
    }
}

TEST_F(LoggerSettingsTest, AStoredDayBeyondTheStoredMonthIsLoggedAtTheLoad)
{
    storeText("SDLogStartTimeY", "23");
    storeText("SDLogStartTimeM", "02");
    storeText("SDLogStartTimeD", "29");
    auto l = open();
    EXPECT_EQ(l->settings.txtMsg, "Date cannot be > 28.\r\n");
    // The load reports the day but does not correct it.
    EXPECT_EQ(l->boxText("txtDate"), "29");

    // Typed later, and the month box checked when left.
    l->setBoxText("txtDate", "30");
    EXPECT_EQ(l->settings.txtMsg, "Date cannot be > 28.\r\nDate cannot be > 28.\r\n");
    // The box goes back to the text it held before, not to a valid day: 29 is itself beyond the 28
    // days of February 2023.
    EXPECT_EQ(l->boxText("txtDate"), "29");
    l->setBoxText("txtMon", "13");
    l->leaveBox("txtMon");
    // New messages go in front of the older ones, so the latest is found at the start.
    EXPECT_TRUE(l->settings.txtMsg.startsWith("Month cannot be > 12.\r\n"));
    EXPECT_EQ(l->boxText("txtMon"), "02");
    l->setBoxText("txtMon", "0");
    l->leaveBox("txtMon");
    EXPECT_TRUE(l->settings.txtMsg.startsWith("Month cannot be <= 0.\r\n"));
}

TEST_F(LoggerSettingsTest, TheExchangeModeIsPutBackOnEveryWayOut)
{
    shell().giProtocolID = 0;
    {
        auto l = open();
        EXPECT_TRUE(core().gbRdSDCard);
        l->Form_Activate();
        // The second activation must not take the logger's own mode 1 for the one to restore, or
        // the unload would leave 1 behind instead of 0.
        l->Form_Activate();
        EXPECT_EQ(shell().giProtocolID, 1);
        l->Form_Unload();
        EXPECT_EQ(shell().giProtocolID, 0);
        EXPECT_FALSE(core().gbRdSDCard);
    }
    // A window that goes without its Unload (program exit) restores the mode and saves.
    shell().giProtocolID = 0;
    {
        auto l = open();
        l->Form_Activate();
        l->setBoxText("txtRefTemp", "21");
    }
    // No Form_Unload was called in the block above; destroying the logger did the restoring and
    // saving.
    EXPECT_EQ(shell().giProtocolID, 0);
    EXPECT_FALSE(core().gbRdSDCard);
    EXPECT_EQ(stored("RedurRefTemp"), "21");
}

TEST_F(LoggerSettingsTest, AStoredDampingOfMinusOneIsKeptAndReported)
{
    storeText("CValueDamp", "-1");
    storeText("RedurLogInterval", "0");
    auto l = open();
    // The same -1 typed into the box would be replaced by the earlier value. From the store it is
    // kept and only reported.
    EXPECT_EQ(l->settings.values.CDamp, -1);
    EXPECT_EQ(l->settings.values.logInterval, 0);
    EXPECT_EQ(l->boxText("txtCDamp"), "-1");
    // The whole log text is compared, so the stored interval of 0 is kept without a message of its
    // own.
    EXPECT_EQ(l->settings.txtMsg, "Invalid C Damp value entered : -1");
}

TEST_F(LoggerSettingsTest, TheScalesAndAlarmLinesAreKeptAsADrawingModel)
{
    auto l = open();
    const LoggerDrawing& d = l->drawing;
    // The first five captions are fifths of the maximum 150, from 30 to 150. The next four are
    // fifths of 20, whose top caption "20" stands last.
    const std::array<QString, 13> captions = {"30", "60", "90", "120", "150", "4", "8", "12", "16", "", "0", "0", "20"};
    EXPECT_EQ(d.labVScale, captions);
    EXPECT_DOUBLE_EQ(d.usScale, 2000.0 / 150);
    EXPECT_DOUBLE_EQ(d.flowScale, 2.5);
    EXPECT_EQ(d.probeColours[2][0], 0x0080FFu);
    EXPECT_EQ(d.probeColours[3][3], 0x800080u);

    // Positions grow downwards, so a higher level gives a smaller number: level 0 lies at 2120,
    // and level 70 at 2000 - 933.3 + 120, about 1186.7.
    const auto y = [&](double level) { return 2000 - level * 2000.0 / 150 + 120; };
    const auto line = [](double at, uint32_t colour) { return DrawnLine{QLineF(0, at, 6000, at), colour}; };
    // Each alarm first blacks out the line of its old level (0), then draws its own.
    EXPECT_EQ(d.picUSeimens.lines, (std::vector<DrawnLine>{line(y(70), kYellow), line(y(0), kBlack), line(y(80), kRed)}));
    EXPECT_DOUBLE_EQ(d.labAlarm1.top, y(70) - kAlarmLabelHeight - 10);

    // A new Warning level paints the old line black.
    l->setBoxText("txtAlarm1", "100");
    l->leaveBox("txtAlarm1");
    // The yellow line at 70 is gone from the list because the black one took its place; the new
    // level then follows at the end.
    EXPECT_EQ(d.picUSeimens.lines, (std::vector<DrawnLine>{line(y(0), kBlack), line(y(80), kRed),
                                                           line(y(70), kBlack), line(y(100), kYellow)}));
    EXPECT_EQ(d.labAlarm1.caption, "100");

    // A larger maximum clears the picture and draws both lines at the new scale.
    l->cboUSMax_Click(UsMaxEntries().indexOf("400"));
    EXPECT_EQ(d.labVScale[4], "400");
    EXPECT_DOUBLE_EQ(d.usScale, 5);
    // At 2000 / 400 = 5 per unit, level 80 lies at 2000 - 400 + 120 = 1720. The red line is drawn
    // after the yellow one and so comes last.
    EXPECT_EQ(d.picUSeimens.lines.back(), line(2000 - 80 * 5 + 120, kRed));
}
