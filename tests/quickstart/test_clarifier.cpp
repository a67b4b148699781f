// The clarifier display: its layer arithmetic, and the window with its two-second timer.

#include "screens/quickstart_output/ClarifierDisplay.h"
#include "screens/quickstart_output/QuickStartService.h"
#include "screens/quickstart_output/frmAdvSonar.h"
#include "core/ShellState.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vz;

namespace {

constexpr double kPic = 3555;

// Thickness of each layer (sludge, floc, clear) in metres.
std::array<double, 3> thickness(const ClarifierDisplay& d)
{
    return {d.heights()[0][0], d.heights()[1][0], d.heights()[2][0]};
}

}  // namespace

TEST(ClarifierDisplay, OpensWithTheDesignTextsInProportion)
{
    ClarifierDisplay d;
    d.load(int32_t(kPic));
    EXPECT_EQ(d.sludgeText, "6");
    EXPECT_EQ(d.flocText, "4.50");
    const auto t = thickness(d);
    EXPECT_DOUBLE_EQ(t[0], 0.0);
    EXPECT_NEAR(t[1], 1.5, 1e-6);
    EXPECT_NEAR(t[2], 3.5, 1e-6);
    const auto& s = d.shapes();
    // Clear liquid at the top, floc below it, the sludge at the bottom.
    EXPECT_DOUBLE_EQ(s[2].top, 0);
    EXPECT_NEAR(s[2].height, kPic * 3.5 / 5, 0.01);
    // Sludge beyond 5.7 m: the floc shape is drawn 100 twips shorter.
    EXPECT_NEAR(s[1].height, kPic * 1.5 / 5 - 100, 0.01);
    EXPECT_NEAR(s[1].top, s[2].height, 0.01);
    EXPECT_NEAR(s[0].top, s[1].top + s[1].height, 0.01);
    EXPECT_EQ(d.sludgeOutline(), ClarifierDisplay::kSludgeColour);
    EXPECT_FALSE(s[3].visible);
    EXPECT_FALSE(s[4].visible);
}

TEST(ClarifierDisplay, EntriesAndTheFlocSweep)
{
    ClarifierDisplay d;
    d.load(int32_t(kPic));

    d.sludgeText = "7";
    d.tick();
    EXPECT_EQ(d.sludgeText, "6") << "beyond the tank bottom";

    // A new entry holds the sweep; an unchanged one moves it 0.01 m a tick, 1.50 to 1.80 and back.
    d.sludgeText = "5";
    d.tick();
    EXPECT_EQ(d.flocText, "3.50");
    d.tick();
    EXPECT_EQ(d.flocText, "3.49");
    for (int i = 0; i < 29; ++i)
        d.tick();
    EXPECT_EQ(d.flocText, "3.20");
    d.tick();
    EXPECT_EQ(d.flocText, "3.21") << "back up at the thickest floc";

    // Sludge nearer than the floc thickness: the floc box copies the sludge text.
    d.sludgeText = "1.2";
    d.tick();
    EXPECT_EQ(d.flocText, "1.2");
    EXPECT_NEAR(thickness(d)[1], 0.0, 1e-6);

    // Above the clear-liquid top: clear 0.5 m, sludge 5.5 m.
    d.sludgeText = "0.5";
    d.tick();
    EXPECT_EQ(d.flocText, "0.5");
    const auto t = thickness(d);
    EXPECT_NEAR(t[0], 5.5, 1e-6);
    EXPECT_NEAR(t[2], 0.5, 1e-6);

    // No number: the distances stay, only the redraw runs.
    d.sludgeText = "abc";
    d.tick();
    EXPECT_FLOAT_EQ(d.sSludgeDist, 0.5f);
    EXPECT_EQ(d.flocText, "0.5");
}

TEST(ClarifierWindow, OpensModelessAndRedrawsOnItsTimer)
{
    shell().gFormOpen.fill(0);
    {
        QuickStartScreensService service;
        service.showAdvSonar();
        frmAdvSonar* w = service.advSonarWindow();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), "Sonar Level for Clarifier: 12B");
        EXPECT_TRUE(w->timer()->isActive());
        EXPECT_EQ(w->timer()->interval(), 2000);
        EXPECT_EQ(w->txtDistFloc()->text(), "4.50");
        w->txtDistSludge()->setText("7");
        w->Timer1_Timer();
        EXPECT_EQ(w->txtDistSludge()->text(), "6");
        service.showAdvSonar();
        EXPECT_EQ(service.advSonarWindow(), w) << "one window";
        w->close();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(shell().gFormOpen[25], 0);
    }
}
