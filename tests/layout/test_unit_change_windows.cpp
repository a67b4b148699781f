// The windows of the previous unit after connecting to another: the real main window with the
// program's window services over Modbus TCP to the simulator; Hangup, the simulator's unit
// replaced, Connect again as the user does with the toolbar's first button.

#include "SetupWindowsE2E.h"
#include "WindowInput.h"

#include "core/ShellState.h"
#include "flowmeter/StrevixMService.h"
#include "flowmeter/frmStrevixM.h"
#include "screens/link/LinkModemWindows.h"
#include "screens/link/frmQuickSVellLink.h"
#include "screens/quickstart_output/frmOutputAdjust.h"
#include "screens/setup/frmTrack.h"
#include "screens/setup/frmTxSetup.h"
#include "options/OptionsDialogService.h"
#include "options/frmProperties.h"
#include "screens/quickstart_output/frmQuickStart.h"
#include "screens/quickstart_output/QuickStartService.h"
#include "screens/setup/frmInfo.h"
#include "switches/SwitchSetupService.h"
#include "switches/frmCorvSetup.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QPointer>
#include <QToolButton>

#include <functional>

using namespace vz;
using namespace vz::test;

namespace {

class UnitChange : public SetupWindowsE2E {
protected:
    void setupItem(const char* key)
    {
        QAction* item = window->buttonMenuItem(QStringLiteral("Parameters"), QString::fromLatin1(key));
        ASSERT_NE(item, nullptr) << key;
        ASSERT_TRUE(item->isVisible() && item->isEnabled()) << key;
        item->trigger();
        settleWindows();
    }
    // Hangup, the unit replaced by one of `image`, and Connect.
    void reconnectTo(const sim::RegisterImage& image)
    {
        window->toolbarButton(1)->click();
        settleWindows();
        sim.bus().removeUnit(1);
        sim.bus().addUnit(1, image);
        window->toolbarButton(1)->click();
        settleWindows();
    }

};

struct SwitchChange {
    const char* name;
    int model, sub;       // the unit connected next
    int identified;       // its model code
    bool stays;
    const char* oldFirmware; // the sensor version the firmware check finds old, or nullptr           // the switch window of the first unit stays open (refreshed)
};

class SwitchWindowOnUnitChange : public UnitChange, public ::testing::WithParamInterface<SwitchChange> {};

void PrintTo(const SwitchChange& c, std::ostream* os)
{
    *os << c.name;
}

} // namespace

