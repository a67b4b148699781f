// The switch window's command buttons: Read All and Write All, Autoset and ReCalAppParams,
// CalMounting, the defaults reset and the probe-log reset, each inside the busy state.

#include "switches/CorvSetupLogic.h"
#include "switches/CorvCommon.h"

#include "core/Neighbours.h"
#include "core/NumberFormat.h"
#include "core/RegisterAccess.h"
#include "core/Timing.h"
#include "params/SwitchRegisters.h"
#include "platform/system/Waiter.h"
#include "shell/LaterServices.h"
#include "shell/Resets.h"

namespace vz::sw {

using namespace corv;

// ---- Read all, write all

// A command's busy state: the re-reads it starts (Read All, a reset's re-read) run inside it.
struct CorvSetupLogic::CommandScope {
    // Scopes must not be nested: the destructor clears inCommand_ instead of restoring its former
    // value, so an inner scope would end the outer command's busy state.
    explicit CommandScope(CorvSetupLogic& l) : logic(l)
    {
        logic.EnableCommands(false);
        logic.inCommand_ = true;
    }
    ~CommandScope()
    {
        logic.inCommand_ = false;
        // The window may have been unloaded while the command ran; its buttons are then left
        // alone.
        if (!logic.unloaded_)
            logic.EnableCommands(true);
    }
    CorvSetupLogic& logic;
};

// Index 0 reloads the parameter table and reads the block; any other index writes the rows. A
// user's click is dropped while the window is busy, but a call from inside a running command
// passes, because CommandScope has set inCommand_.
void CorvSetupLogic::cmdFunction_Click(int index)
{
    if (busy() && !inCommand_)
        return;
    const bool nested = inCommand_;
    // An operation the user started: the hourglass for the whole of it.
    const BusyPointer busy;
    EnableCommands(false);
    if (index == 0) {
        bool loaded = true;
        try {
            loadParameters(shell().identity.ModelCode);
        } catch (const SwitchDataError& e) {
            ShowStatusWithPrefix(QStringLiteral("loadParameters"), 0, e.text());
            loaded = false;
        }
        // The block read depends on the loaded table for its row addresses, so a failed load skips
        // it and leaves the error text on the panel.
        if (loaded) {
            WaitMs(100);
            if (!unloaded_)
                blockRdData();
        }
    } else {
        // Every enabled row 0 to 21, changed or not.
        for (int n = 0; n <= 21 && !unloaded_; ++n)
            ChangeParameter(n);
        // The edit marks go only after the whole loop, and without regard to how the single writes
        // ended.
        if (!unloaded_)
            for (int n = 0; n <= 21; ++n)
                combo(n).setTag(QString());
    }
    // In a nested call the buttons stay disabled until the outer CommandScope ends.
    if (!unloaded_ && !nested)
        EnableCommands(true);
}



void CorvSetupLogic::cmdAutoset_Click()
{
    // With register 13 at 0 the span |r12 - r13| becomes the whole of register 12.
    setSpanPoint(0, QStringLiteral("20mA"), 3000, false);
}

void CorvSetupLogic::cmdReCalAppParams_Click()
{
    // A negative lSpan_ means that no span has been read yet. It is fetched first because the
    // value below is worked out from lEmptyDist_.
    if (lSpan_ < 0)
        ReadSpanAndProbeCal();
    if (lSpan_ < 0) {
        SetStatusPanel(StatusPanel() + QStringLiteral("Get Span failed."));
        return;
    }
    // Register 13 gets 90 % of the empty distance, which leaves a span of 10 %: 1000 writes 900,
    // and the span becomes |1000 - 900| = 100.
    setSpanPoint(int32_t(RoundHalfEven(double(lEmptyDist_) * 90.0 / 100.0)), QStringLiteral("4mA"), 1000, true);
}

// Register 13 := value; on success a wait and the block read (after a span read that must
// succeed when checkSpan).
void CorvSetupLogic::setSpanPoint(int32_t value, const QString& what, int waitMs, bool checkSpan)
{
    // Autoset relies on this check; cmdReCalAppParams_Click has already made it. It comes before
    // the scope, so a failure here returns without touching the buttons.
    if (lSpan_ < 0)
        ReadSpanAndProbeCal();
    if (lSpan_ < 0) {
        SetStatusPanel(StatusPanel() + QStringLiteral("Get Span failed."));
        return;
    }
    const CommandScope scope(*this);
    const QString name = QStringLiteral("Changing of Span to ") + what;
    if (!WriteRegisterRetry(shell().glDeviceID, 13, value, 3, GetRetryWait())) {
        SetStatusPanel(name + QStringLiteral(" failed."));
    } else if (!checkSpan || ReadSpanAndProbeCal()) {
        // The block read that follows puts its own texts on the panel, so this one shows only
        // during the wait. If the span read asked for by checkSpan fails, neither the text nor the
        // block read follows.
        SetStatusPanel(name + QStringLiteral(" was successful."));
        WaitMs(waitMs);
        if (!unloaded_)
            blockRdData();
    }
}

void CorvSetupLogic::cmdCorvCalibrat_Click()
{
    const CommandScope scope(*this);
    ShellState& sh = shell();
    const bool remote = isRemote();
    const float amp = ampVersion();
    const double sensor = sensorVersion();
    // The versions select the procedure: a remote unit with amplifier 740 and sensor 130 takes
    // RunCalMounting, while amplifier 726 or sensor 127 is enough for the probe calibration. A
    // unit that is not remote is judged by the sensor version alone.
    const bool probe = (!remote && sensor <= 127) || (remote && (amp <= 726.0f || sensor <= 127));
    if (probe) {
        if (RunProbeCalibration(sh.glDeviceID, 100, remote ? 506 : 106)) {
            ReReadFactory();
            if (sh.gFormOpen[kDiagnosticsOpen] == 5) {
                // Read after the calibration so that the open Diagnostics window gets the new
                // value; any negative result is passed on as -1.
                const int32_t cal = ReadProbeCal();
                DiagnosticsWindow::instance().setProbeCal(cal < 0 ? -1 : cal);
            }
            SetStatusPanel(QStringLiteral("CalMounting was successful."));
        }
    } else if (RunCalMounting(sh.glDeviceID, sh.identity.ModelCode, 100, 126, remote ? 1 : 0)) {
        ReReadFactory();
        SetStatusPanel(QStringLiteral("CalMounting was successful."));
    }
}

void CorvSetupLogic::cmdLoadDefaults_Click()
{
    const CommandScope scope(*this);
    const ShellState& sh = shell();
    ResetUnit(sh.glDeviceID, sh.identity.ModelCode, sh.identity.oldAmpSoftVer, true);
}

void CorvSetupLogic::cmdResetLog_Click()
{
    const CommandScope scope(*this);
    ResetProbeLog();
}

// Sets the logged maximum to 0 and the minimum to 65535, the two ends of a 16-bit register. A
// remote unit has both 400 higher, at 446 and 445. If the second write fails, the maximum is
// already reset and no re-read follows. Call it inside a CommandScope, or the re-read may be
// refused as busy.
void CorvSetupLogic::ResetProbeLog()
{
    const bool remote = isRemote();
    const int32_t id = shell().glDeviceID;
    if (!WriteRegisterRetry(id, remote ? 446 : 46, 0, 3, GetRetryWait())) {
        SetStatusPanel(QStringLiteral("Resetting of ProbeMax was failed."));
        return;
    }
    SetStatusPanel(QStringLiteral("Resetting of Probe Max was successful."));
    if (!WriteRegisterRetry(id, remote ? 445 : 45, 65535, 3, GetRetryWait())) {
        SetStatusPanel(QStringLiteral("Resetting of ProbeMin was failed."));
        return;
    }
    cmdFunction_Click(0);
    if (unloaded_)
        return;
    ReReadFactory();
    // Set last because the re-read writes to the same panel.
    SetStatusPanel(QStringLiteral("Resetting of ProbeMin and ProbeMin was successful."));
}

}  // namespace vz::sw
