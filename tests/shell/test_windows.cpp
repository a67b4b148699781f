// The shell's windows on the offscreen platform: the main window in the
// disconnected state, its closing, the splash window and the progress window.

#include "TestPaths.h"
#include "ShellFixture.h"

#include "shell/LaterServices.h"
#include "mainwindow/frmMain.h"
#include "shell/frmSplash.h"
#include "shell/frmStatus.h"
#include "shell/Twips.h"

#include <QDir>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QMenuBar>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

using namespace vz;
using namespace vz::test;

namespace {

// Builds real windows and asserts on their widgets, on the keys they store and on the globals
// behind shell() and core(). The main-window tests seed device tags, properties and an access
// level first and then call load(), which constructs frmMain and runs Form_Load, so anything the
// form is to find while loading must be in place before that call. The end of the program is
// observed through the ended counter. The splash and progress tests use no fixture: they run on a
// virtual clock and handle the shared state they touch themselves.
struct MainWindow : ShellFixture {
    std::unique_ptr<frmMain> window;
    int ended = 0;

    // The result is checked with EXPECT because a gtest ASSERT cannot be used in a function that
    // returns a value. The reference stays valid until TearDown() resets the window.
    frmMain& load()
    {
        // The edition's logo in the start folder.
        QFile::copy(vzTestPath(VZ_TEST_DATA_DIR "/ZRX_Logo.png"), folders.start + "/ZRX_Logo.png");
        window = std::make_unique<frmMain>(settings, folders);
        // Set before Form_Load so that an end of the program during loading would be counted as
        // well.
        window->onEndProgram = [this] { ++ended; };
        EXPECT_EQ(window->logic().Form_Load(), MainShell::LoadResult::Loaded);
        return *window;
    }
    // The window was built on the fixture's settings and folders, so it goes before the base class
    // tears down.
    void TearDown() override
    {
        window.reset();
        ShellFixture::TearDown();
    }
    // Asks the QAction that wraps the button, because a toolbar shows and hides its widgets
    // through their actions. A button that is not in the toolbar counts as not visible.
    bool visibleInToolbar(QToolButton* b) const
    {
        for (QAction* a : window->toolBar()->actions()) {
            if (window->toolBar()->widgetForAction(a) == b)
                return a->isVisible();
        }
        return false;
    }
};

} // namespace

