// The live measurement: each read of the live block moves the distance, the relay bit, the
// tracking window and the echo lists one step on; a still unit keeps its image.

#include "livebehaviour.h"
#include "pdu.h"
#include "registerimage.h"
#include "simulator.h"
#include "simtestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

using namespace vz::sim;
using vz::sim::test::readRegisters;

namespace {

// Register numbers. 123 and 124 hold the distances for 4 mA and 20 mA; either may be the larger. A
// read that covers 123 is what moves the measurement on, so tests can look at other registers
// without disturbing it.
constexpr quint16 kLow = 123;
constexpr quint16 kHigh = 124;
constexpr quint16 kDistance = 125;
constexpr quint16 kRelays = 126;
constexpr quint16 kEchoCount = 89;

// Cuts register words into echoes of five words: start, peak, size, gain and end. A tail of fewer
// than five words is dropped, so 100 words give 20 echoes and 55 give 11.
QVector<LiveEcho> records(const QVector<quint16> &words)
{
    QVector<LiveEcho> out;
    for (qsizetype k = 0; k + 4 < words.size(); k += 5)
        out.append({words[k], words[k + 1], words[k + 2], words[k + 3], words[k + 4]});
    return out;
}

// A failed load is reported without stopping, since a fatal assertion cannot be used in a function
// that returns a value. The test then goes on with an empty image.
RegisterImage model(int code)
{
    QString error;
    const auto image = RegisterImage::loadModel(RegisterImage::defaultImageDir(), code, &error);
    EXPECT_TRUE(image) << error.toStdString();
    return image.value_or(RegisterImage());
}

} // namespace

namespace vz::sim {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// LiveEcho and not in the unnamed one above. The size is printed in hex because its top bits are
// marks.
void PrintTo(const LiveEcho &e, std::ostream *os)
{
    *os << "{" << e.start << ", " << e.peak << ", 0x" << std::hex << e.size << std::dec << ", " << e.gain << ", " << e.end << "}";
}
} // namespace vz::sim

TEST(LiveMeasurement, FirstReadOfModel0MovesTheDistanceAndWhatFollowsIt)
{
    SimUnit unit(1, model(0));
    unit.addBehaviour<LiveBehaviour>(unit);
    // Taken before the first read, so registers not overwritten below are expected to stay as the
    // model has them.
    QVector<quint16> expected = unit.image().values(123, 21);
    // 125 moves one fortieth of the span (5500 / 40 = 137) towards the 20 mA point.
    expected[125 - 123] = 2563;
    expected[127 - 123] = 3437;   // level: 6000 - 2563
    // 16000 x 3437 / 5500 is 9998.5 and a little more, so the sum 13998.5 rounds up to 13999.
    expected[128 - 123] = 13999;  // 4000 + 16000 x 3437 / 5500 microamps
    // The tracking window lies 200 to either side of the distance: 2363 and 2763.
    expected[139 - 123] = 2363;
    expected[140 - 123] = 2763;
    // The reply already carries the new values, so the step is taken before the registers are read
    // out.
    EXPECT_EQ(unit.process(readRequestPdu(123, 21)).pdu(), readReplyPdu(expected));
    EXPECT_EQ(unit.image().value(kDistance), 2563) << "the image keeps the step for the reads that follow";
    EXPECT_EQ(readRegisters(unit, 125, 1), QVector<quint16>{2563}) << "a read of the distance alone does not cover 123";
    // Index 2 is register 125. The second step gives 2563 - 137 = 2426, which also shows that the
    // read of 125 alone took no step.
    EXPECT_EQ(readRegisters(unit, 123, 4)[2], 2426) << "the tank view's read of four registers is a live-block read too";
}

