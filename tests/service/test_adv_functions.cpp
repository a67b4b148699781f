// The advanced functions' operations through the real serial transport against the simulator
// on the virtual clock: the current and temperature trims, pause and unpause, the search over
// the device list, the close-time unpause, restarts and the unidentified model.

#include "Installed.h"
#include "ParameterLineFixture.h"
#include "ServiceTestSupport.h"

#include "core/Status.h"
#include "core/UnitUndo.h"
#include "faults.h"
#include "params/DeviceList.h"
#include "params/DeviceProcedures.h"
#include "procedurebehaviours.h"

#include <gtest/gtest.h>

using namespace vz;
using namespace vz::service;
using namespace vz::test;

namespace {

// A device-ID list with entries of its own and a selection.
class Entries final : public DeviceIdList {
public:
    // Members initialise in declaration order, so the items and the selection are in place before
    // setInstance makes this list the current one. The list it displaces is kept for the
    // destructor.
    Entries(QStringList items, int selected)
        : items_(std::move(items))
        , selected_(selected)
        , previous_(DeviceIdList::setInstance(this))
    {
    }
    // Puts the displaced list back. Nested instances must therefore end in reverse order of
    // creation, as locals in a scope do.
    ~Entries() override { DeviceIdList::setInstance(previous_); }
    // QStringList::value gives an empty string for an index outside the list, so a selection of -1
    // reads as no text instead of failing.
    QString Text() const override { return items_.value(selected_); }
    int ListIndex() const override { return selected_; }
    int EntryCount() const override { return int(items_.size()); }
    QString EntryText(int index) const override { return items_.value(index); }

private:
    QStringList items_;
    int selected_;
    DeviceIdList* previous_;
};

class AdvFunctionsLine : public ParameterLineFixture {
protected:
    // GoogleTest builds a new fixture for each test, so the reset runs before every test body,
    // after the base class and the members below have been constructed.
    AdvFunctionsLine() { ProcedureState::reset(); }

    // The trim values start within the limits, so a trim writes just its own result. Only the
    // first output's 4 mA value can be chosen, which lets a test start at a limit (2000) or
    // outside the range (300).
    sim::RegisterImage image(quint16 trim4 = 1280)
    {
        sim::RegisterImage i = transmitterImage();
        i.setValue(RegTrim4mA, trim4);
        i.setValue(RegTrim20mA, 64200);
        i.setValue(RegTrim4mA2, 1280);
        i.setValue(RegTrim20mA2, 64200);
        i.setValue(RegTxTempTrim.newMap, 3360);
        i.setValue(RegRestartLevel.newMap, 0);
        return i;
    }
    // Units 1, 5 and 7 with their command registers; unit 5 selected.
    void openThreeUnits()
    {
        // openUnit supplies unit 1, so the loop adds just 5 and 7. commandOf gets no entry for
        // unit 1, and commandOf[1] would insert a null pointer.
        openUnit(image());
        for (quint8 id : {5, 7}) {
            sim::SimUnit* unit = line.sim.bus().addUnit(id, image());
            commandOf[id] = &unit->addBehaviour<sim::CommandRegisterBehaviour>(*unit);
        }
        // Each row is a device ID and its pause state, where 0 means not paused.
        shell().glDeviceIdTable = {{1, 0}, {5, 0}, {7, 0}};
        shell().glDeviceID = 5;
    }
    // Reads the simulator's memory directly, so a check made with it adds no request to the line's
    // log. The unit must already be on the bus.
    quint16 reg(quint8 unit, quint16 address) { return line.sim.bus().unit(unit)->image().value(address); }

    ScopedPrompts prompts;
    FakeAdvView view;
    // Keeps using the view it is given, so view is declared first and is destroyed after it.
    AdvFunctions adv{view};
    std::map<quint8, sim::CommandRegisterBehaviour*> commandOf;
};

}  // namespace

