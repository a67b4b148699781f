// The record editor's window from the Options dialog on the real main window (offscreen): a
// site added through the window gets its first device, and the dialog's list selects the
// record saved last, after an add and after an update.

#include "TestPaths.h"
#include "LinkFixture.h"
#include "ShownMainWindow.h"
#include "PtyPair.h"
#include "WindowInput.h"

#include "options/OptionsDialogService.h"
#include "options/SiteRecordEditorService.h"
#include "options/frmProperties.h"
#include "options/frmSiteInfo.h"
#include "platform/system/Database.h"
#include "platform/ports/SerialPortList.h"
#include "mainwindow/frmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

using namespace vz;
using namespace vz::test;

namespace {

struct SiteEditorWindow : LinkFixture {
    void SetUp() override
    {
        LinkFixture::SetUp();
        // The port scan a site change can start sees one silent line, never the machine's own
        // ports (which other processes may hold).
        ASSERT_TRUE(silent.isValid());
        previousPorts = SerialPortList::setProvider([this] { return QStringList{silent.slaveName()}; });
        QFile::copy(vzTestPath(VZ_TEST_DATA_DIR "/ZRX_Logo.png"), folders.start + "/ZRX_Logo.png");
        saveProperty("CommType", "2");
    }
    void TearDown() override
    {
        window.reset();
        SerialPortList::setProvider(previousPorts);
        LinkFixture::TearDown();
    }
    void openMain()
    {
        showMainWindow(window, settings, folders);
    }
    static void settle()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }
    void inOptions(const std::function<void(frmProperties&)>& work)
    {
        EXPECT_TRUE(inModal<frmProperties>([this] { window->menuItem("mnuViewOptions")->trigger(); }, work));
    }
    static void inSiteEditor(frmProperties& d, const std::function<void(frmSiteInfo&)>& work)
    {
        auto* button = qobject_cast<QPushButton*>(d.control("cmdSite"));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(inModal<frmSiteInfo>([button] { button->click(); }, work));
        settle();
    }
    // The device-ID list's button ("..."), clicked with the mouse; the editor closes by its close
    // box when work() leaves it open.
    static void inDeviceEditor(frmProperties& d, const std::function<void(frmSiteInfo&)>& work)
    {
        auto* button = qobject_cast<QPushButton*>(d.control("cmdDeviceID"));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(inModal<frmSiteInfo>([button] { QTest::mouseClick(button, Qt::LeftButton); }, work));
        settle();
    }
    // The dialog's OK, clicked with the mouse.
    static void clickOk(frmProperties& d)
    {
        auto* ok = qobject_cast<QPushButton*>(d.control("cmdOK2"));
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
        settle();
        EXPECT_FALSE(d.isVisible());
    }
    // Site 1 holds the devices 01 and 07, and the simulator answers at both over Modbus TCP.
    void unitsOneAndSeven()
    {
        ASSERT_NO_FATAL_FAILURE(seedTags({"01", "07"}));
        ASSERT_NO_FATAL_FAILURE(useTcp());
        sim.bus().addUnit(1, modelImage(0));
        sim.bus().addUnit(7, modelImage(0));
    }
    // The main window starts on device 7 and connects to it with the toolbar's Connect.
    void connectToUnit7()
    {
        saveProperty("DeviceID", "7");
        openMain();
        ASSERT_EQ(window->deviceIdCombo()->currentText(), "07");
        connectWithToolbar();
        ASSERT_EQ(window->toolbarButton(1)->property("key").toString(), "Disconnect");
    }
    // The toolbar's first button while disconnected: Connect, which identifies the unit in use.
    void connectWithToolbar()
    {
        prompts.expectMessage(Prompts::OK, "The Info screen is not available yet.", "VozedadUZ");
        QTest::mouseClick(window->toolbarButton(1), Qt::LeftButton);
        settle();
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
    template <typename W>
    static W* in(frmSiteInfo& e, const char* name)
    {
        auto* w = qobject_cast<W*>(e.control(QString::fromLatin1(name)));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static QString siteListText(frmProperties& d)
    {
        return qobject_cast<QComboBox*>(d.control("dbcboSiteinfo1"))->currentText();
    }

    PtyPair silent;
    SerialPortList::Provider previousPorts;
    OptionsDialogService options;
    SiteRecordEditorService editor;
    std::unique_ptr<frmMain> window;
};

} // namespace

TEST_F(SiteEditorWindow, AddingSiteNorthStoresItsFirstDeviceAndTheListSelectsIt)
{
    openMain();
    inOptions([&](frmProperties& d) {
        EXPECT_EQ(siteListText(d), "Default Site");
        inSiteEditor(d, [&](frmSiteInfo& e) {
            EXPECT_EQ(e.windowTitle(), "SITE INFORMATION");
            EXPECT_EQ(in<QLabel>(e, "labSiteInfo1")->text(), "Site : ");
            EXPECT_EQ(in<QLineEdit>(e, "cboSiteInfo1")->text(), "Default Site");
            EXPECT_TRUE(in<QLineEdit>(e, "cboSiteInfo8")->isVisible());
            EXPECT_FALSE(in<QPushButton>(e, "cmdAddWr")->isVisible());
            in<QPushButton>(e, "cmdNew")->click();
            EXPECT_EQ(in<QPushButton>(e, "cmdNew")->text(), "Undo Add");
            auto* name = in<QLineEdit>(e, "cboSiteInfo1");
            name->setFocus();
            QTest::keyClicks(name, "North");
            // ModemPW takes digits only.
            auto* pw = in<QLineEdit>(e, "cboSiteInfo3");
            pw->setFocus();
            QTest::keyClicks(pw, "12a3");
            EXPECT_EQ(pw->text(), "123");
            in<QPushButton>(e, "cmdSave")->click();
            EXPECT_EQ(in<QPushButton>(e, "cmdNew")->text(), "Add New");
            EXPECT_EQ(in<QLineEdit>(e, "cboSiteInfo1")->text(), "North");
        });
        EXPECT_EQ(siteListText(d), "North");
    });
    Database info;
    ASSERT_TRUE(info.openFile(infoPath(), Database::Mode::ReadOnly));
    const auto r = info.query("SELECT TagInfo_tbl.TagNo, TagInfo_tbl.Description, SiteInfo_tbl.ModemPW FROM TagInfo_tbl, "
                              "SiteInfo_tbl WHERE TagInfo_tbl.SiteID = SiteInfo_tbl.SiteID AND SiteInfo_tbl.Site = 'North'");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->rows, (QList<QVariantList>{{"01", "Test 01", 123}}));
}

