// The echo display choices, the echo and map grids, the map layer of the echo picture and the
// window's small handlers: the rules alone, then through the window's logic against the
// simulator's units on a pty (virtual time).

#include "DiagTestSupport.h"

#include "core/NumberFormat.h"
#include "diagnostics/DataGrids.h"
#include "diagnostics/EchoPlot.h"
#include "faults.h"
#include "params/RegisterMap.h"

using namespace vz;
using namespace vz::diag;
using namespace vz::test;

namespace {

class CLocaleDisplay : public ::testing::Test {
protected:
    CLocaleDisplay() { QLocale::setDefault(QLocale::c()); }
    ~CLocaleDisplay() override { QLocale::setDefault(QLocale::system()); }
};

QStringList Labels(const std::array<QString, 6>& labels)
{
    return QStringList(labels.begin(), labels.end());
}

int Count(const PlotScene& scene, PlotPrimitive::Kind kind, uint32_t fill)
{
    int n = 0;
    for (const PlotPrimitive& p : scene.primitives())
        n += p.kind == kind && p.fill == fill;
    return n;
}

}  // namespace

// ---- Rules

TEST_F(CLocaleDisplay, AmplitudeLabelsFollowTheEntryTheModelAndTheMode)
{
    struct Case {
        int entry;
        int32_t model;
        bool tank;
        double low, high;
        QStringList labels;
    };
    const QStringList volts{"0.4V", "0.8V", "1.2V", "1.6V", "2.0V", "2.4V"};
    const QStringList percent{"16.7%", "33.3%", "50%", "66.7%", "83.3%", "100%"};
    const Case cases[] = {
        {0, 0, false, 0, 0, volts},
        {3, 0, false, 0, 0, percent},
        {3, 0, true, 0, 0, percent},
        {2, 7, true, 0, 0, volts},
        {0, 21, false, 600, 0, {"100", "200", "300", "400", "500", "600"}},
        {0, 21, false, 250, 250, {"250", "250", "250", "250", "250", "250"}},
        {0, 22, false, 0, 0, {"0.55", "1.10", "1.65", "2.20", "2.75", "3.30"}},
        {0, 23, false, 0, 0, {"0.55", "1.10", "1.65", "2.20", "2.75", "3.30"}},
        {0, 24, false, 0, 0, {"0.42", "0.83", "1.25", "1.67", "2.08", "2.50"}},
        {0, 24, true, 0, 0, volts},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Labels(AmplitudeLabelsFor(c.entry, c.model, c.tank, c.low, c.high)), c.labels)
            << c.entry << " " << c.model << " " << c.tank;

    // "Gain Map" draws the mapped echoes as gain bars and keeps the live echoes.
    const EchoLayers gain = EchoLayersFor(0, 3);
    EXPECT_TRUE(gain.echo && gain.map && gain.gainMap && !gain.echo2);
    EXPECT_FALSE(EchoLayersFor(0, 2).gainMap);
}

