// Entry rules of the vessel window: parameter slots with their writes, grid texts, colours,
// cell limits and commits, and the curve.

#include "tables/VesselEntry.h"
#include "tables/VolumeUnits.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

using namespace vz::tables;

namespace {

// Baseline state whose values already satisfy the slot rules. Lengths are whole mm. Slots 0 and 1
// repeat LowLevel and HiLevel, h2 (slot 2) is exactly LowLevel - h3 = 5000 - 1000 = 4000, and h3
// (slot 3) equals HiLevel. Several limits are therefore met with nothing to spare, so a change of
// 1 mm is enough to cross them.
VesselState Span(int16_t id = kCylinder)
{
    VesselState s;
    s.VesselID = id;
    s.LowLevel = 5000;
    s.HiLevel = 1000;
    s.ParamValue = {5000, 1000, 4000, 1000, 2000, 3000, 0};
    s.UnitFactor = 1;
    return s;
}

// Stands in for the instrument: it records register and value pairs in call order and replies with
// a preset answer.
struct Writes {
    bool answer = true;
    std::vector<std::pair<int, int>> sent;
    // The lambda holds a pointer to this object, so the Writes must stay alive and in place while
    // the writer is used. A write is recorded before the answer is returned, so one that goes
    // unanswered still shows up in `sent`.
    RegisterWriter writer()
    {
        return [this](int reg, int value) {
            sent.emplace_back(reg, value);
            return answer;
        };
    }
};

// One entry into one slot. An accepted entry can have an empty `sent`: h2 and h3 are taken into
// the state without any register write.
struct SlotCase {
    const char* name;
    int16_t shape;
    int index;
    double value;
    bool enabled;
    bool ok;
    const char* message;
    std::vector<std::pair<int, int>> sent;
};

// The cases sit on the edges of the rules as applied to Span(). For example, h3 = 1000 equals
// HiLevel and passes while 1001 is refused, and h2 = 3999 is refused because LowLevel - h3 is
// 4000.
class SlotEntry : public ::testing::TestWithParam<SlotCase> {};

TEST_P(SlotEntry, ChecksAndWrites)
{
    const SlotCase& c = GetParam();
    VesselState s = Span(c.shape);
    const VesselState before = s;
    Writes w;
    // All cases pass `enabled` as true, so this checks the rules alone; what a clear flag does to
    // the neighbouring slots is covered by the follow-up tests below.
    const SlotEntryResult r = EnterSlot(s, c.index, c.value, c.enabled, 5, w.writer());
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(w.sent, c.sent);
    // A refusal must leave the slots and their LowLevel and HiLevel copies as they were, since the
    // two are separate fields that have to stay in step.
    if (!c.ok) {
        EXPECT_EQ(s.ParamValue, before.ParamValue);
        EXPECT_EQ(s.LowLevel, before.LowLevel);
        EXPECT_EQ(s.HiLevel, before.HiLevel);
    } else {
        EXPECT_EQ(s.ParamValue[std::size_t(c.index)], c.value);
    }
}

// Slot 5 is the h1 slot of these cases (the cone bottom's second dimension).
INSTANTIATE_TEST_SUITE_P(
    Rules, SlotEntry,
    ::testing::Values(
        SlotCase{"lowLevelWritten", kConeBottom, 0, 4500, true, true, "", {{12, 4500}}},
        SlotCase{"lowLevelAtHiLevel", kConeBottom, 0, 1000, true, false, "LowLevel must be > HiLevel", {}},
        SlotCase{"hiLevelAtLowLevel", kConeBottom, 1, 5000, true, false, "HiLevel must be < LowLevel", {}},
        SlotCase{"h3AtHiLevel", kConeBottom, 3, 1000, true, true, "", {}},
        SlotCase{"h3AboveHiLevel", kConeBottom, 3, 1001, true, false, "h3 must be <= HiLevel", {}},
        SlotCase{"h2BelowSpan", kConeBottom, 2, 3999, true, false, "h2 must be >= 'LowLevel - h3'", {}},
        SlotCase{"h2AboveH1", kConeBottom, 2, 4000, true, true, "", {}},
        SlotCase{"h1AtH2", kConeBottom, 5, 4000, true, false, "h1 must be < h2", {}},
        SlotCase{"cutConeD2AtD", kCutConeBottom, 5, 2000, true, false, "d must be > d2", {}},
        SlotCase{"cutConeDAtD2", kCutConeBottom, 4, 3000, true, false, "d must be > d2", {}}),
    [](const auto& tp) { return std::string(tp.param.name); });

// Follows one HiLevel entry through the dependent slots. h3 takes the new HiLevel of 2000, h2
// becomes 5000 - 2000 = 3000, and h1 at 3500 is then no longer below h2, so it falls to h2 / 10 =
// 300.
TEST(SlotEntryFollowUps, HiLevelWithEnabledClearMovesH3H2AndAnH1NoLongerBelowH2)
{
    VesselState s = Span(kConeBottom);
    s.ParamValue[5] = 3500;
    Writes w;
    const SlotEntryResult r = EnterSlot(s, 1, 2000, false, 5, w.writer());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(w.sent, (std::vector<std::pair<int, int>>{{13, 2000}}));
    EXPECT_TRUE(r.wroteHiLevel);
    EXPECT_EQ(s.HiLevel, 2000);
    EXPECT_EQ(s.ParamValue[3], 2000);
    EXPECT_EQ(s.ParamValue[2], 3000);
    EXPECT_EQ(s.ParamValue[5], 300);
    // The order counts in this comparison: the dependent slots come in the order they were
    // derived, and the entered slot comes last.
    EXPECT_EQ(r.rewritten, (std::vector<int>{3, 2, 5, 1}));
}

// At LowLevel 4500 the least allowed h2 is 4500 - 1000 = 3500. The present 4000 still satisfies
// that, so only the entered slot is reported as rewritten. The -1 says that the shape has no h1
// slot.
TEST(SlotEntryFollowUps, LowLevelWithEnabledSetAndRoomLeftChangesNoOtherBox)
{
    VesselState s = Span(kCylinder);
    Writes w;
    const SlotEntryResult r = EnterSlot(s, 0, 4500, true, -1, w.writer());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.rewritten, std::vector<int>{0});
    EXPECT_EQ(s.LowLevel, 4500);
}

