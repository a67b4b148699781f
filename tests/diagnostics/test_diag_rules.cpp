// The diagnostics window's rules without widgets or instrument: live block by model, poll
// interval, distance scale, chart step and heights, read-outs, echo records and the echo picture,
// the readings history, the distance axis, captions, trace lines and the key filter.

#include "diagnostics/DiagRules.h"
#include "diagnostics/EchoPlot.h"
#include "diagnostics/ReadingsHistory.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace vz::diag;

namespace {

// Sets the default QLocale to C, so the decimal point in the expected read-outs and labels does
// not depend on the machine's settings. The default is process-wide and is not put back, so it
// also holds for tests that run later in the same process.
struct CLocale : ::testing::Test {
    CLocale() { QLocale::setDefault(QLocale::c()); }
};

// Builds a Modbus "read holding registers" reply from unit 1: address, function 3, byte count,
// then the registers. The two closing zeros take the place of the CRC and are not computed, so a
// decoder that checked the CRC would refuse these replies.
QByteArray Reply(const QList<int>& registers)
{
    QByteArray r("\x01\x03", 2);
    // Two bytes per register in a single count byte, so a list may hold at most 127 registers
    // before the count overflows.
    r.append(char(registers.size() * 2));
    for (const int v : registers) {
        // High byte first, as Modbus sends registers: 2650 is 0x0A5A and goes out as 0A 5A. The
        // masks drop anything above 16 bits.
        r.append(char((v >> 8) & 0xFF));
        r.append(char(v & 0xFF));
    }
    return r + QByteArray(2, '\0');
}

}  // namespace

