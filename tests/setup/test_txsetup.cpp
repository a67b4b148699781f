// The Transducer Set-up screen end to end: the real window (offscreen) over the memory maps of
// the Data database and the simulator's model images, the real serial transport on a pty, on the
// virtual clock. Also the Tracking screen's "Map Echo".

#include "TestPaths.h"
#include "SetupTestSupport.h"
#include "core/UnitTables.h"
#include "params/MemoryMaps.h"
#include "procedurebehaviours.h"
#include "screens/setup/SetupScreensService.h"
#include "screens/setup/frmTrack.h"
#include "screens/setup/frmTxSetup.h"
#include "shell/ProgressWindow.h"
#include "switchbehaviours.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace vz;
using vz::test::openScreen;

namespace {

// Fixture shared by the whole suite. A test first calls unit(), which puts a simulated unit on the
// line and loads its parameter table, then adjusts identity, table or faults, then opens a window
// with openTx() or openScreen(), and finally drives the window's handlers directly. Results are
// read from three places: the requests seen on the line, the status panel, and the rows and
// buttons of the window.
class TxSetupE2E : public test::ParameterLineFixture {
protected:
    // The shell, set-up and display unit states outlive a single test, so they are brought to a
    // known start here. Access level 3 is the level at which the mapping and sensor reset buttons
    // show for model 0; a test of lower access sets its own value after this.
    TxSetupE2E()
    {
        SetupState::reset();
        DisplayUnitState::reset();
        shell().gsBaseDir = vzTestPath(VZ_TEST_DATA_DIR);
        shell().gbyAccessPriority = 3;
        shell().identity.oldAmpSoftVer = false;
        shell().identity.DualSensorMode = false;
    }
    ~TxSetupE2E() override
    {
        // The windows go before the state is reset. Left to the member destructors they would be
        // destroyed after this body, and would close against state that had already been cleared.
        tx.reset();
        track.reset();
        SetupState::reset();
        DisplayUnitState::reset();
    }

    // The unit of a model image on the line, its memory map as the current table, identified.
    sim::CommandRegisterBehaviour& unit(const char* imageFile, int32_t model, int32_t map, float version,
                                        bool oldMap = false)
    {
        QString error;
        const auto image = sim::RegisterImage::load(vzTestPath(VZ_TEST_SIM_IMAGES "/") + imageFile, &error);
        EXPECT_TRUE(image.has_value()) << error.toStdString();
        // Loading the map makes its table the current one, so a test that edits gvParamTable does
        // so after unit(), and a later unit() call brings in the definitions of the map again.
        EXPECT_TRUE(ParameterPropRefresh(map));
        sim::CommandRegisterBehaviour& command = openUnit(*image);
        shell().identity.ModelCode = model;
        shell().identity.SoftVersion = version;
        shell().identity.oldAmpSoftVer = oldMap;
        return command;
    }


    // Opens the window and then empties the line's log, so whatever was exchanged while opening
    // does not count. The addresses and writes a test sees afterwards come from its own clicks.
    std::unique_ptr<frmTxSetup> openTx()
    {
        auto screen = openScreen<frmTxSetup>();
        line.sim.log().clear();
        return screen;
    }

