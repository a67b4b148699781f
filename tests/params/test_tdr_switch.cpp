// Radar (model 11) cable calibration, digitising and percent rows, and the switch family's bit
// editing, calibrations and probe values, against the simulator through the real serial
// transport on the virtual clock.

#include "FakeScreen.h"
#include "ParameterLineFixture.h"
#include "core/FormRegistry.h"
#include "params/ParamState.h"
#include "params/RegisterMap.h"
#include "params/SwitchRegisters.h"
#include "params/TdrProcedures.h"
#include "switchbehaviours.h"

#include <gtest/gtest.h>

using namespace vz;
using vz::sim::Fault;
using vz::sim::SwitchCalibrationBehaviour;
using vz::sim::TdrCommandBehaviour;
using Writes = QList<QPair<int, int>>;

namespace {

// The radar image reports version 580, which selects the new map, so the map command register is
// addressed by its new-map number, 350.
constexpr quint16 kMapCommand = RegMapCommand.newMap;
constexpr int kTxMenu = 2;      // the Transducer Set-up window's menu
constexpr int kPercentRow = 4;
constexpr int kPercentRegister = RegGwrDetectLevel;  // row 4 of the radar's Transducer Set-up
const QString kCableTitle = QStringLiteral("Calibration of Cable Length");

// The starting values are chosen for the expected results. Test mode 17 has bits 0 and 4 set and
// bit 2 clear, so setting bit 2 must give 21. A count of 1250 stands for 0 percent.
sim::RegisterImage radarImage()
{
    sim::RegisterImage image = test::transmitterImage(580);
    image.setValue(RegModelCode, 11);
    image.setValue(RegTestMode, 17);
    image.setValue(RegCableLength, 0);
    image.setValue(kMapCommand, 0);
    image.setValue(kPercentRegister, 1250);
    return image;
}

class Tdr : public test::ParameterLineFixture {
protected:
    // The procedures find the window through the form registry and the register, label and format
    // through the parameter table, so both are filled before a test runs. screen is declared
    // further down but is a member, so it is already built when the constructor body passes its
    // address.
    Tdr()
    {
        shell().identity.ModelCode = 11;
        params().gvParamTable.memMapId = kRadarMemMap;  // the map that names the percent rows
        FormRegistry::instance().registerForm(FormId::TxSetup, &screen);
        test::defineRow(kTxMenu, kPercentRow,
                        {.label = QStringLiteral("Gain"), .newAddress = kPercentRegister, .format = QStringLiteral("0.0")});
    }
    // The returned behaviour is held by the simulated unit, so the reference is good while that
    // unit is open.
    TdrCommandBehaviour& openRadar(const sim::RegisterImage& image = radarImage())
    {
        openUnit(image);
        return line.unit->addBehaviour<TdrCommandBehaviour>();
    }
    QString panel() const { return status.panelText(kPanelStatus); }
    QStringList history() const { return status.history(kPanelStatus); }