TEST_F(AdvFunctionsLine, FourMilliampTrimCorrectsTheTrimDataByTheDifference)
{
    openUnit(image());
    adv.Form_Activate();
    prompts.expectInput("4.015", "Please enter your device mA (between 3.2 and 4.5)", "4mA Trim");
    adv.cmdAdvFunctions_Click(kBtnTrim);
    // The value drops by 100, which is (4.015 - 3.99) x 4000. The 3.99 is the default value named
    // by the refusal message in CurrentTrimEntriesThatWriteNothing; the text offered in the box is
    // 3.985.
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{RegTrim4mA, 1180}}));
    EXPECT_EQ(line.unit->image().value(RegTrim4mA), 1180);
    EXPECT_EQ(adv.message(), "4mA Trim is successful.");
    EXPECT_EQ(adv.messageCode(), kMsgSuccess);
    EXPECT_EQ(prompts.shown().at(0).defaultText, "3.985");
    EXPECT_EQ(adv.pauseStatus(), "No paused devices found.");
    EXPECT_TRUE(adv.idle());
}

TEST_F(AdvFunctionsLine, TrimDataOutsideTheLimitsAreReplacedByTheDefaultFirst)
{
    openUnit(image(300));
    adv.Form_Activate();
    prompts.expectInput("4.015", "", "4mA Trim");
    adv.cmdAdvFunctions_Click(kBtnTrim);
    // 300 is out of range, so 1280 is written first and the correction starts from there: 1280 -
    // 100 = 1180. Starting from 300 would have given 200.
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{RegTrim4mA, 1280}, {RegTrim4mA, 1180}}));
}

TEST_F(AdvFunctionsLine, SecondOutputAndTwentyMilliampSidesFollowTheCaptions)
{
    // The model must be set before Form_Activate, which decides from it whether the second
    // output's button and arrows are enabled.
    shell().identity.ModelCode = 1;
    openUnit(image());
    adv.Form_Activate();
    EXPECT_TRUE(adv.buttonEnabled(kBtnTrim2));
    // Index 1 is the second output's pair of arrows. The click changes the caption, and with it
    // the range asked for and the register written; the tip then names the arrow that leads back.
    adv.udCurrentTrim_UpClick(1);
    EXPECT_EQ(adv.caption(kBtnTrim2), "20mA Trim 2");
    EXPECT_EQ(view.tips[1], "Click Down Arrow to select 4mA Trim 2");
    prompts.expectInput("20.5", "Please enter your device mA (between 19.2 and 22.2)", "20mA Trim 2");
    adv.cmdAdvFunctions_Click(kBtnTrim2);
    // At 4000 counts per mA, 1960 is 0.49 mA, the distance from 20.01 to the 20.5 entered.
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{RegTrim20mA2, 64200 - 1960}}));
    adv.udCurrentTrim_DownClick(1);
    EXPECT_EQ(adv.caption(kBtnTrim2), "4mA Trim 2");

    // Other models have no second output.
    shell().identity.ModelCode = 0;
    adv.Form_Activate();
    EXPECT_FALSE(adv.buttonEnabled(kBtnTrim2));
    EXPECT_FALSE(adv.upDownEnabled(1));
}

TEST_F(AdvFunctionsLine, CurrentTrimEntriesThatWriteNothing)
{
    // 2000 is the upper limit and still counts as inside: unlike the 300 above, it brings no
    // default write first.
    openUnit(image(2000));
    adv.Form_Activate();
    const struct {
        QStringList entries;
        QString message;
    } cases[] = {
        // Still out of range after the third box: refused.
        {{"5", "0.1", "9"}, "mA entered must be >= 3.2 and <= 4.5."},
        {{"3.99"}, "mA entered is the same as default value - 3.99."},
        {{""}, "4mA Trim is cancelled"},
        // 2000 - (3.2 - 3.99) x 4000 leaves the limits: refused, the register keeps its value.
        {{"3.2"}, "mA data written = 5160 which is > 2000."},
    };
    for (const auto& c : cases) {
        // The answers are queued before the click because the boxes open and close within it. The
        // first case needs three, as an entry out of range makes the box come up again.
        for (const QString& e : c.entries)
            prompts.expectInput(e, "Please enter your device mA", "4mA Trim");
        adv.cmdAdvFunctions_Click(kBtnTrim);
        EXPECT_EQ(adv.message(), c.message) << c.entries.join('|').toStdString();
    }
    // Checked once after the loop, so it covers the four cases together.
    EXPECT_TRUE(line.writes().isEmpty());
    EXPECT_EQ(line.unit->image().value(RegTrim4mA), 2000);
}

