#pragma once

// Small helpers the diagnostics logic's files share: the reply's registers, the unit's model and
// software version, the parameter table, the main window, and the check after every wait.
// Internal to src/diagnostics.

#include "core/CoreState.h"
#include "core/Frames.h"
#include "core/RegisterAccess.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "core/ShellState.h"
#include "params/ParamState.h"
#include "shell/MainControls.h"
#include "shell/MainShell.h"

#include <QPointer>

#include <cstdint>

namespace vz::diag::detail {

constexpr int kTries = 3;
// The second echo set's size and gain are logged with fixed divisors.
constexpr double kSecondSetSizeDivisor = 102.0;
constexpr double kSecondSetGainDivisor = 7.5;

inline uint8_t RxByte(int at)
{
    const QByteArray& rx = core().gbyRxBuf;
    return at >= 0 && at < rx.size() ? uint8_t(rx[at]) : 0;
}

// Register k of a read reply (data from byte 3).
inline int32_t ReplyRegister(int k)
{
    return MakeWord(RxByte(3 + 2 * k), RxByte(4 + 2 * k));
}

inline int32_t Model()
{
    return shell().identity.ModelCode;
}

inline double Soft()
{
    return shell().identity.SoftVersion;
}

inline bool OldMap()
{
    return shell().identity.oldAmpSoftVer;
}

inline ParamTable& Table()
{
    return params().gvParamTable;
}

inline MainShell* Main()
{
    return MainShell::current();
}

inline void EnableDiagnosticButton()
{
    if (MainShell* main = Main())
        main->view().controls().setButtonEnabled(QStringLiteral("Diagnostic"), true);
}

// The owner went away, or its window was unloaded, during a wait.
template <typename Owner>
bool Gone(const QPointer<Owner>& self)
{
    return self.isNull() || self->isUnloaded();
}

// Reads a value the window does not know yet (-1) from one register of the unit, with retries,
// under the status texts "Reading of <what>..." and "Reading of <what> failed.". False when the
// window went away during the read: the caller stops at once and `value` is left alone.
template <typename Owner, typename T>
bool ReadWhileUnknown(const QPointer<Owner>& self, int32_t unit, T& value, uint16_t address,
                      const QString& what)
{
    if (value != -1)
        return true;
    SetStatusPanel(QStringLiteral("Reading of %1...").arg(what));
    const bool ok = ReadRegistersRetry(unit, address, 1, kTries, GetRetryWait());
    if (Gone(self))
        return false;
    if (ok)
        value = ReplyRegister(0);
    else
        SetStatusPanel(QStringLiteral("Reading of %1 failed.").arg(what));
    return true;
}

}  // namespace vz::diag::detail
