// The main window's toolbar and File menu fitted to the model and the access level, and the
// toolbar's Connect and Hangup end to end over Modbus TCP, on the offscreen platform.

#include "TestPaths.h"
#include "LinkFixture.h"
#include "ShownMainWindow.h"

#include "mainwindow/frmMain.h"
#include "platform/ports/CommPort.h"
#include "Installed.h"
#include "shell/LaterServices.h"
#include "core/ShellState.h"
#include "core/CoreState.h"

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

using namespace vz;
using namespace vz::test;

namespace {

// The fixture adds the main window to the link fixture and leaves its creation to each test,
// through open(). What the window must find at start, such as the simulated unit or the installed
// programming service, is therefore set up before that call. Tests then drive the real buttons and
// menu actions and compare the window's state with the shared shell, core and wire state.
struct MainWindowLink : LinkFixture {
    std::unique_ptr<frmMain> window;

    frmMain& open()
    {
        // The logo goes into the start folder before the window is built, so it is there from the
        // window's first use of that folder. QFile::copy does not overwrite a file that already
        // exists.
        QFile::copy(vzTestPath(VZ_TEST_DATA_DIR "/ZRX_Logo.png"), folders.start + "/ZRX_Logo.png");
        return showMainWindow(window, settings, folders);
    }
    void TearDown() override
    {
        // The window was given the fixture's settings and folders, so it goes first. Left to the
        // unique_ptr, it would outlive the base class's TearDown and die only with the fixture
        // object.
        window.reset();
        LinkFixture::TearDown();
    }

    // The shown entries of a toolbar button's drop-down, " (disabled)" after a disabled one.
    QStringList shownItems(const char* buttonKey) const
    {
        QStringList shown;
        for (QAction* a : window->toolbarButton(buttonKey)->menu()->actions()) {
            // Entries are taken in menu order, so comparing the result checks the order as well as
            // the names. A disabled entry keeps its place but gains the suffix, and so fails
            // against a plain name.
            if (a->isVisible())
                shown << a->text() + (a->isEnabled() ? "" : " (disabled)");
        }
        return shown;
    }
};

TEST_F(MainWindowLink, ToolbarAndFileMenuFollowTheModelAndTheLevel)
{
    struct Case {
        int32_t model;
        uint8_t level;
        QStringList setup;
        QStringList report;
    };
    const QStringList reportAll{"Preview Current Setup", "Preview Stored Setup", "Preview Stored Map"};
    const QStringList reportSwitch{"Preview Current Setup", "Preview Stored Setup"};
    // Level 4 adds one entry per model, though not the same one: models 2 and 11 already have
    // Factory at level 0 and gain Adv Functions, while model 22 gains Factory, placed before ID
    // Search.
    const QList<Case> cases{
        {2, 0, {"Info Screen", "Quick Start", "Advanced", "Sensor Setup", "Tracking", "Factory", "ID Search"}, reportAll},
        {2, 4,
         {"Info Screen", "Quick Start", "Advanced", "Sensor Setup", "Tracking", "Factory", "ID Search", "Adv Functions"},
         reportAll},
        {11, 0, {"Info Screen", "Quick Set", "Output Adjust", "Advanced Setup", "TDR Setup", "Factory", "ID Search"}, reportAll},
        {11, 4,
         {"Info Screen", "Quick Set", "Output Adjust", "Advanced Setup", "TDR Setup", "Factory", "ID Search",
          "Adv Functions"},
         reportAll},
        {22, 0, {"Info Screen", "Quick Start", "ID Search"}, reportSwitch},
        {22, 4, {"Info Screen", "Quick Start", "Factory", "ID Search"}, reportSwitch},
    };
    // One window serves all the cases, so entries must also disappear again: Adv Functions, shown
    // for model 2 at level 4, has to be gone for model 11 at level 0.
    frmMain& w = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("model %1, level %2").arg(c.model).arg(c.level).toStdString());
        shell().identity.ModelCode = c.model;
        shell().identity.SoftVersion = 600;
        shell().gbyAccessPriority = c.level;
        // As the Info screen's read leaves them: the model's rules, then the level's.
        w.setComponentVisibleStatus();
        w.afterSetAccessPriority();

        EXPECT_EQ(shownItems("Parameters"), c.setup);
        EXPECT_EQ(shownItems("Report"), c.report);
        EXPECT_TRUE(w.toolbarButton("Report")->isEnabled());
        EXPECT_TRUE(w.toolbarButton("Diagnostic")->isEnabled());
        EXPECT_EQ(w.toolbarButton("Diagnostic")->text(), "Diag");
        EXPECT_TRUE(w.toolbarButton("TankView")->isEnabled());
        EXPECT_FALSE(w.toolbarButton("Flash")->isEnabled());
        // The File menu: the unit's commands enabled; the maker's and service items hidden here.
        for (const char* name : {"mnuFileSave", "mnuFileLoad", "mnuFileApplication", "mnuFileProfiBus",
                                 "mnuFileGSMPrgmr", "mnuFileDeviceNet", "mnuFileInitialiseGantorel",
                                 "mnuFileInitialiseSonar"})
            EXPECT_TRUE(w.controls().menuEnabled(name)) << name; // hidden ones too, once shown
        EXPECT_TRUE(w.menuItem("mnuFileSave")->isVisible());
        EXPECT_TRUE(w.menuItem("mnuFileLoad")->isVisible());
        for (const char* name : {"mnuFileProfiBus", "mnuFileGSMPrgmr", "mnuFileDeviceNet", "mnuFileErrDetected",
                                 "mnuFileVellLink", "mnuFileInitialiseGantorel", "mnuFileInitialiseSonar"})
            EXPECT_FALSE(w.menuItem(name)->isVisible()) << name;
        // The register test panel from level 4.
        EXPECT_EQ(!w.findChild<QWidget*>("cmdTest0")->isHidden(), c.level >= 4);
        EXPECT_EQ(!w.findChild<QWidget*>("txtData2")->isHidden(), c.level >= 4);
        EXPECT_EQ(!w.findChild<QWidget*>("chkStopLog")->isHidden(), c.level >= 4);
    }
}

