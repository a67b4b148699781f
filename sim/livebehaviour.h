#pragma once

#include "behaviour.h"
#include "simunit.h"

#include <QVector>

namespace vz::sim {

// One echo record as the unit reports it: five registers in this order.
struct LiveEcho {
    quint16 start = 0;
    quint16 peak = 0;
    quint16 size = 0;  // first set: amplitude in bits 0 to 13, marks in bits 14 and 15;
                       // second set: amplitude in the low byte, confirmations in the high byte
    quint16 gain = 0;
    quint16 end = 0;

    bool operator==(const LiveEcho &) const = default;
};

// The live measurement of a level transmitter (docs/simulator.md, "Live measurement").
//
// Every function-3 read that covers register 123, the live block of every transmitter model,
// moves the measurement one step on before the reply is made; the image keeps the step for the
// reads that follow. 125 runs to and fro between 123 (4 mA point) and 124 (20 mA point); 126 bit 9,
// the tracking window 139/140 and, by model, level and output follow it. The echo list at 155 and
// 700 holds as many records as register 89 says: the measured echo (size bit 15), a mapped
// obstruction (bit 14; both bits when the surface lies on it), an agitator of changing size, the
// double bounce and noise-floor peaks. Models 1 and 19 measure a second channel (118 between 10
// and 11) with its 11 records at 260 and 805.
//
// Everything follows from the step number and the image, so the n-th read shows step n. A paused
// unit, or one in mapped-data mode, does not measure.
class LiveBehaviour : public Behaviour
{
public:
    static constexpr int kMaxEchoes = 20;
    static constexpr int kSecondSetEchoes = 11;
    static constexpr int kStepsPerSpan = 40;

    // Takes the model's register layout from the image's model code.
    explicit LiveBehaviour(const SimUnit &unit);

    QString name() const override { return QStringLiteral("live"); }
    Verdict onRead(SimUnit &unit, quint16 first, QVector<quint16> &values) override;

    // A unit the behaviour is made for: its image has a live block (register 123) and it is no
    // point-level switch.
    static bool suits(const RegisterImage &image);

    // A behaviour that is not running leaves the image as it is (a still unit).
    void setRunning(bool running) { m_running = running; }
    bool running() const { return m_running; }
    // Steps made so far.
    int steps() const { return m_steps; }

private:
    // One step, as a live-block read makes it (nothing while the unit does not measure).
    void advance(SimUnit &unit);

    // The echo records at `step` of a channel measuring `distance` between the points `from`
    // and `to`: `count` records of the first set, or the 11 of the second.
    static QVector<LiveEcho> echoes(int step, int distance, int from, int to, int count, bool secondSet);

    // A distance that runs to and fro between two points.
    struct Sweep {
        int along = -1;  // position on the way there and back, 0 to 2 x span; -1 before the first step
        quint16 next(quint16 from, quint16 to, quint16 now);
    };

    int m_model = -1;
    bool m_running = true;
    int m_steps = 0;
    Sweep m_sweep;
    Sweep m_sweep2;
};

} // namespace vz::sim
