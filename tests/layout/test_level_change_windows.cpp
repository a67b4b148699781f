// Windows open when the access level rises: the real main window connected over Modbus TCP to a
// simulated level transmitter, the Info screen (opened by Connect) and Tracking open, then View >
// "Options...", a service level's password typed and OK. The main window grows for the register
// test panel; the windows the program placed make room for it, and a window the user placed
// stays where the user put it. The screen and scale come from the environment (ctest runs this
// on a 1280x720 screen and on a 1920x1080 screen at scale 2).

#include "MainWindowE2E.h"
#include "WindowInput.h"

#include "options/OptionsDialogService.h"
#include "options/frmProperties.h"
#include "screens/setup/frmInfo.h"
#include "screens/setup/frmTrack.h"
#include "shell/AccessPasswords.h"
#include "shell/MainControls.h"
#include "core/ShellState.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <ostream>

using namespace vz;
using namespace vz::test;

namespace {

struct LevelRise {
    const char* name;
    int level;
    bool userMovesTracking; // the user drags Tracking before the level rises
};

void PrintTo(const LevelRise& c, std::ostream* os)
{
    *os << c.name;
}

QString cornerSizeText(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

class LevelChange : public MainWindowE2E, public ::testing::WithParamInterface<LevelRise> {
protected:
    void SetUp() override
    {
        MainWindowE2E::SetUp();
        if (HasFatalFailure())
            return;
        if (!runsAsRoot())
            GTEST_SKIP() << "A service level comes only from a root-owned access table: run as root.";
        // The level's password in the system-wide table; the user starts at the basic level.
        accessEntries.insert(AccessPasswords::entryKey(shell().gbyEditionCode, GetParam().level),
                             AccessPasswords::makeEntry(password(), 1000));
        ASSERT_NO_FATAL_FAILURE(writeAccessTable(accessEntries));
        setupScreens = std::make_unique<SetupScreensService>();
    }
    void TearDown() override
    {
        options.reset();
        MainWindowE2E::TearDown();
    }

    QString password() const { return QStringLiteral("service-%1").arg(GetParam().level); }

    // View > "Options...", the password typed into its box, OK clicked.
    void raiseLevelInOptions()
    {
        bool stayedOpen = false;
        const bool came = inModal<frmProperties>(
            [this] {
                QAction* item = window->menuItem(QStringLiteral("mnuViewOptions"));
                ASSERT_TRUE(item && item->isEnabled());
                item->trigger();
            },
            [&](frmProperties& dialog) {
                QApplication::setActiveWindow(&dialog);
                settleWindows();
                auto* box = qobject_cast<QLineEdit*>(dialog.control(QStringLiteral("txtPassword")));
                auto* ok = qobject_cast<QPushButton*>(dialog.control(QStringLiteral("cmdOK2")));
                ASSERT_TRUE(box && ok);
                clickInto(box);
                pressKey(Qt::Key_A, Qt::ControlModifier);
                typeKeys(password());
                QTest::mouseClick(ok, Qt::LeftButton);
                settleWindows();
                stayedOpen = dialog.isVisible();
            });
        ASSERT_TRUE(came) << "the Options dialog did not come up";
        ASSERT_FALSE(stayedOpen) << "the Options dialog stayed open";
        ASSERT_FALSE(QApplication::activeModalWidget()) << "the Options dialog stayed open";
    }

    // Global rectangles of panel 1 and of the main window's controls (its central widget).
    QRect panel1() const
    {
        const QLabel* panel = window->statusPanels().panelLabel(kPanelStatus);
        return QRect(panel->mapToGlobal(QPoint(0, 0)), panel->size());
    }
    QRect mainControls() const
    {
        const QWidget* central = window->centralWidget();
        return QRect(central->mapToGlobal(QPoint(0, 0)), central->size());
    }

    std::unique_ptr<OptionsDialogService> options = std::make_unique<OptionsDialogService>();
};

} // namespace

TEST_P(LevelChange, PlacedWindowsMakeRoomForTheRegisterTestPanel)
{
    const LevelRise& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(connectMain(modelImage(0)));
    ASSERT_EQ(shell().identity.ModelCode, 0);
    ASSERT_EQ(shell().gbyAccessPriority, 0);
    QAction* tracking = window->buttonMenuItem(QStringLiteral("Parameters"), QStringLiteral("Tracking"));
    ASSERT_TRUE(tracking && tracking->isVisible() && tracking->isEnabled());
    tracking->trigger();
    settleWindows();
    QWidget* info = setupScreens->info();
    QWidget* track = setupScreens->track();
    ASSERT_TRUE(info && info->isVisible());
    ASSERT_TRUE(track && track->isVisible());
    ASSERT_TRUE(window->findChild<QWidget*>(QStringLiteral("txtData2"))->isHidden());
    const int heightBefore = window->frameGeometry().height();
    QPoint userPlace;
    if (c.userMovesTracking) {
        // Dragged by its frame a little towards the screen's middle; the window manager tells the
        // program.
        const bool rightHalf = track->frameGeometry().center().x() > window->screen()->availableGeometry().center().x();
        userPlace = track->frameGeometry().topLeft() + QPoint(rightHalf ? -12 : 12, 0);
        track->windowHandle()->setFramePosition(userPlace);
        settleWindows();
    }

    ASSERT_NO_FATAL_FAILURE(raiseLevelInOptions());
    settleWindows();

    ASSERT_EQ(shell().gbyAccessPriority, c.level);
    ASSERT_FALSE(window->findChild<QWidget*>(QStringLiteral("txtData2"))->isHidden()) << "no register test panel";
    ASSERT_GT(window->frameGeometry().height(), heightBefore) << "the main window did not grow";
    const QRect panel = panel1();
    const QRect controls = mainControls();
    SCOPED_TRACE(QStringLiteral("screen %1, main window %2, panel 1 %3, controls %4")
                     .arg(cornerSizeText(window->screen()->geometry()), cornerSizeText(window->frameGeometry()), cornerSizeText(panel),
                          cornerSizeText(controls))
                     .toStdString());
    const QRect area = window->screen()->availableGeometry();
    // On the screens ctest gives this test there is free room beside the grown main window. Run
    // with the rest of the binary on the offscreen platform's default 800x800 screen there is
    // none wide or high enough, and a window then goes over the main window's controls (above
    // panel 1), as placed windows do wherever no room is left.
    const bool roomBeside = qEnvironmentVariable("QT_QPA_PLATFORM").contains(QLatin1String("configfile="));
    for (QWidget* w : {info, track}) {
        ASSERT_TRUE(w->isVisible()) << w->windowTitle().toStdString();
        const QRect frame = w->frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << w->windowTitle().toStdString() << " at " << cornerSizeText(frame).toStdString();
        if (w == track && c.userMovesTracking) {
            EXPECT_EQ(frame.topLeft(), userPlace) << "the user's place was not kept";
            continue;
        }
        EXPECT_FALSE(frame.intersects(panel)) << w->windowTitle().toStdString() << " at " << cornerSizeText(frame).toStdString()
                                              << " covers panel 1";
        if (roomBeside) {
            EXPECT_FALSE(frame.intersects(controls)) << w->windowTitle().toStdString() << " at "
                                                     << cornerSizeText(frame).toStdString()
                                                     << " covers the main window's controls";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelChange,
                         ::testing::Values(LevelRise{"Level4", 4, false}, LevelRise{"Level7", 7, false},
                                           LevelRise{"Level7UserMovedTracking", 7, true}),
                         [](const ::testing::TestParamInfo<LevelRise>& p) { return std::string(p.param.name); });