// The switch Quick Start of a smart switch 22: a unit of the same model refreshes it; a remote
// switch 24 or a level transmitter closes it, and Quick Start opens on the new unit's rows.
TEST_P(SwitchWindowOnUnitChange, ClosesUnlessTheUnitIsOfTheSameModel)
{
    const SwitchChange& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(connectMain(modelImage(22)));
    ASSERT_EQ(shell().identity.ModelCode, 22);
    ASSERT_NO_FATAL_FAILURE(setupItem("QuickStart"));
    QPointer<frmCorvSetup> first = switchSetup->window();
    ASSERT_TRUE(first && first->isVisible());

    if (c.oldFirmware)
        prompts.expectMessage(Prompts::OK, QString::fromLatin1(c.oldFirmware), "Old Firmware");
    reconnectTo(modelImage(c.model, c.sub));
    ASSERT_EQ(shell().identity.ModelCode, c.identified);

    if (c.stays) {
        EXPECT_TRUE(first && first->isVisible());
        EXPECT_EQ(shell().gFormOpen[0], 2);
    } else {
        EXPECT_FALSE(first && first->isVisible());
        EXPECT_NE(shell().gFormOpen[0], 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Units, SwitchWindowOnUnitChange,
                         ::testing::Values(SwitchChange{"SmartSwitch22Again", 22, -1, 22, true, nullptr},
                                           SwitchChange{"RemoteSwitch24", 20, 24, 24, false,
                                                        "Current Sensor version is 1.30"},
                                           SwitchChange{"LevelTransmitter", 0, -1, 0, false, nullptr}),
                         [](const ::testing::TestParamInfo<SwitchChange>& p) { return std::string(p.param.name); });

// Reconnecting while the user works in the flow transmitter window: the Info screen is read
// again where it is, and the flow transmitter window keeps the focus.
TEST_F(UnitChange, InfoScreenReadAgainStaysBehindTheWindowInUse)
{
    ASSERT_NO_FATAL_FAILURE(connectMain(modelImage(8)));
    ASSERT_NO_FATAL_FAILURE(setupItem("Flow"));
    frmStrevixM* flow = strevixM->window();
    ASSERT_TRUE(flow && flow->isVisible());
    QWidget* info = setupScreens->info();
    ASSERT_TRUE(info && info->isVisible());
    flow->activateWindow();
    settleWindows();
    ASSERT_EQ(QApplication::activeWindow(), flow);
    const QPoint infoAt = info->pos();

    reconnectTo(modelImage(8));

    EXPECT_EQ(shell().identity.ModelCode, 8);
    EXPECT_TRUE(info->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), flow);
    EXPECT_EQ(info->pos(), infoAt);
}

// Quick Start open when the user hangs up and connects again with the toolbar's first button:
// Connect shows the Info screen and reads it, then Quick Start, still open, is shown again in
// front of it and active, so that the user's clicks on its rows reach it.
TEST_F(UnitChange, QuickStartShownAgainInFrontOfTheInfoScreenAfterReconnect)
{
    ASSERT_NO_FATAL_FAILURE(connectMain(modelImage(0)));
    ASSERT_NO_FATAL_FAILURE(setupItem("QuickStart"));
    frmQuickStart* screen = quickStart->window();
    QWidget* info = setupScreens->info();
    ASSERT_TRUE(screen && screen->isVisible());
    ASSERT_TRUE(info && info->isVisible());
    ASSERT_EQ(QApplication::activeWindow(), screen);
    const auto clickFirstButton = [this] {
        window->activateWindow();
        settleWindows();
        ASSERT_EQ(QApplication::activeWindow(), window.get());
        QTest::mouseClick(window->toolbarButton(1), Qt::LeftButton);
        settleWindows();
    };
    // The Info screen that Connect shows comes up first; record the order of activations.
    QStringList activated;
    const QMetaObject::Connection watch = QObject::connect(
        qApp, &QApplication::focusChanged, screen, [&activated](QWidget*, QWidget*) {
            if (QWidget* w = QApplication::activeWindow(); w && (activated.isEmpty() || activated.last() != w->windowTitle()))
                activated << w->windowTitle();
        });

    ASSERT_NO_FATAL_FAILURE(clickFirstButton()); // Hangup
    ASSERT_EQ(window->toolbarButton(1)->property("key").toString(), "Connect");
    activated.clear();
    ASSERT_NO_FATAL_FAILURE(clickFirstButton()); // Connect
    QObject::disconnect(watch);

    ASSERT_EQ(shell().identity.ModelCode, 0);
    EXPECT_TRUE(info->isVisible());
    EXPECT_TRUE(screen->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), screen) << "activated: " << activated.join(", ").toStdString();
    EXPECT_GE(activated.indexOf(screen->windowTitle()), activated.indexOf(info->windowTitle()) + 1)
        << "activated: " << activated.join(", ").toStdString();
}

// The toolbar's device ID moved to an ID where no unit answers, and kept there: no unit is
// left, and every set-up window that needs one closes for real (not only its open flag
// cleared), each through the service that shows it.
TEST_F(UnitChange, AnIdWithoutAUnitClosesTheSetupWindowsOfTheUnit)
{
    struct Case {
        const char* name;
        int model;
        const char* item;
        std::function<QWidget*()> window;
        int windowNumber;
    };
    const Case cases[] = {
        {"Output Adjustment", 0, "OutputAdjust", [this] { return quickStart->outputAdjustWindow(); }, 1},
        {"Transducer Set-up", 0, "TxSetup", [this] { return setupScreens->txSetup(); }, 2},
        {"Tracking", 0, "Tracking", [this] { return setupScreens->track(); }, 3},
        {"link-modem set-up", 5, "QuickStart", [this] { return linkModem->setupWindow(); }, 0},
    };
    ASSERT_NO_FATAL_FAILURE(seedTags({"01", "02"}));
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (first) {
            ASSERT_NO_FATAL_FAILURE(connectMain(modelImage(c.model)));
            first = false;
        } else {
            sim.bus().removeUnit(1);
            sim.bus().addUnit(1, modelImage(c.model));
            ASSERT_TRUE(chooseWithMouse(window->deviceIdCombo(), "01"));
        }
        ASSERT_EQ(shell().identity.ModelCode, c.model);
        ASSERT_NO_FATAL_FAILURE(setupItem(c.item));
        QPointer<QWidget> shown = c.window();
        ASSERT_TRUE(shown && shown->isVisible());
        ASSERT_NE(shell().gFormOpen[size_t(c.windowNumber)], 0);

        prompts.expectMessage(Prompts::No, "Unable to read amplifier model number from ID: 02.", "VozedadUZ");
        ASSERT_TRUE(chooseWithMouse(window->deviceIdCombo(), "02"));
        ASSERT_EQ(shell().identity.ModelCode, -1);
        EXPECT_FALSE(shown && shown->isVisible());
        EXPECT_EQ(shell().gFormOpen[size_t(c.windowNumber)], 0);
    }
}

