// The bus ID search, the gateway commissioning and the unit error code through the real serial
// transport against the simulator on a pty, on the virtual clock: list lines, Stop, what is put
// back, the speeds of the gateway's rows, Initialise and its failures, the error code's colours.

#include "Installed.h"
#include "ParameterLineFixture.h"
#include "ServiceTestSupport.h"

#include "core/RegisterAccess.h"
#include "faults.h"
#include "servicebehaviours.h"

#include <gtest/gtest.h>

using namespace vz;
using namespace vz::service;
using namespace vz::test;

namespace {

// Shared base for the search and error code tests; GatewayLine builds on it too. The simulated
// line and the status panel come from ParameterLineFixture, so a test opens its units first and
// then drives the service class through a fake view.
class ServiceLine : public ParameterLineFixture {
protected:
    // Units 1, 5 and 7 (model 0 at version 5.80, serial numbers 10231, 10235, 10237).
    void openThreeUnits()
    {
        // One image serves the three units. Unit 1 is opened with it as it stands, then only the
        // serial number is changed before each further unit is added, so unit 5 gets 10230 + 5 =
        // 10235 and unit 7 gets 10237.
        sim::RegisterImage image = transmitterImage();
        openUnit(image);
        for (quint8 id : {5, 7}) {
            image.setValue(RegSerialNo, quint16(10230 + id));
            sim::SimUnit* unit = line.sim.bus().addUnit(id, image);
            unit->addBehaviour<sim::CommandRegisterBehaviour>(*unit);
        }
    }
    // Gives the address of each logged request in sending order, repeats included. Counting an
    // address in the result therefore tells how many times it was tried, not just whether it was
    // reached.
    QList<int> requestedUnits() const
    {
        QList<int> units;
        for (const sim::LogEntry& e : line.sim.log().requests())
            units << e.unit;
        return units;
    }

    ScopedPrompts prompts;
};

}  // namespace

TEST_F(ServiceLine, AmpSearchOverAReversedRangeListsEachUnitOnce)
{
    openThreeUnits();
    FakeIdSearchView view;
    // The range is entered from high to low. The search must still visit the addresses in rising
    // order and once each, which the order of the expected lines shows.
    view.ids = {QStringLiteral("10"), QStringLiteral("1")};
    IdSearch search(view);
    search.Form_Load();
    search.cmdSearch_Click(kAmpSearch);
    EXPECT_EQ(view.lines, (QStringList{" 001      5.80         00         10231",
                                       " 005      5.80         00         10235",
                                       " 007      5.80         00         10237"}));
    EXPECT_EQ(view.label1, "  ID    SoftVer    Model     SerialNo");
    EXPECT_EQ(view.labSpeed, "AMP ID Search finished.");
    EXPECT_FALSE(view.bold);
    EXPECT_FALSE(view.stopEnabled);
    // The link modem step first (0xA3 to unit 1, two tries of two passes each), then every
    // address from 1 to 10: one request where a unit answers, two tries of two passes elsewhere.
    EXPECT_TRUE(line.wire().first().startsWith("01 A3 00 00 00 06"));
    const QList<int> units = requestedUnits();
    // Unit 1 gets 2 x 2 = 4 requests from the unanswered link modem step and 1 from the search
    // itself, so 5. Address 2 has no unit and takes 2 x 2 = 4, while 11 lies outside the range and
    // gets none.
    EXPECT_EQ(units.count(1), 5);
    EXPECT_EQ(units.count(5), 1);
    EXPECT_EQ(units.count(2), 4);
    EXPECT_EQ(units.count(11), 0);
    EXPECT_EQ(shell().giProtocolID, 0);
}

// The only unit is at address 1, so the range 2 to 3 finds nothing. The field search adds two
// lines about Cal mode and speed to the text. The amp search leaves them out, and its list
// replaces the earlier one instead of growing it.
TEST_F(ServiceLine, SearchesThatFindNothingSayWhatToCheck)
{
    openUnit();
    FakeIdSearchView view;
    view.ids = {QStringLiteral("2"), QStringLiteral("3")};
    IdSearch search(view);
    search.cmdSearch_Click(kFieldSearch);
    EXPECT_EQ(view.lines, (QStringList{"    No Devices Found    ", "       Check Comms      ",
                                       "Make sure unit is in Cal mode", "    and speed is 57600"}));
    EXPECT_TRUE(view.bold);
    EXPECT_EQ(view.label1, "  ID");
    search.cmdSearch_Click(kAmpSearch);
    EXPECT_EQ(view.lines, (QStringList{"    No Devices Found    ", "       Check Comms      "}));
}