TEST_F(MainWindowLink, ConnectAndHangupOnTheToolbarOverTcp)
{
    useTcp();
    sim.bus().addUnit(1, modelImage(0));
    frmMain& w = open();
    // The pointer is kept because the button's key changes from Connect to Disconnect and back,
    // while both clicks must land on the same button.
    QToolButton* first = w.toolbarButton(1);

    // The expected message is registered first because it comes up during click(), which runs its
    // handlers before returning.
    prompts.expectMessage(Prompts::OK, "The Info screen is not available yet.", "VozedadUZ");
    first->click();
    EXPECT_EQ(first->text(), "Hangup");
    EXPECT_EQ(first->property("key").toString(), "Disconnect");
    EXPECT_EQ(first->toolTip(), "Disable Communication");
    EXPECT_TRUE(first->isEnabled());
    EXPECT_EQ(w.statusPanels().panelText(kPanelStatus), "*Reading ID: 1 was Successful. Model is Acoustic Wave.");
    // The whole list is compared, so a second request would fail the test. In Modbus TCP terms
    // this is transaction 1, protocol 0, 6 bytes to follow, unit 1, function 3, start address 1, 6
    // registers.
    EXPECT_EQ(wire(), QStringList({"00 01 00 00 00 06 01 03 00 01 00 06"}));
    EXPECT_EQ(w.toolBar()->property("HelpContextID").toInt(), 99000500);
    EXPECT_TRUE(w.buttonMenuItem("Parameters", "QuickStart")->isVisible());
    EXPECT_TRUE(w.toolbarButton("Diagnostic")->isEnabled());

    first->click();
    EXPECT_EQ(first->text(), "Connect");
    EXPECT_EQ(first->property("key").toString(), "Connect");
    EXPECT_EQ(first->toolTip(), "Enable Communication");
    EXPECT_EQ(w.statusPanels().panelText(kPanelConnection), "DisConnected");
    EXPECT_EQ(w.statusPanels().panelText(kPanelStatus), "");
    EXPECT_FALSE(w.buttonMenuItem("Parameters", "QuickStart")->isVisible());
    EXPECT_FALSE(w.buttonMenuItem("Parameters", "InfoScreen")->isEnabled());
    EXPECT_FALSE(w.toolbarButton("Diagnostic")->isEnabled());
    // Hanging up also drops the identified model: -1 replaces the code set while connecting.
    EXPECT_EQ(shell().identity.ModelCode, -1);
}

// Programming sets the serial port itself: to the programming speed, and back to the saved
// settings. Afterwards the Speed box and the caption both show the speed the port uses.
TEST_F(MainWindowLink, AfterProgrammingTheSpeedBoxAndTheCaptionShowTheSpeedInUse)
{
    struct Programming : FirmwareProgramming {
        void FlashTransmitter() override { core().MSComm1->setSettings(QStringLiteral("19200,n,8,1")); }
        void FlashSensor() override { core().MSComm1->setSettings(QStringLiteral("38400,n,8,1")); }
        void buildProgrammingFile(bool) override {}
    };
    test::Installed<FirmwareProgramming, Programming> programming;
    shell().gbyCommType = 0;
    frmMain& w = open();
    auto* speed = w.findChild<QComboBox*>(QStringLiteral("cboSpeed"));
    ASSERT_TRUE(speed);
    const struct {
        const char* item;
        QString inUse;
    } cases[] = {{"Transmitter", "19200"}, {"Transducer", "38400"}};
    for (const auto& c : cases) {
        // Each case starts from 9600, which neither action sets, so a box or caption that was not
        // refreshed is caught. The second case would otherwise begin at the 19200 left by the
        // first.
        speed->setCurrentText(QStringLiteral("9600"));
        // The speed is the first comma-separated field, so "19200,n,8,1" gives "19200". Checking
        // it here proves that the box drives the port before the opposite direction is tested.
        ASSERT_EQ(core().MSComm1->settings().section(',', 0, 0), "9600");
        ASSERT_TRUE(w.windowTitle().contains("Comm Speed: 9600")) << w.windowTitle().toStdString();
        // Transmitter has to reach FlashTransmitter and give 19200; Transducer has to reach
        // FlashSensor and give 38400.
        w.buttonMenuItem("Flash", c.item)->trigger();
        // Events still queued after the trigger are handled here, before the port, box and caption
        // are read.
        QApplication::processEvents();
        EXPECT_EQ(core().MSComm1->settings().section(',', 0, 0), c.inUse) << c.item;
        EXPECT_EQ(speed->currentText(), c.inUse) << c.item;
        EXPECT_TRUE(w.windowTitle().contains("Comm Speed: " + c.inUse)) << w.windowTitle().toStdString();
    }
}

} // namespace