TEST_F(SiteEditorWindow, AfterAnUpdateTheListKeepsTheRecordSaved)
{
    {
        Database info;
        ASSERT_TRUE(info.openFile(infoPath(), Database::Mode::ReadWrite));
        ASSERT_TRUE(info.exec("INSERT INTO SiteInfo_tbl (Site, CompanyID, Deleted) VALUES ('Alpha', 1, 0)"));
    }
    openMain();
    inOptions([&](frmProperties& d) {
        EXPECT_EQ(siteListText(d), "Default Site");
        // The record shown is updated as it stands: the list stays on it.
        inSiteEditor(d, [&](frmSiteInfo& e) { in<QPushButton>(e, "cmdSave")->click(); });
        EXPECT_EQ(siteListText(d), "Default Site");
        // Another record updated: the list selects it.
        inSiteEditor(d, [&](frmSiteInfo& e) {
            EXPECT_TRUE(in<QPushButton>(e, "cmdPrev")->isEnabled());
            EXPECT_FALSE(in<QPushButton>(e, "cmdNext")->isEnabled());
            in<QPushButton>(e, "cmdPrev")->click();
            EXPECT_EQ(in<QLineEdit>(e, "cboSiteInfo1")->text(), "Alpha");
            auto* address = in<QLineEdit>(e, "cboSiteInfo5");
            address->setFocus();
            QTest::keyClicks(address, "1 Quay Road");
            in<QPushButton>(e, "cmdSave")->click();
        });
        EXPECT_EQ(siteListText(d), "Alpha");
    });
}

