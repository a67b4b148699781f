// The vessel and head-to-flow windows in the real program's wiring: Setup > "Volume" of the main window after
// Connect over Modbus TCP to the simulator opens it below the main window with the unit's span;
// a press on the main window marks it "Clicked"; a new identification applies the unit's window
// set, which closes it.

#include "TestPaths.h"
#include "MainWindowE2E.h"

#include "screens/setup/SetupScreensService.h"
#include "screens/setup/frmInfo.h"
#include <QScreen>
#include "shell/Twips.h"
#include "mainwindow/frmMain.h"
#include "tables/VesselService.h"
#include "tables/frmFlow.h"
#include "tables/frmVessel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

using namespace vz;
using namespace vz::test;

namespace {

void settle() { settleWindows(); }

struct VesselE2E : MainWindowE2E {
    std::unique_ptr<tables::VesselService> vessel;

    void SetUp() override
    {
        MainWindowE2E::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* picture : {"0_cylinder.jpg", "shape_0.jpg"})
            QFile::copy(vzTestPath(VZ_TEST_DATA_DIR "/") + picture, folders.start + "/" + picture);
        vessel = std::make_unique<tables::VesselService>();
        setupScreens = std::make_unique<SetupScreensService>();
    }
    void TearDown() override
    {
        setupScreens.reset();
        vessel.reset();
        MainWindowE2E::TearDown();
    }

    // The main window connected to a model-0 unit with 5000 in register 12, 1000 in 13, 0 in 64.
    void connectUnit()
    {
        sim::RegisterImage image = modelImage(0);
        image.setValue(12, 5000);
        image.setValue(13, 1000);
        image.setValue(64, 0);
        connectMain(image);
    }
};

}  // namespace

TEST_F(VesselE2E, SetupVolumeOpensTheWindowBelowTheMainWindowAndReconnectingClosesIt)
{
    ASSERT_NO_FATAL_FAILURE(connectUnit());

    QAction* volume = window->buttonMenuItem(QStringLiteral("Parameters"), QStringLiteral("Volume"));
    ASSERT_NE(volume, nullptr);
    ASSERT_TRUE(volume->isEnabled());
    volume->trigger();
    settle();
    tables::frmVessel* w = vessel->window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Volume");
    EXPECT_EQ(shell().gFormOpen[50], 50);
    // Below the main window, clear of its client area (its frame may touch the main window's
    // border), on the screen. The Info screen that Connect opened below the main window leaves
    // no room beside it on this 800x800 screen: the window covers less of it than where its code
    // puts it (the left, just below the main window).
    const QRect g = window->logic().view().geometryTwips();
    const QRect info = setupScreens->info()->frameGeometry();
    const QRect coded(QPoint(0, TwipsToPx(g.top() + g.height())), w->frameGeometry().size());
    const auto covers = [&](const QRect& r) { return (r & info).width() * (r & info).height(); };
    EXPECT_LT(covers(w->frameGeometry()), covers(coded));
    EXPECT_TRUE(w->screen()->availableGeometry().contains(w->frameGeometry()));
    EXPECT_GT(w->geometry().top(), window->geometry().bottom());
    EXPECT_TRUE(w->togVessel(tables::kCylinder)->isChecked());
    EXPECT_FALSE(w->togVessel(tables::kCylinder)->icon().isNull());
    EXPECT_EQ(w->txtParameter(0)->text(), "5.000");
    EXPECT_EQ(w->txtParameter(1)->text(), "1.000");
    EXPECT_EQ(w->cboMeasure(1)->currentText(), "12.566");
    EXPECT_EQ(w->cboMeasure(3)->currentText(), "12.6");

    // Opened again, the same window comes to the front.
    volume->trigger();
    settle();
    EXPECT_EQ(vessel->window(), w);

    // A press on the main window's surface marks the window.
    window->logic().Form_MouseDown();
    EXPECT_EQ(w->tag(), "Clicked");

    // Hangup and Connect again: the identified unit's window set is applied, which closes the
    // vessel window.
    window->toolbarButton(1)->click();
    settle();
    EXPECT_EQ(vessel->window(), w);
    window->toolbarButton(1)->click();
    settle();
    EXPECT_EQ(vessel->window(), nullptr);
    EXPECT_EQ(shell().gFormOpen[50], 0);
}

// Setup > "Flow" opens the head-to-flow window on the unit's span with the universal table; a
// press on the main window marks it "Clicked", so a unit change only relabels the FSV box; a new
// identification closes it.
TEST_F(VesselE2E, SetupFlowOpensTheFlowWindowAndReconnectingClosesIt)
{
    ASSERT_NO_FATAL_FAILURE(connectUnit());

    QAction* flow = window->buttonMenuItem(QStringLiteral("Parameters"), QStringLiteral("Flow"));
    ASSERT_NE(flow, nullptr);
    ASSERT_TRUE(flow->isEnabled());
    flow->trigger();
    settle();
    tables::frmFlow* w = vessel->flowWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Flow");
    EXPECT_EQ(shell().gFormOpen[49], 49);
    EXPECT_EQ(w->txtParameter(0)->text(), "5.000");
    EXPECT_EQ(w->cellText(1, 1), "4.000");
    EXPECT_EQ(w->cboMeasure(3)->currentText(), "100.0");

    window->logic().Form_MouseDown();
    EXPECT_EQ(w->tag(), "Clicked");
    w->cboMeasure(0)->setCurrentIndex(2);
    settle();
    EXPECT_EQ(w->labMeasure(3)->text(), "FSV (L): ");
    EXPECT_EQ(w->cboMeasure(3)->currentText(), "100.0");

    window->toolbarButton(1)->click();
    settle();
    window->toolbarButton(1)->click();
    settle();
    EXPECT_EQ(vessel->flowWindow(), nullptr);
    EXPECT_EQ(shell().gFormOpen[49], 0);
}