TEST(SlotEntryFollowUps, AnInstrumentThatDoesNotAnswerKeepsEverything)
{
    VesselState s = Span(kCylinder);
    Writes w;
    // The entry itself is valid, so the failure can only come from the writer's answer. The state
    // may change only after the instrument has confirmed the write, and that includes h2, which is
    // derived from the levels.
    w.answer = false;
    const SlotEntryResult r = EnterSlot(s, 0, 4500, false, -1, w.writer());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Write LowLevel Failed");
    EXPECT_EQ(s.LowLevel, 5000);
    EXPECT_EQ(s.ParamValue[0], 5000);
    EXPECT_EQ(s.ParamValue[2], 4000);
}

// The limit is given in the unit of the box, so 200 m becomes 3.28084 x 200 = 656.168 for feet.
// The status takes its name from the label without the trailing colon and blank. An entry below
// the limit yields no result, which leaves the typed text alone.
TEST(SlotEntryFollowUps, TypingAboveTwoHundredMetresIsClamped)
{
    auto m = ClampSlotText("250", "Low Level(m): ", 200);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->status, "Low Level(m) must be smaller than 200");
    EXPECT_EQ(m->text, "200");
    m = ClampSlotText("700", "Low Level(ft): ", 3.28084 * 200);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text, "656.168");
    EXPECT_FALSE(ClampSlotText("199.9", "Low Level(m): ", 200));
}

// The label text decides which slot is h1, even with a leading blank and further words around it.
// Without such a label the result is -1, the value EnterSlot and LimitBottomHeight also accept for
// "no h1 slot".
TEST(SlotEntryFollowUps, H1SlotIsFoundByItsLabel)
{
    EXPECT_EQ(H1Slot({"", "", "h2", "h3", "d", " h1 cone height", ""}), 5);
    EXPECT_EQ(H1Slot({"", "", "h2", "h3", "d", "", ""}), -1);
}

