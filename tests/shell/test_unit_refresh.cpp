// The unit refresh of the open parameter windows after a change of display units: relabelled
// rows and values shown again from the raw values the table holds, without any register
// exchange (the simulator behind the serial line sees nothing).

#include "FakeScreen.h"
#include "ParameterLineFixture.h"
#include "core/UnitTables.h"
#include "params/ParamState.h"
#include "params/UnitConversion.h"
#include "shell/LaterServices.h"
#include "shell/UnitRefresh.h"

#include <gtest/gtest.h>

using namespace vz;
using C = ParamColumn;

namespace {

// The Quick Start service, the diagnostics window and the Pump Control screen as the refresh
// reaches them; calls are appended to the event list.
struct Windows final : QuickStartScreens, DiagnosticsWindow, PumpControlScreen {
    QStringList events;
    test::FakeScreen* quickStart = nullptr;  // to see its labels when loadFlowParameters runs
    test::FakeScreen diagnostics{17, QStringLiteral("Diagnostics")};
    test::FakeScreen pump{18, QStringLiteral("Pump Control")};
    bool diagnosticsOpen = true;
    bool pumpOpen = true;
    QStringList choosers{QStringLiteral("c0"), QStringLiteral("c1"), QStringLiteral("c2")};
    int distScale = 4;

    void showQuickStart() override {}
    void showOutputAdjust() override {}
    void showAdvSonar() override {}
    void unloadQuickStart() override {}
    void reReadRow(int) override {}
    void setRowText(int, const QString&) override {}
    void loadFlowParameters(int16_t iLastParams) override
    {
        events << QStringLiteral("loadFlowParameters %1, row 0 reads '%2'")
                      .arg(iLastParams)
                      .arg(quickStart ? quickStart->labels[0].caption : QString());
    }

    void mnuDiagnostic_Click() override {}
    int extraValueSelection(int) const override { return -1; }
    void resetForNewDevice() override {}
    void clearAnalogPlot() override {}
    void setProbeCal(int32_t) override {}
    QString extraValueChooserText(int t) const override { return choosers.value(t); }
    void setExtraValueText(int, const QString&) override {}
    void setThreshold(int32_t) override {}
    void selectSensorIndex(int) override {}
    ParameterScreen* parameterScreen() override { return diagnosticsOpen ? &diagnostics : nullptr; }
    int distScaleIndex() const override { return distScale; }
    void setDistScale(int16_t iListIndex) override
    {
        events << QStringLiteral("setDistScale %1 in %2, row 0 reads '%3'")
                      .arg(iListIndex)
                      .arg(params().gdDistFactor)
                      .arg(diagnostics.labels[0].caption);
    }
    bool setExtraValueChooserText(int t, const QString& text) override
    {
        if (t < 0 || t >= choosers.size())
            return false;
        choosers[t] = text;
        return true;
    }

    void showPumpControl(int) override {}
    ParameterScreen* pumpControlScreen() override { return pumpOpen ? &pump : nullptr; }
};

class UnitRefresh : public test::ParameterLineFixture {
protected:
    UnitRefresh()
    {
        DisplayUnitState::reset();
        windows.quickStart = &quickStart;
        previousQuickStart = QuickStartScreens::setInstance(&windows);
        previousDiagnostics = DiagnosticsWindow::setInstance(&windows);
        previousPump = PumpControlScreen::setInstance(&windows);
        FormRegistry::instance().registerForm(FormId::QuickStart, &quickStart);
        FormRegistry::instance().registerForm(FormId::Track, &tracking);
        FormRegistry::instance().registerForm(FormId::Info, &info);
        openUnit();
        shell().connected = true;
        for (int w : {0, 3, 5, 10, 11, 12})
            shell().gFormOpen[size_t(w)] = uint8_t(w == 0 ? 1 : w);
    }
    ~UnitRefresh() override
    {
        QuickStartScreens::setInstance(previousQuickStart);
        DiagnosticsWindow::setInstance(previousDiagnostics);
        PumpControlScreen::setInstance(previousPump);
        DisplayUnitState::reset();
    }

    // A row of the current table as a read left it: raw value in column 12, shown in metres.
    static void row(int menu, int r, const QString& label, int units, const ParamCell& raw, double resolution = 10,
                    const QString& format = QStringLiteral("0.00"))
    {
        test::defineRow(menu, r, {label, 0, 12, units, resolution, 0, 65535, format});
        params().gvParamTable.set(menu, r, C::WorkingValue, raw);
        params().gvParamTable.set(menu, r, C::ConfirmedValue, raw);
    }
    // Every row of the fakes shows "old" under the label "old:".
    void showOld()
    {
        for (test::FakeScreen* s : {&quickStart, &tracking, &info, &windows.diagnostics, &windows.pump}) {
            for (auto& combo : s->rows)
                combo.text = QStringLiteral("old");
            for (auto& label : s->labels)
                label.caption = QStringLiteral("old:");
        }
    }
    // The dialog closed with feet chosen: the current table converted, then the refresh.
    bool closeOptionsWithFeet(QString* why = nullptr)
    {
        RefreshUnitColumns({1, 0, 0, 0});
        return RefreshOpenFormsUnits(why);
    }
    void expectNoExchange() const
    {
        EXPECT_TRUE(line.wire().isEmpty()) << line.wire().join(QLatin1Char('|')).toStdString();
    }

