// The service and link windows on the screen they run on: the real main window with the
// program's window services, connected over Modbus TCP to a simulated unit of the model that
// shows the window, at the access level and with the service switch that offer it; the test opens
// the window as the user does (an item of the File menu, a button of the main window or of
// another window), then every window shown is checked: it lies inside the screen, leaves panel 1
// of the status bar in sight, can have every control reached (on the screen, or by scrolling),
// shows every text whole and keeps its controls apart. The screen and scale come from the
// environment (ctest runs this binary on 1280x720 and 1366x768 screens at scale 1, a 1920x1080
// screen at scales 1 and 2, and a 3840x2160 screen at scale 2).

#include "TestPaths.h"
#include "EveryWindowTests.h"
#include "EscapeWalk.h"
#include "WheelWalk.h"

#include "link/ConnectionTimer.h"
#include "link/frmConnTimer.h"
#include "link/frmVellLinkModemStatus.h"
#include "linkmodem.h"
#include "linkserverfrontend.h"
#include "options/OptionsDialogService.h"
#include "options/SiteRecordEditorService.h"
#include "screens/link/LinkModemWindows.h"
#include "screens/quickstart_output/QuickStartService.h"
#include "screens/setup/SetupScreensService.h"
#include "service/ServiceToolsService.h"
#include "mainwindow/frmMain.h"
#include "store/SavedSettingsService.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>
#include <tuple>
#include <vector>

using namespace vz;
using namespace vz::test;

namespace {

// Sibling controls a window draws one over the other on purpose.
const std::vector<AllowedOverlap> kIntendedOverlaps{
    // The main window's logo stands right-aligned in the toolbar's band, over its right end.
    {QStringLiteral("tbToolBar"), QStringLiteral("Picture2")},
    // The device-ID list lies over the toolbar's "Device ID" button, which only places it.
    {QStringLiteral("tbButton2"), QStringLiteral("cboDeviceID")},
};

// ---- The windows and how the user opens them

class ServiceWindows;
using Opener = std::function<void(ServiceWindows&)>;

struct WindowCase {
    const char* name;
    int model;        // the simulated unit's model
    int accessLevel;  // 0: the edition's default
    bool serviceTools;
    bool linkServer;  // through the link server to a link modem in front of the unit
    Opener open;
    const char* title; // the window the opening shows (its title)
    int protocolId = 0; // the saved ProtocolID: 1 when the link modem itself is addressed
};

void PrintTo(const WindowCase& c, std::ostream* os)
{
    *os << c.name;
}

// The main window with the services of the service and link windows.
class ServiceWindows : public ShownWindowsFixture {
protected:
    ServiceWindows()
        : ShownWindowsFixture(kIntendedOverlaps)
    {
    }
    void SetUp() override
    {
        ShownWindowsFixture::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* file : {"ZRX_Logo.png"})
            QFile::copy(vzTestPath(VZ_TEST_DATA_DIR "/") + file, folders.start + "/" + file);
        quickStart = std::make_unique<QuickStartScreensService>();
        setupScreens = std::make_unique<SetupScreensService>();
        savedSettings = std::make_unique<SavedSettingsService>();
        linkModemWindows = std::make_unique<LinkModemWindows>();
        options = std::make_unique<OptionsDialogService>();
        recordEditor = std::make_unique<SiteRecordEditorService>();
        serviceTools = std::make_unique<service::ServiceToolsService>();
        frmConnTimerView::install();
        frmVellLinkModemStatus::install();
    }
    void TearDown() override
    {
        frmConTimer::setViewFactory({});
        SetLinkModemStatusViewFactory({});
        hideOtherWindows();
        serviceTools.reset();
        recordEditor.reset();
        options.reset();
        linkModemWindows.reset();
        savedSettings.reset();
        // Each service hands the set-up windows back to the one installed before it: the last
        // installed goes first.
        setupScreens.reset();
        quickStart.reset();
        ShownWindowsFixture::TearDown();
    }

public:
    void connectUnit(const WindowCase& c)
    {
        if (!c.linkServer) {
            connectAs(c.model, c.accessLevel, c.serviceTools);
            return;
        }
        ASSERT_NO_FATAL_FAILURE(saveAccess(c.accessLevel, c.serviceTools));
        // As the program connects through the link server: the server answers the opening line,
        // the link modem passes the requests on to the unit.
        QString error;
        ASSERT_TRUE(server.listen(0, &error)) << error.toStdString();
        sim::SimUnit* unit = sim.bus().addUnit(1, modelImage(c.model));
        unit->addBehaviour<sim::LinkModemBehaviour>(modelImage(5));
        saveProperty("CommType", "5");
        saveProperty("LinkServerAddress", "127.0.0.1");
        saveProperty("TCPServerPortNo", QString::number(server.port()));
        saveProperty("TCPServerTimeout", "60");
        saveProperty("ModemNo", "447700");
        saveProperty("ModemPW", "4660");
        saveProperty("DialNumber", "+44 7700 900123");
        saveProperty("DialMode4VellLink", "1");
        saveProperty("ProtocolID", QString::number(c.protocolId));
        saveProperty("GPRSConPeriod", "0.5");
        window = std::make_unique<frmMain>(settings, folders);
        window->onEndProgram = [] {};
        ASSERT_EQ(window->logic().Form_Load(), MainShell::LoadResult::Loaded);
        window->show();
        settleWindows();
        window->toolbarButton(1)->click();
        settleWindows();
        ASSERT_TRUE(shell().connected);
    }
    sim::LinkServerFrontEnd server{sim};

