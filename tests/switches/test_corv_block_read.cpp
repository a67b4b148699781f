// The switch set-up window's rows by model and its one-pass block read, end to end on a pty
// against the simulator's switch images and the real memory maps: the requests on the wire,
// what each row shows, the lamps, the relay-2 cleaning rows, and the failures.

#include "SwitchTestSupport.h"

#include "core/Frames.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "faults.h"

using namespace vz;
using namespace vz::test;
using namespace vz::sw;

namespace {

class CorvRead : public SwitchFixture {};

const SwitchUnit kOldSmart24{24, false, 128, -1};  // amplifier version 1.28

}  // namespace

TEST_F(CorvRead, SmartUnitIsReadInOneRequest)
{
    openSwitch({24, false, 452, -1});
    readAll();
    EXPECT_EQ(line.wire(), QStringList({"01 03 00 0C 00 39 45 DB"}));
    const auto& lamps = logic->controls().lampVisible;
    // Status byte 24: Hi, FSL, Off, Off.
    EXPECT_EQ(lamps, (std::array<bool, 8>{true, false, false, true, false, true, false, true}));
    EXPECT_EQ(logic->controls().lampFill, kLampWhite);
    EXPECT_EQ(row(3).Text(), "10.0");
    EXPECT_EQ(row(4).Text(), "8.0");
    EXPECT_EQ(row(11).Text(), "48.00");
    EXPECT_EQ(row(22).Text(), "98.31");
    EXPECT_EQ(row(2).Text(), "N/A");
    EXPECT_FALSE(row(12).enabled);
    EXPECT_EQ(row(12).Text(), "1.10");
    EXPECT_EQ(logic->lSpan(), 2500);
    EXPECT_EQ(logic->lEmptyDist(), 3000);
    EXPECT_EQ(shell().ProbeCal, 1200);
    EXPECT_EQ(shell().FactProbeCal, 1180);
    EXPECT_FALSE(logic->blStatusLo());
    EXPECT_EQ(StatusPanel(), "Reading of data was successful.");
    EXPECT_FALSE(logic->busy());
}

TEST_F(CorvRead, RemoteUnitReadsGainAmplifierAndSensorBlocks)
{
    openSwitch(kRemote24);
    logic->Form_Activate();
    EXPECT_EQ(line.wire(), QStringList({"01 03 01 D3 00 01 74 0F"}));
    EXPECT_EQ(logic->lGain(), 20);
    line.sim.log().clear();
    logic->cmdFunction_Click(0);
    EXPECT_EQ(line.wire(), QStringList({"01 03 00 0C 00 39 45 DB", "01 03 01 9E 00 37 64 0E"}));
    EXPECT_EQ(row(2).Text(), "70.0");
    EXPECT_EQ(row(3).Text(), "62.0");
    EXPECT_EQ(row(4).Text(), "60.0");
    EXPECT_EQ(row(11).Text(), "100.00");
    EXPECT_EQ(row(6).Text(), "5.00");
    EXPECT_EQ(row(7).Text(), "3.01");
    EXPECT_EQ(row(23).Text(), "Relay2");
    for (int n : {5, 8, 9})
        EXPECT_FALSE(lab(n).visible || row(n).visible) << n;
    EXPECT_EQ(shell().ProbeCal, 2500);
    EXPECT_FALSE(logic->controls().imageAllVisible);
    // The cleaning words of the last read, the time from the register it is written to.
    EXPECT_EQ(logic->lCleanValue(), (std::array<int32_t, 3>{600, 450, 1793}));
}

