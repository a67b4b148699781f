#pragma once

// The user's own line settings of the main serial port, kept while a window lends the port
// other ones (a fixed speed for a logger or a gateway module) and put back when it is done, so
// that the main window never stores the lent settings as the user's "Settings".

#include "platform/ports/CommPort.h"

#include <QPointer>
#include <QString>

namespace vz {

class KeptPortSettings {
public:
    // Gives the port the settings text. The settings it had before the first change are kept;
    // when something else has changed the port since this keeper's last change (the Options
    // dialog, say), those newer settings are the ones kept. False when the port refused them.
    bool replace(CommPort* port, const QString& text);

    // Puts the kept settings back, unless something else has changed the port since this
    // keeper's last change; then forgets them. Does nothing when nothing was replaced.
    void restore();

private:
    QPointer<CommPort> port_;
    QString kept_;
    QString lent_;  // what the port had after this keeper's last change
};

}  // namespace vz
