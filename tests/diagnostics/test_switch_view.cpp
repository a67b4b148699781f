// The diagnostics window's switch units (models 20 to 26) and its tank mode, without widgets:
// the switch points read, converted and drawn; the bar scale; the rows converted by switch kind;
// the change and measurement counts; the compact and engineering views; the upright echo
// picture. End to end on a pty against the simulator's switch images, the real memory maps.

#include "TestPaths.h"
#include "DiagTestSupport.h"

#include "core/Timing.h"
#include "diagnostics/SwitchRules.h"
#include "params/ParamState.h"
#include "params/RegisterMap.h"
#include "behaviour.h"
#include "simunit.h"

using namespace vz;
using namespace vz::test;
using namespace vz::diag;

namespace {

// Reads of the switch points answer with an exception while `failing` is set.
class SwitchPointFault : public sim::Behaviour {
public:
    QString name() const override { return QStringLiteral("switch-point-fault"); }
    sim::Verdict onRead(sim::SimUnit&, quint16 first, QVector<quint16>&) override
    {
        return failing && (first == 35 || first == 435) ? sim::Verdict::exception(2) : sim::Verdict::proceed();
    }
    bool failing = false;
};

class SwitchView : public DiagFixture {
protected:
    ~SwitchView() override { ParamState::reset(); }

    // A switch of `model` at `address`, its image changed by `edit`, loaded and activated.
    template <typename Edit>
    void openSwitch(int32_t model, Edit edit, quint8 address = 1, float version = 580)
    {
        QString error;
        auto image = sim::RegisterImage::loadModel(vzTestPath(VZ_TEST_SIM_IMAGES), model, &error);
        ASSERT_TRUE(image.has_value()) << error.toStdString();
        image->setValue(RegSoftVersion, quint16(version));
        edit(*image);
        ASSERT_TRUE(ParameterPropRefresh(MapOfModel(model)));
        ASSERT_TRUE(line.open(*image, &error, address)) << error.toStdString();
        fault = &line.unit->addBehaviour<SwitchPointFault>();
        shell().glDeviceID = address;
        shell().glDeviceIdTable = {{address, 0}};
        shell().identity.ModelCode = model;
        shell().identity.SoftVersion = version;
        load();
    }
    void openSwitch(int32_t model)
    {
        openSwitch(model, [](sim::RegisterImage&) {});
    }
    sim::RegisterImage& image() { return line.unit->image(); }
    // The same unit taken for another model or version: the window loaded and activated anew.
    void reopenAs(int32_t model, float version = 580)
    {
        logic.reset();
        view.rows = DiagFakeScreen();
        image().setValue(RegSoftVersion, quint16(version));
        ASSERT_TRUE(ParameterPropRefresh(MapOfModel(model)));
        shell().identity.ModelCode = model;
        shell().identity.SoftVersion = version;
        load();
    }

    // The lines across the whole chart (switch points and their erasures), as y and colour.
    QList<QPair<double, uint32_t>> chartLines()
    {
        QList<QPair<double, uint32_t>> lines;
        for (const PlotPrimitive& p : logic->chartScene().primitives())
            if (p.kind == PlotPrimitive::Kind::Line && p.p1.x() == 0 && p.p2.x() == kChartWidth)
                lines.append({p.p1.y(), p.outline});
        return lines;
    }

    SwitchPointFault* fault = nullptr;
};

}  // namespace

