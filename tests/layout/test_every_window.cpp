// Every window of the program on the screen it runs on: the real main window with the program's
// window services, connected over Modbus TCP to a simulated unit of the model that shows the
// window, opens it as the user does (a toolbar button or an item of its menu, a menu item, a
// button of another window), then every window shown is checked: it lies inside the screen,
// every control of it can be reached (on the screen, or by scrolling), it shows every text whole
// and keeps its controls apart; the window opened keeps clear of the others shown (the Info
// screen that Connect opens) where the screen has room. The screen and scale come from the environment (ctest runs this
// binary on 1280x720 and 1366x768 screens at scale 1, a 1920x1080 screen at scales 1 and 2, and
// a 3840x2160 screen at scale 2).
//
// The checks are one list run over every shown window: add a check to WindowChecks.h.

#include "TestPaths.h"
#include "EveryWindowTests.h"
#include "EscapeWalk.h"
#include "WheelWalk.h"

#include "diagnostics/DiagnosticsService.h"
#include "flowmeter/LoggedDataService.h"
#include "flowmeter/StrevixMService.h"
#include "logger/LoggerService.h"
#include "options/OptionsDialogService.h"
#include "platform/reports/ReportEnginePreview.h"
#include "screens/quickstart_output/QuickStartService.h"
#include "screens/setup/SetupScreensService.h"
#include "service/ServiceToolsService.h"
#include "shell/LaterServices.h"
#include "mainwindow/frmMain.h"
#include "store/SavedSettingsService.h"
#include "screens/quickstart_output/frmQuickStart.h"
#include "screens/setup/frmPumpCtrl.h"
#include "switches/SwitchSetupService.h"
#include "tables/VesselService.h"
#include "tankview/TankViewService.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <memory>

#include <functional>
#include <tuple>
#include <vector>

using namespace vz;
using namespace vz::test;