TEST(LiveMeasurement, DistanceSweepsBetweenThePointsWithRelayAndWindowFollowing)
{
    struct Case {
        quint16 from, to, start;
        // Steps go towards `to` first: with 500 to 6000 the distance rises, 2700 + 137 = 2837. A
        // span of 20 divided by 40 gives 0 in whole numbers, so the step is raised to 1 and 1010
        // becomes 1011.
        quint16 first;  // the distance the first read shows
    } const cases[] = {
        {6000, 500, 2700, 2563},  // the usual way round: the 4 mA point is the far one
        {500, 6000, 2700, 2837},  // points the other way round
        {1000, 1020, 1010, 1011}, // a span below 40 moves one unit a step
        {4000, 4000, 2500, 4000}, // no span: the distance sits on the points
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to << " from " << c.start);
        RegisterImage image = model(0);
        image.setValue(kLow, c.from);
        image.setValue(kHigh, c.to);
        image.setValue(kDistance, c.start);
        // Two other relay bits are set beforehand, to show that only bit 9 is changed.
        image.setValue(kRelays, 0x0005);
        SimUnit unit(1, image);
        unit.addBehaviour<LiveBehaviour>(unit);

        const int lo = std::min(c.from, c.to), hi = std::max(c.from, c.to);
        // The same rule as the behaviour's, written out again so that the expected reach does not
        // depend on what the reads return.
        const int stepSize = std::max(1, (hi - lo) / LiveBehaviour::kStepsPerSpan);
        int nearest = 65535, farthest = 0, previous = c.start, turns = 0, direction = 0;
        // A sweep takes about 40 steps, so 200 reads reach both ends and turn more than once,
        // whatever the starting point.
        for (int n = 1; n <= 200; ++n) {
            const QVector<quint16> block = readRegisters(unit, 123, 21);
            const int d = block[kDistance - 123];
            if (n == 1) {
                EXPECT_EQ(d, c.first);
            }
            ASSERT_GE(d, lo) << "read " << n;
            ASSERT_LE(d, hi) << "read " << n;
            // Bit 9 is on while the distance is at least as near to the 20 mA point as to the 4 mA
            // one. Equality counts as on: with both points at 4000 the expected word is 0x0205.
            const bool upperHalf = std::abs(d - c.to) <= std::abs(d - c.from);
            EXPECT_EQ(block[kRelays - 123], upperHalf ? 0x0205 : 0x0005) << "read " << n << ", distance " << d;
            EXPECT_EQ(block[139 - 123], std::max(0, d - 200));
            EXPECT_EQ(block[140 - 123], d + 200);
            EXPECT_EQ(block[127 - 123], std::abs(c.from - d)) << "level";
            // A read without movement gives 0 and leaves `direction` alone, so a pause at an end
            // is not taken for a turn.
            const int sign = d > previous ? 1 : d < previous ? -1 : 0;
            if (sign != 0 && direction != 0 && sign != direction)
                ++turns;
            if (sign != 0)
                direction = sign;
            nearest = std::min(nearest, d);
            farthest = std::max(farthest, d);
            previous = d;
        }
        // With no span there is no sweep, so the checks on reach and turns do not apply.
        if (lo == hi)
            continue;
        // Strictly less than a step is all that can be asked, as the steps need not land exactly
        // on a point. 5500 is not a multiple of 137.
        EXPECT_LT(nearest, lo + stepSize) << "it comes within a step of the near point";
        EXPECT_GT(farthest, hi - stepSize) << "and of the far one";
        EXPECT_GE(turns, 2) << "and turns back at both";
    }
}