TEST_F(AdvFunctionsLine, TemperatureTrimTakesZeroDegreesAndRefusesWhatLeavesTheLimits)
{
    sim::RegisterImage i = image();
    i.setValue(RegTemperature, 2782);  // 5.0 degrees C measured
    openUnit(i);
    adv.Form_Activate();
    // Zero is a real temperature here and must not be taken for a missing entry.
    prompts.expectInput("0", "Please enter Temperature in Centigrade (between -55 and 125)", "Temp Trim");
    adv.cmdAdvFunctions_Click(kBtnTempTrim);
    // The unit measures 5 degrees, so the entry is 5 lower. One degree is worth about 11.87
    // counts, and 5 x 11.87 rounds to 59.
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{RegTxTempTrim.newMap, 3360 + 59}}));
    EXPECT_EQ(adv.message(), "Temp Trim was successful");

    // The question is put three times before the entry is refused, as with the current trims.
    for (int k = 0; k < 3; ++k)
        prompts.expectInput("130", "", "Temp Trim");
    adv.cmdAdvFunctions_Click(kBtnTempTrim);
    EXPECT_EQ(adv.message(), "Temp trimmed must be >= -55 and <= 125.");

    // 125 degrees against 5: 3419 - 1424 = 1995, below 3200: the default goes back, nothing else.
    prompts.expectInput("125", "", "Temp Trim");
    adv.cmdAdvFunctions_Click(kBtnTempTrim);
    EXPECT_EQ(adv.message(), "Temp data written = 1995 which is not between 3200 and 3500.");
    // The register held 3419 after the first trim, so 3360 shows that the refusal itself restored
    // the default.
    EXPECT_EQ(line.unit->image().value(RegTxTempTrim.newMap), 3360);
}

TEST_F(AdvFunctionsLine, PauseThenSearchListsTheDeviceAndTheCloseOfferUnpausesIt)
{
    openThreeUnits();
    adv.Form_Activate();
    EXPECT_EQ(adv.caption(kBtnPause), "Pause / Unpause Sensor");
    adv.cmdAdvFunctions_Click(kBtnPause);
    // The command goes to the selected unit 5; unit 1, on the same line, must keep running.
    EXPECT_EQ(reg(5, RegCommand), CmdPause);
    EXPECT_EQ(reg(1, RegCommand), CmdRun);
    EXPECT_EQ(adv.caption(kBtnPause), "UnPause Sensor");
    EXPECT_EQ(adv.messageCode(), kMsgSuccess);
    EXPECT_EQ(adv.pauseStatus(), "Device 5 is paused by software.");
    // The user's own pause: Hangup, a lost link and the program's end put it back; closing this
    // window asks.
    EXPECT_EQ(UnitUndo::instance().count(), 1);

    adv.cmdAdvFunctions_Click(kBtnSearch);
    EXPECT_EQ(adv.pauseStatus(), "Device 5 is paused by software.");
    // The caption after a search is spelled with a hyphen, unlike the one straight after a pause,
    // so the two checks are not interchangeable.
    EXPECT_EQ(adv.caption(kBtnPause), "Un-Pause Sensor");
    // One device listed fits the basic heights; the next test shows the growth for a second line.
    EXPECT_EQ(view.form, kAdvFormHeight);
    EXPECT_EQ(view.status, kAdvStatusHeight);

    prompts.expectMessage(Prompts::Yes,
                          "Device 5 is paused by software.\r\n\r\nPNII can only Unpause the unit which is paused by "
                          "software.\r\n\r\nDo you want to Un-Pause the device(s) before close form Advance "
                          "Function?\r\n\r\nSelect Yes to Un-Pause device(s), No to remain device(s) Paused",
                          "Device Paused Status");
    // Gives false after a Yes, whereas PauseStatusB4CloseForm gives true after the same answer in
    // the tests below.
    EXPECT_FALSE(adv.Form_QueryUnload());
    EXPECT_EQ(reg(5, RegCommand), CmdRun);
    EXPECT_TRUE(status.history(1).contains("Unpausing device 5"));
    EXPECT_EQ(UnitUndo::instance().count(), 0);
}

