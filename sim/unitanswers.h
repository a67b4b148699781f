#pragma once

#include "behaviour.h"
#include "simunit.h"

#include <QList>

namespace vz::sim {

class Simulator;

// A register whose unit keeps a written value within its own limits: a value below `low` is
// taken as `low`, one above `high` as `high`, and the write reply echoes the value the unit
// took, not the one sent (as instruments do that clamp an entry to their range).
class LimitedRegisterBehaviour : public Behaviour
{
public:
    LimitedRegisterBehaviour(quint16 address, quint16 low, quint16 high);

    QString name() const override { return QStringLiteral("limited-register"); }
    std::optional<Reply> onPdu(SimUnit &unit, const QByteArray &pdu) override;

private:
    quint16 m_address;
    quint16 m_low;
    quint16 m_high;
};

// The unit that takes firmware programming records: every record, whatever device ID the
// instrument has, is addressed to unit 253 with function 0x67 and carries a 16-bit address, 512
// data bytes and the CRC (518 bytes on the wire). Each record is kept and acknowledged with a
// 6-byte reply: unit, function, the record's two address bytes, CRC.
class ProgrammingRecordBehaviour : public Behaviour
{
public:
    static constexpr quint8 kUnit = 253;
    static constexpr quint8 kFunction = 0x67;
    static constexpr int kRecordBytes = 518;  // on the wire, unit and CRC included

    QString name() const override { return QStringLiteral("programming-records"); }
    std::optional<Reply> onPdu(SimUnit &unit, const QByteArray &pdu) override;

    // The records received, oldest first: their PDUs (function, address, data).
    const QList<QByteArray> &records() const { return m_records; }

    // Puts the programming unit on the simulator's bus and lets the RTU framing take a record
    // as soon as its 518 bytes are in.
    static ProgrammingRecordBehaviour &addTo(Simulator &sim);

private:
    QList<QByteArray> m_records;
};

} // namespace vz::sim