TEST(LiveMeasurement, EchoListHoldsAsManyEchoesAsRegister89Says)
{
    struct Case {
        quint16 count;
        int listed;
    } const cases[] = {{10, 10}, {20, 20}, {3, 3}, {1, 1}, {0, 0}, {25, 20}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "register 89 = " << c.count);
        SimUnit unit(1, model(0));
        unit.addBehaviour<LiveBehaviour>(unit);
        // A single write is answered by its own request, so the same PDU serves as both.
        EXPECT_EQ(unit.process(writeRequestPdu(kEchoCount, c.count)).pdu(), writeRequestPdu(kEchoCount, c.count));
        // Four steps bring the sway in the measured echo's size back to 0, so the plain 150 can be
        // expected below.
        for (int n = 0; n < 4; ++n)
            readRegisters(unit, 123, 21);
        const int d = unit.image().value(kDistance);
        const QVector<LiveEcho> list = records(readRegisters(unit, 155, 100));
        ASSERT_EQ(list.size(), 20);
        for (int k = 0; k < 20; ++k) {
            // Unlisted places are all zero, so a start above 10 tells a listed echo from an empty
            // one.
            if (k < c.listed)
                EXPECT_GT(list[k].start, 10) << "echo " << k + 1 << " is listed";
            else
                EXPECT_EQ(list[k], LiveEcho{}) << "echo " << k + 1 << " is beyond the count";
        }
        if (c.listed > 0) {
            EXPECT_EQ(list[0], (LiveEcho{quint16(d - 50), quint16(d), quint16(0x8000 | 150), 187, quint16(d + 60)}))
                << "echo 1 is the measured echo, marked by bit 15 (150 + the step's sway, 0 at step 4)";
        }
        EXPECT_EQ(readRegisters(unit, 700, 100), readRegisters(unit, 155, 100)) << "the Ver2 map's list is the same";
        EXPECT_EQ(readRegisters(unit, 260, 55), QVector<quint16>(55, 0)) << "model 0 has no second set";
    }
}

TEST(LiveMeasurement, ShortListKeepsTheLargestEchoesInOrderOfDistance)
{
    // Step 1 of model 0: the distance 2563 lies below the mapped obstruction at 1325 (15 % of
    // the span under the 20 mA point; size 60 + 8), the agitator at 3525 is under the surface,
    // the double bounce lies at 5126 (size 154 / 3).
    const LiveEcho measured{2513, 2563, 0x8000 | 154, 187, 2623};
    // Bit 14 marks an echo that belongs to a mapped obstruction. The peak is 500 + 0.15 x 5500 =
    // 1325.
    const LiveEcho obstruction{1280, 1325, 0x4000 | 68, 187, 1370};
    const LiveEcho bounce{5076, 5126, 51, 187, 5186};
    struct Case {
        quint16 count;
        QVector<LiveEcho> list;
    } const cases[] = {
        {3, {measured, obstruction, bounce}},
        {2, {measured, obstruction}},
        {1, {measured}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "register 89 = " << c.count);
        RegisterImage image = model(0);
        // Set before the first step, so the list is built with this count from the start.
        image.setValue(kEchoCount, c.count);
        SimUnit unit(1, image);
        unit.addBehaviour<LiveBehaviour>(unit);
        readRegisters(unit, 123, 21);
        QVector<LiveEcho> list = records(readRegisters(unit, 155, 15));
        // Three records are read whatever the count, so those beyond it are cut off before
        // comparing.
        list.resize(c.count);
        EXPECT_EQ(list, c.list);
    }
}

