#pragma once

// The diagnostics window as the rest of the program reaches it: the toolbar's "Diagnostic" opens
// it (loading it once), the screens hand it the values they wrote, the unit refresh and the
// device-ID change reach its rows and lists, and the window closing services close it
// (unloadForm(5)). The program creates one for its run; it installs itself in place of the
// defaults and puts them back when it goes.

#include "core/Neighbours.h"
#include "shell/LaterServices.h"

#include <QPointer>

namespace vz::diag {

class frmDiagnostics;

class DiagnosticsService final : public DiagnosticsWindow, public FormServices {
public:
    DiagnosticsService();
    ~DiagnosticsService() override;

    // The window while it is loaded and not unloaded; nullptr otherwise.
    frmDiagnostics* window() const;

    // ---- DiagnosticsWindow
    void mnuDiagnostic_Click() override;
    int extraValueSelection(int t) const override;
    void resetForNewDevice() override;
    void clearAnalogPlot() override;
    QString extraValueChooserText(int t) const override;
    void setExtraValueText(int t, const QString& text) override;
    void setThreshold(int32_t threshold) override;
    void selectSensorIndex(int listIndex) override;
    ParameterScreen* parameterScreen() override;
    int distScaleIndex() const override;
    void setDistScale(int16_t iListIndex) override;
    bool setExtraValueChooserText(int t, const QString& text) override;
    void setFlowMargin(int32_t lFlowMPassed) override;
    void setMapUsed(int32_t lMapUsedPassed) override;
    void setAnalogMode(int16_t iModePassed) override;
    void setProbeCal(int32_t lProbeCalPassed) override;
    void setLow2(int32_t lLow2Passed) override;
    void setHi2(int32_t lHi2Passed) override;
    void setAppType2(int32_t lApp2Passed) override;
    void setDispMode(int32_t lDispModePassed) override;
    void setDiagTimerWait(bool blTimeWait) override;
    bool Diag1stRdDone() const override;
    void resetPlotIndex() override;
    bool diagTimerEnabled() const override;
    int diagTimerInterval() const override;
    void openEngineeringView() override;
    void identityLearnt() override;

    // ---- FormServices: window 5 is closed here, the others where they were before.
    void unloadForm(int windowNumber) override;

private:
    QPointer<frmDiagnostics> window_;
    DiagnosticsWindow* previous_ = nullptr;
    FormServices* previousForms_ = nullptr;
};

}  // namespace vz::diag