    // Returns the (register, value) pairs added after the first "before" writes. The count is
    // taken from the same log that clear() empties, so a count taken before a clear() no longer
    // fits; use 0 after clearing.
    QList<QPair<int, int>> writesSince(int before) { return line.writes().mid(before); }
    QString panel() { return status.panelText(kPanelStatus); }
    void settle()
    {
        // Several passes are made because handling one event can post another, as window
        // activation and closing do.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    test::ScopedPrompts prompts;
    std::unique_ptr<frmTxSetup> tx;
    std::unique_ptr<frmTrack> track;
};

// ---- Read All per model family and map

struct ReadCase {
    const char* name;
    const char* image;
    int32_t model;
    int32_t map;
    float version;
    bool oldMap;
    bool dual;
    QList<int> reads;  // first register of every request, in order
    QString caption;
};

class TxSetupReadAll : public TxSetupE2E, public ::testing::WithParamInterface<ReadCase> {};

// Comparing the whole address list checks three things at once: that each expected request was
// made, that no extra one was, and that the order is right.
TEST_P(TxSetupReadAll, ReadsTheBlocksOfTheModelAndMap)
{
    const ReadCase& c = GetParam();
    unit(c.image, c.model, c.map, c.version, c.oldMap);
    shell().identity.DualSensorMode = c.dual;
    tx = openTx();
    EXPECT_EQ(tx->windowTitle(), c.caption);
    // An open window stores its own menu number in its slot of gFormOpen; closing puts 0 there.
    EXPECT_EQ(shell().gFormOpen[kMenuTxSetup], kMenuTxSetup);
    tx->cmdFunction_Click(0);
    EXPECT_EQ(line.readAddresses(), c.reads);
    // The history is searched, not the present text, because a later message would replace a
    // failure reported by an earlier block.
    EXPECT_FALSE(status.history(kPanelStatus).contains(kUnableToRead));
    EXPECT_EQ(tx->cboParameter(0)->BackColor(), kRowOk);
    EXPECT_TRUE(tx->cmdFunction(0)->Enabled());
    EXPECT_FALSE(setupState().gbFormBusy);
}

// Model and map alone do not settle the requests: model 0 on map 11 reads from 447, 463 and 464 at
// version 580, but makes the single request at 265 when the old map flag is set. The name of each
// case becomes part of the test name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Models, TxSetupReadAll,
    ::testing::Values(
        ReadCase{"model0", "model00.txt", 0, 11, 580, false, false, {447, 463, 464}, "Advanced Setup Menu"},
        ReadCase{"model0_oldmap", "model00-oldmap.txt", 0, 11, 330, true, false, {265}, "Transducer Setup Menu"},
        ReadCase{"model1", "model01.txt", 1, 12, 412, false, false, {447, 461, 445, 463, 462, 457, 460},
                 "Transducer Setup Menu"},
        ReadCase{"model2", "model02.txt", 2, 13, 395, false, false, {447, 463, 464}, "Sensor Setup Menu"},
        ReadCase{"model19", "model19.txt", 19, 30, 527, false, true, {434, 103}, "Transducer Setup Menu"},
        ReadCase{"model11", "model11.txt", 11, 22, 615, false, false, {417, 134}, "Advanced Setup Menu"},
        ReadCase{"model26", "model26.txt", 26, 31, 500, false, false, {4030, 4007, 4031, 4001},
                 "Transducer Setup Menu"}),
    [](const ::testing::TestParamInfo<ReadCase>& p) { return std::string(p.param.name); });

TEST_F(TxSetupE2E, ModelZeroShowsItsRowsWithTheEchoSizeLabelAndBlockValues)
{
    unit("model00.txt", 0, 11, 580);
    tx = openTx();
    tx->cmdFunction_Click(0);
    EXPECT_EQ(tx->labParameter(7)->Caption(), QStringLiteral("EchoSize(V):"));
    // The register counts millimetres and the row shows metres with three decimals, so 2000
    // becomes 2.000.
    EXPECT_EQ(tx->cboParameter(10)->Text(), QStringLiteral("2.000"));  // MapUsed, 2000 mm
    EXPECT_EQ(tx->cboParameter(12)->Text(), QStringLiteral("10"));     // Pulse Rate, read singly
    EXPECT_FALSE(tx->cboParameter(14)->Visible());                     // no dual-sensor mode
    // At access level 3 model 0 offers mapping and sensor reset, while the amplifier reset stays
    // hidden and the two radar buttons do not apply.
    EXPECT_TRUE(tx->cmdMapFunctions()->isVisible());
    EXPECT_TRUE(tx->cmdSensorReset()->isVisible());
    EXPECT_FALSE(tx->cmdAmpReset()->isVisible());
    EXPECT_FALSE(tx->cmdCalMount()->isVisible());
    EXPECT_FALSE(tx->cmdTDRDigitizing()->isVisible());
}

TEST_F(TxSetupE2E, ButtonsFollowAccessLevelAndSonarSeriesSensor)
{
    unit("model00.txt", 0, 11, 560);
    // Set before the window opens, since the test looks at the buttons as opening leaves them.
    shell().gbyAccessPriority = 1;
    tx = openTx();
    EXPECT_FALSE(tx->cmdMapFunctions()->isVisible());
    EXPECT_FALSE(tx->cmdSensorReset()->isVisible());
    // Version 560 gives the older label for row 7; the same model at 580 shows EchoSize(V):
    // instead.
    EXPECT_EQ(tx->labParameter(7)->Caption(), QStringLiteral("THRESHOLD 2:"));  // before 5.78
    tx.reset();
    // The Info screen read a 151 kHz transducer.
    params().gvParamTable.set(kMenuInfo, 5, ParamColumn::WorkingValue, ParamCell(151));
    // The access level is still 1 here. Between the two openings only the 151 kHz values change,
    // so the two reset buttons appear because of the transducer, while the mapping button goes on
    // following the access level.
    shell().identity.TxFrequency = 151;
    tx = openTx();
    EXPECT_TRUE(tx->cmdAmpReset()->isVisible());
    EXPECT_TRUE(tx->cmdSensorReset()->isVisible());
    EXPECT_FALSE(tx->cmdMapFunctions()->isVisible());
}

TEST_F(TxSetupE2E, FailedBlockStillReadsTheSingleRowsAndEndsWithButtonsEnabled)
{
    unit("model00.txt", 0, 11, 580);
    // The fault is limited to function 3 at register 447, which is where the first block of this
    // model starts. Requests that start elsewhere are still answered.
    line.sim.faults().add(sim::Fault::silence().at(447).onFunction(3));
    tx = openTx();
    tx->cmdFunction_Click(0);
    EXPECT_TRUE(status.history(kPanelStatus).contains(kUnableToRead));
    // Row 0 belongs to the silent block and is marked failed. Row 12 is read by its own request,
    // so its good colour shows that one lost block does not stop the rest.
    EXPECT_EQ(tx->cboParameter(0)->BackColor(), kRowFailed);
    EXPECT_EQ(tx->cboParameter(12)->BackColor(), kRowOk);
    EXPECT_TRUE(tx->cmdFunction(0)->Enabled());
    EXPECT_TRUE(tx->cmdMapFunctions()->isEnabled());
}

// ---- The radar (model 11)

TEST_F(TxSetupE2E, RadarShowsPercentRowsFromTheBlockAndDisablesRowsZeroAndOne)
{
    unit("model11.txt", 11, 22, 615);
    tx = openTx();
    tx->cmdFunction_Click(0);
    // The percent rows run against the register: percent = (1250 - count) / 1250 * 100. A count of
    // 1000 gives 20.0, 625 gives 50.0 and 1125 gives 10.0.
    EXPECT_EQ(tx->cboParameter(2)->Text(), QStringLiteral("20.0"));  // 1000 of 1250
    EXPECT_EQ(tx->cboParameter(4)->Text(), QStringLiteral("50.0"));  // 625
    EXPECT_EQ(tx->cboParameter(5)->Text(), QStringLiteral("10.0"));  // 1125
    EXPECT_EQ(tx->cboParameter(3)->Text(), QStringLiteral("50.00"));  // gain 375 / 7.5
    EXPECT_EQ(tx->cboParameter(9)->Text(), QStringLiteral("25.0"));  // temperature, read singly
    for (int r : {2, 3, 4, 5, 9, 10})
        EXPECT_EQ(tx->cboParameter(r)->BackColor(), kRowOk) << r;
    // Rows 0 and 1 are the digitising limits. They stay closed to editing until the first click on
    // Cal Mount opens them.
    EXPECT_FALSE(tx->cboParameter(0)->Enabled());
    EXPECT_FALSE(tx->cboParameter(1)->Enabled());
    EXPECT_TRUE(tx->cmdTDRDigitizing()->isVisible());
    EXPECT_TRUE(tx->cmdCalMount()->isVisible());
    EXPECT_EQ(tx->cmdSensorReset()->text(), QStringLiteral("Probe Reset"));
    EXPECT_EQ(tx->iTempTrimRow(), 9);
}

TEST_F(TxSetupE2E, RadarRowOutsideTheBlockEndsReadAllWithButtonsEnabled)
{
    unit("model11.txt", 11, 22, 615);
    // Moves row 8 to register 500, which the block starting at 417 does not cover. This has to
    // follow unit(), which would otherwise load the map's own address over it.
    params().gvParamTable.set(kMenuTxSetup, 8, ParamColumn::AddressDecNew, ParamCell(500));
    tx = openTx();
    tx->cmdFunction_Click(0);
    // A single request proves that Read All stopped at the bad row: the temperature, which is
    // normally read on its own afterwards, was not asked for. The form must still come out of its
    // busy state.
    EXPECT_EQ(line.readAddresses(), QList<int>{417});  // no temperature read
    EXPECT_TRUE(tx->cmdFunction(0)->Enabled());
    EXPECT_FALSE(setupState().gbFormBusy);
}

TEST_F(TxSetupE2E, RadarPercentAndTemperatureTrimRowsWriteThroughTheirProcedures)
{
    unit("model11.txt", 11, 22, 615);
    tx = openTx();
    tx->cmdFunction_Click(0);

    // Percentage row: 40 % is 750 of 1250.
    int before = line.writes().size();
    tx->cboParameter(2)->setText(QStringLiteral("40"));
    // The tag marks a row as edited. Typing sets it through the key handling, but text set from
    // code is tagged by hand here so that the row counts as changed. After a successful write it
    // is back to kTagFalse.
    tx->cboParameter(2)->setTag(kTagTrue);
    tx->cboParameter_Validate(2);
    // 40 percent leaves 60 percent of 1250, so the count sent to 419 is 750.
    EXPECT_EQ(writesSince(before), (QList<QPair<int, int>>{{419, 750}}));
    EXPECT_EQ(tx->cboParameter(2)->BackColor(), kRowOk);
    EXPECT_EQ(tx->cboParameter(2)->Tag(), kTagFalse);

    // Temperature trim: the unit reads 25.0 degrees, the user says 30.0: +50 tenths into 427.
    before = line.writes().size();
    tx->cboParameter(9)->setText(QStringLiteral("30"));
    tx->cboParameter(9)->setTag(kTagTrue);
    tx->cboParameter_Validate(9);
    // The entered temperature itself is not sent. What goes to 427 is the difference from the
    // reading in tenths: 30.0 - 25.0 = 5.0 degrees, which is 50.
    EXPECT_EQ(writesSince(before), (QList<QPair<int, int>>{{427, 50}}));
    EXPECT_TRUE(panel().endsWith(QStringLiteral("TempTrim was successful."))) << panel().toStdString();
    EXPECT_EQ(tx->cboParameter(9)->Text(), QStringLiteral("30.0"));
    EXPECT_EQ(tx->cboParameter(9)->BackColor(), kRowOk);

    // A trim register that does not answer: the failure words come first, the row is red.
    line.sim.faults().add(sim::Fault::silence().at(427));
    tx->cboParameter(9)->setText(QStringLiteral("28"));
    tx->cboParameter(9)->setTag(kTagTrue);
    tx->cboParameter_Validate(9);
    // Only the beginning is compared because further text may follow the failure words; on success
    // the message is checked by its end instead.
    EXPECT_TRUE(panel().startsWith(QStringLiteral("TempTrim failed."))) << panel().toStdString();
    EXPECT_EQ(tx->cboParameter(9)->BackColor(), kRowFailed);
}

// A row the program does not know for the unit (its definition hand-edited to a kind it has not)
// shows nothing of Read All and is written by none of the window's own rules (the radar's
// percentage, its temperature trim, a dual-sensor unit's sensor number): nothing is sent, the row
// shows no value and panel 1 says why. Each row is first read and written while it is known, so
// that the case is seen to reach its rule.
TEST_F(TxSetupE2E, ARowTheProgramDoesNotKnowShowsNothingAndIsWrittenByNoRule)
{
    struct Case {
        const char* what;
        const char* image;
        int32_t model, map;
        float version;
        bool dual;
        int row;
        QString entry;              // typed, or the list entry chosen
        // Registers expected while the row is known, each listed once. For the unknown row the
        // expectation is an empty list.
        QList<int> knownRegisters;  // written while the row is known
    };
    const Case cases[] = {
        {"percentage", "model11.txt", 11, 22, 615, false, 2, "40", {419}},
        {"temperature trim", "model11.txt", 11, 22, 615, false, 9, "30", {427}},
        {"sensor number", "model19.txt", 19, 30, 527, true, 11, "1", {103}},
    };
    for (const Case& c : cases) {
        // The known round runs first and proves that the entry really leads to a write. Without
        // it, an empty result in the second round could just mean that the row was never reached.
        for (bool known : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (known ? ", known" : ", not known"));
            // Called in every round, so the table is loaded afresh and a Type changed in one round
            // does not carry over to the next.
            unit(c.image, c.model, c.map, c.version);
            shell().identity.DualSensorMode = c.dual;
            tx = openTx();
            // The row's kind is changed after the window has opened but before Read All, so both
            // the reading and the later validation meet the unknown kind.
            if (!known)
                params().gvParamTable.set(kMenuTxSetup, c.row, ParamColumn::Type, ParamCell(2));
            tx->cmdFunction_Click(0);
            ParamComboBox& box = *tx->cboParameter(c.row);
            EXPECT_EQ(box.Text().isEmpty(), !known) << box.Text().toStdString();
            const int before = int(line.writes().size());
            // Clears what Read All reported, so the message looked for below must come from
            // validating the row.
            status.clear();
            // The sensor number is picked from a list, so its entry is an index: "1" selects the
            // second item. The other rows take typed text.
            if (c.dual)
                box.setListIndex(c.entry.toInt());
            else
                box.setText(c.entry);
            box.setTag(kTagTrue);
            tx->cboParameter_Validate(c.row);
            // Collects each register once, in the order first written, so a register written more
            // than once still compares equal to the single expected entry.
            QList<int> written;
            for (const auto& w : writesSince(before))
                if (!written.contains(w.first))
                    written.append(w.first);
            EXPECT_EQ(written, known ? c.knownRegisters : QList<int>{});
            if (!known) {
                EXPECT_EQ(box.Text(), QString());
                EXPECT_EQ(box.BackColor(), kRowFailed);
                EXPECT_TRUE(status.history(kPanelStatus).join('\n').contains("is not a row the program knows for this unit"))
                    << status.history(kPanelStatus).join('\n').toStdString();
            }
            tx.reset();
            shell().identity.DualSensorMode = false;
        }
    }
}

