// Pause, unpause and the pause-state check against the simulator's command register, through
// the real serial transport on the virtual clock.

#include "ParameterLineFixture.h"
#include "core/CoreState.h"
#include "core/Frames.h"
#include "core/RegisterAccess.h"
#include "core/Timing.h"
#include "params/Pause.h"
#include "params/RegisterMap.h"
#include "platform/system/Waiter.h"

#include <gtest/gtest.h>

using namespace vz;
using vz::sim::CommandRegisterBehaviour;
using vz::sim::Fault;

namespace {

constexpr int32_t kWait = 10;
const QString kCrLf = QStringLiteral("\r\n");
// The advice tests compare the whole text, so this must match the program character for character,
// down to the space before the first line break and the double space before "the value".
const QString kSentences =
    QStringLiteral("Parameter changed is stored in RAM and NVROM if the unit is in Run mode. \r\n"
                   "If the unit is paused, new value is stored in RAM only, which is stored in NVROM when the unit "
                   "resumes pulsing before power off.\r\n"
                   "If user cycles power before unit goes in Run mode,  the value stored in RAM is lost.");

// Talks to unit 1 on the simulated line. The helpers' defaults (model 0, type 0, frequency 41)
// lead to the transmitter path, where the version decides how a pause is confirmed. A test passes
// a model such as 21 or 11 to reach the path that reads the command back instead.
class Pause : public test::ParameterLineFixture {
protected:
    bool pause(int32_t version, int32_t model = 0, int32_t typeValue = 0, int32_t frequency = 41)
    {
        return PauseTransducer(1, kWait, kWait, frequency, typeValue, version, model);
    }
    bool unpause(int32_t version, int32_t model = 0, int32_t typeValue = 0, int32_t frequency = 41)
    {
        return UnPauseTransducer(1, kWait, kWait, frequency, typeValue, version, model);
    }
    int reads(int address) const { return int(line.readAddresses().count(address)); }
    // Keeps the order on the wire with one entry per frame sent, so a repeated write shows up as a
    // repeated entry. In the expected lists 256 is the pause command and 0 the run command.
    QList<QPair<int, int>> commands() const
    {
        QList<QPair<int, int>> out;
        for (const auto& w : line.writes())
            if (w.first == RegCommand)
                out.append(w);
        return out;
    }
};

// A unit that echoes the pause command but does not take it.
class RefusesPause : public sim::Behaviour {
public:
    QString name() const override { return QStringLiteral("refuses-pause"); }
    // done() ends the handling of a pause write here, so register 100 keeps its old value, while
    // other writes go on through proceed(). Reading the command back after the pause then gives 0.
    sim::Verdict onWrite(sim::SimUnit&, quint16 address, quint16& value) override
    {
        return address == RegCommand && value == CmdPause ? sim::Verdict::done() : sim::Verdict::proceed();
    }
};

}  // namespace

// The arguments are frequency, type and version. Type 1 is the slow one and depends on the
// frequency: 30 s at 19 but 16 s at 20, so the limit lies between them. Type 0 at 19 and type 2 at
// 50 both get 3 s.
TEST(PauseWait, CountdownLengthFollowsTypeAndFrequency)
{
    EXPECT_EQ(GetPauseWaitSeconds(19, 1, 500), 30);
    EXPECT_EQ(GetPauseWaitSeconds(20, 1, 500), 16);
    EXPECT_EQ(GetPauseWaitSeconds(19, 0, 500), 3);
    EXPECT_EQ(GetPauseWaitSeconds(50, 2, 500), 3);
}