TEST_F(CorvRead, GainIsReadOnActivationOnlyFromModels24To26At740)
{
    // 100 counts at 7.5 per percent: 13.33, taken as 13.
    openSwitch(kRemote24, [](sim::RegisterImage& i) { i.setValue(467, 100); });
    logic->Form_Activate();
    EXPECT_EQ(logic->lGain(), 13);
    EXPECT_EQ(StatusPanel(), "Reading of Gain was successful.");
    line.sim.faults().add(sim::Fault::silence().at(467));
    logic->Form_Activate();
    EXPECT_EQ(logic->lGain(), 0);
    EXPECT_EQ(StatusPanel(), "Reading of Gain failed.");
    line.sim.faults().clear();

    openSwitch({23, true, 740, 130});
    line.sim.log().clear();
    logic->Form_Activate();
    EXPECT_TRUE(line.wire().isEmpty());
    EXPECT_EQ(logic->lSensitivityMax(), 255);
}

TEST_F(CorvRead, Model26ReadsItsSensorBlockFrom428)
{
    openSwitch({26, true, 740, 130});
    readAll();
    EXPECT_EQ(line.wire(), QStringList({"01 03 00 0C 00 39 45 DB", "01 03 01 AC 00 37 C5 C1"}));
}

// Kinds 22 to 25 with their amplifier built in, at the versions of their images (4.40 to 4.52,
// the sensor's version the amplifier's): the span list holds "0 - 3800" alone, and the unit's
// span choice is that entry, so "Span:" shows it.
TEST_F(CorvRead, TheSpanOfASmartUnitShowsItsOnlyEntry)
{
    const SwitchUnit units[] = {{22, false, 440, 440}, {23, false, 441, 441}, {24, false, 452, 452}, {25, false, 452, 452}};
    for (const SwitchUnit& u : units) {
        SCOPED_TRACE(u.kind);
        view = FakeCorvView();
        openSwitch(u);
        readAll();
        EXPECT_TRUE(row(10).visible);
        EXPECT_EQ(row(10).list, QStringList{"0 - 3800"});
        EXPECT_EQ(row(10).ListIndex(), 0);
        EXPECT_EQ(row(10).Text(), "0 - 3800");
        EXPECT_EQ(row(10).BackColor(), kRowOk);
    }
}

