/*
 * Gives four link services one access point each. instance() returns the installed object, or else
 * the program's own implementation, which is built on the first call that needs it and then kept
 * until the program ends. setInstance only swaps a pointer: it takes no ownership and returns the
 * previous pointer, so that the caller can put it back. An installed object that is destroyed
 * takes itself out, and the next instance() call falls back to the program's own one.
 */
#include "link/LaterLinkServices.h"

#include "link/ConnectionTimer.h"
#include "link/DialUpModem.h"
#include "link/KeepAlive.h"
#include "link/LinkServerSession.h"

#include "core/Neighbours.h"
#include "platform/windows/StatusSink.h"
#include "shell/LaterServices.h"
#include "core/ShellState.h"
#include "shell/ServiceInstance.h"

namespace vz {

// Dial-up dialling, the link-server session, the connection-time limit and the keep-alive have no stand-in: when
// no other implementation is installed (tests install doubles), the program's own answers.
#define VZ_LINK_SERVICE_INSTANCE_IMPL(Name, Real)                                                                      \
    namespace {                                                                                                        \
    Name* installed##Name = nullptr;                                                                                   \
    }                                                                                                                  \
    Name::~Name()                                                                                                      \
    {                                                                                                                  \
        if (installed##Name == this)                                                                                   \
            installed##Name = nullptr;                                                                                 \
    }                                                                                                                  \
    Name& Name::instance()                                                                                             \
    {                                                                                                                  \
        if (installed##Name)                                                                                           \
            return *installed##Name;                                                                                   \
        static Real real;                                                                                              \
        return real;                                                                                                   \
    }                                                                                                                  \
    Name* Name::setInstance(Name* service)                                                                             \
    {                                                                                                                  \
        Name* previous = installed##Name;                                                                              \
        installed##Name = service;                                                                                     \
        return previous;                                                                                               \
    }

// Each use makes its own pointer, such as installedDialUpModem, so installing one service leaves
// the others alone. The second class must derive from the first, be default-constructible and have
// its full definition included above. With nothing installed, setInstance(&a) returns null, a
// following setInstance(&b) returns &a, and setInstance(nullptr) goes back to the program's own
// object. Destroying a while b is installed changes nothing, because the destructor clears the
// pointer only when it is its own.
VZ_LINK_SERVICE_INSTANCE_IMPL(DialUpModem, DialUpModemService)
VZ_LINK_SERVICE_INSTANCE_IMPL(LinkServerSession, LinkServerSessionService)
VZ_LINK_SERVICE_INSTANCE_IMPL(ConnectionTimeLimit, ConnectionTimeLimitService)
VZ_LINK_SERVICE_INSTANCE_IMPL(KeepAlive, KeepAliveService)

} // namespace vz
