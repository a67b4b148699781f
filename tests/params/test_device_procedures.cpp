// AutoTrim, echo mapping and the temperature trims against the simulator (command register,
// mapping command register, temperature registers) through the real serial transport, on the
// virtual clock.

#include "Installed.h"
#include "ParameterLineFixture.h"
#include "params/DeviceProcedures.h"
#include "params/Pause.h"
#include "params/RegisterMap.h"
#include "procedurebehaviours.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vz;
using vz::sim::CommandRegisterBehaviour;
using vz::sim::Fault;
using vz::sim::MapCommandBehaviour;

namespace {

constexpr int32_t kProcedureWait = 10;
constexpr int32_t kVersion = 580;
// The procedures add 36863 to this value for the pulse: 100 + 36863 = 36963. The sum has to fit a
// 16-bit register, so a base above 28672 cannot be pulsed.
constexpr quint16 kPulseBase = 100;  // the status register's value; the pulse writes 36963
const QPair<int, int> kPause{RegCommand, CmdPause};
const QPair<int, int> kRun{RegCommand, CmdRun};

// A unit that answers the run command with an exception: every unpause fails.
class RefusesRun : public sim::Behaviour {
public:
    QString name() const override { return QStringLiteral("refuses-run"); }
    // Just the run value is refused, so a pause still gets through and the unit is left paused.
    sim::Verdict onWrite(sim::SimUnit&, quint16 address, quint16& value) override
    {
        return address == RegCommand && value == CmdRun ? sim::Verdict::exception(4) : sim::Verdict::proceed();
    }
};

class Procedures : public test::ParameterLineFixture {
protected:
    // ProcedureState is one shared object, so it is reset on both sides of a test; a message or
    // flag could otherwise carry over into the next one.
    Procedures() { ProcedureState::reset(); }
    ~Procedures() override { ProcedureState::reset(); }

    // Opens a unit whose command register for trim and mapping reads 0 and whose status register
    // holds statusValue. It also sets commands, which is null before, so a test has to call this
    // before it looks at the pause state. The returned behaviour lets the test choose how long a
    // run lasts and which value ends it.
    MapCommandBehaviour& openMapUnit(quint16 statusValue = kPulseBase)
    {
        sim::RegisterImage image = test::transmitterImage(kVersion);
        image.setValue(RegMapStatus.newMap, statusValue);
        image.setValue(RegMapCommand.newMap, 0);
        commands = &openUnit(image);
        return line.unit->addBehaviour<MapCommandBehaviour>();
    }
    // Gives -1 for success and 0 for failure; a trim that ended well but could not be followed by
    // the run command counts as a failure.
    int16_t autoTrim(int32_t model = 0)
    {
        return DoAutoTrim(1, RegMapCommand.newMap, RegMapStatus.newMap, kProcedureWait, kProcedureWait, 41, 0, kVersion, model);
    }
    int16_t mapData(int32_t model = 0, bool pauseAndPulse = true)
    {
        return DoMapData(1, model, RegMapCommand.newMap, RegMapStatus.newMap, kProcedureWait, kProcedureWait, 41, 0, kVersion,
                         pauseAndPulse);
    }
    QString panel() const { return status.panelText(kPanelStatus); }
    QStringList texts() const { return status.history(kPanelStatus); }
    int reads(int address) const { return int(line.readAddresses().count(address)); }
    // The writes the unit saw, repeated attempts of one write counted once.
    QList<QPair<int, int>> distinctWrites() const
    {
        // Only neighbours are merged: A, A, B, A becomes A, B, A. Two intended equal writes in a
        // row would look like one as well.
        QList<QPair<int, int>> out;
        for (const auto& w : line.writes())
            if (out.isEmpty() || out.last() != w)
                out.append(w);
        return out;
    }

