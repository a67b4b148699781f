#pragma once

#include "behaviour.h"
#include "simunit.h"

namespace vz::sim {

// The live block of a point-level switch (models 20 to 26); see docs/simulator.md, "Switch live
// block".
//
// Every function-3 read that covers register 122 makes one measurement: the switch output in
// 122 (tenths of a percent) runs to and fro between 0 and 1000, 25 a step, starting where the
// image stands; the probe reading in 125 is ProbeCal (28, or 428 on a remote unit) less that
// share of the span |124 - 123|; bit 9 of 126 (the relay) follows the switch points (35 and
// 36, or 435 and 436 on a remote unit other than kind 26) as percentages of the span, with
// their hysteresis. Every read that covers 143 adds 1 to it. A write of either switch point
// adds 1 to 135; a write of 12 or 13 (the span) is mirrored into 123 or 124.
class SwitchLiveBehaviour : public Behaviour
{
public:
    static constexpr int kStep = 25;        // tenths of a percent a measurement (chosen)
    static constexpr int kFullScale = 1000;

    // Takes the switch kind and whether the unit is remote from the image (model 20: remote,
    // its kind in register 6).
    explicit SwitchLiveBehaviour(const SimUnit &unit);

    QString name() const override { return QStringLiteral("switch-live"); }
    Verdict onRead(SimUnit &unit, quint16 first, QVector<quint16> &values) override;
    Verdict onWrite(SimUnit &unit, quint16 address, quint16 &value) override;

    // A unit that is not running keeps its image (devsim --still); counts 135 and 143 still rise.
    void setRunning(bool running) { m_running = running; }
    int steps() const { return m_steps; }

    quint16 onPointRegister() const { return m_onPoint; }
    quint16 probeCalRegister() const { return m_probeCal; }

private:
    void measure(RegisterImage &image);

    quint16 m_onPoint = 35;
    quint16 m_probeCal = 28;
    bool m_running = true;
    int m_steps = 0;
    int m_along = -1;  // position on the way up and down, 0 to 2 x kFullScale; -1 before the first step
    bool m_relay = false;
};

} // namespace vz::sim
