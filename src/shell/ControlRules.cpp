#include "shell/ControlRules.h"

#include "core/Neighbours.h"
#include "platform/windows/Prompts.h"
#include "platform/windows/StatusSink.h"
#include "shell/LaterServices.h"
#include "shell/ScreenRefresh.h"
#include "core/ShellState.h"
#include "shell/ToolbarDesign.h"

#include <QStringList>

namespace vz {

MainControls::~MainControls() = default;

namespace {

const QString kSetup = QStringLiteral("Parameters");
const QString kReport = QStringLiteral("Report");

// The Setup items of a unit; "InfoScreen", "Calibrate" and "IDSearch" are not among them.
const QStringList kUnitSetupItems{QStringLiteral("QuickStart"), QStringLiteral("OutputAdjust"),
                                  QStringLiteral("TxSetup"),    QStringLiteral("Tracking"),
                                  QStringLiteral("Factory"),    QStringLiteral("AdvFunctions"),
                                  QStringLiteral("Volume"),     QStringLiteral("Flow")};
// The File items a unit enables.
const QStringList kUnitFileItems{QStringLiteral("mnuFileSave"),           QStringLiteral("mnuFileProfiBus"),
                                 QStringLiteral("mnuFileGSMPrgmr"),       QStringLiteral("mnuFileInitialiseGantorel"),
                                 QStringLiteral("mnuFileInitialiseSonar"), QStringLiteral("mnuFileDeviceNet")};

bool isSwitch(int32_t model)
{
    return model >= 20 && model <= 26;
}

// Closes window n, through the service that owns it, when its gFormOpen entry holds the value
// given (any non-zero value when 0).
void closeIf(int n, int value = 0)
{
    const uint8_t entry = shell().gFormOpen[size_t(n)];
    if (value == 0 ? entry != 0 : entry == value)
        UnloadWindow(n);
}

void startingState(MainControls& c)
{
    c.setItemEnabled(kSetup, QStringLiteral("InfoScreen"), false);
    for (const QString& item : kUnitSetupItems)
        c.setItemVisible(kSetup, item, false);
    c.setItemVisible(kReport, QStringLiteral("PreviewMap"), false);
    for (const QString& name : kUnitFileItems)
        c.setMenuEnabled(name, false);
    c.setItemEnabled(kReport, QStringLiteral("PreCurrentSetup"), false);
    c.setItemEnabled(kReport, QStringLiteral("SaveCurrentSetup"), false);
}

// The parameter screens whose rows depend on the model: Quick Start, switch set-up, link-modem
// set-up, Output Adjustment, Transducer Set-up, Tracking and Factory.
// Each is closed through the service that owns it, as the opening of all set-up windows does.
void closeModelScreens()
{
    const auto& open = shell().gFormOpen;
    SetupFormWindows& forms = SetupFormWindows::instance();
    if (open[0] == 1)
        forms.unloadSetupForm(FormId::QuickStart);
    if (open[0] == 2)
        forms.unloadSetupForm(FormId::CorvSetup);
    if (open[0] == 5)
        forms.unloadSetupForm(FormId::QuickSVellLink);
    if (open[1] == 1)
        forms.unloadSetupForm(FormId::OutputAdjust);
    if (open[2] == 2)
        forms.unloadSetupForm(FormId::TxSetup);
    if (open[3] == 3)
        forms.unloadSetupForm(FormId::Track);
    if (open[4] == 4)
        forms.unloadSetupForm(FormId::Factory);
}

// Without a unit every window that needs one closes, in this order; the diagnostics window too
// unless `diagnostics` is false.
void closeUnitWindows(bool diagnostics = true)
{
    const ShellState& sh = shell();
    closeIf(0, 1); // Quick Start
    closeIf(0, 2); // switch set-up
    closeIf(0, 5); // link-modem set-up
    closeIf(1, 1);
    closeIf(2, 2);
    closeIf(3, 3);
    closeIf(4, 4);
    for (const int n : {5, 11, 29, 20}) {
        if (n != 5 || diagnostics)
            closeIf(n);
    }
    if (sh.gFormOpen[40] != 0 && sh.mainTag.isEmpty())
        UnloadWindow(40);
    for (const int n : {47, 49, 50})
        closeIf(n);
}

} // namespace

void CloseWindowsOfPreviousUnit()
{
    // The change itself closes the diagnostics window once the new unit is kept, and fills its
    // rows again when it goes back to the previous one.
    closeUnitWindows(false);
    for (const int n : {12, 46, 48})
        closeIf(n);
}

namespace {

// The Flow Table (49) and Volume (50) windows closed by an identification (the Info screen read
// again): the user is told on panel 1, and asked first where the window holds entries the unit has
// not got; No keeps it open.
void closeTableWindow(int n, const QString& name)
{
    if (shell().gFormOpen[size_t(n)] == 0)
        return;
    if (VolumeAndFlowTables::instance().holdsEntriesNotWritten(n)) {
        const QString question =
            QStringLiteral("The %1 window holds entries not written to the unit.\r\n"
                           "It closes now that the unit has been identified again, and they are lost.\r\n\r\n"
                           "Close it?")
                .arg(name);
        if (Prompts::instance().message(question, Prompts::YesNo, Prompts::Question) != Prompts::Yes) {
            StatusSink::instance().setPanelNotice(
                kPanelStatus, QStringLiteral("%1 was left open with the entries not written.").arg(name));
            return;
        }
    }
    UnloadWindow(n);
    StatusSink::instance().setPanelNotice(
        kPanelStatus,
        QStringLiteral("%1 was closed: the unit has been identified again. Open it again from Setup.").arg(name));
}

// 3. What any identified unit shows; the windows that belong to no unit close.
void identifiedUnitItems(MainControls& c, int32_t model)
{
    c.setItemEnabled(kSetup, QStringLiteral("InfoScreen"), true);
    c.setItemVisible(kSetup, QStringLiteral("QuickStart"), true);
    c.setItemText(kSetup, QStringLiteral("QuickStart"), model == 11 ? QStringLiteral("Quick Set") : QStringLiteral("Quick Start"));
    c.setButtonEnabled(kReport, true);
    for (const int n : {40, 47})
        closeIf(n);
    closeTableWindow(49, QStringLiteral("Flow"));
    closeTableWindow(50, QStringLiteral("Volume"));
}

// 4. A link modem (5) or a level transmitter: its Setup items and their captions; the screens
// of other families close, its own open ones are read again.
void transmitterItems(MainControls& c, int32_t model)
{
    const ShellState& sh = shell();
    if (model == 5) {
        c.setButtonEnabled(kReport, false);
        c.setItemVisible(kSetup, QStringLiteral("OutputAdjust"), true);
        closeIf(0, 1);
        closeIf(0, 2);
        if (sh.gFormOpen[0] == 5)
            MarkLinkModemRowsNotRead();
    } else {
        c.setItemVisible(kSetup, QStringLiteral("TxSetup"), true);
        if ((sh.identity.SoftVersion >= 578.0f && model == 0) || model == 11) {
            c.setItemText(kSetup, QStringLiteral("TxSetup"), QStringLiteral("Advanced Setup"));
        } else if (model == 2) {
            c.setItemText(kSetup, QStringLiteral("TxSetup"), QStringLiteral("Sensor Setup"));
            c.setItemText(kSetup, QStringLiteral("OutputAdjust"), QStringLiteral("Advanced"));
        } else {
            c.setItemText(kSetup, QStringLiteral("TxSetup"), QStringLiteral("Tx Setup"));
        }
        c.setItemVisible(kSetup, QStringLiteral("Tracking"), true);
        c.setItemText(kSetup, QStringLiteral("Tracking"), model == 11 ? QStringLiteral("TDR Setup") : QStringLiteral("Tracking"));
        const bool tables = model != 11 && model != 2;
        c.setItemVisible(kSetup, QStringLiteral("Volume"), tables);
        c.setItemVisible(kSetup, QStringLiteral("Flow"), tables);
        c.setItemVisible(kSetup, QStringLiteral("AdvFunctions"), true);
        c.setItemVisible(kSetup, QStringLiteral("Factory"), true);
        c.setItemVisible(kReport, QStringLiteral("PreviewMap"), true);
        c.setItemVisible(kSetup, QStringLiteral("OutputAdjust"), true);
        closeIf(0, 2);
        closeIf(0, 5);
        if (sh.gFormOpen[0] == 1)
            idChangeRefresh(FormId::QuickStart, 0);
    }
    if (sh.gFormOpen[1] == 1)
        idChangeRefresh(FormId::OutputAdjust, 1);
}

// 5. A switch: Factory from level 4; the transmitters' screens close, the switch set-up is read
// again.
void switchItems(MainControls& c)
{
    const ShellState& sh = shell();
    if (sh.gbyAccessPriority >= 4)
        c.setItemVisible(kSetup, QStringLiteral("Factory"), true);
    closeIf(0, 1);
    closeIf(0, 5);
    if (sh.gFormOpen[0] == 2)
        idChangeRefresh(FormId::CorvSetup, 0);
    closeIf(1, 1);
}

// 7. Transducer Set-up, Tracking and Factory close for a switch or a link modem, and are read
// again (with Output Adjustment) for a transmitter.
void refreshOrCloseTransmitterScreens(int32_t model)
{
    const ShellState& sh = shell();
    if (isSwitch(model) || model == 5) {
        closeIf(2, 2);
        closeIf(3, 3);
        closeIf(4, 4);
        return;
    }
    if (sh.gFormOpen[1] == 1)
        idChangeRefresh(FormId::OutputAdjust, 1);
    if (sh.gFormOpen[2] == 2)
        idChangeRefresh(FormId::TxSetup, 2);
    if (sh.gFormOpen[3] == 3)
        idChangeRefresh(FormId::Track, 3);
    if (sh.gFormOpen[4] == 4)
        idChangeRefresh(FormId::Factory, 4);
}

// 8, 9. The diagnostics buttons and the File items: off for a link modem, whose diagnostics
// windows close; on for every other unit.
void diagnosticsAndFileItems(MainControls& c, int32_t model)
{
    bool fileItems = true;
    if (model == 5) {
        for (const int n : {5, 11, 29, 20})
            closeIf(n);
        for (const char* key : {"Diagnostic", "TankView", "Diagnostic2"})
            c.setButtonEnabled(QString::fromLatin1(key), false);
        c.setMenuEnabled(QStringLiteral("mnuFileSave"), false);
        fileItems = false;
    } else {
        if (shell().gFormOpen[5] != 0)
            DiagnosticsWindow::instance().clearAnalogPlot();
        c.setButtonEnabled(QStringLiteral("Diagnostic"), true);
        c.setButtonCaption(QStringLiteral("Diagnostic"), QStringLiteral("Diag"));
        c.setButtonEnabled(QStringLiteral("TankView"), true);
        c.setButtonEnabled(QStringLiteral("Diagnostic2"), true);
        c.setMenuEnabled(QStringLiteral("mnuFileSave"), true);
        c.setItemEnabled(kReport, QStringLiteral("PreCurrentSetup"), true);
    }
    for (const char* name : {"mnuFileProfiBus", "mnuFileGSMPrgmr", "mnuFileInitialiseGantorel", "mnuFileInitialiseSonar",
                             "mnuFileDeviceNet", "mnuFileLoad", "mnuFileApplication"})
        c.setMenuEnabled(QString::fromLatin1(name), fileItems);
}

// 12, 13. The sensor selector for models 19 and 26, the main window's height with it, and the
// Info screen just below the main window.
void sensorSelectorAndHeight(MainControls& c, int32_t model, int storedMainHeightTw)
{
    const bool sensorSelector = model == 19 || model == 26;
    c.setControlVisible(QStringLiteral("labSensorNo"), sensorSelector);
    c.setControlVisible(QStringLiteral("cboSensorNo"), sensorSelector);
    const int heightTw = sensorSelector ? kSensorSelectorHeightTw : storedMainHeightTw;
    c.setMainHeightTw(heightTw);
    if (shell().gFormOpen[10] == 10)
        SetupScreens::instance().restoreInfoScreen(c.mainTopTw() + heightTw);
}

} // namespace

void SetComponentVisibleStatus(MainControls& c, int storedMainHeightTw)
{
    ShellState& sh = shell();
    const int32_t model = sh.identity.ModelCode;

    // 1, 2.
    startingState(c);
    if (model < 0) {
        closeUnitWindows();
        sh.windowsModel = -1;
        return;
    }
    // A unit of another model: the parameter screens still open hold the rows of the previous
    // model, which a refresh would only colour; they close, and open again on the new model's
    // rows when the user asks for them.
    if (sh.windowsModel >= 0 && sh.windowsModel != model)
        closeModelScreens();
    sh.windowsModel = model;
    if (sh.gFormOpen[29] != 0)
        ServiceTools::instance().unitIdentified();

    identifiedUnitItems(c, model);
    if (model == 100)
        return;
    c.setItemText(kSetup, QStringLiteral("OutputAdjust"), QStringLiteral("Output Adjust"));
    if (!isSwitch(model))
        transmitterItems(c, model);
    else
        switchItems(c);
    // 6.
    if (model == 26)
        c.setItemVisible(kSetup, QStringLiteral("TxSetup"), true);
    refreshOrCloseTransmitterScreens(model);
    diagnosticsAndFileItems(c, model);

    // 10, 11.
    if (model != 0)
        closeIf(12);
    if (model != 8) {
        closeIf(46);
        closeIf(48);
    }
    sensorSelectorAndHeight(c, model, storedMainHeightTw);
}

void AfterSetAccessPriority(MainControls& c)
{
    const ShellState& sh = shell();
    const uint8_t level = sh.gbyAccessPriority;
    const bool maker = sh.gbyEditionCode == 0;
    const int32_t model = sh.identity.ModelCode;

    // 1. and 3.: the register test panel; each control is set once to its final state, so a
    // panel that stays hidden never grows the main window for a moment.
    const bool engineering = level == 7;
    for (const char* name : kRegisterTestPanel)
        c.setControlVisible(QString::fromLatin1(name), engineering || level >= 4);
    // 2.
    c.setMenuVisible(QStringLiteral("mnuFileVellLink"), level == 8);
    // 3.
    c.setItemVisible(QStringLiteral("Flash"), QStringLiteral("CBFile"), engineering);
    c.setItemVisible(QStringLiteral("Flash"), QStringLiteral("IBFile"), engineering);
    c.setMenuVisible(QStringLiteral("mnuFileErrDetected"), engineering);
    for (const char* name : {"lblServerTimeout", "lblPortNo", "txtPortNo", "txtTCPTimeOut"})
        c.setControlVisible(QString::fromLatin1(name), engineering);
    // 4.
    for (const char* name : {"mnuFileProfiBus", "mnuFileGSMPrgmr", "mnuFileDeviceNet"})
        c.setMenuVisible(QString::fromLatin1(name), maker && level >= 4);
    // 5.
    if (level < 3 || model < 0)
        c.setItemVisible(kSetup, QStringLiteral("AdvFunctions"), false);
    else if (!isSwitch(model) && model != 5)
        c.setItemVisible(kSetup, QStringLiteral("AdvFunctions"), true);
    // 6.
    c.setControlVisible(QStringLiteral("frameSDCard"), maker && level >= 7);
    // 7. The service controls.
    c.setControlVisible(QStringLiteral("cmdSDCard"), ServiceControlsOffered());
    c.setControlVisible(QStringLiteral("serviceControls"), ServiceControlsOffered());
    for (const char* name : {"mnuFileTest", "mnuFileInitialiseSonar", "mnuFileInitialiseGantorel"})
        c.setMenuVisible(QString::fromLatin1(name), ServiceControlsOffered());
    // The hidden "Vessel" command (the table point editor) for engineers.
    c.setControlVisible(QStringLiteral("cmdVessel"), level >= 7);
}

bool ServiceControlsOffered()
{
    return shell().gbServiceTools && shell().gbyAccessPriority == 8;
}

void ToolbarMouseDown(MainControls& c)
{
    const int32_t model = shell().identity.ModelCode;
    c.setItemEnabled(kSetup, QStringLiteral("Volume"), model != 1 && model != 8);
    c.setItemEnabled(kSetup, QStringLiteral("Flow"), model != 1);
}

void ApplyDisconnectedMenus(MainControls& c)
{
    c.setItemEnabled(kSetup, QStringLiteral("InfoScreen"), false);
    for (const QString& item : kUnitSetupItems)
        c.setItemVisible(kSetup, item, false);
    c.setItemVisible(kReport, QStringLiteral("PreviewMap"), false);
    for (const QString& name : kUnitFileItems)
        c.setMenuEnabled(name, false);
    c.setButtonEnabled(kReport, true);
    c.setItemEnabled(kReport, QStringLiteral("PreCurrentSetup"), false);
    c.setItemEnabled(kReport, QStringLiteral("SaveCurrentSetup"), false);
    c.setItemVisible(kReport, QStringLiteral("PreviewMap"), false);
    c.setButtonEnabled(QStringLiteral("Diagnostic"), false);
    c.setButtonEnabled(QStringLiteral("TankView"), false);
}

} // namespace vz
