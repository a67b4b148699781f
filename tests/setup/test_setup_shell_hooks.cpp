// The set-up screens' calls into the main window as the set-up service carries them out:
// the main window's logic with a window without widgets (its toolbar kept by FakeMainControls).

#include "ShellFixture.h"

#include "screens/setup/SetupScreensService.h"
#include "screens/setup/frmTrack.h"
#include "screens/setup/frmInfo.h"
#include "core/ShellState.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vz;

namespace {

class SetupShellHooksTest : public ::testing::Test {
protected:
    SetupShellHooksTest()
    {
        test::resetShellStates();
        // The toolbar's set-up menu as the access rules leave it for an identified unit.
        for (const char* item : {"InfoScreen", "TxSetup", "Tracking", "Factory"})
            view.fakeControls.setItemEnabled(QStringLiteral("Parameters"), QString::fromLatin1(item), true);
        view.list.items = {QStringLiteral("01"), QStringLiteral("05"), QStringLiteral("12"), QStringLiteral("YQ ID")};
        view.index = 0;
    }
    ~SetupShellHooksTest() override { test::resetShellStates(); }

    bool entry(const char* item) const
    {
        return view.fakeControls.itemEnabled(QStringLiteral("Parameters"), QString::fromLatin1(item));
    }

    QTemporaryDir dir;
    SettingsStore settings = SettingsStore::atFile(dir.filePath("settings.ini"));
    AppFolders folders{dir.filePath("data"), dir.filePath("info")};
    test::FakeMainView view;
    MainShell main{view, settings, folders};
    SetupScreensService service;
};

TEST_F(SetupShellHooksTest, SetupEntriesFollowTheTransducerCheck)
{
    SetupShellHooks& hooks = SetupShellHooks::instance();
    ASSERT_EQ(&hooks, static_cast<SetupShellHooks*>(&service));

    hooks.setSetupEntriesEnabled(false);
    EXPECT_FALSE(entry("Factory"));
    EXPECT_FALSE(entry("Tracking"));
    EXPECT_FALSE(entry("TxSetup"));
    EXPECT_TRUE(entry("InfoScreen")) << "the Info screen's own entry stays";

    hooks.setSetupEntriesEnabled(true);
    EXPECT_TRUE(entry("Factory"));
    EXPECT_TRUE(entry("Tracking"));
    EXPECT_TRUE(entry("TxSetup"));
}

// The sensor a dual-sensor unit reports shows in the main window's selector, light green.
TEST_F(SetupShellHooksTest, SensorNumberShowsInTheMainWindowsSelector)
{
    view.events.clear();
    SetupShellHooks::instance().setSensorNo(2);
    EXPECT_EQ(view.events, QStringList{QStringLiteral("setSensorSelection 2 00c0ffc0")});
}

// The main window's opening of all set-up windows reaches the screens of this service: shown,
// not read (the opener reads them itself), and closed again on request.
TEST_F(SetupShellHooksTest, OpeningAllSetupWindowsShowsTheScreensWithoutReadingThem)
{
    SetupFormWindows& forms = SetupFormWindows::instance();
    ASSERT_EQ(&forms, static_cast<SetupFormWindows*>(&service));
    core().MSComm1 = nullptr;  // no line: a read would only fail
    ParameterScreen* track = forms.openSetupForm(FormId::Track);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track, static_cast<ParameterScreen*>(service.track()));
    EXPECT_TRUE(service.track()->isVisible());
    EXPECT_EQ(forms.openSetupForm(FormId::Track), track) << "one window";
    ParameterScreen* info = forms.openSetupForm(FormId::Info);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info, static_cast<ParameterScreen*>(service.info()));
    for (int r = 0; r <= 3; ++r)
        EXPECT_EQ(service.info()->cboParameter(r)->BackColor(), kRowNotRead) << "not read";

    forms.unloadSetupForm(FormId::Track);
    QCoreApplication::processEvents();
    EXPECT_FALSE(service.track()->isVisible());
    EXPECT_EQ(shell().gFormOpen[kMenuTracking], 0);
}

// After the Info screen wrote a new address into the connected unit, the list shows it and
// the main window takes it without identifying the unit again.
TEST_F(SetupShellHooksTest, NewDeviceIdIsSelectedWithoutIdentifyingAgain)
{
    shell().connected = true;
    shell().glDeviceID = 1;
    main.miLastDeviceID = 1;
    shell().gbSkipIdChange = true;
    view.events.clear();

    SetupShellHooks::instance().setDeviceIdText(QStringLiteral("05"));

    EXPECT_EQ(view.index, 1);
    EXPECT_EQ(view.deviceIdText(), QStringLiteral("05"));
    EXPECT_EQ(shell().glDeviceID, 5);
    EXPECT_FALSE(shell().gbSkipIdChange) << "the next change of the list is a real one again";
    EXPECT_FALSE(view.events.contains(QStringLiteral("setDeviceIdEnabled 0")))
        << view.events.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(shell().giProtocolID, 0);
}

// An address the site's list does not hold: the unit answers there all the same, so the
// main window addresses it there; the list keeps its entries.
TEST_F(SetupShellHooksTest, NewDeviceIdMissingFromTheListIsStillAddressed)
{
    shell().connected = true;
    shell().glDeviceID = 1;
    main.miLastDeviceID = 1;
    shell().gbSkipIdChange = true;

    SetupShellHooks::instance().setDeviceIdText(QStringLiteral("07"));

    EXPECT_EQ(shell().glDeviceID, 7);
    EXPECT_FALSE(shell().gbSkipIdChange);
    EXPECT_EQ(view.list.items.size(), 4);
    EXPECT_EQ(view.index, 0);
}

}  // namespace
