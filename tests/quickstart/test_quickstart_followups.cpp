// What follows a written Quick Start row, on a plain screen against the simulator through the
// real transport: the rate presets and the control-status word, the derived rows of older
// firmware, the sonar transmitter's automatic settings and second output, and the flow
// transmitter's element rows and Flow Max.

#include "FakeScreen.h"
#include "QuickStartFixture.h"
#include "screens/quickstart_output/SonarSetup.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>

using namespace vz;
using namespace vz::test;
using vz::sim::Fault;

namespace {

using Writes = QList<QPair<int, int>>;

class PlainView : public QuickStartView {
public:
    void setRowLocked(int row, bool locked) override { locked_[size_t(row)] = locked; }
    bool rowLocked(int row) const override { return locked_[size_t(row)]; }
    void setRowToolTip(int row, const QString& tip) override { tips[size_t(row)] = tip; }
    void setWindowCaption(const QString&) override {}
    void setAmpResetVisible(bool) override {}
    void setAmpResetEnabled(bool e) override { ampResetEnabled = e; }
    void placesChanged() override {}
    std::array<bool, kQuickStartRows> locked_{};
    std::array<QString, kQuickStartRows> tips{};
    bool ampResetEnabled = true;
};

class FollowUps : public QuickStartFixture {
protected:
    FollowUps() { SonarState::reset(); }
    ~FollowUps() override
    {
        SonarState::reset();
        params().gdDistFactor = 1.0;
        setTxFrequency(0);
    }
    void open(int model, int version, sim::RegisterImage image = {})
    {
        shell().identity.ModelCode = model;
        if (image.value(RegModelCode) != model || image.value(RegSoftVersion) == 0)
            image = quickStartImage(quint16(version), quint16(model));
        openUnit(image);
        shell().identity.SoftVersion = float(version);
        logic.loadParameters(model);
        logic.InitFlowElementTable();
        logic.formActivate();
        line.sim.log().clear();
        status.clear();
    }
    void choose(int r, int p) { pickEntry(screen, logic, r, p); }
    void type(int r, const QString& text) { typeOver(screen, logic, r, text); }
    bool shown(const QString& text) const { return status.history(kPanelStatus).contains(text); }

    FakeScreen screen{kQuickStartRows};
    PlainView view;
    QuickStart logic{screen, view};
    QStringList events;
};

}  // namespace

// ---- Rate presets and control status

TEST_F(FollowUps, RatePresetFollowsTheRateFirstMatchWinsAndOnlyCustomUnlocks)
{
    defineModel0Rows();
    open(0, 580);
    // The fixture's table: entry a has Slow 0.5/0.25, Medium 1 + a/4 / 1.0, Fast 4/4.
    struct Case {
        int app;
        int presetBefore;
        const char* rate;
        int row;
        int presetAfter;
        bool locked;
    };
    const Case cases[] = {
        {0, 4, "0.500", 3, 0, true},   // Slow fill rate
        {0, 1, "1.000", 5, 1, true},   // empty rate 1.0 is Medium (Slow is 0.25)
        {2, 0, "4.000", 3, 2, true},   // Fast
        {0, 1, "0.700", 3, 3, true},   // no preset: Medium becomes View
        {0, 4, "0.700", 3, 4, false},  // Custom stays Custom and editable
        {0, 3, "0.700", 5, 3, true},   // View stays View
    };
    for (const Case& c : cases) {
        const int presetRow = c.row == 3 ? 15 : 16;
        screen.row(2).setListIndex(c.app);
        screen.row(presetRow).setListIndex(c.presetBefore);
        screen.row(c.row).text = c.rate;
        screen.labels[size_t(c.row)].caption = c.row == 3 ? "Fill Rate:" : "Empty Rate:";
        logic.SyncRatePreset(c.row);
        EXPECT_EQ(screen.row(presetRow).ListIndex(), c.presetAfter) << c.rate << " row " << c.row;
        EXPECT_EQ(view.rowLocked(c.row), c.locked) << c.rate;
        EXPECT_EQ(view.tips[size_t(c.row)], QString("The ") + screen.labels[size_t(c.row)].caption
                                                 + (c.locked ? " is locked." : " is editable."));
    }
    // Slow equal to Medium: Slow is chosen.
    dbState().gvAppTypeTable[1][7] = 0.5;
    screen.row(2).setListIndex(1);
    screen.row(3).text = "0.5";
    logic.SyncRatePreset(3);
    EXPECT_EQ(screen.row(15).ListIndex(), 0);
    // Any other row changes nothing; nothing goes to the unit.
    screen.row(15).setListIndex(2);
    logic.SyncRatePreset(4);
    EXPECT_EQ(screen.row(15).ListIndex(), 2);
    EXPECT_TRUE(line.sim.log().requests().isEmpty());

    // Model 11: list entry 4 is table entry 5 (Medium fill rate 2.25).
    defineModel11Rows();
    shell().identity.ModelCode = 11;
    logic.loadParameters(11);
    screen.row(4).setListIndex(4);
    screen.row(5).text = "2.250";
    logic.SyncRatePreset(5);
    EXPECT_EQ(screen.row(15).ListIndex(), 1);
    // Before 5.77 on model 0 nothing is synchronised.
    defineModel0Rows();
    shell().identity.ModelCode = 0;
    shell().identity.SoftVersion = 576;
    screen.row(15).setListIndex(4);
    screen.row(3).text = "0.5";
    logic.SyncRatePreset(3);
    EXPECT_EQ(screen.row(15).ListIndex(), 4);
}