    std::unique_ptr<QuickStartScreensService> quickStart;
    std::unique_ptr<SavedSettingsService> savedSettings;
    std::unique_ptr<LinkModemWindows> linkModemWindows;
    std::unique_ptr<OptionsDialogService> options;
    std::unique_ptr<SiteRecordEditorService> recordEditor;
    std::unique_ptr<service::ServiceToolsService> serviceTools;
};

Opener menu(const char* name)
{
    return [name](ServiceWindows& t) { t.menuItem(name); };
}
Opener mainButton(const char* name)
{
    return [name](ServiceWindows& t) { t.mainButton(name); };
}
Opener modal(Opener open, const char* title)
{
    return [open, title](ServiceWindows& t) { t.openModal([&] { open(t); }, title); };
}
// The Options dialog, then its button `button`, which opens the modal window titled `title`.
Opener fromOptions(const char* button, const char* title)
{
    return [button, title](ServiceWindows& t) {
        t.openModalFrom([&] { t.menuItem("mnuViewOptions"); }, "Options", button, title);
    };
}

const WindowCase kWindows[] = {
    // File > "Error Detected" (level 7).
    {"ErrFromUnit", 0, 7, false, false, menu("mnuFileErrDetected"), "Error"},
    // The service controls in the main window, and File > "Test" (the service switch, level 8).
    {"ServiceControls", 0, 8, true, false, [](ServiceWindows&) {}, "Kelta Vox"},
    {"Test", 0, 8, true, false, menu("mnuFileTest"), "Reading Test"},
    // The toolbar's "Parameters" > "Quick Start" on a link modem: its set-up window.
    {"LinkModemSetup", 5, 0, false, false, [](ServiceWindows& t) { t.buttonItem("Parameters", "QuickStart"); }, "Quick Start - Modem Setup"},
    // Options > the client's, the site's and the device's buttons: the record editor.
    {"SiteEditor", 0, 0, false, false, fromOptions("cmdSite", "SITE INFORMATION"), "SITE INFORMATION"},
    {"ClientEditor", 0, 0, false, false, fromOptions("cmdClient", "CLIENT INFORMATION"), "CLIENT INFORMATION"},
    {"DeviceEditor", 0, 0, false, false, fromOptions("cmdDeviceID", "DEVICE ID INFORMATION"), "DEVICE ID INFORMATION"},
    // The service controls' "Show Timer Dialog" during a link-server session: the Connection
    // Timer dialog.
    {"ConnTimer", 0, 8, true, true, modal(mainButton("cmdFrmTimerDialog"), "Connection Timer"),
     "Connection Timer"},
    // "VellLink Modem Status" during a link-server session: the modem's status word read from the
    // link modem, then its lamps.
    {"VellLinkStatus", 0, 0, false, true,
     modal(mainButton("cmdVellLinkModemStatus"), "Vell Link Modem Status"), "Vell Link Modem Status", 1},
};

}  // namespace