    test::FakeScreen screen{22, QStringLiteral("Transducer Set-up")};
};

TEST_F(Tdr, CableLengthEntryWritesMillimetresThenTheCommandHalfASecondLater)
{
    openRadar();
    test::ScopedPrompts prompts;
    prompts.expectInput(QStringLiteral("12.5"), QStringLiteral("Please enter ") + kCableTitle + QStringLiteral("(m) to be calibrated :"),
                        kCableTitle);
    const qint64 start = clock.nowMs();
    // A length of 0 makes the procedure ask for one; a length above 0 is used without a prompt.
    EXPECT_TRUE(CalibrateTdr(1, kTdrCalCableLength, 0));
    // 12.5 m is written as 12500 mm. The length has to be in its register before the command
    // starts a calibration that uses it.
    EXPECT_EQ(line.writes(), (Writes{{RegCableLength, 12500}, {kMapCommand, kMapCmdCableCalibration}}));
    // The wait of half a second lies between the two writes and gives the unit time to store the
    // length.
    EXPECT_GE(clock.nowMs() - start, 500);
    EXPECT_EQ(panel(), kCableTitle + QStringLiteral(" was successful."));
    prompts.checkAllUsed();
}

TEST_F(Tdr, UnusableLengthAsksAgainAndNoStopsWithoutWriting)
{
    openRadar();
    const QString question = kCableTitle + QStringLiteral(" entered must be > 0m.\r\nDo you want to re-enter ") + kCableTitle
                             + QStringLiteral("?\r\n\r\nSelect Yes to Enter ") + kCableTitle
                             + QStringLiteral(" again, No to Stop Calibration.\r\n");
    // A length is the whole entry: one with a letter after the number is no length either.
    for (const QString& entry : {QStringLiteral("0"), QString(), QStringLiteral("abc"), QStringLiteral("4abc"),
                                 QStringLiteral("4.5.1")}) {
        SCOPED_TRACE(entry.toStdString());
        test::ScopedPrompts prompts;
        prompts.expectInput(entry);
        prompts.expectMessage(Prompts::No, question, kCableTitle);
        // Stopping by choice is no failure, so the result is true although nothing was calibrated.
        // The panel text tells the two apart.
        EXPECT_TRUE(CalibrateTdr(1, kTdrCalCableLength, 0));
        EXPECT_EQ(panel(), QStringLiteral("You've stopped Calibraion of ") + kCableTitle + QStringLiteral("."));
        // Entry 0 is the input box and entry 1 the question that follows it.
        EXPECT_EQ(prompts.shown().at(1).buttons, Prompts::YesNo);
        prompts.checkAllUsed();
    }
    EXPECT_TRUE(line.writes().isEmpty());

    test::ScopedPrompts prompts;  // Yes asks again
    // Answers are handed out in this order: the 0 is refused, Yes brings the input box back, and
    // the 3 is written as 3000 mm.
    prompts.expectInput(QStringLiteral("0"));
    prompts.expectMessage(Prompts::Yes, question);
    prompts.expectInput(QStringLiteral("3"));
    EXPECT_TRUE(CalibrateTdr(1, kTdrCalCableLength, 0));
    EXPECT_EQ(line.writes(), (Writes{{RegCableLength, 3000}, {kMapCommand, kMapCmdCableCalibration}}));

    // "," is the decimal mark as well as ".".
    line.sim.log().clear();
    prompts.expectInput(QStringLiteral("12,5"));
    EXPECT_TRUE(CalibrateTdr(1, kTdrCalCableLength, 0));
    EXPECT_EQ(line.writes(), (Writes{{RegCableLength, 12500}, {kMapCommand, kMapCmdCableCalibration}}));
}

TEST_F(Tdr, CalibrationFailuresAndALengthTheRegisterCannotHold)
{
    openRadar();
    // 70 m is 70000 mm: refused, never sent truncated.
    EXPECT_FALSE(CalibrateTdr(1, kTdrCalCableLength, 70));
    // A register holds at most 65535. Cut to 16 bits, 70000 would become 4464, and the unit would
    // calibrate to about 4.5 m instead of 70 m.
    EXPECT_TRUE(line.writes().isEmpty());
    EXPECT_TRUE(panel().startsWith(kCableTitle + QStringLiteral(": Setting of ") + kCableTitle + QStringLiteral(" failed.")));

    line.sim.faults().add(Fault::silence().at(RegCableLength).onFunction(6));
    EXPECT_FALSE(CalibrateTdr(1, kTdrCalCableLength, 5));
    EXPECT_EQ(panel(), kCableTitle + QStringLiteral(": Setting of ") + kCableTitle + QStringLiteral(" failed."));
    // The command depends on the length. After a failed length write it must not be sent, or the
    // unit would calibrate with the old value.
    EXPECT_FALSE(line.writes().contains(qMakePair(int(kMapCommand), int(kMapCmdCableCalibration))));

    // Silences reads of the test mode register and leaves writes alone. Digital mounting reads
    // this word first because it changes a single bit of it, so without the word nothing can be
    // written.
    line.sim.faults().add(Fault::silence().at(RegTestMode).onFunction(3));
    EXPECT_FALSE(CalibrateTdr(1, kTdrCalDigitalMounting, 0));
    EXPECT_EQ(panel(), QStringLiteral("Reading of Test Mode failed."));
}

TEST_F(Tdr, DigitalCalMountingSetsBit2ThenSendsTheCommand)
{
    openRadar();
    EXPECT_TRUE(CalibrateTdr(1, kTdrCalDigitalMounting, 0));
    // 17 with bit 2 (value 4) added is 21. The other bits are kept, and the command follows once
    // the mode is set.
    EXPECT_EQ(line.writes(), (Writes{{RegTestMode, 21}, {kMapCommand, kMapCmdDigitalCalMounting}}));
    EXPECT_EQ(panel(), QStringLiteral("Digit Cal Mounting was successful."));
}

TEST_F(Tdr, PercentRowsReadAsShareOf1250)
{
    openRadar();
    struct Case {
        quint16 count;
        QString shown;
    };
    // The shown value is (1250 - count) / 1250 * 100, so a higher count means a lower percentage.
    // 625 gives 50.0. 1300 gives -4.0: a count above 1250 is shown as it is and not cut off at 0.
    for (const Case& c : {Case{1250, "0.0"}, Case{0, "100.0"}, Case{625, "50.0"}, Case{1300, "-4.0"}}) {
        SCOPED_TRACE(c.count);
        // Set in the unit's memory directly, so no write appears on the wire before the read under
        // test.
        line.unit->image().setValue(kPercentRegister, c.count);
        EXPECT_TRUE(ReadPercentParameter(kTxMenu, kPercentRow));
        EXPECT_EQ(screen.row(kPercentRow).text, c.shown);
        // The row holds the count, as every row holds its register's value.
        EXPECT_EQ(params().gvParamTable.at(kTxMenu, kPercentRow, ParamColumn::WorkingValue).toNumber(), c.count);
        EXPECT_EQ(screen.row(kPercentRow).BackColor(), kRowOk);
        EXPECT_EQ(panel(), QStringLiteral("Reading of Gain was successful."));
    }
    EXPECT_EQ(screen.uses, 0);

    line.sim.faults().add(Fault::silence().at(kPercentRegister).onFunction(3));
    EXPECT_FALSE(ReadPercentParameter(kTxMenu, kPercentRow));
    // The colour and the text are both changed on failure, so the value of the last good read does
    // not stay on the screen.
    EXPECT_EQ(screen.row(kPercentRow).BackColor(), kRowFailed);
    EXPECT_EQ(screen.row(kPercentRow).text, QString()) << "a read that failed shows no value";
    EXPECT_EQ(panel(), QStringLiteral("Reading of Gain failed."));

    FormRegistry::reset();  // window not loaded: nothing read
    // Taken before the call, because the log already holds the reads of the cases above. An
    // unchanged count shows that the call sent none.
    const int reads = int(line.readAddresses().size());
    EXPECT_FALSE(ReadPercentParameter(kTxMenu, kPercentRow));
    EXPECT_EQ(int(line.readAddresses().size()), reads);
}

TEST_F(Tdr, PercentRowsWriteTheCountAndRefuseWhatNoRegisterHolds)
{
    openRadar();
    struct Case {
        float percent;
        int count;
        QString shown;
    };
    // The count is (100 - percent) * 12.5, rounded. For 12.34 that is 1095.75, so 1096 is written,
    // and the row's format "0.0" shows 12.3.
    for (const Case& c : {Case{100.0f, 0, "100.0"}, Case{0.0f, 1250, "0.0"}, Case{12.34f, 1096, "12.3"}}) {
        SCOPED_TRACE(c.percent);
        EXPECT_TRUE(ChangePercentParameter(kTxMenu, kPercentRow, c.percent));
        // The log grows from case to case, so the last entry is the one that belongs to this case.
        EXPECT_EQ(line.writes().back(), qMakePair(kPercentRegister, c.count));
        EXPECT_EQ(screen.row(kPercentRow).text, c.shown);
        EXPECT_EQ(screen.row(kPercentRow).BackColor(), kRowOk);
        EXPECT_EQ(panel(), QStringLiteral("Changing of Gain was successful."));
    }
    const int writes = int(line.writes().size());
    // (100 - 150) * 12.5 = -625, which an unsigned register cannot hold. It is refused before
    // sending, and the row is marked as failed just as after a lost write.
    EXPECT_FALSE(ChangePercentParameter(kTxMenu, kPercentRow, 150.0f));  // count -625
    EXPECT_EQ(int(line.writes().size()), writes);
    EXPECT_EQ(screen.row(kPercentRow).BackColor(), kRowFailed);
    EXPECT_TRUE(panel().startsWith(QStringLiteral("Changing of Gain failed.")));

    line.sim.faults().add(Fault::silence().at(kPercentRegister).onFunction(6));
    EXPECT_FALSE(ChangePercentParameter(kTxMenu, kPercentRow, 50.0f));
    EXPECT_EQ(panel(), QStringLiteral("Changing of Gain failed."));
    EXPECT_EQ(screen.row(kPercentRow).BackColor(), kRowFailed);
}

// The pause and run commands of register 100 among the writes.
Writes commandWrites(const Writes& writes)
{
    Writes out;
    for (const auto& w : writes)
        if (w.first == RegCommand)
            out.append(w);
    return out;
}

TEST_F(Tdr, DigitisingCountsDownPausedAndReportsBitD)
{
    TdrCommandBehaviour& unit = openRadar();
    // Success and failure take the same path up to the end and differ in the value of bit D, so
    // the pause, countdown and unpause checks apply to both.
    for (const bool succeeds : {true, false}) {
        SCOPED_TRACE(succeeds);
        // The run before may leave its result bit in this register, so it is cleared together with
        // the behaviour's own state in restart().
        line.unit->image().setValue(kMapCommand, 0);
        unit.restart();
        // Five polls give five texts, from 10mins 0s down to 9mins 56s. The text for 9mins 55s
        // must be missing, which shows that the countdown stops as soon as bit 6 clears.
        unit.setDigitiseReads(4);  // bit 6 clears at the fifth poll
        unit.setDigitiseSucceeds(succeeds);
        status.clear();
        EXPECT_EQ(DigitizeTdr(), succeeds);
        // 64 is bit 6, the start of digitising. The unit clears it when it has finished.
        EXPECT_EQ(unit.commands(), QList<quint16>{64});
        EXPECT_EQ(commandWrites(line.writes()), (Writes{{RegCommand, CmdPause}, {RegCommand, CmdRun}}));
        EXPECT_EQ(line.unit->image().value(RegCommand), CmdRun);
        const QStringList h = history();
        const QString head = QStringLiteral("Reading of TDR Digitized data... Time remains : ");
        EXPECT_EQ(h.count(head + QStringLiteral("10mins and 0s.")), 1);
        EXPECT_TRUE(h.contains(head + QStringLiteral("9mins and 56s.")));
        EXPECT_FALSE(h.contains(head + QStringLiteral("9mins and 55s.")));
        const qsizetype checking = h.indexOf(QStringLiteral("Checking of Bit D..."));
        ASSERT_GE(checking, 0);
        // The search starts at the check of bit D, so this finds the unpause after it. The result
        // is read while the unit is still paused.
        EXPECT_GT(h.indexOf(QStringLiteral("UnPausing transducer..."), checking), checking);
        // The unpause writes texts of its own to this panel, so the digitising result has to be
        // written after it to be the last thing the user sees.
        EXPECT_EQ(panel(), succeeds ? QStringLiteral("Digitizing was successful.")
                                    : QStringLiteral("Digitizing failed. Bit D is = 0"));
        // writes() returns the whole log. Without this the second round would see the pause and
        // run commands of both.
        line.sim.log().clear();
    }
}

TEST_F(Tdr, DigitisingThatNeverEndsIsUnpausedAfter600Polls)
{
    struct Case {
        int silentFrom;
        QString text;
    };
    TdrCommandBehaviour& unit = openRadar();
    // In the first case the polls are answered but bit 6 stays set, so the text reports 64. In the
    // second the unit falls silent at read 600, and the text reports a failed read instead.
    for (const Case& c : {Case{-1, "Digitizing failed. Data written is = 64, Data got is = 64"},
                          Case{600, "600 Reading of TDR Digitized data failed."}}) {
        SCOPED_TRACE(c.silentFrom);
        line.unit->image().setValue(kMapCommand, 0);
        unit.restart();
        // -1 means that bit 6 is not cleared at all.
        unit.setDigitiseReads(-1);
        unit.setSilentFromRead(c.silentFrom);
        const qint64 start = clock.nowMs();
        EXPECT_FALSE(DigitizeTdr());
        // 600 polls at one-second steps, the 10 minutes of the countdown. On the virtual clock
        // this costs no real waiting.
        EXPECT_GE(clock.nowMs() - start, 600 * 1000);
        // Both endings must send the run command, or a failed digitising would leave the unit
        // paused.
        EXPECT_EQ(commandWrites(line.writes()), (Writes{{RegCommand, CmdPause}, {RegCommand, CmdRun}}));
        EXPECT_EQ(panel(), c.text);
        line.sim.log().clear();
    }
}

TEST_F(Tdr, DigitisingGoesOnWhenTheBit6ReplyWasLostButTheUnitTookIt)
{
    TdrCommandBehaviour& unit = openRadar();
    unit.setDigitiseReads(1);  // the check read still shows bit 6
    // Both replies to the bit 6 write arrive damaged, so the write counts as failed. The procedure
    // then reads the register back, finds bit 6 set, and carries on.
    line.sim.faults().add(Fault::badCrc().at(kMapCommand).onFunction(6).count(2));
    EXPECT_TRUE(DigitizeTdr());
    EXPECT_EQ(panel(), QStringLiteral("Digitizing was successful."));

    // The unit did not take it: stop before any pause.
    line.sim.log().clear();
    // With silence the write does not reach the unit. The read-back finds bit 6 missing, which is
    // what sets this case apart from the damaged replies above.
    line.sim.faults().add(Fault::silence().at(kMapCommand).onFunction(6));
    EXPECT_FALSE(DigitizeTdr());
    // 8192 is bit 13, the result bit left by the run above, and 8256 is 8192 + 64. The text thus
    // shows that bit 6 was added to the word already in the register.
    EXPECT_EQ(panel(), QStringLiteral("Setting of bit6 failed. Data written is = 8256, Data got is = 8192"));
    EXPECT_TRUE(commandWrites(line.writes()).isEmpty());
}

// ---------------------------------------------------------------------------- switch family

sim::RegisterImage switchImage()
{
    sim::RegisterImage image;
    image.setValue(RegSerialNo, 20001);
    image.setValue(RegSoftVersion, 730);
    image.setValue(RegModelCode, 22);
    image.setValue(RegCommand, CmdRun);
    // The cast on the last entry is needed because adding two 16-bit values gives an int, and a
    // braced list in a range-for must have entries of one type.
    for (quint16 r : {RegCalStatus, RegCalMountStatus, RegRemoteCalCommand, quint16(RegCalStatus + kRemoteSwitchOffset)})
        image.setValue(r, 0);
    // Four different values, so that a result shows which register it came from: 111 and 222 are
    // the integral pair, 444 and 555 the pair 400 higher.
    image.setValue(RegProbeCal, 111);
    image.setValue(RegProbeCal + kRemoteSwitchOffset, 444);
    image.setValue(RegFactProbeCal, 222);
    image.setValue(RegFactProbeCal + kRemoteSwitchOffset, 555);
    image.setValue(RegOperatingMode, 0);
    return image;
}

// The remote flag and the last values read live in SwitchState, outside the fixture. It is reset
// before and after each test, so that a test which sets the remote flag does not change the
// addresses used by the next.
class Switch : public test::ParameterLineFixture {
protected:
    Switch()
    {
        SwitchState::reset();
        shell().identity.ModelCode = 22;
    }
    ~Switch() override { SwitchState::reset(); }
    // The two registers tell the simulated unit which write starts a calibration and which read
    // returns its progress. They have to match the registers the test passes to the procedure.
    SwitchCalibrationBehaviour& openSwitch(quint16 command = RegCommand, quint16 statusRegister = RegCalStatus)
    {
        openUnit(switchImage());
        return line.unit->addBehaviour<SwitchCalibrationBehaviour>(command, statusRegister);
    }
    QString panel() const { return status.panelText(kPanelStatus); }
    // Counts the countdown texts in the panel's history since it was last cleared, so a test that
    // runs several cases has to clear the history first.
    int countdownTexts() const
    {
        int n = 0;
        for (const QString& t : status.history(kPanelStatus))
            n += t.startsWith(QStringLiteral("Calibrating, time remain: ")) ? 1 : 0;
        return n;
    }
};

TEST_F(Switch, WriteRegisterBitChangesOnlyThatBitUnlessTheGuardSaysNo)
{
    openSwitch();
    struct Case {
        quint16 word;
        // A guard bit of -1 means that there is no guard. Otherwise the write takes place if that
        // bit of the word just read equals the guard value.
        int16_t value, bit, guardBit, guardValue;
        std::optional<int> written;
        QString text;
    };
    const QString ok = QStringLiteral("Writing of Mode was successful.");
    // Setting bit 4 (0x10) turns 0x0003 into 0x0013, and clearing it turns it back. A value of -1
    // counts as not 0 and sets the bit. For bit 16 the word is still written, but unchanged. With
    // guard bit 13 the word 0x2000 lets the write through and 0x0000 does not.
    for (const Case& c : {Case{0x0003, 1, 4, -1, -1, 0x0013, ok}, Case{0x0013, 0, 4, -1, -1, 0x0003, ok},
                          Case{0x0000, -1, 4, -1, -1, 0x0010, ok},  // a list row with nothing selected
                          Case{0x0003, 1, 16, -1, -1, 0x0003, ok},  // no such bit: the word as read
                          Case{0x2000, 1, 4, 13, 1, 0x2010, ok},
                          Case{0x0000, 1, 4, 13, 1, std::nullopt, "Skip writting because Bit D is not <> 1."}}) {
        SCOPED_TRACE(c.word);
        line.sim.log().clear();
        line.unit->image().setValue(RegOperatingMode, c.word);
        // True also when the guard holds the write back: skipping is a regular outcome, and it
        // shows in the panel text and in the missing write.
        EXPECT_TRUE(WriteRegisterBit(1, RegOperatingMode, c.value, c.bit, QStringLiteral("Mode"), c.guardBit, c.guardValue));
        EXPECT_EQ(line.writes(), (c.written ? Writes{{RegOperatingMode, *c.written}} : Writes{}));
        EXPECT_EQ(panel(), c.text);
    }
    line.sim.faults().add(Fault::silence().at(RegOperatingMode).onFunction(3));
    // Without the word from the unit the other 15 bits are unknown, so a failed read ends the call
    // before any write.
    EXPECT_FALSE(WriteRegisterBit(1, RegOperatingMode, 1, 4, QStringLiteral("Mode"), -1, -1));
    EXPECT_EQ(panel(), QStringLiteral("Reading of Mode failed."));
}

TEST_F(Switch, ReadRegisterBitKeepsTheBitOrMinusOne)
{
    openSwitch();
    // Bit 4 is set and bit 3 is clear, so the two reads below must give 1 and 0 from the same
    // word.
    line.unit->image().setValue(RegOperatingMode, 0x0010);
    EXPECT_TRUE(ReadRegisterBit(1, RegOperatingMode, 4, QStringLiteral("Mode")));
    EXPECT_EQ(GetBitRead(), 1);
    EXPECT_TRUE(ReadRegisterBit(1, RegOperatingMode, 3, QStringLiteral("Mode")));
    EXPECT_EQ(GetBitRead(), 0);
    EXPECT_EQ(panel(), QStringLiteral("Reading of Mode was successful."));
    line.sim.faults().add(Fault::silence().at(RegOperatingMode).onFunction(3));
    EXPECT_FALSE(ReadRegisterBit(1, RegOperatingMode, 4, QStringLiteral("Mode")));
    // A failed read replaces the kept bit by -1, so a 0 or 1 from an earlier read cannot be taken
    // for a new one.
    EXPECT_EQ(GetBitRead(), -1);
    EXPECT_EQ(panel(), QStringLiteral("Reading of Mode failed."));
}

TEST_F(Switch, CalMountingCountsDownByModelAndStopsAtBitB)
{
    struct Case {
        int32_t model;
        bool remote;
        int countdown;
    };
    SwitchCalibrationBehaviour& unit = openSwitch(RegCommand, RegCalMountStatus);
    // Model 26 waits 40 s. Model 22 waits 10 s as a remote switch and 4 s as an integral one.
    for (const Case& c : {Case{26, false, 40}, Case{22, true, 10}, Case{22, false, 4}}) {
        SCOPED_TRACE(c.model);
        SetIsRemoteSwitch(c.remote);
        unit.setBusyReads(0);
        // Bit B is bit 11 and reports a good mounting calibration. With no busy reads set, the
        // first status read already returns it.
        unit.setResultWord(1 << kSwitchCalMountOkBit);
        status.clear();
        const qint64 start = clock.nowMs();
        EXPECT_TRUE(RunCalMounting(1, c.model, RegCommand, RegCalMountStatus, c.remote));
        // The countdown shows 0 as well, so 40 s gives 41 texts.
        EXPECT_EQ(countdownTexts(), c.countdown + 1);
        EXPECT_TRUE(status.history(kPanelStatus).contains(QStringLiteral("Calibrating, time remain: %1 seconds...").arg(c.countdown)));
        EXPECT_GE(clock.nowMs() - start, (c.countdown + 2) * 1000);
        // Nothing is read during the countdown, and a good result in the first read ends the
        // polling. The count starts again with each calibration command, so it is 1 in every case.
        EXPECT_EQ(unit.statusReads(), 1);  // no further polls
        EXPECT_EQ(panel(), QStringLiteral("CalMounting was successful."));
        EXPECT_EQ(line.writes(), (Writes{{RegCommand, CmdSwitchCalibration}}));
        line.sim.log().clear();
    }
}

TEST_F(Switch, CalMountingFailuresReportAtTheLastPoll)
{
    SwitchCalibrationBehaviour& unit = openSwitch(RegRemoteCalCommand, RegCalStatus);
    struct Case {
        int busyReads;
        quint16 result;
        QString text;
        // Cases that do not name it keep -1, which leaves the unit answering all reads.
        int silentFrom = -1;
    };
    // Four ways to fail: the unit stays busy and the word is 2, the done bit is set next to bit B,
    // neither bit is set, or the unit stops answering at read 11. The second case shows that bit B
    // alone does not mean success.
    for (const Case& c : {Case{-1, 0, "Calibration: Calibration Data = 2"},
                          Case{0, quint16(1 << kSwitchCalDoneBit | 1 << kSwitchCalMountOkBit), "Error during CalMounting."},
                          Case{0, 0, "CalMounting failed. Bit B = 0"},
                          Case{-1, 0, "Calibration Finished : Reading of Calibration status failed.", 11}}) {
        SCOPED_TRACE(c.text.toStdString());
        unit.setSilentFromRead(c.silentFrom);
        unit.setBusyReads(c.busyReads);
        unit.setResultWord(c.result);
        EXPECT_FALSE(RunCalMounting(1, 22, RegRemoteCalCommand, RegCalStatus, 0));
        // A word without success does not end the polling, since the result may still come. The
        // failure is judged after the last poll, unlike a good result, which ends it at once.
        EXPECT_GE(unit.statusReads(), 11);
        EXPECT_EQ(panel(), c.text);
    }
    const int starts = unit.starts();
    line.sim.faults().add(Fault::silence().at(RegRemoteCalCommand).onFunction(6));
    EXPECT_FALSE(RunCalMounting(1, 22, RegRemoteCalCommand, RegCalStatus, 0));
    EXPECT_EQ(panel(), QStringLiteral("Calibration: Send calibrate data failed."));
    // The start command got no answer and was not taken by the unit, so the number of calibrations
    // begun must stay the same.
    EXPECT_EQ(unit.starts(), starts);
}

TEST_F(Switch, ProbeCalibrationEndsAtTheFirstWordThatIsNotBusy)
{
    SwitchCalibrationBehaviour& unit = openSwitch(RegCommand, RegCalStatus);
    struct Case {
        int busyReads;
        quint16 result;
        bool ok;
        int reads;
        QString text;
    };
    // Two busy reads and then bit D (bit 13) give success at the third read. 0x0001 is not the
    // busy word and lacks bit D, so it fails at the first read. A unit that stays busy returns 2
    // until the 30 polls are used up.
    for (const Case& c : {Case{2, quint16(1 << kSwitchCalDoneBit), true, 3, "Calibration was successful."},
                          Case{0, 0x0001, false, 1, "Calibration: Bit D is = 0; "},
                          Case{-1, 0, false, 30, "Calibration: Calibration Data = 2"}}) {
        SCOPED_TRACE(c.text.toStdString());
        unit.setBusyReads(c.busyReads);
        unit.setResultWord(c.result);
        EXPECT_EQ(RunProbeCalibration(1, RegCommand, RegCalStatus), c.ok);
        EXPECT_EQ(unit.statusReads(), c.reads);
        EXPECT_EQ(panel(), c.text);
    }
    unit.setBusyReads(-1);
    unit.setSilentFromRead(30);  // the last poll's read fails
    EXPECT_FALSE(RunProbeCalibration(1, RegCommand, RegCalStatus));
    EXPECT_EQ(panel(), QStringLiteral("Calibration: Reading of Calibration status failed."));
}

TEST_F(Switch, ProbeValuesComeFromTheRemoteOrIntegralRegisters)
{
    openSwitch();
    EXPECT_EQ(ReadProbeCal(), 111);
    // Returns the value kept by the last read without asking the unit, which is why the list of
    // addresses below has four entries and not five.
    EXPECT_EQ(GetProbeCal(), 111);
    EXPECT_EQ(ReadFactProbeCal(), 222);
    // From here on the same calls go to the registers 400 higher, 428 and 432 in place of 28 and
    // 32.
    SetIsRemoteSwitch(true);
    EXPECT_EQ(ReadProbeCal(), 444);
    EXPECT_EQ(ReadFactProbeCal(), 555);
    EXPECT_EQ(panel(), QStringLiteral("Reading of FactProbeCal was successful."));
    EXPECT_EQ(line.readAddresses(), (QList<int>{28, 32, 428, 432}));

    // No register is given, so the fault applies to reads of any address.
    line.sim.faults().add(Fault::silence().onFunction(3));
    EXPECT_EQ(ReadProbeCal(), -1);
    EXPECT_EQ(GetProbeCal(), -1);
    EXPECT_EQ(panel(), QStringLiteral("Reading of ProbeCal was failed."));
    // The failure value differs between the two: -1 for ProbeCal and 0 for FactProbeCal. Callers
    // have to check for the one that belongs to their call.
    EXPECT_EQ(ReadFactProbeCal(), 0);
    EXPECT_EQ(panel(), QStringLiteral("Reading of FactProbeCal was failed."));
}

TEST(SwitchLists, AppTypeAndSpanEntriesByModelAndAmplifierVersion)
{
    const QStringList head{"Alignment", "BlockChute", "BoomProtect"};
    EXPECT_EQ(GetAppTypeList(21, 700), (QStringList{"Dielect 0-5", "Dielect 0-10", "Dielect 10-50", "Dielect >50"}));
    EXPECT_EQ(GetAppTypeList(24, 739), head + QStringList{"Other"});
    // The newer entries start at exactly 740: 739.5 still gives "Other". At 740 model 25 gets
    // "Switch" and "Density", while model 26 gets "Switch" alone.
    EXPECT_EQ(GetAppTypeList(25, 740), head + QStringList({"Switch", "Density"}));
    EXPECT_EQ(GetAppTypeList(26, 740), head + QStringList{"Switch"});
    EXPECT_EQ(GetAppTypeList(26, 739.5f), head + QStringList{"Other"});
    // A model without a list of its own gets the single entry "N/A", however high the version.
    EXPECT_EQ(GetAppTypeList(22, 800), QStringList{"N/A"});
    const QStringList spans{"Span 0", "Span 1", "Span 2", "Span 3", "Span 4", "Span 5"};
    EXPECT_EQ(GetSpanList(21), spans);
    EXPECT_EQ(GetSpanList(23), QStringList{"0 - 3800"});
    // Model 26 has the six numbered spans first, so their list positions are the same as for model
    // 21, and its extra entries come after them.
    EXPECT_EQ(GetSpanList(26), spans + QStringList({"0 - 200", "AutoSpan", "Manual"}));
    EXPECT_EQ(GetSpanList(19), QStringList{"N/A"});
}

}  // namespace
