#pragma once

#include "behaviour.h"
#include "simunit.h"

namespace vz::sim {

// The remote link modem in front of the instruments. It shares its unit address
// (1) with the instrument behind it and keeps registers of its own, which the
// program reads and writes with the vendor functions 0xA3 and 0xA6, laid out like
// functions 3 and 6. The plain functions go on to the unit as usual.
//
// The modem's registers follow the same rules as a unit's (count 1 to 125,
// registers that do not exist give exception 02). An exception reply carries the
// function code with bit 7 set, which 0xA3 and 0xA6 already have.
class LinkModemBehaviour : public Behaviour
{
public:
    static constexpr quint8 Read = 0xA3;
    static constexpr quint8 Write = 0xA6;

    explicit LinkModemBehaviour(RegisterImage image);

    QString name() const override { return QStringLiteral("link-modem"); }
    std::optional<Reply> onPdu(SimUnit &unit, const QByteArray &pdu) override;

    // The modem as a unit of its own: its image, and behaviours of its own if a test needs them.
    SimUnit &modem() { return m_modem; }
    RegisterImage &image() { return m_modem.image(); }

private:
    SimUnit m_modem;
};

} // namespace vz::sim
