#pragma once

#include "behaviour.h"
#include "simunit.h"

#include <functional>
#include <map>

namespace vz::sim {

// The field-unit probe: register 20502 answers (with the unit's address) only while the unit
// is in calibration mode, bit 13 of register 113; otherwise the read gets no reply at all.
class FieldIdBehaviour : public Behaviour
{
public:
    QString name() const override { return QStringLiteral("field-id"); }
    std::optional<Reply> onPdu(SimUnit &unit, const QByteArray &pdu) override;
};

// A fieldbus gateway module on the transmitter's serial line. The module's registers (20494,
// 24581, 24583, 24600 and the module mode 20481) answer only while the line runs at 57600
// baud, the transmitter's communication type register (65, or 27 on the old map) only at
// 19200; at another speed the request gets no reply. The speed comes from `lineSpeed`; 0 (no
// pty, a TCP line) lets every request through.
class GatewayBehaviour : public Behaviour
{
public:
    static constexpr int kModuleSpeed = 57600;
    static constexpr int kCommTypeSpeed = 19200;

    GatewayBehaviour(std::function<int()> lineSpeed, bool oldMap);

    QString name() const override { return QStringLiteral("gateway"); }
    std::optional<Reply> onPdu(SimUnit &unit, const QByteArray &pdu) override;
    Verdict onRead(SimUnit &unit, quint16 first, QVector<quint16> &values) override;
    Verdict onWrite(SimUnit &unit, quint16 address, quint16 &value) override;

    // The module mode the module reports (1 when it runs as commissioned).
    void setModuleMode(quint16 mode) { m_registers[kModuleModeRegister] = mode; }
    quint16 moduleRegister(quint16 address) const;
    // Requests left unanswered because the line ran at the wrong speed.
    int wrongSpeedRequests() const { return m_wrongSpeed; }

private:
    static constexpr quint16 kModuleModeRegister = 20481;
    bool speedFits(int wanted);

    std::function<int()> m_lineSpeed;
    quint16 m_commTypeRegister;
    std::map<quint16, quint16> m_registers;
    int m_wrongSpeed = 0;
};

// The serial-number write of the factory: vendor function 200 to register 2 stores the value
// there and is echoed like a function-6 write; another register gets exception 02. devsim gives
// it to unit 1 (the program always sends it there).
class SerialNumberWriteBehaviour : public Behaviour
{
public:
    static constexpr quint8 kFunction = 200;
    static constexpr quint16 kRegister = 2;

    QString name() const override { return QStringLiteral("serial-number-write"); }
    std::optional<Reply> onPdu(SimUnit &unit, const QByteArray &pdu) override;
    // Values written, in order.
    const QVector<quint16> &written() const { return m_written; }

private:
    QVector<quint16> m_written;
};

} // namespace vz::sim
