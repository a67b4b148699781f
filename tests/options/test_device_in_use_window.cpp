// The device in use when View > "Options..." fills the device-ID list again, on the real main
// window with the Info screen, connected over Modbus TCP to the simulator: only a device that
// was in the list and has gone from it closes the connection.

#include "MainWindowE2E.h"

#include "core/FormRegistry.h"
#include "options/OptionsDialogService.h"
#include "options/frmProperties.h"
#include "platform/Database.h"
#include "screens/setup/frmInfo.h"
#include "linkmodem.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

using namespace vz;
using namespace vz::test;

namespace {

class DeviceInUse : public MainWindowE2E {
protected:
    void SetUp() override
    {
        MainWindowE2E::SetUp();
        if (HasFatalFailure())
            return;
        setupScreens = std::make_unique<SetupScreensService>();
    }

    // Site 1 lists 01 and 07; the simulator's unit 1 moves when its register 4 is written, as
    // real units do. A user at level 3 connects to unit 1; the Info screen opens and reads it.
    void connectToUnit1(const QStringList& tags = {"01", "07"})
    {
        ASSERT_NO_FATAL_FAILURE(seedTags(tags));
        if (!listening) { // the first run: the simulator listens on TCP
            ASSERT_NO_FATAL_FAILURE(useTcp());
            listening = true;
        }
        sim.bus().addUnit(1, modelImage(0));
        sim.bus().addUnit(7, modelImage(0));
        sim.bus().setAddressWritesMove(true);
        window = std::make_unique<frmMain>(settings, folders);
        window->onEndProgram = [] {};
        ASSERT_EQ(window->logic().Form_Load(), MainShell::LoadResult::Loaded);
        shell().gbyAccessPriority = 3;
        window->show();
        settleWindows();
        QTest::mouseClick(window->toolbarButton(1), Qt::LeftButton);
        settleWindows();
        ASSERT_TRUE(connected());
        ASSERT_NE(infoScreen(), nullptr);
    }
    bool connected() const { return window->toolbarButton(1)->property("key").toString() == "Disconnect"; }
    static frmInfo* infoScreen() { return dynamic_cast<frmInfo*>(FormRegistry::instance().form(FormId::Info)); }
    // The Info screen's row 3 (the device ID): a click, the new ID typed, Enter.
    static void writeDeviceIdOnTheInfoScreen(const QString& id)
    {
        frmInfo* info = infoScreen();
        QApplication::setActiveWindow(info);
        QComboBox* box = info->valueBox(3);
        QTest::mouseClick(box->lineEdit() ? static_cast<QWidget*>(box->lineEdit()) : box, Qt::LeftButton);
        settleWindows();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus == box || box->isAncestorOf(focus));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), id);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settleWindows();
    }
    // View > "Options...", closed with OK once it is up; what it shows is kept for the test.
    void openOptionsAndClickOk()
    {
        bool ran = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* d = qobject_cast<frmProperties*>(QApplication::activeModalWidget());
            if (!d || ran)
                return;
            poll.stop();
            ran = true;
            settleWindows();
            dialogDeviceText = qobject_cast<QComboBox*>(d->control("dbcboSiteinfo2"))->currentText();
            QTest::mouseClick(qobject_cast<QPushButton*>(d->control("cmdOK2")), Qt::LeftButton);
            settleWindows();
        });
        poll.start();
        window->menuItem("mnuViewOptions")->trigger();
        settleWindows();
        EXPECT_TRUE(ran);
    }
    // The unit the last request went to, as the simulator received it.
    int lastRequestUnit() const
    {
        int unit = -1;
        for (const sim::LogEntry& e : sim.log().requests()) {
            if (e.kind == sim::LogEntry::Kind::Request && e.unit >= 0)
                unit = e.unit;
        }
        return unit;
    }
    void changeInfoDatabase(const QString& sql)
    {
        Database info;
        ASSERT_TRUE(info.openFile(infoPath(), Database::Mode::ReadWrite));
        ASSERT_TRUE(info.exec(sql));
    }

    // The identification requests (registers 1 to 6) the simulator received from `from` on.
    int identificationsSince(int from, quint8 function) const
    {
        const QByteArray pdu = QByteArray(1, char(function)) + QByteArray::fromHex("0001 0006");
        const QList<sim::LogEntry> requests = sim.log().requests();
        int n = 0;
        for (int i = from; i < requests.size(); ++i)
            n += requests[i].pdu == pdu ? 1 : 0;
        return n;
    }

    OptionsDialogService options;
    QString dialogDeviceText;
    bool listening = false;
};

} // namespace

