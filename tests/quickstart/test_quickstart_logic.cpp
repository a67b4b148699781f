// The Quick Start logic without widgets: rows and lists by model, firmware and access level,
// the key filter, and the write rules against the simulator through the real transport.

#include "FakeScreen.h"
#include "QuickStartFixture.h"
#include "core/EntryFilters.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vz;
using namespace vz::test;

namespace {

// Takes the place of the window so the logic runs without widgets. It stores what the logic sets,
// and the tests read the stored values back: row locks, the caption, and whether the amp reset is
// shown.
class FakeView : public QuickStartView {
public:
    // The row indexes the array unchecked, so it must lie from 0 to kQuickStartRows - 1. rowLocked
    // reads the same entry back.
    void setRowLocked(int row, bool locked) override { locked_[size_t(row)] = locked; }
    bool rowLocked(int row) const override { return locked_[size_t(row)]; }
    void setRowToolTip(int, const QString&) override {}
    void setWindowCaption(const QString& c) override { caption = c; }
    void setAmpResetVisible(bool v) override { ampReset = v; }
    void setAmpResetEnabled(bool e) override { ampResetEnabled = e; }
    void placesChanged() override { ++placed; }
    std::array<bool, kQuickStartRows> locked_{};
    QString caption;
    bool ampReset = false;
    bool ampResetEnabled = true;
    int placed = 0;
};

// Collects the key strings the code under test sends, in order, so that a test can compare them.
// The second argument is dropped.
class RecordingKeys : public KeySender {
public:
    void sendKeys(const QString& keys, bool) override { sent.append(keys); }
    QStringList sent;
};

// Base for the tests that need just the logic. It holds one logic object on a fake screen and a
// fake view, both declared before it because its constructor takes them.
class QuickStartLogic : public QuickStartFixture {
protected:
    // Puts model, firmware and access level into the shared identity first and then loads the
    // rows, since the lists depend on all three. The version is a hundredfold number: 576 stands
    // for firmware 5.76. An access level left out is 2.
    void load(int model, int version, int access = 2)
    {
        shell().identity.ModelCode = model;
        shell().identity.SoftVersion = float(version);
        shell().gbyAccessPriority = uint8_t(access);
        logic.loadParameters(model);
    }
    QStringList list(int r) { return screen.row(r).list; }

    FakeScreen screen{kQuickStartRows};
    FakeView view;
    QuickStart logic{screen, view};
};

}  // namespace

TEST_F(QuickStartLogic, RowsAndListsFollowModelFirmwareAndAccess)
{
    defineModel0Rows();
    // 576 is the last version below the 5.77 limit, so it still has the four old application names
    // and no preset rows. The 580 load further down takes the other side of the limit.
    load(0, 576);
    EXPECT_EQ(list(2), (QStringList{"Liquids", "Solids", "Slurry", "Position"}));
    EXPECT_EQ(list(10).size(), 8);
    EXPECT_FALSE(screen.row(15).visible) << "no preset rows before 5.77";
    EXPECT_FALSE(screen.row(11).visible) << "single-sensor unit hides the second levels";

    // At 3.73 the same model loses "Position", so the application list depends on the version
    // below 5.77 too.
    load(0, 373);
    EXPECT_EQ(list(2), (QStringList{"Liquids", "Solids", "Slurry"}));

    // Access 7 adds "PumpControl" as the last entry. The next load keeps model and version and
    // lowers the access to 6, which shows that the access level alone makes the difference.
    load(0, 514, 7);
    EXPECT_EQ(list(2).last(), "PumpControl");
    load(0, 514, 6);
    EXPECT_NE(list(2).last(), "PumpControl");

    // From 5.77: application names and the two preset rows beside the rate rows.
    load(0, 580);
    // "Hidden4" stands at index 4 and keeps its place here, so list position and application
    // number agree. Model 11 drops that entry, which shifts what follows it by one.
    EXPECT_EQ(list(2), (QStringList{"Liquid", "Solid", "Slurry", "Powder", "Hidden4", "Agitated", "Other"}));
    for (int r : {15, 16}) {
        EXPECT_TRUE(screen.row(r).visible);
        EXPECT_FALSE(screen.labels[size_t(r)].visible);
        EXPECT_EQ(list(r), (QStringList{"Slow", "Medium", "Fast", "View", "Custom"}));
        EXPECT_EQ(screen.row(r).BackColor(), kRowPreset);
    }
    EXPECT_EQ(logic.places()[15], (RowPlace{3, 2}));
    EXPECT_EQ(logic.places()[16], (RowPlace{5, 2}));

    // A dual-sensor unit shows rows 11 to 14 on registers 10, 11, 74 and 75.
    SetDisplayMode(6);
    // An assertion that ends the test: if mode 6 did not make the unit a dual-sensor one, the row
    // checks below would say nothing about such a unit.
    ASSERT_TRUE(IsDualSensorMode());
    load(0, 580);
    for (int r = 11; r <= 14; ++r)
        EXPECT_TRUE(screen.row(r).visible) << r;
    EXPECT_EQ(cellValue(0, 13, ParamColumn::AddressDec), 74);
    // The block now begins at register 10, since rows 11 and 12 sit on registers 10 and 11, below
    // Low Level's register 12.
    EXPECT_EQ(logic.blockFor().first, 10);
    EXPECT_EQ(logic.blockFor().rows, 13);

    // The sonar series (a window built for it).
    shell().identity.DualSensorMode = false;
    setTxFrequency(151);
    FakeScreen sonarScreen{kQuickStartRows};
    // A second logic object is built after the frequency is set, on a screen of its own, so no
    // rows or lists from the model 0 loads remain on it. It shares the view with the first.
    QuickStart sonar{sonarScreen, view};
    shell().gbyAccessPriority = 7;
    sonar.loadParameters(0);
    EXPECT_EQ(sonar.iAppTypeRow, 20);
    EXPECT_EQ(sonarScreen.row(6).list, (QStringList{"Material%", "Height", "Depth"}));
    EXPECT_EQ(sonarScreen.row(7).list.size(), 6);
    EXPECT_EQ(sonarScreen.row(4).list.size(), 6) << "fail-safe list on row 4";
    EXPECT_TRUE(sonarScreen.row(2).list.isEmpty()) << "no list and no PumpControl";
    // With a start at register 12, 46 registers reach up to 57. One read therefore covers the
    // application (14), the display mode (19) and the density (54).
    EXPECT_EQ(sonar.blockFor().registers, 46);
    // Puts the frequency back to the value that means no sonar series in these tests.
    setTxFrequency(0);
}