TEST_F(FollowUps, ControlStatusGetsBit3ThenTheOpenScreensReadAgain)
{
    defineModel0Rows();
    open(0, 580);
    screen.events = &events;
    screen.title = "QuickStart";
    FakeScreen track{14};
    track.title = "Track";
    track.events = &events;
    FormRegistry::instance().registerForm(FormId::Track, &track);
    shell().gFormOpen[3] = 3;
    screen.labels[3].caption = " Fill Rate(m/min): ";

    // Bit 3 already set: the word is still written back, the other bits as read.
    line.unit->image().setValue(RegControlFlags, 0x0108);
    EXPECT_TRUE(logic.UpdateControlStatus(3));
    EXPECT_EQ(line.writes(), (Writes{{2024, 0x0108}}));
    EXPECT_EQ(status.panelText(kPanelStatus), "Fill Rate(m/min) - Updating of control status was successful.");
    EXPECT_EQ(events, (QStringList{"QuickStart cmdFunction_Click 0", "Track cmdFunction_Click 0"}));

    // Reading fails: no write, no re-read, the row red.
    events.clear();
    line.sim.log().clear();
    line.sim.faults().add(Fault::silence().at(RegControlFlags).onFunction(3));
    EXPECT_FALSE(logic.UpdateControlStatus(3));
    EXPECT_TRUE(line.writes().isEmpty());
    EXPECT_EQ(status.panelText(kPanelStatus), "Fill Rate(m/min) - Reading of control status failed.");
    EXPECT_EQ(screen.row(3).BackColor(), kRowFailed);
    EXPECT_TRUE(events.isEmpty());

    // Writing fails.
    line.sim.faults().clear();
    line.sim.faults().add(Fault::exception(4).at(RegControlFlags).onFunction(6));
    EXPECT_FALSE(logic.UpdateControlStatus(3));
    EXPECT_EQ(status.panelText(kPanelStatus), "Fill Rate(m/min) - Updating of control status failed.");
    EXPECT_TRUE(events.isEmpty());
    FormRegistry::instance().unregisterForm(FormId::Track, &track);
    shell().gFormOpen[3] = 0;
}