// Model 22 at address 2: nothing is read before the span is known; then the points from 35,
// ProbeCal from 28, the block from 121; percentages, rows and lines on the chart.
TEST_F(SwitchView, PointsAreReadOnceTheSpanIsKnownAndDrawnOnTheChart)
{
    openSwitch(
        22,
        [](sim::RegisterImage& i) {
            i.setValue(28, 3000);
            i.setValue(35, 2400);
            i.setValue(36, 2800);
            i.setValue(123, 2500);
            i.setValue(124, 500);
        },
        2);
    tick();
    EXPECT_EQ(line.readAddresses(), QList<int>({121}));
    EXPECT_EQ(logic->switchSpan(), 0);

    line.sim.log().clear();
    tick();
    const QStringList frames = line.wire();
    ASSERT_FALSE(frames.isEmpty());
    EXPECT_EQ(frames.first(), "02 03 00 23 00 02 35 F2");
    EXPECT_EQ(line.readAddresses(), QList<int>({35, 28, 121}));
    EXPECT_EQ(logic->switchSpan(), 2000);
    EXPECT_EQ(shell().ProbeCal, 3000);
    EXPECT_EQ(logic->controls().switchPointTexts, (std::array<QString, 2>{"30.00", "10.00"}));
    EXPECT_EQ(logic->controls().switchPointBack, kBlack);
    const auto lines = chartLines();
    EXPECT_TRUE(lines.contains({1790.0, kSwOnColour}));
    EXPECT_TRUE(lines.contains({2160.0, kSwOffColour}));
    EXPECT_EQ(logic->controls().switchLineLabels, (std::array<QString, 2>{"SwOn", "SwOff"}));
    EXPECT_EQ(logic->controls().switchLineTops, (std::array<double, 2>{1590, 2160}));

    // Known points are not read again until the unit counts a change of them (register 135).
    line.sim.log().clear();
    tick();
    EXPECT_EQ(line.readAddresses(), QList<int>({28, 121}));
    image().setValue(135, image().value(135) + 1);
    image().setValue(35, 2600);
    tick();
    line.sim.log().clear();
    tick();
    EXPECT_EQ(line.readAddresses(), QList<int>({35, 28, 121}));
    EXPECT_EQ(logic->controls().switchPointTexts[0], "20.00");
}

TEST_F(SwitchView, PointRegistersFollowTheRemoteRuleAndAFailedReadIsRetried)
{
    struct Case {
        int32_t model;
        bool remote;
        int address;
    };
    openSwitch(24, [](sim::RegisterImage& i) {
        i.setValue(435, 700);
        i.setValue(436, 800);
    });
    for (const Case c : {Case{24, false, 35}, Case{24, true, 435}, Case{26, true, 35}}) {
        SCOPED_TRACE(c.model * 10 + int(c.remote));
        reopenAs(c.model);
        ParamState::instance().IsRemoteSwitch = c.remote;
        tick();
        line.sim.log().clear();
        tick();
        ASSERT_FALSE(line.readAddresses().isEmpty());
        EXPECT_EQ(line.readAddresses().first(), c.address);
    }
    ParamState::instance().IsRemoteSwitch = false;

    // A point read that fails: the text, red rows, and the read again at the next tick.
    reopenAs(24);
    tick();
    fault->failing = true;
    tick();
    EXPECT_TRUE(status.history(1).contains("Reading of Sw On/Off failed."));
    EXPECT_EQ(logic->controls().switchPointBack, kRowFailed);
    EXPECT_EQ(logic->swOnRaw(), -1);
    fault->failing = false;
    line.sim.log().clear();
    tick();
    EXPECT_EQ(line.readAddresses().first(), 35);
    EXPECT_EQ(logic->controls().switchPointBack, kBlack);
    EXPECT_EQ(logic->swOnRaw(), 950);
}

// An empty span reads and draws nothing; a sensor above 1.27 takes the shared ProbeCal, or the
// span while that is below 1.
TEST_F(SwitchView, EmptySpanDrawsNothingAndTheSharedProbeCalStandsIn)
{
    openSwitch(24, [](sim::RegisterImage& i) { i.setValue(124, 3000); });
    tick();
    line.sim.log().clear();
    tick();
    EXPECT_FALSE(line.readAddresses().contains(35));
    EXPECT_TRUE(chartLines().isEmpty());
    EXPECT_TRUE(logic->controls().switchLineLabels[0].isEmpty());

    image().setValue(124, 500);  // span 2500
    logic->sensorSoftVersion = [] { return 200.0; };
    shell().ProbeCal = 0;
    tick();
    line.sim.log().clear();
    tick();
    EXPECT_FALSE(line.readAddresses().contains(28));
    // (2500 - 950) / 2500 x 100
    EXPECT_EQ(logic->controls().switchPointTexts[0], "62.00");
}