// Here the pause is confirmed by waiting alone. Type 1 at frequency 19 takes the 30 s from the
// wait table, and success is reported when the time has run out.
TEST_F(Pause, BelowVersion552ThePauseCountsDownTheSameBothWays)
{
    openUnit(test::transmitterImage(551));
    qint64 start = clock.nowMs();
    EXPECT_TRUE(pause(551, 0, 1, 19));
    const qint64 paused = clock.nowMs() - start;
    EXPECT_TRUE(GetTransducerPausedFlag());
    QStringList texts = status.history(kPanelStatus);
    EXPECT_EQ(texts.first(), "Pausing transducer...");
    EXPECT_EQ(texts[1], "Pausing transducer, time remaining: 30s");
    // Entry 0 is the opening text, so entry n shows 31 - n seconds: entry 1 shows 30 s and entry
    // 30 shows 1 s.
    EXPECT_EQ(texts[30], "Pausing transducer, time remaining: 1s");
    EXPECT_EQ(texts.last(), "Pause transducer was successful.");
    EXPECT_GE(paused, 30000 + 200);

    // Drops the pause texts, so that index 1 below is the first countdown text of the unpause.
    status.clear();
    start = clock.nowMs();
    EXPECT_TRUE(unpause(551, 0, 1, 19));
    // Equality to the millisecond can be asked for because the waits run on the virtual clock.
    EXPECT_EQ(clock.nowMs() - start, paused);
    EXPECT_EQ(status.history(kPanelStatus)[1], "UnPausing transducer, time remaining: 30s");
    EXPECT_EQ(status.panelText(kPanelStatus), "UnPause transducer was successful.");
    EXPECT_FALSE(GetTransducerPausedFlag());
    EXPECT_EQ(reads(RegPauseStatus), 0) << "the countdown reads nothing";
    EXPECT_EQ(commands(), (QList<QPair<int, int>>{{100, 256}, {100, 0}}));
}

TEST_F(Pause, From552ThePauseWaitsForBit15)
{
    // With a latency of 2 the first two status reads still show a running unit and the third shows
    // bit 15. That makes three reads and three countdown texts, 30 s to 28 s, and the rest of the
    // 30 s is not waited out.
    openUnit().setLatency(2);
    EXPECT_TRUE(pause(552));
    EXPECT_EQ(reads(RegPauseStatus), 3);
    EXPECT_EQ(status.history(kPanelStatus),
              (QStringList{"Pausing transducer...", "Pausing transducer, time remaining: 30s",
                           "Pausing transducer, time remaining: 29s", "Pausing transducer, time remaining: 28s",
                           "Transducer is Paused.", "Pause transducer was successful."}));
}

TEST_F(Pause, APauseThatNeverShowsIsUndone)
{
    // The unit answers the command but does not act on it, so bit 15 stays 0 through all 30 polls.
    // The failure must then send the run command, since a pause that took effect late would leave
    // the unit stopped.
    openUnit().setIgnoresCommands(true);
    EXPECT_FALSE(pause(580));
    EXPECT_EQ(reads(RegPauseStatus), 30);
    // "bit F" in the panel texts is bit 15 written as a hex digit.
    EXPECT_EQ(status.panelText(kPanelStatus), "Transducer should be Paused, but bit F = 0. Pause transducer failed.");
    EXPECT_FALSE(GetTransducerPausedFlag());
    EXPECT_EQ(commands(), (QList<QPair<int, int>>{{100, 256}, {100, 0}})) << "the unit is put back to run";
    EXPECT_EQ(line.unit->image().value(RegCommand), CmdRun);
}

TEST_F(Pause, AnUnpauseHeldByHardwareFails)
{
    // A hardware hold keeps bit 15 set whatever register 100 says, so the run command is taken but
    // the unit still reports a pause.
    openUnit().setHold(CommandRegisterBehaviour::Hold::Hardware);
    EXPECT_FALSE(unpause(580));
    EXPECT_EQ(status.panelText(kPanelStatus),
              "Transducer should be UnPaused, but bit F = 1. UnPause transducer failed.");
    // A failed unpause sends nothing more. Unlike a failed pause, there is no opposite command to
    // undo it with.
    EXPECT_EQ(commands(), (QList<QPair<int, int>>{{100, 0}}));
}