TEST_F(FollowUps, OlderFirmwareWritesTheRowsDerivedFromBothRates)
{
    defineModel0Rows();
    // Tracking rows 3 to 5 on registers 436 to 438.
    for (int r = 3; r <= 5; ++r)
        defineRow(3, r, {"Track " + QString::number(r), 433 + r, 433 + r, 0, 1000, 0, 60, "0.000"});
    open(0, 400);
    screen.row(2).setListIndex(1);  // "Solids": M = 12 x the larger
    params().gvParamTable.set(0, 3, ParamColumn::WorkingValue, ParamCell(1500));
    params().gvParamTable.set(0, 5, ParamColumn::WorkingValue, ParamCell(750));
    // The rate write of the row itself is followed by the derived rows.
    EXPECT_TRUE(logic.WriteRateDerivedRows());
    // 3600/1500 = 2.4 -> 2, 3600/750 = 4.8 -> 5; F3 = 500, E3 = 250, M = 6000 (closed Tracking
    // window: raw values straight to its registers).
    EXPECT_EQ(line.writes(), (Writes{{16, 2}, {18, 5}, {436, 6000}, {437, 500}, {438, 250}}));
    EXPECT_EQ(screen.row(4).BackColor(), kRowOk);

    // A failed register still lets the next ones go.
    line.sim.log().clear();
    line.sim.faults().add(Fault::exception(4).at(437).onFunction(6));
    params().gvParamTable.set(0, 3, ParamColumn::WorkingValue, ParamCell(1200));
    EXPECT_FALSE(logic.WriteRateDerivedRows());
    EXPECT_TRUE(line.writes().contains(QPair<int, int>{438, 250}));
    line.sim.faults().clear();

    // A rate of 0: nothing at all is written.
    line.sim.log().clear();
    params().gvParamTable.set(0, 3, ParamColumn::WorkingValue, ParamCell(0));
    EXPECT_FALSE(logic.WriteRateDerivedRows());
    EXPECT_TRUE(line.writes().isEmpty());

    // Version 3.92: nothing to do.
    shell().identity.SoftVersion = 392;
    EXPECT_TRUE(logic.WriteRateDerivedRows());
    EXPECT_TRUE(line.writes().isEmpty());

    // An open Tracking window gets the values in its rows, which write themselves; the rate
    // row's own write leads there.
    shell().identity.SoftVersion = 400;
    FakeScreen track{14, "Tracking"};
    FormRegistry::instance().registerForm(FormId::Track, &track);
    shell().gFormOpen[3] = 3;
    screen.row(2).setListIndex(0);  // "Liquids": M = 4 x the larger
    type(3, "0.9");
    // Row 6 keeps the 5 it already holds: not written again.
    EXPECT_EQ(line.writes(), (Writes{{15, 900}, {16, 4}, {436, 1200}, {437, 300}, {438, 250}}));
    EXPECT_EQ(track.row(3).text, "1.200") << "as the unit echoed it";
    EXPECT_EQ(track.row(4).text, "0.300");
    EXPECT_EQ(track.row(5).BackColor(), kRowOk);
    FormRegistry::instance().unregisterForm(FormId::Track, &track);
    shell().gFormOpen[3] = 0;
}

// ---- The sonar transmitter

namespace {
void defineModel1Rows()
{
    defineModel0Rows();
    defineRow(0, 2, {"App 1", 14, 14, 0, 1, 0, 3, "0", 1});
    defineRow(0, 13, {"App 2", 30, 30, 0, 1, 0, 4, "0", 1});
    defineRow(0, 14, {"Density 1", 31, 31, 0, 1, 0, 6, "0", 1});
    defineRow(0, 15, {"Density 2", 32, 32, 0, 1, 0, 6, "0", 1});
}
}  // namespace

TEST_F(FollowUps, DensityRowsSetGainThresholdAndEchoWidthOfTheirChannel)
{
    defineModel1Rows();
    setTxFrequency(150);
    open(1, 580);
    // Row 14 written by the row write: channel 1 follows.
    choose(14, 4);
    EXPECT_EQ(line.writes(), (Writes{{31, 4}, {447, 37}, {450, 170}, {445, 800}}));
    for (const char* text : {"Changing Gain=4.93...", "Changing Threshold=1.70...", "Changing EWidth=0.800..."})
        EXPECT_TRUE(shown(text)) << text;

    // Row 15: channel 2 only.
    line.sim.log().clear();
    choose(15, 1);
    EXPECT_EQ(line.writes(), (Writes{{32, 1}, {461, 187}, {463, 40}, {462, 200}}));

    // An unknown frequency keeps the channel's last gain; a channel never looked up writes none.
    setTxFrequency(200);
    line.sim.log().clear();
    EXPECT_TRUE(logic.AutoSetGainThresholdEWidth(6));
    EXPECT_EQ(line.writes(), (Writes{{447, 37}, {450, 170}, {445, 1250}}));
    SonarState::reset();
    line.sim.log().clear();
    EXPECT_TRUE(logic.AutoSetGainThresholdEWidth2(6));
    EXPECT_EQ(line.writes(), (Writes{{463, 170}, {462, 1250}}));

    // A failed gain write is reported and the other two still go.
    setTxFrequency(150);
    line.sim.log().clear();
    line.sim.faults().add(Fault::exception(4).at(447).onFunction(6));
    EXPECT_FALSE(logic.AutoSetGainThresholdEWidth(4));
    EXPECT_TRUE(shown("Set Gain=4.93% failed."));
    EXPECT_TRUE(line.writes().contains(QPair<int, int>{450, 170}));
    EXPECT_TRUE(line.writes().contains(QPair<int, int>{445, 800}));
    line.sim.faults().clear();

    // Another model: nothing.
    shell().identity.ModelCode = 0;
    line.sim.log().clear();
    EXPECT_TRUE(logic.AutoSetGainThresholdEWidth(4));
    EXPECT_TRUE(line.sim.log().requests().isEmpty());
}