TEST_F(ServiceLine, FieldSearchFindsTheUnitInCalMode)
{
    sim::CommandRegisterBehaviour& command = openUnit();
    line.unit->addBehaviour<sim::FieldIdBehaviour>();
    FakeIdSearchView view;
    view.ids = {QStringLiteral("1"), QStringLiteral("1")};
    IdSearch search(view);
    search.cmdSearch_Click(kFieldSearch);
    // The four lines are the not-found text, not four units: the unit is on the line but stays
    // silent to the field search until it is in Cal mode.
    EXPECT_EQ(view.lines.size(), 4);  // not in Cal mode: no answer
    command.setHold(sim::CommandRegisterBehaviour::Hold::Calibration);
    // Setting the hold changes the behaviour object; its status word is then stored in the image
    // by hand, so that the pause status register agrees with the Calibration hold before the
    // second search.
    line.unit->image().setValue(RegPauseStatus, command.statusWord());
    search.cmdSearch_Click(kFieldSearch);
    EXPECT_EQ(view.lines, QStringList{" 001"});
}

TEST_F(ServiceLine, StopAndClosingEndTheSearchAndPutTheFlagAndSpeedBack)
{
    openThreeUnits();
    // The search speed and the flag are given values that differ from what the search leaves
    // behind if it restores nothing. The lower-case n marks the sensor settings and the upper-case
    // N the port's earlier ones, so the text tells which is in force.
    shell().gsSensorPortSettings = QStringLiteral("57600,n,8,1");
    shell().giProtocolID = 1;
    FakeIdSearchView view;
    IdSearch search(view);
    QStringList speeds;
    // Runs while the search is still going, when a line is listed. That makes it the place to
    // sample the port's speed in mid-search and to press Stop at a known point, after address 1.
    view.onLine = [&](int) {
        speeds << line.port.settings();
        view.stop = true;
    };
    search.cmdSearch_Click(kSensorSearch);
    EXPECT_EQ(view.lines.size(), 1);  // stopped before address 2: no not-found lines either
    EXPECT_EQ(speeds, QStringList{"57600,n,8,1"});
    EXPECT_EQ(line.port.settings(), "19200,N,8,1");
    EXPECT_EQ(shell().giProtocolID, 1);
    // The search clears the stop request once it has obeyed it. Left set, it would end the next
    // search before it began.
    EXPECT_FALSE(view.stop);

    // Closing the window is the second way out of the loop. It must restore the port and the flag
    // just as Stop does, and the list again holds one line because a new search starts it afresh.
    view.onLine = [&](int) { view.shown = false; };
    search.cmdSearch_Click(kSensorSearch);
    EXPECT_EQ(view.lines.size(), 1);
    EXPECT_EQ(line.port.settings(), "19200,N,8,1");
    EXPECT_EQ(shell().giProtocolID, 1);

    // Settings the user gave the port while the search ran (the Options dialog) are the ones
    // that stay.
    view.shown = true;
    view.onLine = [&](int) {
        line.port.setSettings(QStringLiteral("9600,N,8,1"));
        view.stop = true;
    };
    search.cmdSearch_Click(kSensorSearch);
    // Putting the speed back depends on the port still having the settings the search gave it.
    // Here they were changed in mid-search, so restoring 19200 would undo the user's choice.
    EXPECT_EQ(line.port.settings(), "9600,N,8,1");
}

TEST_F(ServiceLine, RangeEntriesAreCheckedAndANonNumericOneSendsNothing)
{
    openUnit();
    FakeIdSearchView view;
    IdSearch search(view);
    view.ids[0] = "";
    search.txtId_LostFocus(0);
    // An empty entry becomes the lowest address, 1. An entry above the range is cut to 255 with a
    // status text, and 255 itself is accepted unchanged.
    EXPECT_EQ(view.ids[0], "1");
    view.ids[1] = "300";
    search.txtId_LostFocus(1);
    EXPECT_EQ(view.ids[1], "255");
    EXPECT_EQ(status.history(1).last(), "ID must be less than 255");
    view.ids[1] = "255";
    search.txtId_LostFocus(1);
    EXPECT_EQ(view.ids[1], "255");

    // Text that is not a number is not corrected: the entry stays for the user to mend. The
    // message comes on leaving the field and again on starting the search, so the expected prompt
    // is queued before each of the two calls.
    view.ids[0] = "x1";
    prompts.expectMessage(Prompts::OK, "ID must be digit", "Invalid ID");
    search.txtId_LostFocus(0);
    EXPECT_EQ(view.ids[0], "x1");
    prompts.expectMessage(Prompts::OK, "ID must be digit", "Invalid ID");
    search.cmdSearch_Click(kAmpSearch);
    EXPECT_TRUE(line.wire().isEmpty());
}