// The bar scale: the percent boxes' numbers, a swap when the bottom is above the top, and the
// switch percent placed on it.
TEST(SwitchRules, PercentScaleFromTheBoxes)
{
    struct Case {
        const char* bottom;
        const char* top;
        double b, t, range;
        const char* bottomText;
        const char* topText;
    };
    const Case cases[] = {
        {"0%", "100%", 0, 100, 100, "0%", "100%"},
        {"80%", "20%", 20, 80, 60, "20%", "80%"},
        {"50%", "50%", 50, 50, 0.0001, "50%", "50%"},
        {"", " ", 0, 100, 100, "0%", "100%"},
        {"20", "200%", 20, 200, 180, "20", "200%"},  // a box without "%" is read by its number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bottom);
        const PercentScale s = SwitchPercentScale(c.bottom, c.top);
        EXPECT_DOUBLE_EQ(s.bottom, c.b);
        EXPECT_DOUBLE_EQ(s.top, c.t);
        EXPECT_DOUBLE_EQ(s.range, c.range);
        EXPECT_EQ(s.bottomText, c.bottomText);
        EXPECT_EQ(s.topText, c.topText);
    }
    EXPECT_DOUBLE_EQ(SwitchChartY(50, 200, 200), 1882.5);
    EXPECT_DOUBLE_EQ(SwitchChartY(10, 50, 0.0001), 2345);
    EXPECT_DOUBLE_EQ(SwitchChartY(90, 50, 0.0001), 495);
}

TEST_F(SwitchView, TheSwitchPercentIsDrawnOnTheBarScale)
{
    openSwitch(22, [](sim::RegisterImage& i) { i.setValue(122, 500); });
    logic->setPercentTexts("0%", "200%");
    tick();
    EXPECT_DOUBLE_EQ(logic->traceY(), 1882.5);
    // Register 121 in value box 14, the percent in box 15.
    EXPECT_EQ(view.rows.row(14).Text(), "0");
    EXPECT_EQ(view.rows.row(15).Text(), "50.00");
    EXPECT_EQ(view.rows.row(15).BackColor(), kRowOk);
    EXPECT_EQ(logic->controls().analogScaleLabels[4], "200%");
    EXPECT_EQ(logic->controls().readouts[0], "50.0% 1142");
    // The bar: green from the percent down, over the bar range.
    ASSERT_FALSE(logic->barScene().primitives().empty());
    const PlotPrimitive bar = logic->barScene().primitives().front();
    EXPECT_EQ(bar.kind, PlotPrimitive::Kind::Box);
    EXPECT_DOUBLE_EQ(bar.p1.y(), 150 * kBarHeight / 200);

    // A swapped scale rewrites both boxes.
    logic->setPercentTexts("80%", "20%");
    tick();
    EXPECT_EQ(logic->controls().percent1Text, "20%");
    EXPECT_EQ(logic->controls().percent2Text, "80%");
}

// Value kinds and switch kinds: row 0 and the point rows on "Signal(V)", model 22's volts and
// frequencies, "N/A" for a frequency of a zero count while the tick goes on.
TEST_F(SwitchView, RowsAreConvertedByKind)
{
    openSwitch(24, [](sim::RegisterImage& i) {
        i.setValue(125, 2048);
        i.setValue(35, 1900);
        i.setValue(128, 4095);
    });
    logic->cboValueKind_Click(1);
    EXPECT_EQ(view.rows.labels[0].Caption(), "Signal(V):");
    tick();
    tick();
    EXPECT_EQ(view.rows.row(0).Text(), "1.25");
    EXPECT_EQ(logic->controls().switchPointTexts[0], "1.65");
    EXPECT_EQ(view.rows.row(1).Text(), "2.50");
    logic->cboValueKind_Click(2);
    tick();
    EXPECT_EQ(logic->controls().switchPointTexts[0], "1900");

    image().setValue(129, 36864);
    image().setValue(131, 0);
    reopenAs(22);
    tick();
    EXPECT_EQ(view.rows.row(1).Text(), "3.30");
    EXPECT_EQ(view.rows.row(2).Text(), "100.00");
    EXPECT_EQ(view.rows.row(4).Text(), "N/A");
    EXPECT_TRUE(logic->Diag1stRdDone());
    // "Switch%": row 0 shows the percent of register 122.
    EXPECT_EQ(view.rows.row(0).Text(), "42.3");
}