namespace {

// Sibling controls a window draws one over the other on purpose.
const std::vector<AllowedOverlap> kIntendedOverlaps = [] {
    std::vector<AllowedOverlap> allowed{
        // The main window's logo stands right-aligned in the toolbar's band, over its right end.
        {QStringLiteral("tbToolBar"), QStringLiteral("Picture2")},
        // The device-ID list lies over the toolbar's "Device ID" button, which only places it.
        {QStringLiteral("tbButton2"), QStringLiteral("cboDeviceID")},
        // The diagnostics window's distance strip joins the echo picture, and the distance
        // label under the origin stands over both.
        {QStringLiteral("Picture4"), QStringLiteral("picEchoView")},
        {QStringLiteral("HScaleLab0"), QStringLiteral("Picture4")},
        {QStringLiteral("HScaleLab0"), QStringLiteral("picEchoView")},
    };
    // In tank mode the tank-volume strip lies across the top of the upright echo picture, over
    // the row of its amplitude labels, and shows the same scale.
    for (int i = 1; i <= 6; ++i)
        allowed.push_back({QStringLiteral("HScaleLab%1").arg(i), QStringLiteral("picTankVol")});
    // "Show Data" opens the echo grid at the window's top left, over the analog chart with its
    // mA scale and the top of the echo picture with its distance strip, until "Hide Data".
    for (const char* under : {"Picture5", "picAnalog", "Picture4", "picEchoView"})
        allowed.push_back({QStringLiteral("FrameEcho"), QString::fromLatin1(under)});
    return allowed;
}();

// ---- The windows and how the user opens them

class OpenedWindows;
using Opener = std::function<void(OpenedWindows&)>;

struct WindowCase {
    const char* name;
    int model;        // the simulated unit's model
    int accessLevel;  // 0: the edition's default
    bool serviceTools;
    Opener open;
    const char* title; // the window the opening shows (its title)
};

void PrintTo(const WindowCase& c, std::ostream* os)
{
    *os << c.name;
}

// The main window with the services of every window the list opens.
class OpenedWindows : public ShownWindowsFixture {
protected:
    OpenedWindows()
        : ShownWindowsFixture(kIntendedOverlaps)
    {
    }
    void SetUp() override
    {
        ShownWindowsFixture::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* file : {"0_cylinder.jpg", "shape_0.jpg", "setUpData.vrd", "ZRX_Logo_rpt.png"})
            QFile::copy(vzTestPath(VZ_TEST_DATA_DIR "/") + file, folders.start + "/" + file);
        // As the program installs them; reports open in the print preview.
        reports = std::make_unique<ReportPreviewOutput>([] { return nullptr; });
        reports->install();
        quickStart = std::make_unique<QuickStartScreensService>();
        switchSetup = std::make_unique<SwitchSetupService>();
        setupScreens = std::make_unique<SetupScreensService>();
        diagnostics = std::make_unique<diag::DiagnosticsService>();
        vessel = std::make_unique<tables::VesselService>();
        strevixM = std::make_unique<StrevixMService>();
        logger = std::make_unique<logger::LoggerService>();
        loggedData = std::make_unique<LoggedDataService>();
        serviceTools = std::make_unique<service::ServiceToolsService>();
        savedSettings = std::make_unique<SavedSettingsService>();
        options = std::make_unique<OptionsDialogService>();
        // Over the options dialog's service, which it passes "Options..." on to.
        tankView = std::make_unique<tank::TankViewService>();
    }
    void TearDown() override
    {
        hideOtherWindows();
        tankView.reset();
        options.reset();
        savedSettings.reset();
        serviceTools.reset();
        loggedData.reset();
        logger.reset();
        strevixM.reset();
        vessel.reset();
        diagnostics.reset();
        setupScreens.reset();
        switchSetup.reset();
        quickStart.reset();
        reports.reset();
        ShownWindowsFixture::TearDown();
    }

public:
    void setupItem(const char* key) { buttonItem("Parameters", key); }
    // The answer the user gives to a question the opening asks.
    void answer(Prompts::Result result, const char* text, const char* title)
    {
        prompts.expectMessage(result, QString::fromLatin1(text), QString::fromLatin1(title));
    }
    void toolbar(const char* key)
    {
        QToolButton* b = window->toolbarButton(QString::fromLatin1(key));
        ASSERT_NE(b, nullptr) << key;
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << key;
        b->click();
        settleWindows();
    }
    // A button of a shown window, by its name.
    void clickIn(const char* title, const char* button)
    {
        QWidget* w = shownWindow(title);
        ASSERT_NE(w, nullptr) << title;
        auto* b = w->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(b, nullptr) << button;
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << button;
        QTest::mouseClick(b, Qt::LeftButton);
        settleWindows();
    }
    // A button of a shown window, by its caption.
    void clickCaption(const char* title, const char* caption)
    {
        QWidget* w = shownWindow(title);
        ASSERT_NE(w, nullptr) << title;
        QPushButton* found = nullptr;
        for (QPushButton* b : w->findChildren<QPushButton*>()) {
            if (b->text() == QString::fromLatin1(caption) && b->isVisible())
                found = b;
        }
        ASSERT_NE(found, nullptr) << caption;
        ASSERT_TRUE(found->isEnabled()) << caption;
        QTest::mouseClick(found, Qt::LeftButton);
        settleWindows();
    }
    // The site's list holds units 1 to `count`, each a unit of the simulator like unit 1.
    void siteOfUnits(int count, int model)
    {
        QStringList tags;
        for (int id = 1; id <= count; ++id) {
            tags << QStringLiteral("%1").arg(id, 2, 10, QLatin1Char('0'));
            if (id > 1)
                sim.bus().addUnit(id, modelImage(model));
        }
        ASSERT_NO_FATAL_FAILURE(seedTags(tags));
    }
    // The user picks `entry` of a box's list with the arrow keys and Enter in the list a click
    // opens (in a box one types into, the arrows).
    static void pickEntry(QComboBox* box, const char* entry)
    {
        ASSERT_NE(box, nullptr);
        QWidget* field = box->lineEdit() ? static_cast<QWidget*>(box->lineEdit()) : box;
        const int at = box->findText(QString::fromLatin1(entry));
        ASSERT_GE(at, 0) << entry;
        QTest::mouseClick(field, Qt::LeftButton);
        settleWindows();
        if (box->view()->isVisible()) {
            QAbstractItemView* list = box->view();
            for (int step = 0; step < box->count() && list->currentIndex().row() != at; ++step)
                QTest::keyClick(QApplication::focusWidget(), list->currentIndex().row() < at ? Qt::Key_Down : Qt::Key_Up);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        } else {
            for (int step = 0; step < box->count() && box->currentIndex() != at; ++step)
                QTest::keyClick(QApplication::focusWidget(), box->currentIndex() < at ? Qt::Key_Down : Qt::Key_Up);
        }
        settleWindows();
        ASSERT_EQ(box->currentText(), QString::fromLatin1(entry));
    }
    // The user double-clicks a row's box; with `entry`, picks that entry of its list first.
    static void doubleClickRow(QComboBox* box, const char* entry = nullptr)
    {
        ASSERT_NE(box, nullptr);
        QWidget* field = box->lineEdit() ? static_cast<QWidget*>(box->lineEdit()) : box;
        // The click goes to the box's window, which the window system activates for it.
        box->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(box->window()));
        if (entry) {
            ASSERT_NO_FATAL_FAILURE(pickEntry(box, entry));
        }
        QTest::mouseDClick(field, Qt::LeftButton);
        settleWindows();
    }
    // The user picks `entry` in the list box named `name` of the shown window titled `title`.
    void pickIn(const char* title, const char* name, const char* entry)
    {
        QWidget* w = shownWindow(title);
        ASSERT_NE(w, nullptr) << title;
        auto* box = w->findChild<QComboBox*>(QString::fromLatin1(name));
        ASSERT_NE(box, nullptr) << name;
        ASSERT_TRUE(box->isVisible() && box->isEnabled()) << name;
        ASSERT_NO_FATAL_FAILURE(pickEntry(box, entry));
    }
    // Quick Start, then its application row's "PumpControl" entry double-clicked.
    void openPumpControl()
    {
        ASSERT_NO_FATAL_FAILURE(setupItem("QuickStart"));
        frmQuickStart* start = quickStart->window();
        ASSERT_NE(start, nullptr);
        ASSERT_NO_FATAL_FAILURE(doubleClickRow(start->valueBox(2), "PumpControl"));
    }
    frmPumpCtrl* pumpControl() const { return setupScreens->pumpControl(); }

    void connectUnit(const WindowCase& c) { connectAs(c.model, c.accessLevel, c.serviceTools); }

    std::unique_ptr<QuickStartScreensService> quickStart;
    std::unique_ptr<SwitchSetupService> switchSetup;
    std::unique_ptr<diag::DiagnosticsService> diagnostics;
    std::unique_ptr<tables::VesselService> vessel;
    std::unique_ptr<StrevixMService> strevixM;
    std::unique_ptr<logger::LoggerService> logger;
    std::unique_ptr<LoggedDataService> loggedData;
    std::unique_ptr<service::ServiceToolsService> serviceTools;
    std::unique_ptr<SavedSettingsService> savedSettings;
    std::unique_ptr<OptionsDialogService> options;
    std::unique_ptr<tank::TankViewService> tankView;
    std::unique_ptr<ReportPreviewOutput> reports;
};

