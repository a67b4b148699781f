// The flow transmitter's clock and RTC RAM record: decoding from the register words, and the
// reads through the real serial transport against the simulator, on the virtual clock; the
// diagnostics flow panel's rows and reads.

#include "TestPaths.h"
#include "FlowUnitFixture.h"
#include "flowmeter/FlowPanel.h"
#include "flowmeter/FlowRegisters.h"
#include "db/ReferenceData.h"
#include "params/MemoryMaps.h"
#include "params/ParamState.h"

#include <gtest/gtest.h>

using namespace vz;
using vz::sim::Fault;

namespace {

// The record's data bytes from its 16 register words.
QByteArray bytesOf(const QVector<quint16>& words)
{
    QByteArray b;
    for (quint16 w : words) {
        b.append(char(w >> 8));
        b.append(char(w & 0xFF));
    }
    return b;
}

QVector<quint16> blankRecord()
{
    return QVector<quint16>(16, 0);
}

}  // namespace

TEST(RtcRamRecord, DecodesEachFieldFromItsOwnBytes)
{
    struct Case {
        const char* what;
        QList<QPair<int, quint16>> words;  // register offset from 2563, value
        QString date, time;
        double prevFlow, newFlow, rst, mst, cDist;
    };
    const std::vector<Case> cases = {
        {"a day without its leading zero", {{0, 0x0709}, {1, 0x0504}, {2, 0x0003}, {3, 0x0010}}, "5/03/16", "04:07:09", 0, 0, 0, 0, 0},
        {"a byte of 100 or more", {{0, 0x7B00}, {1, 0x7B7B}, {2, 0x007B}, {3, 0x007B}}, "123/123/123", "123:123:00", 0, 0, 0, 0, 0},
        // NewFlow 12345 = 0x3039: bits 0-7 in the high byte of 2569, bits 8-15 in the low byte of 2570.
        {"the second flow", {{6, 0x3900}, {7, 0x0030}}, "0/00/00", "00:00:00", 0, 12345, 0, 0, 0},
        // PrevFlow 0x01020304: bits 16-23 high of 2566, 0-7 high of 2567, 24-31 low of 2567, 8-15 low of 2568.
        {"the first flow", {{3, 0x0200}, {4, 0x0401}, {5, 0x0003}}, "0/00/00", "00:00:00", 16909060, 0, 0, 0, 0},
        // NewFlow 0x01020304: bits 16-23 high of 2568, 0-7 high of 2569, 24-31 low of 2569, 8-15 low of 2570.
        {"the second flow's four bytes", {{5, 0x0200}, {6, 0x0401}, {7, 0x0003}}, "0/00/00", "00:00:00", 0, 16909060, 0, 0, 0},
        {"a resettable total with only its top byte set", {{8, 0x0001}}, "0/00/00", "00:00:00", 0, 0, 72057594037927936.0, 0, 0},
        // Master total 2^33 + 1: bits 32-39 in the high byte of 2575, bits 0-7 in the high byte of 2577.
        {"a master total", {{12, 0x0200}, {14, 0x0100}}, "0/00/00", "00:00:00", 0, 0, 0, 65536.0 * 65536 * 2 + 1, 0},
        // CDist: low byte from the high byte of 2565, high byte from the high byte of 2578; the
        // other bytes of those registers belong to the month and the master total.
        {"the distance beside the month and a total", {{2, 0x34FF}, {15, 0x12FF}}, "0/255/00", "00:00:00", 0, 0, 0, 65280, 0x1234},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVector<quint16> words = blankRecord();
        for (const auto& [at, value] : c.words)
            words[at] = value;
        const std::optional<RtcRamRecord> r = DecodeRtcRamRecord(bytesOf(words));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->prevDate, c.date);
        EXPECT_EQ(r->prevTime, c.time);
        EXPECT_EQ(r->prevFlow, c.prevFlow);
        EXPECT_EQ(r->newFlow, c.newFlow);
        EXPECT_EQ(r->totaliserRst, c.rst);
        EXPECT_EQ(r->totaliserMst, c.mst);
        EXPECT_EQ(r->cDist, c.cDist);
    }
    EXPECT_FALSE(DecodeRtcRamRecord(QByteArray(31, '\0')));
}