TEST_F(CorvRead, WhatTheWindowShowsMatchesTheGoldenFiles)
{
    struct Case {
        const char* name;
        SwitchUnit unit;
        int span = -1;  // the unit's span choice where not its image's
    };
    const Case cases[] = {
        // Below 1.28 the unit offers six spans: it holds the third.
        {"smart24_128", kOldSmart24, 2},
        {"remote24_740", kRemote24},
        {"remote24_720", {24, true, 720, 130}},
        {"remote26_740", {26, true, 740, 130}},
        {"remote21_726", {21, true, 726, 130}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view = FakeCorvView();
        openSwitch(c.unit, [&c](sim::RegisterImage& i) {
            if (c.span >= 0) {
                i.setValue(64, quint16((i.value(64) & 0xFF00) | c.span));
                i.setValue(77, quint16(c.span));
            }
        });
        readAll();
        expectGolden(QString::fromLatin1(c.name));
    }
}

TEST_F(CorvRead, RowsByModelAndFirmware)
{
    // Remote 24 at 7.40 with sensor 1.28: the relay-2 rows, cleaning rows hidden, delays on top.
    openSwitch({24, true, 740, 128});
    logic->loadParameters(24);
    EXPECT_EQ(row(23).list, QStringList({"FailSafe", "Relay2", "Maintnce Chk", "GainOpt Clng", "TimeOpt Clng"}));
    EXPECT_EQ(cell(23, ParamColumn::max), 4);
    for (int n : {23, 24, 25, 26, 27, 28})
        EXPECT_TRUE(lab(n).visible) << n;
    EXPECT_FALSE(row(28).enabled);
    for (int n : {5, 8, 9})
        EXPECT_FALSE(lab(n).visible) << n;
    const CorvControls& c = logic->controls();
    EXPECT_EQ(c.rows[6].combo, (Place{1550, 240, 2000}));
    EXPECT_EQ(c.rows[7].combo, (Place{1550, 645, 2000}));
    EXPECT_TRUE(row(6).enabled && row(7).enabled);
    EXPECT_EQ(cell(6, ParamColumn::AddressDecNew), 418);
    EXPECT_EQ(cell(7, ParamColumn::AddressDecNew), 441);
    EXPECT_EQ(row(15).list.size(), 5);  // FF/PA from 7.39
    EXPECT_EQ(row(14).list.size(), 6);

    // The same unit at 7.20: no relay-2 rows, no delays, the span row offers 0 to 5.
    shell().identity.SoftVersion = 720;
    ASSERT_TRUE(ParameterPropRefresh(MemMapByModel(24, true)));
    logic->loadParameters(24);
    for (int n : {6, 7, 8, 9, 23, 24, 25, 26})
        EXPECT_FALSE(lab(n).visible) << n;
    EXPECT_EQ(c.rows[5].combo.width, 2000);
    EXPECT_EQ(row(10).list, QStringList({"0", "1", "2", "3", "4", "5"}));
    EXPECT_EQ(row(15).list.size(), 4);

    // Smart 24 at 1.28.
    SetIsRemoteSwitch(false);
    shell().identity.SoftVersion = 128;
    ASSERT_TRUE(ParameterPropRefresh(MemMapByModel(24, false)));
    shell().gbyAccessPriority = 3;
    logic->loadParameters(24);
    for (int n : {23, 24, 25, 26, 27})
        EXPECT_TRUE(lab(n).visible) << n;
    EXPECT_FALSE(lab(16).visible);
    EXPECT_FALSE(row(24).enabled);
    EXPECT_EQ(lab(25).caption, "GainMax(%):");
    EXPECT_EQ(lab(26).caption, "Recover Inc(%):");
    EXPECT_EQ(cell(25, ParamColumn::AddressDecNew), 83);
    EXPECT_EQ(cell(26, ParamColumn::AddressDecNew), 82);
    EXPECT_FALSE(row(0).enabled || row(2).enabled || row(5).enabled || row(1).enabled);
    EXPECT_EQ(row(2).Text(), "N/A");
    EXPECT_TRUE(c.imageAllVisible);
    shell().gbyAccessPriority = 4;
    logic->loadParameters(24);
    EXPECT_TRUE(row(1).enabled);
}

TEST_F(CorvRead, Model21AndModel26MoveTheApplicationType)
{
    openSwitch({21, true, 726, 130});
    logic->loadParameters(21);
    EXPECT_EQ(logic->iAppTypeRow(), 12);
    EXPECT_TRUE(lab(12).visible);
    EXPECT_FALSE(lab(27).visible);
    EXPECT_EQ(row(12).list, QStringList({"Dielect 0-5", "Dielect 0-10", "Dielect 10-50", "Dielect >50"}));
    shell().identity.SoftVersion = 725;
    logic->loadParameters(21);
    EXPECT_EQ(logic->iAppTypeRow(), 27);
    EXPECT_FALSE(lab(12).visible);

    // Model 26: App Type at 45 in row 27 (top 1050), row 29 below it, addresses lowered once.
    shell().identity.ModelCode = 26;
    shell().identity.SoftVersion = 740;
    ASSERT_TRUE(ParameterPropRefresh(MemMapByModel(26, true)));
    logic->loadParameters(26);
    const ParamTable first = params().gvParamTable;
    logic->loadParameters(26);
    EXPECT_EQ(params().gvParamTable, first);  // a second call gives the same rows
    EXPECT_EQ(lab(27).caption, "App Type:");
    EXPECT_EQ(cell(27, ParamColumn::AddressDecNew), 45);
    EXPECT_EQ(logic->controls().rows[27].label.top, 1050);
    EXPECT_EQ(logic->controls().rows[29].label.top, 1455);
    EXPECT_FALSE(lab(8).visible || lab(9).visible);
    EXPECT_EQ(cell(2, ParamColumn::AddressDecNew), 35);
    EXPECT_EQ(cell(11, ParamColumn::AddressDecNew), 28);
    EXPECT_EQ(cell(17, ParamColumn::AddressDecNew), 30);
    EXPECT_EQ(cell(18, ParamColumn::AddressDecNew), 445);  // rows 18 to 21 keep theirs
    EXPECT_EQ(row(16).list, QStringList({"Remote"}));
}

TEST_F(CorvRead, RelayTwoFunctionShowsTheCleaningRows)
{
    openSwitch(kRemote24, [](sim::RegisterImage& i) { i.setValue(450, 4); });  // TimeOpt Clng
    readAll();
    const CorvControls& c = logic->controls();
    EXPECT_EQ(row(23).Text(), "TimeOpt Clng");
    EXPECT_FALSE(lab(5).visible || lab(8).visible);
    EXPECT_TRUE(lab(9).visible && row(9).visible);
    EXPECT_EQ(lab(9).caption, "ClnTmr(min):");
    EXPECT_EQ(row(9).Text(), "30.0");  // 1793 / 59.7651
    EXPECT_EQ(c.rows[9].label.left, c.rows[5].label.left);
    EXPECT_EQ(c.rows[9].label.top, 2280);
    EXPECT_TRUE(row(8).typed && row(9).typed);

    // GainOpt: all three, the time back to the right of the high gain.
    row(23).index = 3;
    logic->ApplyRelay2Function(23);
    for (int n : {5, 8, 9})
        EXPECT_TRUE(lab(n).visible) << n;
    EXPECT_EQ(row(5).Text(), "80.0");
    EXPECT_EQ(row(8).Text(), "60.0");
    EXPECT_EQ(c.rows[9].label.left, c.rows[5].combo.left + c.rows[5].combo.width + 50);
    // The gain read sets the cleaning gains' lower limits.
    EXPECT_EQ(cell(5, ParamColumn::min), 22);
    EXPECT_EQ(cell(8, ParamColumn::min), 20);
    EXPECT_EQ(cell(9, ParamColumn::AddressDec), 40);

    // Below 7.40 the rows stay as the map has them; only their places are reset.
    shell().identity.SoftVersion = 739;
    ASSERT_TRUE(ParameterPropRefresh(MemMapByModel(24, true)));
    logic->setRly2Params(24);
    EXPECT_EQ(params().gvParamTable.at(0, 5, ParamColumn::Label).toText(), "Delay(s)");
    EXPECT_EQ(c.rows[8].combo, (Place{3825, c.rows[6].combo.top, 795}));
    EXPECT_FALSE(row(8).typed || row(9).typed);
}

TEST_F(CorvRead, ApplicationTypeRelabelsTheRowBelowIt)
{
    // Switch: the sensitivity from 481, 255 - 100 = 155 counts, 60.78 %.
    openSwitch(kRemote24, [](sim::RegisterImage& i) { i.setValue(65, 3 * 256); });
    readAll();
    EXPECT_EQ(row(27).Text(), "Switch");
    EXPECT_TRUE(lab(29).visible);
    EXPECT_EQ(lab(29).caption, "Sensitivity(%):");
    EXPECT_EQ(row(29).Text(), "60.78");
    EXPECT_FALSE(logic->controls().cmdAutoset.visible);

    // Density: HiSpan = span / empty distance, and the two span buttons.
    image().setValue(65, 4 * 256);
    readAll();
    EXPECT_EQ(row(27).Text(), "Density");
    EXPECT_EQ(lab(29).caption, "HiSpan(%):");
    EXPECT_EQ(row(29).Text(), "83.33");
    EXPECT_TRUE(logic->controls().cmdAutoset.visible && logic->controls().cmdReCalAppParams.visible);

    // An empty distance of 0 ends the follow-up with its reason; the row under it stays hidden
    // rather than showing a NaN.
    image().setValue(12, 0);
    logic->Form_Activate();
    logic->loadParameters(24);
    logic->blockRdData();
    EXPECT_FALSE(lab(29).visible);
    EXPECT_EQ(cell(29, ParamColumn::WorkingValue), -1);
    EXPECT_EQ(StatusPanel(), "ApplyAppType - HiSpan: the empty distance is 0.");
}

// Two rows the read computes in percent and shows in the locale's picture: ProbeCal against the
// factory's and, for Density, HiSpan (span 2500 / empty distance 3000). Each keeps the value it
// shows with either decimal mark, not the whole number at the start of "98,32" or "83,33"; an
// emptied HiSpan row shows that value again and writes nothing.
TEST_F(CorvRead, PercentRowsKeepTheValueTheyShowWithEitherDecimalMark)
{
    const struct {
        QLocale locale;
        const char* probeCal;
        const char* hiSpan;
    } cases[] = {{QLocale::c(), "98.32", "83.33"}, {QLocale(QLocale::German, QLocale::Germany), "98,32", "83,33"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.probeCal);
        QLocale::setDefault(c.locale);
        view = FakeCorvView();
        openSwitch(kRemote24, [](sim::RegisterImage& i) { i.setValue(65, 4 * 256); });
        readAll();
        EXPECT_EQ(row(22).Text(), c.probeCal);
        EXPECT_DOUBLE_EQ(cell(22, ParamColumn::WorkingValue), 98.32);
        EXPECT_DOUBLE_EQ(cell(22, ParamColumn::ConfirmedValue), 98.32);
        ASSERT_EQ(lab(29).caption, "HiSpan(%):");
        EXPECT_EQ(row(29).Text(), c.hiSpan);
        EXPECT_DOUBLE_EQ(cell(29, ParamColumn::WorkingValue), 83.33);
        EXPECT_DOUBLE_EQ(cell(29, ParamColumn::ConfirmedValue), 83.33);

        line.sim.log().clear();
        row(29).setText(QString());
        logic->cboParameter_Validate(29);
        EXPECT_EQ(row(29).Text(), c.hiSpan);
        EXPECT_TRUE(StatusPanel().endsWith("Nothing was written.")) << StatusPanel().toStdString();
        EXPECT_EQ(line.wire(), QStringList());
    }
}

TEST_F(CorvRead, Model26WritesTheEmptyDistanceOnlyAfterTheUsersChoice)
{
    openSwitch({26, true, 740, 130});
    readAll();
    EXPECT_EQ(row(27).Text(), "BlockChute");
    EXPECT_TRUE(line.writes().isEmpty());  // the same type arriving through a read writes nothing
    row(27).tag = kTagChanged;
    logic->ApplyAppType(27);
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{4021, 15000}}));
    EXPECT_EQ(StatusPanel(), "Changing Empty Dist to 15m was successful.");
}