// Versions 5.78 and 5.77 of model 11 are compared: the first has the short display list with an
// offset, the second the full list of eight without one.
TEST_F(QuickStartLogic, Model11MovesRowsUpAndUsesTheShortDisplayList)
{
    defineModel11Rows();
    load(11, 578);
    EXPECT_TRUE(logic.blTdrDispList);
    // The offset is what turns a position in the short list into a register value: "Material" is
    // position 1 and stands for 1 + 3 = 4, "Space" is position 2 and stands for 5.
    EXPECT_EQ(logic.iDispModeOffset, 3);
    EXPECT_EQ(list(9), (QStringList{"Matrl%", "Material", "Space"}));
    EXPECT_EQ(list(4), (QStringList{"Liquid", "Solid", "Slurry", "Powder", "Agitated"})) << "entry 4 left out";
    EXPECT_FALSE(screen.row(4).visible);
    for (int j = 5; j <= 10; ++j)
        EXPECT_EQ(logic.places()[size_t(j)], (RowPlace{j - 1, 0})) << j;
    EXPECT_EQ(logic.places()[15], (RowPlace{4, 2}));
    EXPECT_EQ(logic.blockFor().rows, 9);

    load(11, 577);
    EXPECT_FALSE(logic.blTdrDispList);
    EXPECT_EQ(list(9).size(), 8);
    EXPECT_EQ(logic.iDispModeOffset, 0);
}

TEST_F(QuickStartLogic, OtherModelsGetTheirLists)
{
    defineModel0Rows();
    load(19, 580);
    EXPECT_EQ(list(7).size(), 6);
    EXPECT_EQ(list(8).size(), 6);
    EXPECT_EQ(list(2).size(), 7);
    EXPECT_EQ(list(13).size(), 7);

    // On model 22, row 16 is no preset list. It is shown with a caption of its own and, at access
    // 6, cannot be edited.
    load(22, 580, 6);
    EXPECT_FALSE(screen.row(4).visible);
    EXPECT_FALSE(screen.row(5).visible);
    EXPECT_TRUE(screen.row(16).visible);
    EXPECT_EQ(screen.labels[16].caption, "SwOn(%):");
    EXPECT_FALSE(screen.row(16).enabled);

    defineModel0Rows();
    // These two models keep the four-entry application list even at 5.80, where model 0 has seven
    // entries.
    for (int model : {26, 100}) {
        load(model, 580);
        EXPECT_EQ(list(2).size(), 4) << model;
        EXPECT_EQ(list(10).size(), 8) << model;
    }
    // Model -1 with version 0 is the state before a unit is identified. The three entries match
    // what model 0 gets at 3.73.
    load(-1, 0);
    EXPECT_EQ(list(2).size(), 3) << "no model identified: old-firmware lists";
}

TEST_F(QuickStartLogic, ActivationSetsCaptionAndAmpResetByModelVersionAndAccess)
{
    defineModel0Rows();
    struct Case {
        int model, version, access, freq;
        bool amp;
        const char* caption;
    };
    // The cases sit on both sides of the limits. Model 0 shows the amp reset from 5.72 with access
    // 2, but not at 5.71, with access 1 or at frequency 151. Model 4 changes between 7.25 and
    // 7.26. Model 19 shows it at 5.70 already. An unidentified unit does not show it, even at
    // access 8. Model 11 alone among the cases has the other caption.
    const Case cases[] = {
        {0, 572, 1, 0, false, "Quick Start Menu"}, {0, 571, 2, 0, false, "Quick Start Menu"},
        {0, 572, 2, 0, true, "Quick Start Menu"},  {0, 580, 2, 151, false, "Quick Start Menu"},
        {4, 725, 2, 0, false, "Quick Start Menu"}, {4, 726, 2, 0, true, "Quick Start Menu"},
        {19, 570, 2, 0, true, "Quick Start Menu"}, {11, 578, 2, 0, false, "Quick Set Menu"},
        {-1, 0, 8, 0, false, "Quick Start Menu"},
    };
    for (const Case& c : cases) {
        // The frequency goes in before the load and the activation, as both work from the
        // identity. The last case uses 0, so the sonar setting does not outlast the loop.
        setTxFrequency(c.freq);
        load(c.model, c.version, c.access);
        logic.formActivate();
        EXPECT_EQ(view.ampReset, c.amp) << c.model << " " << c.version << " " << c.access;
        EXPECT_EQ(view.caption, c.caption) << c.model;
        EXPECT_TRUE(logic.formTag.isEmpty());
        // Position 3 of the preset list is "View", so activation starts there and not on one of
        // the three speeds.
        EXPECT_EQ(logic.iFillPreset, 3);
    }
}

