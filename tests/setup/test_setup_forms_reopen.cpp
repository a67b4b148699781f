// The main window's opening of all set-up windows closes the open ones and opens them again
// (SetupFormWindows, through the program's window services): a window shown again counts as open
// at once, and a window that was closed, even while its deletion still waits, is never shown
// again: a new one takes its place and keeps the open flag when the old one goes.

#include "TestPaths.h"
#include "ParameterLineFixture.h"
#include "SettleWindows.h"

#include "core/FormRegistry.h"
#include "core/ShellState.h"
#include "params/MemoryMaps.h"
#include "params/ParameterScreen.h"
#include "screens/quickstart_output/QuickStartService.h"
#include "screens/setup/SetupScreensService.h"
#include "shell/LaterServices.h"

#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

using namespace vz;

namespace {

struct ReopenCase {
    const char* name;
    FormId id;
    int window;     // its gFormOpen element
    uint8_t mark;   // the value the element holds while the window is open
};

void PrintTo(const ReopenCase& c, std::ostream* os)
{
    *os << c.name;
}

class SetupFormsReopen : public test::ParameterLineFixture, public ::testing::WithParamInterface<ReopenCase> {
protected:
    SetupFormsReopen()
    {
        shell().gsBaseDir = vzTestPath(VZ_TEST_DATA_DIR);
        shell().gbyAccessPriority = 2;
        shell().mainTag.clear();
        shell().gFormOpen.fill(0);
        shell().identity.ModelCode = 0;
        shell().identity.SoftVersion = 580;
        shell().identity.oldAmpSoftVer = false;
        shell().identity.DualSensorMode = false;
        QString error;
        std::optional<sim::RegisterImage> image =
            sim::RegisterImage::loadModel(sim::RegisterImage::defaultImageDir(), 0, &error);
        EXPECT_TRUE(image) << error.toStdString();
        EXPECT_TRUE(ParameterPropRefresh(MemMapByModel(0, false)));
        openUnit(image.value_or(sim::RegisterImage{}));
    }
    ~SetupFormsReopen() override
    {
        setup.reset();
        quickStart.reset();
        test::settleWindows();
        shell().gFormOpen.fill(0);
    }

    // As the program installs them.
    std::unique_ptr<QuickStartScreensService> quickStart = std::make_unique<QuickStartScreensService>();
    std::unique_ptr<SetupScreensService> setup = std::make_unique<SetupScreensService>();
};

// Opened, closed and at once opened again, before the event loop has run (a closed Quick Start
// or Output Adjustment window is then still waiting for its deletion).
TEST_P(SetupFormsReopen, AWindowOpenedAgainRightAfterItsCloseIsShownAndCountsAsOpen)
{
    const ReopenCase& c = GetParam();
    SetupFormWindows& forms = SetupFormWindows::instance();
    ParameterScreen* first = forms.openSetupForm(c.id);
    ASSERT_NE(first, nullptr);
    test::settleWindows();
    ASSERT_EQ(shell().gFormOpen[size_t(c.window)], c.mark);

    forms.unloadSetupForm(c.id);
    EXPECT_FALSE(first->Visible());
    EXPECT_EQ(shell().gFormOpen[size_t(c.window)], 0);

    ParameterScreen* again = forms.openSetupForm(c.id);
    ASSERT_NE(again, nullptr);
    const QPointer<QWidget> shown(dynamic_cast<QWidget*>(again));
    EXPECT_TRUE(again->Visible());
    EXPECT_EQ(shell().gFormOpen[size_t(c.window)], c.mark) << "counts as open as soon as it is shown";
    EXPECT_EQ(FormRegistry::instance().form(c.id), dynamic_cast<FormObject*>(again));

    // The old window's deletion, when one was waiting, does not touch the window shown.
    test::settleWindows();
    ASSERT_TRUE(shown) << "the window shown stays";
    EXPECT_TRUE(again->Visible());
    EXPECT_EQ(shell().gFormOpen[size_t(c.window)], c.mark);
    EXPECT_EQ(FormRegistry::instance().form(c.id), dynamic_cast<FormObject*>(again));
}

INSTANTIATE_TEST_SUITE_P(
    Windows, SetupFormsReopen,
    ::testing::Values(ReopenCase{"Info", FormId::Info, 10, 10}, ReopenCase{"QuickStart", FormId::QuickStart, 0, 1},
                      ReopenCase{"OutputAdjust", FormId::OutputAdjust, 1, 1},
                      ReopenCase{"TxSetup", FormId::TxSetup, 2, 2}, ReopenCase{"Tracking", FormId::Track, 3, 3},
                      ReopenCase{"Factory", FormId::Factory, 4, 4}),
    [](const ::testing::TestParamInfo<ReopenCase>& p) { return std::string(p.param.name); });

}  // namespace
