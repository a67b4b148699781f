#pragma once

#include "behaviour.h"
#include "simunit.h"

namespace vz::sim {

// The linearisation table of a level transmitter.
//
// While the unit is paused for a table write (register 100 holding 768, or 256), writing the
// table unlock code to register 101 unlocks the table: 101 then reads the ready value. The write
// area 155 to 218 holds plain registers (points 0 to 30 as level and percentage, the full-scale
// value x 10 in 217 and 218). The store command (8448 to register 100) copies the write area
// into the read-back area 4096 to 4159, when the table is unlocked, and locks it again (101
// reads 0).
//
// The flow transmitter keeps its flow maximum in the plain registers 2015 (high word) and 2016
// beside the table, and reads it back apart from the write area.
//
// Test switches: a unit that never becomes ready, a read-back of the write area (or, while the
// unit is paused for a table write, of the flow maximum) with one word corrupted, and read-backs
// of the write area left without a reply.
class TableBehaviour : public Behaviour
{
public:
    static constexpr quint16 kWriteFirst = 155;
    static constexpr quint16 kWriteLast = 218;
    static constexpr quint16 kReadBackFirst = 4096;
    static constexpr quint16 kFlowMaxFirst = 2015;
    static constexpr quint16 kFlowMaxLast = 2016;
    // A register that setCorruptWord takes: the write area or the flow maximum.
    static bool corruptible(quint16 reg)
    {
        return (reg >= kWriteFirst && reg <= kWriteLast) || reg == kFlowMaxFirst || reg == kFlowMaxLast;
    }

    QString name() const override { return QStringLiteral("table"); }
    Verdict onRead(SimUnit &unit, quint16 first, QVector<quint16> &values) override;
    Verdict onWrite(SimUnit &unit, quint16 address, quint16 &value) override;

    // The unlock never brings the ready value.
    void setNeverReady(bool never) { m_neverReady = never; }
    // The next `times` reads covering `address` (155 to 218; or 2015, 2016 while paused for a
    // table write) show it with its lowest bit inverted (times < 0: every read).
    void setCorruptWord(quint16 address, int times = 1)
    {
        m_corruptAddress = address;
        m_corruptTimes = times;
    }
    // The next `times` reads that cover the write area get no reply (times < 0: every read).
    void setReadBackFails(int times) { m_failingReads = times; }

    int stores() const { return m_stores; }

private:
    bool m_neverReady = false;
    quint16 m_corruptAddress = 0;
    int m_corruptTimes = 0;
    int m_failingReads = 0;
    int m_stores = 0;
};

} // namespace vz::sim