TEST_F(SwitchView, TheLampLightsOnlyWhenTheMeasurementCountRises)
{
    openSwitch(23);
    tick();
    EXPECT_EQ(logic->controls().lampColour, kGreen);  // 17 after 0
    tick();
    EXPECT_EQ(logic->controls().lampColour, kBlack);
    image().setValue(143, 18);
    tick();
    EXPECT_EQ(logic->controls().lampColour, kGreen);
    image().setValue(143, 5);
    tick();
    EXPECT_EQ(logic->controls().lampColour, kBlack);
    image().setValue(143, 6);
    tick();
    EXPECT_EQ(logic->controls().lampColour, kGreen);
}

// The relay trace and its label; the relay level is kept in the history and redrawn after a
// shift with its edges.
TEST_F(SwitchView, RelayTraceAndItsLabelFollowTheRelay)
{
    shell().giChartStep = 400;  // a switch steps 4000: three samples fill the chart
    openSwitch(22);
    tick();
    EXPECT_EQ(logic->history().at(0, 16), kRelayOffLevel);
    EXPECT_EQ(logic->controls().analogScaleTops[1], 2120 + 200);
    image().setValue(126, 1 << 9);
    tick();
    EXPECT_EQ(logic->history().at(1, 16), kRelayOnLevel);
    EXPECT_EQ(logic->controls().analogScaleTops[1], 400 - 200);
    // The edge stands at the new segment's left end, from the off level up to the on level.
    const double x = shell().glChartX - 2.0 * logic->history().at(1, 1);
    bool edge = false;
    for (const PlotPrimitive& p : logic->chartScene().primitives())
        edge = edge || (p.outline == kRelayColour && p.p1 == QPointF(x, 2500) && p.p2 == QPointF(x, 350));
    EXPECT_TRUE(edge);

    tick();  // x 8000
    tick();  // past the edge: the newer half is redrawn, with the relay's edge
    const int relayLines = int(std::count_if(logic->chartScene().primitives().begin(),
                                             logic->chartScene().primitives().end(),
                                             [](const PlotPrimitive& p) { return p.outline == kRelayColour; }));
    EXPECT_GE(relayLines, 2);
    EXPECT_EQ(logic->history().at(0, 16), kRelayOnLevel);
}

// The compact view: rows by model and version, labels from the model's rows, the window's height.
TEST_F(SwitchView, CompactViewStacksTheModelsRows)
{
    struct Case {
        int32_t model;
        float version;
        std::vector<int> rows;
        double height;
    };
    // Model 22's window grows by 115 twips, so that its percent boxes and "Log" toggle hold a line each.
    const Case cases[] = {{22, 580, {7, 9}, 3120 - 462 + 115},
                          {24, 725, {11, 2, 7, 9}, 4350 - 462},
                          {24, 726, {11, 2, 12, 13, 7, 9}, 4350 - 462},
                          {26, 580, {3, 1, 5, 4, 9, 7}, 4350 - 462}};
    openSwitch(22);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model * 1000 + int(c.version));
        reopenAs(c.model, c.version);
        std::vector<int> shown;
        for (int r = 1; r < kLiveRows; ++r)
            if (view.rows.row(r).Visible())
                shown.push_back(r);
        std::vector<int> expected = c.rows;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected);
        double above = logic->controls().switchRowPlaces[2].label.y();
        for (int r : c.rows) {
            EXPECT_GT(logic->controls().rowPlaces[size_t(r)].label.y(), above);
            above = logic->controls().rowPlaces[size_t(r)].label.y();
        }
        EXPECT_DOUBLE_EQ(logic->controls().clientSizeTw.height(), c.height);
        EXPECT_EQ(logic->controls().valueKinds[1], c.model == 22 || c.model == 24 || c.model == 26 ? "Signal(V)" : "FreqMHz");
    }
    reopenAs(25);
    EXPECT_EQ(logic->controls().valueKinds[1], "FreqMHz");
}

