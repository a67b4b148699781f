/*
 * Compares the port's current settings text with the one last lent to detect changes made
 * elsewhere.
 */
#include "platform/ports/KeptPortSettings.h"

namespace vz {

bool KeptPortSettings::replace(CommPort* port, const QString& text)
{
    if (!port)
        return false;
    const QString before = port->settings();
    // Lending 19200 and then 4800 over 9600 still keeps 9600.
    if (port != port_ || kept_.isEmpty() || before != lent_) {
        port_ = port;
        kept_ = before;
    }
    const bool ok = port->setSettings(text);
    // Read back, since a refused text leaves the previous settings in force.
    lent_ = port->settings();
    return ok;
}

void KeptPortSettings::restore()
{
    if (port_ && !kept_.isEmpty() && port_->settings() == lent_)
        port_->setSettings(kept_);
    port_ = nullptr;
    kept_.clear();
    lent_.clear();
}

}  // namespace vz