// The simulator lays the record out as the unit's byte image (each register holding two bytes,
// the even one low); the program decodes it register by register. Both must agree.
TEST(RtcRamRecord, TheSimulatorsLayoutDecodesToWhatItWasGiven)
{
    const QDateTime when(QDate(2016, 3, 5), QTime(4, 7, 0));
    const quint64 rst = 0x0123456789ABCULL;
    const quint64 mst = 0x00FEDCBA98765ULL;
    const auto words = sim::FlowRecordBehaviour::recordWords(when, 0xA1B2C3D4, 12345, rst, mst, 0xBEEF);
    const std::optional<RtcRamRecord> r = DecodeRtcRamRecord(bytesOf(words));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->prevDate, "5/03/16");
    EXPECT_EQ(r->prevTime, "04:07:00");
    EXPECT_EQ(r->prevFlow, double(0xA1B2C3D4));
    EXPECT_EQ(r->newFlow, 12345.0);
    EXPECT_EQ(r->totaliserRst, double(rst));
    EXPECT_EQ(r->totaliserMst, double(mst));
    EXPECT_EQ(r->cDist, double(0xBEEF));
}

TEST(DateTimeBlock, ClockAndIntervalTexts)
{
    // 2531 = 0x0509, 2532 = 0x0C17: 23:05:09 on the 12th.
    auto block = DecodeDateTimeBlock(bytesOf({0x0509, 0x0C17, 12, 26}));
    ASSERT_TRUE(block);
    EXPECT_EQ(block->time, "23:05:09");
    EXPECT_EQ(block->date, "12/12/26");
    // The record's bytes 5, 3 and 16 in the clock give the day its leading zero.
    block = DecodeDateTimeBlock(bytesOf({0, 0x0500, 3, 16}));
    EXPECT_EQ(block->date, "05/03/16");
    // Time-only mode: seconds, minutes and hours in the low bytes of s, s + 1 and s + 2.
    block = DecodeDateTimeBlock(bytesOf({0x0000, 0x001E, 0x0001, 0x1234}));
    EXPECT_EQ(block->intervalTime, "01:30:00");
    EXPECT_FALSE(DecodeDateTimeBlock(QByteArray(7, '\0')));
}

class FlowReads : public test::FlowUnitFixture {};

TEST_F(FlowReads, ClockReadShowsTheUnitsTimeAndSaysSo)
{
    openStillUnit();  // the image's clock: 0x0509, 0x0C17, 12, 26
    EXPECT_TRUE(ReadDeviceDateTime(RegClockNow, QStringLiteral("current time"), true));
    EXPECT_EQ(GetNewTime(), "23:05:09");
    EXPECT_EQ(GetNewDate(), "12/12/26");
    EXPECT_EQ(panel(), "Requesting current time...Read current time was successful.");
    EXPECT_TRUE(line.wire().first().startsWith("01 03 09 E3 00 04"));

    // The interval block in time-only mode leaves the date and time alone.
    line.unit->image().setValue(2000, 0);
    line.unit->image().setValue(2001, 30);
    line.unit->image().setValue(2002, 1);
    EXPECT_TRUE(ReadDeviceDateTime(RegMaxInterval, QStringLiteral("Max Interval Time"), false));
    EXPECT_EQ(GetIntervalTime(), "01:30:00");
    EXPECT_EQ(GetNewTime(), "23:05:09");
}

TEST_F(FlowReads, TheClockFollowsTheUnitsTime)
{
    openFlowUnit();
    unitTime = QDateTime(QDate(2027, 1, 2), QTime(6, 7, 8));
    EXPECT_TRUE(ReadDeviceDateTime(RegClockNow, QStringLiteral("current date and time"), true));
    EXPECT_EQ(GetNewDate(), "02/01/27");
    EXPECT_EQ(GetNewTime(), "06:07:08");
}

