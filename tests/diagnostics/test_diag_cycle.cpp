// The diagnostics window's tick without widgets, end to end: the real serial transport on a pty
// against the simulator's still register images, the models' memory maps from the Data
// database, virtual time.

#include "DiagTestSupport.h"

#include "core/Exchange.h"
#include "core/RegisterAccess.h"
#include "core/Timing.h"
#include "params/ParameterIO.h"
#include "params/RegisterMap.h"

#include <QTimer>

#include <stdexcept>

using namespace vz;
using namespace vz::test;

namespace {

using Cycle = DiagFixture;

// Rows 0 to 11 of the live block, as the colour each took last.
QList<uint32_t> rowColours(FakeDiagView& view, int rows = 12)
{
    QList<uint32_t> colours;
    for (int r = 0; r < rows; ++r)
        colours << view.rows.row(r).BackColor();
    return colours;
}

}  // namespace

TEST_F(Cycle, SteadyTickReadsTheLiveBlockThenTheEchoesAndCountsIt)
{
    openModel(0);
    firstTicks();
    const int32_t counted = shell().glOkCount;
    EXPECT_EQ(framesOfTick(), QStringList({"01 03 00 7B 00 15 F4 1C", "01 03 00 9B 00 32 B5 F0"}));
    EXPECT_EQ(shell().glOkCount, counted + 1);
    EXPECT_EQ(status.panelText(kPanelCount), QString::number(counted + 1));
    EXPECT_TRUE(logic->Diag1stRdDone());
}

TEST_F(Cycle, TwoChannelUnitReadsItsBlockAndBothEchoSetsAndPlotsOnce)
{
    openModel(19, [](sim::RegisterImage& image) { image.setValue(RegDisplayMode, 2); });
    firstTicks();
    const int plots = logic->echoScene().clearCount();
    EXPECT_EQ(framesOfTick(),
              QStringList({"01 03 00 75 00 1B 14 1B", "01 03 00 9B 00 32 B5 F0", "01 03 01 04 00 37 44 21"}));
    EXPECT_EQ(logic->echoScene().clearCount(), plots + 1);
}

TEST_F(Cycle, FirstTickReadsTheSettingsOnceAndSettersAskForThemAgain)
{
    openModel(19, [](sim::RegisterImage& image) { image.setValue(RegDisplayMode, 2); });
    tick();
    EXPECT_EQ(line.readAddresses(), QList<int>({10, 70, 457, 457, 63, 19, 117, 155, 260}));
    EXPECT_EQ(logic->low2(), 5500);
    EXPECT_EQ(logic->mapUsed(), 2000);
    // The second tick reads the slots' first values (menus 6 to 8: Threshold, RecoverMax, Slope).
    line.sim.log().clear();
    tick();
    EXPECT_EQ(line.readAddresses(), QList<int>({437, 419, 445, 117, 155, 260}));
    line.sim.log().clear();
    tick();
    EXPECT_EQ(line.readAddresses(), QList<int>({117, 155, 260}));

    // A screen that wrote the values hands them over; -1 asks for a new read.
    logic->setLow2(-1);
    logic->setMapUsed(-1);
    logic->setDispMode(-1);
    logic->setAnalogMode(1);
    line.sim.log().clear();
    tick();
    EXPECT_EQ(line.readAddresses(), QList<int>({10, 457, 19, 117, 155, 260}));
    EXPECT_EQ(logic->analogMode(), 1);
}

TEST_F(Cycle, StillDistancesGiveTheLevelReadoutAndTheTracePoint)
{
    // Registers 123, 124, 125 of the image: 6000, 500, 2700.
    openModel(0);
    tick();
    EXPECT_EQ(logic->controls().readouts[0], "Level 1: 13.600mA 60.00% 3.3m");
    EXPECT_NEAR(logic->traceY(), 1235, 0.01);
    EXPECT_NEAR(logic->history().at(0, 3), 1235, 0.01);
    EXPECT_EQ(view.rows.row(0).Text(), "2.700");
    EXPECT_EQ(view.rows.row(0).BackColor(), kRowOk);
    EXPECT_TRUE(logic->controls().caption.startsWith("Diagnostics - Default Site - ID: 1 - Acoustic Wave - Tx:41KHz - "));
}