// The filter changes the key code in place. A result of 0 means that the key is swallowed.
TEST(QuickStartKeys, FilterPassesDigitsPointAndBackspaceOnly)
{
    RecordingKeys keys;
    // The sender is global and the recorder is local to this test. The former instance is kept and
    // set again at the end, otherwise the global would point at a destroyed object.
    KeySender* previous = KeySender::setInstance(&keys);
    struct Case {
        int16_t in, out;
    };
    // A comma comes out as a point, so both serve as the decimal mark. Code 8 is Backspace and
    // passes. Code 13 is Enter, which is swallowed and sends a Tab instead.
    const Case cases[] = {{'5', '5'}, {'0', '0'}, {'.', '.'}, {',', '.'}, {8, 8},  {'-', 0},
                          {'+', 0},   {'a', 0},   {' ', 0},   {'E', 0},   {13, 0}};
    for (const Case& c : cases) {
        // The filter works on a copy, because it overwrites its argument and the case is still
        // needed for the message.
        int16_t k = c.in;
        QuickStartKeyPress(k);
        EXPECT_EQ(k, c.out) << c.in;
    }
    // The list covers the whole loop: eleven keys went in and exactly one Tab came out.
    EXPECT_EQ(keys.sent, QStringList{"{TAB}"}) << "Enter moves to the next control";
    KeySender::setInstance(previous);
}

// ---- Write rules against the simulator

namespace {
// Adds a simulated unit to the logic. A test changes a row as a user would and then compares the
// simulator's log, where a write is a pair of register and value.
class QuickStartRules : public QuickStartLogic {
protected:
    // The model goes into the identity before the unit is opened, while the version is handed over
    // in the register image. The log is cleared last, so that a test sees just the traffic its own
    // steps cause and not that of opening.
    void open(int model, int version)
    {
        shell().identity.ModelCode = model;
        openUnit(quickStartImage(quint16(version), quint16(model)));
        logic.loadParameters(model);
        logic.formActivate();
        line.sim.log().clear();
    }
    // The user picks entry p of a list row and leaves it.
    void choose(int r, int p) { pickEntry(screen, logic, r, p); }
    // Replaces the text of a row through the fixture's typing helper, so that the row's change and
    // leave rules run as they do for a user.
    void type(int r, const QString& text) { typeOver(screen, logic, r, text); }
};
}  // namespace

TEST_F(QuickStartRules, FirmwareGateRefusesDisplayModesTheVersionLacks)
{
    defineModel0Rows();
    struct Case {
        int model, version, position;
        bool refused;
    };
    // The limit depends on the entry as well as on the version. At 3.80 entry 0 is refused and
    // entry 5 accepted; at 3.94 entry 0 is accepted too. At 3.73 entries 1 and 6 are refused,
    // entry 3 is not.
    const Case cases[] = {
        {0, 380, 0, true},  {0, 394, 0, false}, {0, 373, 1, true}, {0, 373, 6, true}, {0, 373, 3, false},
        {7, 380, 3, false}, {0, 380, 5, false},
    };
    for (const Case& c : cases) {
        line.sim.log().clear();
        // The unit is opened for the first case only. Later cases keep it and change model and
        // version in the identity by hand.
        if (!line.unit)
            open(c.model, c.version);
        shell().identity.ModelCode = c.model;
        shell().identity.SoftVersion = float(c.version);
        logic.loadParameters(c.model);
        // Row and confirmed value both start at entry 2, which none of the cases chooses. An entry
        // equal to the confirmed value would send nothing and look like a refusal.
        screen.row(10).setListIndex(2);
        params().gvParamTable.set(0, 10, ParamColumn::ConfirmedValue, ParamCell(2));
        status.clear();
        choose(10, c.position);
        const bool wrote = !line.writes().isEmpty();
        EXPECT_EQ(wrote, !c.refused) << c.model << " " << c.version << " " << c.position;
        if (c.refused) {
            // The message gives the version without trailing zeros: 380 / 100.0 is printed as 3.8.
            EXPECT_TRUE(status.history(kPanelStatus)
                            .contains(QStringLiteral("Not available in software version ")
                                      + QString::number(c.version / 100.0, 'g', 6)));
            EXPECT_EQ(line.readAddresses(), QList<int>{19}) << "the row is read again";
        }
        // An accepted case has changed the display mode in the unit. Setting register 19 back to 2
        // lets the next case start from the same state.
        line.unit->image().setValue(19, 2);
    }
}

