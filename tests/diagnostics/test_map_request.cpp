// The mapped-data request of the diagnostics window, end to end: the real serial transport on a
// pty against the simulator's unit at address 2 serving its echo map, virtual time, scripted
// prompts, a real Info database file.

#include "TestPaths.h"
#include "DiagTestSupport.h"

#include "core/ConnectionString.h"
#include "db/DatabaseFiles.h"
#include "faults.h"
#include "mappedechoes.h"
#include "params/RegisterMap.h"
#include "platform/system/Database.h"

#include <QFile>
#include <QTemporaryDir>

using namespace vz;
using namespace vz::test;

namespace {

class MapRequest : public DiagFixture {
protected:
    MapRequest()
    {
        shell().gsInfoDir = infoDir.path();
        QString why;
        EXPECT_TRUE(DatabaseFiles::ensureInfoDatabase(infoDir.filePath(DatabaseFileName(QStringLiteral("Info"))), &why))
            << why.toStdString();
    }

    // Model 0 at address 2 (type word bit 0 clear: a 3 s wait), its image changed by edit, the
    // window open after one plain tick (the once-read settings, MapUsed among them, are in).
    template <typename Edit>
    void openAtTwo(Edit edit)
    {
        QString error;
        auto image = sim::RegisterImage::loadModel(vzTestPath(VZ_TEST_SIM_IMAGES), 0, &error);
        ASSERT_TRUE(image.has_value()) << error.toStdString();
        image->setValue(RegSoftVersion, 580);
        edit(*image);
        ASSERT_TRUE(ParameterPropRefresh(MapOfModel(0)));
        ASSERT_TRUE(line.open(*image, &error, 2)) << error.toStdString();
        mapBehaviour = &line.unit->addBehaviour<sim::MappedEchoBehaviour>();
        line.unit->addBehaviour<sim::CommandRegisterBehaviour>(*line.unit);
        shell().glDeviceID = 2;
        shell().glDeviceIdTable = {{2, 0}};
        shell().identity.ModelCode = 0;
        shell().identity.SoftVersion = 580;
        shell().identity.TxFrequency = 41;
        params().gvParamTable.set(10, 5, ParamColumn::WorkingValue, ParamCell(41));
        load();
        tick();
    }
    void openAtTwo()
    {
        openAtTwo([](sim::RegisterImage&) {});
    }

    std::optional<ResultSet> select(const QString& sql)
    {
        Database db;
        if (!db.open(GetConnectionString(QStringLiteral("Info")), Database::Mode::ReadOnly))
            return std::nullopt;
        return db.query(sql);
    }

    QStringList countdown() const
    {
        QStringList texts;
        for (const QString& t : status.history(kPanelStatus))
            if (t.startsWith(QStringLiteral("Requesting data, time remaining")))
                texts << t;
        return texts;
    }

    QTemporaryDir infoDir;
    ScopedPrompts prompts;
    sim::MappedEchoBehaviour* mapBehaviour = nullptr;
};

}  // namespace

// Ticking the box: 16 to the command register and the countdown; the next tick reads the map and
// puts the unit back; the plot after it asks for a memo and stores the listed echoes under the
// new header's key.
TEST_F(MapRequest, RequestReadBackAndStore)
{
    openAtTwo();
    logic->chkMapData_MouseUp();
    EXPECT_EQ(logic->controls().echoDisplayIndex, 2);
    EXPECT_FALSE(logic->controls().mapEnabled);

    EXPECT_EQ(framesOfTick(), QStringList({"02 06 00 64 00 10 C9 EA"}));
    EXPECT_EQ(countdown(), QStringList({"Requesting data, time remaining 2s.", "Requesting data, time remaining 1s.",
                                        "Requesting data, time remaining 0s."}));
    EXPECT_EQ(logic->mapStage(), 1);
    EXPECT_FALSE(logic->controls().mapChecked);

    EXPECT_EQ(framesOfTick(), QStringList({"02 03 00 9B 00 32 B5 C3", "02 06 00 64 00 00 C8 26"}));
    EXPECT_EQ(logic->mapStage(), 0);
    EXPECT_TRUE(logic->mapDataReady());
    EXPECT_FALSE(logic->unitInMapMode());
    EXPECT_EQ(logic->mapEchoes()[2].start, 1900);
    EXPECT_TRUE(logic->mapText().startsWith(QStringLiteral(",M1;0.500;0.560;1.76;20.00;0.640,M2;1.200;")))
        << logic->mapText().toStdString();

    prompts.expectInput(QStringLiteral("north wall"), QStringLiteral("Memo for this map"),
                        QStringLiteral("Save Current Map Data"));
    tick();
    EXPECT_EQ(prompts.pending(), 0);
    EXPECT_FALSE(logic->mapDataReady());
    EXPECT_TRUE(logic->controls().mapEnabled);
    const int32_t first = logic->lastMapDataId();
    ASSERT_GT(first, 0);

    const auto header = select(QStringLiteral("SELECT MapDataId, NoOfEchoes, Memo FROM MapData_tbl"));
    ASSERT_TRUE(header);
    ASSERT_EQ(header->rows.size(), 1);
    EXPECT_EQ(header->rows[0], (QVariantList{first, 3, QStringLiteral("north wall")}));
    const auto details = select(QStringLiteral("SELECT MapDataId, mapechono, startdist, EndDist FROM MapDataDetail_tbl "
                                               "ORDER BY mapechono"));
    ASSERT_TRUE(details);
    ASSERT_EQ(details->rows.size(), 3);
    EXPECT_EQ(details->rows[2], (QVariantList{first, 3, 1.9, 2.15}));  // its end beyond MapUsed kept whole

    // A second map gets a larger key.
    logic->chkMapData_MouseUp();
    tick();
    tick();
    prompts.expectInput(QString(), QStringLiteral("Memo for this map"));
    tick();
    EXPECT_GT(logic->lastMapDataId(), first);
    const auto keys = select(QStringLiteral("SELECT DISTINCT MapDataId FROM MapDataDetail_tbl"));
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->rows.size(), 2);
}