Opener setup(const char* key)
{
    return [key](OpenedWindows& t) { t.setupItem(key); };
}
Opener toolbar(const char* key)
{
    return [key](OpenedWindows& t) { t.toolbar(key); };
}
Opener modal(Opener open, const char* title)
{
    return [open, title](OpenedWindows& t) { t.openModal([&] { open(t); }, title); };
}
// A window that runs its own event loop, in which the user picks entries of its list boxes (each
// {box name, entry}) before the checks.
Opener modalPicking(Opener open, const char* title, std::vector<std::pair<const char*, const char*>> picks)
{
    return [open, title, picks](OpenedWindows& t) {
        t.openModal([&] { open(t); }, title, nullptr, [&t, title, picks](QWidget&) {
            for (const auto& [box, entry] : picks)
                ASSERT_NO_FATAL_FAILURE(t.pickIn(title, box, entry));
        });
    };
}
Opener menu(const char* name)
{
    return [name](OpenedWindows& t) { t.menuItem(name); };
}
// The diagnostics window, then a button of it.
Opener diagnosticsThen(const char* button)
{
    return [button](OpenedWindows& t) {
        t.toolbar("Diagnostic");
        t.clickIn("Diagnostics", button);
    };
}

// Quick Start's "PumpControl" entry, then a bit-switch row of the Pump Control window.
Opener pumpRow(int row)
{
    return [row](OpenedWindows& t) {
        ASSERT_NO_FATAL_FAILURE(t.openPumpControl());
        frmPumpCtrl* pump = t.pumpControl();
        ASSERT_NE(pump, nullptr);
        ASSERT_NO_FATAL_FAILURE(t.doubleClickRow(pump->valueBox(row)));
    };
}

