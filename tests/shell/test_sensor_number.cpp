// The offset-programming flag, the sensor number of a dual-sensor unit with the refresh of the
// open screens, and the values passed on to the diagnostics window: against the simulator
// through the real serial transport, on the virtual clock.

#include "FakeScreen.h"
#include "QuietDiagnosticsWindow.h"
#include "ParameterLineFixture.h"
#include "params/OffsetProgFlag.h"
#include "params/ParamState.h"
#include "params/RegisterMap.h"
#include "shell/LaterServices.h"
#include "shell/SensorNumber.h"

#include <gtest/gtest.h>

using namespace vz;
using vz::sim::Fault;

namespace {

// The diagnostics window and the Info screen as the refresh reaches them; every call is
// appended to the shared event list.
struct Neighbours final : test::QuietDiagnosticsWindow, SetupScreens {
    // Points to the fixture's list. The two recording calls below use it without a check, so it
    // must be set before a refresh can reach this object.
    QStringList* events = nullptr;
    // What each of the three choosers shows, set by a test to decide which extra value a changed
    // parameter belongs to.
    QStringList choosers{QString(), QString(), QString()};
    QStringList extraValues{QString(), QString(), QString()};
    QList<int32_t> thresholds;

    QString extraValueChooserText(int t) const override { return choosers.value(t); }
    // Writes by index into a list of three, so t must be 0 to 2, while the getter above returns an
    // empty text for an index outside the list.
    void setExtraValueText(int t, const QString& text) override { extraValues[t] = text; }
    void setThreshold(int32_t threshold) override { thresholds.append(threshold); }
    void selectSensorIndex(int index) override { *events << QStringLiteral("Diagnostics sensor %1").arg(index); }

    void showInfoScreen() override {}
    void setModelRdFlag(bool) override {}
    void showTxSetup() override {}
    void showTracking() override {}
    void showFactory() override {}
    void restoreInfoScreen(int) override {}
    void rereadInfoBlocks() override { *events << QStringLiteral("Info blocks"); }
};

// One Neighbours object is installed as both the diagnostics window and the set-up screens, and
// the fake screens write to the same events list, so a single comparison checks the order of a
// refresh across all of them. The tests put register values straight into the simulated unit, call
// the service, and check writes, row colours, table cells and the status panel.
class DeviceServices : public test::ParameterLineFixture {
protected:
    DeviceServices()
    {
        neighbours.events = &events;
        // The instance pointers are shared by the whole program, so the former ones are kept and
        // put back by the destructor before neighbours goes away.
        previousDiagnostics = DiagnosticsWindow::setInstance(&neighbours);
        previousSetup = SetupScreens::setInstance(&neighbours);
        // Each row gets the entries "1" and "2", so list index 0 stands for sensor 1 and index 1
        // for sensor 2.
        for (test::FakeScreen* s : {&txSetup, &tracking, &factory, &diagnostics}) {
            s->events = &events;
            for (test::FakeCombo& row : s->rows) {
                row.drop = kDropButtonFocus;
                row.list = {QStringLiteral("1"), QStringLiteral("2")};
            }
        }
        // The sensor-number rows of the Tracking screen and the diagnostics window, as the Data
        // database defines them: rows the program knows.
        test::defineRow(3, 15, test::RowDef{QStringLiteral("Sensor No"), 0, 103, 0, 1, 0, 1, QStringLiteral("0"), 1});
        test::defineRow(5, 12, test::RowDef{QStringLiteral("Sensor No"), 103, 103, 0, 1, 0, 1, QStringLiteral("0"), 1});
        // The diagnostics screen is not registered: a refresh reaches that window through
        // DiagnosticsWindow, and the fake serves as the calling screen.
        FormRegistry::instance().registerForm(FormId::TxSetup, &txSetup);
        FormRegistry::instance().registerForm(FormId::Track, &tracking);
        FormRegistry::instance().registerForm(FormId::Factory, &factory);
    }
    ~DeviceServices() override
    {
        DiagnosticsWindow::setInstance(previousDiagnostics);
        SetupScreens::setInstance(previousSetup);
        shell().gFormOpen = {};
        // The selected number is shared state too, so it is set to -1 and no test inherits a
        // sensor from the one before.
        SetSelectedSensorNo(-1);
    }

