#pragma once

// The diagnostics window for tests that reach it by the way: every call it must answer does
// nothing and answers "none". A test overrides what it records or answers.

#include "shell/LaterServices.h"

namespace vz::test {

struct QuietDiagnosticsWindow : DiagnosticsWindow {
    void mnuDiagnostic_Click() override {}
    int extraValueSelection(int) const override { return -1; }
    void resetForNewDevice() override {}
    void clearAnalogPlot() override {}
    QString extraValueChooserText(int) const override { return {}; }
    void setExtraValueText(int, const QString&) override {}
    void setThreshold(int32_t) override {}
    void selectSensorIndex(int) override {}
    ParameterScreen* parameterScreen() override { return nullptr; }
    int distScaleIndex() const override { return -1; }
    void setDistScale(int16_t) override {}
    bool setExtraValueChooserText(int, const QString&) override { return false; }
    void setProbeCal(int32_t) override {}
};

}  // namespace vz::test
