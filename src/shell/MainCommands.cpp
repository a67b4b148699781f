// The main window's selectors, its small services and its menu commands: the sensor-number,
// speed and time-out selectors, ResetCurDir, the parameter, diagnostics and tank-view commands,
// the File, View and Help commands, the title's double-click and FileOpen.

#include "shell/MainShell.h"

#include "core/CoreState.h"
#include "core/LeadingNumber.h"
#include "core/Neighbours.h"
#include "core/NumberFormat.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "core/Names.h"
#include "db/SavedSettings.h"
#include "params/ParameterScreen.h"
#include "platform/windows/Prompts.h"
#include "platform/windows/StatusSink.h"
#include "reports/classReport.h"
#include "shell/SavedSettingsCapture.h"
#include "shell/Editions.h"
#include "shell/LaterServices.h"
#include "shell/MainControls.h"
#include "shell/SensorNumber.h"
#include "core/ShellState.h"

#include <QDir>
#include <QFileInfo>

namespace vz {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString vbBool(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

int settleWaitMs()
{
    return (core().gbyResponseTime + 2) * 100;
}

} // namespace

// ---- Selectors and small services

void MainShell::cboSensorNo_LostFocus()
{
    StatusSink::instance().setPanelText(kPanelStatus, QString());
    ParamComboBox& list = view_.sensorList();
    const QString text = list.Text().trimmed();
    const double number = text.isEmpty() ? 0.0 : RoundHalfEven(LeadingNumber(text));
    if (number <= 0) {
        ShowStatus(0, QStringLiteral("Current sensor number is invalid."));
        return;
    }
    const SensorNoCaller caller = SensorNoCaller::mainWindow(list);
    if (number == double(shell().identity.SensorNo)) {
        // Confirmed already: nothing to do; otherwise read back what the unit uses.
        if (list.BackColor() != kRowOk)
            ReadSensorNo(caller);
        return;
    }
    // A number beyond the register's range cannot be the list's: the list holds "1" and "2".
    if (number > 65535) {
        ShowStatus(0, QStringLiteral("Current sensor number is invalid."));
        return;
    }
    ChangeSensorNo(caller, int(number) - 1);
}

void MainShell::cboSpeed_Change(const QString& speed)
{
    const QString trimmed = speed.trimmed();
    if (trimmed.isEmpty())
        return;
    const QString tail = shell().gbyCommType == 4 ? QStringLiteral(",o,8,1") : QStringLiteral(",n,8,1");
    // A speed the port refuses leaves the settings as they were, and says why.
    if (!port_.setSettings(trimmed + tail))
        ShowStatus(0, port_.lastErrorText());
    const int32_t model = shell().identity.ModelCode;
    setMainTitle(model >= 0, model);
}

void MainShell::showPortInUse()
{
    view_.fillSpeedList(GetBaudRateList(), port_.settings().section(QLatin1Char(','), 0, 0));
    const int32_t model = shell().identity.ModelCode;
    setMainTitle(model >= 0, model);
}

void MainShell::cboTimeOut_Change(int index)
{
    // A typed text that names no entry has no index: the time-out stays as it was.
    if (index < 0 || index >= int(GetTimeoutList().size()))
        return;
    SetReplyTimeoutChoice(uint8_t(index));
}

void MainShell::ResetCurDir()
{
    // The program reads its own files by their full path in the start folder, so the current
    // folder stays the user's: the one the program started in. Logs and file dialogs after a
    // programming or a file choice go where they went before it.
    const QString user = shell().gsUserDir.trimmed();
    if (!user.isEmpty())
        QDir::setCurrent(user);
}

// ---- Diagnostics, tank view and parameters

void MainShell::ShowParameters()
{
    const ShellState& sh = shell();
    const int32_t model = sh.identity.ModelCode;
    if (!sh.connected || model < 0)
        return;
    // The settle wait comes before the window's command opens and reads it.
    WaitMs(settleWaitMs());
    if (model >= 20 && model <= 26)
        SwitchSetupWindow::instance().showCorvSetup();
    else if (model == 5) {
        if (ParameterScreen* screen = SetupFormWindows::instance().openSetupForm(FormId::QuickSVellLink)) {
            const ScreenInUse inUse(*screen);
            screen->cmdFunction_Click(0);
        }
    } else
        QuickStartScreens::instance().showQuickStart();
}

void MainShell::mnuDiagnostic_Click()
{
    ShellState& sh = shell();
    WaitMs(settleWaitMs());
    const auto state = [&sh] {
        return QStringLiteral(" -> ActiveForm=%1 : gFormOpen(5)=%2 : gbTimeOut=%3 : blDiagActivated=%4")
            .arg(sh.ActiveFrmNo)
            .arg(sh.gFormOpen[kDiagnosticsWindow])
            .arg(vbBool(core().gbTimeOut), vbBool(sh.blDiagActivated));
    };
    if (log_.isOpen())
        log_.printLine(kCrLf + kCrLf + ProgramLog::generalDate(logNow())
                       + QStringLiteral(" -> FormMain : mnuDiagnostic_Click started") + state());
    sh.blDiagActivated = true;
    DiagnosticsWindow& diagnostics = DiagnosticsWindow::instance();
    diagnostics.mnuDiagnostic_Click();
    // The window enables the button again when it closes; one that did not open cannot.
    if (sh.gFormOpen[kDiagnosticsWindow] != 0) {
        view_.setButtonToolTip(QStringLiteral("Diagnostic"), QStringLiteral("Live Diagnostic"));
        view_.controls().setButtonEnabled(QStringLiteral("Diagnostic"), false);
    }
    if (log_.isOpen())
        log_.printLine(ProgramLog::generalDate(logNow()) + QStringLiteral(" -> FormMain : mnuDiagnostic_Click end")
                       + state()
                       + QStringLiteral(" : TimerEnable=%1 : TimerInterval=%2")
                             .arg(vbBool(diagnostics.diagTimerEnabled()))
                             .arg(diagnostics.diagTimerInterval())
                       + kCrLf + kCrLf);
}

void MainShell::idChangeDiagnosticRefresh()
{
    if (shell().gFormOpen[kDiagnosticsWindow] != 5)
        return;
    DiagnosticsWindow::instance().resetForNewDevice();
}

void MainShell::ShowTankView()
{
    ShellState& sh = shell();
    // The Info screen's number: the window active so far stops polling.
    sh.ActiveFrmNo = 10;
    view_.controls().setButtonEnabled(QStringLiteral("TankView"), false);
    OptionsAndTankView::instance().ShowTankView();
    // The tank view enables the button again when it closes; one that did not open cannot.
    if (sh.gFormOpen[11] == 0)
        view_.controls().setButtonEnabled(QStringLiteral("TankView"), true);
}

// ---- Reports

classReport& MainShell::report()
{
    if (!report_)
        report_ = std::make_unique<classReport>();
    return *report_;
}

void MainShell::ReportCurrentSettings()
{
    ShellState& sh = shell();
    MainControls& controls = view_.controls();
    // 1.
    if (controls.firstButton().caption != kConnectedLook.caption) {
        SetStatusPanel(QStringLiteral("Unit must be connected for viewing current settings."));
        return;
    }
    // 2, 10. The button is enabled again on every way out, a failure half-way included.
    controls.setButtonEnabled(QStringLiteral("Report"), false);
    struct EnableAgain {
        MainControls& controls;
        ~EnableAgain() { controls.setButtonEnabled(QStringLiteral("Report"), true); }
    } enableAgain{controls};
    // 3.
    if (sh.gFormOpen[kSavedSettingsWindow] != 0)
        FormServices::instance().unloadForm(kSavedSettingsWindow);
    // 4, 5.
    const int index = view_.deviceIdIndex();
    if (index < 0 || index >= sh.gvListRows.size() || sh.gvListRows[index].size() < 2)
        return;
    const int32_t deviceId = int32_t(LeadingNumber(sh.gvListRows[index][0].toString()));
    const QString deviceNo = sh.gvListRows[index][1].toString();
    // 6-8.
    if (!SaveCurrentSettings(deviceId, deviceNo))
        return;
    classReport& r = report();
    if (!r.InitializeReport(QStringLiteral("setUpData.vrd")))
        return;
    if (r.PrintSetupReport(sh.glClientID, sh.glSiteID, deviceId, deviceNo, -1, 1) != std::optional<bool>(true))
        return;
    // 9.
    if (Prompts::instance().message(QStringLiteral("Do you want to save current settings?\r\n\r\n"), Prompts::YesNo,
                                    Prompts::NoIcon, QStringLiteral("Current Settings"))
        != Prompts::Yes)
        return;
    const QString memo = Prompts::instance().input(QStringLiteral("Please enter memo for the setting:"),
                                                   QStringLiteral("Memo for the Setting"), QString());
    StoreSettingsRecord(sh.glClientID, sh.glSiteID, deviceId, deviceNo, memo, false);
}

void MainShell::previewStoredMap(int deviceIndex)
{
    ShellState& sh = shell();
    sh.mainTag = QStringLiteral("View Map");
    classReport& r = report();
    if (r.InitializeReport(QStringLiteral("mapData.vrd")))
        r.PrintMapReport(int16_t(std::clamp(deviceIndex, -1, 32767)));
    sh.mainTag.clear();
}

// ---- File, view and help menus

void MainShell::closeSavedSettingsWindow()
{
    if (shell().gFormOpen[kSavedSettingsWindow] == 0)
        return;
    FormServices::instance().unloadForm(kSavedSettingsWindow);
    WaitMs(50);
}

void MainShell::openSavedSettings(const QString& mode)
{
    shell().mainTag = mode;
    SavedSettingsAndReports::instance().showExport();
}

void MainShell::mnuFileSave_Click()
{
    closeSavedSettingsWindow();
    openSavedSettings(QStringLiteral("Save"));
}

void MainShell::mnuFileApplication_Click()
{
    closeSavedSettingsWindow();
    openSavedSettings(QStringLiteral("Application"));
}

void MainShell::mnuFileLoad_Click()
{
    if (!SettingsExist(false))
        return;
    closeSavedSettingsWindow();
    // The set-up windows are loaded again with the saved values.
    const auto& open = shell().gFormOpen;
    SetupFormWindows& windows = SetupFormWindows::instance();
    if (open[0] == 1)
        windows.unloadSetupForm(FormId::QuickStart);
    else if (open[0] == 2)
        windows.unloadSetupForm(FormId::CorvSetup);
    else if (open[0] == 5)
        windows.unloadSetupForm(FormId::QuickSVellLink);
    if (open[1] != 0)
        windows.unloadSetupForm(FormId::OutputAdjust);
    if (open[2] != 0)
        windows.unloadSetupForm(FormId::TxSetup);
    if (open[3] != 0)
        windows.unloadSetupForm(FormId::Track);
    if (open[4] != 0)
        windows.unloadSetupForm(FormId::Factory);
    openSavedSettings(QStringLiteral("Load"));
}

void MainShell::mnuHelpContents_Click()
{
    if (!helpFile.isEmpty()) {
        QString error;
        if (!view_.showHelpContents(helpFile, &error))
            Prompts::instance().message(error, Prompts::OKOnly);
        return;
    }
    Prompts::instance().message(currentEdition().helpMessage, Prompts::OKOnly, Prompts::Information, view_.currentCaption());
}

void MainShell::mnuHelpAbout_Click()
{
    AboutWindow::instance().showAbout();
}

void MainShell::Picture2_Click()
{
    const ShellState& sh = shell();
    const int32_t model = sh.identity.ModelCode;
    if (sh.gbyEditionCode != 0 || model < 20 || model > 26 || sh.gFormOpen[5] != 5 || sh.gbyAccessPriority < 7)
        return;
    DiagnosticsWindow::instance().openEngineeringView();
}

void MainShell::labTitle_DblClick()
{
    const ShellState& sh = shell();
    if (sh.connected || sh.gbyCommType != 0)
        return;
    if (port_.isOpen())
        port_.close();
    QString name = programmingPortName ? programmingPortName() : sh.gsCommPortName.trimmed();
    port_.setPortName(name);
    // A port that cannot be opened ends the command without a message.
    if (!port_.open())
        return;
    if (sh.gbyAccessPriority > 0)
        view_.controls().setButtonEnabled(QStringLiteral("Flash"), true);
}

QString MainShell::FileOpen(const QString& fileFilter, const QString& fileType)
{
    const QString path = Prompts::instance().openFile(QStringLiteral("Open"), fileFilter, fileType);
    if (path.isEmpty())
        return {};
    const QString title = QFileInfo(path).fileName();
    if (title.isEmpty() || !path.endsWith(title))
        return {};
    const qsizetype dot = title.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? title : title.mid(dot + 1);
    if (extension == fileFilter.right(3))
        return path;
    view_.beep();
    StatusSink::instance().setPanelText(kPanelStatus, QStringLiteral("File Error"));
    return {};
}

} // namespace vz
