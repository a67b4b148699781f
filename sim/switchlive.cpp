/*
 * Simulates the live readings of a switch by changing the register image as it is read. The
 * constructor settles which registers apply; a read of the switch output then advances a triangle
 * wave, from which the probe reading and the relay bit are derived. The image is updated first and
 * the reply filled from it, so a read shows the measurement it caused.
 */
#include "switchlive.h"

#include "params/RegisterMap.h"

#include <algorithm>
#include <cstdlib>

namespace vz::sim {

namespace {

constexpr int kAcousticKind = 26;
constexpr quint16 kRelayMask = quint16(1u << vz::kRelayOnBit);

// Wraps from 65535 to 0.
quint16 bumped(const RegisterImage &image, quint16 reg)
{
    return quint16(image.value(reg) + 1);
}

} // namespace

SwitchLiveBehaviour::SwitchLiveBehaviour(const SimUnit &unit)
{
    const RegisterImage &image = unit.image();
    const int model = image.modelCode().value_or(int(image.value(vz::RegModelCode)));
    const bool remote = model == 20;
    const int kind = remote ? int(image.value(vz::RegSubModel)) : model;
    m_probeCal = vz::SwitchSensorRegister(vz::RegProbeCal, remote);
    m_onPoint = vz::SwitchSensorRegister(vz::RegSwitchOnPoint, remote && kind != kAcousticKind);
    // The relay starts as the image has it, since between the two switch points the previous state
    // is what counts.
    m_relay = (image.value(vz::RegRelayBits) & kRelayMask) != 0;
}

void SwitchLiveBehaviour::measure(RegisterImage &image)
{
    ++m_steps;
    if (m_along < 0)
        m_along = std::clamp(int(image.value(vz::RegSwitchPercent)), 0, kFullScale);
    // The position runs over 0 to 1999 and its second half is folded back: 990 goes to 1015, which
    // reads as 985.
    m_along = (m_along + kStep) % (2 * kFullScale);
    const int tenths = m_along <= kFullScale ? m_along : 2 * kFullScale - m_along;
    image.setValue(vz::RegSwitchPercent, quint16(tenths));

    const int span = std::abs(int(image.value(vz::RegHighPoint)) - int(image.value(vz::RegLowPoint)));
    const int probeCal = image.value(m_probeCal);
    // With ProbeCal 5000, a span of 2000 and 250 tenths, the reading is 5000 - 500 = 4500.
    image.setValue(vz::RegLiveDistance, quint16(std::clamp(probeCal - span * tenths / kFullScale, 0, 65535)));

    // Without a span the percentages would divide by zero, so the relay keeps its state.
    if (span > 0) {
        // The points as percentages, the way the program shows them: (ProbeCal - point) / span.
        const double percent = tenths / 10.0;
        const double on = (probeCal - int(image.value(m_onPoint))) * 100.0 / span;
        const double off = (probeCal - int(image.value(quint16(m_onPoint + 1)))) * 100.0 / span;
        // With ProbeCal 5000 and span 2000, an on point of 3400 is 80 % and an off point of 4600
        // is 20 %: the relay closes from 80 % up, opens from 20 % down and holds in between. The
        // other branch mirrors this for an on point below the off point.
        if (on >= off) {
            if (percent >= on)
                m_relay = true;
            else if (percent <= off)
                m_relay = false;
        } else {
            if (percent <= on)
                m_relay = true;
            else if (percent >= off)
                m_relay = false;
        }
    }
    const quint16 relays = image.value(vz::RegRelayBits);
    image.setValue(vz::RegRelayBits, m_relay ? quint16(relays | kRelayMask) : quint16(relays & ~kRelayMask));
}

Verdict SwitchLiveBehaviour::onRead(SimUnit &unit, quint16 first, QVector<quint16> &values)
{
    RegisterImage &image = unit.image();
    const qsizetype count = values.size();
    const bool measures = covers(first, count, vz::RegSwitchPercent);
    const bool counts = covers(first, count, vz::RegSwitchMeasureCount);
    if (!measures && !counts)
        return Verdict::proceed();
    if (measures && m_running)
        measure(image);
    if (counts)
        image.setValue(vz::RegSwitchMeasureCount, bumped(image, vz::RegSwitchMeasureCount));
    // Registers 125 and 126 are refreshed here too, but reading them alone returns earlier and
    // measures nothing.
    for (const quint16 reg : {vz::RegSwitchPercent, vz::RegLiveDistance, vz::RegRelayBits, vz::RegSwitchMeasureCount}) {
        if (covers(first, count, reg))
            values[reg - first] = image.value(reg);
    }
    return Verdict::proceed();
}

Verdict SwitchLiveBehaviour::onWrite(SimUnit &unit, quint16 address, quint16 &value)
{
    RegisterImage &image = unit.image();
    if (address == m_onPoint || address == m_onPoint + 1)
        image.setValue(vz::RegSwitchChangeCount, bumped(image, vz::RegSwitchChangeCount));
    else if (address == vz::RegLowLevel)
        image.setValue(vz::RegLowPoint, value);
    else if (address == vz::RegHiLevel)
        image.setValue(vz::RegHighPoint, value);
    return Verdict::proceed();
}

} // namespace vz::sim