TEST_F(CorvRead, SilentUnitLeavesEveryRowRedAndTheButtonsEnabled)
{
    struct Case {
        SwitchUnit unit;
        int silentFrom;  // the register whose reads get no reply
        const char* text;
    };
    const Case cases[] = {
        {kOldSmart24, 12, "Reading of data failed."},
        {kRemote24, 12, "Reading of Amp data failed."},
        {kRemote24, 414, "Reading of Sensor data failed."},
    };
    for (const Case& c : cases) {
        view = FakeCorvView();
        openSwitch(c.unit);
        logic->Form_Activate();
        line.sim.faults().add(sim::Fault::silence().at(quint16(c.silentFrom)));
        logic->cmdFunction_Click(0);
        EXPECT_EQ(StatusPanel(), c.text);
        EXPECT_EQ(logic->controls().lampFill, kLampRed);
        EXPECT_FALSE(logic->busy());
        for (int n = 0; n < kRawRows; ++n) {
            if (!lab(n).visible || n == 2)
                continue;
            const bool sensorRow = cell(n, ParamColumn::AddressDecNew) >= 400;
            if (c.silentFrom == 12 || sensorRow) {
                EXPECT_EQ(row(n).BackColor(), kRowFailed) << c.text << " row " << n;
            }
        }
        line.sim.faults().clear();
    }
}

