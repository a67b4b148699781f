#pragma once

// Lets the window tests' queued work run between user actions.

#include <QApplication>

namespace vz::test {

// Lets queued work and deferred deletes run, as the event loop would between user actions.
inline void settleWindows()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace vz::test