TEST_F(TxSetupE2E, CalMountingAsksWithTheRowValuesAndReadsAgainAfterSuccess)
{
    unit("model11.txt", 11, 22, 615);
    // Behaviours are added to line.unit, which exists only after unit() has opened one. This one
    // answers the radar's commands and records them for the checks below.
    auto& tdr = line.unit->addBehaviour<sim::TdrCommandBehaviour>();
    tx = openTx();
    tx->cmdFunction_Click(0);

    // First click: rows 0 and 1 open for editing, the rest and the other buttons closed.
    tx->cmdCalMount_Click();
    // Calibrated mounting takes two clicks with the state kept in the button's tag: "starting"
    // means the limits may be edited and the next click asks for confirmation, while an empty tag
    // means idle.
    EXPECT_EQ(tx->calMountTag(), QStringLiteral("starting"));
    EXPECT_EQ(tx->cmdCalMount()->text(), QStringLiteral("Confirm Calmounting"));
    EXPECT_EQ(panel(), QStringLiteral("Please change DigitStart and/or DigitEnd, then Confirm Calmounting."));
    EXPECT_TRUE(tx->cboParameter(0)->Enabled());
    EXPECT_FALSE(tx->cboParameter(3)->Enabled());
    EXPECT_FALSE(tx->cmdFunction(0)->Enabled());
    EXPECT_TRUE(tx->cmdCalMount()->isEnabled());

    // Row 0 is written although the buttons are disabled.
    int before = line.writes().size();
    tx->cboParameter(0)->setText(QStringLiteral("0.5"));
    tx->cboParameter(0)->setTag(kTagTrue);
    tx->cboParameter_Validate(0);
    // The row shows metres and the register holds millimetres, so 0.5 is sent as 500.
    EXPECT_EQ(writesSince(before), (QList<QPair<int, int>>{{417, 500}}));

    // No: still waiting, the question shows the new value.
    prompts.expectMessage(Prompts::No, QStringLiteral("DigitStart(m): 0.500\r\nDigitEnd(m): 4.500\r\n\r\nDo you want "
                                                      "to continue Calmounting?"),
                          QStringLiteral("Cal Mount"));
    // The answer No keeps the waiting state, so the user can correct the limits and click again.
    // The prompt has to be queued before the click because the question is asked inside it.
    tx->cmdCalMount_Click();
    EXPECT_EQ(tx->calMountTag(), QStringLiteral("starting"));

    // Yes: test mode bit 2, command 2, one second, Read All; back to idle.
    prompts.expectMessage(Prompts::Yes, QStringLiteral("Select 'No' to Modify DigitStart and DigitEnd"));
    before = line.writes().size();
    line.sim.log().clear();
    tx->cmdCalMount_Click();
    // The log was emptied just above, so counting starts from 0. Only the first two writes are
    // compared, and their order matters: test mode goes into 447 as 4, which is bit 2, before
    // command 2 goes into 517.
    EXPECT_EQ(writesSince(0).mid(0, 2), (QList<QPair<int, int>>{{447, 4}, {517, 2}}));
    EXPECT_EQ(tdr.commands(), QList<quint16>{2});
    EXPECT_TRUE(line.readAddresses().contains(417));  // the Read All
    EXPECT_TRUE(tx->calMountTag().isEmpty());
    EXPECT_EQ(tx->cmdCalMount()->text(), QStringLiteral("Cal Mount"));
    // Back in idle the editing rights are swapped again: rows 0 and 1 close and the other rows and
    // buttons open.
    EXPECT_FALSE(tx->cboParameter(0)->Enabled());
    EXPECT_TRUE(tx->cboParameter(3)->Enabled());
    EXPECT_TRUE(tx->cmdFunction(0)->Enabled());
}