    CommandRegisterBehaviour* commands = nullptr;
    test::ScopedPrompts prompts;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// AutoTrim

TEST_F(Procedures, AutoTrimPausesStartsPulsesPollsAndRunsTheUnitAgain)
{
    MapCommandBehaviour& map = openMapUnit();
    // The first poll goes unanswered: passed over without a word.
    line.sim.faults().add(Fault::silence().at(RegMapCommand.newMap).onFunction(3).count(3));
    const qint64 start = clock.nowMs();

    EXPECT_EQ(autoTrim(), -1);
    // The pause has to come before the start value 2 in register 517 and the pulse in register
    // 516, and the run command has to be last.
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{kPause, {517, 2}, {516, 36963}, kRun}));
    EXPECT_EQ(map.pulses(), QList<quint16>{36963});
    EXPECT_FALSE(commands->softwarePaused());
    EXPECT_EQ(panel(), "AutoTrim was successful.");
    EXPECT_TRUE(texts().contains("Setting Autotrim..."));
    EXPECT_TRUE(texts().contains("Pulsing transducer..."));
    // The lost poll is passed over; the routine ends on a later one.
    EXPECT_TRUE(texts().contains("Reading Status for AutoTrim, time used: 9s."));
    EXPECT_FALSE(texts().contains("Read AutoTrim status failed."));
    // Polls are 3 s apart, as 500 of them take 1500 s in a test further down, so 9 s is the third
    // poll.
    EXPECT_GE(clock.nowMs() - start, 9000);
    EXPECT_FALSE(GetAutoTrimBitDZero());
}

TEST_F(Procedures, AutoTrimOnModel2NeitherPausesNorPulses)
{
    openMapUnit();
    EXPECT_EQ(autoTrim(2), -1);
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{517, 2}}));
    // The pulse value is built from the status register, so a run without a pulse has no need to
    // read it.
    EXPECT_EQ(reads(RegMapStatus.newMap), 0);
    EXPECT_EQ(panel(), "AutoTrim was successful.");
}

TEST_F(Procedures, AutoTrimFailuresRunTheUnitAgainAndShowTheirMessage)
{
    struct Case {
        const char* name;
        quint16 statusValue;
        quint16 endValue;
        std::optional<Fault> fault;
        QString message;
        QList<QPair<int, int>> writes;
        bool bitDZero;
    };
    // Bit D is bit 13, or 0x2000: the end value 0x0005 lacks it, so that trim fails after a full
    // run. The other rows end with 0x2000 and break one step before the pulse is written. Function
    // 3 is a register read and 6 a single register write, so a fault hits just the one request
    // meant.
    const Case cases[] = {
        {"bit D clear", kPulseBase, 0x0005, {}, "Bit D is 0; ", {kPause, {517, 2}, {516, 36963}, kRun}, true},
        {"start refused", kPulseBase, 0x2000, Fault::exception(4).at(517).onFunction(6), "Set AutoTrim failed.",
         {kPause, {517, 2}, kRun}, false},
        {"pulse read lost", kPulseBase, 0x2000, Fault::silence().at(516).onFunction(3), "Read Pulse data failed.",
         {kPause, {517, 2}, kRun}, false},
        // 30000 + 36863 does not fit a register: refused, never sent as 0.
        {"pulse too big", 30000, 0x2000, {}, "Write 66863 to pulse transducer failed.",
         {kPause, {517, 2}, kRun}, false},
    };
    MapCommandBehaviour& map = openMapUnit();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one unit, so what an earlier one left behind is undone first. A status
        // register still at 36963 after a pulse would give 36963 + 36863 = 73826, which does not
        // fit, and old faults or log entries would spoil the next comparison.
        line.unit->image().setValue(RegMapStatus.newMap, c.statusValue);
        map.setAutoTrimEnd(c.endValue);
        line.sim.faults().clear();
        if (c.fault)
            line.sim.faults().add(*c.fault);
        line.sim.log().clear();

        EXPECT_EQ(autoTrim(), 0);
        EXPECT_EQ(panel(), c.message);
        EXPECT_EQ(ProcedureState::instance().gsAutoTrimMsg, c.message);
        EXPECT_EQ(distinctWrites(), c.writes);
        EXPECT_FALSE(commands->softwarePaused());
        // The first case sets this flag, so the false expected afterwards also shows that a new
        // run clears it.
        EXPECT_EQ(GetAutoTrimBitDZero(), c.bitDZero);
    }
}

TEST_F(Procedures, AutoTrimThatNeverEndsGivesUpAfter500PollsAndRunsTheUnitAgain)
{
    MapCommandBehaviour& map = openMapUnit();
    // With -1 the command register keeps its start value 2, so the trim never looks finished and
    // the poll limit ends it: 500 polls of 3 s make 1500 s. That 2 is also the number in the final
    // text.
    map.setRunReads(-1);
    const qint64 start = clock.nowMs();
    EXPECT_EQ(autoTrim(), 0);
    EXPECT_EQ(reads(RegMapCommand.newMap), 500);
    EXPECT_TRUE(texts().contains("Reading Status for AutoTrim, time used: 1500s."));
    EXPECT_EQ(panel(), "AutoTrim Data = 2");
    EXPECT_EQ(line.writes().last(), kRun);
    EXPECT_GE(clock.nowMs() - start, 1500 * 1000 + 1000);
}