// The flow transmitter's Quick Start, its element chosen as "V-Notch" with the mouse, then
// View > "Options..." and OK without a change: the open window's units are shown again, and each
// element row's caption has one colon.
TEST_F(UnitChange, OptionsOkShowsTheFlowElementCaptionsWithOneColon)
{
    OptionsDialogService options;
    sim::RegisterImage image = modelImage(8);
    image.setValue(14, 3);  // a rectangular weir
    ASSERT_NO_FATAL_FAILURE(connectMain(image));
    ASSERT_NO_FATAL_FAILURE(setupItem("QuickStart"));
    frmQuickStart* screen = quickStart->window();
    ASSERT_TRUE(screen && screen->isVisible());
    ASSERT_EQ(screen->valueBox(2)->currentText(), "Rec Weir");
    ASSERT_TRUE(chooseWithMouse(screen->valueBox(2), QStringLiteral("V-Notch")));
    clickInto(screen->valueBox(0));
    ASSERT_EQ(sim.bus().unit(1)->image().value(14), 2);
    const QStringList captions = {QStringLiteral("AWidth B(m):"), QStringLiteral("CHight P(m):"),
                                  QStringLiteral("Angle:")};
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ(screen->labelWidget(14 + k)->text(), captions[k]);

    bool shown = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<frmProperties*>(QApplication::activeModalWidget());
        if (!dialog || shown)
            return;
        poll.stop();
        shown = true;
        QTest::mouseClick(qobject_cast<QPushButton*>(dialog->control(QStringLiteral("cmdOK2"))), Qt::LeftButton);
    });
    poll.start();
    window->menuItem("mnuViewOptions")->trigger();
    settleWindows();
    ASSERT_TRUE(shown);
    EXPECT_FALSE(QApplication::activeModalWidget());

    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(screen->labelWidget(14 + k)->text(), captions[k]);
}

// Two units on the bus (01 and 02), the program addressing 02 with Quick Start open. A wheel
// notch with the pointer resting on the toolbar's device-ID list, which the user has not given
// the focus, addresses no other unit: unit 02 stays in use, Quick Start stays open. Choosing 01
// with the mouse identifies it, and Quick Start, which showed unit 02's values, closes: typing
// into it can no longer write 02's figures to unit 01.
TEST_F(UnitChange, TheDeviceIdListTakesNoStrayWheelTurnAndAnotherUnitClosesItsWindows)
{
    ASSERT_NO_FATAL_FAILURE(seedTags({"01", "02"}));
    ASSERT_NO_FATAL_FAILURE(connectMain(modelImage(0)));
    sim.bus().addUnit(2, modelImage(0));
    QComboBox* ids = window->deviceIdCombo();
    ASSERT_TRUE(chooseWithMouse(ids, "02"));
    ASSERT_EQ(shell().glDeviceID, 2);
    ASSERT_EQ(shell().identity.ModelCode, 0);
    ASSERT_NO_FATAL_FAILURE(setupItem("QuickStart"));
    QPointer<frmQuickStart> screen = quickStart->window();
    ASSERT_TRUE(screen && screen->isVisible());

    for (const bool mainActive : {false, true}) {
        SCOPED_TRACE(mainActive ? "main window active" : "Quick Start active");
        if (mainActive) {
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
            settleWindows();
        }
        ASSERT_TRUE(turnWheel(ids, 1));  // up the list, towards 01
        EXPECT_EQ(ids->currentText(), "02");
        EXPECT_EQ(shell().glDeviceID, 2);
        EXPECT_TRUE(window->windowTitle().contains("ID: 002")) << window->windowTitle().toStdString();
        EXPECT_TRUE(screen && screen->isVisible());
    }

    ASSERT_TRUE(chooseWithMouse(ids, "01"));
    EXPECT_EQ(shell().glDeviceID, 1);
    EXPECT_TRUE(window->windowTitle().contains("ID: 001")) << window->windowTitle().toStdString();
    EXPECT_FALSE(screen && screen->isVisible());
    EXPECT_EQ(shell().gFormOpen[0], 0);
    QWidget* info = setupScreens->info();
    EXPECT_TRUE(info && info->isVisible()) << "the Info screen shows the new unit";
}
