// The program: Main starts it with this build's edition.
#include "app/WidgetMap.h"
#include "diagnostics/DiagnosticsService.h"
#include "flash/FlashService.h"
#include "flowmeter/StrevixMService.h"
#include "flowmeter/LoggedDataService.h"
#include "screens/link/LinkModemWindows.h"
#include "link/frmConnTimer.h"
#include "link/frmVellLinkModemStatus.h"
#include "logger/LoggerService.h"
#include "options/OptionsDialogService.h"
#include "options/SiteRecordEditorService.h"
#include "platform/reports/ReportEnginePreview.h"
#include "platform/input/EscapeRule.h"
#include "platform/input/FocusInView.h"
#include "platform/input/GreyedFocus.h"
#include "platform/system/ThreadsEnded.h"
#include "platform/input/WheelRule.h"
#include "platform/windows/WidgetPrompts.h"
#include "screens/quickstart_output/QuickStartService.h"
#include "screens/setup/SetupScreensService.h"
#include "service/ServiceToolsService.h"
#include "mainwindow/Main.h"
#include "switches/SwitchSetupService.h"
#include "store/SavedSettingsService.h"
#include "tables/VesselService.h"
#include "tankview/TankViewService.h"

#include <QApplication>
#include <QStringList>

namespace {
// The command line as given, before QApplication takes its own options out of it.
QStringList RawArguments(int argc, char** argv)
{
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list << QString::fromLocal8Bit(argv[i]);
    return list;
}
}  // namespace

int main(int argc, char** argv)
{
    // The threads Qt joins as the program ends have gone before the process exits, where the
    // sanitizer build checks for leaks.
    vz::AwaitOtherThreadsEndedAtExit();
    // Help, version and a refused option are answered without a window system, so that they
    // work on a console without a display.
    if (vz::CommandLineEndsRun(RawArguments(argc, argv))) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("VozedadUZ"));
        return vz::Main(QCoreApplication::arguments());
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VozedadUZ"));
    // The application-wide rules, each listed in docs/application-wide-rules.md.
    // A wheel turn changes only a value widget the user gave the focus, in every window.
    vz::WheelRule::install();
    // Escape puts back what a value widget held, and leaving it then writes nothing, in every window.
    vz::EscapeRule::install();
    // Greying a control never hands its focus to a value widget, in every window.
    vz::GreyedFocus::install();
    // A control given the focus is scrolled into view, in every window whose content scrolls.
    vz::FocusInView::install();
    // SIGTERM and SIGHUP end the program as its close box does; the desktop tests' widget map,
    // only when VZ_WIDGET_MAP names its file.
    vz::InstallWidgetMapHook();

    vz::WidgetPrompts prompts;
    vz::Prompts::setInstance(&prompts);
    // Reports open in the print preview; printing goes through the printer dialog of the prompts.
    vz::ReportPreviewOutput reports([&prompts] { return &prompts.printer(); });
    reports.install();
    // The toolbar's "Parameters" opens the Quick Start window through this service.
    vz::QuickStartScreensService quickStart;
    // The switch set-up window ("Quick Start" of models 20 to 26); installed before the set-up
    // screens' service, which hands it the windows it does not serve.
    vz::SwitchSetupService switchSetup;
    // The Info screen after every connect and device-ID change, the Tracking screen, and the Pump
    // Control screen that the Quick Start screen opens.
    vz::SetupScreensService setupScreens;
    // The diagnostics window behind the toolbar's "Diagnostic"; it also closes window 5 for the
    // main window and the link's time-outs.
    vz::diag::DiagnosticsService diagnostics;
    // File > "Save Current Setting", "Load Specific Setting" and "Application": the saved-settings
    // dialog; it also closes window 40 for the main window.
    vz::SavedSettingsService savedSettings;
    // The Connection Timer dialog that warns before a dial-up or link-server session runs out.
    vz::frmConnTimerView::install();
    // The link-modem set-up window (window 0 of model 5) and File > "GSM Edit"; installed last,
    // it hands the link modem's status on to the service installed before it.
    vz::LinkModemWindows linkModemWindows;
    // The link modem's status window behind the main window's "VellLink Modem Status" button.
    vz::frmVellLinkModemStatus::install();
    // The toolbar's "TankView": the network tank view; it also closes window 11.
    vz::tank::TankViewService tankView;
    // View > "Options...": the Options dialog, which hands the tank view on to the service
    // before it, and the record editor behind its client, site and device buttons.
    vz::OptionsDialogService options;
    // The "Flash" menu's programming-file builds ("CBFile", "IBFile").
    vz::flash::FlashService flash;
    // Setup > "Volume": the vessel window; it also closes window 50 for the main window.
    vz::tables::VesselService vessel;
    vz::SiteRecordEditorService recordEditor;
    // "Flow" on a flow transmitter: the flow transmitter window; it also closes window 46.
    vz::StrevixMService strevixM;
    // The main window's "SD Card" (offered by the service switch): the probe logger window.
    vz::logger::LoggerService probeLogger;
    // The flow transmitter's logged-data window (opened from Output Adjustment); it also closes
    // window 48.
    vz::LoggedDataService loggedData;
    // "AdvFunctions", "ID Search", File > "ProfiBus", "DeviceNet", "Error Detected", "VellLink" and
    // "Test"; it also closes window 29 for the main window and answers its close.
    vz::service::ServiceToolsService serviceTools;
    const int rc = vz::Main(QApplication::arguments());
    vz::Prompts::setInstance(nullptr);
    return rc;
}