// With communication type 2 and no connection, loading the form disables the sensor search. The
// amp search can still be clicked, but it ends with a status text before anything is sent or
// listed.
TEST_F(ServiceLine, WithoutAConnectionTheNetworkTypesOnlyAskForOne)
{
    openUnit();
    shell().connected = false;
    shell().gbyCommType = 2;
    FakeIdSearchView view;
    IdSearch search(view);
    search.Form_Load();
    EXPECT_FALSE(view.enabled[kSensorSearch]);
    search.cmdSearch_Click(kAmpSearch);
    EXPECT_EQ(status.history(1).last(), "Please click the button Connect to establish communication channel first.");
    EXPECT_TRUE(line.wire().isEmpty());
    EXPECT_TRUE(view.lines.isEmpty());
}

// ---- Gateway commissioning

namespace {

class GatewayLine : public ServiceLine {
protected:
    sim::GatewayBehaviour& openGateway()
    {
        openUnit();
        // The unit must be open before the behaviour is attached to it. The module gets a function
        // that asks the pty for its present speed, not a fixed number, so it follows the speed
        // changes made by the code under test and can count requests sent at the wrong one.
        return line.unit->addBehaviour<sim::GatewayBehaviour>([this] { return line.pty.programSpeed(); }, false);
    }
    FakeGatewayView view;
};

}  // namespace

TEST_F(GatewayLine, InitialiseCommissionsTheModuleAndVerifies)
{
    sim::GatewayBehaviour& gateway = openGateway();
    Gateway g(GatewayKind::ProfiBus, view);
    g.cmdInitialise_Click();
    EXPECT_TRUE(view.resultShown);
    EXPECT_TRUE(view.passed);
    EXPECT_EQ(gateway.moduleRegister(RegGwSciSpeed), 5);
    EXPECT_EQ(gateway.moduleRegister(RegGwFbInSciSize), 18);
    EXPECT_EQ(gateway.moduleRegister(RegGwSciInConfig), 32);
    EXPECT_EQ(line.unit->image().value(RegCommType.newMap), kCommTypeProfiBus);
    // The restart command is sent on the way, but the command register must end at Run. The final
    // value alone would not show the restart, so the list of writes is searched for it as well.
    EXPECT_EQ(line.unit->image().value(RegCommand), CmdRun);
    EXPECT_TRUE(line.writes().contains(qMakePair(int(RegCommand), int(CmdRestartTransmitter))));
    EXPECT_EQ(view.rows[5], "1");
    EXPECT_EQ(view.commType, 2);
    // Initialise talks both to the transmitter and to the module, which listen at different
    // speeds. A count of zero shows that the port was switched before each request to the module,
    // not merely by the end.
    EXPECT_EQ(gateway.wrongSpeedRequests(), 0);
    EXPECT_TRUE(view.messages.contains("Change Comm Type to ProfiBus successful\r\n\r\n"));
    // The last message is the read-back that follows the writes. Its six lines cover the four
    // module rows, then the module mode and the comm type.
    EXPECT_EQ(view.messages.last(),
              "Read for  SCI Speed successful\r\nRead for  FB In SSC Size successful\r\nRead for  FB In SCI Size "
              "successful\r\nRead for  SCI In Config successful\r\nRead for  Module Mode successful\r\nRead for  "
              "Comm Type successful\r\n");
    EXPECT_EQ(view.beeps, 1);
    EXPECT_TRUE(view.initialiseEnabled);
    EXPECT_TRUE(view.verifyEnabled);
}

// The writes succeed here and the check of the module mode fails, so the result is shown as not
// passed. The new comm type stays in the unit and the command register is still returned to Run.
TEST_F(GatewayLine, AModuleModeOfZeroFailsAndLeavesTheUnitRunning)
{
    sim::GatewayBehaviour& gateway = openGateway();
    gateway.setModuleMode(0);
    Gateway g(GatewayKind::DeviceNet, view);
    g.cmdInitialise_Click();
    EXPECT_TRUE(view.resultShown);
    EXPECT_FALSE(view.passed);
    EXPECT_TRUE(view.message.endsWith("\r\n Incorrect Module Mode\r\n")) << view.message.toStdString();
    EXPECT_EQ(view.colour, kGwFailColour);
    EXPECT_EQ(line.unit->image().value(RegCommand), CmdRun);
    EXPECT_EQ(line.unit->image().value(RegCommType.newMap), kCommTypeDeviceNet);
}