TEST_F(QuickStartRules, ApplicationRowWritesTheApplicationNumber)
{
    defineModel0Rows();
    open(0, 580);
    // The unit holds application 1 (entry 1); choosing it again sends nothing.
    params().gvParamTable.set(0, 2, ParamColumn::WorkingValue, ParamCell(1));
    choose(2, 1);
    EXPECT_TRUE(line.writes().isEmpty());
    choose(2, 5);
    // Then bit 3 of the control-status word.
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{14, 5}, {2024, 8}}));
    EXPECT_TRUE(status.history(kPanelStatus).contains("Setting of AppType = Agitated was successful."));
    EXPECT_EQ(logic.iAppTypeIndex, 5);

    // Model 11 leaves out table entry 4: list entry 4 is table entry 5.
    defineModel11Rows();
    // The open unit is turned into model 11 by changing the identity and loading the rows again.
    // The application list is now on row 4.
    shell().identity.ModelCode = 11;
    logic.loadParameters(11);
    line.sim.log().clear();
    choose(4, 4);
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{14, 5}, {2024, 8}}));
    EXPECT_TRUE(status.history(kPanelStatus).contains("Setting of AppType = Agitated was successful."));
    // The entries before it keep their numbers: list entry 3 is table entry 3.
    line.sim.log().clear();
    choose(4, 3);
    // value(0) looks at the first write alone and gives a pair of zeros when nothing was written,
    // so an empty log fails the comparison without an invalid access.
    EXPECT_EQ(line.writes().value(0), (QPair<int, int>{14, 3}));
    EXPECT_EQ(logic.iAppTypeIndex, 3);
}

TEST_F(QuickStartRules, UnchangedNotApplicableAndBusyRowsSendNothing)
{
    defineModel0Rows();
    open(0, 580);
    logic.cboParameter_Validate(0);  // not marked
    screen.row(0).text = "N/A";
    screen.row(0).tag = kTagTrue;
    logic.cboParameter_Validate(0);
    // A disabled first button is how the logic sees that an exchange is running. From here on rows
    // must neither be marked nor written.
    screen.buttons[0].enabled = false;
    type(1, "3");
    EXPECT_EQ(screen.row(1).tag, kTagFalse) << "a change during a read is not marked";
    // The mark is set by hand, since typing does not set it while busy. Validation must leave it
    // standing, or the change would be lost.
    screen.row(1).tag = kTagTrue;
    logic.cboParameter_Validate(1);
    EXPECT_EQ(screen.row(1).tag, kTagTrue) << "busy: left for later";
    // Compares all requests and not just writes, so a read sent by one of these steps would fail
    // the test too.
    EXPECT_TRUE(line.sim.log().requests().isEmpty());
}

TEST_F(QuickStartRules, OffsetDisplayModeRowOfModel11AndItsLimits)
{
    defineModel11Rows();
    open(11, 578);
    params().gvParamTable.set(0, 9, ParamColumn::ConfirmedValue, ParamCell(1));
    screen.row(9).setListIndex(1);
    choose(9, 2);  // "Space": register value 5
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{19, 5}}));
    // The table keeps the list position, not the register value: 2 is stored although 2 + 3 = 5
    // was written.
    EXPECT_EQ(cellValue(0, 9, ParamColumn::ConfirmedValue), 2);

    // A maximum below the chosen entry's register value refuses it.
    params().gvParamTable.set(0, 9, ParamColumn::max, ParamCell(4));
    line.sim.log().clear();
    // Entry 0 is register value 3 and within the maximum of 4, so it is written. Entry 2 would be
    // 5 and is refused below, although its position is under the limit: the limit applies to the
    // register value.
    choose(9, 0);
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{19, 3}}));
    params().gvParamTable.set(0, 9, ParamColumn::ConfirmedValue, ParamCell(0));
    line.sim.log().clear();
    choose(9, 2);
    EXPECT_TRUE(line.writes().isEmpty());
    EXPECT_EQ(status.panelText(kPanelStatus), "Display Mode value must be <= 4");
    // After the refusal the list returns to the confirmed entry, so the row does not show a mode
    // the unit has not taken.
    EXPECT_EQ(screen.row(9).ListIndex(), 0);
}

TEST_F(QuickStartRules, SonarDensityWritesPositionPlusOneAndGn4)
{
    defineModel0Rows();
    defineRow(0, 7, {"Density", 54, 54, 0, 1, 0, 10, "0", 1});
    // The frequency must be set before the unit is opened, because loading the rows is what makes
    // row 7 the density row.
    setTxFrequency(151);
    open(0, 580);
    ASSERT_EQ(logic.iDensityRow, 7);
    params().gvParamTable.set(0, 7, ParamColumn::ConfirmedValue, ParamCell(0));
    screen.row(7).setListIndex(0);
    choose(7, 5);
    // The density register counts from 1, so position 5 is written as 6. The second write sets
    // register 447 to the value that belongs to this entry.
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{54, 6}, {447, 8}}));
    EXPECT_EQ(status.panelText(kPanelStatus), "GN4 had been changed according to selection of Density");
    line.sim.log().clear();
    choose(7, 5);
    EXPECT_TRUE(line.writes().isEmpty()) << "the entry the unit holds";

    // Writing the low level (register 12) sets Empty Dist to 1.25 times the raw value.
    shell().identity.TxFrequency = 151;
    line.sim.log().clear();
    type(0, "4");
    // "4" times the row's factor of 1000 gives 4000, and 4000 * 1.25 = 5000 goes to register 452.
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{12, 4000}, {452, 5000}}));
    setTxFrequency(0);
}