TEST_F(MainWindow, ShowsTheDisconnectedStateTitledForThisEdition)
{
    // Two tags give three entries in the device list below: "07", "12" and the fixed last entry
    // "YQ ID".
    seedTags({"07", "12"});
    frmMain& w = load();
    w.show();
    // Delivers the pending show and layout events, on which the visibility and geometry checks
    // below depend.
    QApplication::processEvents();

    // The title pads the device ID to three digits: tag "07" appears as 007.
    EXPECT_EQ(w.windowTitle(), "Kelta Vox - ID: 007 - Comm Speed: 19200");
    EXPECT_EQ(w.width(), TwipsToPx(11475));

    // The device-ID list over the "Device ID" button, with the site's devices.
    QComboBox* ids = w.deviceIdCombo();
    EXPECT_TRUE(ids->isVisible());
    EXPECT_EQ(ids->count(), 3);
    EXPECT_EQ(ids->itemText(0), "07");
    EXPECT_EQ(ids->itemText(2), "YQ ID");
    EXPECT_EQ(ids->currentText(), "07");
    QToolButton* deviceButton = w.toolbarButton("Device ID");
    // geometry() is relative to the parent, so the check holds only while the list and the button
    // are placed in the same coordinates.
    EXPECT_TRUE(deviceButton->geometry().contains(ids->geometry().center()));

    // The toolbar as designed, not connected.
    struct Button {
        int index;
        const char* caption;
        const char* key;
        const char* toolTip;
        bool enabled;
        bool shown;
    };
    // Indexes count from 1. Four keys differ from their captions (Setup, Diag, Sonar, NetView),
    // and lookups by name go by the key: the Setup button is found as "Parameters".
    const Button buttons[] = {
        {1, "Connect", "Connect", "Enable Communication", true, true},
        {2, "Device ID", "Device ID", "", true, true},
        {3, "Setup", "Parameters", "Connect to Parameters", true, true},
        {4, "Diag", "Diagnostic", "Play Back Diagnostic", false, true},
        {5, "Sonar", "Diagnostic2", "", false, false},
        {6, "NetView", "TankView", "Tank Summary View", false, true},
        {7, "Flash", "Flash", "Software Programing Only", false, true},
        {8, "Report", "Report", "Display report for Current Settings", true, true},
    };
    for (const Button& b : buttons) {
        QToolButton* t = w.toolbarButton(b.index);
        ASSERT_NE(t, nullptr) << b.index;
        EXPECT_EQ(t->text(), b.caption);
        EXPECT_EQ(t->property("key").toString(), b.key);
        EXPECT_EQ(t->toolTip(), b.toolTip);
        EXPECT_EQ(t->isEnabled(), b.enabled) << b.caption;
        EXPECT_EQ(visibleInToolbar(t), b.shown) << b.caption;
        // The hidden button is exempt from the icon check, and so is button 2, which lies under
        // the device-ID list.
        if (b.shown && b.index != 2) {
            EXPECT_FALSE(t->icon().isNull()) << b.caption;
        }
    }
    // Without an identified unit the Setup menu offers only the Info screen (disabled) and the ID search.
    QStringList setupShown;
    // Folds visibility, enabled state and order into one list, so a single comparison covers all
    // three.
    for (QAction* a : w.toolbarButton("Parameters")->menu()->actions()) {
        if (a->isVisible())
            setupShown << a->text() + (a->isEnabled() ? "" : " (disabled)");
    }
    EXPECT_EQ(setupShown, QStringList({"Info Screen (disabled)", "ID Search"}));
    EXPECT_FALSE(w.buttonMenuItem("Report", "PreCurrentSetup")->isEnabled());
    EXPECT_FALSE(w.buttonMenuItem("Report", "PreviewMap")->isVisible());
    EXPECT_FALSE(w.menuItem("mnuFileSave")->isEnabled());
    EXPECT_FALSE(w.menuItem("mnuFileApplication")->isVisible());
    EXPECT_TRUE(w.menuItem("mnuViewToolbar")->isChecked());

    // The status bar: "Status" empty, "Connection" disconnected.
    EXPECT_EQ(w.statusPanels().panelLabel(kPanelStatus)->objectName(), "Status");
    EXPECT_EQ(w.statusPanels().panelText(kPanelConnection), "DisConnected");
    EXPECT_EQ(w.statusPanels().panelText(kPanelStatus), "");

    // The edition's logo at the right edge, the title picture hidden.
    ASSERT_FALSE(w.logoPicture()->pixmap().isNull());
    EXPECT_EQ(w.logoPicture()->size(), QSize(287, 40));
    // QRect::right() is left + width - 1, so a picture flush with the window's edge ends at
    // width() - 1.
    EXPECT_EQ(w.logoPicture()->geometry().right(), w.width() - 1);
    EXPECT_FALSE(w.titlePicture()->isVisible());
    EXPECT_FALSE(w.settingsFrame()->isVisible());
    EXPECT_FALSE(w.findChild<QWidget*>("cmdSDCard")->isVisible());
    EXPECT_FALSE(w.findChild<QWidget*>("cboSensorNo")->isVisible());
}

TEST_F(MainWindow, TheServiceSwitchOffersSdCardWhichOpensTheProbeLogger)
{
    // Stands in for the real logger window and only counts the clicks that reach it.
    struct Logger final : ProbeLoggerWindow {
        int opened = 0;
        void cmdSDCard_Click() override { ++opened; }
    } logger;
    // setInstance() hands back the instance it replaces, which is kept for the end of the test.
    ProbeLoggerWindow* previous = ProbeLoggerWindow::setInstance(&logger);
    seedTags({"07"});
    // The property and the access level are both stored before load(), so the form finds them when
    // it starts.
    saveProperty("ServiceTools", "1");
    VZ_GIVE_ACCESS_LEVEL(8);
    frmMain& w = load();
    w.show();
    QApplication::processEvents();

    auto* sdCard = w.findChild<QPushButton*>("cmdSDCard");
    ASSERT_TRUE(sdCard);
    EXPECT_TRUE(sdCard->isVisible());
    EXPECT_EQ(sdCard->text(), "SD Card");
    sdCard->click();
    EXPECT_EQ(logger.opened, 1);
    // The global pointer must not keep pointing at logger, a local that ends with this test.
    ProbeLoggerWindow::setInstance(previous);
}