class EveryServiceWindow : public OpenEveryWindow<ServiceWindows, WindowCase> {};

TEST_P(EveryServiceWindow, OpensInPlaceWithEveryTextWholeAndItsControlsApart)
{
    opensInPlaceWithEveryTextWholeAndItsControlsApart();
}

INSTANTIATE_TEST_SUITE_P(Windows, EveryServiceWindow, ::testing::ValuesIn(kWindows), EveryServiceWindow::caseName);

// Each window of the list opened as above, then closed as the user closes it, at rest and while
// the program waits for a late reply of the unit, as the program's other windows are
// (EveryWindowTests.h): nothing it left behind is touched after it has gone, no window but the
// main window stays shown and no exchange is left in flight.
class EveryServiceWindowCloses : public CloseEveryWindow<ServiceWindows, WindowCase> {};

TEST_P(EveryServiceWindowCloses, WithoutTouchingWhatItLeftBehind)
{
    closesWithoutTouchingWhatItLeftBehind();
}

INSTANTIATE_TEST_SUITE_P(Windows, EveryServiceWindowCloses,
                         EveryServiceWindowCloses::cases(std::begin(kWindows), std::end(kWindows)),
                         EveryServiceWindowCloses::caseName);

// One wheel notch over every widget that takes the wheel in every window shown, without a click,
// as opened, after "Read All" and after Escape, as for the program's other windows
// (EveryWindowWheel): no widget the user did not give the focus changes, and nothing is written.
class EveryServiceWindowWheel : public ServiceWindows, public ::testing::WithParamInterface<WindowCase> {
protected:
    void whileModalShown(const char* title) override { WalkTheWheelAndRecord(GetParam().name, title, sim.log()); }
};

TEST_P(EveryServiceWindowWheel, NoWidgetTakesANotchItWasNotGiven)
{
    const WindowCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(connectUnit(c));
    ASSERT_NO_FATAL_FAILURE(c.open(*this));
    settleWindows();
    if (!checkedWhileModal)
        WalkTheWheelAndRecord(c.name, c.title, sim.log());
}

INSTANTIATE_TEST_SUITE_P(Windows, EveryServiceWindowWheel, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<WindowCase>& p) { return std::string(p.param.name); });

// Escape in every box of every window shown, as for the program's other windows
// (EveryWindowEscape): each box changed, cancelled with Escape and left by Tab or a click shows
// what it showed, and nothing is written.
class EveryServiceWindowEscape : public ServiceWindows, public ::testing::WithParamInterface<WindowCase> {
protected:
    void whileModalShown(const char* title) override { EscapeEveryEntryAndRecord(GetParam().name, title, sim.log()); }
};

TEST_P(EveryServiceWindowEscape, EscapePutsBackWhatTheBoxShowedAndLeavingItWritesNothing)
{
    const WindowCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(connectUnit(c));
    ASSERT_NO_FATAL_FAILURE(c.open(*this));
    settleWindows();
    if (!checkedWhileModal)
        EscapeEveryEntryAndRecord(c.name, c.title, sim.log());
}

INSTANTIATE_TEST_SUITE_P(Windows, EveryServiceWindowEscape, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<WindowCase>& p) { return std::string(p.param.name); });