TEST_F(TxSetupE2E, CalMountingCancelAndFailureEndIdleWithoutReadAll)
{
    unit("model11.txt", 11, 22, 615);
    tx = openTx();
    tx->cmdCalMount_Click();
    prompts.expectMessage(Prompts::Cancel, {}, QStringLiteral("Cal Mount"));
    const int before = line.writes().size();
    tx->cmdCalMount_Click();
    EXPECT_EQ(panel(), QStringLiteral("You've cancelled Calmounting."));
    // An unchanged write count shows that Cancel ends the procedure before test mode or a command
    // is sent.
    EXPECT_EQ(line.writes().size(), before);
    EXPECT_TRUE(tx->calMountTag().isEmpty());

    // Register 447 takes the test mode write, the first step after Yes, so silence there makes the
    // procedure fail at its start. The first click after this begins a new round, since Cancel
    // left the tag empty.
    line.sim.faults().add(sim::Fault::silence().at(447));
    tx->cmdCalMount_Click();
    prompts.expectMessage(Prompts::Yes, {}, QStringLiteral("Cal Mount"));
    line.sim.log().clear();
    tx->cmdCalMount_Click();
    // On this model 417 starts the Read All block, so its absence means the screen was not read
    // again after the failure.
    EXPECT_FALSE(line.readAddresses().contains(417));
    EXPECT_TRUE(tx->calMountTag().isEmpty());
    EXPECT_TRUE(tx->cmdFunction(0)->Enabled());
}

