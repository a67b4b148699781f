/*
 * Answers service requests ahead of a unit's plain register handling. A nullopt from onPdu passes
 * the request on, while a Reply, silent or not, ends it. The gateway keeps its module registers in
 * a map apart from the unit's image; the communication type register stays in the image and is
 * only gated by line speed, through onRead and onWrite.
 */
#include "servicebehaviours.h"

#include "pdu.h"

#include "params/RegisterMap.h"

namespace vz::sim {

std::optional<Reply> FieldIdBehaviour::onPdu(SimUnit &unit, const QByteArray &pdu)
{
    // Only a read of exactly this one register is taken; a block read that spans it is passed on.
    if (pdu.size() != 5 || functionOf(pdu) != fc::ReadHolding || wordAt(pdu, 1) != RegFieldId || wordAt(pdu, 3) != 1)
        return std::nullopt;
    // An image without the status register counts as not calibrating.
    const bool calMode = unit.image().exists(RegPauseStatus)
                         && (unit.image().value(RegPauseStatus) & (1u << kPauseStatusCalibrationBit)) != 0;
    if (!calMode)
        return Reply::silence();
    return Reply::pdu(readReplyPdu({quint16(unit.address())}));
}

std::optional<Reply> SerialNumberWriteBehaviour::onPdu(SimUnit &unit, const QByteArray &pdu)
{
    if (pdu.size() != 5 || functionOf(pdu) != kFunction)
        return std::nullopt;
    if (wordAt(pdu, 1) != kRegister)
        return Reply::exception(kFunction, 0x02);
    const quint16 value = wordAt(pdu, 3);
    // Goes straight into the image, so no onWrite hook sees this write.
    unit.image().setValue(kRegister, value);
    m_written.append(value);
    return Reply::pdu(pdu);
}

GatewayBehaviour::GatewayBehaviour(std::function<int()> lineSpeed, bool oldMap)
    : m_lineSpeed(std::move(lineSpeed))
    , m_commTypeRegister(RegCommType.on(oldMap))
{
    // A module fresh from its box: factory settings, running (chosen).
    m_registers = {{RegGwSciSpeed, 3},
                   {RegGwFbInSscSize, 0},
                   {RegGwFbInSciSize, 0},
                   {RegGwSciInConfig, 0},
                   {RegGwModuleMode, kGwModuleModeValue}};
}

quint16 GatewayBehaviour::moduleRegister(quint16 address) const
{
    const auto it = m_registers.find(address);
    return it == m_registers.end() ? 0 : it->second;
}

bool GatewayBehaviour::speedFits(int wanted)
{
    // A missing callback counts as speed 0, which fits any wanted speed. A mismatch is counted, so
    // callers first check that the request concerns them.
    const int speed = m_lineSpeed ? m_lineSpeed() : 0;
    if (speed == 0 || speed == wanted)
        return true;
    ++m_wrongSpeed;
    return false;
}

std::optional<Reply> GatewayBehaviour::onPdu(SimUnit & /*unit*/, const QByteArray &pdu)
{
    if (pdu.size() != 5)
        return std::nullopt;
    const quint8 function = functionOf(pdu);
    const quint16 address = wordAt(pdu, 1);
    const auto it = m_registers.find(address);
    if (it == m_registers.end() || (function != fc::ReadHolding && function != fc::WriteSingle))
        return std::nullopt;
    if (!speedFits(kModuleSpeed))
        return Reply::silence();
    if (function == fc::ReadHolding) {
        if (wordAt(pdu, 3) != 1)
            return Reply::exception(fc::ReadHolding, exc::IllegalValue);
        return Reply::pdu(readReplyPdu({it->second}));
    }
    // The module mode is the module's own report; a write of it is echoed and ignored.
    if (address != kModuleModeRegister)
        it->second = wordAt(pdu, 3);
    return Reply::pdu(pdu);
}

Verdict GatewayBehaviour::onRead(SimUnit & /*unit*/, quint16 first, QVector<quint16> &values)
{
    // One gated register silences the whole read: with register 65, a read of 60 to 69 at 57600
    // baud gets no reply.
    if (covers(first, values.size(), m_commTypeRegister) && !speedFits(kCommTypeSpeed))
        return Verdict::silence();
    return Verdict::proceed();
}

Verdict GatewayBehaviour::onWrite(SimUnit & /*unit*/, quint16 address, quint16 & /*value*/)
{
    if (address == m_commTypeRegister && !speedFits(kCommTypeSpeed))
        return Verdict::silence();
    return Verdict::proceed();
}

} // namespace vz::sim
