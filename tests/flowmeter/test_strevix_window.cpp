// The flow transmitter window's rules against the simulated unit over the serial line: what
// opening reads and shows, the row writes (clock, date, reset time, maximum interval, modes,
// volume) with their checks and failures, the totaliser clearing, the connection types that
// restrict the window, the key filter and the totaliser log with its timer.

#include "TestPaths.h"
#include "FlowUnitFixture.h"
#include "flowmeter/FlowClockWrites.h"
#include "flowmeter/StrevixMLogic.h"
#include "unlockguard.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vz;
using vz::sim::Fault;
using Row = StrevixMLogic::Row;

namespace {

// Modbus RTU frames: unit 1, function 06 (write one register), register 0x0064 = 100, the value,
// then the CRC. 0x0100 in register 100 pauses the unit and 0 lets it run again, so a sequence that
// pauses and then gives up has to send the second frame.
const QString kPause = QStringLiteral("01 06 00 64 01 00 C9 85");
const QString kRun = QStringLiteral("01 06 00 64 00 00 C8 15");

// An unreadable file yields the text <missing>, so a comparison with it fails visibly instead of
// passing for an empty file.
QString fileContents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QStringLiteral("<missing>");
}

// True when `wanted` appear in `frames` in this order (other frames may lie between them).
bool inOrder(const QStringList& frames, const QStringList& wanted)
{
    // The search resumes one place past the last match, so a frame listed twice in wanted needs
    // two separate occurrences. indexOf gives -1 when nothing is left, which ends the check at
    // once.
    qsizetype at = 0;
    for (const QString& w : wanted) {
        at = frames.indexOf(w, at);
        if (at < 0)
            return false;
        ++at;
    }
    return true;
}

// Each test gets its own window logic and a simulated unit that it opens itself, so registers can
// be changed before the first read. The connection type and the table of open forms live in the
// shared shell, outside the fixture, hence the reset both before and after each test. The total
// unit is set in the constructor alone, which undoes a test that switched to litres.
class StrevixTest : public test::FlowUnitFixture {
protected:
    StrevixTest()
    {
        shell().gbyCommType = 0;
        shell().gFormOpen.fill(0);
        SetTotalUnit(0);  // cubic metres, as the program sets it at start
    }
    ~StrevixTest() override
    {
        shell().gbyCommType = 0;
        shell().gFormOpen.fill(0);
    }

    // The unit with the image as shipped (or changed by the test), its clock at unitTime.
    sim::FlowRecordBehaviour& open(const sim::RegisterImage& image = test::flowTransmitterImage())
    {
        // A call replaces the unlock pointer with the behaviour attached to the unit just opened.
        // Tests that open a unit per case must therefore use unlock after open(), not keep an
        // earlier pointer.
        sim::FlowRecordBehaviour& record = openFlowUnit(image);
        unlock = &line.unit->addBehaviour<sim::UnlockBehaviour>();
        return record;
    }
    // Loads and activates the window as the program does.
    void load()
    {
        // Load reads the rows and activation reads the low level, so the order decides the order
        // of requests on the wire. Tests that need the rows alone call Form_Load by itself.
        logic.Form_Load();
        logic.Form_Activate();
    }
    const StrevixRow& row(int i) const { return logic.controls().rows[size_t(i)]; }
    // The user types text into a row and leaves it.
    void enter(int i, const QString& text, int listIndex = -1)
    {
        // Change records the new text and Validate does the checking and writing, as leaving the
        // field would. A listIndex of -1 stands for typed text that picks no list entry.
        logic.cboParameter_Change(i, text, listIndex);
        logic.cboParameter_Validate(i);
    }
    // Take line.wire().size() before an action and pass it here to get just the requests that
    // action caused.
    QStringList wireSince(qsizetype from) const { return line.wire().mid(from); }

    // Null until open() has run; the behaviour belongs to the simulated unit, so nothing here
    // deletes it.
    sim::UnlockBehaviour* unlock = nullptr;
    StrevixMLogic logic;
};

}  // namespace