TEST(LiveMeasurement, MarkBitsAndFalseEchoesFollowTheLevel)
{
    RegisterImage image = model(0);
    // The full count leaves room for noise peaks as well, which a shorter list would drop in
    // favour of larger echoes.
    image.setValue(kEchoCount, 20);
    SimUnit unit(1, image);
    auto &live = unit.addBehaviour<LiveBehaviour>(unit);
    constexpr int kObstruction = 1325;
    constexpr int kAgitator = 3525;
    int orange = 0, pink = 0, agitatorSeen = 0;
    QList<int> obstructionSizes, agitatorSizes;
    for (int n = 1; n <= 160; ++n) {
        readRegisters(unit, 123, 21);
        // One step per round although there are two reads: the one from 155 does not cover 123 and
        // so describes the same step.
        ASSERT_EQ(live.steps(), n);
        const int d = unit.image().value(kDistance);
        const QVector<LiveEcho> list = records(readRegisters(unit, 155, 100));
        // Within 150 of the obstruction the two echoes merge: echo 1 carries both marks, 0xC000,
        // and the obstruction has no record of its own. At step 9 the distance is 2700 - 9 x 137 =
        // 1467, which is 142 away and so still merged.
        const bool onObstruction = std::abs(d - kObstruction) < 150;
        EXPECT_EQ(list[0].size & 0xC000, onObstruction ? 0xC000 : 0x8000) << "step " << n << ", distance " << d;
        orange += onObstruction;
        int obstructions = 0;
        for (int k = 1; k < 20; ++k) {
            const LiveEcho &e = list[k];
            ASSERT_GT(e.start, 10) << "step " << n << ": twenty echoes listed";
            EXPECT_EQ(e.size & 0x8000, 0) << "only echo 1 is the measured echo";
            EXPECT_LE(e.start, e.peak);
            EXPECT_LT(e.peak, e.end);
            // Sorting starts with the second echo, because the measured one stands first wherever
            // it lies.
            if (k > 1) {
                EXPECT_LE(list[k - 1].start, e.start) << "the others in order of distance";
            }
            if (e.peak == kObstruction && (e.size & 0x4000)) {
                ++obstructions;
                obstructionSizes.append(e.size & 0x3FFF);
            } else if (e.peak == kAgitator && e.end - e.start == 160) {
                ++agitatorSeen;
                agitatorSizes.append(e.size);
            } else if (e.peak != 2 * d) {
                EXPECT_LT(e.size, 28) << "noise peaks stay under the 0.4 V threshold line and carry no marks";
            }
        }
        // The obstruction has a record only while the surface is beyond it; once the level covers
        // it, it is gone from the list.
        EXPECT_EQ(obstructions, !onObstruction && kObstruction < d ? 1 : 0) << "step " << n << ", distance " << d;
        pink += obstructions;
    }
    EXPECT_GT(orange, 0);
    EXPECT_GT(pink, 0);
    EXPECT_GT(agitatorSeen, 0) << "the agitator shows while the level is below it";
    // Finds the first pair of neighbours that differ, so it is true unless all sizes in the list
    // are equal.
    const auto changes = [](const QList<int> &sizes) {
        return std::adjacent_find(sizes.begin(), sizes.end(), std::not_equal_to<>()) != sizes.end();
    };
    EXPECT_TRUE(changes(obstructionSizes));
    EXPECT_TRUE(changes(agitatorSizes));
    // The bounds lie 24 to either side of the base size 60.
    EXPECT_TRUE(std::all_of(obstructionSizes.begin(), obstructionSizes.end(), [](int s) { return s >= 36 && s <= 84; }));
}

TEST(LiveMeasurement, ModelsWithTwoChannelsFillTheSecondSet)
{
    struct Case {
        int model;
        // Register of the second level, which differs between the two models.
        quint16 level2;
        int distance2, level2Value, output2;  // after the first read
    } const cases[] = {
        {1, 121, 2550, 950, 11600},   // Low 2 3500, Hi 2 1500, from 2600: 50 a step
        {19, 120, 2878, 2622, 12562}, // Low 2 5500, Hi 2 600, from 3000: 122 a step
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.model);
        SimUnit unit(1, model(c.model));
        unit.addBehaviour<LiveBehaviour>(unit);
        // Covers 117 to 143 and with it 123, so this one read steps both channels.
        const QVector<quint16> block = readRegisters(unit, 117, 27);
        EXPECT_EQ(block[118 - 117], c.distance2);
        EXPECT_EQ(block[c.level2 - 117], c.level2Value);
        EXPECT_EQ(block[119 - 117], c.output2);

        const QVector<LiveEcho> second = records(readRegisters(unit, 260, 55));
        ASSERT_EQ(second.size(), 11);
        const quint16 d2 = quint16(c.distance2);
        // Unlike in the first list, the size word is split here: 0x0182 is step 1 above an
        // amplitude of 130.
        EXPECT_EQ(second[0], (LiveEcho{quint16(d2 - 50), d2, quint16(0x0100 | 130), 187, quint16(d2 + 60)}))
            << "amplitude 130 in the low byte, seen for 1 step in the high byte";
        for (int k = 1; k < 11; ++k) {
            EXPECT_GT(second[k].start, 10) << "record " << k + 1;
            EXPECT_LE(second[k].size & 0xFF, 255);
        }
        EXPECT_EQ(readRegisters(unit, 805, 55), readRegisters(unit, 260, 55)) << "and again for the Ver2 map";

        // The second channel sweeps between Low 2 and Hi 2; its echo counts its steps.
        const int lo = std::min(unit.image().value(10), unit.image().value(11));
        const int hi = std::max(unit.image().value(10), unit.image().value(11));
        // Starts at 2 because the first step was taken above, so `n` equals the number of steps so
        // far. Ending at 120 keeps the count well within its byte.
        for (int n = 2; n <= 120; ++n) {
            const int d = readRegisters(unit, 117, 27)[118 - 117];
            ASSERT_GE(d, lo);
            ASSERT_LE(d, hi);
            // 262 is the size word of the first record, 260 + 2; the count is in its high byte.
            EXPECT_EQ(readRegisters(unit, 262, 1)[0] >> 8, n);
        }
    }
}

