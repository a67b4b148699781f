// The service and link windows on the screen they run on: the real main window with the
// program's window services, connected over Modbus TCP to a simulated unit of the model that
// shows the window, at the access level and with the service switch that offer it; the test opens
// the window as the user does (an item of the File menu, a button of the main window or of
// another window), then every window shown is checked: it lies inside the screen, leaves panel 1
// of the status bar in sight, shows every text whole and keeps its controls apart. The screen and
// scale come from the environment (ctest runs this binary on a 1366x768 screen at scale 1 and on
// a 1920x1080 screen at scales 1 and 2).

#include "WindowChecks.h"
#include "MainWindowE2E.h"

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

const auto kChecks = WindowChecks(kIntendedOverlaps);

// ---- The windows and how the user opens them

class EveryServiceWindow;
using Opener = std::function<void(EveryServiceWindow&)>;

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

class EveryServiceWindow : public MainWindowE2E, public ::testing::WithParamInterface<WindowCase> {
protected:
    void SetUp() override
    {
        MainWindowE2E::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* file : {"ZRX_Logo.png"})
            QFile::copy(QStringLiteral(VZ_TEST_DATA_DIR "/") + file, folders.start + "/" + file);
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
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w != window.get())
                w->hide();
        }
        serviceTools.reset();
        recordEditor.reset();
        options.reset();
        linkModemWindows.reset();
        savedSettings.reset();
        // Each service hands the set-up windows back to the one installed before it: the last
        // installed goes first.
        setupScreens.reset();
        quickStart.reset();
        MainWindowE2E::TearDown();
    }

