/*
 * Simulates a moving level measurement by rewriting the unit's register image on reads of the live
 * block. onRead calls advance, which makes one step: a Sweep gives the new distance, the level,
 * output, relay and window registers are derived from it, and echoes builds the echo list around
 * it. The step is written to the image first, and the registers it covers are then copied into the
 * reply, so both show the same step. Between reads the object keeps just the step count and one
 * sweep position per channel; end points and echo count are read from the image again at each
 * step.
 */
#include "livebehaviour.h"

#include "unitvariant.h"

#include "params/RegisterMap.h"

#include <algorithm>
#include <cstdlib>

namespace vz::sim {

namespace {

// Registers of the live block and the echo list beyond those of params/RegisterMap.h.
constexpr quint16 kRegHighPoint = 124;     // distance of the 20 mA point (123: the 4 mA point)
constexpr quint16 kRegDistance = 125;      // the measured distance
constexpr quint16 kRegRelays = 126;        // bit 9: relay 1 on
constexpr quint16 kRelay1 = quint16(1u << 9);
constexpr quint16 kRegWindowStart = 139;   // tracking window
constexpr quint16 kRegWindowEnd = 140;
constexpr quint16 kRegEchoCount = 89;      // how many echoes the unit reports
constexpr quint16 kRegLow2 = 10;           // second channel: 4 mA point
constexpr quint16 kRegHi2 = 11;            // second channel: 20 mA point
constexpr quint16 kRegDistance2 = 118;     // second channel: the measured distance

constexpr int kWindowHalf = 200;
constexpr quint16 kGain = 187;             // the gain in use in the images (register 130)
constexpr quint16 kMeasuredMark = 0x8000;  // size bit 15: the echo the unit measures
constexpr quint16 kMappedMark = 0x4000;    // size bit 14: an echo in the unit's echo map
// Also the clearance within which an obstruction or agitator gets no record of its own next to the
// surface echo.
constexpr int kMerge = 150;                // echoes nearer than this are one echo
constexpr int kFirstSetRecords = LiveBehaviour::kMaxEchoes;

// Amplitudes, in the units' size counts (102.4 to the volt), changing step by step.
constexpr int kMeasured = 150;
constexpr int kWobble[8] = {0, 4, 7, 4, 0, -4, -7, -4};
constexpr int kObstruction = 60;
constexpr int kObstructionSway[12] = {0, 8, 16, 24, 16, 8, 0, -8, -16, -24, -16, -8};
constexpr int kAgitator[8] = {25, 50, 90, 120, 90, 50, 25, 10};
constexpr int kSecondSetMeasured = 130;
constexpr int kFixedConfirmations = 3;

// Where a model keeps the values that follow the measured distance, as its memory map and image
// place them (0: it has none there).
struct Layout {
    quint16 level = 0;    // how far the distance lies from the 4 mA point
    quint16 output = 0;   // output 1 in microamps
    bool secondChannel = false;
    quint16 level2 = 0;
    quint16 output2 = 0;
};

// The braces fill level, output, secondChannel, level2 and output2 in that order, so model 7 has
// an output at 130 but no level. A model without a case gets all zeros: its distance, window,
// relay and echoes still move, but no level or output is written.
Layout layoutOf(int model)
{
    switch (model) {
    case 0:
    case 2:
    case 3:
    case 4:
    case 11:
        return {127, 128};
    case 1:
        return {127, 128, true, 121, 119};
    case 19:
        return {127, 128, true, 120, 119};
    case 7:
        return {0, 130};
    case 8:
        return {120, 130};  // the head over the 4 mA point, and the output
    default:
        return {};
    }
}

// Clamps instead of wrapping: a window start of 100 - 200 becomes 0, where a bare cast would give
// 65436.
quint16 word(int value)
{
    return quint16(std::clamp(value, 0, 65535));
}

// A 32-bit integer hash (the "lowbias32" mixer): the noise floor's peaks, the same on every
// machine for the same step.
quint32 mix(quint32 x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Slot and kind are packed into one number, so `what` must stay below 8 to keep the draws apart:
// slot 2 with kind 3 gives 19. The second set mixes in a further constant and so gets peaks of its
// own.
quint32 noise(int step, int slot, int what, bool secondSet)
{
    return mix(quint32(step) * 0x9E3779B9U ^ mix(quint32(slot * 8 + what) + (secondSet ? 0x51ED27U : 0U)));
}

// The second set runs three steps ahead in the wobble, so the channels do not swell together: step
// 1 gives 154 for the first and 130 for the second.
int measuredAmplitude(int step, bool secondSet)
{
    return secondSet ? kSecondSetMeasured + kWobble[(step + 3) % 8] : kMeasured + kWobble[step % 8];
}

// Half the span is added before dividing, to round to the nearest microamp. From 1000 to 5000, a
// distance of 2000 is a quarter of the way: 8000, or 16000 when reversed. A zero span counts as no
// share, which avoids the division by zero.
quint16 outputMicroamps(int from, int to, int distance, bool reversed)
{
    const int span = std::abs(to - from);
    const int share = span == 0 ? 0 : int((16000LL * std::abs(distance - from) + span / 2) / span);
    return quint16(reversed ? 20000 - share : 4000 + share);
}

// A paused unit, or one in mapped-data mode, does not measure.
bool measuring(const RegisterImage &image)
{
    const quint16 command = image.value(vz::RegCommand);
    if (command == vz::CmdPause || command == vz::CmdPauseForTable || command == vz::CmdMappedData)
        return false;
    // The pause bit counts only if the image holds the status register; otherwise the command
    // register alone decides.
    return !(image.isSet(vz::RegPauseStatus) && (image.value(vz::RegPauseStatus) & (1u << vz::kPauseStatusPausedBit)));
}

// The registers a step writes.
bool owns(quint16 address, const Layout &layout)
{
    auto inSet = [address](quint16 base, int records) {
        return address >= base && address < base + records * vz::kEchoRegisters;
    };
    if (inSet(vz::RegEchoBase, kFirstSetRecords) || inSet(vz::RegEchoBaseVer2, kFirstSetRecords))
        return true;
    // This list has to match what advance writes. A register written there but left out here would
    // reach the client one step late, because onRead would not refresh it in the reply.
    if (address == kRegDistance || address == kRegRelays || address == kRegWindowStart || address == kRegWindowEnd)
        return true;
    // Address 0 in the layout means "none", so without the first test register 0 would count as a
    // level register on model 7.
    if (address != 0 && (address == layout.level || address == layout.output))
        return true;
    if (!layout.secondChannel)
        return false;
    return inSet(vz::RegEchoBase + vz::kEchoSecondPartOffset, LiveBehaviour::kSecondSetEchoes)
           || inSet(vz::RegEchoBaseVer2 + vz::kEchoSecondPartOffset, LiveBehaviour::kSecondSetEchoes)
           || address == kRegDistance2 || address == layout.level2 || address == layout.output2;
}

} // namespace

// The model is fixed here; a later change of the image's model code does not move the level and
// output registers.
LiveBehaviour::LiveBehaviour(const SimUnit &unit)
    : m_model(unit.image().modelCode().value_or(int(unit.image().value(vz::RegModelCode))))
{
}

// Models 20 to 26 are turned down even with a live block. Models unknown to layoutOf are accepted
// and simply have no level or output.
bool LiveBehaviour::suits(const RegisterImage &image)
{
    const int model = image.modelCode().value_or(int(image.value(vz::RegModelCode)));
    return image.isSet(vz::RegLiveBlock) && (model < 20 || model > 26);
}

// `along` counts the way there and back, and its second half is folded to run backwards. From 1000
// to 5000 a step is 100: at 3950 the distance is 4950, the next position 4050 folds to 3950, and
// the distance is 4950 again on the way back.
quint16 LiveBehaviour::Sweep::next(quint16 from, quint16 to, quint16 now)
{
    const int span = std::abs(int(to) - int(from));
    if (span == 0)
        return from;
    // The first step starts from the distance already in the image, so the reading moves on from
    // there; one beyond the span is held at the far end.
    if (along < 0)
        along = std::min(std::abs(int(now) - int(from)), span);
    // Spans under 40 still move by 1. The remainder also brings the position back into range when
    // the end points have moved closer together since the last step.
    along = (along + std::max(1, span / kStepsPerSpan)) % (2 * span);
    const int offset = along <= span ? along : 2 * span - along;
    return quint16(to > from ? from + offset : from - offset);
}

// The measured echo is always record one, whatever its distance; the others follow by start. With
// points 1000 and 5000 the obstruction lies at 1600, the agitator at 3200, noise starts at 500 and
// the reach is 7000.
QVector<LiveEcho> LiveBehaviour::echoes(int step, int distance, int from, int to, int count, bool secondSet)
{
    count = std::clamp(count, 0, secondSet ? kSecondSetEchoes : kMaxEchoes);
    QVector<LiveEcho> list;
    if (count == 0)
        return list;
    const int top = std::min(from, to);
    const int span = std::abs(to - from);
    const int noiseFrom = std::max(100, top / 2);
    const int reach = std::max(std::max(from, to) + span / 2, noiseFrom + 1000);  // the farthest the unit looks

    // The two sets pack the word differently: the first drops the confirmations, the second drops
    // the marks, so a mapped obstruction cannot be told apart there.
    auto sizeWord = [secondSet](int amplitude, quint16 marks, int confirmations) {
        if (secondSet)
            return quint16((std::clamp(confirmations, 0, 255) << 8) | std::clamp(amplitude, 0, 255));
        return quint16(marks | std::clamp(amplitude, 0, 0x3FFF));
    };
    auto echoAt = [](int peak, int before, int after, quint16 size) {
        return LiveEcho{word(std::max(11, peak - before)), word(peak), size, kGain, word(peak + after)};
    };

    struct Other {
        LiveEcho echo;
        int amplitude;
    };
    QVector<Other> others;
    const int amplitude = measuredAmplitude(step, secondSet);
    quint16 marks = kMeasuredMark;
    if (span > 0) {
        // Fixed obstructions are seen above the surface only; one at the surface is part of it.
        const int obstruction = top + span * 15 / 100;
        const int obstructionSize = kObstruction + kObstructionSway[step % 12];
        if (std::abs(obstruction - distance) < kMerge)
            marks |= kMappedMark;
        else if (obstruction < distance)
            others.append({echoAt(obstruction, 45, 45, sizeWord(obstructionSize, kMappedMark, kFixedConfirmations)),
                           obstructionSize});
        const int agitator = top + span * 55 / 100;
        const int agitatorSize = kAgitator[step % 8];
        if (agitator + kMerge <= distance)
            others.append({echoAt(agitator, 80, 80, sizeWord(agitatorSize, 0, kFixedConfirmations)), agitatorSize});
    }
    // The surface seen twice, at a third of its strength. With a reach of 7000 it shows up to a
    // distance of 3470.
    if (2 * distance + 60 <= reach)
        others.append({echoAt(2 * distance, 50, 60, sizeWord(amplitude / 3, 0, kFixedConfirmations)), amplitude / 3});

    // The largest echoes first when the list is short, then the noise floor's peaks.
    std::stable_sort(others.begin(), others.end(), [](const Other &a, const Other &b) { return a.amplitude > b.amplitude; });
    // One place is kept for the measured echo; count is at least 1 here, so the new size cannot be
    // negative.
    if (others.size() > count - 1)
        others.resize(count - 1);
    for (int slot = int(others.size()); slot < count - 1; ++slot) {
        // The reach is at least 1000 past noiseFrom, so the divisor is never zero.
        const int peak = noiseFrom + int(noise(step, slot, 0, secondSet) % quint32(reach - noiseFrom + 1));
        const int size = 8 + int(noise(step, slot, 1, secondSet) % 20);
        const int before = 20 + int(noise(step, slot, 2, secondSet) % 40);
        const int after = 20 + int(noise(step, slot, 3, secondSet) % 40);
        others.append({echoAt(peak, before, after, sizeWord(size, 0, 0)), size});
    }
    std::stable_sort(others.begin(), others.end(), [](const Other &a, const Other &b) { return a.echo.start < b.echo.start; });

    // The step number serves as the confirmation count, growing by one per step up to 255.
    list.append(echoAt(distance, 50, 60, sizeWord(amplitude, marks, std::min(step, 255))));
    for (const Other &o : std::as_const(others))
        list.append(o.echo);
    return list;
}

// A unit that does not measure returns before the count goes up, so it resumes with the very next
// step. The distance comes first because everything below is derived from it.
void LiveBehaviour::advance(SimUnit &unit)
{
    RegisterImage &image = unit.image();
    if (!measuring(image))
        return;
    ++m_steps;
    const Layout layout = layoutOf(m_model);
    const bool reversed = image.value(vz::RegAnalogMode.on(usesOldMap(image))) == 1;
    // Records past the end of the list are written as zeros. Without that, lowering register 89
    // from 10 to 4 would leave six old echoes behind.
    auto writeSet = [&image](quint16 base, const QVector<LiveEcho> &list, int records) {
        for (int k = 0; k < records; ++k) {
            const LiveEcho e = k < list.size() ? list[k] : LiveEcho{};
            const quint16 at = quint16(base + k * vz::kEchoRegisters);
            image.setValue(at, e.start);
            image.setValue(at + 1, e.peak);
            image.setValue(at + 2, e.size);
            image.setValue(at + 3, e.gain);
            image.setValue(at + 4, e.end);
        }
    };

    const quint16 from = image.value(vz::RegLiveBlock);
    const quint16 to = image.value(kRegHighPoint);
    const quint16 distance = m_sweep.next(from, to, image.value(kRegDistance));
    image.setValue(kRegDistance, distance);
    // The midpoint belongs to the upper half: between 1000 and 5000 the relay is on from 3000
    // onwards. Just its own bit changes in the register.
    const bool upperHalf = std::abs(int(distance) - int(to)) <= std::abs(int(distance) - int(from));
    const quint16 relays = image.value(kRegRelays);
    image.setValue(kRegRelays, upperHalf ? quint16(relays | kRelay1) : quint16(relays & ~kRelay1));
    image.setValue(kRegWindowStart, word(distance - kWindowHalf));
    image.setValue(kRegWindowEnd, word(distance + kWindowHalf));
    if (layout.level)
        image.setValue(layout.level, word(std::abs(int(from) - int(distance))));
    if (layout.output)
        image.setValue(layout.output, outputMicroamps(from, to, distance, reversed));
    const QVector<LiveEcho> list = echoes(m_steps, distance, from, to, image.value(kRegEchoCount), false);
    writeSet(vz::RegEchoBase, list, kFirstSetRecords);
    writeSet(vz::RegEchoBaseVer2, list, kFirstSetRecords);

    if (!layout.secondChannel)
        return;
    const quint16 from2 = image.value(kRegLow2);
    const quint16 to2 = image.value(kRegHi2);
    const quint16 distance2 = m_sweep2.next(from2, to2, image.value(kRegDistance2));
    image.setValue(kRegDistance2, distance2);
    // No test for address 0 is needed, since both two-channel layouts name a level and an output
    // register.
    image.setValue(layout.level2, word(std::abs(int(from2) - int(distance2))));
    image.setValue(layout.output2, outputMicroamps(from2, to2, distance2, reversed));
    const QVector<LiveEcho> list2 = echoes(m_steps, distance2, from2, to2, kSecondSetEchoes, true);
    writeSet(vz::RegEchoBase + vz::kEchoSecondPartOffset, list2, kSecondSetEchoes);
    writeSet(vz::RegEchoBaseVer2 + vz::kEchoSecondPartOffset, list2, kSecondSetEchoes);
}

Verdict LiveBehaviour::onRead(SimUnit &unit, quint16 first, QVector<quint16> &values)
{
    if (!m_running || !covers(first, values.size(), vz::RegLiveBlock))
        return Verdict::proceed();
    advance(unit);
    const Layout layout = layoutOf(m_model);
    // Registers outside the step keep the value they came in with. While the unit is paused the
    // step writes nothing, and this copies the standing image values.
    for (int k = 0; k < values.size(); ++k) {
        const quint16 address = quint16(first + k);
        if (owns(address, layout))
            values[k] = unit.image().value(address);
    }
    return Verdict::proceed();
}

} // namespace vz::sim