// Connected to unit 1, then the Options dialog opened, after:
// - the record of 01 deleted (by another user of the Info database): 01 was in the list and is
//   gone, so the connection closes with the message and 07 becomes the device in use;
// - the unit given ID 12 on the Info screen (12 is in no list): it stays connected to 12, the
//   dialog's ID list shows no row, and a read of the Info screen goes to unit 12;
// - the device list's query failing (its table gone): the box names the failure, the toolbar's
//   list keeps its entries, the connection stays on unit 1.
TEST_F(DeviceInUse, OnlyADeviceThatLeftTheListClosesTheConnection)
{
    struct Case {
        const char* name;
        std::function<void()> before;
        const char* message;      // the box shown while the dialog opens
        const char* messageTitle;
        bool staysConnected;
        int unitAfter;            // the unit a read reaches afterwards
        const char* listShows;    // the toolbar's device-ID list
        const char* dialogShows;  // the dialog's ID list
    };
    const QList<Case> cases{
        {"device 01 deleted",
         [this] { changeInfoDatabase("UPDATE TagInfo_tbl SET Deleted = 1 WHERE TagNo = '01'"); },
         "Device ID 01 is no longer in the device list. The connection is closed.", "Close Connection", false, 7,
         "07", "07"},
        {"unit given ID 12 on the Info screen",
         [] { ASSERT_NO_FATAL_FAILURE(writeDeviceIdOnTheInfoScreen("12")); }, nullptr, nullptr, true, 12,
         "01", ""},
        {"device list query fails",
         [this] { changeInfoDatabase("ALTER TABLE TagInfo_tbl RENAME TO TagInfo_gone"); },
         "Err in Main SiteInfoFresh", "VozedadUZ", true, 1, "01", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (window) { // a new run of the program on a fresh Info database and simulator
            setupScreens.reset();
            window.reset();
            settleWindows();
            resetShellStates();
            shell().gsBaseDir = folders.start;
            sim.bus().removeUnit(1);
            sim.bus().removeUnit(12);
            setupScreens = std::make_unique<SetupScreensService>();
        }
        ASSERT_NO_FATAL_FAILURE(connectToUnit1());
        ASSERT_NO_FATAL_FAILURE(c.before());
        ASSERT_TRUE(connected());
        if (c.message)
            prompts.expectMessage(Prompts::OK, c.message, c.messageTitle);
        openOptionsAndClickOk();
        EXPECT_EQ(prompts.pending(), 0);
        EXPECT_EQ(connected(), c.staysConnected);
        EXPECT_EQ(window->deviceIdCombo()->currentText(), c.listShows);
        EXPECT_EQ(dialogDeviceText, c.dialogShows);
        if (!c.staysConnected) {
            QTest::mouseClick(window->toolbarButton(1), Qt::LeftButton);
            settleWindows();
        }
        ASSERT_TRUE(connected());
        // The Info screen's "Read All Parameters".
        const int before = int(sim.log().requests().size());
        ASSERT_NE(infoScreen(), nullptr);
        QTest::mouseClick(infoScreen()->button(0), Qt::LeftButton);
        settleWindows();
        EXPECT_GT(int(sim.log().requests().size()), before);
        EXPECT_EQ(lastRequestUnit(), c.unitAfter);
        EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("ID: %1").arg(c.unitAfter, 3, 10, QLatin1Char('0'))))
            << window->windowTitle().toStdString();
    }
}

// Connected to unit 1 (01) and having worked on the Info screen, the user picks another entry of
// the toolbar's device-ID list with a click, Down and Enter. The new unit is identified twice, and the Info screen that then shows
// and reads it does not identify it a third time: on a billed link every frame costs.
TEST_F(DeviceInUse, ChoosingAnotherDeviceIdentifiesItTwice)
{
    struct Case {
        const char* name;
        int downs;           // Down presses from 01
        const char* chosen;  // the entry chosen
        quint8 function;     // the identification's function: the link modem's own, or 3
        const char* model;   // the model the title names
    };
    const QList<Case> cases{
        {"the second unit", 1, "07", 3, "Acoustic Wave"},
        {"the link modem", 2, "YQ ID", sim::LinkModemBehaviour::Read, "VellLink"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (window) { // a new run of the program
            setupScreens.reset();
            window.reset();
            settleWindows();
            resetShellStates();
            shell().gsBaseDir = folders.start;
            sim.bus().removeUnit(1);
            sim.bus().removeUnit(7);
            setupScreens = std::make_unique<SetupScreensService>();
        }
        ASSERT_NO_FATAL_FAILURE(connectToUnit1({"01", "07", "YQ ID"}));
        // The link modem answers its own functions at unit 1's address.
        sim.bus().unit(1)->addBehaviour<sim::LinkModemBehaviour>(modelImage(5));
        QComboBox* box = window->deviceIdCombo();
        ASSERT_EQ(box->currentText(), "01");
        const int before = int(sim.log().requests().size());

        // The user goes to the main window, back to the Info screen, then to the main window's
        // toolbar.
        QApplication::setActiveWindow(window.get());
        settleWindows();
        QApplication::setActiveWindow(infoScreen());
        settleWindows();
        QApplication::setActiveWindow(window.get());
        QTest::mouseClick(box, Qt::LeftButton);
        settleWindows();
        for (int i = 0; i < c.downs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settleWindows();

        EXPECT_EQ(box->currentText(), c.chosen);
        EXPECT_EQ(prompts.pending(), 0);
        EXPECT_EQ(identificationsSince(before, c.function), 2);
        EXPECT_EQ(identificationsSince(before, c.function == 3 ? sim::LinkModemBehaviour::Read : 3), 0);
        // The main window names the model, as after the Info screen's own identification.
        EXPECT_TRUE(window->windowTitle().endsWith(c.model)) << window->windowTitle().toStdString();
    }
}