// A list row whose table was loaded afresh (an identification does so) holds no value the unit
// confirmed: its first entry, register value 0 less the row's offset, is written when chosen,
// as any other entry (the empty cell is no 0 it would match).
TEST_F(QuickStartRules, AnEntryChosenOnARowWithoutAConfirmedValueIsWritten)
{
    struct Case {
        const char* what;
        int model, version, row, txFrequency;
        QList<QPair<int, int>> writes;
    };
    // Entry 0 in both lists stands for a register value other than 0: with model 11's offset it is
    // 0 + 3 = 3, and a density is position plus one, so 1. Register 447 gets 187 for this density,
    // where entry 5 gave 8.
    const QList<Case> cases{
        {"model 11's display mode", 11, 578, 9, 0, {{19, 3}}},
        {"the sonar series' density", 0, 580, 7, 151, {{54, 1}, {447, 187}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.model == 11) {
            defineModel11Rows();
        } else {
            defineModel0Rows();
            defineRow(0, 7, {"Density", 54, 54, 0, 1, 0, 10, "0", 1});
        }
        setTxFrequency(c.txFrequency);
        open(c.model, c.version);
        params().gvParamTable.set(0, c.row, ParamColumn::ConfirmedValue, ParamCell());
        // The list starts on entry 1, so that choosing entry 0 is a real change of the row.
        screen.row(c.row).setListIndex(1);
        choose(c.row, 0);
        EXPECT_EQ(line.writes(), c.writes);
        EXPECT_EQ(screen.row(c.row).tag, kTagFalse);
        setTxFrequency(0);
    }
}

TEST_F(QuickStartRules, RatePresetsFillAndLockTheRateRow)
{
    defineModel0Rows();
    open(0, 580);
    screen.row(2).setListIndex(2);
    // "Medium" of application entry 2: MedFillRate 1.5 into the fill-rate row, written and locked.
    screen.row(15).setListIndex(1);
    logic.rowChanged(15);
    // 1.5 times 1000 is written to the fill-rate register, followed by bit 3 in register 2024, as
    // after a change of application.
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{15, 1500}, {2024, 8}}));
    EXPECT_EQ(screen.row(15).tag, kTagFalse) << "the preset row is never marked";
    EXPECT_EQ(logic.iFillPreset, 1);
    // The lock is on row 3, the rate row that the preset filled, not on the preset row itself.
    EXPECT_TRUE(view.rowLocked(3));
    // "Custom" unlocks the row and writes nothing.
    line.sim.log().clear();
    screen.row(15).setListIndex(4);
    logic.rowChanged(15);
    EXPECT_FALSE(view.rowLocked(3));
    EXPECT_TRUE(line.writes().isEmpty());
    // Before 5.77 row 15 is an ordinary row.
    shell().identity.SoftVersion = 576;
    logic.rowChanged(15);
    EXPECT_EQ(screen.row(15).tag, kTagTrue);
}

// Two rows are marked: one that can be written and one that the firmware gate refuses. The refusal
// must not stop the run, and it leaves out the read that a single refused row causes.
TEST_F(QuickStartRules, WriteAllWritesMarkedRowsOnlyAndRecolours)
{
    defineModel0Rows();
    open(0, 380);
    for (int r = 0; r <= 10; ++r)
        screen.row(r).setBackColor(kRowOk);
    screen.row(1).text = "0.7";
    screen.row(1).tag = kTagTrue;
    screen.row(10).setListIndex(0);  // "Flow Tbl": refused at 3.80, not read back during Write All
    screen.row(10).tag = kTagTrue;
    // Both buttons are off, as during a run. Leaving a single row sends nothing in that state, but
    // Write All must still write.
    screen.buttons[0].enabled = false;
    screen.buttons[1].enabled = false;
    status.clear();
    logic.writeAllRows();
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{13, 700}}));
    EXPECT_FALSE(line.readAddresses().contains(19)) << "the refused row is not read back";
    EXPECT_TRUE(status.history(kPanelStatus).contains("Not available in software version 3.8"));
    EXPECT_EQ(screen.row(0).BackColor(), kRowWritten) << "unchanged light-green rows";
    EXPECT_EQ(shell().identity.DisplayMode, 0) << "the cached display mode follows row 10";
    EXPECT_FALSE(logic.writingAll);
}

TEST_F(QuickStartRules, Model1PercentLevelsWhileClarity)
{
    defineModel0Rows();
    // The definitions give both levels as distances from 0 to 60. With "Clarity" chosen in row 13
    // the same rows are percentages from 0 to 100, and their unit and range no longer apply.
    defineRow(0, 11, {"Low Level 2", 10, 10, UnitsDistance, 1000, 0, 60, "0.000", 0, 0, 1, "(m):"});
    defineRow(0, 12, {"Hi Level 2", 11, 11, UnitsDistance, 1000, 0, 60, "0.000", 0, 0, 1, "(m):"});
    defineRow(0, 13, {"App 2", 30, 30, 0, 1, 0, 4, "0", 1});
    open(1, 580);
    ASSERT_EQ(list(13).first(), "Clarity");
    screen.row(13).setListIndex(0);
    // Raw 9000 stands for (10000 - 9000) / 100 = 10 percent, so every accepted step below differs
    // from the starting value.
    params().gvParamTable.set(0, 11, ParamColumn::WorkingValue, ParamCell(9000));
    params().gvParamTable.set(0, 12, ParamColumn::WorkingValue, ParamCell(9000));
    // In turn: a percentage is written as 10000 less hundredths, 100 exactly as raw 0.
    const struct {
        int row;
        const char* typed;
        QList<QPair<int, int>> writes;
        const char* shown;
        const char* status;
    } steps[] = {
        {11, "20", {{10, 8000}}, "20.00", "Changing of Low Level 2 was successful."},
        {11, "100.5", {}, "20.00", "Low Level 2 must be >=0 and <= 100"},
        {11, "100", {{10, 0}}, "100.00", "Changing of Low Level 2 was successful."},
        {12, "100", {{11, 0}}, "100.00", "Changing of Hi Level 2 was successful."},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.typed) + " in row " + std::to_string(step.row));
        line.sim.log().clear();
        type(step.row, step.typed);
        EXPECT_EQ(line.writes(), step.writes);
        EXPECT_EQ(screen.row(step.row).text, step.shown);
        EXPECT_EQ(status.panelText(kPanelStatus), step.status);
    }
}

