#pragma once

#include "behaviour.h"
#include "simunit.h"

#include <QList>

namespace vz::sim {

// The mapping command register of a level transmitter (517, or 350 on the old register map)
// and its mapping status register (516 / 362).
//
// Writing 2 starts AutoTrim, 8 echo mapping: the register reads back the start value while the
// routine runs, for `runReads` reads of it, and then the end value (AutoTrim: 0x2000, bit D
// set; mapping: 0). runReads -1 makes a routine that never ends. Writing 4 (sensor reset) is
// counted. Writes to the status register (the "pulse", its value + 36863) are stored and
// recorded.
class MapCommandBehaviour : public Behaviour
{
public:
    static constexpr quint16 kAutoTrimDone = 0x2000;

    explicit MapCommandBehaviour(bool oldMap = false);

    QString name() const override { return QStringLiteral("map-command"); }
    Verdict onRead(SimUnit &unit, quint16 first, QVector<quint16> &values) override;
    Verdict onWrite(SimUnit &unit, quint16 address, quint16 &value) override;

    void setRunReads(int reads) { m_runReads = reads; }
    void setAutoTrimEnd(quint16 value) { m_autoTrimEnd = value; }
    void setMappingEnd(quint16 value) { m_mappingEnd = value; }

    quint16 commandRegister() const { return m_command; }
    quint16 statusRegister() const { return m_status; }
    // Values written to the status register, oldest first.
    const QList<quint16> &pulses() const { return m_pulses; }
    int sensorResets() const { return m_sensorResets; }
    bool running() const { return m_running != 0; }

private:
    quint16 m_command;
    quint16 m_status;
    int m_runReads = 2;
    quint16 m_autoTrimEnd = kAutoTrimDone;
    quint16 m_mappingEnd = 0;
    quint16 m_running = 0;  // start value of the routine in progress, 0 for none
    int m_readsLeft = 0;
    QList<quint16> m_pulses;
    int m_sensorResets = 0;
};

} // namespace vz::sim
