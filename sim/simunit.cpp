/*
 * Turns one request PDU into one reply. Behaviours are asked in the order they were added, and the
 * first to return a reply from onPdu settles the request. Otherwise functions 3 and 6 work on the
 * register image, with the onRead and onWrite hooks able to alter values, refuse, stay silent or
 * end the round early.
 */
#include "simunit.h"

#include "pdu.h"

namespace vz::sim {

Reply Reply::exception(quint8 function, quint8 code)
{
    return Reply::pdu(exceptionPdu(function, code));
}

SimUnit::SimUnit(quint8 address, RegisterImage image)
    : m_address(address)
    , m_image(std::move(image))
{
}

Reply SimUnit::process(const QByteArray &pdu)
{
    for (const auto &b : m_behaviours) {
        if (auto taken = b->onPdu(*this, pdu))
            return *taken;
    }
    switch (functionOf(pdu)) {
    case fc::ReadHolding:
        return read(pdu);
    case fc::WriteSingle:
        return write(pdu);
    default:
        return Reply::exception(functionOf(pdu), exc::IllegalFunction);
    }
}

Reply SimUnit::read(const QByteArray &pdu)
{
    if (pdu.size() != 5)
        return Reply::exception(fc::ReadHolding, exc::IllegalValue);
    const quint16 first = wordAt(pdu, 1);
    const quint16 count = wordAt(pdu, 3);
    // Checked before the addresses, so a bad count gets exception 03 even where registers are
    // missing.
    if (count < 1 || count > m_maxReadCount)
        return Reply::exception(fc::ReadHolding, exc::IllegalValue);
    // The range may end exactly at the top: first 65535 passes with count 1 (65536) and is refused
    // with count 2 (65537).
    if (uint(first) + count > 0x10000 || !m_image.allExist(first, count))
        return Reply::exception(fc::ReadHolding, exc::IllegalAddress);

    // Hooks edit this local list, so their changes reach the reply without being stored by this
    // method.
    QVector<quint16> values = m_image.values(first, count);
    for (const auto &b : m_behaviours) {
        const Verdict v = b->onRead(*this, first, values);
        if (v.kind == Verdict::Kind::Exception)
            return Reply::exception(fc::ReadHolding, v.code);
        if (v.kind == Verdict::Kind::Silence)
            return Reply::silence();
        if (v.kind == Verdict::Kind::Done)
            break;
    }
    if (values.size() != count) // a behaviour must not change the count
        return Reply::exception(fc::ReadHolding, exc::DeviceFailure);
    return Reply::pdu(readReplyPdu(values));
}

Reply SimUnit::write(const QByteArray &pdu)
{
    if (pdu.size() != 5)
        return Reply::exception(fc::WriteSingle, exc::IllegalValue);
    const quint16 address = wordAt(pdu, 1);
    quint16 value = wordAt(pdu, 3);
    if (!m_image.exists(address))
        return Reply::exception(fc::WriteSingle, exc::IllegalAddress);

    // Done skips both the later hooks and the store, yet the write is still echoed.
    bool store = true;
    for (const auto &b : m_behaviours) {
        const Verdict v = b->onWrite(*this, address, value);
        if (v.kind == Verdict::Kind::Exception)
            return Reply::exception(fc::WriteSingle, v.code);
        if (v.kind == Verdict::Kind::Silence)
            return Reply::silence();
        if (v.kind == Verdict::Kind::Done) {
            store = false;
            break;
        }
    }
    // A hook may have changed the value through its reference; the image gets the changed one, the
    // echo the one requested.
    if (store)
        m_image.storeWrite(address, value);
    return Reply::pdu(pdu);
}

} // namespace vz::sim