TEST_F(Cycle, VolumeModeReadsItsPercentagesAndShowsTheVolume)
{
    openModel(0, [](sim::RegisterImage& image) {
        image.setValue(RegDisplayMode, 1);
        image.setValue(RegVolPctHi, 9000);
        image.setValue(RegVolPctLow, 1000);
        image.setValue(RegVolPct, 5000);
        image.setValue(RegTableReadBackFsv, 0);
        image.setValue(RegTableReadBackFsv + 1, 2000);
    });
    SetVolumeUnit(-1);  // cubic metres
    tick();
    EXPECT_EQ(logic->readoutMode(), 1);
    EXPECT_EQ(line.readAddresses(), QList<int>({457, 63, 19, 4157, 4097, 122, 4158, 123, 155}));
    const QString readout = logic->controls().readouts[0];
    EXPECT_TRUE(readout.startsWith("  Level 1:                   60.00% 3.3m\r\n Volume: 12.000mA 50.00% 100CM"))
        << readout.toStdString();
    // The chart follows the volume between its Low and Hi percentages.
    EXPECT_NEAR(logic->traceY(), 495 + 1850 * (5000.0 - 9000) / (1000 - 9000 + 0.001), 0.01);
    // The slots' first values, then steady ticks.
    line.sim.log().clear();
    tick();
    EXPECT_EQ(line.readAddresses(), QList<int>({450, 433, 418, 122, 4158, 123, 155}));
    line.sim.log().clear();
    tick();
    EXPECT_EQ(line.readAddresses(), QList<int>({122, 4158, 123, 155}));
}

TEST_F(Cycle, AtTheChartsRightEdgeTheNewerHalfMovesLeft)
{
    shell().giChartStep = 4000;  // a step of 2000: five samples fill the chart
    openModel(0);
    for (int i = 0; i < 5; ++i)
        tick();
    EXPECT_EQ(shell().glChartX, 10000);
    const int cleared = logic->chartScene().clearCount();
    tick();
    EXPECT_EQ(logic->chartScene().clearCount(), cleared + 1);
    // Samples at 6000 and 8000 kept at 1000 and 3000, the new one at 5000.
    EXPECT_EQ(logic->history().index(), 3);
    EXPECT_DOUBLE_EQ(logic->history().at(0, 0), 1000);
    EXPECT_DOUBLE_EQ(logic->history().at(1, 0), 3000);
    EXPECT_DOUBLE_EQ(logic->history().at(2, 0), 5000);
    EXPECT_EQ(shell().glChartX, 7000);
    ASSERT_EQ(logic->chartScene().primitives().size(), 3u);
    EXPECT_EQ(logic->chartScene().primitives()[2].p1, QPointF(3000, 1235));
    EXPECT_EQ(logic->chartScene().primitives()[2].p2.x(), 5000);
}

TEST_F(Cycle, LongRangeEchoInFeetIsStoredScaledAndListed)
{
    openModel(0, [](sim::RegisterImage& image) {
        image.setValue(155, 2650);
        image.setValue(157, 32918);
    });
    params().gdDistFactor = 3.28084;
    setLongRange(true);
    tick();
    EXPECT_DOUBLE_EQ(logic->distScale(), 13.12336);
    EXPECT_EQ(logic->liveEchoes()[0].start, 34777);
    const diag::DataGrid& grid = logic->controls().echoGrid;
    EXPECT_EQ(grid.text(1, 1), "34.777");
    EXPECT_EQ(grid.text(1, 5), "1.46");
    EXPECT_EQ(grid.rowColour(1), diag::kYellow);
    bool yellowHump = false;
    for (const diag::PlotPrimitive& p : logic->echoScene().primitives())
        yellowHump |= p.kind == diag::PlotPrimitive::Kind::Pie && p.fill == diag::kYellow && p.ry == 2100;
    EXPECT_TRUE(yellowHump);
    EXPECT_FALSE(logic->controls().frames.echo.visible);
}

