/*
 * Drives the connection check from a timer tick: tmrChkConnStatus_Timer decides whether the
 * connection is idle and counts in linkState().miIdleTicks, and check() does its read when the
 * count equals one of the two limits. A tick that finds other activity puts the count back to
 * zero. For the length of the read both methods change shared core and shell state, gbRdSDCard and
 * giProtocolID, and put the earlier values back afterwards.
 */
#include "link/KeepAlive.h"

#include "core/CoreState.h"
#include "core/Neighbours.h"
#include "core/RegisterAccess.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "link/LinkState.h"
#include "platform/windows/StatusSink.h"
#include "platform/system/Waiter.h"
#include "shell/MainControls.h"
#include "shell/MainShell.h"
#include "core/ShellState.h"

namespace vz {

namespace {

constexpr uint8_t kDialUp = 1;
constexpr uint8_t kLinkServer = 5;
constexpr uint8_t kDiagnosticsWindow = 5;
constexpr uint8_t kTankView = 11;


// A connect or another long operation holds the first button disabled.
bool firstButtonDisabled()
{
    MainShell* main = MainShell::current();
    return main && !main->view().controls().firstButtonEnabled();
}

void reportSuccess()
{
    if (shell().connected)
        SetStatusPanel(QStringLiteral("Checking connection status was successful."));
}

void disconnectAfterFailure()
{
    ConnectionServices::instance().mnuDisConnect_Click();
    // The count goes back to zero, so a later connection does not inherit the old silence.
    linkState().miIdleTicks = 0;
}

} // namespace

void KeepAliveService::tmrChkConnStatus_Timer()
{
    // The keep-alive read is not the user's operation: it leaves the pointer alone.
    const QuietPointer quiet;
    const ShellState& sh = shell();
    LinkState& ls = linkState();
    // 1.
    SetStatusPanel(QString());
    // 2, 3.
    const bool active = sh.connected && (sh.gbyCommType == kDialUp || sh.gbyCommType == kLinkServer)
        && sh.ActiveFrmNo != kDiagnosticsWindow && sh.ActiveFrmNo != kTankView && !core().mblQueryBusy
        && !firstButtonDisabled();
    if (!active) {
        ls.miIdleTicks = 0;
        return;
    }
    // 4. Plain register reads during the tick.
    CoreState& co = core();
    const bool sdCard = co.gbRdSDCard;
    co.gbRdSDCard = false;
    // The count stops at INT16_MAX instead of overflowing. After tick 30 no further check comes
    // until some activity has reset it, since check() needs an exact match.
    if (ls.miIdleTicks < INT16_MAX)
        ++ls.miIdleTicks;
    // 5.
    if (ls.miIdleTicks == kFirstCheckTicks || ls.miIdleTicks == kLastCheckTicks)
        check();
    // 6.
    core().gbRdSDCard = sdCard;
}

void KeepAliveService::check()
{
    ShellState& sh = shell();
    SetStatusPanel(QStringLiteral("Checking connection status..."));
    const int16_t protocol = sh.giProtocolID;
    sh.giProtocolID = 1;
    if (ReadRegistersRetry(1, 1, 1, 2, GetRetryWait())) {
        reportSuccess();
    } else if (sh.gbyCommType == kLinkServer) {
        SetStatusPanel(QStringLiteral("Checking connection status failed."));
        // A link-server failure at tick 12 is only shown; the one at tick 30 also disconnects.
        if (linkState().miIdleTicks >= kLastCheckTicks)
            disconnectAfterFailure();
    } else {
        // Dial-up: the far end may have no link modem; the unit itself is asked once a model is known.
        sh.giProtocolID = 0;
        // With a negative model code there is no second read, and the connection is left as it is.
        if (sh.identity.ModelCode >= 0) {
            WaitMs(kDeviceCheckPauseMs);
            if (ReadRegistersRetry(sh.glDeviceID, 1, 1, 2, GetRetryWait())) {
                reportSuccess();
            } else {
                SetStatusPanel(QStringLiteral("Checking connection status failed."));
                disconnectAfterFailure();
            }
        }
    }
    sh.giProtocolID = protocol;
}

} // namespace vz
