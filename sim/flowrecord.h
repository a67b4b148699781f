#pragma once

#include "behaviour.h"
#include "simunit.h"

#include <QDateTime>

#include <functional>
#include <optional>

namespace vz::sim {

// The clock and the RTC RAM record of the open-channel flow transmitter (model 8); see
// docs/simulator.md, "Flow transmitter clock and totalisers".
//
// Reads of 2531 to 2534 show the clock as plain binary bytes: 2531 minutes (high byte) and
// seconds, 2532 day and hours, 2533 month, 2534 the year's last two digits. Reads of the record
// (2563 to 2578) show the start of the current minute as the record's time, the flow in force
// then (PrevFlow), the flow now (NewFlow), the resettable and master totalisers, which grow by
// the flow for every second between reads, and the measured distance of register 125 (CDist).
// Flows count tenths of a litre per second, totals tenths of a litre. Unless a test sets it, the
// flow is the unit's own: its flow percentage (121, hundredths) of Flow Max (2015/2016, tenths
// of a litre per second), or 12345 when the image has no Flow Max.
//
// The totals are also registers: 2547 to 2554 the resettable, 2555 to 2562 the master
// totaliser, 64 bits each, most significant word first; a write replaces one word (eight zero
// writes clear a totaliser). The clock can be set: writes to 2500 to 2506 (BCD; 2500 seconds,
// 2501 minutes, 2502 hours, 2503 day, 2504 month, 2506 year) are taken into the running clock
// by the store command 8458 in register 100 while register 101 holds the ready value (the unit
// is unlocked); the parts not written since the last store keep the clock's own. The store
// locks the unit again (101 := 0) and lets it run (100 := 0).
class FlowRecordBehaviour : public Behaviour
{
public:
    using Clock = std::function<QDateTime()>;

    static constexpr quint32 kDefaultFlow = 12345;          // 1234.5 L/s, 1.2345 m3/s (chosen)
    static constexpr quint64 kDefaultTotal = 1000000;       // 100000.0 L (chosen)
    static constexpr quint64 kDefaultMasterTotal = 25000000; // 2500000.0 L (chosen)

    // The unit's clock; the host's local time when none is given.
    explicit FlowRecordBehaviour(Clock clock = {});

    QString name() const override { return QStringLiteral("flow-record"); }
    Verdict onRead(SimUnit &unit, quint16 first, QVector<quint16> &values) override;
    Verdict onWrite(SimUnit &unit, quint16 address, quint16 &value) override;

    void setFlow(quint32 tenthsOfLitrePerSecond) { m_setFlow = tenthsOfLitrePerSecond; }
    // The flow the unit shows now.
    quint32 flow(const RegisterImage &image) const;
    void setTotals(quint64 resettable, quint64 master);
    quint64 totaliserRst() const { return m_rst; }
    quint64 totaliserMst() const { return m_mst; }
    // A unit that is not running keeps its totals (devsim --still); the clock still goes on.
    void setRunning(bool running) { m_running = running; }

    // The 16 record registers for the given moment and values, as the unit lays them out.
    static QVector<quint16> recordWords(const QDateTime &recordTime, quint32 prevFlow, quint32 newFlow, quint64 rst,
                                        quint64 mst, quint16 cDist);
    // The 4 clock registers for a moment.
    static QVector<quint16> clockWords(const QDateTime &now);
    // The unit's clock now: the clock given, moved by what the clock writes set.
    QDateTime now() const;

private:
    // Totals grow by the flow for the time since the last record read; the record's minute and
    // its flow move on at a new minute.
    void advance(const QDateTime &now, quint32 flow);

    Clock m_clock;
    std::optional<quint32> m_setFlow;
    quint32 m_prevFlow = 0;
    quint64 m_rst = kDefaultTotal;
    quint64 m_mst = kDefaultMasterTotal;
    double m_carry = 0;  // growth below a tenth of a litre, kept for the next read
    QDateTime m_last;
    QDateTime m_recordMinute;
    bool m_running = true;
    qint64 m_clockOffsetMs = 0;  // set clock minus the given clock
    quint8 m_clockWritten = 0;   // bit k: 2500 + k written since the last store
};

} // namespace vz::sim