    Windows windows;
    test::FakeScreen quickStart{22, QStringLiteral("Quick Start")};
    test::FakeScreen tracking{35, QStringLiteral("Tracking")};
    test::FakeScreen info{13, QStringLiteral("Info")};
    QuickStartScreens* previousQuickStart = nullptr;
    DiagnosticsWindow* previousDiagnostics = nullptr;
    PumpControlScreen* previousPump = nullptr;
};

TEST_F(UnitRefresh, OpenWindowsAreRelabelledAndShowTheirRawValuesInTheNewUnit)
{
    row(0, 0, QStringLiteral("Empty Dist"), UnitsDistance, 1234);
    row(0, 1, QStringLiteral("Company"), UnitsDistance, 1234);
    row(0, 2, QStringLiteral("Span"), UnitsDistance, 1234);
    row(0, 3, QStringLiteral("Damping"), 0, 5);
    row(0, 4, QStringLiteral("Temp"), UnitsTemperature, 250);
    row(0, 5, QStringLiteral("Never Read"), UnitsDistance, ParamCell());
    row(0, 6, QStringLiteral("Total"), UnitsTotaliser, 3000000000.0, 1000, QStringLiteral("0.0"));
    row(0, 7, QString(), UnitsDistance, 1234);                    // an empty label counts as a label
    row(3, 0, QStringLiteral("Blanking"), UnitsDistance, 500);
    row(5, 0, QStringLiteral("Distance"), UnitsDistance, 1000);
    row(5, 14, QStringLiteral("Echo Dist"), UnitsDistance, 200);
    row(10, 0, QStringLiteral("Range"), UnitsDistance, 100);
    row(11, 0, QStringLiteral("Tank"), UnitsDistance, 100);       // the tank view has no rows to refresh
    row(12, 0, QStringLiteral("Pump On"), UnitsPercent, 800);
    showOld();
    quickStart.row(2).text = kNotApplicable;
    quickStart.labels[8].caption = QStringLiteral("untouched");  // no parameter in row 8

    EXPECT_TRUE(closeOptionsWithFeet());

    struct Expect {
        test::FakeScreen* screen;
        int row;
        QString label;
        QString value;
    };
    const Expect expected[] = {
        {&quickStart, 0, QStringLiteral("Empty Dist(ft):"), QStringLiteral("404.86")},
        {&quickStart, 1, QStringLiteral("Company(ft):"), QStringLiteral("old")},
        {&quickStart, 2, QStringLiteral("Span(ft):"), kNotApplicable},
        {&quickStart, 3, QStringLiteral("Damping:"), QStringLiteral("old")},
        {&quickStart, 4, QStringLiteral("Temp:"), QStringLiteral("old")},
        // A row of the unit without a value keeps no text of one: a save would store it as the unit's.
        {&quickStart, 5, QStringLiteral("Never Read(ft):"), QString()},
        {&quickStart, 6, QStringLiteral("Total(CM):"), QStringLiteral("3000000.0")},
        {&quickStart, 7, QStringLiteral("(ft):"), QStringLiteral("404.86")},
        {&quickStart, 8, QStringLiteral("untouched"), QStringLiteral("old")},
        {&tracking, 0, QStringLiteral("Blanking(ft):"), QStringLiteral("164.04")},
        {&windows.diagnostics, 0, QStringLiteral("Distance(ft):"), QStringLiteral("328.08")},
        {&windows.diagnostics, 14, QStringLiteral("old:"), QStringLiteral("65.62")},
        {&info, 0, QStringLiteral("Range(ft):"), QStringLiteral("32.81")},
        {&windows.pump, 0, QStringLiteral("Pump On(%):"), QStringLiteral("80.00")},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE((e.screen->title + QStringLiteral(" row %1").arg(e.row)).toStdString());
        EXPECT_EQ(e.screen->labels[size_t(e.row)].caption, e.label);
        EXPECT_EQ(e.screen->row(e.row).Text(), e.value);
        EXPECT_TRUE(e.screen->row(e.row).colours.isEmpty());  // no row turned red
    }
    // Diagnostics rows from 14 are named by their chooser; the distance-scale list was refilled
    // in feet with the same entry selected, before the rows.
    EXPECT_EQ(windows.choosers, (QStringList{QStringLiteral("Echo Dist(ft):"), QStringLiteral("c1"), QStringLiteral("c2")}));
    EXPECT_EQ(windows.events, QStringList{QStringLiteral("setDistScale 4 in 3.28084, row 0 reads 'old:'")});
    // A value shown again is recorded as the row's value, as after a read.
    EXPECT_EQ(test::cellValue(0, 0, C::WorkingValue), 1234);
    EXPECT_TRUE(params().gvParamTable.at(0, 5, C::WorkingValue).isEmpty());
    expectNoExchange();
}

TEST_F(UnitRefresh, NothingChangesWithoutConnectionOrForLinkModemsAndSwitches)
{
    struct Case {
        bool connected;
        int32_t model;
    };
    const Case cases[] = {{false, 0}, {true, 5}, {true, 20}, {true, 25}, {true, 26}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        ParamState::reset();
        row(0, 0, QStringLiteral("Empty Dist"), UnitsDistance, 1234);
        row(3, 0, QStringLiteral("Blanking"), UnitsDistance, 500);
        row(5, 0, QStringLiteral("Distance"), UnitsDistance, 1000);
        showOld();
        windows.events.clear();
        shell().connected = c.connected;
        shell().identity.ModelCode = c.model;
        EXPECT_TRUE(closeOptionsWithFeet());
        EXPECT_EQ(params().gvParamTable.at(0, 0, C::LabelSuffix).toText(), QStringLiteral("(ft):"));
        for (test::FakeScreen* s : {&quickStart, &tracking, &windows.diagnostics}) {
            EXPECT_EQ(s->labels[0].caption, QStringLiteral("old:"));
            EXPECT_EQ(s->row(0).text, QStringLiteral("old"));
        }
        EXPECT_TRUE(windows.events.isEmpty());
    }
    expectNoExchange();
}

TEST_F(UnitRefresh, TheFlowTransmittersQuickStartRelabelsItsFlowRowsFirst)
{
    row(0, 0, QStringLiteral("Empty Dist"), UnitsDistance, 1234);
    showOld();
    windows.diagnosticsOpen = false;
    shell().gFormOpen[5] = 0;
    shell().identity.ModelCode = 8;
    EXPECT_TRUE(closeOptionsWithFeet());
    EXPECT_EQ(windows.events, QStringList{QStringLiteral("loadFlowParameters 13, row 0 reads 'old:'")});
    EXPECT_EQ(quickStart.labels[0].caption, QStringLiteral("Empty Dist(ft):"));

    // Another model: no flow rows.
    windows.events.clear();
    shell().identity.ModelCode = 1;
    EXPECT_TRUE(closeOptionsWithFeet());
    EXPECT_TRUE(windows.events.isEmpty());
}

TEST_F(UnitRefresh, ClosedWindowsAndASwitchWindowInPlaceZeroAreLeftAlone)
{
    row(0, 0, QStringLiteral("Empty Dist"), UnitsDistance, 1234);
    row(3, 0, QStringLiteral("Blanking"), UnitsDistance, 500);
    row(12, 0, QStringLiteral("Pump On"), UnitsDistance, 800);
    showOld();
    shell().gFormOpen[0] = 2;  // window 0 is the switch set-up window
    shell().gFormOpen[3] = 0;  // Tracking unloaded
    windows.pumpOpen = false;  // Pump Control open flag set, screen already gone
    EXPECT_TRUE(closeOptionsWithFeet());
    for (test::FakeScreen* s : {&quickStart, &tracking, &windows.pump})
        EXPECT_EQ(s->labels[0].caption, QStringLiteral("old:")) << s->title.toStdString();
}

TEST_F(UnitRefresh, ARowThatCannotBeShownTurnsRedAndARowWithoutValueBoxEndsTheRefresh)
{
    row(0, 0, QStringLiteral("Text Raw"), UnitsDistance, QStringLiteral("abc"));
    row(0, 1, QStringLiteral("Huge Raw"), UnitsDistance, 5e9, 0);   // no resolution to divide by
    row(0, 2, QStringLiteral("Low Raw"), UnitsDistance, -3e9);       // below 32 bits
    row(0, 3, QStringLiteral("Fine"), UnitsDistance, 1000);
    row(5, 17, QStringLiteral("Extra"), UnitsDistance, 10);          // no chooser and no value box
    row(10, 0, QStringLiteral("Range"), UnitsDistance, 100);
    showOld();
    QString why;
    EXPECT_FALSE(closeOptionsWithFeet(&why));
    EXPECT_EQ(why, QStringLiteral("The window has no chooser cboDiag(3)."));
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(quickStart.row(r).colours, QList<uint32_t>{kRowFailed});
        EXPECT_EQ(quickStart.row(r).text, QStringLiteral("old"));
        EXPECT_TRUE(quickStart.labels[size_t(r)].caption.endsWith(QStringLiteral("(ft):")));
    }
    EXPECT_EQ(quickStart.row(3).text, QStringLiteral("328.08"));
    // The refresh ended in the diagnostics window: the Info screen keeps its units.
    EXPECT_EQ(info.labels[0].caption, QStringLiteral("old:"));
    expectNoExchange();
}

} // namespace