    void open(std::initializer_list<int> windows)
    {
        // A window's mark is its own number here, so window 3 is stored as 3. Earlier marks stay
        // set.
        for (int w : windows)
            shell().gFormOpen[size_t(w)] = uint8_t(w);
    }
    QList<QPair<int, int>> writesTo(int address) const
    {
        // Keeps the writes to one register in the order sent, so a check on the sensor number does
        // not depend on what else was written.
        QList<QPair<int, int>> out;
        for (const auto& w : line.writes())
            if (w.first == address)
                out.append(w);
        return out;
    }
    double cell(int menu, int row, ParamColumn column) const
    {
        return params().gvParamTable.at(menu, row, column).toNumber();
    }

    QStringList events;
    Neighbours neighbours;
    DiagnosticsWindow* previousDiagnostics = nullptr;
    SetupScreens* previousSetup = nullptr;
    test::FakeScreen txSetup{20, QStringLiteral("TxSetup")};
    test::FakeScreen tracking{20, QStringLiteral("Tracking")};
    test::FakeScreen factory{20, QStringLiteral("Factory")};
    test::FakeScreen diagnostics{20, QStringLiteral("Diagnostics")};
};

TEST_F(DeviceServices, OffsetProgFlagWritesOnlyWhenBitZeroMustChangeAndKeepsTheOtherBits)
{
    struct Case {
        quint16 before;
        bool set;
        QList<QPair<int, int>> writes;
        QString text;
    };
    // 5 has bit 0 set, so setting it writes nothing and clearing it writes 4. 0x8004 has it clear,
    // so setting it writes 0x8005, with the top bit kept. The text is the same whether a write was
    // needed or not.
    const Case cases[] = {
        {5, true, {}, QStringLiteral("Activating of offset prog flag was successfully.")},
        {5, false, {{2024, 4}}, QStringLiteral("Clear bit 0 was successfully.")},
        {0x8004, true, {{2024, 0x8005}}, QStringLiteral("Activating of offset prog flag was successfully.")},
        {4, false, {}, QStringLiteral("Clear bit 0 was successfully.")},
    };
    sim::RegisterImage image = test::transmitterImage();
    openUnit(image);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        // The value goes straight into the unit's image and not over the line, and the log is
        // cleared next, so writes() shows just what the call itself sent.
        line.unit->image().setValue(RegControlFlags, c.before);
        line.sim.log().clear();
        EXPECT_TRUE(c.set ? SetOffsetProgFlag() : ClearOffsetProgFlag());
        EXPECT_EQ(line.writes(), c.writes);
        EXPECT_EQ(status.panelText(kPanelStatus), c.text);
    }
}

TEST_F(DeviceServices, OffsetProgFlagFailuresAreReportedAndFalse)
{
    openUnit(test::transmitterImage());
    // Bit 0 must start clear, or setting it would need no write and the fault on function 6 would
    // not be met.
    line.unit->image().setValue(RegControlFlags, 0);
    line.sim.faults().add(Fault::exception(2).at(RegControlFlags).onFunction(6));
    EXPECT_FALSE(SetOffsetProgFlag());
    EXPECT_EQ(status.panelText(kPanelStatus), QStringLiteral("Activating of offset prog flag failed."));
    // Now bit 0 must be set for the clear to need a write; the fault added above is still in force
    // and rejects it.
    line.unit->image().setValue(RegControlFlags, 1);
    EXPECT_FALSE(ClearOffsetProgFlag());
    EXPECT_EQ(status.panelText(kPanelStatus), QStringLiteral("Clear bit 0 failed."));

    // Function 3 is the read. If it gets no answer, the other bits are unknown, so the call must
    // give up without writing.
    line.sim.faults().add(Fault::silence().at(RegControlFlags).onFunction(3));
    // Removes the rejected writes of the two calls above, which would spoil the check for no
    // writes.
    line.sim.log().clear();
    EXPECT_FALSE(ClearOffsetProgFlag());
    EXPECT_EQ(status.panelText(kPanelStatus), QStringLiteral("Read from offset prog activated flag failed."));
    EXPECT_TRUE(line.writes().isEmpty());
}

