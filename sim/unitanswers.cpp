/*
 * Lets a simulated unit clamp writes to one register and take in whole programming records. Each
 * onPdu answers the requests it recognises and returns nullopt for the others. Call addTo before
 * records are sent, since it also sets their length in the RTU framing.
 */
#include "unitanswers.h"

#include "pdu.h"
#include "simulator.h"

#include <algorithm>

namespace vz::sim {

LimitedRegisterBehaviour::LimitedRegisterBehaviour(quint16 address, quint16 low, quint16 high)
    : m_address(address)
    , m_low(low)
    , m_high(high)
{
}

std::optional<Reply> LimitedRegisterBehaviour::onPdu(SimUnit &unit, const QByteArray &pdu)
{
    if (functionOf(pdu) != fc::WriteSingle || pdu.size() != 5 || wordAt(pdu, 1) != m_address)
        return std::nullopt;
    if (!unit.image().exists(m_address))
        return Reply::exception(fc::WriteSingle, exc::IllegalAddress);
    // With limits 10 to 50, a written 80 is stored and echoed as 50; std::clamp needs low not
    // above high.
    const quint16 taken = std::clamp(wordAt(pdu, 3), m_low, m_high);
    unit.image().setValue(m_address, taken);
    return Reply::pdu(writeRequestPdu(m_address, taken));
}

std::optional<Reply> ProgrammingRecordBehaviour::onPdu(SimUnit & /*unit*/, const QByteArray &pdu)
{
    if (functionOf(pdu) != kFunction)
        return std::nullopt;
    // 518 - 3 leaves 515 bytes: function, two address bytes and 512 of data.
    if (pdu.size() != kRecordBytes - 3)  // without unit and CRC
        return Reply::exception(kFunction, exc::IllegalValue);
    m_records.append(pdu);
    return Reply::pdu(pdu.left(3));
}

ProgrammingRecordBehaviour &ProgrammingRecordBehaviour::addTo(Simulator &sim)
{
    SimUnit *unit = sim.bus().unit(kUnit);
    if (!unit)
        unit = sim.bus().addUnit(kUnit, RegisterImage{});
    sim.rtuShape().setRequestLength(kFunction, kRecordBytes);
    return unit->addBehaviour<ProgrammingRecordBehaviour>();
}

} // namespace vz::sim