public:
    // An item of the main window's menus, by its name.
    void menuItem(const char* name)
    {
        QAction* item = window->menuItem(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        ASSERT_TRUE(item->isVisible() && item->isEnabled()) << name;
        item->trigger();
        settleWindows();
    }
    // An item of a toolbar button's menu.
    void buttonItem(const char* button, const char* key)
    {
        QAction* item = window->buttonMenuItem(QString::fromLatin1(button), QString::fromLatin1(key));
        ASSERT_NE(item, nullptr) << key;
        ASSERT_TRUE(item->isVisible() && item->isEnabled()) << key;
        item->trigger();
        settleWindows();
    }
    // A button of the main window, by its name, clicked with the mouse.
    void mainButton(const char* name)
    {
        auto* b = window->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << name;
        QTest::mouseClick(b, Qt::LeftButton);
        settleWindows();
    }

    std::vector<const QWidget*> shownWindows() const
    {
        std::vector<const QWidget*> shown;
        for (const QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible()
                && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog || w->windowType() == Qt::Tool)
                && !qobject_cast<const QMessageBox*>(w))
                shown.push_back(w);
        }
        return shown;
    }

    // Runs every check over every shown window; `title` is the window the opening shows.
    void checkShownWindows(const char* title)
    {
        QScreen* screen = window->screen();
        ASSERT_NE(screen, nullptr);
        const QRect available = screen->availableGeometry();
        SCOPED_TRACE(QStringLiteral("screen %1 at scale %2")
                         .arg(rectText(screen->geometry()), qEnvironmentVariable("QT_SCALE_FACTOR", "1"))
                         .toStdString());
        QStringList titles;
        for (const QWidget* w : shownWindows())
            titles << w->windowTitle();
        EXPECT_TRUE(std::any_of(titles.cbegin(), titles.cend(),
                                [&](const QString& t) { return t.startsWith(QString::fromLatin1(title)); }))
            << "no window titled " << title << " among " << titles.join(", ").toStdString();
        for (const QWidget* w : shownWindows()) {
            for (const auto& [checkName, check] : kChecks) {
                for (const QString& fault : check(Shown{*w, *window, available}))
                    ADD_FAILURE() << checkName << ": " << w->windowTitle().toStdString() << " ("
                                  << w->metaObject()->className() << "): " << fault.toStdString();
            }
        }
    }

    // Once a modal window titled `title` other than `over` is up, runs `inside` in it; it closes
    // as its close button would, unless `inside` closed it.
    // The look stops once the returned flag is cleared.
    static std::shared_ptr<bool> whenModal(const char* title, const std::function<void(QWidget&)>& inside,
                                           const QWidget* over = nullptr)
    {
        auto looking = std::make_shared<bool>(true);
        auto look = std::make_shared<std::function<void()>>();
        *look = [title, inside, over, look, looking] {
            if (!*looking)
                return;
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == over || !modal->isVisible()
                || !modal->windowTitle().startsWith(QString::fromLatin1(title))) {
                QTimer::singleShot(10, *look);
                return;
            }
            settleWindows();
            *looking = false;
            inside(*modal);
            if (modal->isVisible())
                modal->close();
        };
        QTimer::singleShot(0, *look);
        return looking;
    }
    // Opens a window that runs its own event loop: the checks run while it is shown.
    void openModal(const Opener& open, const char* title, const QWidget* over = nullptr)
    {
        const std::shared_ptr<bool> looking = whenModal(
            title,
            [this, title](QWidget&) {
                checkShownWindows(title);
                checkedWhileModal = true;
            },
            over);
        open(*this);
        *looking = false;
        EXPECT_TRUE(checkedWhileModal) << "no window titled " << title << " came up";
    }
    // A modal window titled `outer`, then its button `button`, which opens the modal window
    // titled `title`: the checks run while that one is shown.
    void openModalFrom(const Opener& open, const char* outer, const char* button, const char* title)
    {
        const std::shared_ptr<bool> looking = whenModal(outer, [this, button, title](QWidget& w) {
            auto* b = w.findChild<QPushButton*>(QString::fromLatin1(button));
            ASSERT_NE(b, nullptr) << button;
            openModal([b](EveryServiceWindow&) { QTest::mouseClick(b, Qt::LeftButton); }, title, &w);
        });
        open(*this);
        *looking = false;
    }

    bool checkedWhileModal = false;

    void connectUnit(const WindowCase& c)
    {
        if (c.accessLevel) {
            ASSERT_NO_FATAL_FAILURE(saveAccessLevel(c.accessLevel));
        }
        if (c.serviceTools)
            saveProperty("ServiceTools", "1");
        if (!c.linkServer) {
            connectMain(modelImage(c.model));
            return;
        }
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
    return [name](EveryServiceWindow& t) { t.menuItem(name); };
}
Opener mainButton(const char* name)
{
    return [name](EveryServiceWindow& t) { t.mainButton(name); };
}
Opener modal(Opener open, const char* title)
{
    return [open, title](EveryServiceWindow& t) { t.openModal(open, title); };
}
// The Options dialog, then its button `button`, which opens the modal window titled `title`.
Opener fromOptions(const char* button, const char* title)
{
    return [button, title](EveryServiceWindow& t) {
        t.openModalFrom(menu("mnuViewOptions"), "Options", button, title);
    };
}

const WindowCase kWindows[] = {
    // File > "Error Detected" (level 7).
    {"ErrFromUnit", 0, 7, false, false, menu("mnuFileErrDetected"), "Error"},
    // The service controls in the main window, and File > "Test" (the service switch, level 8).
    {"ServiceControls", 0, 8, true, false, [](EveryServiceWindow&) {}, "Kelta Vox"},
    {"Test", 0, 8, true, false, menu("mnuFileTest"), "Reading Test"},
    // The toolbar's "Parameters" > "Quick Start" on a link modem: its set-up window.
    {"LinkModemSetup", 5, 0, false, false, [](EveryServiceWindow& t) { t.buttonItem("Parameters", "QuickStart"); }, "Quick Start - Modem Setup"},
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

TEST_P(EveryServiceWindow, OpensInPlaceWithEveryTextWholeAndItsControlsApart)
{
    const WindowCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(connectUnit(c));
    ASSERT_NO_FATAL_FAILURE(c.open(*this));
    settleWindows();
    if (!checkedWhileModal)
        checkShownWindows(c.title);
}

INSTANTIATE_TEST_SUITE_P(Windows, EveryServiceWindow, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<WindowCase>& p) { return std::string(p.param.name); });