TEST_F(TxSetupE2E, DigitisingReadsAgainAndKeepsItsResultText)
{
    sim::CommandRegisterBehaviour& command = unit("model11.txt", 11, 22, 615);
    line.unit->addBehaviour<sim::TdrCommandBehaviour>();
    tx = openTx();
    tx->cmdTDRDigitizing_Click();
    EXPECT_TRUE(line.readAddresses().contains(417));
    // The screen is read again after digitising, which reports to the same panel, so the result
    // text must be what remains there at the end.
    EXPECT_EQ(panel(), QStringLiteral("Digitizing was successful."));
    EXPECT_EQ(line.unit->image().value(RegCommand), CmdRun);
    EXPECT_TRUE(tx->cmdTDRDigitizing()->isEnabled());
    (void)command;
}

TEST_F(TxSetupE2E, DigitisingThatNeverEndsDoesNotReadAgainAndLeavesTheUnitRunning)
{
    unit("model11.txt", 11, 22, 615);
    // With -1 the simulated digitising never reports its end, so the window has to give up by
    // itself. The wait runs on the virtual clock.
    line.unit->addBehaviour<sim::TdrCommandBehaviour>().setDigitiseReads(-1);
    tx = openTx();
    tx->cmdTDRDigitizing_Click();
    EXPECT_FALSE(line.readAddresses().contains(417));
    // Even when the procedure gives up, the unit must be left with the run command, and the
    // buttons must come back.
    EXPECT_EQ(line.unit->image().value(RegCommand), CmdRun);
    EXPECT_TRUE(tx->cmdFunction(0)->Enabled());
    EXPECT_TRUE(tx->cmdTDRDigitizing()->isEnabled());
}