TEST_F(GatewayLine, AFailedModuleRowEndsInitialiseWithTheRunCommand)
{
    sim::GatewayBehaviour& gateway = openGateway();
    // The fault is limited to function 6, the single register write, at one register. Reads and
    // the other rows still work, so the test sees how one failed row affects the rest.
    line.sim.faults().add(sim::Fault::silence().at(RegGwFbInSscSize).onFunction(6));
    Gateway g(GatewayKind::ProfiBus, view);
    g.cmdInitialise_Click();
    EXPECT_EQ(view.message, "Initialise SCI Speed successful\r\nInitialise FB In SSC Size failed\r\nInitialise FB In "
                            "SCI Size successful\r\nInitialise SCI In Config successful\r\n\r\nPlease check if wiring "
                            "is correct\r\n Then Re-Set and Re-Initialise the unit\r\n");
    EXPECT_EQ(gateway.moduleRegister(RegGwSciInConfig), 32);  // the rows after it are still written
    EXPECT_EQ(line.writes().last(), qMakePair(int(RegCommand), int(CmdRun)));
    EXPECT_EQ(line.unit->image().value(RegCommand), CmdRun);
    // A failed row does not stop the later rows, but it does prevent the restart and the result
    // display. The Run command is still the last write, so the unit is not left in another command
    // state.
    EXPECT_FALSE(line.writes().contains(qMakePair(int(RegCommand), int(CmdRestartTransmitter))));
    EXPECT_FALSE(view.resultShown);
    EXPECT_EQ(view.beeps, 1);
    EXPECT_TRUE(view.initialiseEnabled);
}

TEST_F(GatewayLine, RowsAreReadAndWrittenAtTheirOwnSpeeds)
{
    sim::GatewayBehaviour& gateway = openGateway();
    shell().gbyAccessPriority = 7;
    Gateway g(GatewayKind::ProfiBus, view);
    line.unit->image().setValue(RegCommType.newMap, 3);
    g.cboParameter_DblClick(kCommTypeRow);
    EXPECT_EQ(line.port.settings(), "19200,n,8,1");
    EXPECT_EQ(view.commType, 3);
    EXPECT_EQ(view.message, "Read for  Comm Type successful\r\n");
    g.cboParameter_DblClick(0);
    EXPECT_EQ(line.port.settings(), "57600,n,8,1");
    EXPECT_EQ(view.rows[0], "3");

    // The number of writes so far is kept so that the rejected entries below can be shown to send
    // nothing: the count must be the same after the text "abc" and after a missing comm type
    // selection.
    const int writes = int(line.writes().size());
    view.rows[1] = "abc";
    g.cboParameter_Change(1);
    g.cboParameter_Validate(1);
    EXPECT_EQ(view.message, "Input must be digit");
    EXPECT_EQ(view.colour, kGwFailColour);
    view.messages.clear();
    g.cboParameter_Validate(kModuleModeRow);
    EXPECT_TRUE(view.messages.isEmpty());
    view.commType = -1;
    g.cboParameter_Change(kCommTypeRow);
    g.cboParameter_Validate(kCommTypeRow);
    EXPECT_EQ(view.message, "Please select Comm Type");
    EXPECT_EQ(int(line.writes().size()), writes);

    // With 18.5 the two neighbours are equally near and the even one, 18, is written. Rounding
    // halves upwards would send 19 to the module.
    view.rows[2] = "18.5";  // halves to the even neighbour
    g.cboParameter_Change(2);
    g.cboParameter_Validate(2);
    EXPECT_EQ(gateway.moduleRegister(RegGwFbInSciSize), 18);
    EXPECT_EQ(view.message, "Write to FB In SCI Size successful\r\n");

    // The module does not answer at the transmitter's speed.
    line.port.setSettings(QStringLiteral("19200,n,8,1"));
    EXPECT_FALSE(vz::ReadRegisters(1, RegGwSciSpeed, 1));
    // Shows that the counter does rise when the module is asked at 19200, which gives meaning to
    // the zero expected in the Initialise test.
    EXPECT_GT(gateway.wrongSpeedRequests(), 0);
    g.Form_Unload();
    EXPECT_EQ(line.port.settings(), "19200,n,8,1");
}

