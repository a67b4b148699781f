#pragma once

#include "behaviour.h"

#include <functional>

namespace vz::sim {

// The unit's serial speed register (66, or 29 on the old register map): a write of a speed
// index 0 to 5 (1200, 4800, 9600, 19200, 38400, 57600 baud) is stored and echoed, and the unit
// then talks at that speed: the listener hears the new speed after the echo has been made.
// Other values are refused with exception 03 and change nothing.
class SpeedRegisterBehaviour : public Behaviour
{
public:
    using Listener = std::function<void(int baud)>;
    SpeedRegisterBehaviour(quint16 address, Listener listener) : m_address(address), m_listener(std::move(listener)) {}

    QString name() const override { return QStringLiteral("speed-register"); }
    Verdict onWrite(SimUnit &unit, quint16 address, quint16 &value) override;

    // The speed of an index; 0 for an index without one.
    static int baudOfIndex(int index);
    // Speed changes taken so far.
    int changes() const { return m_changes; }

private:
    quint16 m_address;
    Listener m_listener;
    int m_changes = 0;
};

} // namespace vz::sim