// The new span is 5000 - 2000 = 3000. Points 31, 30 and 29 form an unbroken run at the old top of
// 4000 and move down to it. Point 28 ends that run, so point 27 keeps its 4000 although it equals
// the old top.
TEST(SlotEntryFollowUps, UniversalTopFollowsTheSpan)
{
    VesselState s = Span(kUniversalTable);
    s.table(31, 0) = s.table(30, 0) = s.table(29, 0) = 4000;
    s.table(28, 0) = 3000;
    s.table(27, 0) = 4000;
    s.HiLevel = 2000;
    MoveUniversalTop(s);
    EXPECT_EQ(s.table(31, 0), 3000);
    EXPECT_EQ(s.table(29, 0), 3000);
    EXPECT_EQ(s.table(28, 0), 3000);
    EXPECT_EQ(s.table(27, 0), 4000);
}

// ---- Grid ----------------------------------------------------------------------------------

TEST(Grid, HeadingsAndLockedCells)
{
    EXPECT_EQ(GridHeadings(TableKind::Regular, "m", "Cm"),
              (QStringList{" No.", "  Mat(m)", "  Vol%", "   Vol(Cm)"}));
    EXPECT_EQ(GridHeadings(TableKind::Distance, "ft", "Cm"),
              (QStringList{" No.", "RDist(ft)", "ADist(ft)", "DistDiff(ft)"}));
    struct Case { int16_t id; bool lowInBottom; int row; CellColour colour; };
    // Row 3 is the one that depends on the flag: it is locked for a cone bottom with blLowInBottom
    // set, and a band row for the cylinder with the flag set or the cone bottom with it clear. The
    // distance table leaves row 2 open but still locks row 32.
    for (const Case& c : {Case{kCylinder, false, 1, CellColour::Locked}, Case{kCylinder, false, 2, CellColour::Locked},
                          Case{kCylinder, false, 32, CellColour::Locked}, Case{kCylinder, true, 3, CellColour::Band},
                          Case{kConeBottom, true, 3, CellColour::Locked}, Case{kConeBottom, false, 3, CellColour::Band},
                          Case{kCylinder, false, 4, CellColour::Window}, Case{kUniversalTable, false, 1, CellColour::Band},
                          Case{kDistanceTable, false, 2, CellColour::Window},
                          Case{kDistanceTable, false, 32, CellColour::Locked}}) {
        VesselState s = Span(c.id);
        s.blLowInBottom = c.lowInBottom;
        EXPECT_EQ(CellColourOf(s, c.row), c.colour) << c.id << " row " << c.row;
    }
}

TEST(Grid, MatCellLimitsAreStrictInRegularTables)
{
    // The bounds are the outer two figures, 13 and 12; the 12.4 between them plays no part in the
    // check. Being strict, they refuse 12 itself and take 12.5.
    const CellLimits l = LimitsOf(TableKind::Regular, 10, 13.0f, 12.4f, 12.0f);
    EXPECT_EQ(CheckCellValue(TableKind::Regular, 10, 1, 12.0f, l), "Value must be > 12 and < 13");
    EXPECT_EQ(CheckCellValue(TableKind::Regular, 10, 1, 12.5f, l), QString());
    // Universal tables include their bounds, so 5.5 against an upper bound of 5.5 passes further
    // down. The message names the upper bound only when the value is above it: -1 gives just the
    // lower one.
    const CellLimits u = LimitsOf(TableKind::Universal, 32, 5.5f, 1.0f, 0);
    EXPECT_EQ(u.lower, 0.0f);
    EXPECT_EQ(CheckCellValue(TableKind::Universal, 32, 2, -1.0f, u), "Value must be >= 0");
    EXPECT_EQ(CheckCellValue(TableKind::Universal, 32, 3, 6.0f, u), "Value must be >= 0 and <= 5.5");
    EXPECT_EQ(CheckCellValue(TableKind::Universal, 10, 1, 5.5f, LimitsOf(TableKind::Universal, 10, 5.5f, 1, 2)),
              QString());
    // The text is the short form of the single-precision number, not the longer digits that 0.1f
    // shows once widened to double.
    EXPECT_EQ(SingleText(0.1f), "0.1");
}