TEST_F(Cycle, ScrolledSpanRelabelsTheAxisAndPlacesTheEchoes)
{
    openModel(0, [](sim::RegisterImage& image) {
        image.setValue(155, 15000);
        image.setValue(159, 15100);
        image.setValue(157, 150);
    });
    logic->cboDistScale_Click(3);  // "20m"
    logic->HScrollDist_Change(10);
    const auto& labels = logic->controls().distanceLabels;
    EXPECT_EQ(QStringList(labels.begin(), labels.end()),
              QStringList({"10", "12", "14", "16", "18", "20", "22", "24", "26", "28", "30"}));
    tick();
    bool placed = false;
    for (const diag::PlotPrimitive& p : logic->echoScene().primitives())
        placed |= p.kind == diag::PlotPrimitive::Kind::Pie && p.p1 == QPointF(2500, 2800);
    EXPECT_TRUE(placed);
    // A new span starts at distance 0 again.
    logic->cboDistScale_Click(1);
    EXPECT_EQ(logic->controls().scrollValue, 0);
    EXPECT_EQ(logic->controls().scrollLargeChange, 5);
}

TEST_F(Cycle, TheChartStepsByTheTimeOutIndex)
{
    core().gbyResponseTime = 4;
    UpdateReplyTimeout();
    openModel(0);
    tick();
    tick();
    EXPECT_EQ(shell().glChartX, 20);
    EXPECT_DOUBLE_EQ(logic->history().at(1, 0), 10);
    EXPECT_DOUBLE_EQ(logic->history().at(1, 1), 10);
    ASSERT_EQ(logic->chartScene().primitives().size(), 1u);
    EXPECT_EQ(logic->chartScene().primitives()[0].p1.x(), 0);
    EXPECT_EQ(logic->chartScene().primitives()[0].p2.x(), 10);
}

TEST_F(Cycle, ActivationSetsThePollIntervalFromTheCycleAndTheTimeOut)
{
    struct Case {
        uint8_t cycleIndex;
        int32_t timeout;
        int interval;
    };
    openModel(0);
    const Case cases[] = {{2, 300, 1000}, {2, 1000, 1100}, {0, 100, 200}, {1, 500, 600}};
    for (const Case& c : cases) {
        core().gbyCycleTime = c.cycleIndex;
        core().glReplyTimeout = c.timeout;
        load();
        EXPECT_EQ(logic->DiagTimer().interval(), c.interval) << int(c.cycleIndex) << " at " << c.timeout;
        EXPECT_TRUE(logic->DiagTimer().isActive());
    }
    // Deactivation stops the poll, the next activation starts it again.
    logic->Form_Deactivate();
    EXPECT_FALSE(logic->DiagTimer().isActive());
    EXPECT_TRUE(logic->diagTimerWait());
    EXPECT_FALSE(shell().blDiagActivated);
    logic->Form_Activate();
    EXPECT_TRUE(logic->DiagTimer().isActive());
    EXPECT_FALSE(logic->diagTimerWait());
}

// The deactivation waits for an exchange in progress to finish, and events run meanwhile: a
// command the user gave another window (Report's reading of every set-up window, a message box)
// can run inside that wait. The poll stops when the deactivation begins, so no tick of the window
// the user left meets that command's exchanges; and a window activated again during the wait
// keeps its poll.
TEST_F(Cycle, TheDeactivationsWaitRunsNoTickAndKeepsAReactivation)
{
    struct Case {
        const char* name;
        bool activatedAgain;  // the user comes back to the window during the wait
    };
    core().gbyCycleTime = 0;
    core().gbyResponseTime = 4;
    core().glReplyTimeout = 100;
    openModel(0);
    for (const Case c : {Case{"another window's command runs in the wait", false},
                         Case{"activated again in the wait", true}}) {
        SCOPED_TRACE(c.name);
        load();
        ASSERT_TRUE(logic->DiagTimer().isActive());
        int ticks = 0;
        logic->stageTrace = [&ticks](const char* s) { ticks += QLatin1String(s) == QLatin1String("caption"); };
        int ticksInTheCommand = -1;
        QTimer::singleShot(0, [&] {
            const int before = ticks;
            WaitMs(4 * logic->DiagTimer().interval());
            ticksInTheCommand = ticks - before;
            if (c.activatedAgain)
                logic->Form_Activate();
        });
        logic->Form_Deactivate();
        ASSERT_GE(ticksInTheCommand, 0) << "the command did not run inside the deactivation's wait";
        EXPECT_EQ(ticksInTheCommand, 0);
        EXPECT_EQ(logic->DiagTimer().isActive(), c.activatedAgain);
        EXPECT_EQ(shell().blDiagActivated, c.activatedAgain);
        logic->stageTrace = nullptr;
        if (c.activatedAgain)
            logic->Form_Deactivate();
    }
}