TEST_F(SwitchView, ModelRowsAreWrittenIntoTheTableAndModel26FollowsTheLengthUnit)
{
    openSwitch(24, [](sim::RegisterImage&) {}, 1, 726);
    const ParamTable& t = params().gvParamTable;
    EXPECT_EQ(t.at(5, 11, ParamColumn::Label).toText(), "Signal(V)");
    EXPECT_EQ(t.at(5, 11, ParamColumn::AddressDecNew).toNumber(), 127);
    EXPECT_EQ(t.at(5, 12, ParamColumn::resolution).toNumber(), 2.55);
    EXPECT_EQ(view.rows.labels[2].Caption().left(8), "Noise(V)");

    params().gdDistFactor = 3.28084;
    reopenAs(26);
    EXPECT_EQ(view.rows.labels[1].Caption(), "EDist(ft):");
    EXPECT_EQ(t.at(5, 6, ParamColumn::LabelSuffix).toText(), "(ft):");
    EXPECT_DOUBLE_EQ(t.at(5, 0, ParamColumn::DisplayFactor).toNumber(), 3.28084);
    params().gdDistFactor = 1.0;
    logic->Form_Deactivate();
    logic->Form_Activate();
    EXPECT_EQ(view.rows.labels[1].Caption(), "EDist(m):");
}

// The engineering view: all rows, the switch rows below them, the rows' trace colours, and the
// traces of rows 1 to 6 on the echo picture.
TEST_F(SwitchView, EngineeringViewShowsEveryRowAndTracesRowsOneToSix)
{
    shell().giChartStep = 400;  // three samples fill the chart
    openSwitch(22);
    shell().gbyAccessPriority = 6;
    logic->corvEngView();
    EXPECT_FALSE(logic->controls().engineeringView);
    shell().gbyAccessPriority = 7;
    logic->setPicture2Clicked(true);
    logic->corvEngView();
    EXPECT_TRUE(logic->controls().engineeringView);
    for (int r = 0; r < kLiveRows; ++r)
        EXPECT_TRUE(view.rows.row(r).Visible()) << r;
    EXPECT_EQ(logic->controls().switchRowPlaces[0].label.y(), 4845);
    EXPECT_EQ(logic->controls().switchRowPlaces[2].label.y(), 5535);
    EXPECT_EQ(logic->controls().engineeringColours[0], 0x00FF80FFu);
    // A new layout keeps the engineering view while the logo's mark stands.
    logic->setDeviceTypeView();
    EXPECT_EQ(logic->controls().switchRowPlaces[1].box.y(), 5190);

    tick();
    EXPECT_EQ(view.rows.row(6).Text(), "N/A");
    EXPECT_EQ(view.rows.row(11).Text(), "N/A");
    EXPECT_EQ(view.rows.row(1).BackColor(), kBlack);
    // Six traces drawn in their rows' colours.
    std::set<uint32_t> colours;
    for (const PlotPrimitive& p : logic->echoScene().primitives())
        colours.insert(p.outline);
    for (uint32_t c : kEngineeringColours)
        EXPECT_TRUE(colours.count(c)) << std::hex << c;

    // Past the chart's edge the kept samples' traces are drawn again on the cleared picture.
    const int cleared = logic->echoScene().clearCount();
    for (int i = 0; i < 3; ++i)
        tick();
    EXPECT_GT(logic->echoScene().clearCount(), cleared);
    colours.clear();
    for (const PlotPrimitive& p : logic->echoScene().primitives())
        colours.insert(p.outline);
    for (uint32_t c : kEngineeringColours)
        EXPECT_TRUE(colours.count(c)) << std::hex << c;
    // The kept sample's six traces and the new sample's six.
    EXPECT_EQ(logic->echoScene().primitives().size(), 12u);
}