TEST_F(DeviceServices, ReadSensorNoSelectsTheNumberOrReportsWhyNot)
{
    struct Case {
        quint16 reg103;
        bool ok;
        int index;
        QString text;
    };
    // The register counts from 1 and the list from 0, so 2 selects index 1 and 1 selects index 0.
    // A 0 is accepted and also selects index 0, while 3 has no entry and is refused.
    const Case cases[] = {
        {2, true, 1, QString()},
        {1, true, 0, QString()},
        {0, true, 0, QString()},
        {3, false, -1, QStringLiteral("SensorNo is invalid.")},
    };
    openUnit(test::transmitterImage());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reg103);
        line.unit->image().setValue(RegSensorNo, c.reg103);
        // 9 is neither of the possible indexes 0 and 1, so a cell left alone on failure can be
        // told from one that was written.
        params().gvParamTable.set(3, 15, ParamColumn::WorkingValue, ParamCell(9));
        test::FakeCombo& row = tracking.row(15);
        // Starting with no selection shows that a refused number does not select anything.
        row.index = -1;
        status.setPanelText(kPanelStatus, QString());
        EXPECT_EQ(ReadSensorNo(tracking, 3, 15), c.ok);
        // The number read is kept as it came, even when refused: with 3 in the register both
        // places hold 3.
        EXPECT_EQ(shell().identity.SensorNo, int32_t(c.reg103));
        EXPECT_EQ(GetSelectedSensorNo(), int32_t(c.reg103));
        EXPECT_EQ(row.index, c.index);
        EXPECT_EQ(row.BackColor(), c.ok ? kRowOk : kRowFailed);
        EXPECT_EQ(cell(3, 15, ParamColumn::WorkingValue), c.ok ? c.index : 9) << "no cell changes on failure";
        if (c.ok) {
            EXPECT_EQ(cell(3, 15, ParamColumn::ConfirmedValue), c.index);
        }
        EXPECT_EQ(status.panelText(kPanelStatus), c.text);
    }

    // The main window's list: the same rule, no table cells.
    test::FakeCombo mainList;
    // This list is not one of the fixture's rows, so it needs the two entries that a number is
    // looked up in.
    mainList.drop = kDropButtonFocus;
    mainList.list = {QStringLiteral("1"), QStringLiteral("2")};
    line.unit->image().setValue(RegSensorNo, 2);
    EXPECT_TRUE(ReadSensorNo(SensorNoCaller::mainWindow(mainList)));
    EXPECT_EQ(mainList.index, 1);
    EXPECT_EQ(mainList.BackColor(), kRowOk);

    // The fault names no function, so it meets the read as well. The row was left in the good
    // colour by the call above, which makes the change to the failed colour visible.
    line.sim.faults().add(Fault::silence().at(RegSensorNo));
    EXPECT_FALSE(ReadSensorNo(SensorNoCaller::mainWindow(mainList)));
    EXPECT_EQ(mainList.BackColor(), kRowFailed);
    EXPECT_EQ(status.panelText(kPanelStatus), QStringLiteral("Read SensorNo failed."));
}

// A change from the Tracking screen: the other open screens first, in their order, the calling
// screen last and once.
TEST_F(DeviceServices, ChangeSensorNoRefreshesTheOtherOpenScreensAndTheCallerLast)
{
    openUnit(test::transmitterImage());
    open({2, 3, 4, 5, 10});
    // The last argument is the list index, so 1 is written to the register as sensor 2.
    EXPECT_TRUE(ChangeSensorNo(tracking, 3, 15, 1));
    EXPECT_EQ(writesTo(RegSensorNo), (QList<QPair<int, int>>{{103, 2}}));
    // Tracking is marked open as window 3 but appears once, at the end, as the caller. The
    // diagnostics window receives the index 1, not the sensor number 2.
    EXPECT_EQ(events, (QStringList{"TxSetup cmdFunction_Click 0", "Factory cmdFunction_Click 0", "Diagnostics sensor 1",
                                   "Info blocks", "Tracking cmdFunction_Click 0"}));
    EXPECT_EQ(GetSelectedSensorNo(), 2);
    EXPECT_EQ(tracking.row(15).BackColor(), kRowOk);
    EXPECT_EQ(cell(3, 15, ParamColumn::WorkingValue), 1);
    EXPECT_EQ(cell(3, 15, ParamColumn::ConfirmedValue), 1);
    EXPECT_EQ(status.panelText(kPanelStatus), QStringLiteral("Sensor No. Changed successfully."));

    // From the diagnostics window: the set-up screens are read, its own box and button are not.
    events.clear();
    EXPECT_TRUE(ChangeSensorNo(diagnostics, 5, 12, 0));
    // The caller's own entry is missing here: neither a "Diagnostics sensor" event nor a click on
    // its button, while Tracking now takes its place among the other screens.
    EXPECT_EQ(events, (QStringList{"TxSetup cmdFunction_Click 0", "Tracking cmdFunction_Click 0",
                                   "Factory cmdFunction_Click 0", "Info blocks"}));

    // From the main window, with only Tracking open.
    shell().gFormOpen = {};
    // The marks are cleared first because open() adds to them; windows 5 and 10 would otherwise
    // still bring their events.
    open({3});
    events.clear();
    test::FakeCombo mainList;
    EXPECT_TRUE(ChangeSensorNo(SensorNoCaller::mainWindow(mainList), 1));
    // The main window's list is coloured but adds no event of its own.
    EXPECT_EQ(events, QStringList{"Tracking cmdFunction_Click 0"});
    EXPECT_EQ(mainList.BackColor(), kRowOk);
}