const WindowCase kWindows[] = {
    {"InfoScreen", 0, 0, false, setup("InfoScreen"), "Info"},
    // At level 4 the main window shows its register test panel.
    {"InfoScreenAtLevel4", 0, 4, false, setup("InfoScreen"), "Info"},
    {"QuickStart", 0, 0, false, setup("QuickStart"), "Quick Start"},
    // The flow transmitter's Quick Start, with a second column of rows.
    {"FlowQuickStart", 8, 0, false, setup("QuickStart"), "Quick Start"},
    {"OutputAdjust", 0, 0, false, setup("OutputAdjust"), "Output Adjustment"},
    {"TxSetup", 0, 0, false, setup("TxSetup"), "Advanced Setup"},
    {"Tracking", 0, 0, false, setup("Tracking"), "Tracking"},
    {"Factory", 0, 8, false, setup("Factory"), "Factory"},
    // Below level 2 the reset panel shows no button; at level 3 the sensor reset only.
    {"FactoryBasic", 0, 0, false, setup("Factory"), "Factory"},
    {"FactoryAtLevel3", 0, 3, false, setup("Factory"), "Factory"},
    // The switch's panel (from level 4) shows its three buttons.
    {"SwitchFactory", 22, 4, false, setup("Factory"), "Factory"},
    {"IDSearch", 0, 8, false, modal(setup("IDSearch"), "ID Search"), "ID Search"},
    {"AdvFunctions", 0, 8, false, setup("AdvFunctions"), "Advance Functions"},
    {"Volume", 0, 0, false, setup("Volume"), "Volume"},
    {"VolumeAtLevel7", 0, 7, false, setup("Volume"), "Volume"},
    {"HeadToFlow", 0, 0, false, setup("Flow"), "Flow"},
    {"HeadToFlowAtLevel7", 0, 7, false, setup("Flow"), "Flow"},
    {"Diagnostics", 0, 0, false, toolbar("Diagnostic"), "Diagnostic"},
    // At level 7 the main window shows its register test panel: less room for the window.
    {"DiagnosticsAtLevel7", 0, 7, false, toolbar("Diagnostic"), "Diagnostic"},
    {"DiagnosticsTankMode", 0, 0, false, diagnosticsThen("togMode"), "Diagnostic"},
    {"DiagnosticsShowData", 0, 0, false, diagnosticsThen("cmdData"), "Diagnostic"},
    {"ProbeLogger", 0, 8, true, [](OpenedWindows& t) { t.mainButton("cmdSDCard"); }, "Rillmoor"},
    {"FlowTransmitter", 8, 0, false, setup("Flow"), "Brevan Flow"},
    {"FlowTable", 8, 0, false,
     [](OpenedWindows& t) {
         t.setupItem("Flow");
         t.clickIn("Brevan Flow", "cmdFlowMax");
     },
     "Flow Table"},
    // At level 8 the table shows its register row.
    {"FlowTableAtLevel8", 8, 8, false,
     [](OpenedWindows& t) {
         t.setupItem("Flow");
         t.clickIn("Brevan Flow", "cmdFlowMax");
     },
     "Flow Table"},
    // The flow unit and time unit whose flow maximum caption is longest ("Flow Max: (MLM)  ").
    {"FlowTableInMLitrePerMin", 8, 0, false,
     [](OpenedWindows& t) {
         t.setupItem("Flow");
         t.clickIn("Brevan Flow", "cmdFlowMax");
         t.pickIn("Flow Table", "cboMeasure0", "MLitre (ML)");
         t.pickIn("Flow Table", "cboMeasure1", "Min");
     },
     "Flow Table"},
    {"SwitchQuickStart", 22, 0, false, setup("QuickStart"), "Quick Start"},
    // Report > "Preview Current Setup": the report in the print preview, "No" to saving after it.
    {"ReportPreview", 0, 0, false,
     modal(
         [](OpenedWindows& t) {
             t.answer(Prompts::No, "Do you want to save current settings?", "Current Settings");
             t.buttonItem("Report", "PreCurrentSetup");
         },
         "Set-up Report"),
     "Set-up Report"},
    {"Options", 0, 0, false, modal(menu("mnuViewOptions"), "Options"), "Options"},
    // The access level box at "Engineering", its longest entry.
    {"OptionsAtLevel7", 0, 7, false, modal(menu("mnuViewOptions"), "Options"), "Options"},
    // The link server's type, whose port list ends with the dial entries.
    {"OptionsLinkServerDialFromServer", 0, 0, false,
     [](OpenedWindows& t) {
         // Closed with another type, the dialog says that the connection closes.
         t.answer(Prompts::OK, "closes the connection", "Close Connection");
         modalPicking(menu("mnuViewOptions"), "Options",
                      {{"cboCommType", "VellLink Server"}, {"cboPort", "Dial from Server"}})(t);
     },
     "Options"},
    // File > "Save Current Setting".
    {"SavedSettings", 0, 0, false, menu("mnuFileSave"), "Capture & Save Setup Data"},
    // The toolbar's "TankView" over a site of three units.
    {"TankView", 0, 0, false,
     [](OpenedWindows& t) {
         ASSERT_NO_FATAL_FAILURE(t.siteOfUnits(3, 0));
         t.toolbar("TankView");
     },
     "Network View"},
    // Output Adjustment's "View Logged Data" on the flow transmitter.
    {"LoggedData", 8, 0, false,
     [](OpenedWindows& t) {
         t.setupItem("OutputAdjust");
         t.clickCaption("Output Adjustment", "View Logged Data");
     },
     "Logged Data"},
    {"PumpControl", 0, 7, false, [](OpenedWindows& t) { t.openPumpControl(); }, "Pump Control"},
    {"PumpDirFlags", 0, 7, false, modal(pumpRow(frmPumpCtrl::kDirFlagsRow), "Pump - Dir Flags"), "Pump - Dir Flags"},
    {"PumpAdvControls", 0, 7, false, modal(pumpRow(frmPumpCtrl::kAdvCtrlsRow), "Pump - Adv Controls"),
     "Pump - Adv Controls"},
    // The diagnostics window in tank mode, then its "Clarifier" button.
    {"AdvSonar", 0, 0, false,
     [](OpenedWindows& t) {
         t.toolbar("Diagnostic");
         t.clickIn("Diagnostics", "togMode");
         t.clickIn("Diagnostics", "cmdClarifer");
     },
     "Sonar Level for Clarifier"},
    {"About", 0, 0, false, menu("mnuHelpAbout"), "About"},
};

}  // namespace