TEST_F(FlowReads, RecordReadFillsTheGetters)
{
    sim::RegisterImage image = test::flowTransmitterImage();
    image.setValue(125, 480);
    auto& flow = openFlowUnit(image);
    flow.setTotals(1000000, 25000000);
    EXPECT_TRUE(ReadRtcRamRecord());
    EXPECT_EQ(GetPrevDate(), "12/12/26");
    EXPECT_EQ(GetPrevTime(), "23:05:00");
    EXPECT_EQ(GetPrevFlow(), 12345);
    EXPECT_EQ(GetNewFlow(), 12345);
    EXPECT_EQ(GetTotaliserRst(), 1000000);
    EXPECT_EQ(GetTotaliserMst(), 25000000);
    EXPECT_EQ(GetCDist(), 480);
    EXPECT_EQ(panel(), "Requesting data from RTC RAM...");
}

TEST_F(FlowReads, ASilentUnitLeavesEmptyTextsAndMinusOneAfterThreeTries)
{
    openFlowUnit();
    EXPECT_TRUE(ReadRtcRamRecord());
    EXPECT_TRUE(ReadDeviceDateTime(RegClockNow, QStringLiteral("current time"), true));
    line.sim.faults().add(Fault::silence());
    const qsizetype before = line.readAddresses().size();

    EXPECT_FALSE(ReadRtcRamRecord());
    EXPECT_EQ(panel(), "Read date and time failed.");
    EXPECT_EQ(GetPrevDate(), "");
    EXPECT_EQ(GetPrevTime(), "");
    for (double v : {GetPrevFlow(), GetNewFlow(), GetTotaliserRst(), GetTotaliserMst(), GetCDist()})
        EXPECT_EQ(v, -1);

    EXPECT_FALSE(ReadDeviceDateTime(RegClockNow, QStringLiteral("current time"), true));
    EXPECT_EQ(panel(), "Requesting current time...Read current time failed.");
    EXPECT_EQ(GetNewDate(), "");
    EXPECT_EQ(GetNewTime(), "");
    // Three tries of each, every exchange of two passes.
    EXPECT_EQ(line.readAddresses().mid(before), (QList<int>{2563, 2563, 2563, 2563, 2563, 2563, 2531, 2531, 2531, 2531, 2531, 2531}));
}

class FlowPanel : public test::FlowUnitFixture {
protected:
    FlowPanel()
    {
        // The diagnostics rows as the memory map leaves them: row 0 a distance in metres.
        for (int row : {0, 8, 9, 10, 11})
            test::defineRow(kFlowPanelMenu, row, {.label = QStringLiteral("Row"), .suffix = QStringLiteral("(m):")});
    }
    double cell(int row, ParamColumn column) const { return test::cellValue(kFlowPanelMenu, row, column); }
    QString text(int row, ParamColumn column) const
    {
        return params().gvParamTable.at(kFlowPanelMenu, row, column).toText();
    }
};

TEST_F(FlowPanel, FlowViewTakesTheUnitsInForceAndLevelViewTheLengthUnit)
{
    SetVolumeUnit(0);  // cubic metres, "Cm"
    SetTimeUnit(1);    // minutes, "M", 1/60
    SetTotalUnit(2);   // litres, "L", 1000
    ApplyFlowPanelView(true);
    EXPECT_EQ(FlowPanelRowCaption(0), "Head(m):");
    EXPECT_EQ(FlowPanelRowCaption(8), "Clock(m):");
    EXPECT_EQ(FlowPanelRowCaption(9), "Flow(CmM):");
    EXPECT_DOUBLE_EQ(cell(9, ParamColumn::DisplayFactor), 60);
    EXPECT_EQ(cell(9, ParamColumn::resolution), 10000);
    EXPECT_EQ(text(9, ParamColumn::dataFormat), "0.0000");
    EXPECT_EQ(cell(9, ParamColumn::Units), UnitsFlow);
    for (const auto& [row, caption] : {std::pair{10, "Tot(L):"}, std::pair{11, "Tot M(L):"}}) {
        EXPECT_EQ(FlowPanelRowCaption(row), caption);
        EXPECT_EQ(cell(row, ParamColumn::DisplayFactor), 1000);
        EXPECT_EQ(cell(row, ParamColumn::Units), UnitsTotaliser);
    }
    // 12345 tenths of a litre a second: 1.2345 m3/s, 74.07 m3/min.
    EXPECT_EQ(FlowPanelValueText(9, 12345), "74.0700");

    params().gdDistFactor = 3.28084;
    ApplyFlowPanelView(false);
    EXPECT_EQ(FlowPanelRowCaption(0), "Dist(m):");
    EXPECT_EQ(FlowPanelRowCaption(8), "Confirm(m):");
    EXPECT_EQ(FlowPanelRowCaption(9), "Hold:");
    EXPECT_EQ(cell(9, ParamColumn::resolution), 1);
    EXPECT_EQ(text(9, ParamColumn::dataFormat), "0");
    EXPECT_EQ(FlowPanelRowCaption(10), "WinFw(ft):");
    EXPECT_EQ(FlowPanelRowCaption(11), "WinBk(ft):");
    EXPECT_DOUBLE_EQ(cell(11, ParamColumn::DisplayFactor), 3.28084);
    EXPECT_EQ(cell(11, ParamColumn::resolution), 1000);
    EXPECT_EQ(cell(11, ParamColumn::Units), UnitsDistance);
    params().gdDistFactor = 1;
    ApplyFlowPanelView(false);
    EXPECT_EQ(FlowPanelRowCaption(10), "WinFw(m):");
}