TEST_F(DeviceServices, FailedChangeRefreshesNothingAndKeepsTheSelectedNumber)
{
    openUnit(test::transmitterImage());
    open({2, 3, 4, 5, 10});
    // The selected number starts at 1, unlike the 2 this change would bring, so a number taken
    // over too early would show.
    SetSelectedSensorNo(1);
    // The fault is limited to function 6, so the write of the new number is what fails.
    line.sim.faults().add(Fault::exception(2).at(RegSensorNo).onFunction(6));
    EXPECT_FALSE(ChangeSensorNo(tracking, 3, 15, 1));
    // Five windows are open, so the empty list shows that the refresh waits for a successful
    // write.
    EXPECT_TRUE(events.isEmpty()) << events.join(" | ").toStdString();
    EXPECT_EQ(GetSelectedSensorNo(), 1);
    EXPECT_EQ(tracking.row(15).BackColor(), kRowFailed);
    EXPECT_EQ(status.panelText(kPanelStatus), QStringLiteral("Change SensorNo failed."));
}

TEST_F(DeviceServices, ChangedValuesReachTheDiagnosticsWindowOnlyWhileItIsOpen)
{
    // The first chooser has a leading space and a value after the colon, and must still be
    // recognised as "Fill Damp".
    neighbours.choosers = {QStringLiteral(" Fill Damp : 12 s"), QStringLiteral("Threshold"), QStringLiteral("Gain")};
    // Chooser 1 matches the name, so nothing but the closed window 5 can keep the value back.
    UpdateDiagnosticsValue(0, QStringLiteral("Threshold"), QStringLiteral("0.45"));
    EXPECT_TRUE(neighbours.thresholds.isEmpty());
    EXPECT_EQ(neighbours.extraValues, (QStringList{QString(), QString(), QString()}));

    open({5});
    UpdateDiagnosticsValue(0, QStringLiteral("Fill Damp"), QStringLiteral("30"));
    UpdateDiagnosticsValue(0, QStringLiteral("Threshold"), QStringLiteral("0.45"));
    UpdateDiagnosticsValue(0, QStringLiteral("gain"), QStringLiteral("7"));  // case counts
    // Each value lands in the slot of the chooser that names it: "30" in 0 and "0.45" in 1. Slot 2
    // stays empty because "gain" does not match "Gain".
    EXPECT_EQ(neighbours.extraValues, (QStringList{QStringLiteral("30"), QStringLiteral("0.45"), QString()}));
    // The threshold is passed on as a whole number of thousandths, so 0.45 becomes 450, while the
    // extra value keeps the text as typed. The other two names add no threshold.
    EXPECT_EQ(neighbours.thresholds, QList<int32_t>{450});

    // "Threshold" also goes to the threshold when no chooser names it; a text without a
    // number is 0.
    neighbours.choosers = {QString(), QString(), QString()};
    UpdateDiagnosticsValue(0, QStringLiteral("Threshold"), QStringLiteral("n/a"));
    // The list grows with each call, so the 450 from before stays in front of the new 0.
    EXPECT_EQ(neighbours.thresholds, (QList<int32_t>{450, 0}));
}

}  // namespace
