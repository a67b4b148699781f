#include "speedregister.h"

#include <QTimer>

#include <array>

namespace vz::sim {

int SpeedRegisterBehaviour::baudOfIndex(int index)
{
    static constexpr std::array<int, 6> kBauds{1200, 4800, 9600, 19200, 38400, 57600};
    return index >= 0 && index < int(kBauds.size()) ? kBauds[size_t(index)] : 0;
}

Verdict SpeedRegisterBehaviour::onWrite(SimUnit &, quint16 address, quint16 &value)
{
    if (address != m_address)
        return Verdict::proceed();
    const int baud = baudOfIndex(value);
    if (baud == 0)
        return Verdict::exception(3);
    ++m_changes;
    // The echo still leaves at the old speed; the unit changes over once it is out.
    if (m_listener) {
        Listener listener = m_listener;
        QTimer::singleShot(0, [listener, baud] { listener(baud); });
    }
    return Verdict::proceed();
}

} // namespace vz::sim