// Connected to unit 7, the device-ID editor opened from Options and closed (without a save, or
// after "Update", which closes the connection), then OK: the toolbar's box still shows 07, the
// title names ID 007 and the next request goes to unit 7. "Write ID" is offered only while
// connected.
TEST_F(SiteEditorWindow, AfterTheDeviceEditorTheToolbarBoxShowsTheUnitInUse)
{
    struct Case {
        const char* name;
        bool update;
    };
    ASSERT_NO_FATAL_FAILURE(unitsOneAndSeven());
    for (const Case& c : {Case{"closed without a save", false}, Case{"closed after Update", true}}) {
        SCOPED_TRACE(c.name);
        if (window) { // a new run of the program
            window.reset();
            resetShellStates();
            shell().gsBaseDir = folders.start;
        }
        ASSERT_NO_FATAL_FAILURE(connectToUnit7());
        EXPECT_EQ(lastRequestUnit(), 7);
        inOptions([&](frmProperties& d) {
            inDeviceEditor(d, [&](frmSiteInfo& e) {
                EXPECT_EQ(e.windowTitle(), "DEVICE ID INFORMATION");
                EXPECT_EQ(in<QLineEdit>(e, "cboSiteInfo1")->text(), "07");
                auto* writeId = in<QPushButton>(e, "cmdAddWr");
                EXPECT_TRUE(writeId->isVisible());
                EXPECT_TRUE(writeId->isEnabled());
                if (c.update) {
                    QTest::mouseClick(in<QPushButton>(e, "cmdSave"), Qt::LeftButton);
                    EXPECT_EQ(window->toolbarButton(1)->property("key").toString(), "Connect");
                    EXPECT_FALSE(writeId->isEnabled());
                }
                EXPECT_EQ(window->deviceIdCombo()->currentText(), "07");
            });
            EXPECT_EQ(window->deviceIdCombo()->currentText(), "07");
            clickOk(d);
        });
        EXPECT_EQ(window->deviceIdCombo()->currentText(), "07");
        EXPECT_TRUE(window->windowTitle().contains("ID: 007")) << window->windowTitle().toStdString();
        EXPECT_EQ(valueOf("Properties", "DeviceID"), "7");
        // The next request: hang up when still connected, then Connect.
        if (window->toolbarButton(1)->property("key").toString() == "Disconnect") {
            QTest::mouseClick(window->toolbarButton(1), Qt::LeftButton);
            settle();
        }
        const int before = int(sim.log().requests().size());
        connectWithToolbar();
        EXPECT_GT(int(sim.log().requests().size()), before);
        EXPECT_EQ(lastRequestUnit(), 7);
        EXPECT_EQ(window->deviceIdCombo()->currentText(), "07");
        EXPECT_TRUE(window->windowTitle().contains("ID: 007")) << window->windowTitle().toStdString();
    }
}

// Connected to unit 7, its device record deleted in the editor: the connection closes with a
// message, "Write ID" is no longer offered, and the box, the title and the next request all go
// to the list's first device.
TEST_F(SiteEditorWindow, DeletingTheDeviceInUseClosesItsConnectionWithAMessage)
{
    ASSERT_NO_FATAL_FAILURE(unitsOneAndSeven());
    ASSERT_NO_FATAL_FAILURE(connectToUnit7());
    const QString message = "Device ID 07 is no longer in the device list. The connection is closed.";
    inOptions([&](frmProperties& d) {
        inDeviceEditor(d, [&](frmSiteInfo& e) {
            ASSERT_EQ(in<QLineEdit>(e, "cboSiteInfo1")->text(), "07");
            prompts.expectMessage(Prompts::OK, message, "Close Connection");
            QTest::mouseClick(in<QPushButton>(e, "cmdDel"), Qt::LeftButton);
            EXPECT_EQ(prompts.pending(), 0);
            EXPECT_EQ(window->toolbarButton(1)->property("key").toString(), "Connect");
            EXPECT_EQ(window->statusPanels().panelText(kPanelConnection), "DisConnected");
            EXPECT_EQ(window->statusPanels().panelText(kPanelStatus), "Record had be deleted successfully.");
            EXPECT_FALSE(in<QPushButton>(e, "cmdAddWr")->isEnabled());
            EXPECT_EQ(window->deviceIdCombo()->currentText(), "01");
        });
        clickOk(d);
    });
    EXPECT_EQ(window->deviceIdCombo()->currentText(), "01");
    EXPECT_TRUE(window->windowTitle().contains("ID: 001")) << window->windowTitle().toStdString();
    EXPECT_EQ(valueOf("Properties", "DeviceID"), "1");
    connectWithToolbar();
    EXPECT_EQ(lastRequestUnit(), 1);
}