TEST_F(StrevixTest, OpeningReadsTheRowsThenActivationReadsLowLevelAndLeavingRowsSendsNothing)
{
    open();
    load();
    // Function 03 reads, in row order: 93 for the modes, 92 for the reset mode, four registers
    // from 2011 for the volume, 2514 down to 2512 for the reset time, four from 2000 for the
    // maximum interval, and 12 for the low level. Six rows need no second read of 93, since it
    // carries both the totaliser and the maximum interval switch. The exact comparison also
    // catches extra requests.
    EXPECT_EQ(line.wire(), (QStringList{"01 03 00 5D 00 01 15 D8", "01 03 00 5C 00 01 44 18", "01 03 07 DB 00 04 35 46",
                                        "01 03 09 D2 00 01 27 AF", "01 03 09 D1 00 01 D7 AF", "01 03 09 D0 00 01 86 6F",
                                        "01 03 07 D0 00 04 44 84", "01 03 00 0C 00 01 44 09"}));
    const QStringList texts = {"Enable", "Vol-Time", "3.1250", "06:30:00", "Enable", "01:15:00"};
    for (int i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(row(i).text, texts[i]);
        EXPECT_EQ(row(i).colour, kStrevixGreen);
        EXPECT_TRUE(row(i).visible);
        EXPECT_TRUE(row(i).enabled);
    }
    EXPECT_EQ(row(Row::Volume).caption, "Vol(CM):");
    // The last value keeps the unit's raw count, not the shown text: 31250 steps of 0.0001 cubic
    // metres read as 3.1250. Later comparisons use this count.
    EXPECT_EQ(logic.lastValue(Row::Volume), "31250");
    // An open window stores its own number at its index in the table, and 0 means closed.
    EXPECT_EQ(shell().gFormOpen[46], 46);
    EXPECT_TRUE(logic.lowLevel().read);
    EXPECT_EQ(logic.lowLevel().mm, 2000);
    EXPECT_FALSE(logic.controls().clockFrameVisible);

    // Tabbing through the rows: every row was changed by the reads, none differs from the unit.
    const qsizetype before = line.wire().size();
    // Validate without a preceding edit must find each row equal to its last value. Otherwise
    // merely tabbing through the window would write to the unit.
    for (int i = 0; i < StrevixMLogic::kRowCount; ++i)
        logic.cboParameter_Validate(i);
    EXPECT_EQ(wireSince(before), QStringList());

    // Unload closes the window's entry.
    logic.Form_Unload();
    EXPECT_EQ(shell().gFormOpen[46], 0);
}

TEST_F(StrevixTest, ModesShowAndEnableTheirRows)
{
    struct Case {
        quint16 totalMode, resetMode;
        bool volumeEnabled, timeEnabled, maxTimeEnabled, totalRowsVisible;
    };
    // In register 93 bit 0 turns the totaliser on and bit 2 the maximum interval, so 0x0005 is
    // both. Register 92 runs 0 to 3: 1 enables the volume row, 2 the time row, 3 both. The last
    // case has bit 0 clear: the rows are hidden, yet their enabled state still follows the other
    // settings.
    for (const Case& c : {Case{0x0005, 3, true, true, true, true}, Case{0x0001, 2, false, true, false, true},
                          Case{0x0001, 1, true, false, false, true}, Case{0x0005, 0, false, false, true, true},
                          Case{0x0004, 3, true, true, true, false}}) {
        SCOPED_TRACE(QStringLiteral("93=%1 92=%2").arg(c.totalMode).arg(c.resetMode).toStdString());
        sim::RegisterImage image = test::flowTransmitterImage();
        image.setValue(93, c.totalMode);
        image.setValue(92, c.resetMode);
        open(image);
        // A new window object per case keeps the row states of the previous case out of this one.
        // Form_Load is enough, as activation plays no part in these states.
        StrevixMLogic fresh;
        fresh.Form_Load();
        const auto& rows = fresh.controls().rows;
        EXPECT_EQ(rows[Row::Volume].enabled, c.volumeEnabled);
        EXPECT_EQ(rows[Row::ResetTime].enabled, c.timeEnabled);
        EXPECT_EQ(rows[Row::MaxTime].enabled, c.maxTimeEnabled);
        for (int i = Row::ResetMode; i <= Row::MaxTime; ++i)
            EXPECT_EQ(rows[size_t(i)].visible, c.totalRowsVisible) << i;
        EXPECT_EQ(rows[Row::TotalMode].text, c.totalMode & 1 ? "Enable" : "Disable");
    }
}