TEST_F(MainWindow, ClosingSavesTheNineKeysAndEndsTheProgram)
{
    seedTags({"07", "12"});
    VZ_GIVE_ACCESS_LEVEL(7);
    frmMain& w = load();
    w.show();
    // Called directly, so the test does not depend on the platform delivering an activation event.
    w.logic().Form_Activate();
    EXPECT_TRUE(w.settingsFrame()->isVisible()); // the speed and time-out selectors from level 7
    // A different device and a longer time-out chosen before closing.
    w.deviceIdCombo()->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated(), which Qt reserves for a choice made by the
    // user, so the test emits it to play that part.
    emit w.deviceIdCombo()->activated(1);
    EXPECT_EQ(w.windowTitle(), "Kelta Vox - ID: 012 - Comm Speed: 19200");
    // For the time-out and speed lists a change made in code is enough; no activated() is needed.
    // Entry 5 means a reply time-out of 500, but what is stored on closing is the index, "5".
    w.findChild<QComboBox*>("cboTimeOut")->setCurrentIndex(5);
    EXPECT_EQ(core().glReplyTimeout, 500);
    w.findChild<QComboBox*>("cboSpeed")->setCurrentText("9600");
    EXPECT_EQ(w.windowTitle(), "Kelta Vox - ID: 012 - Comm Speed: 9600");

    EXPECT_TRUE(w.close());
    EXPECT_EQ(ended, 1);
    // Eleven names, where the exit test, which sets no access level, counts nine.
    EXPECT_EQ(keysOf("Properties"), QStringList({"AccessPriority", "CheckIsPaused", "CommType", "DeviceID", "InfoFilePath",
                                                 "Password", "ProtocolID", "ResponseTime", "Settings",
                                                 "TCPServerPortNo", "TCPServerTimeout"}));
    EXPECT_EQ(valueOf("Properties", "DeviceID"), "12");
    EXPECT_EQ(valueOf("Properties", "ResponseTime"), "5");
    EXPECT_EQ(valueOf("Properties", "Settings"), "9600,n,8,1");
    // This "Settings" is a group of its own, not the "Settings" key inside "Properties" checked
    // above.
    EXPECT_TRUE(keysOf("Settings").isEmpty());
}

TEST_F(MainWindow, ExitSkipsTheCloseQuestionAndHelpNamesTheRepresentative)
{
    frmMain& w = load();
    shell().gFormOpen[29] = 29; // an advanced-functions window that would be asked
    // Registered before the menu item is triggered, because the message appears while trigger() is
    // still running.
    prompts.expectMessage(Prompts::OK, "For Help please contact your local ZRX representative.", "Kelta Vox");
    w.menuItem("mnuHelpContents")->trigger();
    EXPECT_EQ(prompts.shown().back().icon, Prompts::Information);

    // No close question is registered as expected, although form 29 is marked open.
    w.menuItem("mnuFileExit")->trigger();
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(w.logic().isUnloaded());
    EXPECT_EQ(keysOf("Properties").size(), 9);
    // gFormOpen is shared shell state, so the mark is removed again.
    shell().gFormOpen[29] = 0;
}

TEST(SplashWindow, RecordsTheStartFolderAndTellsMainAfterItsTimer)
{
    // The splash writes to the shared shell state, gbSplashDone included, so the test starts from
    // a reset one.
    resetShellStates();
    ScopedVirtualClock clock;
    QPointer<frmSplash> splash = new frmSplash("/opt/vozedaduz/data");
    EXPECT_EQ(shell().gsBaseDir, "/opt/vozedaduz/data");
    EXPECT_EQ(shell().gsUserDir, QDir::currentPath());
    EXPECT_EQ(splash->label("lblVersion")->text(), "Version 1.0.1 Beta   ");
    EXPECT_EQ(splash->label("lblProductName")->text(), "Kelta Vox Software");
    EXPECT_TRUE(splash->label("lblCompanyProduct0")->text().startsWith("ZRX"));
    // The splash has not been shown, so isVisible() would be false for any label; isVisibleTo()
    // tells whether the label would appear together with it.
    EXPECT_FALSE(splash->label("lblPlatform")->isVisibleTo(splash));
    EXPECT_EQ(splash->size(), QSize(TwipsToPx(7500), TwipsToPx(4200)));

    // 999 ms and then 1 ms more pin the timer to exactly 1000 ms of virtual time.
    WaitMs(999);
    EXPECT_FALSE(shell().gbSplashDone);
    WaitMs(1);
    EXPECT_TRUE(shell().gbSplashDone);
    delete splash.data();

    // A key closes it at once; it goes away and the start goes on.
    splash = new frmSplash(vzTestPath(VZ_TEST_DATA_DIR));
    EXPECT_FALSE(splash->logo()->pixmap().isNull());
    splash->show();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(splash, &key);
    // Objects released with deleteLater() go only when their DeferredDelete event is handled; no
    // event loop runs here, so it is delivered by hand. The QPointer then turns null, which proves
    // the deletion.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(splash.isNull());
}