// The dialog's three lists opened with a click on the box: every row of the drop-down can be
// seen (up to the list's visible count) and a click on a row picks it, whether the list has one
// row (clients, sites) or several devices.
TEST_F(SiteEditorWindow, EveryListOpensShowingItsRowsAndAClickOnARowPicksIt)
{
    struct Case {
        const char* name;
        int devices;
    };
    for (const Case& c : {Case{"4 devices", 4}, Case{"21 devices", 21}}) {
        SCOPED_TRACE(c.name);
        if (window) {
            window.reset();
            resetShellStates();
            shell().gsBaseDir = folders.start;
        }
        QStringList tags;
        for (int i = 1; i <= c.devices; ++i)
            tags << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        ASSERT_NO_FATAL_FAILURE(seedTags(tags));
        openMain();
        inOptions([&](frmProperties& d) {
            for (const char* name : {"dbcboSiteinfo0", "dbcboSiteinfo1", "dbcboSiteinfo2"}) {
                SCOPED_TRACE(name);
                auto* box = qobject_cast<QComboBox*>(d.control(QString::fromLatin1(name)));
                ASSERT_NE(box, nullptr);
                const int rows = box->count();
                // The device list ends with the link modem's own row.
                ASSERT_EQ(rows, name[13] == '2' ? c.devices + 1 : 1);
                QTest::mouseClick(box, Qt::LeftButton);
                auto* list = qobject_cast<QTableView*>(box->view());
                ASSERT_NE(list, nullptr);
                ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }, 2000));
                // The popup's view is high enough for the rows it shows.
                const int shown = std::min(rows, box->maxVisibleItems());
                EXPECT_GE(list->viewport()->height(), shown * list->rowHeight(0));
                // A click on the last row but one (or the only row) picks it; the list ignores
                // the release of the click that opened it, so this click comes later.
                QTest::qWait(QApplication::doubleClickInterval() + 50);
                const int row = std::max(rows - 2, 0);
                int shownColumn = 0;
                while (list->isColumnHidden(shownColumn))
                    ++shownColumn;
                list->scrollTo(list->model()->index(row, shownColumn));
                // On the row's text: the middle of its first shown cell.
                const QPoint at(list->columnViewportPosition(shownColumn) + list->columnWidth(shownColumn) / 2,
                                list->rowViewportPosition(row) + list->rowHeight(row) / 2);
                ASSERT_TRUE(list->viewport()->rect().contains(at));
                QTest::mouseMove(list->viewport(), at);
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                settle();
                EXPECT_FALSE(list->isVisible());
                EXPECT_EQ(box->currentIndex(), row);
                if (name[13] == '2') {
                    EXPECT_EQ(box->currentText(), tags[row]);
                }
            }
        });
    }
}

