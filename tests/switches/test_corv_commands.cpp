// The switch set-up window's commands end to end on a pty against the simulator: the span
// points, the calibrations, the log reset; each inside the window's busy state.

#include "SwitchTestSupport.h"

#include "FakeScreen.h"

#include "core/FormRegistry.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "faults.h"
#include "switchbehaviours.h"

using namespace vz;
using namespace vz::test;
using namespace vz::sw;

namespace {

// Registers a fake Factory screen, so a test can see whether a command makes that screen read
// again. The screen writes its calls into the fixture's own list, which is declared before it and
// so outlives it.
class CorvCommands : public SwitchFixture {
protected:
    CorvCommands()
    {
        factory.events = &events;
        FormRegistry::instance().registerForm(FormId::Factory, &factory);
    }
    // The open-form table belongs to the shared shell state, so it is emptied here; otherwise a
    // Factory screen marked open would carry over into the next test.
    ~CorvCommands() override { shell().gFormOpen = {}; }

    QStringList events;
    FakeScreen factory{16, QStringLiteral("Factory")};
};

const SwitchUnit kCommandsSmart24{24, false, 452, 120};

}  // namespace

TEST_F(CorvCommands, DensityShowsHiSpanAndReCalAppParamsSetsItTo10Percent)
{
    openSwitch(kRemote24);
    readAll();
    // Choosing the entry alone does not run the rule: the row must also carry the changed tag and
    // then be validated, as when a user edits it and leaves. HiSpan is then 2500 / 3000, shown as
    // 83.33.
    row(27).setListIndex(4);  // "Density"
    row(27).setTag(kTagChanged);
    logic->cboParameter_Validate(27);
    EXPECT_EQ(lab(29).caption, "HiSpan(%):");
    EXPECT_EQ(row(29).Text(), "83.33");
    EXPECT_TRUE(logic->controls().cmdAutoset.visible);
    EXPECT_TRUE(logic->controls().cmdReCalAppParams.visible);
    line.sim.log().clear();
    status.clear();
    logic->cmdReCalAppParams_Click();
    ASSERT_FALSE(line.wire().isEmpty());
    // Function 06 writes 0x0A8C = 2700 to register 13. The span is the empty distance less this
    // register, so 3000 - 2700 = 300, which is 10 % of 3000.
    EXPECT_EQ(line.wire().first(), "01 06 00 0D 0A 8C 1F 0C");
    EXPECT_TRUE(status.history(kPanelStatus).contains("Changing of Span to 4mA was successful."));
    EXPECT_EQ(image().value(13), 2700);
    EXPECT_EQ(row(29).Text(), "10.00");
    EXPECT_FALSE(logic->busy());

    // Autoset: register 13 := 0.
    line.sim.log().clear();
    // With register 13 at 0 the span becomes the whole empty distance.
    logic->cmdAutoset_Click();
    EXPECT_EQ(image().value(13), 0);
    EXPECT_FALSE(logic->busy());
}

TEST_F(CorvCommands, SpanCommandsWithoutASpanSayGetSpanFailed)
{
    openSwitch(kRemote24);
    logic->Form_Activate();
    // The span cannot be worked out without register 12, the empty distance, so silence there must
    // stop the command before it writes.
    line.sim.faults().add(sim::Fault::silence().at(12));
    logic->cmdAutoset_Click();
    EXPECT_TRUE(StatusPanel().endsWith("Get Span failed.")) << StatusPanel().toStdString();
    // Looks through every request, since a single 06 frame would mean that a span was written from
    // values never read.
    for (const QString& r : line.wire())
        EXPECT_FALSE(r.startsWith("01 06")) << r.toStdString();
    EXPECT_FALSE(logic->busy());
}

TEST_F(CorvCommands, CalMountingChoosesItsStatusRegisterByRemoteFlagAndVersions)
{
    // Each case pairs a unit with the register polled for the outcome, the bit that means success
    // there, and the exact poll frame, such as 0x7E for 126 or 0x1FA for 506.
    struct Case {
        SwitchUnit unit;
        quint16 status;
        quint16 result;
        const char* poll;
    };
    const Case cases[] = {
        {kRemote24, 126, quint16(1u << 11), "01 03 00 7E 00 01 E4 12"},  // mounting calibration
        {kCommandsSmart24, 106, quint16(1u << 13), "01 03 00 6A 00 01 A4 16"},  // probe calibration, smart
        {{24, true, 726, 130}, 506, quint16(1u << 13), "01 03 01 FA 00 01 A5 C7"},  // remote up to 7.26
    };
    for (const Case& c : cases) {
        view = FakeCorvView();
        openSwitch(c.unit);
        auto& cal = line.unit->addBehaviour<sim::SwitchCalibrationBehaviour>(quint16(100), c.status);
        // One busy answer comes before the result word, so the command has to poll again rather
        // than take the first reply.
        cal.setBusyReads(1);
        cal.setResultWord(c.result);
        logic->Form_Activate();
        line.sim.log().clear();
        logic->cmdCorvCalibrat_Click();
        const QStringList wire = line.wire();
        ASSERT_FALSE(wire.isEmpty());
        // The start command is the same for all three units, 0x1000 to register 100; only the
        // status register differs.
        EXPECT_EQ(wire.first(), "01 06 00 64 10 00 C5 D5") << c.status;
        EXPECT_TRUE(wire.contains(c.poll)) << c.status;
        EXPECT_EQ(StatusPanel(), "CalMounting was successful.") << c.status;
        EXPECT_FALSE(logic->busy());
    }
}