TEST(DataGrids, MapGridShapeByUnitAndIndexOnTheCurrentColumns)
{
    struct Case {
        int32_t model;
        double version;
        int32_t appType2;
        MapGridShape shape;
    };
    const Case cases[] = {
        {1, 374, 2, {7, 12, true}},  {1, 374, 0, {7, 12, true}}, {1, 374, 4, {7, 21, false}},
        {1, 373, 2, {6, 21, false}}, {19, 400, 2, {6, 21, false}}, {0, 580, -1, {6, 21, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapGridShapeFor(c.model, c.version, c.appType2), c.shape) << c.model << " " << c.appType2;

    DataGrid map = DesignMapGrid();
    EXPECT_EQ(map.index(2, 3), 13);
    map.setText(2, 3, QStringLiteral("kept"));
    SetMapGridHeader(map, {7, 21, false});
    EXPECT_EQ(map.Cols(), 7);
    EXPECT_EQ(map.Rows(), 21);
    EXPECT_EQ(map.index(2, 3), 17);
    EXPECT_EQ(map.TextArray(17), "kept");
    EXPECT_EQ(map.text(0, 0), "MID");
    EXPECT_EQ(map.text(0, 5), "Size");
    EXPECT_EQ(map.text(0, 6), "");       // no header
    EXPECT_EQ(map.colWidth(6), -1);      // width unchanged
    EXPECT_EQ(map.colWidth(4), 830);
    EXPECT_FALSE(map.setText(21, 0, QStringLiteral("beyond")));

    SetMapGridHeader(map, {7, 12, true});
    EXPECT_EQ(map.Rows(), 12);
    EXPECT_EQ(map.text(0, 6), "Confirm");
    EXPECT_EQ(map.colWidth(6), 610);

    DataGrid echo = DesignEchoGrid();
    SetEchoGridHeader(echo);
    EXPECT_EQ(echo.text(0, 4), "Gain (%)");
    EXPECT_EQ(echo.colWidth(0), 400);
    EXPECT_EQ(echo.Rows(), 21);
}

TEST(DataGrids, ShowDataOpensPlacesAndClosesTheEntrysGrids)
{
    DataFrames none;
    // "Echo": the echo grid at the left edge, then closed again.
    DataClick c = cmdDataClick(none, 0, false, false);
    EXPECT_TRUE(c.frames.echo.visible && !c.frames.map.visible);
    EXPECT_EQ(c.frames.echo.tag, "Show Echo");
    EXPECT_EQ(c.frames.echo.frameTw, QRectF(0, 0, 4400, 3000));
    EXPECT_EQ(c.frames.caption, "Hide Data");
    EXPECT_TRUE(c.echoHeader && !c.mapHeader);
    c = cmdDataClick(c.frames, 0, false, false);
    EXPECT_FALSE(c.frames.echo.visible);
    EXPECT_EQ(c.frames.echo.tag, "");
    EXPECT_EQ(c.frames.caption, "Show Data");

    // "Map" with the confirm column: 4800 wide.
    c = cmdDataClick(none, 1, false, true);
    EXPECT_TRUE(c.frames.map.visible && !c.frames.echo.visible);
    EXPECT_EQ(c.frames.map.frameTw, QRectF(0, 0, 4800, 3000));
    EXPECT_EQ(c.frames.map.tag, "Show Map");

    // Both, side by side; in tank mode from 3100 and 6600.
    c = cmdDataClick(none, 2, false, true);
    EXPECT_TRUE(c.frames.echo.visible && c.frames.map.visible);
    EXPECT_EQ(c.frames.echo.frameTw, QRectF(0, 0, 4400, 3000));
    EXPECT_EQ(c.frames.map.frameTw, QRectF(4400, 0, 4750, 3000));
    EXPECT_TRUE(c.echoHeader && c.mapHeader);
    const DataClick closed = cmdDataClick(c.frames, 2, false, true);
    EXPECT_FALSE(closed.frames.echo.visible || closed.frames.map.visible);
    EXPECT_EQ(closed.frames.caption, "Show Data");
    c = cmdDataClick(none, 2, true, false);
    EXPECT_EQ(c.frames.echo.frameTw, QRectF(3100, 0, 4400, 3000));
    EXPECT_EQ(c.frames.map.frameTw, QRectF(6600, 0, 4400, 3000));

    // "Gain Map": nothing happens.
    c = cmdDataClick(none, 3, false, false);
    EXPECT_EQ(c.frames, none);
    EXPECT_FALSE(c.echoHeader || c.mapHeader);
}

// The map layer: red humps cut at the MapUsed distance, passed-over records, the loop's end,
// the grid rows under the records' own numbers; "Gain Map" bars rising with the gain.
TEST_F(CLocaleDisplay, MapLayerListsLimitsAndDrawsGainBars)
{
    std::array<EchoRecord, kEchoSetSize> map{};
    map[0] = {2500, 2600, 100, 150, 3400};  // ends beyond MapUsed: cut at 3000
    map[1] = {0, 0, 80, 100, 400};           // start 0: passed over
    map[2] = {1000, 1050, 50, 600, 1200};
    map[3] = {3000, 3050, 90, 120, 3100};   // starts at MapUsed: the loop ends
    map[4] = {1500, 1550, 90, 120, 1600};
    const std::array<EchoRecord, kEchoSetSize> live{};

    EchoPicture picture;
    picture.scale = 1.0;
    picture.echoLayer = false;
    picture.mapLayer = true;
    picture.mapUsed = 3000;
    picture.echoCount = 10;
    PlotScene scene;
    PlotResult drawn = PlotEchoPicture(scene, picture, live, nullptr, &map);
    EXPECT_EQ(drawn.mapListed, 2);
    ASSERT_TRUE(drawn.mapRows);
    ASSERT_EQ(drawn.mapRows->size(), 2u);
    EXPECT_EQ((*drawn.mapRows)[0].first, 1);
    EXPECT_EQ((*drawn.mapRows)[0].second.cells, QStringList({"1", "2.500", "3.000", "0.500", "20.0", "0.98"}));
    EXPECT_EQ((*drawn.mapRows)[1].first, 3);
    EXPECT_EQ(Count(scene, PlotPrimitive::Kind::Pie, kMapRed), 2);
    // The first hump is centred at its start; the cut end makes it 500 wide, no flat top.
    EXPECT_EQ(scene.primitives()[1].p1, QPointF(2500, 2800));
    EXPECT_FALSE(drawn.echoRows);

    // Gain bars from the base line up by gain x 3.556, to the end not cut at MapUsed.
    picture.gainMap = true;
    drawn = PlotEchoPicture(scene, picture, live, nullptr, &map);
    EXPECT_EQ(Count(scene, PlotPrimitive::Kind::Pie, kMapRed), 0);
    ASSERT_EQ(Count(scene, PlotPrimitive::Kind::Box, kGainBlue), 2);
    const PlotPrimitive& low = scene.primitives()[1];
    const PlotPrimitive& high = scene.primitives()[2];
    EXPECT_EQ(low.p1, QPointF(2500, 2800));
    EXPECT_EQ(low.p2.x(), 3400);
    EXPECT_DOUBLE_EQ(low.p2.y(), 2800 - 150 * 3.556);
    EXPECT_DOUBLE_EQ(high.p2.y(), 2800 - 600 * 3.556);
    EXPECT_GT(high.bounds().height(), low.bounds().height());
    EXPECT_EQ(drawn.mapRows->size(), 2u);

    // In tank mode a bar runs to the right from the amplitude axis between start and end.
    const auto [from, to] = GainBar(100, 400, 200, true);
    EXPECT_EQ(from, QPointF(0, 600));
    EXPECT_EQ(to, QPointF(1.5 * 200 * 3.556, 900));

    // MapUsed not read: nothing mapped drawn or listed.
    picture.mapUsed = -1;
    drawn = PlotEchoPicture(scene, picture, live, nullptr, &map);
    EXPECT_EQ(drawn.mapListed, 0);
    EXPECT_TRUE(drawn.mapRows && drawn.mapRows->empty());
}

// The echo grid's texts are those of the pictures ("0.000" for distances in thousandths, "0.0"
// for the gain, "0.00" for the size) in the default locale, whichever locale comes before it:
// the grid's numbers are written directly and kept from one tick to the next.
TEST(EchoGridTexts, FollowThePicturesInEachLocaleInTurn)
{
    std::array<EchoRecord, kEchoSetSize> live{};
    // start, peak, size word (colour bits on top), gain, end
    live[0] = {2500, 2550, 300, 120, 2600};
    live[1] = {1000, 1010, 32768 + 77, 7, 980};           // ends before it starts: a negative width
    live[2] = {123456789, 123456800, 16384 + 1, 255, 123457001};
    live[3] = {2000, 2000, 49152 + 1023, 0, 3000};
    live[4] = {11, 12, 0, 15, 1011};
    live[5] = {5, 6, 10, 10, 10};                          // starts at 10 or less: not listed
    EchoPicture picture;
    picture.echoCount = 20;
    const auto expected = [](const EchoRecord& e, int number) {
        return QStringList{QString::number(number),
                           FormatPicture(e.start / 1000.0, QStringLiteral("0.000")),
                           FormatPicture(e.end / 1000.0, QStringLiteral("0.000")),
                           FormatPicture((e.end - e.start) / 1000.0, QStringLiteral("0.000")),
                           FormatPicture(e.gain / 7.5, QStringLiteral("0.0")),
                           FormatPicture(EchoLookOf(e.size).amplitude / 102.4, QStringLiteral("0.00"))};
    };
    for (const char* name : {"C", "de_DE", "sv_SE", "ar_EG", "C", "de_DE"}) {
        SCOPED_TRACE(name);
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        for (int tick = 0; tick < 2; ++tick) {
            PlotScene scene;
            const PlotResult drawn = PlotEchoPicture(scene, picture, live, nullptr, nullptr);
            ASSERT_TRUE(drawn.echoRows);
            ASSERT_EQ(drawn.echoRows->size(), 5u);
            for (const auto& [number, row] : *drawn.echoRows)
                EXPECT_EQ(row.cells, expected(live[size_t(number - 1)], number)) << number;
        }
    }
    QLocale::setDefault(QLocale::system());
}

// ---- Through the window's logic against the simulator

namespace {

using EchoDisplay = DiagFixture;

}  // namespace

// Model 11 from 3.95 (brand 0): ticking the echo-count box writes 16 to register 89 and the
// next tick reads 16 echoes; unticking writes 3. An open Tracking screen shows the count.
TEST_F(EchoDisplay, EchoCountBoxWritesRegister89AndTheTickReadsThatMany)
{
    openModel(11, 395.0f);
    tick();
    FakeScreen tracking(20, QStringLiteral("Tracking"));
    FormRegistry::instance().registerForm(FormId::Track, &tracking);
    shell().gFormOpen[3] = 3;

    line.sim.log().clear();
    logic->chkNoOfEchos_Click(true);
    EXPECT_EQ(line.wire(), QStringList({"01 06 00 59 00 10 58 15"}));
    EXPECT_FALSE(logic->diagTimerWait());
    EXPECT_EQ(logic->controls().echoCountTag, "16");
    EXPECT_EQ(tracking.row(13).Text(), "16");
    EXPECT_EQ(params().gvParamTable.at(3, 13, ParamColumn::WorkingValue).toText(), "16");
    EXPECT_TRUE(framesOfTick().contains("01 03 00 9B 00 50 34 19"));

    line.sim.log().clear();
    logic->chkNoOfEchos_Click(false);
    EXPECT_EQ(line.wire(), QStringList({"01 06 00 59 00 03 19 D8"}));
    EXPECT_EQ(line.unit->image().value(RegEchoCount), 3);
    FormRegistry::instance().unregisterForm(FormId::Track, &tracking);
}

// Below the version that takes the count nothing is written; a failed write waits 700 ms, and
// the count applies either way; the tick is never left held.
TEST_F(EchoDisplay, EchoCountWithoutAWriteOrAfterAFailedOne)
{
    struct Case {
        float version;
        uint8_t brand;
        bool written;
    };
    openModel(0, 580.0f);
    tick();
    for (const Case c : {Case{390, 1, false}, Case{390, 0, true}, Case{391, 1, true}, Case{389, 0, false}}) {
        SCOPED_TRACE(c.version);
        shell().identity.SoftVersion = c.version;
        shell().identity.BrandCode = c.brand;
        line.sim.log().clear();
        logic->chkNoOfEchos_Click(true);
        using Writes = QList<QPair<int, int>>;
        const Writes expected = c.written ? Writes{{RegEchoCount, 20}} : Writes{};
        EXPECT_EQ(line.writes(), expected);
        EXPECT_FALSE(logic->diagTimerWait());
    }

    // The unit does not answer the write: the window still reads 20 echoes.
    shell().identity.SoftVersion = 580;
    shell().identity.BrandCode = 0;
    logic->chkNoOfEchos_Click(false);
    line.sim.faults().add(sim::Fault::silence().at(RegEchoCount).onFunction(6));
    logic->chkNoOfEchos_Click(true);
    EXPECT_FALSE(logic->diagTimerWait());
    line.sim.faults().clear();
    EXPECT_EQ(line.unit->image().value(RegEchoCount), 10);
    line.sim.log().clear();
    tick();
    EXPECT_TRUE(line.readAddresses().contains(RegEchoBase));
    bool twenty = false;
    for (const QString& frame : line.wire())
        twenty |= frame.startsWith("01 03 00 9B 00 64");
    EXPECT_TRUE(twenty);
}

// Model 1 at 3.74 in a two-channel application: "Echo 2" draws the second set in grey and
// "Show Data" lists it in the map grid with its "Confirm" column.
TEST_F(EchoDisplay, SecondEchoSetInGreyAndInTheMapGrid)
{
    openModel(1, [](sim::RegisterImage& image) {
        image.setValue(RegAppType2, 2);
        const int at = RegEchoBase + kEchoSecondPartOffset;
        const quint16 record[] = {1500, 1550, 0x0366, 75, 1700};
        for (int k = 0; k < 5; ++k)
            image.setValue(quint16(at + k), record[k]);
    }, 374);
    tick();
    logic->cboEchoDisp_Change(1);
    EXPECT_TRUE(logic->layers().echo2 && !logic->layers().echo);
    tick();
    EXPECT_GE(Count(logic->echoScene(), PlotPrimitive::Kind::Pie, kLightGrey), 1);
    EXPECT_EQ(Count(logic->echoScene(), PlotPrimitive::Kind::Pie, kGreen), 0);

    logic->cmdData_Click();
    const DiagControls& c = logic->controls();
    EXPECT_TRUE(c.frames.map.visible);
    EXPECT_FALSE(c.frames.echo.visible);
    EXPECT_EQ(c.frames.map.frameTw, QRectF(0, 0, 4800, 3000));
    EXPECT_EQ(c.frames.caption, "Hide Data");
    tick();
    const DataGrid& grid = c.mapGrid;
    ASSERT_EQ(grid.Cols(), 7);
    EXPECT_EQ(grid.Rows(), 12);
    EXPECT_EQ(grid.text(0, 6), "Confirm");
    EXPECT_EQ(grid.text(1, 0), "1");
    EXPECT_EQ(grid.text(1, 1), "1.500");
    EXPECT_EQ(grid.text(1, 3), "0.200");
    EXPECT_EQ(grid.text(1, 4), "10.0");
    EXPECT_EQ(grid.text(1, 5), "1.00");
    EXPECT_EQ(grid.text(1, 6), "3");
    EXPECT_EQ(grid.text(11, 0), "11");
    EXPECT_EQ(logic->faIndexMap(1, 6), 13);

    // Another entry hides the grid again.
    logic->cboEchoDisp_Change(0);
    EXPECT_FALSE(c.frames.map.visible);
    EXPECT_EQ(c.frames.map.tag, "");
    EXPECT_EQ(c.frames.caption, "Show Data");
}

// Model 1 at 3.74 in application 4: the map grid has seven columns, the last without a header,
// and 21 rows; the echo grid beside it.
TEST_F(EchoDisplay, MapGridOfAOneChannelApplication)
{
    openModel(1, [](sim::RegisterImage& image) { image.setValue(RegAppType2, 4); }, 374);
    tick();
    ASSERT_EQ(logic->appType2(), 4);
    ASSERT_EQ(logic->controls().echoDisplayIndex, 2);
    logic->cmdData_Click();
    const DiagControls& c = logic->controls();
    EXPECT_TRUE(c.frames.echo.visible && c.frames.map.visible);
    EXPECT_EQ(c.frames.map.frameTw, QRectF(4400, 0, 4400, 3000));
    EXPECT_EQ(c.mapGrid.Cols(), 7);
    EXPECT_EQ(c.mapGrid.Rows(), 21);
    EXPECT_EQ(c.mapGrid.text(0, 5), "Size");
    EXPECT_EQ(c.mapGrid.text(0, 6), "");
    EXPECT_EQ(c.echoGrid.text(0, 0), "EID");
    logic->cmdData_Click();
    EXPECT_FALSE(c.frames.echo.visible || c.frames.map.visible);
}

// A new unit: the picture empty, "Echo" chosen, the first four values of the mapped and live
// echoes zeroed (their ends kept), the selectors to be read again, the poll stopped.
TEST_F(EchoDisplay, ANewUnitClearsThePictureAndTheEchoes)
{
    openModel(0, [](sim::RegisterImage& image) {
        image.setValue(RegEchoBase, 2650);
        image.setValue(RegEchoBase + 2, 300);
        image.setValue(RegEchoBase + 4, 2800);
    });
    tick();
    logic->cboEchoDisp_Change(2);
    ASSERT_NE(logic->liveEchoes()[0].start, 0);
    const int32_t end = logic->liveEchoes()[0].end;
    logic->resetForNewDevice();
    EXPECT_TRUE(logic->echoScene().isEmpty());
    EXPECT_EQ(logic->controls().echoDisplayIndex, 0);
    EXPECT_FALSE(logic->layers().map);
    EXPECT_EQ(logic->liveEchoes()[0].start, 0);
    EXPECT_EQ(logic->liveEchoes()[0].size, 0);
    EXPECT_EQ(logic->liveEchoes()[0].end, end);
    for (const SelectorState& s : logic->controls().selectors)
        EXPECT_EQ(s.tag, "read");
    EXPECT_FALSE(logic->DiagTimer().isActive());
    EXPECT_EQ(view.rows.row(0).BackColor(), kRowNotRead);
}

// The deactivation unticks "MapData:": a request that had not left yet is dropped and the box
// takes the mouse again; the next activation's ticks ask for nothing.
TEST_F(EchoDisplay, DeactivationDropsARequestNotSentYet)
{
    openModel(0);
    tick();
    logic->chkMapData_MouseUp();
    ASSERT_TRUE(logic->controls().mapChecked);
    logic->DiagTimer().stop();  // no tick falls inside the deactivation's wait
    logic->Form_Deactivate();
    EXPECT_FALSE(logic->controls().mapChecked);
    EXPECT_TRUE(logic->controls().mapEnabled);
    logic->Form_Activate();
    line.sim.log().clear();
    tick();
    EXPECT_FALSE(line.writes().contains(QPair<int, int>(RegCommand, 16)));
    EXPECT_EQ(logic->mapStage(), 0);
}

// The small handlers: the percent boxes mark the range changed, the value-kind selector labels
// the first row, replotTx makes the next activation refill the selector lists.
TEST_F(EchoDisplay, SmallHandlers)
{
    openModel(0);
    logic->cboPercent1_Change();
    EXPECT_EQ(logic->controls().percent2Tag, "Changed");
    view.rows.labels[0].caption = QStringLiteral("Distance(m):");
    logic->cboParameter2_Change(1, QStringLiteral("FreqMHz"));
    EXPECT_EQ(view.rows.labels[0].caption, "Distance(m):");
    logic->cboParameter2_Change(0, QStringLiteral("Switch%"));
    EXPECT_EQ(view.rows.labels[0].caption, "Switch%:");

    logic->Form_Deactivate();
    EXPECT_FALSE(logic->refillDiagLists());
    const int first = logic->controls().selectors[0].index;
    logic->setExtraValueChooserText(0, QStringLiteral("changed"));
    logic->Form_Activate();
    EXPECT_EQ(logic->extraValueChooserText(0), "changed");  // kept
    logic->Form_Deactivate();
    logic->replotTx(true);
    logic->Form_Activate();
    EXPECT_NE(logic->extraValueChooserText(0), "changed");  // refilled
    EXPECT_EQ(logic->controls().selectors[0].index, first);
}