// With h2 = 6000 the vessel is 6 m high, and 2 m of it lie below the low level. A material height
// of 2 m thus fills 4 of 6 m, or 66.67 %. The full volume with d = 2 m is about 18.85, which gives
// 12.6.
TEST(Grid, RegularCommitsRecomputeThePoint)
{
    VesselState s = Span(kCylinder);
    s.ParamValue[2] = 6000;
    ASSERT_EQ(CalcVolumeTable(s), QString());
    ApplyFsvSteps(s, false, false);
    ValuesFromPercent(s.table, s.table(31, 2));
    ASSERT_EQ(CommitCell(s, 22, 1, 2.0, 1.0), QString());
    EXPECT_EQ(CellText(s, 22, 1, 1.0), "2.000");
    EXPECT_EQ(CellText(s, 22, 2, 1.0), "66.67");
    EXPECT_EQ(CellText(s, 22, 3, 1.0), "12.6");
    // The reverse path: 50 % is 3 of 6 m, less the 2 m below the low level leaves a height of
    // 1.000, and half of 18.85 shows as 9.4.
    ASSERT_EQ(CommitCell(s, 22, 2, 50, 1.0), QString());
    EXPECT_EQ(CellText(s, 22, 1, 1.0), "1.000");
    EXPECT_EQ(CellText(s, 22, 3, 1.0), "9.4");
}

// Grid row r stands for point 32 - r, so row 5 is point 27 and row 10 is point 22. The table holds
// percent x 100 and volume x 10: 40 % of a full scale of 100.0 is stored as 4000 and 400.
TEST(Grid, UniversalAndDistanceCommits)
{
    VesselState s = Span(kUniversalTable);
    s.table(31, 2) = 1000;
    ResetTableToTop(s);
    ASSERT_EQ(CommitCell(s, 5, 2, 40, 1.0), QString());  // point 27 at the top level
    // After the reset these points share one level, so a commit to point 27 must reach its
    // neighbours at that level too.
    for (const int p : {27, 28, 30}) {
        EXPECT_EQ(s.table(p, 1), 4000);
        EXPECT_EQ(s.table(p, 2), 400);
    }
    // A full scale of 0 leaves nothing to work out a percent from, so a volume entry reports the
    // error text. The volume itself is already in the table by then: 7 is stored as 70.
    s.table(31, 2) = 0;
    EXPECT_EQ(CommitCell(s, 10, 3, 7, 1.0), kUnexpectedCommitText);
    EXPECT_EQ(s.table(22, 2), 70);

    VesselState d = Span(kDistanceTable);
    ResetDistanceTable(d);
    ASSERT_EQ(CommitCell(d, 22, 2, 4.998, 1.0), QString());
    // The difference is that of the two distances in the row, here 5.000 - 4.998 in metres.
    EXPECT_EQ(CellText(d, 22, 3, 1.0), "0.002");
}

// The plot is a square of 3800 units with y growing downwards, so the empty vessel starts at (0,
// 3800) and the full one ends at (3800, 0). Ticks are 380 apart, nine on each of the four sides,
// which makes 36.
TEST(Curve, TicksTraceAndSpan)
{
    VesselState s = Span(kCylinder);
    s.ParamValue[2] = 6000;
    ASSERT_EQ(CalcVolumeTable(s), QString());
    const VolumeCurve c = BuildVolumeCurve(s.table, 1.0, "m");
    ASSERT_EQ(c.ticks.size(), 36u);
    EXPECT_EQ(c.ticks[0], QLineF(0, 380, 30, 380));
    EXPECT_EQ(c.ticks[35], QLineF(3420, 0, 3420, 30));
    ASSERT_EQ(c.trace.size(), 32u);
    EXPECT_EQ(c.trace[0].p1(), QPointF(0, 3800));
    // At the low level 2 of the 6 m are already filled, so the trace first climbs to a third of
    // the height.
    EXPECT_NEAR(c.trace[0].y2(), 3800 - 3800.0 / 3, 1e-9);
    EXPECT_EQ(c.trace[31].p2(), QPointF(3800, 0));
    EXPECT_EQ(c.spanLabel, "4.000 m");
}

}  // namespace

#include "tables/VesselPictures.h"