TEST_F(QuickStartRules, SonarReadAllDecodesDensityAndStops)
{
    defineModel0Rows();
    defineRow(0, 6, {"Display", 19, 19, 0, 1, 3, 5, "0", 1});
    defineRow(0, 7, {"Density", 54, 54, 0, 1, 0, 10, "0", 1});
    setTxFrequency(151);
    open(0, 580);
    // 4 less the offset of 3 is position 1, "Height". The density register set next holds 3, which
    // less one is position 2, "1.2-3.0g".
    line.unit->image().setValue(19, 4);
    line.unit->image().setValue(54, 3);
    logic.loadParameters(0);
    logic.readAllRows();
    const QList<int> reads = line.readAddresses();
    // Ends the test on an empty list, because first() below must not be called on one.
    ASSERT_FALSE(reads.isEmpty());
    EXPECT_EQ(reads.first(), 12);
    // The request reads: unit 1, function 3, start 000C = 12, count 002E = 46. The 17 characters
    // are these six bytes with their spaces; the checksum is left out.
    EXPECT_EQ(line.wire().first().left(17), "01 03 00 0C 00 2E");
    EXPECT_EQ(reads.mid(1), (QList<int>{14, 23})) << "rows 2 and 8, then nothing more";
    EXPECT_EQ(screen.row(6).Text(), "Height");
    EXPECT_EQ(screen.row(7).Text(), "1.2-3.0g");

    // A density register of 0 is no entry: reported, red.
    line.unit->image().setValue(54, 0);
    logic.cboParameter_DblClick(7);
    // The index in the message is the position after the conversion: 0 - 1 = -1.
    EXPECT_EQ(status.panelText(kPanelStatus), "Incorrect Density index which is = -1");
    EXPECT_EQ(screen.row(7).BackColor(), kRowFailed);
    setTxFrequency(0);
}

TEST_F(QuickStartRules, Model11DoubleClickReadsTheDisplayMode)
{
    defineModel11Rows();
    open(11, 578);
    line.unit->image().setValue(19, 4);
    logic.cboParameter_DblClick(9);
    EXPECT_EQ(line.readAddresses(), QList<int>{19});
    // Register value 4 less the offset of 3 selects position 1. The row must end up unmarked,
    // since a value read from the unit is no change by the user.
    EXPECT_EQ(screen.row(9).Text(), "Material");
    EXPECT_EQ(screen.row(9).BackColor(), kRowOk);
    EXPECT_EQ(screen.row(9).tag, kTagFalse);
    // Busy: nothing is read.
    line.sim.log().clear();
    screen.buttons[0].enabled = false;
    logic.cboParameter_DblClick(9);
    EXPECT_TRUE(line.sim.log().requests().isEmpty());
}

