#pragma once

// What the main window calls in windows and services that later work builds:
// one small interface per neighbour, each with a stand-in that tells the user
// plainly that the function is not available yet (a box and the status
// panel), never a silent no-op. The work that builds the real thing installs
// its implementation with setInstance and removes the stand-in and its line
// in docs/standins.md.
//
// Queries about windows that cannot be open yet answer truthfully ("not
// open", no selection) without a box.

#include <QString>
#include <cstdint>
#include <optional>

class QWidget;

namespace vz {

class ParameterScreen;
enum class FormId;

// Box and status text: "<what> is not available yet.".
void NotAvailableYet(const QString& what);

#define VZ_LATER_SERVICE(Name)                                                                                         \
public:                                                                                                                \
    virtual ~Name();                                                                                                   \
    static Name& instance();                                                                                           \
    static Name* setInstance(Name* service);

// Connecting, the connection check and the programming port (connection manager).
class ConnectionCommands {
    VZ_LATER_SERVICE(ConnectionCommands)
    // Connects by the stored connection type; blOpenInfo opens the Info screen afterwards.
    virtual void mnuConnect_Click(bool blOpenInfo, bool blChkModel) = 0;
    // The 10-second connection check of dial-up and link-server connections.
    virtual void tmrChkConnStatus_Timer() = 0;
    // Double-click on the title: opens the serial port for programming while disconnected.
    virtual void labTitle_DblClick() = 0;
};

// Identification of the unit at an address (readAmpModel).
class UnitIdentification {
    VZ_LATER_SERVICE(UnitIdentification)
    // 1 long-range unit, 0 other unit, -1 failure.
    virtual int16_t readAmpModel(int32_t deviceId) = 0;
};

// Quick Start and Output Adjustment screens, the clarifier display.
class QuickStartScreens {
    VZ_LATER_SERVICE(QuickStartScreens)
    virtual void showQuickStart() = 0;   // opens the screen and reads it
    virtual void showOutputAdjust() = 0; // opens the screen and reads it
    virtual void showAdvSonar() = 0;     // frmAdvSonar, modeless
    // What other screens do to an open Quick Start window: close it, re-read one of its rows
    // (as its double-click does), show a text in one of its rows. Nothing while none is open.
    virtual void unloadQuickStart() = 0;
    virtual void reReadRow(int row) = 0;
    virtual void setRowText(int row, const QString& text) = 0;
    // Selects entry listIndex of list row `row` of the open Quick Start window without writing
    // anything to the unit; the row counts as changed when the window is ready for the user.
    virtual void setRowListIndex(int /*row*/, int /*listIndex*/) {}
    // The open Quick Start window's loadFlowParameters(iLastParams): the labels (in the length
    // unit of gdDistFactor), units and visibility of the flow-element rows after that row.
    virtual void loadFlowParameters(int16_t iLastParams) = 0;
};

// The diagnostics window (window 5). The program installs the real window's service
// (diagnostics/DiagnosticsService.h); without one (tests of the shell alone) no window is ever
// open: queries answer so and the setters keep nothing.
class DiagnosticsWindow {
    VZ_LATER_SERVICE(DiagnosticsWindow)
    // The toolbar's "Diagnostic": opens the window (loading it once) and activates it.
    virtual void mnuDiagnostic_Click() = 0;
    // The row chosen in extra-value selector cboDiag(t), t = 0 to 2; -1 when none.
    virtual int extraValueSelection(int t) const = 0;
    // idChangeDiagnosticRefresh's work on the window: its rows, echo display, selector tags and poll timer.
    virtual void resetForNewDevice() = 0;
    // Clears its analog plot picAnalog (a new model was applied while it is open).
    virtual void clearAnalogPlot() = 0;
    // The text of extra-value chooser cboDiag(t), t = 0 to 2.
    virtual QString extraValueChooserText(int t) const = 0;
    // The extra-value box cboParameter(14 + t) shows text.
    virtual void setExtraValueText(int t, const QString& text) = 0;
    virtual void setThreshold(int32_t threshold) = 0;
    // Its sensor-number box cboParameter(12) selects the list index.
    virtual void selectSensorIndex(int listIndex) = 0;
    // The open window as a parameter screen (rows 0 to 16); nullptr while it is not open.
    virtual ParameterScreen* parameterScreen() = 0;
    // The selected entry of its distance-scale list cboDistScale; -1 when none.
    virtual int distScaleIndex() const = 0;
    // setDistScale: refills cboDistScale in the length unit of gdDistFactor and selects entry
    // iListIndex, which rescales the plot.
    virtual void setDistScale(int16_t iListIndex) = 0;
    // Sets the text of extra-value chooser cboDiag(t); false when the window has no such chooser.
    virtual bool setExtraValueChooserText(int t, const QString& text) = 0;
    // The window's cached settings (otherwise read once from the unit), set by the screens that
    // wrote them; -1 makes its next cycle read the setting again. The defaults keep nothing: no
    // window is open.
    virtual void setFlowMargin(int32_t /*lFlowMPassed*/) {}
    virtual void setMapUsed(int32_t /*lMapUsedPassed*/) {}
    virtual void setAnalogMode(int16_t /*iModePassed*/) {}
    virtual void setProbeCal(int32_t lProbeCalPassed) = 0;
    virtual void setLow2(int32_t /*lLow2Passed*/) {}
    virtual void setHi2(int32_t /*lHi2Passed*/) {}
    virtual void setAppType2(int32_t /*lApp2Passed*/) {}
    virtual void setDispMode(int32_t /*lDispModePassed*/) {}
    // True makes the window's poll return at its next check point; false lets it run again.
    virtual void setDiagTimerWait(bool /*blTimeWait*/) {}
    // A complete cycle has run since the window was activated.
    virtual bool Diag1stRdDone() const { return false; }
    // The chart starts again at its left edge.
    virtual void resetPlotIndex() {}
    // Its poll timer DiagTimer: enabled, and its interval in ms (the program log's lines).
    virtual bool diagTimerEnabled() const { return false; }
    virtual int diagTimerInterval() const { return 0; }
    // The logo was clicked for a switch's engineering view: the window marks it ("Clicked"), may
    // poll, lays out the view (corvEngView) and lets its poll run again.
    virtual void openEngineeringView() {}
    // The unit's identity was learnt (an identification, the Info screen's read of the
    // transducer): the open window's title names the unit as it is now, also while it does not
    // poll.
    virtual void identityLearnt() {}
};

// A diagnostics window that is never open: every call does nothing and answers "none". The
// stand-in of the shell and tests that reach the window only by the way build on it.
class QuietDiagnosticsWindow : public DiagnosticsWindow {
public:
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

// Options dialog and network tank view.
class OptionsAndTankView {
    VZ_LATER_SERVICE(OptionsAndTankView)
    virtual void showOptions() = 0;  // frmProperties, modal
    virtual void ShowTankView() = 0; // frmView
};

// Info, Transducer Set-up, Tracking and Factory screens.
class SetupScreens {
    VZ_LATER_SERVICE(SetupScreens)
    // Shows the Info screen in normal state and runs its cmdFunction_Click(0).
    virtual void showInfoScreen() = 0;
    virtual void setModelRdFlag(bool blFlag) = 0;
    virtual void showTxSetup() = 0;
    virtual void showTracking() = 0;
    virtual void showFactory() = 0;
    // The Info screen, when loaded, in normal window state with its top edge at topTw (twips).
    virtual void restoreInfoScreen(int topTw) = 0;
    // The Info screen's amplifier and sensor blocks read again (blockReadInfo(False)).
    virtual void rereadInfoBlocks() = 0;
    // After Connect has shown and read the Info screen: the set-up windows still open are shown
    // again in front of it, Quick Start (or the switch or link-modem set-up) on top and active;
    // not while the user works in another of the program's windows.
    virtual void showOpenSetupWindowsAgain() {}
};

// The Pump Control screen (window number 12), opened from the Quick Start screen's row 2.
class PumpControlScreen {
    VZ_LATER_SERVICE(PumpControlScreen)
    // Shows the screen modeless (loading it once) at left 0 and top topTw (twips), in normal
    // window state and in front, and runs its cmdFunction_Click(0) (read all).
    virtual void showPumpControl(int topTw) = 0;
    // The screen as a parameter screen while it is loaded; nullptr otherwise.
    virtual ParameterScreen* pumpControlScreen() = 0;
};

// Vessel volume and head-to-flow table windows.
class VolumeAndFlowTables {
    VZ_LATER_SERVICE(VolumeAndFlowTables)
    virtual void showVessel() = 0;
    virtual void showFlow() = 0;
    // The main window's hidden "Vessel" command: the point editor "Turn on Volume", modeless.
    virtual void showLinearization() = 0;
    // Sets the Tag of window 49 or 50 to "Clicked" (a mouse press on the main window).
    virtual void markClicked(int windowNumber) = 0;
    // Whether window 49 or 50 holds entries the user made that the unit has not got: a box typed
    // and not left, a cell being typed, points taken into its table since it was last written or
    // read.
    virtual bool holdsEntriesNotWritten(int windowNumber) const
    {
        (void)windowNumber;
        return false;
    }
};

// Saved settings and reports.
class SavedSettingsAndReports {
    VZ_LATER_SERVICE(SavedSettingsAndReports)
    // frmExport in the mode of the main window's Tag (shell().mainTag).
    virtual void showExport() = 0;
    // The "Report" item "Preview Stored Setup": frmExport in its report mode ("View Report")
    // when saved settings exist.
    virtual void previewStoredSetup() = 0;
};

// Firmware programming.
class FirmwareProgramming {
    VZ_LATER_SERVICE(FirmwareProgramming)
    virtual void FlashTransmitter() = 0;
    virtual void FlashSensor() = 0;
    // Builds a programming file from a text image (".pga" for a transmitter, ".pgt" otherwise).
    virtual void buildProgrammingFile(bool blTransmitter) = 0;
};

// Open-channel flow transmitter windows.
class FlowTransmitterWindows {
    VZ_LATER_SERVICE(FlowTransmitterWindows)
    virtual void showStrevixM() = 0;
    // The flow table window (window 47), opened by the flow transmitter window's "Show FlowTable".
    virtual void showStrevix() = 0;
};

// Point-level switch set-up window.
class SwitchSetupWindow {
    VZ_LATER_SERVICE(SwitchSetupWindow)
    virtual void showCorvSetup() = 0; // opens the window and reads it
    virtual void unloadCorvSetup() = 0; // closes it when open
    // readAParameter: re-reads one row of the open window.
    virtual void readAParameter(int16_t iIndex) = 0;
    // The text of row `row` of the open window; empty while it is not open.
    virtual QString rowText(int row) const = 0;
    // Selects entry `index` of list row `row` of the open window.
    virtual void setRowListIndex(int row, int index) = 0;
};

// Service, commissioning and test tools.
class ServiceTools {
    VZ_LATER_SERVICE(ServiceTools)
    // cmdAdvFunctions(9) of the advanced-functions window is enabled: no operation runs there.
    virtual bool advFunctionsIdle() const = 0;
    virtual void PauseStatusB4CloseForm() = 0;
    virtual void appendPauseStatus(const QString& text) = 0;
    virtual void showAdvFunctions() = 0;
    virtual void showIDSearch() = 0;
    virtual void showProfiBus() = 0;
    virtual void showDeviceNet() = 0;
    virtual void showErrFromUnit() = 0;
    virtual void vellLinkLogDownload() = 0;
    // The register test panel's buttons cmdTest(0) to cmdTest(4).
    virtual void cmdTest_Click(int index) = 0;
    // The service controls (shown with the service switch at level 8), built into the main
    // window's container `parent`. The default builds none.
    virtual void buildServiceControls(QWidget* /*parent*/) {}
    // File > "Test": the reading test window frmTest, modeless. The default says it is not
    // available yet.
    virtual void showTest();
    // File > "Initialise Sonar" and "Initialise Gantorel". The defaults say they are not
    // available yet.
    virtual void mnuFileInitialiseSonar_Click();
    virtual void mnuFileInitialiseGantorel_Click();
    // Closes the gateway windows ("ProfiBus", "DeviceNet") that are open, as their close boxes
    // do: their Unload puts the user's own port settings back. The main window's Unload calls it
    // before it saves its own settings. The default has no window to close.
    virtual void unloadGatewayWindows() {}
    // A unit has been identified (a new connection, another device ID) while the advanced
    // functions window is open: the window drops what it said of the previous unit. The default
    // has no window.
    virtual void unitIdentified() {}
};

// The probe logger window (frmRdDataFromSDCard, "Rillmoor").
class ProbeLoggerWindow {
    VZ_LATER_SERVICE(ProbeLoggerWindow)
    // The main window's "SD Card": shows the window modeless, loading it first when needed.
    virtual void cmdSDCard_Click() = 0;
    // Closes the window when it is loaded, with its Unload (the exchange mode and the protocol
    // put back, its settings saved). The main window's Unload calls it before it saves its own
    // settings. The default has no window to close.
    virtual void unloadWindow() {}
};

// GSM modem programmer and link-modem set-up.
class ModemTools {
    VZ_LATER_SERVICE(ModemTools)
    virtual void showGsmProgrammer() = 0;
    // The link modem's status lamps (the hidden button cmdVellLinkModemStatus).
    virtual void showLinkModemStatus() = 0;
    // Shows the link-modem set-up window (frmQuickSVellLink) modeless in normal state, loading
    // it when needed, without reading it. The default says it is not available yet.
    virtual void showLinkModemSetup();
    // Closes the link-modem set-up window when it is loaded (its own Unload clears its open
    // flag). The default has loaded none, so it closes nothing.
    virtual void unloadLinkModemSetup() {}
};

// The about window.
class AboutWindow {
    VZ_LATER_SERVICE(AboutWindow)
    virtual void showAbout() = 0;
};

// The main window's OpenSetupForms: loads the set-up windows of the connected model and, with
// blReadData, reads them from the unit. True when every window was handled; false when the
// model could not be read or the user cancelled.
class SetupFormsLoader {
    VZ_LATER_SERVICE(SetupFormsLoader)
    virtual bool OpenSetupForms(bool blReadData) = 0;
};

// The set-up windows as OpenSetupForms reaches them: opened without being read, closed, the Info
// screen's own loading and block read, and the switch set-up window's expanded view.
class SetupFormWindows {
    VZ_LATER_SERVICE(SetupFormWindows)
    // Shows the window modeless in normal state, loading it when needed; the window as a
    // parameter screen, nullptr when it cannot be opened.
    virtual ParameterScreen* openSetupForm(FormId id) = 0;
    // Unloads the window when it is loaded (its own Unload clears its gFormOpen entry).
    virtual void unloadSetupForm(FormId id) = 0;
    // The Info screen's loadParameters(lModelNo) and blockReadInfo(blRdAmp).
    virtual void loadInfoParameters(int32_t lModelNo) = 0;
    virtual void blockReadInfo(bool blRdAmp) = 0;
    // The switch set-up window's ImageShow_Click: its full view.
    virtual void ImageShow_Click() = 0;
    // The switch set-up window's setSw4Smart: the four switch pictures from a text of binary
    // digits (the last four characters).
    virtual void setSw4Smart(const QString& /*bits*/) {}
    // The Info screen's type box after a restore: the type description, light yellow.
    virtual void showRestoredInfoType(const QString& /*text*/) {}

    // What a service installed over `previous` hands the windows of other services to:
    // `previous`, or the stand-in where nothing was installed before it. It is called directly,
    // so the services installed after that one keep their place.
    static SetupFormWindows& before(SetupFormWindows* previous);
};

// The set-up window that window number `windowNumber` holds while its open flag is `openFlag`
// (window 0 holds Quick Start, the switch set-up or the link-modem set-up); nothing for a
// window that is not a set-up window, or one that is not open.
std::optional<FormId> SetupFormAt(int windowNumber, uint8_t openFlag);
// Closes window `windowNumber` through the service that owns it: a set-up window through
// SetupFormWindows, any other through FormServices. Nothing when it is not open.
void UnloadWindow(int windowNumber);

#undef VZ_LATER_SERVICE

} // namespace vz
