#pragma once

// Opens the Quick Start window for the main window's toolbar ("Parameters"): one window at a
// time, placed 400 twips right of and 2400 twips below the main window's top-left corner, and
// its Read All started; the same for the Output Adjustment window ("OutputAdjust"). The
// clarifier display ("Sonar") opens modeless. The main window's opening of all set-up windows
// (SetupFormWindows) reaches the Quick Start and Output Adjustment windows here, opened without
// their Read All and closed again; the windows of other services go to the implementation
// installed before this one.
//
// A window that is no longer visible has been closed (or its close waits for code still running
// on it) and goes on its own: it is never shown again, a new window takes its place, and what
// the old one's unload clears later does not touch the new one's open flag.

#include "shell/LaterServices.h"

#include <QPointer>

namespace vz {

class frmQuickStart;
class frmOutputAdjust;
class frmAdvSonar;

class QuickStartScreensService final : public QuickStartScreens, public SetupFormWindows {
public:
    QuickStartScreensService();
    ~QuickStartScreensService() override;

    // ---- QuickStartScreens
    void showQuickStart() override;
    void showOutputAdjust() override;
    void showAdvSonar() override;
    void unloadQuickStart() override;
    void reReadRow(int row) override;
    void setRowText(int row, const QString& text) override;
    void setRowListIndex(int row, int listIndex) override;
    void loadFlowParameters(int16_t iLastParams) override;

    // ---- SetupFormWindows
    ParameterScreen* openSetupForm(FormId id) override;
    void unloadSetupForm(FormId id) override;
    void loadInfoParameters(int32_t lModelNo) override;
    void blockReadInfo(bool blRdAmp) override;
    void ImageShow_Click() override;
    void setSw4Smart(const QString& bits) override;
    void showRestoredInfoType(const QString& text) override;

    frmQuickStart* window() const;
    frmOutputAdjust* outputAdjustWindow() const;
    frmAdvSonar* advSonarWindow() const;

private:
    // The window shown, raised and activated (its activation run at once), counted as open;
    // nullptr for the Quick Start window of a unit that has a set-up window of its own. Not read.
    frmQuickStart* openQuickStart();
    frmOutputAdjust* openOutputAdjust();
    SetupFormWindows& otherForms();

    QPointer<frmQuickStart> window_;
    QPointer<frmOutputAdjust> outputAdjust_;
    QPointer<frmAdvSonar> advSonar_;
    QuickStartScreens* previous_ = nullptr;
    SetupFormWindows* previousForms_ = nullptr;
};

}  // namespace vz