// A row the program does not know for the unit (its definition hand-edited to a kind it has not)
// is written by none of this window's own rules, by a rate preset, Write All or a follow-up:
// nothing is sent, the row shows no value and panel 1 says why. Each path first writes its row
// while the row is known, so that the case is seen to reach its rule.
TEST_F(QuickStartRules, ARowTheProgramDoesNotKnowIsWrittenByNoRuleOfTheWindow)
{
    struct Case {
        const char* what;
        int model, version, khz;
        std::function<void()> define;
        int row;                     // the row made one the program does not know
        std::function<void()> act;   // the user's change
        QList<int> knownRegisters;   // what the change writes while the row is known
    };
    const auto model0 = [] { defineModel0Rows(); };
    const auto sonar = [] {
        defineModel0Rows();
        defineRow(0, 7, {"Density", 54, 54, 0, 1, 0, 10, "0", 1});
    };
    const auto model1 = [] {
        defineModel0Rows();
        defineRow(0, 11, {"Low Level 2", 10, 10, UnitsDistance, 1000, 0, 60, "0.000", 0, 0, 1, "(m):"});
        defineRow(0, 12, {"Hi Level 2", 11, 11, UnitsDistance, 1000, 0, 60, "0.000", 0, 0, 1, "(m):"});
        defineRow(0, 13, {"App 2", 30, 30, 0, 1, 0, 4, "0", 1});
    };
    const auto flow = [] {
        defineModel0Rows();
        defineRow(0, 13, {"Flow Max", 60, 60, 0, 10, 0, 10000, "0.0"});
    };
    // The row made unknown is the one that gets written, not always the one the user touches: the
    // rate preset is chosen in row 15 but fills row 3. In the last case the follow-up to register
    // 452 must stay away together with the level itself.
    const Case cases[] = {
        {"application number", 0, 580, 0, model0, 2, [&] { choose(2, 5); }, {14, 2024}},
        {"display mode with an offset", 11, 578, 0, [] { defineModel11Rows(); }, 9,
         [&] {
             params().gvParamTable.set(0, 9, ParamColumn::ConfirmedValue, ParamCell(1));
             choose(9, 2);
         },
         {19}},
        {"density and GN4", 0, 580, 151, sonar, 7,
         [&] {
             params().gvParamTable.set(0, 7, ParamColumn::ConfirmedValue, ParamCell(0));
             choose(7, 5);
         },
         {54, 447}},
        {"level 2 percentage", 1, 580, 0, model1, 11,
         [&] {
             screen.row(13).setListIndex(0);
             type(11, "20");
         },
         {10}},
        {"Flow Max", 8, 531, 0, flow, 13,
         [&] {
             screen.row(13).drop = kDropButtonNever;
             params().gvParamTable.set(0, 13, ParamColumn::ConfirmedValue, ParamCell(0));
             type(13, "5");
         },
         {60, 61}},
        {"rate preset", 0, 580, 0, model0, 3,
         [&] {
             screen.row(2).setListIndex(2);
             screen.row(15).setListIndex(1);
             logic.rowChanged(15);
         },
         {15, 2024}},
        {"Write All", 0, 580, 0, model0, 2,
         [&] {
             screen.row(2).setListIndex(5);
             screen.row(2).tag = kTagTrue;
             logic.writeAllRows();
         },
         {14, 2024}},
        {"low level and Empty Dist", 0, 580, 151, model0, 0,
         [&] {
             shell().identity.TxFrequency = 151;
             type(0, "4");
         },
         {12, 452}},
    };
    for (const Case& c : cases) {
        // The known pass comes first and proves that the action does write. Without it, an action
        // that misses its rule would pass the second half for the wrong reason.
        for (bool known : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (known ? ", known" : ", not known"));
            // Defining the rows again undoes the type changed in the pass before.
            c.define();
            setTxFrequency(c.khz);
            open(c.model, c.version);
            // No row is left marked by the case before.
            for (int r = 0; r < kQuickStartRows; ++r)
                screen.row(r).tag = kTagFalse;
            // Done after opening, so the unit and the lists are set up normally and only the row's
            // type changes before the user acts.
            if (!known)
                params().gvParamTable.set(0, c.row, ParamColumn::Type, ParamCell(2));
            status.clear();
            c.act();
            // Gathers the registers in the order of their first write and drops repeats, so a
            // register written twice counts once. The values are left to the other tests.
            QList<int> written;
            for (const auto& w : line.writes())
                if (!written.contains(w.first))
                    written.append(w.first);
            EXPECT_EQ(written, known ? c.knownRegisters : QList<int>{});
            if (!known) {
                EXPECT_EQ(screen.row(c.row).Text(), QString());
                EXPECT_EQ(screen.row(c.row).BackColor(), kRowFailed);
                EXPECT_TRUE(status.history(kPanelStatus).join('\n').contains("is not a row the program knows for this unit"))
                    << status.history(kPanelStatus).join('\n').toStdString();
            }
            setTxFrequency(0);
        }
    }
}

// The transducer number of a dual-sensor unit, and the maximum flow of the flow transmitter, are
// the number the row check takes: the whole entry. One that is not a number as a whole ("2abc")
// is refused and nothing is written.
TEST_F(QuickStartRules, TransducerNumberAndMaximumFlowAreTheWholeEntry)
{
    defineModel0Rows();
    shell().identity.ModelCode = 0;
    shell().identity.SoftVersion = 580;
    SetDisplayMode(6);
    ASSERT_TRUE(IsDualSensorMode());
    sim::RegisterImage image = quickStartImage(580);
    // The unit holds the same display mode as the identity, so both agree that it is a dual-sensor
    // unit.
    image.setValue(19, 6);
    openUnit(image);
    logic.loadParameters(0);
    logic.formActivate();

    const struct {
        const char* entry;
        int number;
    } cases[] = {{"2abc", -1}, {"12 x", -1}, {"9", 9}};  // -1: refused, nothing written
    for (const auto& c : cases) {
        ScopedPrompts prompts;
        // The confirmed number is 8, so the accepted entry 9 is a change and is not skipped as
        // already held.
        params().gvParamTable.set(0, 14, ParamColumn::ConfirmedValue, ParamCell(8));
        line.sim.log().clear();
        const int held = line.unit->image().value(75);
        if (c.number < 0) {
            type(14, QString::fromLatin1(c.entry));
            EXPECT_TRUE(line.writes().isEmpty()) << c.entry;
            EXPECT_EQ(line.unit->image().value(75), held) << c.entry;
            continue;
        }
        // The success message is announced before typing, because it comes up while the entry is
        // being written. The refused entries announce none.
        prompts.expectMessage(Prompts::OK, QStringLiteral("was successful"));
        type(14, QString::fromLatin1(c.entry));
        const auto writes = line.writes();
        EXPECT_TRUE(writes.contains(QPair<int, int>{404, c.number})) << c.entry;
        EXPECT_TRUE(writes.contains(QPair<int, int>{75, c.number})) << c.entry;
        // A zero in register 404 would mean that the entry was converted on a different path from
        // the number written to register 75.
        EXPECT_FALSE(writes.contains(QPair<int, int>{404, 0})) << c.entry;
        EXPECT_EQ(line.unit->image().value(75), c.number) << c.entry;
    }

    // Model 8: row 13 goes to two registers from 60, high word first.
    defineRow(0, 13, {"Flow Max", 60, 60, 0, 10, 0, 10000, "0.0"});
    shell().identity.ModelCode = 8;
    logic.loadParameters(8);
    screen.row(13).drop = kDropButtonNever;
    params().gvParamTable.set(0, 13, ParamColumn::ConfirmedValue, ParamCell(0));
    line.sim.log().clear();
    type(13, QStringLiteral("5abc"));
    EXPECT_TRUE(line.writes().isEmpty());
    type(13, QStringLiteral("5"));
    // 5 times the factor of 10 is 50, which fits in the low word, so register 60 gets 0.
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{60, 0}, {61, 50}}));
    // A half rounds to the even neighbour, as the 32-bit write rounds (2.5 is written as 2).
    line.sim.log().clear();
    type(13, QStringLiteral("0.25"));
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{60, 0}, {61, 2}}));
    // The table holds the rounded raw value that was sent, not the 2.5 before rounding.
    EXPECT_EQ(cellValue(0, 13, ParamColumn::ConfirmedValue), 2);
}