// For models 2021, 11 and 21 the model outranks the version: 580 would otherwise mean polling the
// status register. These units are confirmed by one read of register 100, compared with the
// command just written.
TEST_F(Pause, SwitchesAndTdrUnitsConfirmByReadingTheCommandBack)
{
    openUnit();
    EXPECT_TRUE(pause(580, 2021));
    EXPECT_EQ(status.panelText(kPanelStatus), "Pausing of unit was successful.");
    // The list is compared as a whole, so a read of the status register would fail the test too.
    EXPECT_EQ(line.readAddresses(), QList<int>{RegCommand});
    EXPECT_TRUE(unpause(580, 11));
    EXPECT_EQ(status.panelText(kPanelStatus), "UnPausing of unit was successful.");

    // Stays on the unit for the rest of the test. The write is echoed and counts as sent, so it is
    // the value read back, 0 instead of 256, that makes the pause fail.
    line.unit->addBehaviour<RefusesPause>();
    EXPECT_FALSE(pause(580, 21));
    EXPECT_EQ(status.panelText(kPanelStatus), "Pausing data read is = 0.");

    // A failed pause write still sends the run command: only the reply may have been lost.
    // A try count of 3 makes two write attempts; an unanswered one sends twice (two passes),
    // a corrupted reply ends its attempt at once. The badcrc and lost units store the pause.
    const struct {
        Fault lost;
        int frames;
    } cases[] = {{Fault::silence(), 2 * 2}, {Fault::badCrc(), 2}, {Fault::lost(), 2 * 2}};
    for (const auto& c : cases) {
        // Each case starts from an empty log and a running unit; otherwise commands() would also
        // return the frames of the case before.
        line.sim.log().clear();
        line.unit->image().setValue(RegCommand, CmdRun);
        Fault f = c.lost;
        // The fault hits writes to register 100 and is used up after exactly the pause frames. The
        // run command that follows is therefore answered normally. With a larger count it would be
        // lost as well.
        line.sim.faults().add(f.at(RegCommand).onFunction(6).count(c.frames));
        EXPECT_FALSE(pause(580, 21));
        EXPECT_EQ(status.panelText(kPanelStatus), "Pause unit failed.");
        // Builds the given number of copies of the pause frame and then one run frame. For silence
        // that is four times {100, 256} followed by {100, 0}; for a bad CRC it is two and one.
        QList<QPair<int, int>> expected(c.frames, {100, 256});
        expected.append({100, 0});
        EXPECT_EQ(commands(), expected) << Fault::kindName(c.lost.kind).toStdString();
        EXPECT_EQ(line.unit->image().value(RegCommand), CmdRun) << "not left paused";
        EXPECT_FALSE(GetTransducerPausedFlag());
    }
}

// A transmitter that takes the pause but whose every reply to it is lost is put back to run.
TEST_F(Pause, APauseWhoseReplyIsLostEndsWithTheUnitRunning)
{
    CommandRegisterBehaviour& unit = openUnit();
    // Four lost replies cover two write attempts of two passes each. The fifth frame is the run
    // command, and it gets through.
    line.sim.faults().add(Fault::lost().at(RegCommand).onFunction(6).count(4));
    EXPECT_FALSE(pause(580));
    EXPECT_EQ(status.panelText(kPanelStatus), "Pause unit failed.");
    EXPECT_EQ(commands(), (QList<QPair<int, int>>{{100, 256}, {100, 256}, {100, 256}, {100, 256}, {100, 0}}));
    EXPECT_FALSE(unit.softwarePaused()) << "the unit took the pause; the run command undid it";
    EXPECT_EQ(line.unit->image().value(RegCommand), CmdRun);
    EXPECT_FALSE(GetTransducerPausedFlag());
}

// A timer may run a whole exchange during the wait that follows a successful read; the caller
// still sees its own reply.
TEST_F(Pause, AReadKeepsItsReplyThroughAnExchangeRunDuringThePostSuccessWait)
{
    openUnit();
    ClockTimer tick;  // e.g. a poll timer of another window
    tick.setSingleShot(true);
    // This read goes through the same core state and receive buffer as the read it interrupts.
    // Without a saved copy, the outer caller would find the temperature reply in the buffer.
    QObject::connect(&tick, &ClockTimer::timeout, [] { ReadRegisters(1, RegTemperature, 1); });
    tick.start(10);
    ASSERT_TRUE(ReadRegistersRetry(1, 12, 1, 3, 100));
    EXPECT_EQ(line.readAddresses(), (QList<int>{12, RegTemperature})) << "the timer's read ran inside the wait";
    const QByteArray& rx = core().gbyRxBuf;
    // Guards the indexing below. A reply to function 3 starts with unit address, function code and
    // byte count, so bytes 3 and 4 hold the register value, high byte first.
    ASSERT_GE(rx.size(), 5);
    EXPECT_EQ(MakeWord(uint8_t(rx[3]), uint8_t(rx[4])), line.unit->image().value(12));
    EXPECT_EQ(core().lastFailure, ExchangeFailure::None);
}