// Tank mode: the toggle's caption and tag, the distance labels down the side with the scroll
// value, and the upright echo picture.
TEST_F(SwitchView, TankModeStandsThePictureUpright)
{
    openModel(0);
    logic->cboDistScale_Click(3);  // "20m"
    logic->togMode_Click(true);
    EXPECT_EQ(logic->controls().modeCaption, "Normal Mode");
    EXPECT_EQ(logic->controls().modeTag, "Tank");
    EXPECT_EQ(logic->tankMode(), 1);
    logic->vScrollDist_Change(5);
    const auto& labels = logic->controls().tankDistanceLabels;
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(labels[size_t(i)], QString::number(5 + 2 * i)) << i;
    EXPECT_EQ(logic->controls().distanceLabels[0], "5");
    EXPECT_EQ(logic->controls().distanceLabels[1], "0.4V");
    EXPECT_DOUBLE_EQ(logic->tankOffset(), 5000);
    EXPECT_DOUBLE_EQ(logic->tankScale(), 0.5);

    // Echo 8 m down the tank: (8000 - 5000) x 0.5 / 2 below y 500; the threshold stands upright.
    tick();
    const auto& drawn = logic->echoScene().primitives();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn[0].p1, QPointF(1.5 * 400, 500));
    EXPECT_EQ(drawn[0].p2, QPointF(1.5 * 400, 5700));
    bool upright = false;
    for (const PlotPrimitive& p : drawn)
        upright = upright || (p.kind == PlotPrimitive::Kind::Pie && p.p1.x() == 0 && p.startDeg == -90);
    EXPECT_TRUE(upright);

    // The pointer on the upright picture shows the label where it is, with its caption as it was.
    logic->picEchoView_MouseDown(QPointF(1000, 1800));
    EXPECT_TRUE(logic->controls().sizeLabelVisible);
    EXPECT_TRUE(logic->controls().sizeLabel.isEmpty());
    logic->picEchoView_MouseUp();

    // Back to normal mode: the caption and the distance labels along the axis.
    logic->togMode_Click(false);
    EXPECT_EQ(logic->controls().modeCaption, "Tank Mode");
    EXPECT_EQ(logic->controls().distanceLabels[1], "2");
    EXPECT_DOUBLE_EQ(logic->plotScale(), 0.5);
}

TEST(ModeLayouts, TankLayoutPlacesThePicturesAndRows)
{
    const ModeLayout tank = ModeLayoutFor(true);
    EXPECT_EQ(tank.picEchoView, QRectF(600.897, 0, 3292.796, 5650));
    EXPECT_EQ(tank.picAnalog, QRectF(4708.473, 0, 5700.397, 2595));
    EXPECT_EQ(tank.rowLabel[5], QPointF(6330.329, 1460 + 360 * 5));
    EXPECT_EQ(tank.rowBox[13], QPointF(7544, 4340));
    EXPECT_EQ(tank.vScaleLab.size(), 10u);
    EXPECT_NEAR(tank.sideTicks.back().y1(), 5518.94, 0.001);
    EXPECT_FALSE(tank.flowToggles);
    const ModeLayout normal = ModeLayoutFor(false);
    EXPECT_EQ(normal.picEchoView, QRectF(606.967, 2760, 7842.312, 3315));
    EXPECT_FALSE(normal.vScrollDist.has_value());
    EXPECT_EQ(normal.rowLabel[13], QPointF(8480.34, 15 + 345 * 13));
}

