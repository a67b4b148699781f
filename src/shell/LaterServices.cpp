#include "shell/LaterServices.h"

#include "core/FormRegistry.h"
#include "core/Neighbours.h"
#include "params/ParameterScreen.h"
#include "platform/windows/Prompts.h"
#include "platform/windows/StatusSink.h"
#include "shell/MainShell.h"
#include "core/ShellState.h"
#include "shell/ServiceInstance.h"

#include <QDebug>

namespace vz {

// The argument opens the sentence, so it needs a capital and a singular subject: "The Factory
// screen" becomes "The Factory screen is not available yet." The same text goes to the status
// panel and to a message box.
void NotAvailableYet(const QString& what)
{
    const QString text = what + QStringLiteral(" is not available yet.");
    StatusSink::instance().setPanelText(kPanelStatus, text);
    Prompts::instance().message(text, Prompts::OKOnly, Prompts::Information, QStringLiteral("VozedadUZ"));
}

namespace {

// ---- Stand-ins

class StandInConnectionCommands final : public ConnectionCommands {
public:
    void mnuConnect_Click(bool, bool) override { NotAvailableYet(QStringLiteral("Connecting to an instrument")); }
    // Writes to the panel only. Through NotAvailableYet, each timer tick would raise another
    // message box.
    void tmrChkConnStatus_Timer() override
    {
        StatusSink::instance().setPanelText(kPanelStatus, QStringLiteral("The connection check is not available yet."));
    }
    void labTitle_DblClick() override { NotAvailableYet(QStringLiteral("Opening the port for programming")); }
};

class StandInUnitIdentification final : public UnitIdentification {
public:
    int16_t readAmpModel(int32_t) override
    {
        // The identity in shell() is left as it was: unlike a real read, nothing is cleared or
        // decoded here.
        StatusSink::instance().setPanelText(kPanelStatus, QStringLiteral("Identifying the unit is not available yet."));
        // The same value a failed identification gives, so callers take the unit as not
        // identified.
        return -1;
    }
};

class StandInQuickStartScreens final : public QuickStartScreens {
public:
    void showQuickStart() override { NotAvailableYet(QStringLiteral("The Quick Start screen")); }
    void showOutputAdjust() override { NotAvailableYet(QStringLiteral("The Output Adjustment screen")); }
    void showAdvSonar() override { NotAvailableYet(QStringLiteral("The advanced sonar window")); }
    // Never open.
    void unloadQuickStart() override {}
    void reReadRow(int) override {}
    void setRowText(int, const QString&) override {}
    void loadFlowParameters(int16_t) override {}
};

// No diagnostics window service installed (tests of the shell alone): no window is ever open.
class StandInDiagnosticsWindow final : public QuietDiagnosticsWindow {
public:
    // Goes to the Qt log only, with no panel text and no message box to answer.
    void mnuDiagnostic_Click() override { qWarning("No diagnostics window service is installed."); }
};

class StandInOptionsAndTankView final : public OptionsAndTankView {
public:
    void showOptions() override { NotAvailableYet(QStringLiteral("The options dialog")); }
    void ShowTankView() override { NotAvailableYet(QStringLiteral("The network tank view")); }
};

class StandInSetupScreens final : public SetupScreens {
public:
    // The screen itself is not there; what its read does for the main window is: it identifies
    // the unit (unless marked read) and fits the toolbar and menus to the model and the level.
    void showInfoScreen() override
    {
        NotAvailableYet(QStringLiteral("The Info screen"));
        // The result is not looked at: the toolbar and menus below are fitted after a failed
        // identification too. A set flag is not used up here, so later calls also skip the read
        // until setModelRdFlag(false).
        if (!modelRead_)
            UnitIdentification::instance().readAmpModel(shell().glDeviceID);
        // Must follow the identification, which may change the model the controls are fitted to.
        // Without a main window there is nothing to fit.
        if (MainShell* main = MainShell::current()) {
            main->view().setComponentVisibleStatus();
            main->view().afterSetAccessPriority();
        }
    }
    void setModelRdFlag(bool blFlag) override { modelRead_ = blFlag; }
    void restoreInfoScreen(int) override {}  // never open
    void rereadInfoBlocks() override {}      // never open
    void showTxSetup() override { NotAvailableYet(QStringLiteral("The Transducer Set-up screen")); }
    void showTracking() override { NotAvailableYet(QStringLiteral("The Tracking screen")); }
    void showFactory() override { NotAvailableYet(QStringLiteral("The Factory screen")); }

private:
    // Starts false, so the first showInfoScreen identifies the unit unless setModelRdFlag(true)
    // came before it.
    bool modelRead_ = false;
};

class StandInPumpControlScreen final : public PumpControlScreen {
public:
    void showPumpControl(int) override { NotAvailableYet(QStringLiteral("The Pump Control screen")); }
    // Callers must check for null before using the screen.
    ParameterScreen* pumpControlScreen() override { return nullptr; }  // never open
};

class StandInVolumeAndFlowTables final : public VolumeAndFlowTables {
public:
    void showVessel() override { NotAvailableYet(QStringLiteral("The vessel volume window")); }
    void showFlow() override { NotAvailableYet(QStringLiteral("The head-to-flow table window")); }
    void showLinearization() override { NotAvailableYet(QStringLiteral("The point editor")); }
    void markClicked(int) override {}
};

class StandInSavedSettingsAndReports final : public SavedSettingsAndReports {
public:
    void showExport() override
    {
        // No window opened in the Tag's mode, so the mode does not stand.
        shell().mainTag.clear();
        NotAvailableYet(QStringLiteral("Saving and loading settings"));
    }
    // The dialog's report mode is no window either (tests of the shell alone).
    void previewStoredSetup() override { showExport(); }
};

class StandInFirmwareProgramming final : public FirmwareProgramming {
public:
    void FlashTransmitter() override { NotAvailableYet(QStringLiteral("Programming the transmitter")); }
    void FlashSensor() override { NotAvailableYet(QStringLiteral("Programming the sensor")); }
    void buildProgrammingFile(bool) override { NotAvailableYet(QStringLiteral("Building a programming file")); }
};

class StandInFlowTransmitterWindows final : public FlowTransmitterWindows {
public:
    void showStrevixM() override { NotAvailableYet(QStringLiteral("The flow transmitter window")); }
    void showStrevix() override { NotAvailableYet(QStringLiteral("The flow table window")); }
};

class StandInSwitchSetupWindow final : public SwitchSetupWindow {
public:
    void showCorvSetup() override { NotAvailableYet(QStringLiteral("The switch set-up window")); }
    void unloadCorvSetup() override {}  // never open
    void readAParameter(int16_t) override {}  // never open
    // An empty text stands for every row, since no row was ever built.
    QString rowText(int) const override { return {}; }
    void setRowListIndex(int, int) override {}
};

class StandInServiceTools final : public ServiceTools {
public:
    // With no window there is no work under way. False would hold up a caller that waits for the
    // functions to become idle.
    bool advFunctionsIdle() const override { return true; }
    void PauseStatusB4CloseForm() override {}
    void appendPauseStatus(const QString&) override {}
    void showAdvFunctions() override { NotAvailableYet(QStringLiteral("The advanced functions window")); }
    void showIDSearch() override { NotAvailableYet(QStringLiteral("The ID search")); }
    void showProfiBus() override { NotAvailableYet(QStringLiteral("The ProfiBus commissioning window")); }
    void showDeviceNet() override { NotAvailableYet(QStringLiteral("The DeviceNet commissioning window")); }
    void showErrFromUnit() override { NotAvailableYet(QStringLiteral("Reading a unit's error code")); }
    void vellLinkLogDownload() override { NotAvailableYet(QStringLiteral("The link server's log download")); }
    void cmdTest_Click(int) override { NotAvailableYet(QStringLiteral("The register test panel")); }
};

class StandInProbeLoggerWindow final : public ProbeLoggerWindow {
public:
    void cmdSDCard_Click() override { NotAvailableYet(QStringLiteral("The probe logger window")); }
};

class StandInModemTools final : public ModemTools {
public:
    void showGsmProgrammer() override { NotAvailableYet(QStringLiteral("The GSM modem programmer")); }
    void showLinkModemStatus() override { NotAvailableYet(QStringLiteral("The link modem's status")); }
};

class StandInAboutWindow final : public AboutWindow {
public:
    void showAbout() override { NotAvailableYet(QStringLiteral("The about window")); }
};

class StandInSetupFormsLoader final : public SetupFormsLoader {
public:
    // Nothing opened and nothing read, so nothing can be captured.
    bool OpenSetupForms(bool) override
    {
        NotAvailableYet(QStringLiteral("Opening all set-up windows"));
        // False tells the caller not to go on to a capture, as no window holds any values.
        return false;
    }
};

// Until the set-up windows can be opened without being read, a window that is not loaded is
// opened through its own command, which also reads it; the Info screen's command loads its rows
// for the model and block-reads them, so its loadParameters and blockReadInfo add nothing.
class StandInSetupFormWindows final : public SetupFormWindows {
public:
    ParameterScreen* openSetupForm(FormId id) override
    {
        // Looked up first so that a window already loaded is neither opened nor read again, which
        // keeps the values it shows.
        if (ParameterScreen* loaded = registered(id))
            return loaded;
        switch (id) {
        case FormId::Info: SetupScreens::instance().showInfoScreen(); break;
        case FormId::QuickStart: QuickStartScreens::instance().showQuickStart(); break;
        case FormId::CorvSetup: SwitchSetupWindow::instance().showCorvSetup(); break;
        case FormId::QuickSVellLink: ModemTools::instance().showLinkModemSetup(); break;
        case FormId::OutputAdjust: QuickStartScreens::instance().showOutputAdjust(); break;
        case FormId::TxSetup: SetupScreens::instance().showTxSetup(); break;
        case FormId::Track: SetupScreens::instance().showTracking(); break;
        case FormId::Factory: SetupScreens::instance().showFactory(); break;
        }
        // The commands return nothing, so a second lookup is the only way to learn whether the
        // window was really opened.
        return registered(id);
    }
    // Each window closes through the service that shows it; the others are never loaded
    // without their own service, which is installed in front of this one.
    void unloadSetupForm(FormId id) override
    {
        switch (id) {
        case FormId::QuickStart: QuickStartScreens::instance().unloadQuickStart(); break;
        case FormId::CorvSetup: SwitchSetupWindow::instance().unloadCorvSetup(); break;
        case FormId::QuickSVellLink: ModemTools::instance().unloadLinkModemSetup(); break;
        default: break;
        }
    }
    void loadInfoParameters(int32_t) override {}
    void blockReadInfo(bool) override {}
    void ImageShow_Click() override {}

private:
    static ParameterScreen* registered(FormId id)
    {
        // Null has two causes: no form is registered under this id, or the registered form is not
        // a ParameterScreen. openSetupForm treats both as not loaded and runs the window's
        // command.
        return dynamic_cast<ParameterScreen*>(FormRegistry::instance().form(id));
    }
};

} // namespace

VZ_SERVICE_INSTANCE_IMPL(ConnectionCommands)
VZ_SERVICE_INSTANCE_IMPL(UnitIdentification)
VZ_SERVICE_INSTANCE_IMPL(QuickStartScreens)
VZ_SERVICE_INSTANCE_IMPL(DiagnosticsWindow)
VZ_SERVICE_INSTANCE_IMPL(OptionsAndTankView)
VZ_SERVICE_INSTANCE_IMPL(SetupScreens)
VZ_SERVICE_INSTANCE_IMPL(PumpControlScreen)
VZ_SERVICE_INSTANCE_IMPL(VolumeAndFlowTables)
VZ_SERVICE_INSTANCE_IMPL(SavedSettingsAndReports)
VZ_SERVICE_INSTANCE_IMPL(FirmwareProgramming)
VZ_SERVICE_INSTANCE_IMPL(FlowTransmitterWindows)
VZ_SERVICE_INSTANCE_IMPL(SwitchSetupWindow)
VZ_SERVICE_INSTANCE_IMPL(ServiceTools)
VZ_SERVICE_INSTANCE_IMPL(ProbeLoggerWindow)
VZ_SERVICE_INSTANCE_IMPL(ModemTools)

void ServiceTools::showTest()
{
    NotAvailableYet(QStringLiteral("The reading test window"));
}

void ServiceTools::mnuFileInitialiseSonar_Click()
{
    NotAvailableYet(QStringLiteral("Initialising a sonar model"));
}

void ServiceTools::mnuFileInitialiseGantorel_Click()
{
    NotAvailableYet(QStringLiteral("Initialising a Gantorel model"));
}

void ModemTools::showLinkModemSetup()
{
    // openSetupForm(FormId::QuickSVellLink) also arrives here when the modem service has no set-up
    // window of its own. Its second lookup then decides what the caller gets.
    NotAvailableYet(QStringLiteral("The link-modem set-up window"));
}
VZ_SERVICE_INSTANCE_IMPL(AboutWindow)
VZ_SERVICE_INSTANCE_IMPL(SetupFormsLoader)
VZ_SERVICE_INSTANCE_IMPL(SetupFormWindows)

std::optional<FormId> SetupFormAt(int windowNumber, uint8_t openFlag)
{
    // Flag 0 means closed, whatever the window number.
    if (openFlag == 0)
        return std::nullopt;
    // Number 0 is shared by several windows, and the flag tells which one is open. For the other
    // numbers any non-zero flag will do: (0, 2) gives CorvSetup, (0, 3) gives nothing, (2, 1) and
    // (2, 7) both give TxSetup.
    switch (windowNumber) {
    case 0:
        if (openFlag == 1)
            return FormId::QuickStart;
        if (openFlag == 2)
            return FormId::CorvSetup;
        if (openFlag == 5)
            return FormId::QuickSVellLink;
        return std::nullopt;
    case 1: return FormId::OutputAdjust;
    case 2: return FormId::TxSetup;
    case 3: return FormId::Track;
    case 4: return FormId::Factory;
    case 10: return FormId::Info;
    // Not a set-up window. UnloadWindow then closes it by its number through FormServices.
    default: return std::nullopt;
    }
}

// Closes whatever window is open under a number, and does nothing when the number is out of range
// or its flag is 0. The flag is not cleared here.
void UnloadWindow(int windowNumber)
{
    // Must come before the flag is read: a negative number cast to size_t would index far beyond
    // the array.
    if (windowNumber < 0 || windowNumber >= ShellState::kWindowCount)
        return;
    const uint8_t flag = shell().gFormOpen[size_t(windowNumber)];
    if (flag == 0)
        return;
    // The flag goes along because window 0 cannot be told apart by number. Window 0 with flag 5
    // unloads QuickSVellLink, while with flag 3 it has no FormId and goes to FormServices as
    // number 0.
    if (const std::optional<FormId> id = SetupFormAt(windowNumber, flag))
        SetupFormWindows::instance().unloadSetupForm(*id);
    else
        FormServices::instance().unloadForm(windowNumber);
}

SetupFormWindows& SetupFormWindows::before(SetupFormWindows* previous)
{
    if (previous)
        return *previous;
    SetupFormWindows* installed = setInstance(nullptr);
    SetupFormWindows& standIn = instance();
    // Restores the state found on entry. If nothing was installed, this sets null again.
    setInstance(installed);
    return standIn;
}

} // namespace vz