TEST(LiveMeasurement, StillUnitsKeepTheirImage)
{
    Simulator sim;
    SimUnit *transmitter = sim.bus().addUnit(1, model(0));
    // A copy, not a reference, so it still holds the starting values after the unit has been read.
    const RegisterImage image = transmitter->image();
    const QByteArray block = readRequestPdu(123, 21);
    const QByteArray still = readReplyPdu(image.values(123, 21));
    EXPECT_FALSE(sim.live());
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(sim.bus().process(1, block).pdu(), still) << "live is off by default";
    EXPECT_EQ(transmitter->image().values(155, 100), image.values(155, 100));

    sim.setLive(true);
    SimUnit *later = sim.bus().addUnit(2, model(19));
    SimUnit *switchUnit = sim.bus().addUnit(3, model(22));
    // Unit 1 was added before setLive(), so this shows that switching on reaches units already on
    // the bus.
    EXPECT_NE(sim.bus().process(1, block).pdu(), still);
    EXPECT_EQ(transmitter->image().value(kDistance), 2563);
    sim.bus().process(2, readRequestPdu(117, 27));
    EXPECT_EQ(later->image().value(kDistance), 2563) << "a unit added after setLive measures too";
    const QVector<quint16> switchBlock = switchUnit->image().values(121, 33);
    sim.bus().process(3, readRequestPdu(121, 33));
    EXPECT_EQ(switchUnit->image().values(121, 33), switchBlock) << "switches have no live measurement";
    EXPECT_TRUE(switchUnit->behaviours().empty());

    // A paused unit, or one in mapped-data mode, measures nothing.
    for (const quint16 command : {quint16(256), quint16(768), quint16(16)}) {
        sim.bus().process(1, writeRequestPdu(100, command));
        // Taken after the command is written, and from 123 on, so the command register itself
        // plays no part in the comparison.
        const QVector<quint16> before = transmitter->image().values(123, 100);
        sim.bus().process(1, block);
        EXPECT_EQ(transmitter->image().values(123, 100), before) << "command " << command;
    }
    // The last command has to be cleared first, or it would hold the unit still and hide whether
    // bit 15 of register 113 does.
    sim.bus().process(1, writeRequestPdu(100, 0));
    sim.bus().process(1, writeRequestPdu(113, 0x8000));
    sim.bus().process(1, block);
    // Still the value of the first live step, as none of the reads since has moved it.
    EXPECT_EQ(transmitter->image().value(kDistance), 2563) << "113 bit 15: paused";
    sim.bus().process(1, writeRequestPdu(113, 0));
    sim.bus().process(1, block);
    // 2563 - 137 = 2426: the measurement resumes where it stood, and the reads made while it was
    // paused are not caught up.
    EXPECT_EQ(transmitter->image().value(kDistance), 2426);

    sim.setLive(false);
    // Switching off freezes the last measured values; the unit does not go back to its starting
    // image.
    const QVector<quint16> now = transmitter->image().values(123, 21);
    EXPECT_EQ(sim.bus().process(1, block).pdu(), readReplyPdu(now)) << "switched off again: the unit stands still";
}