// Upright humps: the right half of an ellipse on the amplitude axis at the distance + 500, 15 x
// the amplitude wide; a narrow echo at least 63 units tall; one wider than 250 units with its
// ends 125 units inside and a box between them.
TEST(TankEchoes, HumpsStandOnTheAmplitudeAxis)
{
    PlotScene scene;
    // 1000 to 1100 thousandths at half the tank scale of "10m" (0.5): 500 to 550, width 63.
    EchoPlace narrow = EchoPlaceOf(1000, 1100, 0, 0.5, 250);
    EXPECT_DOUBLE_EQ(narrow.width, 63);
    DrawEchoShape(scene, narrow, 100, kGreen, true);
    ASSERT_EQ(scene.primitives().size(), 1u);
    const PlotPrimitive hump = scene.primitives()[0];
    EXPECT_EQ(hump.p1, QPointF(0, 1000));
    EXPECT_DOUBLE_EQ(hump.rx, 1500);                // aspect 63 / 1000 below 1: the radius across
    EXPECT_DOUBLE_EQ(hump.ry, 1500 * 0.063);
    EXPECT_EQ(hump.startDeg, -90);
    EXPECT_EQ(hump.spanDeg, 180);

    scene.clear();
    EchoPlace wide = EchoPlaceOf(2000, 3000, 0, 0.5, 250);  // 1000 to 1500: 500 wide, 250 beyond
    EXPECT_DOUBLE_EQ(wide.excess, 250);
    DrawEchoShape(scene, wide, 100, kGreen, true);
    ASSERT_EQ(scene.primitives().size(), 3u);
    EXPECT_EQ(scene.primitives()[0].p1, QPointF(0, 1125 + 500));
    EXPECT_EQ(scene.primitives()[1].p1, QPointF(0, 1375 + 500));
    EXPECT_EQ(scene.primitives()[2].kind, PlotPrimitive::Kind::Box);
    EXPECT_EQ(scene.primitives()[2].p2, QPointF(1500, 1375 + 500));

    // The window trace runs down the right of the picture.
    EchoPicture picture;
    picture.tankMode = true;
    picture.scale = 0.5;
    picture.window1 = 1000;
    picture.window2 = 1200;
    std::array<EchoRecord, kEchoSetSize> none{};
    PlotEchoPicture(scene, picture, none, nullptr, nullptr);
    const auto& drawn = scene.primitives();
    ASSERT_GE(drawn.size(), 5u);
    const PlotPrimitive& step = drawn[drawn.size() - 4];
    EXPECT_EQ(step.p1, QPointF(2715, 1500));
    EXPECT_EQ(step.p2, QPointF(3015, 1500));
    EXPECT_EQ(drawn.back().p2, QPointF(2715, 5700));
}

// The conversions by switch kind, for the value-kind entry "Signal(V)" / "FreqMHz".
TEST(SwitchRules, ConversionsByKind)
{
    struct Case {
        int32_t model;
        int32_t raw;
        const char* point;  // a switch-point row
        const char* row0;   // row 0
    };
    const Case cases[] = {
        {23, 3800, "3.30", "3.06"}, {22, 4095, "3.56", "3.30"}, {24, 4095, "3.56", "2.50"},
        {26, 204, "2.00", "2.00"},  {20, 2, "112.50", "112.50"}, {25, 2, "112.50", "112.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        EXPECT_EQ(SwitchPointText(1, c.model, c.raw, 0), c.point);
        EXPECT_EQ(SwitchRowZeroText(c.model, c.raw), c.row0);
        EXPECT_EQ(SwitchPointText(2, c.model, c.raw, 0), QString::number(c.raw));
        EXPECT_EQ(SwitchPointText(0, c.model, c.raw, 12.345), "12.35");
    }
    EXPECT_EQ(SwitchRowText(21, 1, 100), std::nullopt);  // model 21 converts with its value kind only
    EXPECT_EQ(SwitchRowText(22, 6, 100), std::nullopt);
    EXPECT_EQ(SwitchRowText(23, 5, 4095), "3.30");
}