// Follows one clock write from end to end. The write is guarded: pause, unlock through register
// 101, read 101 back to see that the unit is ready, write the values, then store.
TEST_F(StrevixTest, DateRowWritesThroughPauseUnlockReadyCheckAndStore)
{
    open();
    load();
    const qsizetype before = line.wire().size();
    enter(Row::ClockDate, QStringLiteral("15/06/23"));
    // The entry is day/month/year but goes out year first, each part in BCD: 0x0023 to 2506,
    // 0x0006 to 2504, 0x0015 to 2503. The last frame puts 0x210A into register 100, which is the
    // store.
    EXPECT_TRUE(inOrder(wireSince(before), {kPause, "01 06 00 65 3C 5A 08 EE", "01 03 00 65 00 01 94 15",
                                            "01 06 09 CA 00 23 EB B1", "01 06 09 C8 00 06 8B AA",
                                            "01 06 09 C7 00 15 FA 64", "01 06 00 64 21 0A 50 42"}))
        << wireSince(before).join('|').toStdString();
    // No run frame follows on success; the separate run command belongs to the failure path.
    EXPECT_EQ(wireSince(before).last(), "01 06 00 64 21 0A 50 42") << "the store ends a successful sequence";
    EXPECT_EQ(panel(), "Updating of Date was successful.");
    EXPECT_EQ(row(Row::ClockDate).colour, kStrevixGreen);
    EXPECT_EQ(logic.lastValue(Row::ClockDate), "15/06/23");

    // The unit took the date: a later clock read shows it.
    logic.cmdClockSet_Click();
    // The button is a toggle: the first click shows the frame and reads the clock, the second
    // hides it again. The time still reads 23:05:09, so writing the date left it alone.
    EXPECT_TRUE(logic.controls().clockFrameVisible);
    EXPECT_EQ(logic.controls().clockSetCaption, "Hide Clock");
    EXPECT_EQ(row(Row::ClockDate).text, "15/06/23");
    EXPECT_EQ(row(Row::ClockTime).text, "23:05:09");
    logic.cmdClockSet_Click();
    EXPECT_FALSE(logic.controls().clockFrameVisible);
    EXPECT_EQ(logic.controls().clockSetCaption, "Clock Set");
}

TEST_F(StrevixTest, TimeRowsWriteTheirRegistersInReverseOrder)
{
    struct Case {
        int row;
        QString entry, shown;
        QStringList writes;  // the three value writes, then the store
    };
    // Hours go first, to the highest address: 7:5:9 sends 7 to 2514, 5 to 2513 and 9 to 2512. The
    // encodings differ: the maximum interval is plain binary, so 30 minutes go out as 0x1E, while
    // 59 minutes of the clock go out in BCD as 0x59. Single digits are accepted and shown padded.
    for (const Case& c : {Case{Row::ResetTime, "7:5:9", "07:05:09", {"01 06 09 D2 00 07 6B AD", "01 06 09 D1 00 05 1A 6C", "01 06 09 D0 00 09 4B A9"}},
                          Case{Row::MaxTime, "01:30:00", "01:30:00", {"01 06 07 D2 00 01 E9 47", "01 06 07 D1 00 1E 58 8F", "01 06 07 D0 00 00 89 47"}},
                          Case{Row::ClockTime, "23:59:05", "23:59:05", {"01 06 09 C6 00 23 2B B2", "01 06 09 C5 00 59 5A 51", "01 06 09 C4 00 05 0B A8"}}}) {
        SCOPED_TRACE(c.entry.toStdString());
        open();
        StrevixMLogic fresh;
        fresh.Form_Load();
        const qsizetype before = line.wire().size();
        fresh.cboParameter_Change(c.row, c.entry, -1);
        fresh.cboParameter_Validate(c.row);
        EXPECT_TRUE(inOrder(wireSince(before), c.writes + QStringList{"01 06 00 64 21 0A 50 42"}))
            << wireSince(before).join('|').toStdString();
        EXPECT_EQ(panel(), "Updating of Time was successful.");
        EXPECT_EQ(fresh.controls().rows[size_t(c.row)].text, c.shown);
        EXPECT_EQ(fresh.controls().rows[size_t(c.row)].colour, kStrevixGreen);
    }
    EXPECT_EQ(line.unit->image().value(2002), 1) << "binary, not BCD";
}