class EveryWindow : public OpenEveryWindow<OpenedWindows, WindowCase> {};

TEST_P(EveryWindow, OpensInPlaceWithEveryTextWholeAndItsControlsApart)
{
    opensInPlaceWithEveryTextWholeAndItsControlsApart();
}

INSTANTIATE_TEST_SUITE_P(Windows, EveryWindow, ::testing::ValuesIn(kWindows), EveryWindow::caseName);

// ---- Every window closed, at rest and during a slow read (EveryWindowTests.h)

class EveryWindowCloses : public CloseEveryWindow<OpenedWindows, WindowCase> {};

TEST_P(EveryWindowCloses, WithoutTouchingWhatItLeftBehind)
{
    closesWithoutTouchingWhatItLeftBehind();
}

INSTANTIATE_TEST_SUITE_P(Windows, EveryWindowCloses, EveryWindowCloses::cases(std::begin(kWindows), std::end(kWindows)),
                         EveryWindowCloses::caseName);

// ---- The wheel over every widget of every window

// Each window of the list opened as above, the main window of a model whose main window shows
// more (model 26's "Sensor No. Selected:", the "Speed" and "Time out" boxes at level 7) and the
// diagnostics window at level 7 (its "Freq:" list); then one
// wheel notch over every widget that takes the wheel in every window shown, without a click: as
// opened, after "Read All" and after Escape (WheelWalk.h). No widget the user did not give the
// focus changes or takes the focus, and nothing is written to the unit.
namespace {

const WindowCase kWheelOnlyWindows[] = {
    {"MainWindowSensorNo", 26, 0, false, [](OpenedWindows&) {}, ""},
    {"MainWindowAtLevel7", 0, 7, false, [](OpenedWindows&) {}, ""},
    {"MainWindowFlowAtLevel7", 8, 7, false, [](OpenedWindows&) {}, ""},
};

std::vector<WindowCase> WheelCases()
{
    // The cases that pick list entries as the user does leave the focus the user gave on the box
    // picked last, where a notch is meant to act; their windows are walked as opened by the
    // other cases.
    const QStringList picksEntries{QStringLiteral("FlowTableInMLitrePerMin"),
                                   QStringLiteral("OptionsLinkServerDialFromServer")};
    std::vector<WindowCase> cases;
    for (const WindowCase& c : kWindows)
        if (!picksEntries.contains(QString::fromLatin1(c.name)))
            cases.push_back(c);
    cases.insert(cases.end(), std::begin(kWheelOnlyWindows), std::end(kWheelOnlyWindows));
    return cases;
}

}  // namespace