TEST_F(Pause, ScopedPausePutsTheUnitBackUnlessTheUserKeepsItPaused)
{
    CommandRegisterBehaviour& unit = openUnit();
    {
        // The inner braces matter: the unit is set running again by the destructor, so the state
        // has to be checked once inside the block and once after it.
        ScopedPause scoped(1, kWait, kWait, 41, 0, 580, 0);
        ASSERT_TRUE(scoped.paused());
        EXPECT_TRUE(unit.softwarePaused());
    }
    EXPECT_FALSE(unit.softwarePaused());
    {
        ScopedPause scoped(1, kWait, kWait, 41, 0, 580, 0);
        // Cancels the unpause in the destructor, so the unit is still paused when the block has
        // ended.
        scoped.keepPaused();
    }
    EXPECT_TRUE(unit.softwarePaused());
}

TEST_F(Pause, TheCheckNamesThePauseKindAndAdvises)
{
    const QString storeNote = QStringLiteral("To make sure new value is stored in both RAM and NRAM : Before recycle power, ");
    struct Case {
        const char* what;
        int32_t version;
        CommandRegisterBehaviour::Hold hold;
        bool softwarePause;
        int32_t kind;
        QString headline;
        QString advice;
        // The exact order of registers read, which shows how far the check had to go before it
        // knew the answer.
        QList<int> readsDone;
    };
    // Register 113 is read first from version 552 on and tells hardware pause and calibration mode
    // by itself, so register 100 is left alone. A software pause or a running unit needs register
    // 100 as well. Version 513 goes straight to register 100.
    const Case cases[] = {
        {"software pause", 580, CommandRegisterBehaviour::Hold::None, true, kPauseKindSoftware,
         "Device 1 is having software paused.", storeNote + "Please Un-Pause the sensor via PNII.\r\n\r\n",
         {113, 100}},
        {"hardware pause", 580, CommandRegisterBehaviour::Hold::Hardware, false, kPauseKindHardware,
         "Device 1 is having hardware paused.",
         storeNote + "Please Un-Pause the sensor by removing the Test wire from Ground.\r\n\r\n", {113}},
        {"calibration mode", 580, CommandRegisterBehaviour::Hold::Calibration, false, kPauseKindCalibration,
         "Device 1 is in Cal Mode.",
         storeNote + "Please Un-Pause the sensor by press the Cal button till the unit goes in Run mode.\r\n\r\n",
         {113}},
        {"old firmware, software pause", 513, CommandRegisterBehaviour::Hold::None, true, kPauseKindSoftware,
         "Device 1 is having software paused.", storeNote + "Please Un-Pause the sensor via PNII.\r\n\r\n", {100}},
        {"running", 580, CommandRegisterBehaviour::Hold::None, false, 0, {}, {}, {113, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::RegisterImage image = test::transmitterImage(quint16(c.version));
        if (c.softwarePause)
            image.setValue(RegCommand, CmdPause);
        // A line of its own for each case, apart from the fixture's, so that the list of reads
        // starts empty.
        test::SimulatorLine unitLine;
        QString error;
        ASSERT_TRUE(unitLine.open(image, &error)) << error.toStdString();
        unitLine.unit->addBehaviour<CommandRegisterBehaviour>(*unitLine.unit).setHold(c.hold);
        shell().identity.SoftVersion = float(c.version);
        // One entry for device 1 with kind 0. The check stores the kind it finds in the second
        // column.
        shell().glDeviceIdTable = {{1, 0}};
        // -1 means that no status word is held. Without it a case could be judged by the word read
        // in the case before.
        core().glDiagFlags = -1;

        // True means that the check could be carried out, not that the unit is paused: the running
        // unit gives true as well. The result is in the device table and in the advice.
        EXPECT_TRUE(ChkSensorIsPaused(1));
        EXPECT_EQ(unitLine.readAddresses(), c.readsDone);
        EXPECT_EQ(shell().glDeviceIdTable[0][1], c.kind);
        if (c.kind == 0)
            EXPECT_TRUE(GetPauseAdvice().isEmpty());
        else
            EXPECT_EQ(GetPauseAdvice(), c.headline + kCrLf + kCrLf + kSentences + kCrLf + kCrLf + c.advice);
    }
}

TEST_F(Pause, PausedWithoutAKnownCauseGetsThePlainAdvice)
{
    sim::RegisterImage image = test::transmitterImage();
    // Bit 15 alone says paused, with no bit that names the cause.
    image.setValue(RegPauseStatus, 0x8000);  // no command-register behaviour: 113 stays as it is
    QString error;
    ASSERT_TRUE(line.open(image, &error));
    EXPECT_TRUE(ChkSensorIsPaused(1));
    EXPECT_EQ(shell().glDeviceIdTable[0][1], kPauseKindPaused);
    EXPECT_EQ(GetPauseAdvice(), "Device 1 is paused.\r\n\r\n" + kSentences + kCrLf + kCrLf
                                    + "Please check if the unit is in Cal mode, or is having hardware paused.");

    // Without a device-ID list selection the advice is the same; no kind is recorded.
    shell().glDeviceIdTable.clear();
    // Forces a new status read, so the second check does not lean on the word from the first.
    core().glDiagFlags = -1;
    EXPECT_TRUE(ChkSensorIsPaused(1));
    EXPECT_TRUE(GetPauseAdvice().startsWith("Device 1 is paused."));
}

TEST_F(Pause, TheStatusWordIsReadOnceUntilACommandIsBuilt)
{
    openUnit();
    EXPECT_TRUE(ChkSensorIsPaused(1));
    // The second check takes the status word from memory but reads register 100 again, hence the
    // counts of 1 and 2 below.
    EXPECT_TRUE(ChkSensorIsPaused(1));
    EXPECT_EQ(reads(RegPauseStatus), 1);
    EXPECT_EQ(reads(RegCommand), 2) << "the software-pause read is never cached";

    // Any command built may change the pause state, so packing a write drops the stored status
    // word. The next check has to read register 113 a second time.
    ASSERT_TRUE(CMD6PackData(1, kFnWrite, RegCommand, CmdRun));  // built, not even sent
    EXPECT_TRUE(ChkSensorIsPaused(1));
    EXPECT_EQ(reads(RegPauseStatus), 2);

    // Switched off: nothing is read and there is no advice.
    shell().giCheckIsPaused = 0;
    // With no status word held, an empty wire can only come from the switch being off and not from
    // the stored word.
    core().glDiagFlags = -1;
    line.sim.log().clear();
    EXPECT_TRUE(ChkSensorIsPaused(1));
    EXPECT_TRUE(line.wire().isEmpty());
    EXPECT_TRUE(GetPauseAdvice().isEmpty());
}

TEST_F(Pause, AFailedStatusReadLeavesItsTextInTheNote)
{
    openUnit();
    line.sim.faults().add(Fault::silence().at(RegPauseStatus));
    EXPECT_FALSE(ChkSensorIsPaused(1));
    const QString shown = QStringLiteral("ChkSensorIsPaused Err -  - Reading of Diag Flag failed.");
    EXPECT_EQ(status.panelText(kPanelStatus), shown);
    EXPECT_EQ(GetPauseAdvice(), kCrLf + shown + kCrLf + kCrLf + kCrLf + kSentences);
    // The failed read leaves no word behind, so the next check asks the unit again.
    EXPECT_EQ(core().glDiagFlags, -1);

    // The note box carries it.
    test::ScopedPrompts prompts;
    // The "01" in the title is the last argument of the call below, and the parameter name goes
    // into the first line of the text.
    prompts.expectMessage(Prompts::OK, "Changing of Distance was successful.\r\n\r\nNote: \r\n" + shown,
                          "Device 01 is Paused");
    ShowPausedNoteAfterChange(1, 12, QStringLiteral("Distance"), QStringLiteral("01"));
}

TEST_F(Pause, TheNoteIsNeverShownForTheCommandAndStatusRegisters)
{
    sim::RegisterImage image = test::transmitterImage();
    // The unit is really paused, so a change to another register would have a reason to show the
    // note. The register number alone must hold it back.
    image.setValue(RegCommand, CmdPause);
    openUnit(image);
    ShowPausedNoteAfterChange(1, RegCommand, QStringLiteral("Command"), QStringLiteral("1"));
    ShowPausedNoteAfterChange(1, RegPauseStatus, QStringLiteral("Status"), QStringLiteral("1"));
    // Nothing is sent at all: the two registers are ruled out before the pause check starts.
    EXPECT_TRUE(line.wire().isEmpty());
}
