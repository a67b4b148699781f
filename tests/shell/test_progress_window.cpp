// The progress window's tick, its self-unloading, and its one instance.

#include "Installed.h"

#include "shell/ProgressWindow.h"

#include <gtest/gtest.h>

using namespace vz;
using vz::test::ScopedVirtualClock;

namespace {

struct ProgressWindowTest : ::testing::Test {
    ScopedVirtualClock clock;
    void TearDown() override
    {
        if (ProgressWindow::isLoaded())
            frmStatus().unload();
        ProgressWindow::setMainGeometry({});
    }
};

} // namespace

TEST_F(ProgressWindowTest, ItsTickRaisesValueAndMaxTogether)
{
    ProgressWindow::setMainGeometry([] { return QRect(1500, 3000, 11475, 2000); });
    ProgressWindow& w = frmStatus();
    // Placed over the middle of the main window when it loaded.
    EXPECT_EQ(w.positionTwips(), QPoint(1500 + 11475 / 2 - 3250, 3000 + 1000 - 700));
    w.setValue(0);
    w.show();
    w.setMax(800);
    WaitMs(100); // ten ticks
    EXPECT_EQ(w.value(), 10);
    EXPECT_EQ(w.max(), 810);
    // Used as a tick count: 10000 ticks take about 100 s.
    waitUntil(200000, [] { return frmStatus().value() >= 10000; });
    EXPECT_EQ(frmStatus().value(), 10000);
    EXPECT_EQ(Clock::instance().nowMs(), 100000);
}

TEST_F(ProgressWindowTest, HiddenItUnloadsAtItsNextTickAndComesBackFresh)
{
    frmStatus().setMessage("Connecting to Host IP Address : 10.0.0.5");
    EXPECT_TRUE(ProgressWindow::isLoaded());
    WaitMs(10); // loaded hidden: the first tick takes it away
    EXPECT_FALSE(ProgressWindow::isLoaded());

    frmStatus().show();
    frmStatus().setValue(5);
    frmStatus().userClosed(); // the close box
    EXPECT_FALSE(ProgressWindow::isLoaded());
    // A waiting caller's next look finds a fresh window that is not visible.
    EXPECT_FALSE(frmStatus().isVisible());
    EXPECT_EQ(frmStatus().value(), 0);
    EXPECT_EQ(frmStatus().message(), "");
}

TEST_F(ProgressWindowTest, WithItsTickOffItStaysLoadedHiddenUntilShownAgain)
{
    ProgressWindow& w = frmStatus();
    w.show();
    w.setTimerEnabled(false);
    w.setMax(200);
    w.setValue(20);
    w.hide();
    WaitMs(1000);
    ASSERT_TRUE(ProgressWindow::isLoaded());
    EXPECT_EQ(frmStatus().value(), 20);
    // Showing it starts the tick again.
    frmStatus().show();
    WaitMs(50);
    EXPECT_EQ(frmStatus().value(), 25);
}

TEST_F(ProgressWindowTest, AValueAtItsMaximumEndsTheWindowAtTheNextTick)
{
    frmStatus().show();
    frmStatus().setMax(50);
    frmStatus().setValue(50);
    WaitMs(10);
    EXPECT_FALSE(ProgressWindow::isLoaded());
}
