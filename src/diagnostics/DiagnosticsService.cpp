/*
 * Passes calls from the rest of the program on to one diagnostics window, and answers with a
 * neutral value or does nothing while no such window is loaded. Most methods ask window() first
 * and then forward to the window's logic object or to one of its boxes. The constructor puts this
 * object into two global service slots and the destructor puts the earlier services back, so
 * nested services must be destroyed in reverse order of creation.
 */
#include "diagnostics/DiagnosticsService.h"
#include "platform/windows/HeldWindow.h"

#include "core/ShellState.h"
#include "diagnostics/frmDiagnostics.h"

namespace vz::diag {

// What each setInstance call returns is kept, because the destructor and unloadForm hand it back
// later.
DiagnosticsService::DiagnosticsService()
    : previous_(DiagnosticsWindow::setInstance(this))
    , previousForms_(FormServices::setInstance(this))
{
}

DiagnosticsService::~DiagnosticsService()
{
    // The window goes while this object is still installed, so a service call made during its
    // teardown still arrives here. Deleting a null pointer does nothing.
    delete window_.data();
    DiagnosticsWindow::setInstance(previous_);
    FormServices::setInstance(previousForms_);
}

frmDiagnostics* DiagnosticsService::window() const
{
    // QPointer becomes null by itself when the window is destroyed. The second test also hides a
    // window that is unloaded but whose object still exists.
    return window_ && !window_->logic().isUnloaded() ? window_.data() : nullptr;
}

void DiagnosticsService::mnuDiagnostic_Click()
{
    // A window that is still going (closed while in use) is left to go.
    HeldOrNew(window_, [] { return new frmDiagnostics; });
    frmDiagnostics* w = window_;
    Present(w);
    // If the window is destroyed during Present, window_ is null by now and differs from w, so the
    // stale pointer is compared but not used.
    if (w == window_)
        w->activateNow();
}

int DiagnosticsService::extraValueSelection(int t) const
{
    return window() ? window_->logic().extraValueSelection(t) : -1;
}

void DiagnosticsService::resetForNewDevice()
{
    if (window())
        window_->logic().resetForNewDevice();
}

void DiagnosticsService::clearAnalogPlot()
{
    if (window())
        window_->logic().clearAnalogPlot();
}

QString DiagnosticsService::extraValueChooserText(int t) const
{
    return window() ? window_->logic().extraValueChooserText(t) : QString();
}

void DiagnosticsService::setExtraValueText(int t, const QString& text)
{
    if (!window() || t < 0 || t > 2)
        return;
    // The index t counts from kFirstValueBox, so 0 to 2 reach three consecutive boxes.
    if (ParamComboBox* box = window_->cboParameter(kFirstValueBox + t))
        box->setText(text);
}

void DiagnosticsService::setThreshold(int32_t threshold)
{
    if (window())
        window_->logic().setThreshold(threshold);
}

void DiagnosticsService::selectSensorIndex(int listIndex)
{
    if (!window())
        return;
    if (ParamComboBox* box = window_->cboParameter(kSensorRow))
        box->setListIndex(listIndex);
}

ParameterScreen* DiagnosticsService::parameterScreen()
{
    // A null window stays null when converted to the base pointer, so callers must test the
    // result.
    return window();
}

int DiagnosticsService::distScaleIndex() const
{
    return window() ? window_->logic().controls().distScaleIndex : -1;
}

void DiagnosticsService::setDistScale(int16_t iListIndex)
{
    if (window())
        window_->logic().setDistScale(iListIndex);
}

bool DiagnosticsService::setExtraValueChooserText(int t, const QString& text)
{
    return window() && window_->logic().setExtraValueChooserText(t, text);
}

void DiagnosticsService::setFlowMargin(int32_t lFlowMPassed)
{
    if (window())
        window_->logic().setFlowMargin(lFlowMPassed);
}

void DiagnosticsService::setMapUsed(int32_t lMapUsedPassed)
{
    if (window())
        window_->logic().setMapUsed(lMapUsedPassed);
}

void DiagnosticsService::setAnalogMode(int16_t iModePassed)
{
    if (window())
        window_->logic().setAnalogMode(iModePassed);
}

void DiagnosticsService::setProbeCal(int32_t lProbeCalPassed)
{
    if (window())
        window_->logic().setProbeCal(lProbeCalPassed);
}

void DiagnosticsService::setLow2(int32_t lLow2Passed)
{
    if (window())
        window_->logic().setLow2(lLow2Passed);
}

void DiagnosticsService::setHi2(int32_t lHi2Passed)
{
    if (window())
        window_->logic().setHi2(lHi2Passed);
}

void DiagnosticsService::setAppType2(int32_t lApp2Passed)
{
    if (window())
        window_->logic().setAppType2(lApp2Passed);
}

void DiagnosticsService::setDispMode(int32_t lDispModePassed)
{
    if (window())
        window_->logic().setDispMode(lDispModePassed);
}

void DiagnosticsService::setDiagTimerWait(bool blTimeWait)
{
    if (window())
        window_->logic().setDiagTimerWait(blTimeWait);
}

bool DiagnosticsService::Diag1stRdDone() const
{
    return window() && window_->logic().Diag1stRdDone();
}

void DiagnosticsService::resetPlotIndex()
{
    if (window())
        window_->logic().resetPlotIndex();
}

bool DiagnosticsService::diagTimerEnabled() const
{
    return window() && window_->logic().DiagTimer().isActive();
}

int DiagnosticsService::diagTimerInterval() const
{
    return window() ? window_->logic().DiagTimer().interval() : 0;
}

void DiagnosticsService::identityLearnt()
{
    if (window())
        window_->logic().updateCaption();
}

void DiagnosticsService::openEngineeringView()
{
    if (!window())
        return;
    // Both flags are set before corvEngView runs, so code it calls already sees them; the timer
    // wait is cleared only after it returns.
    DiagnosticsLogic& logic = window_->logic();
    logic.setPicture2Clicked(true);
    shell().blDiagActivated = true;
    logic.corvEngView();
    logic.setDiagTimerWait(false);
}

void DiagnosticsService::unloadForm(int windowNumber)
{
    if (windowNumber == kDiagWindow) {
        // The pointer itself is tested here, not window(), so a window already marked unloaded
        // still gets close().
        if (window_)
            window_->close();
        return;
    }
    // The other windows as before: the service installed earlier, or the default.
    FormServices::setInstance(previousForms_);
    // With the earlier service in the slot, instance() no longer returns this object; otherwise
    // the call would come straight back here without end.
    FormServices::instance().unloadForm(windowNumber);
    FormServices::setInstance(this);
}

}  // namespace vz::diag