// Once the unit is paused, each way of giving up must still send the run frame, or the unit would
// stay stopped. The three cases break the sequence at the unlock write, at the readiness state and
// at the readiness read.
TEST_F(StrevixTest, AClockWriteThatFailsAfterThePauseLetsTheUnitRunAndEndsWithTheFailureText)
{
    struct Case {
        const char* what;
        // A function rather than a ready-made fault, because unlock is valid only after open() has
        // run for the case.
        std::function<void()> fault;
        QString ending;
    };
    // Register 101 serves both steps: function 06 to it is the unlock and function 03 the ready
    // check, so the function filter selects which one goes unanswered.
    const Case cases[] = {
        {"unlock write silent", [this] { line.sim.faults().add(Fault::silence().at(101).onFunction(6)); },
         "UnLock Data Failed.Updating of Time failed.0"},
        {"never ready", [this] { unlock->setNeverReady(true); },
         "Device is Not Ready for clock initialisation.Updating of Time failed.0"},
        {"ready check silent", [this] { line.sim.faults().add(Fault::silence().at(101).onFunction(3)); },
         "Check Device Status Failed.Updating of Time failed.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        StrevixMLogic fresh;
        fresh.Form_Load();
        // Showing the clock frame reads the clock while the line still answers. That gives the row
        // a unit value, 23:05:09, to fall back on after the failure.
        fresh.cmdClockSet_Click();
        c.fault();
        const qsizetype before = line.wire().size();
        fresh.cboParameter_Change(Row::ClockTime, QStringLiteral("10:20:30"), -1);
        fresh.cboParameter_Validate(Row::ClockTime);
        const QStringList sent = wireSince(before);
        // The reason comes first and the general failure text is appended to it, so the panel
        // tells at which step the write stopped.
        EXPECT_EQ(panel(), c.ending);
        EXPECT_TRUE(inOrder(sent, {kPause, "01 06 00 65 3C 5A 08 EE", kRun})) << sent.join('|').toStdString();
        // None of the clock and date registers may be touched when the unit was not unlocked or
        // not ready.
        for (const auto& [address, value] : line.writes())
            EXPECT_FALSE(address >= 2500 && address <= 2506) << address;
        // The row goes red and shows what the unit had.
        EXPECT_EQ(fresh.controls().rows[Row::ClockTime].colour, kStrevixRed);
        EXPECT_EQ(fresh.controls().rows[Row::ClockTime].text, "23:05:09");
        // The fault would otherwise silence register 101 in the next case as well.
        line.sim.faults().clear();
    }
}

TEST_F(StrevixTest, EntriesFailingTheirChecksSendNothing)
{
    open();
    load();
    struct Case {
        int row;
        QString entry, text;
    };
    // The upper limit on hours depends on the row: 24 is allowed for the maximum interval, so the
    // test needs 25 to be refused. The volume 1:5 uses a mark that the key filter lets through for
    // times, so the row itself has to reject it.
    for (const Case& c : {Case{Row::ClockDate, "15/06", "Date entered must be dd/mm/yy.Updating of Date failed.0"},
                          Case{Row::ClockDate, "15/13/23", "Month entered must be <= 12.Updating of Date failed.0"},
                          Case{Row::MaxTime, "25:00:00", "Hours entered must be <= 24.Updating of Time failed.0"},
                          Case{Row::ResetTime, "06:60:00", "Minutes entered must be <= 59.Updating of Time failed.0"},
                          Case{Row::Volume, "99999999999999", "Vol must be <= 9999999999999.9000CM"},
                          Case{Row::Volume, "", "Vol must be a number."}, Case{Row::Volume, "1:5", "Vol must be a number."}}) {
        SCOPED_TRACE(c.entry.toStdString());
        const qsizetype before = line.wire().size();
        enter(c.row, c.entry);
        EXPECT_EQ(panel(), c.text);
        EXPECT_EQ(wireSince(before), QStringList());
        EXPECT_EQ(row(c.row).colour, kStrevixRed);
        EXPECT_NE(row(c.row).text, c.entry) << "the last value is shown again";
    }
}

// Tests the conversion without a unit. The three results come in write order, so 31/12/16 gives
// year 0x16, month 0x12, day 0x31 when BCD is asked for, and 01:30:00 as a length gives plain 1,
// 30, 0.
TEST(StrevixClockEntry, NumbersInWriteOrderAndTheirBcd)
{
    using enum ClockEntry;
    struct Case {
        QString entry;
        ClockEntry kind;
        bool bcd;
        std::array<int32_t, 3> values;
    };
    // The accepted edges: 24:00:00 is valid as a length, though not as a time of day, and 29/02/00
    // passes because year 00 counts as a leap year.
    for (const Case& c : {Case{"31/12/16", Date, true, {0x16, 0x12, 0x31}}, Case{"01:30:00", Length, false, {1, 30, 0}},
                          Case{"24:00:00", Length, false, {24, 0, 0}}, Case{"23:59:59", TimeOfDay, true, {0x23, 0x59, 0x59}},
                          Case{"00:00:00", TimeOfDay, true, {0, 0, 0}}, Case{"29/02/24", Date, true, {0x24, 0x02, 0x29}},
                          Case{"29/02/00", Date, true, {0, 0x02, 0x29}}, Case{"30/04/25", Date, true, {0x25, 0x04, 0x30}},
                          Case{"1/1/99", Date, true, {0x99, 1, 1}}}) {
        SCOPED_TRACE(c.entry.toStdString());
        const auto values = ClockEntryValues(c.entry, c.kind, c.bcd);
        // An entry that is refused gives no values, so this must hold before the result is
        // dereferenced.
        ASSERT_TRUE(values);
        EXPECT_EQ(*values, c.values);
    }
    // The registers name the kind: only the maximum interval is a length.
    EXPECT_EQ(ClockEntryOf(RegClockSet, false), TimeOfDay);
    // The reset time is a time of day like the clock and so stops at 23:59:59. The date starts
    // three registers after the clock setting, and there the flag selects the date.
    EXPECT_EQ(ClockEntryOf(RegResetTime, false), TimeOfDay);
    EXPECT_EQ(ClockEntryOf(RegMaxInterval, false), Length);
    EXPECT_EQ(ClockEntryOf(RegClockSet + 3, true), Date);
}

// Times of day past 23:59:59, dates that do not exist and parts that are not whole numbers
// (never rounded or cut to their leading digits) are refused before anything is sent:
// the window's row goes red and shows the unit's value again, devsim sees no request, and the
// unit's clock registers keep what they held.
TEST_F(StrevixTest, ClockTimesAndDatesThatDoNotExistSendNothing)
{
    open();
    load();
    logic.cmdClockSet_Click();  // the clock frame, read from the unit
    ASSERT_EQ(row(Row::ClockTime).text, "23:05:09");
    struct Case {
        int row;
        QString entry, text;
    };
    const QString time = QStringLiteral("Updating of Time failed.0");
    const QString date = QStringLiteral("Updating of Date failed.0");
    // The limit is checked before wholeness: 23.5 hours exceeds 23 and gets the limit text, while
    // 2.5 is within it and is told to be whole. The month is checked before the day, since the
    // day's limit depends on it: 0/0/0 complains about the month. 31/02/16 is measured against 29
    // because 2016 is a leap year, 29/02/23 against 28.
    const Case cases[] = {
        {Row::ClockTime, "24:30:00", "Hours entered must be <= 23." + time},
        {Row::ClockTime, "24:00:00", "Hours entered must be <= 23." + time},
        {Row::ClockTime, "25:00:00", "Hours entered must be <= 23." + time},
        {Row::ClockTime, "23.5:00:00", "Hours entered must be <= 23." + time},
        {Row::ClockTime, "2.5:0.5:59", "Hours entered must be a whole number." + time},
        {Row::ClockTime, "12:30:1,5", "Seconds entered must be a whole number." + time},
        {Row::ClockTime, "12:59.5:00", "Minutes entered must be <= 59." + time},
        {Row::ClockTime, "12:00:60", "Seconds entered must be <= 59." + time},
        {Row::ResetTime, "24:00:00", "Hours entered must be <= 23." + time},
        {Row::ResetTime, "99:00:00", "Hours entered must be <= 23." + time},
        {Row::ClockDate, "31/02/16", "Day entered must be <= 29." + date},
        {Row::ClockDate, "29/02/23", "Day entered must be <= 28." + date},
        {Row::ClockDate, "31/04/24", "Day entered must be <= 30." + date},
        {Row::ClockDate, "00/05/24", "Day entered must be >= 1." + date},
        {Row::ClockDate, "15/00/24", "Month entered must be >= 1." + date},
        {Row::ClockDate, "0/0/0", "Month entered must be >= 1." + date},
        {Row::ClockDate, "15/06/100", "Year entered must be <= 99." + date},
        {Row::ClockDate, "15/6abc/23", "Month entered must be a whole number." + date},
        // A part is never cut to its leading digits, not even to be told a limit.
        {Row::ClockDate, "15/13abc/23", "Month entered must be a whole number." + date},
        {Row::ClockDate, "32abc/06/23", "Day entered must be a whole number." + date},
        {Row::ClockDate, "1,5/06/23", "Day entered must be a whole number." + date},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        const QString before = row(c.row).text;
        // With the log emptied, line.wire() holds just what this entry sends, and an empty list
        // proves the refusal came before the pause frame.
        line.sim.log().clear();
        enter(c.row, c.entry);
        EXPECT_EQ(panel(), c.text);
        EXPECT_EQ(line.wire(), QStringList());
        EXPECT_EQ(row(c.row).colour, kStrevixRed);
        EXPECT_EQ(row(c.row).text, before) << "the unit's value is shown again";
    }
    // Checked against the shipped image after all the cases, so a write by any one of them would
    // show here.
    for (int reg : {2500, 2501, 2502, 2503, 2504, 2506, 2512, 2513, 2514})
        EXPECT_EQ(line.unit->image().value(quint16(reg)), test::flowTransmitterImage().value(quint16(reg))) << reg;
}

TEST_F(StrevixTest, ModeRowsWriteTheirBitsAndReadWhatTheyEnable)
{
    open();
    load();
    // Max interval off: bit 2 cleared, bit 0 kept; row 5 disabled.
    qsizetype before = line.wire().size();
    enter(Row::MaxInterval, QStringLiteral("Disable"), 0);
    // Register 93 is read again before the write because it is shared with the totaliser switch:
    // the unit's 0x0005 becomes 0x0001, not 0.
    EXPECT_TRUE(inOrder(wireSince(before), {"01 03 00 5D 00 01 15 D8", "01 06 00 5D 00 01 D9 D8"}));
    EXPECT_EQ(panel(), "Change of Max Interval status was successful.");
    EXPECT_FALSE(row(Row::MaxTime).enabled);

    // Reset mode Time: row 3 enabled and read, row 2 disabled.
    before = line.wire().size();
    enter(Row::ResetMode, QStringLiteral("Time"), 2);
    // Enabling the time row triggers a read of its registers, starting at 2514, so that it shows
    // the unit's value at once.
    EXPECT_TRUE(inOrder(wireSince(before), {"01 06 00 5C 00 02 C8 19", "01 03 09 D2 00 01 27 AF"}));
    EXPECT_EQ(panel(), "Change of Reset Mode was successful.");
    EXPECT_FALSE(row(Row::Volume).enabled);
    EXPECT_TRUE(row(Row::ResetTime).enabled);

    // Totaliser off: rows 1 to 5 hidden.
    enter(Row::TotalMode, QStringLiteral("Disable"), 0);
    // Bit 2 was already cleared above, so dropping bit 0 takes the register from 1 to 0.
    EXPECT_EQ(line.unit->image().value(93), 0x0000);
    for (int i = Row::ResetMode; i <= Row::MaxTime; ++i)
        EXPECT_FALSE(row(i).visible) << i;

    // Typed text that names no entry is refused; nothing is written.
    before = line.wire().size();
    // The digits could be typed, since the key filter passes them, but with list index -1 they
    // select no mode. The row returns to the entry the unit holds.
    enter(Row::TotalMode, QStringLiteral("12"));
    EXPECT_EQ(wireSince(before), QStringList());
    EXPECT_EQ(row(Row::TotalMode).text, "Disable");
}

TEST_F(StrevixTest, VolumeRowComparesLikeWithLikeAndWritesInTheTotalUnit)
{
    SetTotalUnit(2);  // litres
    sim::RegisterImage image = test::flowTransmitterImage();
    // The volume spans 2011 to 2014 with the low word last. One count is a tenth of a litre, so
    // 2500 shows as 250.0.
    image.setValue(2014, 2500);
    open(image);
    load();
    EXPECT_EQ(row(Row::Volume).text, "250.0");
    EXPECT_EQ(row(Row::Volume).caption, "Vol(L):");
    qsizetype before = line.wire().size();
    // A decimal comma is taken as a point, and the comparison is made on the count: 250,0 becomes
    // 2500, equal to the last value, so nothing is sent.
    enter(Row::Volume, QStringLiteral("250,0"));
    EXPECT_EQ(wireSince(before), QStringList()) << "an untouched volume is not written again";

    // "12,5" is 12.5 L: 125 in the unit; the same value with "." is then no change.
    before = line.wire().size();
    enter(Row::Volume, QStringLiteral("12,5"));
    // Four writes from the high word down to the low one, 12.5 L being 125 = 0x7D in 2014. The
    // comparison is exact: unlike the clock, the volume is written with no pause, unlock or store
    // around it.
    EXPECT_EQ(wireSince(before), (QStringList{"01 06 07 DB 00 00 F8 85", "01 06 07 DC 00 00 49 44",
                                              "01 06 07 DD 00 00 18 84", "01 06 07 DE 00 7D 28 A5"}));
    EXPECT_EQ(row(Row::Volume).text, "12.5");
    EXPECT_EQ(logic.lastValue(Row::Volume), "125");
    before = line.wire().size();
    enter(Row::Volume, QStringLiteral("12.5"));
    EXPECT_EQ(wireSince(before), QStringList());
}

TEST_F(StrevixTest, ClearingATotaliserPausesWritesEightZerosAndRuns)
{
    sim::FlowRecordBehaviour& record = open();
    load();
    // Kept to show that clearing one totaliser leaves the other as it was, and later that a failed
    // clear changes nothing.
    const quint64 resettable = record.totaliserRst();
    const qsizetype before = line.wire().size();
    logic.cmdClrTotM_Click();
    QStringList zeros;
    // Eight single writes to consecutive registers, 2555 to 2562. The unit is paused around them
    // and must be let run afterwards.
    for (const char* frame : {"01 06 09 FB 00 00 FB A7", "01 06 09 FC 00 00 4A 66", "01 06 09 FD 00 00 1B A6",
                              "01 06 09 FE 00 00 EB A6", "01 06 09 FF 00 00 BA 66", "01 06 0A 00 00 00 8A 12",
                              "01 06 0A 01 00 00 DB D2", "01 06 0A 02 00 00 2B D2"})
        zeros << QString::fromLatin1(frame);
    const QStringList sent = wireSince(before);
    EXPECT_TRUE(inOrder(sent, QStringList{kPause} + zeros + QStringList{kRun})) << sent.join('|').toStdString();
    EXPECT_EQ(panel(), "Clear Totaliser M was successful.");
    EXPECT_EQ(record.totaliserMst(), 0u);
    EXPECT_EQ(record.totaliserRst(), resettable);

    // A unit that does not answer: nothing cleared, the failure stays on the panel.
    line.sim.faults().add(Fault::silence());
    // The other clear button is used here. Silence without an address covers every request, so the
    // sequence fails from its start.
    logic.cmdClrTot_Click();
    EXPECT_EQ(panel(), "Clear Totaliser failed.");
    EXPECT_EQ(record.totaliserRst(), resettable);

    // The line has to answer again, or the last button would fail like the one before it.
    line.sim.faults().clear();
    logic.cmdEnableResetTime_Click();
    EXPECT_EQ(panel(), "Enable Reset Time was successful.");
    EXPECT_EQ(line.unit->image().value(2510), 7);
}

TEST_F(StrevixTest, ASilentUnitLeavesRedRowsAndNoHang)
{
    open();
    // Set before load(), so that even the first reads go unanswered and the rows never receive a
    // unit value.
    line.sim.faults().add(Fault::silence());
    load();
    EXPECT_EQ(row(Row::TotalMode).text, "Disable");
    EXPECT_EQ(row(Row::TotalMode).colour, kStrevixRed);
    EXPECT_TRUE(history().join('|').contains("Reading of Total Mode failed. Error"));
    // The low level is read last, on activation, so its failure is the one left on the panel; the
    // row failures have to be looked up in the history.
    EXPECT_TRUE(panel().endsWith("Read low level failed."));
    // A double click on the clock row asks the unit for its current time. Its failure must also
    // end cleanly, with the buttons usable again.
    logic.cboParameter_DblClick(Row::ClockTime);
    EXPECT_EQ(row(Row::ClockTime).colour, kStrevixRed);
    EXPECT_EQ(panel(), "Requesting current time...Read current time failed.");
    EXPECT_TRUE(logic.controls().enabled(StrevixCommand::ReadAll)) << "the buttons come back";
}

// Type 4 is HART and type 5 the link server. Both lose the commands for clearing, clock and
// logging, but they differ in whether a reset mode with a time may be written.
TEST_F(StrevixTest, HartAndTheLinkServerRestrictTheWindow)
{
    open();
    logic.Form_Load();
    for (uint8_t type : {uint8_t(4), uint8_t(5)}) {
        SCOPED_TRACE(int(type));
        shell().gbyCommType = type;
        // The restrictions are applied on activation, so a changed connection type takes effect
        // after leaving the window and coming back.
        logic.Form_Deactivate();
        logic.Form_Activate();
        const StrevixControls& c = logic.controls();
        for (StrevixCommand cmd : {StrevixCommand::EnableResetTime, StrevixCommand::ClrTot, StrevixCommand::ClrTotM,
                                   StrevixCommand::ClockSet, StrevixCommand::Log})
            EXPECT_FALSE(c.enabled(cmd)) << int(cmd);
        EXPECT_TRUE(c.enabled(StrevixCommand::ReadAll));
        EXPECT_TRUE(c.enabled(StrevixCommand::FlowMax));
        EXPECT_FALSE(row(Row::ResetTime).visible);
    }
    // Over HART a reset mode with a time is refused; over the link server it is written.
    shell().gbyCommType = 4;
    // Vol-Time is what the row already shows, yet it is refused with a text, so the HART check
    // comes ahead of the test for an unchanged value.
    enter(Row::ResetMode, QStringLiteral("Vol-Time"), 3);
    EXPECT_EQ(panel(), "Reset Time is under construction.");
    enter(Row::ResetMode, QStringLiteral("Time"), 2);
    EXPECT_EQ(panel(), "Reset Time is under construction.");
    EXPECT_EQ(row(Row::ResetMode).text, "Vol-Time");
    shell().gbyCommType = 5;
    enter(Row::ResetMode, QStringLiteral("Time"), 2);
    EXPECT_TRUE(history().contains("Changing Reset Mode..."));
}

TEST(StrevixKeys, TheFilterPassesDigitsTimeAndDateMarksOnly)
{
    struct Case {
        QChar typed;
        StrevixKey::Action action;
        QChar result;
    };
    // A comma is turned into a point, so the text has one decimal mark. Backspace (8) must pass or
    // typing could not be corrected, Enter (13) moves on to the next control, and the minus sign
    // is dropped, which keeps negative entries out.
    for (const Case& c : {Case{'7', StrevixKey::Pass, '7'}, Case{':', StrevixKey::Pass, ':'}, Case{'/', StrevixKey::Pass, '/'},
                          Case{'.', StrevixKey::Pass, '.'}, Case{',', StrevixKey::Pass, '.'}, Case{QChar(8), StrevixKey::Pass, QChar(8)},
                          Case{'a', StrevixKey::Drop, QChar()}, Case{'-', StrevixKey::Drop, QChar()},
                          Case{QChar(13), StrevixKey::NextControl, QChar()}}) {
        SCOPED_TRACE(int(c.typed.unicode()));
        const StrevixKey k = StrevixKeyPress(c.typed);
        EXPECT_EQ(k.action, c.action);
        EXPECT_EQ(k.character, c.result);
    }
}

TEST_F(StrevixTest, TheLogWritesItsRecordsAndNumbersThemAgainAfterEachActivation)
{
    QTemporaryDir dir;
    open();
    load();
    test::ScopedPrompts prompts;
    // The name is given without an extension; the log adds .xls, which is the file compared at the
    // end.
    prompts.expectOpenFile(dir.filePath("flow"));
    logic.togLog_Click(true);
    EXPECT_TRUE(logic.controls().logPressed);
    EXPECT_EQ(logic.controls().logCaption, "Logging Totaliser...");
    EXPECT_TRUE(logic.logTimer().isActive());
    EXPECT_EQ(logic.logTimer().interval(), core().glPollInterval);

    // The timer's handler is called directly, so the test does not wait for the poll interval. The
    // unit's clock is moved on by a second between records to keep the output repeatable.
    logic.tmrLog_Timer();
    unitTime = unitTime.addSecs(1);
    logic.tmrLog_Timer();
    EXPECT_EQ(panel(), "Logging Totaliser 2...");
    // Leaving the window pauses the timer; coming back numbers from 1 again.
    logic.Form_Deactivate();
    EXPECT_FALSE(logic.logTimer().isActive());
    logic.Form_Activate();
    EXPECT_TRUE(logic.logTimer().isActive());
    unitTime = unitTime.addSecs(1);
    logic.tmrLog_Timer();
    // Unloading ends the log, which must happen before the file is compared as a whole.
    logic.Form_Unload();
    EXPECT_FALSE(logic.logTimer().isActive());
    EXPECT_FALSE(logic.log().isLogging());

    QFile golden(vzTestPath(VZ_FLOWMETER_GOLDEN_DIR "/window_totaliser_log.xls"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(fileContents(dir.filePath("flow.xls")), QString::fromLatin1(golden.readAll()));
}

TEST_F(StrevixTest, ALogThatCannotStartLetsTheToggleGo)
{
    open();
    load();
    struct Case {
        QString chosen, text;
    };
    // An empty name is a cancelled file dialog; the other path lies in a folder that does not
    // exist, so the open itself fails. Both must release the button and leave the timer stopped,
    // and the second round shows that the toggle can be pressed again after a failure.
    for (const Case& c : {Case{QString(), "You didn't select Log file."},
                          Case{QStringLiteral("/nonexistent-folder/flow"), "Open file to log data failed."}}) {
        test::ScopedPrompts prompts;
        prompts.expectOpenFile(c.chosen);
        logic.togLog_Click(true);
        EXPECT_EQ(panel(), c.text);
        EXPECT_FALSE(logic.controls().logPressed);
        EXPECT_EQ(logic.controls().logCaption, "Log Totaliser");
        EXPECT_FALSE(logic.logTimer().isActive());
    }
}