TEST_F(Procedures, AutoTrimWhosePauseFailsStillSendsTheRunCommand)
{
    openMapUnit();
    commands->setIgnoresCommands(true);  // register 113 never shows the pause
    EXPECT_EQ(autoTrim(), 0);
    EXPECT_EQ(panel(), "Transducer should be Paused, but bit F = 0. Pause transducer failed.");
    // Without a confirmed pause the trim must not start. The pause command did go out, though, so
    // the run command has to follow, or a unit that paused after all would stay paused.
    EXPECT_FALSE(line.writes().contains(QPair<int, int>(517, 2)));
    EXPECT_EQ(line.writes().last(), kRun);
    EXPECT_FALSE(commands->softwarePaused());
}

TEST_F(Procedures, AutoTrimWhoseUnpauseFailsReportsIt)
{
    MapCommandBehaviour& map = openMapUnit();
    line.unit->addBehaviour<RefusesRun>();
    EXPECT_EQ(autoTrim(), 0);  // ended well, but the unit stays paused
    EXPECT_EQ(panel(), "Un-pause transducer failed.");
    EXPECT_TRUE(GetTransducerPausedFlag());

    // Now two things go wrong: 0x0001 has bit D clear, and the run command is still refused. The
    // trim's text comes first and the unpause text is added to it, so neither failure hides the
    // other.
    map.setAutoTrimEnd(0x0001);
    line.unit->image().setValue(RegMapStatus.newMap, kPulseBase);
    EXPECT_EQ(autoTrim(), 0);
    EXPECT_EQ(panel(), "Bit D is 0; Un-pause transducer failed.");
}

// ---------------------------------------------------------------------------------------------
// Echo mapping

TEST_F(Procedures, MappingPausesStartsPulsesAndEndsWellOnZero)
{
    openMapUnit();
    // Mapping uses the same two registers as AutoTrim but starts with 8, and a final 0 in the
    // command register means success.
    EXPECT_EQ(mapData(), -1);
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{kPause, {517, 8}, {516, 36963}, kRun}));
    EXPECT_EQ(panel(), "MapData was successful.");
    EXPECT_TRUE(texts().contains("Reading Status for data mapping..."));
    EXPECT_TRUE(texts().contains("Reading Status for data mapping, time used: 9s..."));

    // The log gathers the writes of both runs, so it is emptied to see the second alone. Without
    // pause and pulse the start command is the one write left.
    line.sim.log().clear();
    EXPECT_EQ(mapData(2, false), -1);
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{517, 8}}));
    EXPECT_EQ(panel(), "MapData was successful.");
}

TEST_F(Procedures, MappingEndings)
{
    struct Case {
        const char* name;
        int32_t model;
        quint16 statusValue;
        int runReads;
        quint16 endValue;
        int16_t result;
        QString failureText;  // shown on the way
        QString finalText;
    };
    // In the second row the pulse would be 30000 + 36863 = 66863. AutoTrim fails on that, while
    // mapping goes on and still returns -1. In the last row the command register keeps its start
    // value 8, which is the number in the final text.
    const Case cases[] = {
        // Any other end value fails; the unpause's own texts follow.
        {"ends with 5", 0, kPulseBase, 1, 5, 0, "Mapping failed. MapData = 5.", "UnPause transducer was successful."},
        // A refused pulse write does not stop the mapping.
        {"pulse too big", 0, 30000, 1, 0, -1, "Value 66863 does not fit register 516 (0 to 65535); nothing was sent.",
         "MapData was successful."},
        // TDR: three polls every 10 s, then the failure end: saved text + the unpause's success text.
        {"TDR never ends", 11, kPulseBase, -1, 0, 0, "Reading Status for data mapping, time used: 30s...",
         "Mapping failed. MapData = 8.UnPausing of unit was successful."},
    };
    MapCommandBehaviour& map = openMapUnit();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line.unit->image().setValue(RegMapStatus.newMap, c.statusValue);
        map.setRunReads(c.runReads);
        map.setMappingEnd(c.endValue);
        // texts() gives the history of the panel, so it is emptied for each case; a text from an
        // earlier case could otherwise satisfy the check below.
        status.clear();
        line.sim.log().clear();

        EXPECT_EQ(mapData(c.model), c.result);
        EXPECT_TRUE(texts().contains(c.failureText)) << texts().join(" | ").toStdString();
        EXPECT_EQ(panel(), c.finalText);
        EXPECT_EQ(line.writes().last(), kRun);
        EXPECT_EQ(line.writes().count(QPair<int, int>(516, 0)), 0);
    }
    // These checks read what the last case left in the history and the log, so the TDR row has to
    // stay last in the table.
    EXPECT_TRUE(texts().contains("Reading Status for data mapping, time used: 10s..."));
    EXPECT_TRUE(texts().contains("Reading Status for data mapping, time used: 20s..."));
    EXPECT_EQ(reads(RegMapCommand.newMap), 3);
}