TEST_F(Cycle, StagesRunInOrderAndEndAtTheirChecks)
{
    openModel(0);
    QStringList stages;
    logic->stageTrace = [&stages](const char* s) { stages << QString::fromLatin1(s); };
    tick();
    tick();  // the slots' first values
    stages.clear();
    tick();
    EXPECT_EQ(stages, QStringList({"caption", "slots", "settings", "readouts", "switch", "block", "echoes", "log",
                                   "end"}));

    // Paused by another handler: nothing at all, not even the caption.
    stages.clear();
    logic->setDiagTimerWait(true);
    EXPECT_TRUE(framesOfTick().isEmpty());
    EXPECT_TRUE(stages.isEmpty());
    logic->setDiagTimerWait(false);

    // Another window polls: up to the block, which is not read.
    stages.clear();
    shell().ActiveFrmNo = 3;
    EXPECT_TRUE(framesOfTick().isEmpty());
    EXPECT_EQ(stages.last(), "block");
    shell().ActiveFrmNo = 5;

    // No connection: the caption only.
    stages.clear();
    shell().connected = false;
    EXPECT_TRUE(framesOfTick().isEmpty());
    EXPECT_EQ(stages, QStringList({"caption"}));
}

TEST_F(Cycle, ASilentUnitTurnsTheRowsRedAndIsAskedAgainNextTick)
{
    openModel(0);
    firstTicks();
    const size_t drawn = logic->echoScene().primitives().size();
    const int plots = logic->echoScene().clearCount();
    ASSERT_GT(drawn, 0u);

    line.sim.faults().add(sim::Fault::silence());
    // The block three times, the echoes once: each request sent again once before it counts as
    // unanswered. The tick does not hang on virtual time.
    const QString block = "01 03 00 7B 00 15 F4 1C";
    const QString echoes = "01 03 00 9B 00 32 B5 F0";
    EXPECT_EQ(framesOfTick(), QStringList({block, block, block, block, block, block, echoes, echoes}));
    QList<uint32_t> red;
    for (int r = 0; r < 12; ++r)
        red << kRowFailed;
    EXPECT_EQ(rowColours(view), red);
    EXPECT_TRUE(status.history(kPanelStatus).contains(logic->controls().caption + ": Unable to read successfully..."));
    EXPECT_TRUE(logic->controls().caption.startsWith("Diagnostics - Default Site - ID: 1"));
    // The last profile stays.
    EXPECT_EQ(logic->echoScene().primitives().size(), drawn);
    EXPECT_EQ(logic->echoScene().clearCount(), plots);

    line.sim.faults().clear();
    EXPECT_EQ(framesOfTick(), QStringList({"01 03 00 7B 00 15 F4 1C", "01 03 00 9B 00 32 B5 F0"}));
    EXPECT_EQ(view.rows.row(0).BackColor(), kRowOk);
}

TEST_F(Cycle, AReplyForTheUnitChosenBeforeIsNotDecoded)
{
    openModel(0);
    firstTicks();
    line.unit->image().setValue(RegLowPoint, 7000);
    const QList<uint32_t> before = rowColours(view);
    // The user picks another unit while the block's reply is awaited.
    QTimer::singleShot(0, [] { shell().glDeviceID = 2; });
    EXPECT_EQ(framesOfTick(), QStringList({"01 03 00 7B 00 15 F4 1C"}));
    EXPECT_DOUBLE_EQ(logic->lowPoint(), 6000);
    EXPECT_EQ(rowColours(view), before);
}

TEST_F(Cycle, AWindowClosedDuringAWaitEndsTheTickQuietly)
{
    openModel(0);
    firstTicks();
    QTimer::singleShot(0, [this] { view.closeWindow(); });
    EXPECT_EQ(framesOfTick(), QStringList({"01 03 00 7B 00 15 F4 1C"}));
    EXPECT_TRUE(logic->isUnloaded());
    EXPECT_FALSE(logic->DiagTimer().isActive());
    EXPECT_EQ(shell().gFormOpen[5], 0);
    // Later timer events find the window unloaded.
    EXPECT_TRUE(framesOfTick().isEmpty());
}