namespace {

// The marks are compared in order, with the four common ones ahead of those of the shape. The
// button pictures are small and carry no marks.
TEST(Pictures, EachShapeIsMarkedWithTheNamesOfItsDimensions)
{
    struct Case { int16_t shape; const char* button; QStringList marks; };
    const QStringList common{"LowLevel", "HiLevel", "h3", "h2"};
    for (const Case& c : {Case{kCylinder, "0_cylinder.jpg", common + QStringList{"d"}},
                          Case{kRectangle, "1_rectangle.jpg", common + QStringList{"w", "L"}},
                          Case{kConeBottom, "2_cone.jpg", common + QStringList{"d", "h1"}},
                          Case{kPyramidBottom, "3_recPyramid.jpg", common + QStringList{"w", "L", "h1"}},
                          Case{kCutConeBottom, "4_cutCone.jpg", common + QStringList{"d", "h1", "d2"}}}) {
        QStringList marks;
        for (const PictureLabel& l : ShapePicture(c.shape).labels)
            marks << l.text;
        EXPECT_EQ(marks, c.marks) << c.shape;
        EXPECT_EQ(ButtonPictureFile(c.shape), c.button);
        EXPECT_EQ(ShapePictureFile(c.shape), QStringLiteral("shape_%1.jpg").arg(c.shape));
        EXPECT_EQ(ButtonPicture(c.shape).size, QSizeF(32, 40));
        EXPECT_TRUE(ButtonPicture(c.shape).labels.empty());
    }
}

}  // namespace

// "Write Volume" is enabled only where the access level and the firmware allow it, on every path
// that enables it (activation, shape change, after any button); "Read Volume" by firmware alone.
TEST(CommandGates, WriteVolumeNeedsAccessAndTheFirmwareOfTheTable)
{
    struct Case {
        float version;
        int access;
        int16_t shape;
        bool write;
        bool read;
    };
    // The neighbouring cases 371 and 372 pin down the firmware limit for reading and for ordinary
    // tables. The distance table needs newer firmware to be written: 380 is refused and 551 is
    // enough. High access does not make up for old firmware, as the 371 case with access 8 shows.
    const Case cases[] = {
        {380, 1, kCylinder, true, true},
        {380, 1, kDistanceTable, false, true},
        {551, 1, kDistanceTable, true, true},
        {380, 0, kCylinder, false, true},
        {580, 0, kDistanceTable, false, true},
        {371, 8, kCylinder, false, false},
        {372, 1, kUniversalTable, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WriteVolumeAllowed(c.version, c.access, c.shape), c.write) << c.version << " " << c.access << " " << c.shape;
        EXPECT_EQ(ReadVolumeAllowed(c.version), c.read) << c.version;
    }
    // With 10 as the first argument the second decides, from 7 upwards; with 4 even 0 is enough.
    EXPECT_TRUE(DistanceTableOffered(4, 0));
    EXPECT_TRUE(DistanceTableOffered(10, 7));
    EXPECT_FALSE(DistanceTableOffered(10, 6));
}

// A bottom-section height that is not below h2 becomes h2 / 10; one below h2 stays.
TEST(CommandGates, BottomHeightAtAShapeChange)
{
    // 5000 is not below h2 = 4000, so it becomes 400. The result tells whether the slot was
    // changed, and an index of -1 changes nothing.
    VesselState s;
    s.ParamValue[2] = 4000;
    s.ParamValue[5] = 5000;
    EXPECT_TRUE(LimitBottomHeight(s, 5));
    EXPECT_EQ(s.ParamValue[5], 400);
    s.ParamValue[5] = 3999;
    EXPECT_FALSE(LimitBottomHeight(s, 5));
    EXPECT_EQ(s.ParamValue[5], 3999);
    EXPECT_FALSE(LimitBottomHeight(s, -1));
}

#include "tables/TableTransfer.h"

