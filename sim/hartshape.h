#pragma once

#include "frameshape.h"

namespace vz::sim {

namespace hart {
constexpr quint8 Preamble = 0xFF;
constexpr quint8 MasterShortFrame = 0x02; // delimiter of a short frame from the master
constexpr quint8 DeviceShortFrame = 0x06; // delimiter of the field device's short-frame reply
constexpr quint8 ReadRegisters = 131;     // data: first register, count (16 bits each, high byte first)
constexpr quint8 WriteRegister = 134;     // data: register, value

// Response codes (the first status byte) of refused requests.
constexpr quint8 InvalidSelection = 2;
constexpr quint8 ParameterTooLarge = 3;
constexpr quint8 TooFewDataBytes = 5;
constexpr quint8 DeviceSpecificError = 6;
constexpr quint8 CommandNotImplemented = 64;

// The response code that stands for a Modbus exception code of the unit.
quint8 responseCodeFor(quint8 modbusException, quint8 command);
} // namespace hart

// XOR of `bytes` from the first delimiter (2 or 6) on; from the start when there is none.
// Over a whole frame without its check byte this is the check byte.
quint8 hartCheckByte(QByteArrayView bytes);

// HART short frames on a serial line, carrying register reads and writes:
//   request  FF.. 02 ADDR CMD 04 REG_HI REG_LO (COUNT | VALUE)_HI _LO CHECK
//   reply    FF.. 06 ADDR CMD BC RC DS DATA.. CHECK
// The address byte is the unit address itself. Command 131 (read) is decoded as
// function 3 and command 134 (write) as function 6, so units, behaviours and faults
// work on the same PDUs as on RTU. The reply's byte count covers the two status
// bytes (response code RC, device status DS) and the data: a read carries the
// register values, a write echoes register and value. A refused request gets a
// non-zero response code and no data.
class HartShape : public FrameShape
{
public:
    // Preamble bytes a request needs at least: one alone does not let the modem settle.
    static constexpr int MinPreamble = 2;

    QString name() const override { return QStringLiteral("hart"); }
    Measure measure(QByteArrayView bytes) const override;
    bool intact(QByteArrayView frame) const override;
    bool decode(QByteArrayView frame, Request &request) const override;
    QByteArray encode(const Request &request, const QByteArray &replyPdu) const override;

    // Preamble bytes in front of each reply (default 5).
    void setReplyPreamble(int bytes) { m_replyPreamble = qBound(0, bytes, 20); }
    int replyPreamble() const { return m_replyPreamble; }

private:
    int m_replyPreamble = 5;
};

} // namespace vz::sim
