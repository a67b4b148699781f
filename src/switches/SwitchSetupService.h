#pragma once

// The switch set-up window as the rest of the program reaches it: the toolbar's "Parameters"
// (shown, then read), the opening of all set-up windows (opened without a read, the expanded
// layout), the saved-settings restore (setSw4Smart), the Factory screen's single-row re-read
// and the row texts it asks for. The program creates one for its run; it installs itself in
// place of the stand-ins and hands the other set-up windows on to the service before it.

#include "shell/LaterServices.h"

#include <QPointer>

namespace vz {

class frmCorvSetup;

class SwitchSetupService final : public SwitchSetupWindow, public SetupFormWindows {
public:
    SwitchSetupService();
    ~SwitchSetupService() override;

    // ---- SwitchSetupWindow
    void showCorvSetup() override;
    void unloadCorvSetup() override;
    void readAParameter(int16_t iIndex) override;
    QString rowText(int row) const override;
    void setRowListIndex(int row, int index) override;

    // ---- SetupFormWindows
    ParameterScreen* openSetupForm(FormId id) override;
    void unloadSetupForm(FormId id) override;
    void loadInfoParameters(int32_t lModelNo) override;
    void blockReadInfo(bool blRdAmp) override;
    void ImageShow_Click() override;
    void setSw4Smart(const QString& bits) override;
    void showRestoredInfoType(const QString& text) override;

    // The loaded window; nullptr while none is.
    frmCorvSetup* window() const;

private:
    // Loads the window when needed and shows it in normal state, below the main window.
    frmCorvSetup* open();
    SetupFormWindows& otherForms();

    QPointer<frmCorvSetup> window_;
    SwitchSetupWindow* previous_ = nullptr;
    SetupFormWindows* previousForms_ = nullptr;
};

}  // namespace vz