// Leaving a row writes it only when the user has edited it and may change it at the access
// level; a write or a read of the row makes it unedited again.
TEST_F(GatewayLine, ALeftRowIsWrittenOnlyWhenEditedAndChangeable)
{
    sim::GatewayBehaviour& gateway = openGateway();
    struct Case {
        const char* what;
        int level;
        int row;
        bool edited;
        bool written;
    } cases[] = {
        {"an edited row at level 7", 7, 1, true, true},
        {"an edited comm type at level 8", 8, kCommTypeRow, true, true},
        {"a row left unedited at level 7", 7, 1, false, false},
        {"an edited row below level 7", 6, 1, true, false},
        {"an edited comm type below level 7", 4, kCommTypeRow, true, false},
        {"the module mode at level 8", 8, kModuleModeRow, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shell().gbyAccessPriority = uint8_t(c.level);
        // A new view and a new Gateway for each case keep an edit made in one case from leaking
        // into the next. The log is cleared as well, so the number of writes belongs to this case
        // alone.
        FakeGatewayView rows;
        rows.rows = {"7", "7", "7", "7", "", "0"};
        rows.commType = 3;
        Gateway g(GatewayKind::DeviceNet, rows);
        line.sim.log().clear();
        if (c.edited)
            g.cboParameter_Change(c.row);
        g.cboParameter_Validate(c.row);
        EXPECT_EQ(line.writes().size(), c.written ? 1 : 0);
        EXPECT_EQ(rows.messages.size(), c.written ? 1 : 0);
        // Left a second time without a new edit: nothing more.
        g.cboParameter_Validate(c.row);
        EXPECT_EQ(line.writes().size(), c.written ? 1 : 0);
    }
    // The 7 comes from the first case and the comm type 3 from the second, the two cases that are
    // expected to write. The others change neither register.
    EXPECT_EQ(gateway.moduleRegister(RegGwFbInSscSize), 7);
    EXPECT_EQ(line.unit->image().value(RegCommType.newMap), 3);

    // A value read into an edited row replaces the edit: leaving it then writes nothing.
    shell().gbyAccessPriority = 7;
    Gateway g(GatewayKind::ProfiBus, view);
    view.rows[0] = "9";
    g.cboParameter_Change(0);
    g.cboParameter_DblClick(0);
    line.sim.log().clear();
    g.cboParameter_Validate(0);
    EXPECT_TRUE(line.writes().isEmpty());

    // A write that fails leaves the row edited: leaving it again tries again.
    sim::Fault silent = sim::Fault::silence().at(RegGwFbInSciSize).onFunction(6);
    // With two silent replies the first attempt uses up the fault and fails, and the next one
    // meets a working module. The log then holds 2 failed writes and 1 good one, which gives the 3
    // expected at the end.
    silent.times = 2;  // both passes of the one attempt
    line.sim.faults().add(silent);
    view.rows[2] = "12";
    g.cboParameter_Change(2);
    g.cboParameter_Validate(2);
    EXPECT_EQ(view.message, "Write to FB In SCI Size failed\r\n");
    g.cboParameter_Validate(2);
    EXPECT_EQ(view.message, "Write to FB In SCI Size successful\r\n");
    EXPECT_EQ(gateway.moduleRegister(RegGwFbInSciSize), 12);
    EXPECT_EQ(line.writes().size(), 3);
}

TEST_F(ServiceLine, ErrorCodeReaderColoursTheFields)
{
    sim::RegisterImage image = transmitterImage();
    // The highest value of a 16-bit register, which must be shown as unsigned 65535 and not as -1.
    image.setValue(RegErrorId, 65535);
    image.setValue(RegErrorNumber, 17);
    openUnit(image);
    FakeErrView view;
    EXPECT_TRUE(ReadUnitError(view));
    EXPECT_EQ(view.fields[0], "65535");
    EXPECT_EQ(view.fields[1], "17");
    EXPECT_EQ(view.colours[0], kErrFieldReadColour);
    EXPECT_EQ(status.history(1).last(), "Read from Error ID and Error No. was successful.");

    line.sim.faults().add(sim::Fault::silence());
    EXPECT_FALSE(ReadUnitError(view));
    // A failed read leaves the old number in the field. Only the colour and the status text tell
    // that it is no longer fresh.
    EXPECT_EQ(view.fields[0], "65535");
    EXPECT_EQ(view.colours[0], kErrFieldFailedColour);
    EXPECT_EQ(view.colours[1], kErrFieldFailedColour);
    EXPECT_EQ(status.history(1).last(), "Read from Error ID and Error No. failed.");
}