TEST(DiagRules, LiveBlockFollowsModelVersionAndSecondApplication)
{
    struct Case {
        int32_t model;
        double version;
        int32_t appType2;
        LiveBlockPlan plan;
    };
    // Model 1 takes the 117 block only when both conditions hold: version 374 or later and a
    // second application of 3 or 4. At 373, or with 5 or -1, it falls back to the 123 block. In
    // each row the last number is twice the distance of the first from 123: (123 - 117) x 2 = 12
    // and (123 - 120) x 2 = 6.
    const Case cases[] = {
        {0, 580, -1, {123, 21, 12, 0, 0}},
        {2, 580, -1, {123, 21, 13, 0, 0}},
        {1, 373, 3, {123, 21, 12, 0, 0}},
        {1, 374, 3, {117, 27, 14, 0, 12}},
        {1, 374, 4, {117, 27, 14, 0, 12}},
        {1, 374, 5, {123, 21, 12, 0, 0}},
        {1, 374, -1, {123, 21, 12, 0, 0}},
        {19, 300, -1, {117, 27, 14, 0, 12}},
        {8, 580, -1, {120, 21, 12, 0, 6}},
        {11, 580, -1, {123, 21, 12, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LiveBlockFor(c.model, c.version, c.appType2, false), c.plan) << "model " << c.model;
    // The table passes false throughout. This is the one call with true, and it checks the row
    // count alone.
    EXPECT_EQ(LiveBlockFor(8, 580, -1, true).rows, 8);
}

TEST(DiagRules, PollIntervalIsTheCycleOrTheTimeOutPlusHundred)
{
    struct Case {
        int32_t cycle, timeout, interval;
    };
    // The rule is not simply the larger of the two values: a cycle of 100 with a time-out of 20
    // stays at 100, although 20 + 100 is 120. A time-out close below the cycle does push it up:
    // 1000 at 950 gives 1050.
    const Case cases[] = {{100, 100, 200}, {500, 400, 500}, {500, 500, 600}, {100, 20, 100},
                          {1000, 300, 1000}, {1000, 1000, 1100}, {1000, 950, 1050}};
    for (const Case& c : cases)
        EXPECT_EQ(DiagInterval(c.cycle, c.timeout), c.interval) << c.cycle << " at " << c.timeout;
}

TEST(DiagRules, CycleDistanceScaleAndChartStep)
{
    // The flag multiplies the distance factor by 4, so 3.28084 becomes 13.12336. Model 22 ignores
    // both the flag and the factor and stays at 1.0.
    EXPECT_DOUBLE_EQ(CycleDistScale(1.0, false, 0), 1.0);
    EXPECT_DOUBLE_EQ(CycleDistScale(1.0, true, 0), 4.0);
    EXPECT_DOUBLE_EQ(CycleDistScale(3.28084, true, 11), 13.12336);
    EXPECT_DOUBLE_EQ(CycleDistScale(3.28084, true, 22), 1.0);

    struct Case {
        uint8_t index;
        int32_t model;
        int32_t step;
    };
    // The model can override the index: index 0 gives 5 on model 0 but 100 on model 21.
    const Case cases[] = {{0, 0, 5}, {1, 0, 6}, {2, 0, 8}, {4, 0, 10}, {0, 21, 100}};
    for (const Case& c : cases)
        EXPECT_EQ(ChartStep(10, c.index, c.model), c.step) << "index " << int(c.index);
}

TEST(DiagRules, ChartHeightsRunFromTheTwentyMilliampLineDown)
{
    // The arguments are the reading, the low point, the high point and the output direction. The
    // 20 mA line is y 495 and the 4 mA line y 2345, so the span is 1850 with y growing downwards.
    // A reading of 2700 between 6000 and 500 is (6000 - 2700) / 5500 = 0.6 of the way, and 2345 -
    // 0.6 x 1850 = 1235. Readings beyond either point stay on the nearer line.
    EXPECT_DOUBLE_EQ(ChartYFromLevel(1000, 5000, 1000, 0), 495);
    // A reading exactly on the low point lands just short of 2345. The tolerance of 1e-4 is tight
    // enough to tell the two apart, so rounding this result to 2345 would fail here.
    EXPECT_NEAR(ChartYFromLevel(5000, 5000, 1000, 0), 2344.9995, 1e-4);
    EXPECT_DOUBLE_EQ(ChartYFromLevel(9000, 5000, 1000, 0), 2345);
    EXPECT_DOUBLE_EQ(ChartYFromLevel(0, 5000, 1000, 0), 495);
    EXPECT_NEAR(ChartYFromLevel(2700, 6000, 500, 0), 1235, 0.01);
    // Reversed output: the 4 mA end at the top.
    EXPECT_NEAR(ChartYFromLevel(1000, 5000, 1000, 1), 2345, 0.01);
    // No span: a height inside the chart all the same.
    const double flat = ChartYFromLevel(500, 500, 500, 0);
    EXPECT_GE(flat, 495);
    EXPECT_LE(flat, 2345);

    // Model 1 in App Type 2 "0": Low 2 9000 and Hi 2 6000 give the limits 1000 and 4000.
    const Trace2Limits limits = PercentTraceLimits(9000, 6000);
    // Each limit is 10000 less the value passed in: 10000 - 9000 = 1000 and 10000 - 6000 = 4000.
    EXPECT_DOUBLE_EQ(limits.lower, 1000);
    EXPECT_DOUBLE_EQ(limits.upper, 4000);
    // 5000 lies above the upper limit and is held at the 20 mA line. 2500 is (2500 - 1000) / 3000
    // = half way, so y is 2345 - 925 = 1420.
    EXPECT_NEAR(PercentTraceY(5000, limits), 495, 0.01);
    EXPECT_NEAR(PercentTraceY(2500, limits), 1420, 0.01);
}

TEST_F(CLocale, LevelReadoutsByModeAndOutput)
{
    ReadoutInputs in;
    // The level is counted up from the low point: 6000 - 2700 = 3300 reads 3.3m, and 3300 / 5500
    // is 60%. The current follows as 4 + 16 x 0.6 = 13.6 mA.
    in.low1 = 6000;
    in.hi1 = 500;
    in.reading1 = 2700;
    in.analogMode = 0;
    in.readoutMode = 0;
    EXPECT_EQ(ComputeReadouts(in).line1, "Level 1: 13.600mA 60.00% 3.3m");
    EXPECT_NEAR(ComputeReadouts(in).output1mA, 13.6, 1e-3);

    in.low1 = 5000;
    in.hi1 = 1000;
    in.reading1 = 3000;
    EXPECT_EQ(ComputeReadouts(in).line1, "Level 1: 12.000mA 50.00% 2m");
    in.analogMode = 1;
    EXPECT_EQ(ComputeReadouts(in).line1, "Level 1: 12.000mA 50.00% 2m");
    in.analogMode = 0;
    // The level is clamped along with the current: it reads 4m, the full 5000 - 1000, and not the
    // 4.5m that 5000 - 500 would give.
    in.reading1 = 500;  // beyond the 20 mA point
    EXPECT_EQ(ComputeReadouts(in).line1, "Level 1: 20.000mA 100.00% 4m");
    in.distFactor = 3.28084;
    EXPECT_TRUE(ComputeReadouts(in).line1.endsWith("ft"));

    // A point held on the chart: the 12 mA line.
    ReadoutInputs click = in;
    click.distFactor = 1.0;
    click.clicked = true;
    // The held height replaces the reading: reading1 is still 500 and would give 20 mA. Half way
    // on this scale is y 1395, whereas PercentTraceY puts half of its span at 1420, so the two
    // conversions are not interchangeable.
    click.y = 1395;
    EXPECT_EQ(ComputeReadouts(click).line1, "Level 1: 12.000mA 50.00% 2m");
    click.y = 100;
    EXPECT_EQ(ComputeReadouts(click).line1, "Level 1: 20.000mA 100.00% 4m");

    // No span: no division by zero.
    ReadoutInputs flat;
    flat.low1 = flat.hi1 = flat.reading1 = 500;
    flat.analogMode = 0;
    flat.readoutMode = 0;
    EXPECT_EQ(ComputeReadouts(flat).line1, "Level 1: 4.000mA 100.00% 0m");
}

TEST_F(CLocale, VolumeFlowAndSecondLevelReadouts)
{
    ReadoutInputs in;
    in.low1 = 5000;
    in.hi1 = 1000;
    in.reading1 = 3000;
    in.analogMode = 0;
    // In mode 1 the current belongs to the volume, so the level line leaves its mA column blank.
    // 2500 out of 0 to 10000 is 25%, hence 4 + 16 x 0.25 = 8 mA. The volume reads 25m3, a tenth of
    // 25% of the full scale of 1000.
    in.readoutMode = 1;
    in.dispMode = 1;
    in.volPctLow = 0;
    in.volPctHi = 10000;
    in.volPct = 2500;
    in.fullScale = 1000;
    in.volumeAbbr = "m3";
    in.volumeFactor = 1;
    EXPECT_EQ(ComputeReadouts(in).line1,
              "  Level 1:                   50.00% 2m\r\n Volume: 8.000mA 25.00% 25m3");
    in.dispMode = 0;
    EXPECT_TRUE(ComputeReadouts(in).line1.contains("\r\nFlowTbl: 8.000mA"));

    ReadoutInputs flow = in;
    // Mode 2 takes the percentage from flowNow / flowMax, here 100 / 400 = 25%, while the trailing
    // 2m is still the level.
    flow.readoutMode = 2;
    flow.flowMax = 400;
    flow.flowNow = 100;
    EXPECT_EQ(ComputeReadouts(flow).line1, "  Level 1:                   50.00% 2m\r\n    Flow: 8.000mA 25.00% 2m");
    // A maximum flow of zero must not be divided by: the line falls back to 4 mA and 0% even
    // though flowNow is still 100.
    flow.flowMax = 0;
    EXPECT_TRUE(ComputeReadouts(flow).line1.endsWith("    Flow: 4.000mA 0.00% 2m"));

    ReadoutInputs two;
    two.low1 = 5000;
    two.hi1 = 1000;
    two.reading1 = 3000;
    two.analogMode = 0;
    two.readoutMode = 0;
    two.model = 19;
    two.appType2 = 2;
    // (4000 - 3000) / (4000 - 2000) is 50%. The second level prints its distance with three
    // decimals, unlike the first.
    two.low2 = 4000;
    two.hi2 = 2000;
    two.reading2 = 3000;
    Readouts r = ComputeReadouts(two);
    ASSERT_TRUE(r.line2);
    EXPECT_EQ(*r.line2, "Level 2: 12.000mA 50.00% 1.000m");
    EXPECT_EQ(r.line2Colour, kLightGrey);

    two.model = 1;
    two.softVersion = 374;
    two.appType2 = 0;
    // On model 1 the second line comes from this text: "2500" means 25.00% and so 8 mA. reading2
    // is still set and would have given 50%, which shows that it is not used here. The line has no
    // distance and ends in a space.
    two.percentRowText = "2500";
    r = ComputeReadouts(two);
    ASSERT_TRUE(r.line2);
    EXPECT_EQ(*r.line2, "Level 2: 8.000mA 25.00% ");
    EXPECT_EQ(r.line2Colour, kOrange);

    // App Type 2 4, or not read yet: no second level.
    two.appType2 = 4;
    EXPECT_FALSE(ComputeReadouts(two).line2);
    two.appType2 = -1;
    EXPECT_FALSE(ComputeReadouts(two).line2);
}

TEST(DiagRules, ReadoutModeFollowsVersionModelAndDisplayMode)
{
    // Mode 1 is the volume read-out and mode 2 the flow read-out tested above. Version 374 is
    // enough for volume and 373 is not. Model 8 gets the flow read-out with a last argument of 2
    // but the plain one with 4.
    EXPECT_EQ(ReadoutModeFor(0, 374, 1, 2), 1);
    EXPECT_EQ(ReadoutModeFor(0, 373, 1, 2), 0);
    EXPECT_EQ(ReadoutModeFor(0, 580, 2, 2), 0);
    EXPECT_EQ(ReadoutModeFor(1, 580, 0, 2), 0);
    EXPECT_EQ(ReadoutModeFor(8, 580, 0, 2), 2);
    EXPECT_EQ(ReadoutModeFor(8, 580, 0, 4), 0);
}

TEST_F(CLocale, DistanceScaleListsAndAxisLabels)
{
    const QStringList metres = DistScaleEntries(1.0);
    ASSERT_EQ(metres.size(), 13);
    EXPECT_EQ(metres.first(), " 1m");
    EXPECT_EQ(metres[2], "10m");
    EXPECT_EQ(metres.last(), "200m");
    EXPECT_EQ(DistScaleEntries(3.28084)[4], "40ft");
    // One-digit entries are padded with a leading space, so reading the span back from the list
    // text has to accept that space.
    EXPECT_DOUBLE_EQ(SpanOf(" 5m"), 5);
    EXPECT_EQ(DistLargeChange(0, 1), 1);
    EXPECT_EQ(DistLargeChange(1, 5), 5);
    EXPECT_EQ(DistLargeChange(3, 20), 10);

    QStringList labels;
    // A label is the scroll position plus i tenths of the span: with span 20 and position 10,
    // label 1 is 10 + 2 = 12. Decimals appear only when needed, as in 20 + 0.5 = 20.5 below.
    for (int i = 0; i <= 10; ++i)
        labels << DistanceLabel(20, i, 10);
    EXPECT_EQ(labels, QStringList({"10", "12", "14", "16", "18", "20", "22", "24", "26", "28", "30"}));
    EXPECT_EQ(DistanceLabel(5, 1, 20), "20.5");
    EXPECT_EQ(DistanceLabel(1, 3, 0), "0.3");
    const auto amplitudes = AmplitudeLabels();
    EXPECT_EQ(amplitudes.front(), "0.4V");
    EXPECT_EQ(amplitudes.back(), "2.4V");

    const QStringList cycles = CycleTimeEntries();
    // 0.1 and 0.5 seconds come first, then the whole seconds 1 to 60, which makes 62. From index 2
    // on, the index is the number of seconds plus one.
    ASSERT_EQ(cycles.size(), 62);
    EXPECT_EQ(cycles[0], "0.1 Sec");
    EXPECT_EQ(cycles[1], "0.5 Sec");
    EXPECT_EQ(cycles[2], "1 Sec");
    EXPECT_EQ(cycles[61], "60 Sec");
}

TEST(DiagRules, EchoDisplayListsAndLayersByModel)
{
    EXPECT_EQ(EchoDisplayFor(0, 151).entries, QStringList({"Echo"}));
    // -1 is no index into the entries, so a caller has to handle it apart from a real selection.
    EXPECT_EQ(EchoDisplayFor(0, 151).selected, -1);
    EXPECT_FALSE(EchoDisplayFor(0, 151).mapControls);
    EXPECT_EQ(EchoDisplayFor(1, 41).selected, 2);
    EXPECT_EQ(EchoDisplayFor(19, 41).entries, QStringList({"Echo", "Echo 2", "Echo & Echo2"}));
    EXPECT_EQ(EchoDisplayFor(19, 41).selected, 0);
    EXPECT_EQ(EchoDisplayFor(0, 41).entries, QStringList({"Echo", "Map", "Echo & Map", "Gain Map"}));
    EXPECT_TRUE(EchoDisplayFor(0, 41).mapControls);

    // The second argument is a position in the model's own list, so the same index means different
    // layers: 2 is echo with echo2 on model 1 but echo with map on model 0.
    EXPECT_TRUE(EchoLayersFor(1, 2).echo && EchoLayersFor(1, 2).echo2 && !EchoLayersFor(1, 2).map);
    EXPECT_TRUE(!EchoLayersFor(19, 1).echo && EchoLayersFor(19, 1).echo2);
    EXPECT_TRUE(EchoLayersFor(0, 2).echo && EchoLayersFor(0, 2).map && !EchoLayersFor(0, 2).echo2);
    EXPECT_TRUE(EchoLayersFor(0, 0).echo && !EchoLayersFor(0, 0).map);
}

TEST(DiagRules, CaptionNamesSiteUnitModelAndTransducer)
{
    // The site name is passed with a trailing space that the caption must drop. Model 11 leaves
    // out the "Tx" part although the same "41" is passed.
    EXPECT_EQ(DiagCaption("Default Site ", 1, "Acoustic Wave", 0, "41", "05/03/24 10:11:12"),
              "Diagnostics - Default Site - ID: 1 - Acoustic Wave - Tx:41KHz - 05/03/24 10:11:12");
    EXPECT_EQ(DiagCaption("Plant", 7, "TDR", 11, "41", "05/03/24 10:11:12"),
              "Diagnostics - Plant - ID: 7 - TDR - 05/03/24 10:11:12");
}

TEST(DiagRules, TraceLinesCarryTheWindowState)
{
    // The fields are filled by position, in the order in which the full line prints them, so
    // reordering the struct would silently swap values of the same type. The Error1 line leaves
    // out the gFormOpen entry.
    const TraceFields f{5, 5, true, false, false, 0, true};
    EXPECT_EQ(TraceLine("N", kTraceTimerExit, f),
              "N -> FormDiag : DiagTimer_Timer exit -> ActiveFrmNo = 5 : gFormOpen(5)=5 : gbTimeOut=True : "
              "blDiagActivated=False : TimerEnable=False : TimerInterval=0 : DiagTimerWait = True");
    EXPECT_EQ(ErrorTraceLine("N", f, "Subscript out of range"),
              "N -> FormDiag : DiagTimer_Error -> ActiveFrmNo = 5 : gFormOpen(5)=5 : gbTimeOut=True : "
              "blDiagActivated=False : TimerEnable=False : TimerInterval=0 : DiagTimerWait = True\r\n"
              "Error: Subscript out of range");
    EXPECT_EQ(Error1TraceLine("N", f, "x"),
              "N -> FormDiag : DiagTimer_Error1 -> ActiveFrmNo = 5 : gbTimeOut=True : blDiagActivated=False : "
              "TimerEnable=False : TimerInterval=0 : DiagTimerWait = True\r\nError: x");
}

TEST(DiagRules, KeyFilterPassesDigitsPointAndBackspace)
{
    struct Case {
        char typed;
        int16_t key;
        bool moveNext;
    };
    // A key of 0 means the character is swallowed. A comma is turned into a point, backspace
    // passes, and Enter is swallowed but asks to move to the next box.
    const Case cases[] = {{'7', '7', false}, {'.', '.', false}, {',', '.', false}, {8, 8, false},
                          {13, 0, true},     {'-', 0, false},   {'a', 0, false},  {'+', 0, false}};
    for (const Case& c : cases) {
        const KeyOutcome k = DiagKeyPress(c.typed);
        EXPECT_EQ(k.key, c.key) << int(c.typed);
        EXPECT_EQ(k.moveNext, c.moveNext) << int(c.typed);
    }
    EXPECT_EQ(FilterEnteredText("12,5 m"), "12.5");
    // Whole text goes through the same rules as single keys, so a minus sign is dropped and "-3a"
    // becomes a positive 3.
    EXPECT_EQ(FilterEnteredText("-3a"), "3");
}

// ---- Echo records and the echo picture

TEST(EchoRecords, DecodeScalesDistancesAndKeepsSizeAndGain)
{
    // Each echo takes five registers, so this reply holds two records. The three distances are
    // scaled and rounded to whole numbers: 2650 x 13.12336 = 34776.9 gives 34777. The size word
    // and the gain pass unscaled.
    const QByteArray reply = Reply({2650, 2700, 32918, 187, 2760, 0, 0, 0, 0, 0});
    const auto feet = DecodeEchoes(reply, 2, 13.12336);
    ASSERT_TRUE(feet);
    EXPECT_EQ((*feet)[0], (EchoRecord{34777, 35433, 32918, 187, 36220}));
    const auto metres = DecodeEchoes(Reply({1500, 0, 0, 0, 0}), 1, 4.0);
    EXPECT_EQ((*metres)[0].start, 6000);
    // Three records would need 15 registers and the reply has 10, so the result is empty and not a
    // partly filled set.
    EXPECT_FALSE(DecodeEchoes(reply, 3, 1.0));
}

TEST(EchoRecords, ColourAndAmplitudeComeFromTheSizeWord)
{
    struct Case {
        int32_t size;
        uint32_t colour;
        int32_t amplitude;
    };
    // The top two bits of the size word choose the colour and the lower 14 bits are the amplitude:
    // 32918 - 32768 = 150 in yellow. The largest word, 65535, therefore gives orange with 16383.
    const Case cases[] = {{150, kGreen, 150},       {16384 + 20, kPink, 20}, {32768, kYellow, 0},
                          {32918, kYellow, 150},    {49152 + 7, kOrange, 7}, {65535, kOrange, 16383}};
    for (const Case& c : cases) {
        EXPECT_EQ(EchoLookOf(c.size).colour, c.colour) << c.size;
        EXPECT_EQ(EchoLookOf(c.size).amplitude, c.amplitude) << c.size;
    }
}

TEST(EchoRecords, NarrowAndWideEchoesHaveTheirShapes)
{
    // Narrow: at least 63 units wide, one hump outlined black.
    const EchoPlace narrow = EchoPlaceOf(1000, 1010, 0, 1.0);
    EXPECT_DOUBLE_EQ(narrow.width, 63);
    EXPECT_DOUBLE_EQ(narrow.excess, 0);
    PlotScene one;
    DrawEchoShape(one, narrow, 150, kGreen);
    ASSERT_EQ(one.primitives().size(), 1u);
    const PlotPrimitive& hump = one.primitives()[0];
    EXPECT_EQ(hump.kind, PlotPrimitive::Kind::Pie);
    EXPECT_EQ(hump.p1, QPointF(1000, 2800));
    EXPECT_DOUBLE_EQ(hump.ry, 2100);
    EXPECT_DOUBLE_EQ(hump.rx, 63);
    EXPECT_DOUBLE_EQ(hump.startDeg, 0);
    EXPECT_DOUBLE_EQ(hump.spanDeg, 180);
    EXPECT_EQ(hump.outline, kBlack);
    EXPECT_EQ(hump.fill, kGreen);

    // Wide: two rounded ends 250 inside start and end, a flat top 10.5 x amplitude high.
    const EchoPlace wide = EchoPlaceOf(1000, 3000, 0, 1.0);
    EXPECT_DOUBLE_EQ(wide.width, 500);
    EXPECT_DOUBLE_EQ(wide.excess, 1500);
    PlotScene three;
    DrawEchoShape(three, wide, 100, kYellow);
    ASSERT_EQ(three.primitives().size(), 3u);
    EXPECT_EQ(three.primitives()[0].p1, QPointF(1250, 2800));
    EXPECT_EQ(three.primitives()[1].p1, QPointF(2750, 2800));
    EXPECT_EQ(three.primitives()[1].outline, kYellow);
    EXPECT_EQ(three.primitives()[2].kind, PlotPrimitive::Kind::Box);
    // Normalised because the corners of a box may come in either order; the check is on the area
    // covered, not on the drawing direction.
    EXPECT_EQ(QRectF(three.primitives()[2].p1, three.primitives()[2].p2).normalized(),
              QRectF(QPointF(1250, 1750), QPointF(2750, 2800)));

    // Both ends at 0: nothing.
    PlotScene none;
    DrawEchoShape(none, EchoPlaceOf(0, 0, 0, 1.0), 100, kGreen);
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(CLocale, PlotDrawsThresholdLayersWindowAndFillsTheGrid)
{
    std::array<EchoRecord, kEchoSetSize> echoes{};
    echoes[0] = {34777, 35433, 32918, 187, 36220};
    echoes[1] = {8, 0, 500, 10, 900};  // starts at 10 or less: passed over
    echoes[2] = {2000, 2100, 300, 75, 2200};
    std::array<EchoRecord, kSecondSetSize> second{};
    second[0] = {1000, 1000, 0x0205, 0, 1100};

    EchoPicture picture;
    // A scale of 0.25 puts the first echo at 34777 x 0.25, rounded to 8694. The threshold and the
    // window limits are not scaled: 400 gives the line at 2800 - 400 = 2400, and window1 stays at
    // x 100.
    picture.scale = 10.0 / 40;
    picture.threshold = 400;
    picture.echoLayer = true;
    picture.echo2Layer = true;
    picture.echoCount = 10;
    picture.window1 = 100;
    picture.window2 = 300;
    PlotScene scene;
    const auto grid = PlotEchos(scene, picture, echoes, &second);
    ASSERT_TRUE(grid);
    const auto& p = scene.primitives();
    ASSERT_FALSE(p.empty());
    // The fixed positions in the list pin the drawing order: threshold line, second set, echo set
    // and, last, the window trace.
    EXPECT_EQ(p[0].p1, QPointF(0, 2400));
    EXPECT_EQ(p[0].p2, QPointF(11000, 2400));
    EXPECT_EQ(p[0].outline, kYellow);
    // The second set: grey, its size word's low byte as amplitude.
    EXPECT_EQ(p[1].fill, kLightGrey);
    EXPECT_DOUBLE_EQ(p[1].ry, 14 * 5);
    // The echo set: a yellow hump of amplitude 150 at 34777 / 4.
    EXPECT_EQ(p[2].fill, kYellow);
    EXPECT_DOUBLE_EQ(p[2].ry, 2100);
    EXPECT_EQ(p[2].p1, QPointF(8694, 2800));
    // The window trace, five lines in white ending at the right-hand edge.
    EXPECT_EQ(p.back().p2, QPointF(11000, 940));
    EXPECT_EQ(p.back().outline, kWhite);
    // The trace runs at y 940, rises to 740 at x 100, and drops back at x 300. The third line from
    // the end is the raised part, so it starts at (100, 740).
    EXPECT_EQ(p[p.size() - 3].p1, QPointF(100, 740));

    ASSERT_EQ(grid->size(), 2u);
    EXPECT_EQ((*grid)[0].first, 1);
    // The grid shows the unscaled distances in thousandths: 36220 - 34777 = 1443 reads 1.443.
    EXPECT_EQ((*grid)[0].second.cells, QStringList({"1", "34.777", "36.220", "1.443", "24.9", "1.46"}));
    EXPECT_EQ((*grid)[0].second.colour, kYellow);
    // The row number is the echo's place in the set, not a running count: the second echo was
    // passed over, so the third still goes to row 3 and row 2 is left out.
    EXPECT_EQ((*grid)[1].first, 3);
    EXPECT_FALSE((*grid)[1].second.colour);

    // Echo layer off: no grid rows, no echo humps.
    picture.echoLayer = false;
    // The second layer is still switched on while its set is null, which must simply draw nothing.
    // The count of 6 is the threshold plus the five window lines, so PlotEchos replaces the
    // earlier picture and does not add to it.
    EXPECT_FALSE(PlotEchos(scene, picture, echoes, nullptr));
    EXPECT_EQ(scene.primitives().size(), 6u);
}

// ---- The readings history

TEST(ReadingsHistory, IsAllocatedOnceAndRefusesARowBeyondItsEnd)
{
    ReadingsHistory h;
    const double* storage = h.storage();
    EXPECT_EQ(h.capacity(), 10001u);
    // A sample is opened with beginSample, filled, and closed with endSample. Once kRows samples
    // are stored, the next beginSample throws instead of growing the buffer, and the unchanged
    // pointer after shift shows that the same storage is reused.
    for (int i = 0; i < ReadingsHistory::kRows; ++i) {
        h.beginSample();
        h.set(0, i);
        h.endSample();
    }
    EXPECT_THROW(h.beginSample(), std::out_of_range);
    h.shift();
    EXPECT_EQ(h.storage(), storage);
    EXPECT_EQ(h.capacity(), 10001u);
}

TEST(ReadingsHistory, ShiftKeepsTheNewerHalfAndRedrawsIt)
{
    ReadingsHistory h;
    // Five samples at x 0 to 8000. The shift keeps those in the upper half and moves them left by
    // 5000, so 6000 becomes 1000 and 8000 becomes 3000. The other columns and the time move with
    // their row unchanged.
    for (int x = 0; x < 10000; x += 2000) {
        h.beginSample();
        h.set(0, x);
        h.set(1, 2000);
        h.set(2, 500);
        h.set(3, 600 + x / 1000);
        h.set(4, 1000);
        h.set(5, 1100);
        h.setTime(QStringLiteral("10:00:%1").arg(x / 1000, 2, 10, QLatin1Char('0')));
        h.endSample();
    }
    EXPECT_EQ(h.shift(), 2);  // x 6000 and 8000
    EXPECT_EQ(h.index(), 2);
    EXPECT_DOUBLE_EQ(h.at(0, 0), 1000);
    EXPECT_DOUBLE_EQ(h.at(1, 0), 3000);
    EXPECT_DOUBLE_EQ(h.at(1, 3), 608);
    EXPECT_EQ(h.timeAt(0), "10:00:06");

    PlotScene chart;
    // The return value is where drawing goes on: the last x, 3000, plus the step of 2000 held in
    // column 1. Each sample gives one segment per trace, from x minus the step at the height in
    // column 2 to x at the height in column 3. The first therefore starts at 1000 - 2000 = -1000,
    // off the left edge.
    EXPECT_DOUBLE_EQ(RedrawHistory(h, chart, true), 5000);
    ASSERT_EQ(chart.primitives().size(), 4u);
    EXPECT_EQ(chart.primitives()[0].p1, QPointF(-1000, 500));
    EXPECT_EQ(chart.primitives()[0].p2, QPointF(1000, 606));
    EXPECT_EQ(chart.primitives()[0].outline, kGreen);
    EXPECT_EQ(chart.primitives()[1].outline, kLightGrey);
    PlotScene onlyOutput;
    RedrawHistory(h, onlyOutput, false);
    EXPECT_EQ(onlyOutput.primitives().size(), 2u);
}

TEST(ReadingsHistory, AShiftWithoutASampleBeyondHalfWayEmptiesIt)
{
    ReadingsHistory h;
    // 4999 is just below half way, so no sample survives the shift. An empty history must redraw
    // as nothing and return 0, the start of the chart.
    for (int x : {0, 100, 4999}) {
        h.beginSample();
        h.set(0, x);
        h.endSample();
    }
    EXPECT_EQ(h.shift(), 0);
    EXPECT_EQ(h.index(), 0);
    PlotScene chart;
    EXPECT_DOUBLE_EQ(RedrawHistory(h, chart, false), 0);
    EXPECT_TRUE(chart.isEmpty());
}

// A pie covers its sector, not its whole ellipse: the centre, the arc's ends and the extremes
// the arc passes. A canvas repaints a redrawn pie's bounds only, so a sector wider than its
// bounds would leave pixels unpainted; one narrower would repaint more than needed.
TEST(PlotPrimitiveBounds, APieCoversItsSectorOnly)
{
    struct Case {
        const char* what;
        double startDeg;
        double spanDeg;
        QRectF bounds;  // around centre (100, 200), radii 40 across and 20 up and down
    };
    // Angles are in degrees, counter-clockwise from three o'clock, and a negative span runs
    // clockwise. From -45 to 45 the arc reaches 20 x sin 45 = 14.14 above and below the centre,
    // and the centre itself sets the left edge. From 180 over 270 degrees it passes the bottom and
    // right extremes and ends at the top, so the bounds are those of the whole ellipse.
    const Case cases[] = {
        {"upper half", 0, 180, QRectF(60, 180, 80, 20)},
        {"right half", -90, 180, QRectF(100, 180, 40, 40)},
        {"right half, clockwise", 90, -180, QRectF(100, 180, 40, 40)},
        {"lower half", 180, 180, QRectF(60, 200, 80, 20)},
        {"first quarter", 0, 90, QRectF(100, 180, 40, 20)},
        {"across three o'clock", -45, 90, QRectF(100, 200 - 20 * std::sqrt(0.5), 40, 40 * std::sqrt(0.5))},
        {"whole ellipse", 0, 360, QRectF(60, 180, 80, 40)},
        {"three quarters from nine o'clock", 180, 270, QRectF(60, 180, 80, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlotScene scene;
        // The fourth number is the height as a share of the radius across: 40 x 0.5 = 20.
        scene.pie({100, 200}, 40, 0.5, c.startDeg, c.spanDeg, kBlack, kGreen);
        const QRectF b = scene.primitives().front().bounds();
        // A small tolerance is needed because the ends of the arc come from sines and cosines,
        // which are not exact even at right angles.
        EXPECT_NEAR(b.left(), c.bounds.left(), 1e-9);
        EXPECT_NEAR(b.top(), c.bounds.top(), 1e-9);
        EXPECT_NEAR(b.right(), c.bounds.right(), 1e-9);
        EXPECT_NEAR(b.bottom(), c.bounds.bottom(), 1e-9);
    }
}