// The words of a table write are checked before anything is sent: each point's word outside
// 0 to 65535 is listed, an FSV x 10 below 0 or above two words is named.
TEST(TableWrite, WordsThatDoNotFitTheirRegistersRefuseTheWrite)
{
    const QString again = QStringLiteral("Please change the setting and try again\r\n\r\n");
    const QString head = QStringLiteral("Following Point(s) cannot be Written, Values must be >= 0 and <= 65535: \r\n");
    struct Case {
        const char* name;
        std::function<void(TableWords&)> change;
        QString text;  // empty: the write may start
        const char* title;
    };
    // Arrays count from 0 and the messages from 1, so level[2] is reported as point 3. The largest
    // FSV word is 4294967295, shown divided by 10 as 429496729.5. When points and FSV both fail,
    // the points come first and the table's title is used.
    const Case cases[] = {
        {"every word fits", [](TableWords& w) { w.level[0] = 65535; w.fsv = 4294967295LL; }, {}, ""},
        {"FSV below 0", [](TableWords& w) { w.fsv = -188; },
         QStringLiteral("Full Scale Value must be >= 0\r\n") + again, "Invalid Full Scale Value"},
        {"FSV above two words", [](TableWords& w) { w.fsv = 4294967296LL; },
         QStringLiteral("Full Scale Value must be <= 429496729.5\r\n") + again, "Invalid Full Scale Value"},
        {"a level and a percent",
         [](TableWords& w) { w.level[2] = -1; w.percent[30] = 65536; },
         head + QStringLiteral("Point 3 --> Mat Level is -1.\r\nPoint 31 --> Vol% is 65536.\r\n\r\n") + again,
         "Invalid Table Value"},
        {"a point and the FSV",
         [](TableWords& w) { w.level[0] = 70000; w.fsv = -1; },
         head + QStringLiteral("Point 1 --> Mat Level is 70000.\r\n\r\nFull Scale Value must be >= 0\r\n") + again,
         "Invalid Table Value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableWords w;
        // A valid FSV to start from, so that a refusal comes only from what the case changes.
        w.fsv = 188;
        c.change(w);
        const auto refused = UnwritableWords(w);
        if (c.text.isEmpty()) {
            EXPECT_FALSE(refused);
            continue;
        }
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->text, c.text);
        EXPECT_EQ(refused->title, c.title);
    }
}

// The level registers' one limit: what they cannot hold once taken to whole mm is refused with
// the limit in the window's unit; what they hold, and the other slots, are not.
TEST(LevelRegisterLimit, RefusesWhatTheRegisterCannotHoldInTheWindowsUnit)
{
    const LevelUnit metres{1.0, QStringLiteral("m")};
    const LevelUnit feet{3.28084, QStringLiteral("ft")};
    struct Case {
        int index;
        double mm;
        LevelUnit unit;
        const char* refusal;
    };
    // Rounding to whole mm comes before the check: 65535.4 becomes 65535 and fits, 65535.5 becomes
    // 65536 and does not. In feet the limit is 65.535 x 3.28084 = 215.0098, shown as 215.010.
    // Typing that figure back gives about 65535.05 mm, which must still be accepted.
    const Case cases[] = {
        {0, 65535, metres, ""},
        {0, 65535.4, metres, ""},
        {0, 65535.5, metres, "LowLevel must be <= 65.535 m"},  // taken to 65536 mm
        {0, 200000, metres, "LowLevel must be <= 65.535 m"},
        {1, 70000, feet, "HiLevel must be <= 215.010 ft"},
        {0, 215.010 * 1000 / 3.28084, feet, ""},               // the limit as shown is taken
        {2, 200000, metres, ""},                               // h2 is no register
    };
    for (const Case& c : cases)
        EXPECT_EQ(LevelRegisterRefusal(c.index, c.mm, c.unit), QString::fromLatin1(c.refusal)) << c.index << " " << c.mm;

    // The slot entry refuses it before its writer is called.
    VesselState s = Span(kCylinder);
    Writes w;
    // The writer would answer true, so the refusal and the empty `sent` can only come from the
    // limit check. The extra flag lets a caller tell this refusal from the others without reading
    // the message.
    const SlotEntryResult r = EnterSlot(s, 0, 200000, false, -1, w.writer(), feet);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.tooLargeForRegister);
    EXPECT_EQ(r.message, "LowLevel must be <= 215.010 ft");
    EXPECT_TRUE(w.sent.empty());
    EXPECT_EQ(s.LowLevel, 5000);
}
