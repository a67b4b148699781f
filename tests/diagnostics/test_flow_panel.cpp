// The flow transmitter's toggles in the diagnostics window's tick, against the simulator: "View
// Flow" (clock, flow and totals in rows 8 to 11, the head in row 0) and "Tot Log" (one record per
// tick), and the unit or the file failing.

#include "DiagTestSupport.h"
#include "Installed.h"
#include "ScriptedPrompts.h"

#include "core/CoreState.h"
#include "flowmeter/FlowRegisters.h"
#include "flowrecord.h"
#include "params/ParameterIO.h"
#include "params/RegisterMap.h"

#include <QFile>
#include <QTemporaryDir>

using namespace vz;
using namespace vz::test;
using vz::sim::Fault;

namespace {

class FlowPanelTick : public DiagFixture {
protected:
    FlowPanelTick()
    {
        FlowRecordState::reset();
        SetVolumeUnit(0);  // flow in cubic metres a second
        SetTimeUnit(0);
        SetTotalUnit(0);
    }
    ~FlowPanelTick() override { FlowRecordState::reset(); }

    QString text(int row) { return view.rows.row(row).Text(); }
    uint32_t colour(int row) { return view.rows.row(row).BackColor(); }
    QString caption(int row) { return view.rows.labParameter(row)->Caption(); }
    QStringList panelHistory() const { return status.history(kPanelStatus); }
    QString panel() const { return status.panelText(kPanelStatus); }
    // Register of a diagnostics row on the model's map.
    int32_t rowRegister(int row) { return RowAddress(5, row, false); }
};

// The clock as 23:05:09 on the 12th and a flow of 12345 tenths of a litre a second, laid out in
// the still image.
void flowRegisters(sim::RegisterImage& image)
{
    for (int r = 0; r < kRtcRamRecordRegisters; ++r)
        image.setValue(quint16(2563 + r), 0);
    image.setValue(2531, 0x0509);  // minutes 5, seconds 9
    image.setValue(2532, 0x0C17);  // day 12, hours 23
    image.setValue(2569, 0x3900);  // flow bytes: 0x39 ...
    image.setValue(2570, 0x0030);  // ... and 0x30
}

QString contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QStringLiteral("<missing>");
}

}  // namespace

// Pressed, the rows show the unit's clock, flow and head; the block refreshes rows 0 to 7 only and
// the read-outs do not read the record a second time. Released, the level rows come back.
TEST_F(FlowPanelTick, ViewFlowShowsClockFlowAndHeadAndReleaseRestoresTheLevelRows)
{
    openModel(8, [](sim::RegisterImage& image) {
        flowRegisters(image);
        image.setValue(RegLowPoint, 5000);
    });
    const int32_t distance = rowRegister(0);
    ASSERT_NE(distance, 0);
    line.unit->image().setValue(quint16(distance), 480);
    logic->togStrevix_Click(true);
    EXPECT_EQ(logic->controls().viewFlowCaption, "Hide Flow");
    EXPECT_EQ(logic->controls().rowPlaces[0].boxWidth, 1020);
    EXPECT_EQ(QStringList({caption(0), caption(8), caption(9)}), QStringList({"Head(m):", "Clock:", "Flow(CmS):"}));
    tick();  // the settings
    tick();
    EXPECT_EQ(text(8), "23:05:09");
    EXPECT_EQ(text(9), "1.2345");
    EXPECT_EQ(QList<uint32_t>({colour(0), colour(8), colour(9)}), QList<uint32_t>({kRowOk, kRowOk, kRowOk}));
    EXPECT_EQ(text(0), "4.520") << "low point 5000 less distance 480";
    line.sim.log().clear();
    tick();
    EXPECT_EQ(line.readAddresses().count(2563), 1) << "one exchange of the record a tick";
    EXPECT_EQ(text(8), "23:05:09") << "the block leaves row 8 to the clock";

    // A distance beyond the low point.
    line.unit->image().setValue(RegLowPoint, 400);
    tick();
    EXPECT_TRUE(panelHistory().contains("Invalid Head."));
    EXPECT_EQ(colour(0), kRowFailed);
    EXPECT_EQ(colour(9), kRowOk) << "the tick went on";

    logic->togStrevix_Click(false);
    EXPECT_EQ(QStringList({caption(0), caption(8), caption(9), caption(10)}),
              QStringList({"Dist(m):", "Confirm:", "Hold:", "WinFw(m):"}));
    EXPECT_EQ(logic->controls().rowPlaces[0].boxWidth, 822.44);
}