class EveryWindowWheel : public OpenedWindows, public ::testing::WithParamInterface<WindowCase> {
protected:
    // A window with its own event loop is walked while it runs.
    void whileModalShown(const char* title) override { walk(title); }

    void walk(const char* title) { WalkTheWheelAndRecord(GetParam().name, title, sim.log()); }
};

TEST_P(EveryWindowWheel, NoWidgetTakesANotchItWasNotGiven)
{
    const WindowCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(connectUnit(c));
    ASSERT_NO_FATAL_FAILURE(c.open(*this));
    settleWindows();
    if (!checkedWhileModal)
        walk(c.title);
}

INSTANTIATE_TEST_SUITE_P(Windows, EveryWindowWheel, ::testing::ValuesIn(WheelCases()),
                         [](const ::testing::TestParamInfo<WindowCase>& p) { return std::string(p.param.name); });

// ---- Escape in every entry of every window

// The windows of the wheel walk, and the gateway windows with their rows filled by "Varify
// settings"; in each shown window every box the user can change is changed, cancelled with Escape
// and left by Tab or a click (EscapeWalk.h): it shows what it showed before, and nothing is
// written to the unit.
namespace {

// The File menu's "ProfiBus" and "DeviceNet" are offered in the maker's edition only: the test
// programs' edition opens the windows through the service those items call.
Opener gateway(bool profiBus, const char* title)
{
    return [profiBus, title](OpenedWindows& t) {
        if (profiBus)
            ServiceTools::instance().showProfiBus();
        else
            ServiceTools::instance().showDeviceNet();
        settleWindows();
        t.clickCaption(title, "Varify settings");
    };
}

const WindowCase kEscapeOnlyWindows[] = {
    {"ProfiBus", 0, 7, false, gateway(true, "ProfiBus"), "ProfiBus"},
    {"DeviceNet", 0, 7, false, gateway(false, "DeviceNet"), "DeviceNet"},
};

std::vector<WindowCase> EscapeCases()
{
    // The Options dialog whose case answers the question its close asks: Escape closes it without
    // asking (the dialog's own Escape); its boxes are walked in the "Options" case.
    std::vector<WindowCase> cases;
    for (const WindowCase& c : kWindows)
        if (QLatin1String(c.name) != QLatin1String("OptionsLinkServerDialFromServer"))
            cases.push_back(c);
    cases.insert(cases.end(), std::begin(kWheelOnlyWindows), std::end(kWheelOnlyWindows));
    cases.insert(cases.end(), std::begin(kEscapeOnlyWindows), std::end(kEscapeOnlyWindows));
    return cases;
}

}  // namespace

class EveryWindowEscape : public OpenedWindows, public ::testing::WithParamInterface<WindowCase> {
protected:
    void whileModalShown(const char* title) override { walk(title); }

    void walk(const char* title) { EscapeEveryEntryAndRecord(GetParam().name, title, sim.log()); }
};

TEST_P(EveryWindowEscape, EscapePutsBackWhatTheBoxShowedAndLeavingItWritesNothing)
{
    const WindowCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(connectUnit(c));
    ASSERT_NO_FATAL_FAILURE(c.open(*this));
    settleWindows();
    if (!checkedWhileModal)
        walk(c.title);
}

INSTANTIATE_TEST_SUITE_P(Windows, EveryWindowEscape, ::testing::ValuesIn(EscapeCases()),
                         [](const ::testing::TestParamInfo<WindowCase>& p) { return std::string(p.param.name); });
