// The device in use when View > "Options..." fills the device-ID list again, on the real main
// window with the Info screen, connected over Modbus TCP to the simulator: only a device that
// was in the list and has gone from it closes the connection.

#include "MainWindowE2E.h"
#include "WindowInput.h"

#include "core/FormRegistry.h"
#include "options/OptionsDialogService.h"
#include "options/SiteRecordEditorService.h"
#include "options/frmProperties.h"
#include "options/frmSiteInfo.h"
#include "platform/system/Database.h"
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

    // Each case after the first: a new run of the program; the simulator's units that an
    // earlier case moved or added are gone.
    void newRunOfTheProgram()
    {
        if (!window)
            return;
        setupScreens.reset();
        window.reset();
        settleWindows();
        resetShellStates();
        shell().gsBaseDir = folders.start;
        for (quint8 unit : {1, 7, 12})
            sim.bus().removeUnit(unit);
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
        EXPECT_TRUE(inModal<frmProperties>([this] { window->menuItem("mnuViewOptions")->trigger(); }, [&](frmProperties& d) {
            dialogDeviceText = qobject_cast<QComboBox*>(d.control("dbcboSiteinfo2"))->currentText();
            QTest::mouseClick(qobject_cast<QPushButton*>(d.control("cmdOK2")), Qt::LeftButton);
            settleWindows();
        }));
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
    // View > "Options...", the device-ID record's button, the record's ID box clicked, id typed
    // over it, and a mouse click on "Write ID"; then the editor's close box and the dialog's OK.
    void writeIdFromTheRecordEditor(const QString& id)
    {
        EXPECT_TRUE(inModal<frmProperties>([this] { window->menuItem("mnuViewOptions")->trigger(); }, [&](frmProperties& d) {
            auto* records = qobject_cast<QPushButton*>(d.control("cmdDeviceID"));
            ASSERT_NE(records, nullptr);
            EXPECT_TRUE(inModal<frmSiteInfo>([records] { QTest::mouseClick(records, Qt::LeftButton); }, [&](frmSiteInfo& e) {
                auto* box = qobject_cast<QLineEdit*>(e.control("cboSiteInfo1"));
                auto* writeId = qobject_cast<QPushButton*>(e.control("cmdAddWr"));
                ASSERT_NE(box, nullptr);
                ASSERT_NE(writeId, nullptr);
                ASSERT_TRUE(writeId->isEnabled());
                QTest::mouseClick(box, Qt::LeftButton);
                ASSERT_EQ(QApplication::focusWidget(), box);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(QApplication::focusWidget(), id);
                QTest::mouseClick(writeId, Qt::LeftButton);
                settleWindows();
                panelAfterWriteId = window->statusPanels().panelText(kPanelStatus);
            }));
            QTest::mouseClick(qobject_cast<QPushButton*>(d.control("cmdOK2")), Qt::LeftButton);
            settleWindows();
        }));
    }
    // The function-6 requests the simulator received.
    QStringList registerWrites() const
    {
        QStringList out;
        for (const sim::LogEntry& e : sim.log().requests()) {
            if (e.kind == sim::LogEntry::Kind::Request && e.pdu.size() >= 5 && uint8_t(e.pdu[0]) == 6)
                out << QString::fromLatin1((QByteArray(1, char(e.unit)) + e.pdu.left(5)).toHex(' ').toUpper());
        }
        return out;
    }

    OptionsDialogService options;
    SiteRecordEditorService editor;
    QString dialogDeviceText;
    QString panelAfterWriteId;  // panel 1 as "Write ID" left it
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
         "Customer, site and device records are not available.", "VozedadUZ", true, 1, "01", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newRunOfTheProgram();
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
        newRunOfTheProgram();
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

// "Write ID" from the device record: a device ID is a unit address, a whole number from 1 to 255.
// "1,5", "1.5", 300 or 0 typed into the record is refused with its text when the click on
// "Write ID" leaves the box, and the click stops: nothing is asked and nothing is sent (a
// fraction was rounded and written; 300 was clamped to 255 and the click went on to ask to
// "change the current deviceID: 1 to deviceID: 255", an address the user never typed).
TEST_F(DeviceInUse, WriteIdRefusesAnIdOutsideTheDeviceIdRuleBeforeAnythingIsAskedOrSent)
{
    struct Case {
        const char* typed;
        const char* said;
    };
    const Case cases[] = {
        {"1,5", "Device ID must be a whole number."},
        {"1.5", "Device ID must be a whole number."},
        {"300", "Device ID must be <= 255"},
        {"0", "Device ID must be >= 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        newRunOfTheProgram();
        ASSERT_NO_FATAL_FAILURE(connectToUnit1());
        sim.log().clear();
        ASSERT_NO_FATAL_FAILURE(writeIdFromTheRecordEditor(QString::fromLatin1(c.typed)));
        EXPECT_EQ(prompts.pending(), 0);
        prompts.checkAllUsed();  // nothing was asked: no input box, no confirmation
        EXPECT_EQ(panelAfterWriteId, c.said);
        EXPECT_TRUE(registerWrites().isEmpty()) << registerWrites().join(" | ").toStdString();
        EXPECT_EQ(sim.bus().addresses(), (QList<quint8>{1, 7}));
        EXPECT_EQ(shell().glDeviceID, 1);
    }
}

// The Info screen's device-ID row follows the same rule: "2.5" typed and left with Enter is
// refused with the same text (it was rounded to 2 and written, moving the unit), nothing is sent,
// and the row shows the unit's ID again.
TEST_F(DeviceInUse, TheInfoScreensDeviceIdRowRefusesWhatWriteIdRefuses)
{
    struct Case {
        const char* typed;
        const char* said;
    };
    const Case cases[] = {
        {"2.5", "Device ID must be a whole number."},
        {"300", "Device ID must be <= 255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        newRunOfTheProgram();
        ASSERT_NO_FATAL_FAILURE(connectToUnit1());
        const QString shown = infoScreen()->valueBox(3)->currentText();
        sim.log().clear();
        ASSERT_NO_FATAL_FAILURE(writeDeviceIdOnTheInfoScreen(QString::fromLatin1(c.typed)));
        EXPECT_EQ(window->statusPanels().panelText(kPanelStatus), c.said);
        EXPECT_TRUE(registerWrites().isEmpty()) << registerWrites().join(" | ").toStdString();
        EXPECT_EQ(sim.bus().addresses(), (QList<quint8>{1, 7}));
        EXPECT_EQ(shell().glDeviceID, 1);
        EXPECT_EQ(infoScreen()->valueBox(3)->currentText(), shown);
    }
}

// A unit given an ID that no device record lists: the unit confirms it, and the program goes on
// addressing the unit at the ID it echoed, so that the Info screen's next read reaches it.
TEST_F(DeviceInUse, AfterWriteIdTheProgramAddressesTheIdTheUnitConfirmed)
{
    ASSERT_NO_FATAL_FAILURE(connectToUnit1());
    sim.log().clear();
    prompts.expectInput("1", "Enter Current Device ID Number ", "Current Device ID Number");
    prompts.expectMessage(Prompts::Yes,
                          "Are you sure you want to change the current deviceID: 1 to deviceID: 12\r\n"
                          "This will Only change the ID for amplifier to: 12",
                          "Change ID Confirmation");
    ASSERT_NO_FATAL_FAILURE(writeIdFromTheRecordEditor("12"));
    EXPECT_EQ(prompts.pending(), 0);
    EXPECT_EQ(registerWrites(), QStringList{"01 06 00 04 00 0C"});
    EXPECT_EQ(panelAfterWriteId, "Successful in changing the Device ID Number from : 1 To : 12");
    EXPECT_EQ(sim.bus().addresses(), (QList<quint8>{7, 12}));
    EXPECT_EQ(shell().glDeviceID, 12);
    ASSERT_TRUE(connected());
    // The Info screen's "Read All Parameters" reaches the unit at 12.
    const int before = int(sim.log().requests().size());
    ASSERT_NE(infoScreen(), nullptr);
    QTest::mouseClick(infoScreen()->button(0), Qt::LeftButton);
    settleWindows();
    EXPECT_GT(int(sim.log().requests().size()), before);
    EXPECT_EQ(lastRequestUnit(), 12);
}