// A unit that does not answer for its clock and record: rows 8 to 11 red, both texts, and the
// tick goes on with the block and the echoes.
TEST_F(FlowPanelTick, SilentFlowUnitTurnsTheRowsRedAndTheTickGoesOn)
{
    openModel(8, flowRegisters);
    logic->togStrevix_Click(true);
    tick();
    line.sim.faults().add(Fault::silence().at(2531));
    line.sim.faults().add(Fault::silence().at(2563));
    line.sim.log().clear();
    tick();
    for (int row = 8; row <= 11; ++row)
        EXPECT_EQ(colour(row), kRowFailed) << row;
    EXPECT_TRUE(panelHistory().contains("Reading of current time failed."));
    EXPECT_TRUE(panelHistory().contains("Reading of flow and totaliser failed."));
    const QList<int> read = line.readAddresses();
    const qsizetype block = read.indexOf(120);
    ASSERT_GE(block, 0);
    EXPECT_EQ(read.mid(block), QList<int>({120, 155})) << "the block, then the echoes";
}

// "Tot Log" to `flow`: flow.xls, tab-separated, one record per tick with the unit's flow; the
// release closes it, and the window's unload lets both toggles go.
TEST_F(FlowPanelTick, TotLogWritesATabSeparatedRecordPerTickAndUnloadReleasesBoth)
{
    openModel(8);
    auto& flow = line.unit->addBehaviour<sim::FlowRecordBehaviour>();
    flow.setFlow(12345);
    QTemporaryDir dir;
    ScopedPrompts prompts;
    prompts.expectOpenFile(dir.filePath("flow"), "Open");
    logic->togStrevix_Click(true);
    logic->togTotLog_Click(true);
    EXPECT_TRUE(logic->controls().totLogPressed);
    EXPECT_EQ(logic->controls().totLogCaption, "Logging ...");
    tick();
    tick();
    EXPECT_EQ(panel(), "Logging Totaliser 2...");
    const QStringList lines = contents(dir.filePath("flow.xls")).split("\r\n");
    ASSERT_EQ(lines.size(), 4);  // header, two records, the empty rest
    EXPECT_TRUE(lines[0].startsWith("No.\tConfirm(m)\tHead(m)\t"));
    const QStringList record = lines[2].split('\t');
    ASSERT_EQ(record.size(), 11);
    EXPECT_EQ(record[0], "2");
    EXPECT_EQ(record[8], "1234.5");

    logic->Form_Unload();
    EXPECT_FALSE(logic->controls().totLogPressed);
    EXPECT_EQ(logic->controls().totLogCaption, "Tot Log");
    EXPECT_FALSE(logic->totaliserLog().isLogging());
    EXPECT_FALSE(logic->viewFlow());
    EXPECT_EQ(caption(0), "Dist(m):");
}

// A file that cannot be opened: the toggle goes up and panel 1 keeps the reason.
TEST_F(FlowPanelTick, TotaliserFileThatCannotBeOpenedReleasesTheToggle)
{
    openModel(8);
    QTemporaryDir dir;
    ScopedPrompts prompts;
    prompts.expectOpenFile(dir.filePath("missing/flow"), "Open");
    logic->togTotLog_Click(true);
    EXPECT_FALSE(logic->controls().totLogPressed);
    EXPECT_EQ(logic->controls().totLogCaption, "Tot Log");
    EXPECT_EQ(panel(), "Open file to log data failed.");
    tick();
    EXPECT_FALSE(QFile::exists(dir.filePath("missing/flow.xls")));
}