// In feet a mapped start of 2000 is kept as 6562 and stored as 6.562.
TEST_F(MapRequest, FeetKeepTheScaledDistances)
{
    openAtTwo([](sim::RegisterImage& image) { image.setValue(RegMapUsed.on(false), 5000); });
    mapBehaviour->setMap({{2000, 2100, 150, 150, 2300}});
    params().gdDistFactor = 3.28084;
    logic->chkMapData_MouseUp();
    tick();
    tick();
    EXPECT_EQ(logic->mapEchoes()[0].start, 6562);
    prompts.expectInput(QStringLiteral("feet"), QStringLiteral("Memo for this map"));
    tick();
    const auto details = select(QStringLiteral("SELECT startdist FROM MapDataDetail_tbl"));
    ASSERT_TRUE(details);
    ASSERT_EQ(details->rows.size(), 1);
    EXPECT_EQ(details->rows[0][0].toDouble(), 6.562);
}

// Closing the window or choosing another unit during the countdown puts the unit back at once.
class MapRequestLeft : public MapRequest, public ::testing::WithParamInterface<bool> {};

TEST_P(MapRequestLeft, DuringTheCountdownPutsTheUnitBack)
{
    const bool close = GetParam();
    openAtTwo();
    logic->chkMapData_MouseUp();
    ClockTimer leave;
    leave.setSingleShot(true);
    QObject::connect(&leave, &ClockTimer::timeout, [this, close] {
        if (close)
            view.closeWindow();
        else
            logic->resetForNewDevice();
    });
    leave.start(1500);
    EXPECT_EQ(framesOfTick(), QStringList({"02 06 00 64 00 10 C9 EA", "02 06 00 64 00 00 C8 26"}));
    EXPECT_EQ(countdown().size(), 1);
    EXPECT_FALSE(logic->unitInMapMode());
    EXPECT_EQ(line.unit->image().value(RegCommand), 0);
    EXPECT_FALSE(logic->controls().mapChecked);
    EXPECT_TRUE(logic->controls().mapEnabled);
}

INSTANTIATE_TEST_SUITE_P(WindowClosedOrUnitChanged, MapRequestLeft, ::testing::Bool());

// A unit silent to the request: the box stays ticked and no countdown runs; the next tick asks
// again. A link that drops ends the request, and the unit is put back when it returns.
TEST_F(MapRequest, SilentUnitAndDroppedLink)
{
    openAtTwo();
    line.sim.faults().add(sim::Fault::silence().at(RegCommand).onFunction(6));
    logic->chkMapData_MouseUp();
    const QStringList frames = framesOfTick();
    ASSERT_FALSE(frames.isEmpty());
    EXPECT_EQ(frames.first(), "02 06 00 64 00 10 C9 EA");
    EXPECT_TRUE(countdown().isEmpty());
    EXPECT_TRUE(logic->controls().mapChecked);
    line.sim.faults().clear();
    EXPECT_EQ(framesOfTick().first(), "02 06 00 64 00 10 C9 EA");
    EXPECT_EQ(countdown().size(), 3);

    // The unit is in mapped-data mode (stage 1) when the link drops.
    shell().connected = false;
    EXPECT_TRUE(framesOfTick().isEmpty());
    EXPECT_EQ(logic->mapStage(), 0);
    EXPECT_TRUE(logic->controls().mapEnabled);
    ASSERT_TRUE(logic->unitInMapMode());
    shell().connected = true;
    const QStringList back = framesOfTick();
    ASSERT_FALSE(back.isEmpty());
    EXPECT_EQ(back.first(), "02 06 00 64 00 00 C8 26");
    EXPECT_FALSE(logic->unitInMapMode());
}

