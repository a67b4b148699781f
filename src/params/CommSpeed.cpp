/*
 * Turns a speed index into one retried register write and a status message; the computer's own
 * port speed is not touched here.
 */
#include "params/CommSpeed.h"

#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "params/RegisterMap.h"

#include <QString>

namespace vz {

bool ChangeCommSpeed(int16_t speedIndex)
{
    if (speedIndex < 0) {
        ShowStatus(0, QStringLiteral("Speed passed is invalid."));
        return false;
    }
    const ShellState& sh = shell();
    // The register address follows oldAmpSoftVer, so the unit in glDeviceID must be identified
    // first.
    if (!WriteRegisterRetry(sh.glDeviceID, RegCommSpeed.on(sh.identity.oldAmpSoftVer), speedIndex, 3, GetRetryWait())) {
        ShowStatus(0, QStringLiteral("Change Comm Speed failed."));
        return false;
    }
    ShowStatus(0, QStringLiteral("Change Comm Speed was successful."));
    return true;
}

}  // namespace vz