// ---- Sensor number and resets

TEST_F(TxSetupE2E, DualSensorRowChangesTheSensorAndReadsTheScreenAgain)
{
    unit("model19.txt", 19, 30, 527);
    shell().identity.DualSensorMode = true;
    tx = openTx();
    tx->cmdFunction_Click(0);
    EXPECT_TRUE(tx->cboParameter(11)->Visible());
    EXPECT_EQ(tx->cboParameter(11)->ListIndex(), 0);
    line.sim.log().clear();
    const int before = line.writes().size();
    // The list index counts from 0 and the register from 1, so index 1 is written to 103 as 2.
    // Reading the screen again turns that 2 back into index 1.
    tx->cboParameter(11)->setListIndex(1);
    tx->cboParameter(11)->setTag(kTagTrue);
    tx->cboParameter_Validate(11);
    EXPECT_EQ(writesSince(before), (QList<QPair<int, int>>{{103, 2}}));
    EXPECT_TRUE(line.readAddresses().contains(434));  // the screen read again
    EXPECT_EQ(tx->cboParameter(11)->ListIndex(), 1);
    EXPECT_EQ(tx->cboParameter(11)->Tag(), kTagFalse);
}

TEST_F(TxSetupE2E, ResetsGoThroughTheBuiltProceduresAndReadTheScreenAgain)
{
    unit("model00.txt", 0, 11, 580);
    auto& map = line.unit->addBehaviour<sim::MapCommandBehaviour>();
    tx = openTx();

    // The amplifier reset asks one question, the sensor reset below asks two in a row. Each
    // expected prompt is queued in the order in which it will appear.
    prompts.expectMessage(Prompts::Yes, QStringLiteral("reset Amplifier"));
    int before = line.writes().size();
    tx->cmdAmpReset_Click();
    EXPECT_EQ(writesSince(before), (QList<QPair<int, int>>{{100, 2048}}));

    prompts.expectMessage(Prompts::Yes, QStringLiteral("reset sensor"), QStringLiteral("Sensor Reset"));
    prompts.expectMessage(Prompts::Yes, QStringLiteral("- Advanced Setup"), QStringLiteral("Sensor Reset"));
    // Emptied here so that the read at 447 can only come from the sensor reset and not from the
    // amplifier reset before it.
    line.sim.log().clear();
    tx->cmdSensorReset_Click();
    EXPECT_EQ(map.sensorResets(), 1);
    EXPECT_TRUE(line.readAddresses().contains(447));  // this screen's Read All
    EXPECT_TRUE(tx->cmdFunction(0)->Enabled());
    EXPECT_TRUE(tx->cmdSensorReset()->isEnabled());
}

// ---- Echo mapping

struct MapCase {
    const char* name;
    const char* image;
    int32_t model;
    int32_t map;
    float version;
    bool oldMap;
    int command;
    int status;
    bool pauses;
};

class TxSetupMapping : public TxSetupE2E, public ::testing::WithParamInterface<MapCase> {};