// The finished map is drawn: red humps for the listed echoes (the third cut at MapUsed), the map
// grid's rows beside the live echoes'. While another entry is chosen the request waits; "Gain
// Map" finishes it and draws blue bars instead.
TEST_F(MapRequest, TheMapIsDrawnAndListedAndWaitsForAMapLayer)
{
    openAtTwo();
    logic->chkMapData_MouseUp();
    tick();
    tick();
    ASSERT_TRUE(logic->mapDataReady());

    logic->cboEchoDisp_Change(0);
    tick();
    EXPECT_EQ(prompts.pending(), 0);
    EXPECT_TRUE(logic->mapDataReady());
    const auto count = [this](diag::PlotPrimitive::Kind kind, uint32_t fill) {
        int n = 0;
        for (const diag::PlotPrimitive& p : logic->echoScene().primitives())
            n += p.kind == kind && p.fill == fill;
        return n;
    };
    EXPECT_EQ(count(diag::PlotPrimitive::Kind::Pie, diag::kMapRed), 0);

    logic->cboEchoDisp_Change(3);
    prompts.expectInput(QStringLiteral("gain"), QStringLiteral("Memo for this map"));
    tick();
    EXPECT_EQ(prompts.pending(), 0);
    EXPECT_EQ(count(diag::PlotPrimitive::Kind::Box, diag::kGainBlue), 3);
    EXPECT_GT(count(diag::PlotPrimitive::Kind::Pie, diag::kGreen) + count(diag::PlotPrimitive::Kind::Pie, diag::kYellow)
                  + count(diag::PlotPrimitive::Kind::Pie, diag::kPink) + count(diag::PlotPrimitive::Kind::Pie, diag::kOrange),
              0);
    EXPECT_EQ(logic->controls().caption, "Diagnostics");

    logic->cboEchoDisp_Change(2);
    tick();
    EXPECT_EQ(count(diag::PlotPrimitive::Kind::Pie, diag::kMapRed), 3);
    const diag::DataGrid& grid = logic->controls().mapGrid;
    EXPECT_EQ(grid.Cols(), 6);
    EXPECT_EQ(grid.text(0, 0), "MID");
    EXPECT_EQ(grid.text(1, 1), "0.500");
    EXPECT_EQ(grid.text(3, 2), "2.000");
    EXPECT_EQ(grid.text(3, 3), "0.100");
    EXPECT_EQ(grid.text(3, 4), "24.0");
    EXPECT_EQ(grid.text(4, 0), "");
    logic->cmdData_Click();
    EXPECT_TRUE(logic->controls().frames.echo.visible && logic->controls().frames.map.visible);
}

// With the log running, the tick that reads the map writes its ",M" line: the record's start, the
// eleven first value boxes as shown, the mapped echoes joined by ","; the tick ends there.
TEST_F(MapRequest, TheMapReadWritesItsLineToTheLog)
{
    openAtTwo();
    QTemporaryDir logDir;
    prompts.expectOpenFile(logDir.filePath("map.log"), QStringLiteral("Open Log File"));
    logic->togLog_Click(true);
    ASSERT_TRUE(logic->controls().logPressed);
    logic->chkMapData_MouseUp();
    tick();
    tick();
    ASSERT_TRUE(logic->mapDataReady());
    QFile file(logDir.filePath("map.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLocal8Bit(file.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3) << "header, the map line and the end";
    const QString map = lines[1];
    const qsizetype items = map.indexOf(QStringLiteral(",M1;"));
    ASSERT_GT(items, 0) << map.toStdString();
    const QStringList head = map.left(items).split(QLatin1Char(';'));
    ASSERT_EQ(head.size(), 4 + 11);
    EXPECT_EQ(head[2], "2");
    EXPECT_EQ(head[4], view.rows.row(0).Text());
    EXPECT_TRUE(map.mid(items).startsWith(QStringLiteral(",M1;0.500;0.560;1.76;20.00;0.640,M2;1.200;")))
        << map.toStdString();
    logic->togLog_Click(false);
}