TEST_F(AdvFunctionsLine, SearchDecodesEveryEntryAndGrowsTheList)
{
    openThreeUnits();
    commandOf[5]->setHold(sim::CommandRegisterBehaviour::Hold::Calibration);
    // Unit 1 is paused in the simulator's memory, not through the button, so the search has to
    // discover it by reading the register.
    line.unit->image().setValue(RegCommand, CmdPause);
    Entries entries({"01", "abc", "05", "07"}, 2);
    adv.Form_Activate();
    adv.cmdAdvFunctions_Click(kBtnSearch);
    // The three rows become four, one for each entry. "abc" holds no number and gives ID 1 with
    // state 0 although unit 1 is paused, so device 1 is listed only once. State 1 is a pause by
    // software and 3 is Cal mode.
    EXPECT_EQ(shell().glDeviceIdTable, (QList<std::array<int32_t, 2>>{{1, 1}, {1, 0}, {5, 3}, {7, 0}}));
    EXPECT_EQ(adv.pauseStatus(), "Device 1 is paused by software.\r\nDevice 5 is in Cal Mode.");
    // Two devices are listed, hence one step more than the basic height.
    EXPECT_EQ(view.form, kAdvFormHeight + kAdvHeightStep);
    EXPECT_EQ(view.status, kAdvStatusHeight + kAdvHeightStep);
    // The selected unit is in Cal mode: button 0 neither pauses nor unpauses it.
    const int writesBefore = int(line.writes().size());
    adv.Form_Activate();
    adv.cmdAdvFunctions_Click(kBtnPause);
    EXPECT_EQ(int(line.writes().size()), writesBefore);
    EXPECT_EQ(status.history(1).last(), "Sensor is paused as it is in Cal mode.");

    // Devices in states 2 to 4 only: the question comes, Yes unpauses nothing, the list shows again.
    shell().glDeviceIdTable[0][1] = 0;
    prompts.expectMessage(Prompts::Yes, "Device 5 is in Cal Mode.", "Device Paused Status");
    prompts.expectMessage(Prompts::OK, "Device 5 is in Cal Mode.\r\nPlease check the device(s)", "Device Paused Status");
    EXPECT_TRUE(adv.PauseStatusB4CloseForm());
    EXPECT_EQ(int(line.writes().size()), writesBefore);
}

TEST_F(AdvFunctionsLine, RestartsWriteTheirCodesAndReportFailuresByLevel)
{
    openUnit(image());
    adv.Form_Activate();
    adv.cmdAdvFunctions_Click(kBtnRestart3);
    EXPECT_EQ(adv.message(), "Restart Sensor Level3 was successful");
    adv.cmdAdvFunctions_Click(kBtnRestart1);
    EXPECT_EQ(adv.message(), "Restart Sensor Level1 was successful");
    // The levels do not share a register: level 3 puts its code in 717, while level 1 writes 1 to
    // register 100.
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{717, CmdRestartSensorLevel3}, {100, 1}}));

    line.sim.faults().add(sim::Fault::silence().at(RegRestartLevel.newMap));
    // Function 6 is the Modbus single-register write, so reads of the command register are still
    // answered.
    line.sim.faults().add(sim::Fault::silence().at(RegCommand).onFunction(6));
    adv.cmdAdvFunctions_Click(kBtnRestart2);
    EXPECT_EQ(adv.message(), "Restart Sensor Level2 Finished");
    // An unanswered level 2 restart counts as neither success nor failure, while the amplifier
    // restart below reports a failure for the same silence.
    EXPECT_EQ(adv.messageCode(), kMsgNeutral);
    adv.cmdAdvFunctions_Click(kBtnRestartAmp);
    EXPECT_EQ(adv.message(), "Restart Amp Failed");
    EXPECT_EQ(adv.messageCode(), kMsgFailure);
}