TEST_F(FlowPanel, APollShowsTheClockTheFlowAndTheTotals)
{
    SetVolumeUnit(0);
    SetTimeUnit(0);
    SetTotalUnit(0);  // cubic metres
    ApplyFlowPanelView(true);
    auto& flow = openFlowUnit();
    flow.setTotals(1000000, 25000000);
    const FlowPanelReading r = ReadFlowPanel();
    EXPECT_TRUE(r.clockRead);
    EXPECT_EQ(r.clockText, "23:05:09");
    ASSERT_TRUE(r.recordRead);
    EXPECT_EQ(r.record.newFlow, 12345);
    EXPECT_EQ(r.flowText, "1.2345");
    EXPECT_EQ(r.totalText, "100.0000");
    EXPECT_EQ(r.masterTotalText, "2500.0000");
}

TEST_F(FlowPanel, ASilentUnitGivesBothFailureTextsInTurnAfterOneTryEach)
{
    ApplyFlowPanelView(true);
    openFlowUnit();
    line.sim.faults().add(Fault::silence());
    const FlowPanelReading r = ReadFlowPanel();
    EXPECT_FALSE(r.clockRead);
    EXPECT_FALSE(r.recordRead);
    EXPECT_EQ(history().mid(history().size() - 2),
              (QStringList{"Reading of current time failed.", "Reading of flow and totaliser failed."}));
    // One try of each (an exchange of two passes).
    EXPECT_EQ(line.readAddresses(), (QList<int>{2531, 2531, 2563, 2563}));
}

// With the real memory map: the level view is what loading the map gives those rows, so going
// back from the flow view restores them.
TEST_F(FlowPanel, BackFromTheFlowViewTheRowsAreAsTheMemoryMapGaveThem)
{
    DbState::reset();
    shell().gsBaseDir = vzTestPath(VZ_TEST_DATA_DIR);
    SetVolumeUnit(2);
    SetTimeUnit(1);
    SetTotalUnit(4);
    ASSERT_TRUE(ParameterPropRefresh(19));
    const ParamTable loaded = params().gvParamTable;
    ApplyFlowPanelView(true);
    EXPECT_EQ(FlowPanelRowCaption(9), "Flow(LM):");
    EXPECT_EQ(FlowPanelRowCaption(11), "Tot M(G):");
    ApplyFlowPanelView(false);
    for (int row : {0, 8, 9, 10, 11}) {
        SCOPED_TRACE(row);
        for (ParamColumn column : {ParamColumn::Label, ParamColumn::Units, ParamColumn::resolution, ParamColumn::dataFormat,
                                   ParamColumn::DisplayFactor, ParamColumn::LabelSuffix})
            EXPECT_EQ(params().gvParamTable.at(kFlowPanelMenu, row, column).toText(),
                      loaded.at(kFlowPanelMenu, row, column).toText())
                << "column " << int(column);
    }
    EXPECT_EQ(FlowPanelRowCaption(0), "Dist(m):");
    EXPECT_EQ(FlowPanelRowCaption(10), "WinFw(m):");
    DbState::reset();
}