// An entry that is no whole number typed into the device record and left by a click on "Update"
// (or by Enter and then that click): the box shows the stored value again, the panel says why,
// and the record in the Info database is as it was.
TEST_F(SiteEditorWindow, AnEntryThatIsNoWholeNumberIsRefusedAndNothingIsStored)
{
    struct Case {
        const char* box;
        const char* entry;
        bool enterFirst;    // Enter before the click on "Update"
        const char* shown;  // the box after the refusal
        const char* said;
    };
    const Case cases[] = {
        {"cboSiteInfo1", "1,5", false, "07", "Device ID must be a whole number."},
        {"cboSiteInfo1", "4abc", true, "07", "Device ID must be a whole number."},
        {"cboSiteInfo1", "abc", false, "07", "Device ID must be a whole number."},
        {"cboSiteInfo5", "2,5", false, "3", "MemMapID must be a whole number."},
        {"cboSiteInfo5", "4abc", true, "3", "MemMapID must be a whole number."},
        // No decimal mark, and still a fraction: "15e-1" is 1.5, never device 1 (nor 2).
        {"cboSiteInfo1", "15e-1", false, "07", "Device ID must be a whole number."},
        {"cboSiteInfo5", "15e-1", true, "3", "MemMapID must be a whole number."},
    };
    ASSERT_NO_FATAL_FAILURE(seedTags({"07"}));
    {
        Database info;
        ASSERT_TRUE(info.openFile(infoPath(), Database::Mode::ReadWrite));
        ASSERT_TRUE(info.exec("UPDATE TagInfo_tbl SET MemMapID = 3 WHERE SiteID = 1"));
    }
    const QString stored = "SELECT TagNo, MemMapID FROM TagInfo_tbl WHERE SiteID = 1 AND Deleted = 0";
    const QList<QVariantList> before{{"07", 3}};
    openMain();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.entry);
        inOptions([&](frmProperties& d) {
            inDeviceEditor(d, [&](frmSiteInfo& e) {
                auto* box = in<QLineEdit>(e, c.box);
                ASSERT_NE(box, nullptr);
                clickInto(box);
                ASSERT_EQ(QApplication::focusWidget(), box);
                selectAllAsKeyboard();
                typeKeys(c.entry);
                EXPECT_EQ(box->text(), c.entry);
                if (c.enterFirst)
                    pressKey(Qt::Key_Return);
                QTest::mouseClick(in<QPushButton>(e, "cmdSave"), Qt::LeftButton);
                settle();
                EXPECT_EQ(box->text(), c.shown);
                EXPECT_EQ(window->statusPanels().panelText(kPanelStatus), c.said);
            });
        });
        Database info;
        ASSERT_TRUE(info.openFile(infoPath(), Database::Mode::ReadOnly));
        const auto r = info.query(stored);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->rows, before);
    }
}

// Connected, the site's modem password typed as 70000 and "Update" clicked: the entry is
// refused, never clamped to 65535; nothing is stored, the connection stays (a save would hang
// it up), the box shows the stored password and the refusal stays on panel 1.
TEST_F(SiteEditorWindow, ASiteModemPasswordOutOfRangeIsRefusedAndNothingIsSaved)
{
    ASSERT_NO_FATAL_FAILURE(unitsOneAndSeven());
    {
        Database info;
        ASSERT_TRUE(info.openFile(infoPath(), Database::Mode::ReadWrite));
        ASSERT_TRUE(info.exec("UPDATE SiteInfo_tbl SET ModemPW = 258 WHERE SiteID = 1"));
    }
    ASSERT_NO_FATAL_FAILURE(connectToUnit7());
    const QString stored = "SELECT ModemPW FROM SiteInfo_tbl WHERE SiteID = 1";
    inOptions([&](frmProperties& d) {
        inSiteEditor(d, [&](frmSiteInfo& e) {
            auto* box = in<QLineEdit>(e, "cboSiteInfo3");
            ASSERT_NE(box, nullptr);
            ASSERT_EQ(box->text(), "258");
            clickInto(box);
            ASSERT_EQ(QApplication::focusWidget(), box);
            selectAllAsKeyboard();
            typeKeys("70000");
            ASSERT_EQ(box->text(), "70000");
            QTest::mouseClick(in<QPushButton>(e, "cmdSave"), Qt::LeftButton);
            settle();
            EXPECT_EQ(box->text(), "258");
            EXPECT_EQ(window->statusPanels().panelText(kPanelStatus), "Modem password must be >= 0 and <= 65535.");
            EXPECT_EQ(window->toolbarButton(1)->property("key").toString(), "Disconnect") << "still connected";
        });
        EXPECT_EQ(window->toolbarButton(1)->property("key").toString(), "Disconnect");
    });
    Database info;
    ASSERT_TRUE(info.openFile(infoPath(), Database::Mode::ReadOnly));
    const auto r = info.query(stored);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->rows, (QList<QVariantList>{{258}}));
}