TEST_F(CorvRead, UnusableTableCellsEndTheReadWithAClearText)
{
    openSwitch(kOldSmart24);
    logic->Form_Activate();
    // A shown row's address outside the block.
    params().gvParamTable.set(0, 14, ParamColumn::AddressDecNew, ParamCell(200));
    logic->loadParameters(24);
    logic->blockRdData();
    EXPECT_TRUE(StatusPanel().startsWith("blockRdData - Address 200")) << StatusPanel().toStdString();
    EXPECT_EQ(row(0).BackColor(), kRowFailed);
    EXPECT_EQ(logic->controls().lampFill, kLampRed);

    // An address cell that holds no number.
    ASSERT_TRUE(ParameterPropRefresh(MemMapByModel(24, false)));
    params().gvParamTable.set(0, 3, ParamColumn::AddressDecNew, ParamCell(QStringLiteral("x35")));
    logic->cmdFunction_Click(0);
    EXPECT_TRUE(StatusPanel().startsWith("blockRdData - The address \"x35\" of row 3")) << StatusPanel().toStdString();
    EXPECT_FALSE(logic->busy());

    // A resolution of 0 ends the display pass.
    ASSERT_TRUE(ParameterPropRefresh(MemMapByModel(24, false)));
    params().gvParamTable.set(0, 10, ParamColumn::Type, ParamCell(0));
    params().gvParamTable.set(0, 10, ParamColumn::resolution, ParamCell(0));
    logic->cmdFunction_Click(0);
    EXPECT_TRUE(StatusPanel().startsWith("PlotData - ")) << StatusPanel().toStdString();
    EXPECT_EQ(logic->controls().lampFill, kLampRed);
}

