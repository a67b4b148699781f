/*
 * Serves the vendor functions from a second, inner unit by translating them to functions 3 and 6
 * and restoring the function code in the reply.
 */
#include "linkmodem.h"

#include "pdu.h"

namespace vz::sim {

LinkModemBehaviour::LinkModemBehaviour(RegisterImage image)
    : m_modem(1, std::move(image))
{
}

std::optional<Reply> LinkModemBehaviour::onPdu(SimUnit & /*unit*/, const QByteArray &pdu)
{
    const quint8 function = functionOf(pdu);
    if (function != Read && function != Write)
        return std::nullopt;

    QByteArray plain = pdu;
    plain[0] = static_cast<char>(function == Read ? fc::ReadHolding : fc::WriteSingle);
    const Reply reply = m_modem.process(plain);
    if (reply.isSilent())
        return reply;
    QByteArray out = reply.pdu();
    // An exception 0x83 becomes 0xA3, the same code as a normal read reply.
    out[0] = static_cast<char>(function | (functionOf(out) & fc::ExceptionFlag));
    return Reply::pdu(out);
}

} // namespace vz::sim