TEST_P(TxSetupMapping, MapsAndReadsMapUsedAgain)
{
    const MapCase& c = GetParam();
    unit(c.image, c.model, c.map, c.version, c.oldMap);
    auto& map = line.unit->addBehaviour<sim::MapCommandBehaviour>(c.oldMap);
    tx = openTx();
    // The whole sequence runs inside this one call: pause where the model needs it, command 8,
    // waiting for the end, back to run, and a fresh read of MapUsed.
    tx->cmdMapFunctions_Click();
    const QList<QPair<int, int>> writes = line.writes();
    EXPECT_TRUE(writes.contains({c.command, 8}));
    EXPECT_EQ(writes.contains({int(RegCommand), int(CmdPause)}), c.pauses);
    // The simulator records pulses exactly in the cases that pause, so this must agree with the
    // check on the pause command above.
    EXPECT_EQ(map.pulses().isEmpty(), !c.pauses);
    EXPECT_EQ(line.unit->image().value(RegCommand), CmdRun);
    EXPECT_EQ(line.readAddresses().last(), c.oldMap ? 276 : 457);  // MapUsed read again
    EXPECT_EQ(panel(), QStringLiteral("Read from MapUsed- was Successful"));
    EXPECT_TRUE(tx->cmdFunction(0)->Enabled());
    EXPECT_TRUE(tx->cmdMapFunctions()->isEnabled());
}

// The old map moves the command from 517 to 350 but keeps the pause. Model 2 uses 517 like the
// newer model 0, yet maps without pausing.
INSTANTIATE_TEST_SUITE_P(
    Maps, TxSetupMapping,
    ::testing::Values(MapCase{"model0", "model00.txt", 0, 11, 580, false, 517, 516, true},
                      MapCase{"model0_oldmap", "model00-oldmap.txt", 0, 11, 330, true, 350, 362, true},
                      MapCase{"model2", "model02.txt", 2, 13, 395, false, 517, 516, false}),
    [](const ::testing::TestParamInfo<MapCase>& p) { return std::string(p.param.name); });

TEST_F(TxSetupE2E, FailedMappingSkipsTheReadAndPutsTheUnitBackRunning)
{
    unit("model00.txt", 0, 11, 580);
    // Makes the simulated mapping finish with the value 4, which the window must repeat in its
    // message.
    line.unit->addBehaviour<sim::MapCommandBehaviour>().setMappingEnd(4);
    tx = openTx();
    tx->cmdMapFunctions_Click();
    EXPECT_TRUE(status.history(kPanelStatus).contains(QStringLiteral("Mapping failed. MapData = 4.")));
    // 457 holds MapUsed on this map. After a failed mapping it is not read, but the unit still has
    // to be returned to running.
    EXPECT_FALSE(line.readAddresses().contains(457));
    EXPECT_EQ(line.unit->image().value(RegCommand), CmdRun);
    EXPECT_TRUE(tx->cmdFunction(0)->Enabled());
    EXPECT_TRUE(tx->cmdMapFunctions()->isEnabled());
}

TEST_F(TxSetupE2E, MapTimerShowsProgressUntilMapUsedReadsThenCompletes)
{
    unit("model00.txt", 0, 11, 580);
    tx = openTx();
    // The timer interval follows the response time when the window is activated: 30 gives 3000 ms.
    core().gbyResponseTime = 30;
    // Activation is taken away first so that the next call is a real change and the window
    // receives an activation event.
    QApplication::setActiveWindow(nullptr);
    QApplication::setActiveWindow(tx.get());
    settle();
    EXPECT_EQ(tx->mapTimer().interval(), 3000);
    core().gbyResponseTime = 0;
    // While MapUsed does not answer, the mapping counts as still running. The timer handler is
    // called directly, so the test does not depend on the interval, and one tick moves the
    // progress from 0 to 10.
    line.sim.faults().add(sim::Fault::silence().at(457));
    tx->mapTimer_Timer();
    EXPECT_EQ(panel(), QStringLiteral("Mapping...."));
    EXPECT_EQ(frmStatus().message(), QStringLiteral("Mapping in progress....."));
    EXPECT_EQ(frmStatus().value(), 10);
    EXPECT_EQ(tx->cboParameter(10)->BackColor(), 0x0000FF00u);
    line.sim.faults().clear();
    // The timer is started by hand so that finding it stopped afterwards proves the handler
    // stopped it.
    tx->mapTimer().start();
    prompts.expectMessage(Prompts::OK, QStringLiteral("Mapping completed"));
    tx->mapTimer_Timer();
    EXPECT_FALSE(tx->mapTimer().isActive());
    EXPECT_FALSE(frmStatus().isVisible());
    EXPECT_EQ(frmStatus().value(), 0);
    EXPECT_TRUE(tx->cmdMapFunctions()->isEnabled());
}

TEST_F(TxSetupE2E, TrackingMapEchoOnTheRadarMapsWithoutPauseAndReadsRowTen)
{
    unit("model11.txt", 11, 22, 615);
    auto& map = line.unit->addBehaviour<sim::MapCommandBehaviour>();
    track = openScreen<frmTrack>();
    EXPECT_TRUE(track->cmdMapFunctions()->isVisible());
    line.sim.log().clear();
    const int before = line.writes().size();
    track->cmdMapFunctions_Click();
    // Exact equality matters here: the mapping command is the sole write, so neither a pause nor a
    // run command was sent.
    EXPECT_EQ(writesSince(before), (QList<QPair<int, int>>{{517, 8}}));
    EXPECT_TRUE(map.pulses().isEmpty());
    EXPECT_EQ(line.readAddresses().last(), 439);  // row 10, read again
    EXPECT_TRUE(track->cmdFunction(0)->Enabled());
    EXPECT_TRUE(track->cmdMapFunctions()->isEnabled());
    track.reset();

    // Only the model code changes before the screen is opened again, which shows that the button
    // depends on the model.
    shell().identity.ModelCode = 0;
    track = openScreen<frmTrack>();
    EXPECT_FALSE(track->cmdMapFunctions()->isVisible());
}