TEST(ProgressWindowView, ShowsTheMessageAndTheBarAndItsCloseBoxUnloads)
{
    ScopedVirtualClock clock;
    // Registers the Qt view, so that the window behind frmStatus() gets a real widget.
    frmStatusView::install();
    ProgressWindow& w = vz::frmStatus();
    w.show();
    w.setTimerEnabled(false);
    w.setMax(200);
    w.setValue(30);
    w.setMessage("Changing ID's in progress.....");
    QPointer<vz::frmStatusView> guard;
    // The ProgressWindow interface does not give access to its widget, so the view is looked up
    // among the application's top-level widgets.
    for (QWidget* t : QApplication::topLevelWidgets()) {
        if (auto* s = qobject_cast<vz::frmStatusView*>(t))
            guard = s;
    }
    ASSERT_FALSE(guard.isNull());
    EXPECT_EQ(guard->windowTitle(), "Status");
    EXPECT_TRUE(guard->isVisible());
    EXPECT_EQ(guard->txtStatus()->text(), "Changing ID's in progress.....");
    EXPECT_EQ(guard->progStatus()->maximum(), 200);
    EXPECT_EQ(guard->progStatus()->value(), 30);
    EXPECT_EQ(guard->size(), QSize(425, 67));

    guard->close();
    // The window counts as unloaded as soon as close() returns, while the widget itself lives
    // until the deferred delete below. The reference w is not used after this point.
    EXPECT_FALSE(ProgressWindow::isLoaded());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    // The factory is static and would otherwise stay installed for later tests.
    ProgressWindow::setViewFactory({});
}

// Every menu path the README and the user's guide (docs/using.md) name (Menu > "Item", and
// Menu > "Submenu" > "Item") exists in the main window: Menu is a menu of the menu bar or a
// toolbar button with a drop-down, each item its text as shown (without the "&" of its
// shortcut). Hidden items count: the access level and the model decide when they show.
TEST_F(MainWindow, EveryMenuPathOfTheReadmeExists)
{
    QString text;
    for (const char* doc : {VZ_SOURCE_DIR "/README.md", VZ_SOURCE_DIR "/docs/using.md"}) {
        QFile file(vzTestPath(doc));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << doc;
        // simplified() turns line breaks into single spaces, so a path wrapped over two lines is
        // still found. The added space keeps the two documents apart.
        text += QString::fromUtf8(file.readAll()).simplified() + QLatin1Char(' ');
    }
    frmMain& w = load();

    const auto shown = [](QString caption) { return caption.remove(QLatin1Char('&')).trimmed(); };
    const auto findIn = [&](const QList<QAction*>& actions, const QString& item) -> QAction* {
        for (QAction* a : actions) {
            if (shown(a->text()) == item)
                return a;
        }
        return nullptr;
    };
    // The actions of a top-level menu: a menu of the menu bar, or a toolbar button's drop-down.
    const auto topLevel = [&](const QString& name) -> QList<QAction*> {
        // The menu bar is searched first; a toolbar button counts only if no menu there has the
        // name. An empty list means neither was found.
        if (QAction* m = findIn(w.menuBar()->actions(), name); m && m->menu())
            return m->menu()->actions();
        for (QToolButton* b : w.toolBar()->findChildren<QToolButton*>()) {
            if (shown(b->text()) == name && b->menu())
                return b->menu()->actions();
        }
        return {};
    };

    // Captures the menu and then its whole chain of items: Setup > "ID Search" gives Setup and the
    // rest. The menu is a single word, so of a name with a space only the last word would be
    // captured.
    static const QRegularExpression path(QStringLiteral("(\\w+)((?: > \"[^\"]+\")+)"));
    static const QRegularExpression item(QStringLiteral(" > \"([^\"]+)\""));
    int paths = 0;
    for (auto m = path.globalMatch(text); m.hasNext();) {
        const auto match = m.next();
        SCOPED_TRACE(match.captured(0).toStdString());
        ++paths;
        QList<QAction*> actions = topLevel(match.captured(1));
        ASSERT_FALSE(actions.isEmpty()) << "no menu " << match.captured(1).toStdString();
        for (auto i = item.globalMatch(match.captured(2)); i.hasNext();) {
            const QString name = i.next().captured(1);
            QAction* a = findIn(actions, name);
            ASSERT_NE(a, nullptr) << "no item " << name.toStdString();
            // Goes down one level. An item without a submenu leaves an empty list, so a path that
            // continues beyond it fails as "no item".
            actions = a->menu() ? a->menu()->actions() : QList<QAction*>{};
        }
    }
    // Without a minimum the test would pass with nothing checked if the documents or the pattern
    // changed so that no path matched.
    EXPECT_GE(paths, 10);
}