TEST_F(Procedures, MappingFailuresRunTheUnitAgain)
{
    openMapUnit();
    // This fault has no count and also hits the second run. It is cleared before the third, where
    // the mapping itself has to work and just the unpause fails.
    line.sim.faults().add(Fault::exception(4).at(517).onFunction(6));
    EXPECT_EQ(mapData(), 0);
    EXPECT_EQ(distinctWrites(), (QList<QPair<int, int>>{kPause, {517, 8}, kRun}));
    EXPECT_EQ(panel(), "Set MapData failed.UnPause transducer was successful.");

    // The unpause fails too: its failure text alone.
    line.unit->addBehaviour<RefusesRun>();
    EXPECT_EQ(mapData(), 0);
    EXPECT_EQ(panel(), "Un-pause transducer failed.");

    // Ended well, but the unpause failed: no success text, result 0.
    line.sim.faults().clear();
    EXPECT_EQ(mapData(), 0);
    EXPECT_EQ(panel(), "Un-pause transducer failed.");
    EXPECT_FALSE(texts().contains("MapData was successful."));
}

// ---------------------------------------------------------------------------------------------
// Temperature trims

TEST_F(Procedures, TempTrimTenthsWritesTheSignAndMagnitudeOffset)
{
    struct Case {
        const char* name;
        int32_t model;
        quint16 trimRegister;
        quint16 oldTrim;
        quint16 temperature;
        QString entry;
        std::optional<int> written;
        QString text;
        bool result = true;
    };
    // The temperature register holds tenths of a degree plus 2732, so 2972 is 24.0 degrees and the
    // entry 25 gives 250 - 240 = 10. A negative offset sets bit 15 and keeps its size in the lower
    // 15 bits: 2992 is 26.0 degrees and gives 32768 + 10 = 32778. For the TDR model the old trim
    // is removed first: 32773 is -5, the untrimmed reading is 240 + 5 = 245, and 250 - 245 = 5.
    const Case cases[] = {
        {"one degree up", 22, RegTempTrim, 0, 2972, "25", 10, "Temp Trim was successful."},
        // The largest magnitude the 15 bits hold, and one more.
        {"offset of 32767 tenths down", 22, RegTempTrim, 0, 35749, "25", 65535, "Temp Trim was successful."},
        {"offset of 32768 tenths down", 22, RegTempTrim, 0, 35750, "25", std::nullopt,
         "Temp Trim failed. The offset does not fit the trim register.", false},
        {"one degree down", 22, RegTempTrim, 0, 2992, "25.0", 32778, "Temp Trim was successful."},
        {"TDR takes the old trim off", 11, RegGwrTempTrim, 32773, 2972, "25", 5, "Temp Trim was successful."},
        {"already right", 22, RegTempTrim, 7, 2982, "25", std::nullopt, "Temp entered = Temp detected."},
        // 0 degrees is a temperature like any other.
        {"zero degrees", 22, RegTempTrim, 0, 2742, "0", 32778, "Temp Trim was successful."},
    };
    openUnit(test::transmitterImage(kVersion));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The model code decides whether the old trim counts. Model 22 ignores it, which is why
        // the row with an old trim of 7 still finds the temperature already right.
        shell().identity.ModelCode = c.model;
        line.unit->image().setValue(c.trimRegister, c.oldTrim);
        line.unit->image().setValue(RegTemperature, c.temperature);
        line.sim.log().clear();
        prompts.expectInput(c.entry, "Please enter Temperature in Centigrade (between -40 and 80)", "Temp Trim");

        EXPECT_EQ(DoTempTrimTenths(RegTemperature, c.trimRegister, kAskTemperature), c.result);
        QList<QPair<int, int>> expected;
        if (c.written)
            expected.append({c.trimRegister, *c.written});
        EXPECT_EQ(line.writes(), expected);
        EXPECT_EQ(panel(), c.text);
    }
    EXPECT_EQ(prompts.shown().front().defaultText, "21");

    // A temperature passed in is not asked for.
    shell().identity.ModelCode = 11;
    line.unit->image().setValue(RegGwrTempTrim, 32773);
    line.unit->image().setValue(RegTemperature, 2972);
    line.sim.log().clear();
    EXPECT_TRUE(DoTempTrimTenths(RegTemperature, RegGwrTempTrim, 25.0f));
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{RegGwrTempTrim, 5}}));
}