// ---- Write All, the shell's entry, the key filter, unload

TEST_F(TxSetupE2E, WriteAllWritesRowsZeroToFiveAndEight)
{
    unit("model00.txt", 0, 11, 580);
    tx = openTx();
    // Read All fills the rows first, so Write All has values to send.
    tx->cmdFunction_Click(0);
    const int before = line.writes().size();
    tx->cmdFunction_Click(1);
    QList<int> addresses;
    for (const auto& w : writesSince(before))
        addresses << w.first;
    // One register for each of the seven rows, in row order: 447 to 450 for rows 0 to 3, then 452,
    // 454 and, for row 8, 458.
    EXPECT_EQ(addresses, (QList<int>{447, 448, 449, 450, 452, 454, 458}));
}

// The radar's percent rows hold a share of 1250 in the unit and a percent on the screen: Write All
// never sends the percent as the register's count (20 % is 1000 of 1250, never 20).
TEST_F(TxSetupE2E, WriteAllOnTheRadarNeverSendsAPercentAsTheRegistersCount)
{
    unit("model11.txt", 11, 22, 615);
    tx = openTx();
    tx->cmdFunction_Click(0);
    ASSERT_EQ(tx->cboParameter(2)->Text(), QStringLiteral("20.0"));
    // The addresses come from the table, so they follow the map. The check on 419 guards against
    // the list silently pointing at other rows.
    QList<int> percentRegisters;
    for (int row : {2, 4, 5})
        percentRegisters << int(params().gvParamTable.at(kMenuTxSetup, row, ParamColumn::AddressDecNew).toNumber());
    ASSERT_EQ(percentRegisters.first(), 419);
    QMap<int, int> held;
    for (int reg : percentRegisters)
        held[reg] = line.unit->image().value(reg);
    const int before = line.writes().size();
    tx->cmdFunction_Click(1);
    // The test accepts Write All skipping the percent rows, but if it writes one, the value must
    // be the count already held. Row 2 shows 20.0 for a count of 1000, so a write of 20 would
    // fail.
    for (const auto& w : writesSince(before)) {
        if (percentRegisters.contains(w.first)) {
            EXPECT_EQ(w.second, held.value(w.first)) << "register " << w.first << " written " << w.second;
        }
    }
    // Checks the unit's memory as well, so the registers must still hold their counts once all
    // writes are done.
    for (int reg : percentRegisters)
        EXPECT_EQ(line.unit->image().value(reg), held.value(reg)) << "register " << reg;
}

TEST_F(TxSetupE2E, ShellOpensTheScreenAndReadsIt)
{
    unit("model00.txt", 0, 11, 580);
    // The service has to exist before the shell's entry is called, because the window that the
    // call opens is fetched from it afterwards.
    SetupScreensService service;
    SetupScreens::instance().showTxSetup();
    ASSERT_NE(service.txSetup(), nullptr);
    EXPECT_TRUE(service.txSetup()->isVisible());
    // No button was clicked, so this read shows that the shell's entry performs Read All itself.
    EXPECT_TRUE(line.readAddresses().contains(447));
    EXPECT_EQ(service.txSetup()->cboParameter(0)->BackColor(), kRowOk);
}

TEST_F(TxSetupE2E, KeyFilterAndUnload)
{
    unit("model00.txt", 0, 11, 580);
    tx = openTx();
    tx->cmdFunction_Click(0);
    QComboBox* box = tx->valueBox(3);
    box->setFocus();
    box->lineEdit()->clear();
    QTest::keyClicks(box->lineEdit(), QStringLiteral("-1,5x"));
    // Of "-1,5x" the filter drops the minus and the x on this row and turns the comma into a
    // decimal point. Typing also tags the row as edited.
    EXPECT_EQ(box->lineEdit()->text(), QStringLiteral("1.5"));
    EXPECT_EQ(tx->cboParameter(3)->Tag(), kTagTrue);

    // Puts the progress window into the state of a mapping under way, so closing the screen can be
    // seen to hide it and clear its message.
    frmStatus().setMessage(QStringLiteral("Mapping in progress....."));
    frmStatus().setValue(40);
    frmStatus().show();
    tx->close();
    settle();
    EXPECT_EQ(shell().gFormOpen[kMenuTxSetup], 0);
    EXPECT_FALSE(frmStatus().isVisible());
    EXPECT_EQ(frmStatus().message(), QString());
}

}  // namespace