namespace {

// The pointer's changes, each with the number of requests the simulator had seen by then.
class PointerByRequests : public UiHooks {
public:
    // Takes a function and not a number, because the count has to be read afresh at each pointer
    // change.
    explicit PointerByRequests(std::function<int()> requests)
        : requests_(std::move(requests))
    {
    }
    void setMousePointer(MousePointer pointer) override { shown.append({pointer, requests_()}); }
    QList<QPair<MousePointer, int>> shown;

private:
    std::function<int()> requests_;
};

}  // namespace

// "Amp Reset" and the unpausing offered at the close are operations the user started: the
// hourglass from before their first request until after their last, once, however many requests
// they make (the retries of a unit that does not answer; the run command and its checks for
// each paused unit), and the default pointer after.
TEST_F(AdvFunctionsLine, ResetAndUnpauseAtCloseShowTheHourglassForTheWholeOperation)
{
    openThreeUnits();
    Entries entries({"01", "05", "07"}, 1);
    const struct {
        const char* what;
        std::function<void()> run;
    } cases[] = {
        {"Amp Reset, the unit silent",
         [this] {
             // Only writes go unanswered. The repeated attempts supply the several requests that
             // the loop below insists on.
             line.sim.faults().add(sim::Fault::silence().at(RegCommand).onFunction(6));
             prompts.expectMessage(Prompts::Yes, "You've selected to reset Amplifier", "Amplifier Reset");
             adv.cmdResetAmp_Click();
             EXPECT_EQ(adv.message(), "Resetting of Amplifier failed.");
         }},
        {"two units unpaused at the close",
         [this] {
             // The pauses and the table are set by hand, so neither the pause button nor a search
             // adds requests of its own.
             for (quint8 id : {5, 7})
                 line.sim.bus().unit(id)->image().setValue(RegCommand, CmdPause);
             shell().glDeviceIdTable = {{1, 0}, {5, kPauseKindSoftware}, {7, kPauseKindSoftware}};
             prompts.expectMessage(Prompts::Yes, "Do you want to Un-Pause the device(s)", "Device Paused Status");
             EXPECT_TRUE(adv.PauseStatusB4CloseForm());
             EXPECT_EQ(reg(5, RegCommand), CmdRun);
             EXPECT_EQ(reg(7, RegCommand), CmdRun);
         }},
    };
    const auto requests = [this] { return int(line.sim.log().requests().size()); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture; without this the silence set up by the first would also
        // block the run commands of the second.
        line.sim.faults().clear();
        // Comes before the recorder is installed and the requests are counted, so nothing it does
        // shows up in the expected pairs.
        adv.Form_Activate();
        test::Installed<UiHooks, PointerByRequests> pointer(requests);
        const int before = requests();
        c.run();
        const int after = requests();
        // With a single request, an hourglass switched for each request would look the same as one
        // held for the whole operation.
        EXPECT_GT(after - before, 1) << "an operation of several requests";
        // Exactly two changes are allowed: the hourglass at the count before the first request and
        // the default pointer at the count after the last. A flicker between requests would add
        // pairs.
        EXPECT_EQ(pointer.shown, (QList<QPair<UiHooks::MousePointer, int>>{{UiHooks::Hourglass, before},
                                                                            {UiHooks::Default, after}}));
        prompts.checkAllUsed();
    }
}