TEST_F(Procedures, TempTrimEntriesThatEndWithoutAWrite)
{
    openUnit(test::transmitterImage(kVersion));
    shell().identity.ModelCode = 22;

    // Cancel.
    prompts.expectInput("");
    // The empty answer stands for Cancel and ends the trim at once, unlike an entry out of range,
    // which gets three tries in all.
    EXPECT_FALSE(DoTempTrimTenths(RegTemperature, RegTempTrim, kAskTemperature));
    EXPECT_EQ(panel(), "Temp Trim is cancelled");

    // Out of range three times.
    for (int i = 0; i < 3; ++i)
        prompts.expectInput("100");
    EXPECT_FALSE(DoTempTrimTenths(RegTemperature, RegTempTrim, kAskTemperature));
    EXPECT_EQ(panel(), "Temp trimmed must be >= -40 and <= 80.");
    EXPECT_FALSE(DoTempTrimTenths(RegTemperature, RegTempTrim, 80.5f));
    EXPECT_EQ(panel(), "Temp trimmed must be >= -40 and <= 80.");
    // A temperature passed in that is no number is out of range too: nothing read or written.
    status.clear();
    // Comparisons with NaN are false, so a check for below -40 or above 80 would let it through.
    EXPECT_FALSE(DoTempTrimTenths(RegTemperature, RegTempTrim, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(panel(), "Temp trimmed must be >= -40 and <= 80.");
    // The log has not been cleared in this test, so this covers the cancelled and refused runs
    // above as well.
    EXPECT_TRUE(line.sim.log().requests().isEmpty());

    // Out of range once, then right.
    line.unit->image().setValue(RegTemperature, 2972);
    prompts.expectInput("-41");
    prompts.expectInput("25");
    EXPECT_TRUE(DoTempTrimTenths(RegTemperature, RegTempTrim, kAskTemperature));
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{RegTempTrim, 10}}));

    // A failed read.
    line.sim.faults().add(Fault::silence().at(RegTemperature).onFunction(3));
    prompts.expectInput("25");
    EXPECT_FALSE(DoTempTrimTenths(RegTemperature, RegTempTrim, kAskTemperature));
    EXPECT_EQ(panel(), "Read Temperature from device failed.");
}