TEST_F(Cycle, TicksNeverOverlapAndWaitForAnotherExchange)
{
    openModel(0);
    firstTicks();
    // A timer event inside the tick's own wait.
    QTimer::singleShot(0, [this] { tick(); });
    EXPECT_EQ(framesOfTick(), QStringList({"01 03 00 7B 00 15 F4 1C", "01 03 00 9B 00 32 B5 F0"}));

    // A timer event while another window's read waits.
    line.sim.log().clear();
    QTimer::singleShot(0, [this] { tick(); });
    EXPECT_TRUE(ReadRegisters(1, 12, 1));
    EXPECT_EQ(line.wire(), QStringList({"01 03 00 0C 00 01 44 09"}));
}

TEST_F(Cycle, AThrowingStageClosesTheWindowAndLeavesItsTraceLines)
{
    openModel(0);
    log.lines.clear();
    logic->stageTrace = [](const char* s) {
        if (QLatin1StringView(s) == QLatin1StringView("block"))
            throw std::runtime_error("Overflow");
    };
    tick();
    EXPECT_EQ(view.closes, 1);
    EXPECT_TRUE(logic->isUnloaded());
    EXPECT_EQ(log.withoutTime(),
              QStringList({" -> FormDiag : DiagTimer_Error -> ActiveFrmNo = 5 : gFormOpen(5)=5 : gbTimeOut=True : "
                           "blDiagActivated=True : TimerEnable=True : TimerInterval=100 : DiagTimerWait = False\r\n"
                           "Error: Overflow",
                           " -> FormDiag : DiagTimer_Timer exit -> ActiveFrmNo = 5 : gFormOpen(5)=5 : gbTimeOut=True : "
                           "blDiagActivated=True : TimerEnable=True : TimerInterval=100 : DiagTimerWait = False",
                           " -> FormDiag : Form_UnLoad started -> ActiveFrmNo = 5 : gFormOpen(5)=5 : gbTimeOut=True : "
                           "blDiagActivated=True : TimerEnable=False : TimerInterval=0 : DiagTimerWait = False",
                           " -> FormDiag : Form_UnLoad end -> ActiveFrmNo = 0 : gFormOpen(5)=0 : gbTimeOut=True : "
                           "blDiagActivated=False : TimerEnable=False : TimerInterval=0 : DiagTimerWait = False",
                           " -> FormDiag : DiagTimer_Timer after exit end -> ActiveFrmNo = 0 : gFormOpen(5)=0 : "
                           "gbTimeOut=True : blDiagActivated=False : TimerEnable=False : TimerInterval=0 : "
                           "DiagTimerWait = False"}));
}

TEST_F(Cycle, AHiddenDeactivatedWindowGoesAtTheEndOfItsTick)
{
    openModel(0);
    view.visible = false;
    shell().blDiagActivated = false;
    tick();
    EXPECT_EQ(view.closes, 1);
    EXPECT_TRUE(logic->isUnloaded());
}

// ---- The block read of the diagnostics rows

class DiagBlockRead : public ParameterLineFixture {};

TEST_F(DiagBlockRead, AReplyAfterAnotherUnitWasChosenIsNotTakenAndSaysSo)
{
    defineRow(5, 0, {"Distance", 125, 125, 2, 1000, 0, 65.535, "0.000"});
    defineRow(5, 1, {"Level", 127, 127, 2, 1000, 0, 65.535, "0.000"});
    sim::RegisterImage image = transmitterImage();
    image.setValue(125, 2700);
    openUnit(image);
    FakeScreen screen(17, QStringLiteral("Diagnostics"));
    screen.firstDevId = 1;

    QTimer::singleShot(0, [] { shell().glDeviceID = 2; });
    EXPECT_FALSE(BlockRead(21, 12, 123, 0, 5, screen, false));
    EXPECT_TRUE(screen.row(0).colours.isEmpty());
    EXPECT_TRUE(screen.row(0).text.isEmpty());

    // The unit the cycle started on: read and shown.
    shell().glDeviceID = 1;
    EXPECT_TRUE(BlockRead(21, 12, 123, 0, 5, screen, false));
    EXPECT_EQ(screen.row(0).text, "2.700");
    EXPECT_EQ(screen.row(0).BackColor(), kRowOk);
}