TEST_F(FollowUps, ApplicationRowsWriteTheSecondOutputTypeAndTheSelection)
{
    EXPECT_EQ(GetTxOutputType2(1, 0), 1);
    EXPECT_EQ(GetTxOutputType2(1, 2), 2);
    EXPECT_EQ(GetTxOutputType2(1, 3), 2);
    EXPECT_EQ(GetTxOutputType2(1, 1), 0);
    EXPECT_EQ(GetTxOutputType2(3, 1), 1);
    EXPECT_EQ(GetTxOutputType2(2, 4), -1);
    EXPECT_EQ(GetTxOutputType2(0, 2), 0);

    defineModel1Rows();
    open(1, 562);
    screen.row(13).setListIndex(2);  // RAS
    choose(2, 1);                    // FLOC
    EXPECT_EQ(line.writes(), (Writes{{14, 1}, {460, 2}, {469, 513}}));

    // Application 2 "OFF": no output type, the selection still.
    line.sim.log().clear();
    choose(13, 4);
    EXPECT_EQ(line.writes(), (Writes{{30, 4}, {469, 1 + 4 * 256}}));

    // Version 5.61: never the selection.
    shell().identity.SoftVersion = 561;
    line.sim.log().clear();
    choose(13, 0);
    EXPECT_EQ(line.writes(), (Writes{{30, 0}, {460, 1}}));

    line.sim.faults().add(Fault::exception(4).at(460).onFunction(6));
    EXPECT_TRUE(logic.WriteOutputType2AndAppSel(1, 0));
    EXPECT_TRUE(shown("Changing of TxOutputType2 failed."));
}

// ---- The flow transmitter


TEST_F(FollowUps, ElementRowsAreLabelledAndShownByElementModeAndUnits)
{
    defineModel8Rows();
    open(8, 531, flowImage());
    auto visibleRows = [this] {
        QStringList rows;
        for (int r = 14; r <= 21; ++r)
            if (screen.row(r).visible && screen.labels[size_t(r)].visible)
                rows.append(screen.labels[size_t(r)].caption);
        return rows;
    };
    screen.row(2).setListIndex(1);
    screen.row(12).setListIndex(1);
    logic.loadFlowParameters(13);
    EXPECT_EQ(visibleRows(), QStringList{"Exponent:"}) << "RatioMtr: no K factor";
    screen.row(12).setListIndex(0);
    logic.loadFlowParameters(13);
    EXPECT_EQ(visibleRows(), (QStringList{"Exponent:", "K Factor:"}));
    params().gdDistFactor = 3.28084;
    screen.row(2).setListIndex(4);
    logic.loadFlowParameters(13);
    EXPECT_EQ(visibleRows(), (QStringList{"Throad b(ft):", "AWidth B(ft):", "Throad L(ft):", "Hump P(ft):", "Rough Ks:",
                                          "Avg Temp:"}));
    EXPECT_EQ(params().gvParamTable.at(0, 19, ParamColumn::Label).toText(), "Avg Temp:");
    screen.row(2).setListIndex(0);
    logic.loadFlowParameters(13);
    EXPECT_TRUE(visibleRows().isEmpty());
}