// The typed temperature is the whole entry, "," read as the decimal mark; an entry that is not
// a number is asked again like one out of range and then refused with the range text, nothing
// written. Both trims, the offset (tenths) and the count.
TEST_F(Procedures, TypedTemperatureIsTheWholeEntryOrRefused)
{
    struct Case {
        const char* name;
        bool count;  // DoTempTrim, else DoTempTrimTenths
        QStringList entries;
        QList<QPair<int, int>> writes;
        QString text;
    };
    const QString range = QStringLiteral("Temp trimmed must be >= -40 and <= 80.");
    // 24.5 against a reading of 25.0 is 5 tenths down, stored as 32768 + 5 = 32773. The count
    // moves the other way: half a degree down raises 3360 by 6 to 3366.
    const Case cases[] = {
        {"offset: a letter after the number", false, {"25abc", "25abc", "25abc"}, {}, range},
        {"offset: no number", false, {"abc", "abc", "abc"}, {}, range},
        {"offset: two decimal marks", false, {"24.5.1", "24.5.1", "24.5.1"}, {}, range},
        {"offset: asked again, then right", false, {"abc", "24,5"}, {{RegTempTrim, 32773}}, "Temp Trim was successful."},
        {"offset: comma as decimal mark", false, {"24,5"}, {{RegTempTrim, 32773}}, "Temp Trim was successful."},
        {"count: a letter after the number", true, {"25abc", "25abc", "25abc"}, {}, range},
        {"count: no number", true, {"abc", "abc", "abc"}, {}, range},
        {"count: comma as decimal mark", true, {"24,5"}, {{RegTempTrim, 3366}}, "Temp Trim was successful."},
    };
    openUnit(test::transmitterImage(kVersion));
    shell().identity.ModelCode = 22;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // DoTempTrim needs a count in its valid range, as it would otherwise write the default
        // first and add a write to the log. For the offset, 0 is simply no trim.
        line.unit->image().setValue(RegTempTrim, c.count ? 3360 : 0);
        line.unit->image().setValue(RegTemperature, 2982);  // 25.0 degrees
        line.sim.log().clear();
        for (const QString& entry : c.entries)
            prompts.expectInput(entry, "Please enter Temperature in Centigrade (between -40 and 80)", "Temp Trim");
        const bool done = c.count ? DoTempTrim(RegTemperature, RegTempTrim, -40, 80)
                                  : DoTempTrimTenths(RegTemperature, RegTempTrim, kAskTemperature);
        // Fails when an answer is left over, so it proves that the wrong entries were really asked
        // for again.
        prompts.checkAllUsed();
        EXPECT_EQ(done, !c.writes.isEmpty());
        EXPECT_EQ(line.writes(), c.writes);
        EXPECT_EQ(panel(), c.text);
    }
}

TEST_F(Procedures, TempTrimCountMovesWithTheTemperatureAndStaysInItsRange)
{
    struct Case {
        const char* name;
        quint16 oldCount;
        quint16 temperature;
        QList<QPair<int, int>> writes;
        bool result;
        QString text;
    };
    // The count falls as the entered temperature rises, by 12 for one degree: 3360 - 12 = 3348. A
    // stored count outside 3200 to 3500 is first replaced by the default 3360, hence the two
    // writes in the third row. In the last two rows 2839 is 10.7 degrees, and the 14.3 degrees up
    // to 25 take off 170: 3360 gives 3190 and 3300 gives 3130. Both are refused, and the default
    // is written unless the register already holds it.
    const Case cases[] = {
        {"25 read as 24", 3360, 2972, {{34, 3348}}, true, "Temp Trim was successful."},
        {"lowest valid count kept", 3200, 2992, {{34, 3212}}, true, "Temp Trim was successful."},
        {"invalid count: default first", 3100, 2972, {{34, 3360}, {34, 3348}}, true, "Temp Trim was successful."},
        {"too low from the default", 3360, 2839, {}, false,
         "Temp data written = 3190 which is not between 3200 and 3500."},
        {"too low: default restored", 3300, 2839, {{34, 3360}}, false,
         "Temp data written = 3130 which is not between 3200 and 3500."},
    };
    openUnit(test::transmitterImage(kVersion));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line.unit->image().setValue(RegTempTrim, c.oldCount);
        line.unit->image().setValue(RegTemperature, c.temperature);
        line.sim.log().clear();
        prompts.expectInput("25", "Please enter Temperature in Centigrade (between -40 and 80)", "Temp Trim");
        const qint64 start = clock.nowMs();
        EXPECT_EQ(DoTempTrim(RegTemperature, RegTempTrim, -40, 80), c.result);
        EXPECT_EQ(line.writes(), c.writes);
        EXPECT_EQ(panel(), c.text);
        // Writing the default first brings a wait with it, so this case takes at least 700 ms.
        if (c.oldCount == 3100) {
            EXPECT_GE(clock.nowMs() - start, 700);
        }
    }

    for (int i = 0; i < 3; ++i)
        prompts.expectInput("100", "(between -40 and 80)");
    EXPECT_FALSE(DoTempTrim(RegTemperature, RegTempTrim, -40, 80));
    EXPECT_EQ(panel(), "Temp trimmed must be >= -40 and <= 80.");

    // Here the count register stays silent, not the temperature register, and the trim ends with a
    // text of its own.
    line.sim.faults().add(Fault::silence().at(RegTempTrim).onFunction(3));
    prompts.expectInput("25");
    EXPECT_FALSE(DoTempTrim(RegTemperature, RegTempTrim, -40, 80));
    EXPECT_EQ(panel(), "Read Temperature data from device failed.");
}