TEST_F(CorvRead, SpanOfZeroLeavesThePercentRowsIdle)
{
    openSwitch(kOldSmart24, [](sim::RegisterImage& i) { i.setValue(13, 3000); });
    readAll();
    EXPECT_EQ(logic->lSpan(), 0);
    for (int n : {3, 4, 11})
        EXPECT_FALSE(row(n).Text().contains(QLatin1String("nan"), Qt::CaseInsensitive)) << n;
    EXPECT_NE(row(3).BackColor(), kRowOk);
}

// Every switch kind's image answers both blocks, and every row the window shows for it lies in
// the block that reads it (a row outside would end the read with "blockRdData - ...").
TEST_F(CorvRead, EveryKindReadsAllItsShownRows)
{
    for (int32_t kind = 21; kind <= 26; ++kind) {
        for (const bool remote : {false, true}) {
            SCOPED_TRACE(QStringLiteral("kind %1 %2").arg(kind).arg(remote ? "remote" : "smart").toStdString());
            view = FakeCorvView();
            openSwitch({kind, remote, remote ? 740.0f : 128.0f, remote ? 130.0 : -1.0});
            readAll();
            EXPECT_EQ(StatusPanel(), "Reading of data was successful.");
            for (int n = 0; n < kRawRows; ++n) {
                if (!lab(n).visible)
                    continue;
                // A smart acoustic-wave unit's log rows (18 to 21) are sensor registers, read from
                // the sensor block as a remote unit's; its two gain rows (25, 26) are bytes 83 and
                // 82 of its own block.
                EXPECT_NE(row(n).BackColor(), kRowFailed) << n;
            }
            if (kind == 26 && !remote) {
                EXPECT_EQ(row(20).Text(), "30.0") << "logged highest temperature, register 447";
                EXPECT_EQ(row(25).Text(), "74.90") << "gain maximum, byte 83";
            }
        }
    }
}