TEST_F(AdvFunctionsLine, AnUnidentifiedModelStopsEveryButtonBeforeAnyRequest)
{
    openUnit(image());
    adv.Form_Activate();
    // Set after Form_Activate, so it is the click itself that has to notice the model. The message
    // names the function by the button's caption.
    shell().identity.ModelCode = -1;
    prompts.expectMessage(Prompts::OK,
                          "Model detected was un-recognised.\r\nSystem will not proceed 4mA Trim function.\r\n\r\n",
                          "Invalid Model");
    adv.cmdAdvFunctions_Click(kBtnTrim);
    EXPECT_TRUE(line.wire().isEmpty());
}

TEST_F(AdvFunctionsLine, OldFirmwareDisablesPauseAutoTrimAndSearch)
{
    shell().identity.SoftVersion = 306;
    // No unit is opened: the buttons follow from the identity in the shell alone, and
    // Form_Activate must run again after each change to it.
    adv.Form_Activate();
    EXPECT_FALSE(adv.buttonEnabled(kBtnPause));
    EXPECT_FALSE(adv.buttonEnabled(kBtnAutoTrim));
    EXPECT_FALSE(adv.buttonEnabled(kBtnSearch));
    EXPECT_TRUE(adv.buttonEnabled(kBtnTrim));
    shell().identity.SoftVersion = 572;
    adv.Form_Activate();
    EXPECT_TRUE(adv.buttonEnabled(kBtnPause));
    EXPECT_TRUE(adv.resetAmpVisible());
    shell().identity.ModelCode = 11;
    shell().identity.gbSmartTdr = true;
    // For this model the amplifier reset disappears and the captions say Probe in place of Sensor.
    adv.Form_Activate();
    EXPECT_FALSE(adv.resetAmpVisible());
    EXPECT_EQ(adv.caption(kBtnSearch), "Search Paused Probe");
    EXPECT_EQ(adv.caption(kBtnRestart2), "Restart Probe Level2");
}

TEST_F(AdvFunctionsLine, AutoTrimReportsItsOutcome)
{
    openUnit(image());
    auto& mapCommand = line.unit->addBehaviour<sim::MapCommandBehaviour>();
    adv.Form_Activate();
    adv.cmdAdvFunctions_Click(kBtnAutoTrim);
    EXPECT_EQ(adv.message(), "AutoTrim was successful");
    EXPECT_EQ(line.unit->image().value(RegCommand), CmdRun);

    // Makes the simulated trim end with a status of 0, so that bit 13, called D in the texts after
    // its hex digit, is clear.
    mapCommand.setAutoTrimEnd(0);
    line.unit->image().setValue(RegMapStatus.newMap, 0);  // the pulse of the first run is kept
    adv.cmdAdvFunctions_Click(kBtnAutoTrim);
    EXPECT_EQ(adv.message(), "AutoTrim - Bit D is 0");
    EXPECT_EQ(adv.messageCode(), kMsgFailure);
    // The unit has to be running again after a failed trim too.
    EXPECT_EQ(line.unit->image().value(RegCommand), CmdRun);

    // The guided-wave radar polls register 517 itself, every 2 s, and leaves its texts on panel 1.
    shell().identity.ModelCode = 11;
    adv.cmdAdvFunctions_Click(kBtnAutoTrim);
    EXPECT_EQ(status.history(1).last(), "Bit D is 0; ");
    EXPECT_TRUE(status.history(1).contains("Reading AutoTrim status...Time used: 0seconds."));

    // Bit 13 of the status it ends with decides, not its neighbour.
    const struct {
        quint16 end;
        bool bitDZero;
    } ends[] = {{1u << 12, true}, {1u << 13, false}};
    for (const auto& e : ends) {
        SCOPED_TRACE(e.end);
        mapCommand.setAutoTrimEnd(e.end);
        // Without this the failure text of an earlier run would still be in the history and the
        // second case would find it.
        status.clear();
        adv.cmdAdvFunctions_Click(kBtnAutoTrim);
        EXPECT_EQ(status.history(1).contains("Bit D is 0; "), e.bitDZero);
    }
}
