#pragma once

// The set-up screens as the main window reaches them: the Info screen after every connect and
// device-ID change and from the toolbar, the Tracking, Transducer Set-up and Factory screens
// from the toolbar; and the main window's services the screens call back (title, toolbar
// fitted to the model, access rules, device-ID list). It also opens the Pump Control screen for
// the Quick Start screen. The program creates one for its run; it installs itself in place of
// the stand-ins and puts them back when it goes.

#include "screens/setup/SetupServices.h"
#include "shell/LaterServices.h"

#include <QPointer>

namespace vz {

class frmFactory;
class frmInfo;
class frmPumpCtrl;
class frmTrack;
class frmTxSetup;

class SetupScreensService final : public SetupScreens,
                                  public PumpControlScreen,
                                  public SetupShellHooks,
                                  public SetupFormWindows {
public:
    SetupScreensService();
    ~SetupScreensService() override;

    // ---- SetupScreens
    void showInfoScreen() override;
    void setModelRdFlag(bool blFlag) override;
    void showTxSetup() override;
    void showTracking() override;
    void showFactory() override;
    void restoreInfoScreen(int topTw) override;
    void rereadInfoBlocks() override;
    void showOpenSetupWindowsAgain() override;

    // ---- PumpControlScreen
    void showPumpControl(int topTw) override;
    ParameterScreen* pumpControlScreen() override;

    // ---- SetupShellHooks
    void setMainTitle(bool blShowModel, int32_t lModelNo) override;
    void setComponentVisibleStatus() override;
    void afterSetAccessPriority() override;
    void setSetupEntriesEnabled(bool enabled) override;
    void setMainEnabled(bool enabled) override;
    QString deviceIdText() const override;
    void setDeviceIdText(const QString& text) override;
    void setSensorNo(int32_t sensorNo) override;

    // ---- SetupFormWindows (the main window's opening of all set-up windows); the windows of
    // other services go to the previous implementation.
    ParameterScreen* openSetupForm(FormId id) override;
    void unloadSetupForm(FormId id) override;
    void loadInfoParameters(int32_t lModelNo) override;
    void blockReadInfo(bool blRdAmp) override;
    void ImageShow_Click() override;
    void setSw4Smart(const QString& bits) override;
    void showRestoredInfoType(const QString& text) override;

    frmInfo* info() const;
    frmTrack* track() const;
    frmFactory* factory() const;
    frmTxSetup* txSetup() const;
    frmPumpCtrl* pumpControl() const;

private:
    SetupScreens* standIn();
    SetupFormWindows& otherForms();
    // The window, loaded when needed, shown in normal state at its place below the main
    // window's top-left corner (twips); not read.
    frmInfo* openInfo();
    frmTxSetup* openTxSetup();
    frmTrack* openTracking();
    frmFactory* openFactory();

    QPointer<frmInfo> info_;
    // A model-read mark given while no Info screen exists, for the one made next.
    bool infoModelRead_ = false;
    QPointer<frmTrack> track_;
    QPointer<frmFactory> factory_;
    QPointer<frmTxSetup> txSetup_;
    QPointer<frmPumpCtrl> pump_;
    SetupScreens* previous_ = nullptr;
    PumpControlScreen* previousPump_ = nullptr;
    SetupShellHooks* previousHooks_ = nullptr;
    SetupFormWindows* previousForms_ = nullptr;
};

}  // namespace vz