// The flow transmitter's rows the user cannot set from here: a rate row shows the value it holds
// again, and the universal element is chosen through the flow table only. Nothing is written.
TEST_F(QuickStartRules, FlowTransmitterRowsTheUserCannotSetWriteNothing)
{
    defineModel8Rows();
    defineRow(0, 3, {"Fill Rate", 15, 15, 0, 1000, 0.001, 20, "0.000"});
    open(8, 531);
    // Raw 1500 with the factor 1000 is what the row must show again at the end as "1.500", in
    // place of the typed "2".
    params().gvParamTable.set(0, 3, ParamColumn::WorkingValue, ParamCell(1500));
    params().gvParamTable.set(0, 3, ParamColumn::ConfirmedValue, ParamCell(1500));
    const struct {
        const char* what;
        // The position of "Universl" is looked up when the action runs, after the unit is open and
        // the list filled.
        std::function<void()> act;
        const char* status;
        QList<int> reads;
    } cases[] = {
        {"rate typed", [&] { type(3, QStringLiteral("2")); }, "This value cannot be changed.", {}},
        {"universal chosen", [&] { choose(2, int(list(2).indexOf("Universl"))); },
         "You can only change Element to Universal via Flow Table.", {14}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        line.sim.log().clear();
        status.clear();
        c.act();
        EXPECT_TRUE(line.writes().isEmpty());
        EXPECT_TRUE(status.history(kPanelStatus).contains(QString::fromLatin1(c.status)));
        EXPECT_EQ(line.readAddresses(), c.reads) << "the row is read again";
    }
    EXPECT_EQ(screen.row(3).text, "1.500");
}

// "," is the decimal mark wherever a row takes a fraction: "1,5" writes to the unit what "1.5"
// writes, in the rows the window reads itself as much as in the others.
TEST_F(QuickStartRules, ACommaWritesWhatAPointWrites)
{
    struct Case {
        const char* what;
        std::function<void()> prepare;
        int row;
        const char* comma;
        const char* point;
        QList<QPair<int, int>> writes;
    };
    // The expected numbers follow from each row's own rule: 1.5 percent is 10000 - 150 = 9850,
    // 1.25 times 10 is 12.5 and rounds to 12, and 1.5 times 1000 is 1500.
    const Case cases[] = {
        {"model 1's level 2 in percent",
         [&] {
             defineModel0Rows();
             defineRow(0, 11, {"Low Level 2", 10, 10, UnitsDistance, 1000, 0, 60, "0.000", 0, 0, 1, "(m):"});
             defineRow(0, 13, {"App 2", 30, 30, 0, 1, 0, 4, "0", 1});
             open(1, 580);
             screen.row(13).setListIndex(0);
         },
         11, "1,5", "1.5", {{10, 9850}}},
        // Taken as typed, not as the row's picture shows it ("0.0": 1.3): 12.5 to even, 12.
        {"the flow transmitter's Flow Max",
         [&] {
             defineModel8Rows();
             defineRow(0, 13, {"Flow Max", 60, 60, 0, 10, 0, 10000, "0.0"});
             open(8, 531);
             screen.row(13).drop = kDropButtonNever;
         },
         13, "1,25", "1.25", {{60, 0}, {61, 12}}},
        {"an ordinary row (Hi Level)",
         [&] {
             defineModel0Rows();
             open(0, 580);
         },
         1, "1,5", "1.5", {{13, 1500}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        for (const char* entry : {c.comma, c.point}) {
            SCOPED_TRACE(entry);
            // Both values go back to 0 before each entry. Otherwise the second spelling would
            // match what the first one wrote and be skipped as unchanged.
            params().gvParamTable.set(0, c.row, ParamColumn::ConfirmedValue, ParamCell(0));
            params().gvParamTable.set(0, c.row, ParamColumn::WorkingValue, ParamCell(0));
            line.sim.log().clear();
            type(c.row, QString::fromLatin1(entry));
            EXPECT_EQ(line.writes(), c.writes);
            // Checks the unit as well as the log. The last pair is the low word in the
            // two-register case and the single write in the others.
            EXPECT_EQ(line.unit->image().value(c.writes.last().first), c.writes.last().second);
        }
    }
}