TEST_F(FollowUps, ElementRowsReadAndWriteInDisplayUnitsWithinTheirLimits)
{
    defineModel8Rows();
    open(8, 531, flowImage());
    params().gdDistFactor = 3.28084;
    screen.row(2).setListIndex(2);  // V-Notch
    logic.loadFlowParameters(13);
    for (int r = 14; r <= 16; ++r)
        logic.ReadFlowElementRow(r, 13);
    EXPECT_EQ(screen.labels[14].caption, "AWidth B(ft):");
    EXPECT_EQ(screen.row(14).text, "3.281");
    EXPECT_EQ(screen.row(16).text, "90.00");
    EXPECT_EQ(screen.row(14).BackColor(), kRowOk);
    EXPECT_EQ(line.readAddresses(), (QList<int>{2003, 2004, 2005}));

    // Written back in metres.
    line.sim.log().clear();
    screen.row(14).text = "3,281";
    EXPECT_EQ(logic.WriteFlowElementRow(14, 13), QuickStart::ElementWrite::Written);
    EXPECT_EQ(line.writes(), (Writes{{2003, 1000}}));
    // An entry beyond the limits in feet is refused, the last value shown again.
    line.sim.log().clear();
    screen.row(14).text = "216";
    EXPECT_EQ(logic.WriteFlowElementRow(14, 13), QuickStart::ElementWrite::Refused);
    EXPECT_EQ(status.panelText(kPanelStatus), "216 must be >= 0.003 and <= 215.010");
    EXPECT_EQ(screen.row(14).text, "3.281");
    screen.row(16).text = "15";
    EXPECT_EQ(logic.WriteFlowElementRow(16, 13), QuickStart::ElementWrite::Refused);
    EXPECT_EQ(status.panelText(kPanelStatus), "15 must be >= 20.00 and <= 100.00");
    EXPECT_EQ(screen.row(16).text, "90.00");
    EXPECT_TRUE(line.writes().isEmpty());

    // The average temperature: degrees Celsius on screen, tenths of a kelvin in the unit.
    screen.row(2).setListIndex(4);
    logic.loadFlowParameters(13);
    logic.ReadFlowElementRow(19, 13);
    EXPECT_EQ(screen.row(19).text, "20.0");
    EXPECT_EQ(cellValue(0, 19, ParamColumn::ConfirmedValue), 200);
    screen.row(19).text = "25.5";
    EXPECT_EQ(logic.WriteFlowElementRow(19, 13), QuickStart::ElementWrite::Written);
    EXPECT_EQ(line.writes(), (Writes{{2010, 2987}}));

    // A failed read or write: the row red.
    line.sim.faults().add(Fault::silence().at(2009));
    logic.ReadFlowElementRow(18, 13);
    EXPECT_EQ(screen.row(18).BackColor(), kRowFailed);
    screen.row(18).text = "0.5";
    EXPECT_EQ(logic.WriteFlowElementRow(18, 13), QuickStart::ElementWrite::Failed);
    EXPECT_EQ(screen.row(18).BackColor(), kRowFailed);
}

TEST_F(FollowUps, FlowMaxIsRecalculatedFromTheElementAndTheHeadSpan)
{
    defineModel8Rows();
    open(8, 531, flowImage());
    screen.row(2).setListIndex(1);   // Exp
    screen.row(12).setListIndex(0);  // Absolute
    logic.loadFlowParameters(13);
    screen.row(0).text = "2.000";
    screen.row(1).text = "1.000";
    screen.row(14).text = "1.50";
    screen.row(15).text = "2,000";
    // Flow Max read again shows its picture with the locale's mark, as the other rows do.
    struct RestoreLocale {
        QLocale saved = QLocale();
        ~RestoreLocale() { QLocale::setDefault(saved); }
    } restore;
    const struct {
        QLocale locale;
        const char* shown;
    } locales[] = {{QLocale::c(), "2.0000"}, {QLocale(QLocale::German, QLocale::Germany), "2,0000"}};
    for (const auto& l : locales) {
        QLocale::setDefault(l.locale);
        line.sim.log().clear();
        line.unit->image().setValue(2016, 0);
        EXPECT_TRUE(logic.RecalcFlowMax());
        EXPECT_EQ(line.writes(), (Writes{{2015, 0}, {2016, 20000}}));
        EXPECT_EQ(line.readAddresses().last(), 2015) << "Flow Max read again";
        EXPECT_EQ(screen.row(13).text, l.shown);
    }
    QLocale::setDefault(QLocale::c());

    struct Case {
        int element, mode;
        const char* low;
        bool result;
        const char* lastText;
    };
    const Case cases[] = {
        {1, 1, "2.000", true, nullptr},                                // RatioMtr: the user's entry
        {1, 0, "0.500", false, "Flow Max re-calculated is = -1CMS."},  // low above high level
        {0, 0, "2.000", false, "Flow Max re-calculated is = -1CMS."},  // Flow Tbl has no formula
    };
    for (const Case& c : cases) {
        line.sim.log().clear();
        status.clear();
        screen.row(2).setListIndex(c.element);
        screen.row(12).setListIndex(c.mode);
        screen.row(0).text = c.low;
        EXPECT_EQ(logic.RecalcFlowMax(), c.result) << c.element << c.mode << c.low;
        EXPECT_TRUE(line.writes().isEmpty());
        if (c.lastText)
            EXPECT_EQ(status.panelText(kPanelStatus), c.lastText);
        else
            EXPECT_TRUE(status.history(kPanelStatus).isEmpty());
    }
    EXPECT_FALSE(shown("Low level must be >= Hi level.")) << "replaced at once (last case cleared it)";

    // Through the row write: a changed exponent is written, then Flow Max.
    screen.row(2).setListIndex(1);
    screen.row(12).setListIndex(0);
    screen.row(0).text = "2.000";
    logic.loadFlowParameters(13);
    line.sim.log().clear();
    type(14, "2");
    EXPECT_EQ(line.writes(), (Writes{{30, 200}, {2015, 0}, {2016, 20000}}));
}