TEST_F(CorvCommands, ResetLogClearsMaxAndMinAndReadsTheWindowAgain)
{
    openSwitch(kRemote24);
    readAll();
    line.sim.log().clear();
    logic->cmdResetLog_Click();
    const QStringList wire = line.wire();
    // Must be an ASSERT, because the lines below index the list.
    ASSERT_GE(wire.size(), 3);
    // Register 446 (0x1BE) gets 0 and then 445 (0x1BD) gets 0xFFFF, so the maximum and minimum
    // restart from opposite ends of the 16-bit range.
    EXPECT_EQ(wire[0], "01 06 01 BE 00 00 E8 12");
    EXPECT_EQ(wire[1], "01 06 01 BD FF FF 19 A2");
    EXPECT_TRUE(wire.contains("01 03 00 0C 00 39 45 DB"));
    EXPECT_EQ(StatusPanel(), "Resetting of ProbeMin and ProbeMin was successful.");
    EXPECT_FALSE(logic->busy());

    // The maximum is written first, so silence at 446 fails the command on its first write.
    line.sim.faults().add(sim::Fault::silence().at(446));
    logic->cmdResetLog_Click();
    EXPECT_EQ(StatusPanel(), "Resetting of ProbeMax was failed.");
    EXPECT_FALSE(logic->busy());
}

TEST_F(CorvCommands, CalibrationAndLogResetReadTheOpenFactoryScreenAgain)
{
    enum class Command { Calibrate, ResetLog };
    struct Case {
        const char* what;
        Command command;
        SwitchUnit unit;
        quint16 status;   // the calibration's status register
        // Success on register 126 needs bit 11, the "Bit B" of the failure text, so a word of 0
        // makes the calibration fail.
        quint16 result;   // its word after the busy reads
        bool factoryOpen;
        const char* ends;  // panel 1 at the end
        bool reread;       // the Factory screen read again
    };
    const Case cases[] = {
        {"mounting", Command::Calibrate, kRemote24, 126, quint16(1u << 11), true, "CalMounting was successful.", true},
        {"probe", Command::Calibrate, kCommandsSmart24, 106, quint16(1u << 13), true, "CalMounting was successful.", true},
        {"closed", Command::Calibrate, kRemote24, 126, quint16(1u << 11), false, "CalMounting was successful.", false},
        {"failed", Command::Calibrate, kRemote24, 126, 0, true, "CalMounting failed. Bit B = 0", false},
        {"log", Command::ResetLog, kRemote24, 126, 0, true, "Resetting of ProbeMin and ProbeMin was successful.", true},
        {"log closed", Command::ResetLog, kRemote24, 126, 0, false,
         "Resetting of ProbeMin and ProbeMin was successful.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view = FakeCorvView();
        openSwitch(c.unit);
        auto& cal = line.unit->addBehaviour<sim::SwitchCalibrationBehaviour>(quint16(100), c.status);
        cal.setBusyReads(1);
        cal.setResultWord(c.result);
        // Slot 4 holding 4 marks the Factory screen as open, and 0 as closed.
        shell().gFormOpen[4] = c.factoryOpen ? 4 : 0;
        readAll();
        // Cleared after the window's own read, so that only calls caused by the command are
        // counted.
        events.clear();
        status.clear();
        if (c.command == Command::Calibrate)
            logic->cmdCorvCalibrat_Click();
        else
            logic->cmdResetLog_Click();
        EXPECT_EQ(StatusPanel(), c.ends);
        // Comparing the whole list also rules out a second reread.
        EXPECT_EQ(events, c.reread ? QStringList{"Factory cmdFunction_Click 0"} : QStringList{});
        EXPECT_FALSE(logic->busy());
    }
    // The remote unit's mounting calibration counts down from 10 seconds.
    openSwitch(kRemote24);
    // Drops the texts of the loop's cases, which would otherwise satisfy or break the history
    // checks below.
    status.clear();
    logic->cmdCorvCalibrat_Click();
    const QStringList said = status.history(kPanelStatus);
    EXPECT_TRUE(said.contains("Calibrating, time remain: 10 seconds..."));
    EXPECT_FALSE(said.contains("Calibrating, time remain: 11 seconds..."));
}
