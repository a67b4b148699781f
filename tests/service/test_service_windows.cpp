// The service windows with real widgets offscreen, opened through their service, with the main
// window's logic over Modbus TCP to the simulator (units 1, 5 and 7): pause and search in
// Advance Functions and the unpause offered by the main window's close, the AMP ID search's
// list, a ProfiBus Initialise, the error code window on a silent unit, the register test panel;
// a gateway window open at the program's end, with the program's main window.

#include "LinkFixture.h"
#include "SettleWindows.h"
#include "TextEntry.h"
#include "WindowInput.h"

#include "commandregister.h"
#include "core/CoreState.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "mainwindow/frmMain.h"
#include "params/RegisterMap.h"
#include "platform/ports/CommPort.h"
#include "platform/input/EntryKeys.h"
#include "servicebehaviours.h"
#include "service/RegisterTestPanel.h"
#include "service/ServiceToolsService.h"
#include "service/frmAdvFunctions.h"
#include "service/frmErrFromUnit.h"
#include "core/RegisterAccess.h"
#include "service/frmGateway.h"
#include "service/frmIDSearch.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace vz;
using namespace vz::service;
using namespace vz::test;

namespace {

void settle() { settleWindows(); }

struct ServiceWindows : LinkFixture {
    inline static const QString kUserSettings = QStringLiteral("9600,E,8,1");
    std::unique_ptr<ServiceToolsService> service;

    void SetUp() override
    {
        LinkFixture::SetUp();
        QLocale::setDefault(QLocale::c());
        seedTags({"01", "05", "07"});
        useTcp();
        saveProperty("Settings", kUserSettings);  // the user's own line settings
        for (quint8 id : {1, 5, 7}) {
            sim::RegisterImage image = modelImage(0);
            image.setValue(RegSerialNo, quint16(10230 + id));
            sim::SimUnit* unit = sim.bus().addUnit(id, image);
            unit->addBehaviour<sim::CommandRegisterBehaviour>(*unit);
        }
        load();
        clickConnect();
        shell().identity.ModelCode = 0;
        shell().identity.SoftVersion = 580;
        service = std::make_unique<ServiceToolsService>();
    }
    void TearDown() override
    {
        service.reset();
        settle();
        QLocale::setDefault(QLocale::system());
        LinkFixture::TearDown();
    }
    quint16 reg(quint8 unit, quint16 address) { return sim.bus().unit(unit)->image().value(address); }

    // ProfiBus opened at the user's level and active, its rows filled from the unit; in `w`.
    void openFilledProfiBus(frmGateway*& w)
    {
        service->showProfiBus();
        settle();
        w = service->profiBus();
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        w->cmdVarify()->click();  // fills every row from the unit
        ASSERT_EQ(w->rowBox(1)->text(), "0");
    }
};

}  // namespace

TEST_F(ServiceWindows, PausedUnitIsFoundAndTheMainWindowsCloseOffersTheUnpause)
{
    QList<int32_t> ids;
    for (const auto& row : shell().glDeviceIdTable)
        ids << row[0];
    ASSERT_TRUE(ids.contains(5)) << QString::number(ids.size()).toStdString();
    shell().glDeviceID = 5;
    service->showAdvFunctions();
    settle();
    frmAdvFunctions* w = service->advFunctions();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Advance Functions");
    EXPECT_EQ(shell().gFormOpen[29], 29);
    EXPECT_EQ(w->button(kBtnPause)->text(), "Pause / Unpause Sensor");

    w->button(kBtnPause)->click();
    EXPECT_EQ(reg(5, RegCommand), CmdPause);
    EXPECT_EQ(w->button(kBtnPause)->text(), "UnPause Sensor");
    w->button(kBtnSearch)->click();
    EXPECT_EQ(w->txtPauseStatus()->toPlainText(), "Device 5 is paused by software.");
    EXPECT_TRUE(w->button(kBtnSensorReset)->isEnabled());

    prompts.expectMessage(Prompts::Yes, "Device 5 is paused by software.", "Device Paused Status");
    EXPECT_FALSE(main->Form_QueryUnload());
    EXPECT_EQ(reg(5, RegCommand), CmdRun);

    // No unit identified: the window set closes the window without asking again.
    FormServices::instance().unloadForm(29);
    settle();
    EXPECT_EQ(service->advFunctions(), nullptr);
    EXPECT_EQ(shell().gFormOpen[29], 0);
    EXPECT_EQ(core().glDiagFlags, -1);
}

TEST_F(ServiceWindows, AmpIdSearchListsTheThreeUnits)
{
    frmIDSearch dialog;
    dialog.show();
    settle();
    EXPECT_EQ(dialog.windowTitle(), "ID Search");
    EXPECT_EQ(dialog.Label1()->text(), "Please enter ID range for search");
    EXPECT_FALSE(dialog.cmdSearch(kSensorSearch)->isEnabled());  // a TCP connection
    dialog.txtId(0)->setText("10");
    dialog.txtId(1)->setText("1");
    dialog.cmdSearch(kAmpSearch)->click();
    QStringList lines;
    for (int i = 0; i < dialog.List1()->count(); ++i)
        lines << dialog.List1()->item(i)->text();
    EXPECT_EQ(lines, (QStringList{" 001      5.80         00         10231", " 005      5.80         00         10235",
                                  " 007      5.80         00         10237"}));
    EXPECT_EQ(dialog.Label1()->text(), "  ID    SoftVer    Model     SerialNo");
    EXPECT_EQ(dialog.labSpeed()->text(), "AMP ID Search finished.");
    EXPECT_FALSE(dialog.togStop()->isEnabled());
}

// An ID of the search range is a whole number: one pasted into a box with a fractional part or
// letters after it is refused when the box is left and again by the search, and nothing is sent.
TEST_F(ServiceWindows, IdSearchRefusesAnIdThatIsNoWholeNumber)
{
    frmIDSearch dialog;
    dialog.show();
    settle();
    QApplication::setActiveWindow(&dialog);
    // Typed, a decimal mark goes in ("," as ".") and the box refuses it when it is left and
    // again at the search: an ID is typed without one, "2.0" included.
    for (const char* entry : {"1.5", "2,5", "2.0"}) {
        SCOPED_TRACE(entry);
        sim.log().clear();
        clickInto(dialog.txtId(0));
        pressKey(Qt::Key_End);
        for (int i = 0; i < 4; ++i)
            pressKey(Qt::Key_Backspace);
        typeKeys(QString::fromLatin1(entry));
        const QString shown = QString::fromLatin1(entry).replace(QLatin1Char(','), QLatin1Char('.'));
        EXPECT_EQ(dialog.txtId(0)->text(), shown);
        prompts.expectMessage(Prompts::OK, "ID must be digit", "Invalid ID");  // leaving the box
        prompts.expectMessage(Prompts::OK, "ID must be digit", "Invalid ID");  // the search
        QTest::mouseClick(dialog.cmdSearch(kAmpSearch), Qt::LeftButton);
        settle();
        prompts.checkAllUsed();
        EXPECT_EQ(dialog.txtId(0)->text(), shown);
        EXPECT_TRUE(sim.log().requests().isEmpty());
        EXPECT_EQ(dialog.List1()->count(), 0);
    }
    // Pasted, an entry that is no whole number is refused whole at the paste: the box keeps
    // its ID and panel 1 says so.
    clickInto(dialog.txtId(0));
    selectAllAsKeyboard();
    typeKeys(QStringLiteral("3"));
    for (const char* entry : {"1.5", "2,5", "7abc"}) {
        SCOPED_TRACE(entry);
        StatusSink::instance().setPanelText(kPanelStatus, QString());
        pasteAsKeyboard(QString::fromLatin1(entry));
        EXPECT_EQ(dialog.txtId(0)->text(), "3");
        EXPECT_EQ(StatusSink::instance().panelText(kPanelStatus), EntryCharacters::RefusedText(QString::fromLatin1(entry)));
    }
}

// The line over the ID range names the connection the search goes over: the port's speed on the
// serial line, else the connection as the main window's caption names it, not a baud rate that
// no byte of a network or modem connection is sent at.
TEST_F(ServiceWindows, IdSearchNamesTheConnectionItSearchesOver)
{
    const struct {
        uint8_t type;
        const char* shown;
    } cases[] = {
        {2, "Host IP: 192.168.7.40"},
        {3, "Host IP: 192.168.7.40"},
        {1, "CSD No: 0298765432"},
        {5, "GPRS No: 0412345678"},
        {0, "Speed = 9600"},
    };
    shell().gsHostName = QStringLiteral("192.168.7.40").leftJustified(16);
    shell().gsPhoneNo = QStringLiteral("0298765432").leftJustified(36);
    shell().gsModemNo = QStringLiteral("0412345678");
    CommPort port;
    port.setSettings(kUserSettings);
    const uint8_t type = shell().gbyCommType;
    CommPort* before = core().MSComm1;
    core().MSComm1 = &port;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        shell().gbyCommType = c.type;
        frmIDSearch dialog;
        dialog.show();
        settle();
        EXPECT_EQ(dialog.labSpeed()->text(), c.shown);
    }
    core().MSComm1 = before;
    shell().gbyCommType = type;
}

TEST_F(ServiceWindows, ProfiBusInitialiseEndsSuccessful)
{
    auto& gateway = sim.bus().unit(1)->addBehaviour<sim::GatewayBehaviour>([] { return 0; }, false);
    service->showProfiBus();
    settle();
    frmGateway* w = service->profiBus();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "ProfiBus");
    EXPECT_EQ(w->labParameter(2)->text(), "FB In SCI Size:");
    EXPECT_FALSE(w->statusShown());
    w->cmdInitialise()->click();
    EXPECT_TRUE(w->statusShown());
    EXPECT_EQ(w->labStatus()->text(), "Initialisation Successful");
    EXPECT_EQ(w->statusFill(), kGwPassedFill);
    EXPECT_EQ(w->rowBox(0)->text(), "5");
    EXPECT_EQ(gateway.moduleRegister(RegGwFbInSciSize), 18);
    EXPECT_EQ(reg(1, RegCommand), CmdRun);

    gateway.setModuleMode(0);
    w->cmdVarify()->click();
    EXPECT_EQ(w->labStatus()->text(), "Initialisation Failed");
    EXPECT_TRUE(w->labMessage()->text().endsWith(" Incorrect Module Mode\r\n"));
    w->close();
    settle();
    EXPECT_EQ(service->profiBus(), nullptr);
}

// A user below the rows' access level who tabs through the filled, locked rows (typing into
// them too) writes nothing; at level 7 only the row typed into is written. Closing the window
// puts the user's own line settings back on the port, so the main window stores those.
TEST_F(ServiceWindows, GatewayRowsAreWrittenOnlyWhenEditedAndClosingKeepsTheUserSettings)
{
    auto& gateway = sim.bus().unit(1)->addBehaviour<sim::GatewayBehaviour>([] { return 0; }, false);
    ASSERT_EQ(main->MSComm1().settings(), kUserSettings);
    struct Case {
        const char* what;
        int level;
        QList<QPair<int, int>> writes;  // register and value
    } cases[] = {
        {"level 4: every row locked", 4, {}},
        {"level 7: the row typed into", 7, {{RegGwFbInSscSize, 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shell().gbyAccessPriority = uint8_t(c.level);
        frmGateway* w = nullptr;
        ASSERT_NO_FATAL_FAILURE(openFilledProfiBus(w));
        sim.log().clear();

        QTest::mouseClick(w->rowBox(0), Qt::LeftButton);
        settle();
        for (int press = 0; press < 8; ++press) {
            QWidget* focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            if (focused == w->rowBox(1)) {
                QTest::keyClick(focused, Qt::Key_End);
                QTest::keyClick(focused, Qt::Key_Backspace);
                QTest::keyClicks(focused, "9");
            }
            QTest::keyClick(focused, Qt::Key_Tab);
            settle();
        }
        QList<QPair<int, int>> writes;
        for (const sim::LogEntry& e : sim.log().requests()) {
            const QByteArray& pdu = e.pdu;
            if (pdu.size() >= 5 && uint8_t(pdu[0]) == 6)
                writes.append({uint8_t(pdu[1]) * 256 + uint8_t(pdu[2]), uint8_t(pdu[3]) * 256 + uint8_t(pdu[4])});
        }
        EXPECT_EQ(writes, c.writes);
        EXPECT_EQ(gateway.moduleRegister(RegGwFbInSscSize), c.writes.isEmpty() ? 0 : 9);
        EXPECT_NE(main->MSComm1().settings(), kUserSettings) << "the rows travel at the module's speed";

        w->close();
        settle();
        EXPECT_EQ(service->profiBus(), nullptr);
        EXPECT_EQ(main->MSComm1().settings(), kUserSettings);
    }
    main->Form_Unload();
    EXPECT_EQ(valueOf("Properties", "Settings"), kUserSettings);
}

// At level 7 a row typed into and Enter pressed while another exchange waits for the unit's
// answer (a read the program started): the row is written once that exchange has ended.
TEST_F(ServiceWindows, GatewayRowEnteredWhileAnotherExchangeWaitsIsWrittenWhenItHasEnded)
{
    auto& gateway = sim.bus().unit(1)->addBehaviour<sim::GatewayBehaviour>([] { return 0; }, false);
    shell().gbyAccessPriority = 7;
    frmGateway* w = nullptr;
    ASSERT_NO_FATAL_FAILURE(openFilledProfiBus(w));
    QTest::mouseClick(w->rowBox(1), Qt::LeftButton);
    settle();
    ASSERT_EQ(QApplication::focusWidget(), w->rowBox(1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QTest::keyClicks(QApplication::focusWidget(), "9");
    sim.log().clear();
    // Enter as the read's request reaches the unit, its answer awaited.
    QObject during;
    bool pressed = false;
    QObject::connect(&sim.log(), &sim::RequestLog::added, &during, [&pressed](const sim::LogEntry&) {
        if (!std::exchange(pressed, true))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    EXPECT_TRUE(ReadRegisters(1, 100, 1));
    ASSERT_TRUE(pressed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return gateway.moduleRegister(RegGwFbInSscSize) == 9; }, 10000));
    settle();
    const QList<sim::LogEntry> requests = sim.log().requests();
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(uint8_t(requests.first().pdu[0]), 3) << "the read first";
    EXPECT_NE(QApplication::focusWidget(), w->rowBox(1)) << "Enter moved on";
    w->close();
    settle();
}

// At level 7 a paste that a row's digit rule refuses whole leaves the row as it was: leaving
// it writes nothing and says nothing, in the window or on the status bar.
TEST_F(ServiceWindows, GatewayPasteRefusedWholeChangesNothing)
{
    sim.bus().unit(1)->addBehaviour<sim::GatewayBehaviour>([] { return 0; }, false);
    shell().gbyAccessPriority = 7;
    service->showProfiBus();
    settle();
    frmGateway* w = service->profiBus();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::mouseClick(w->cmdVarify(), Qt::LeftButton);  // fills every row from the unit
    settle();
    QLineEdit* row = w->rowBox(1);
    ASSERT_EQ(row->text(), "0");
    ASSERT_FALSE(row->isReadOnly());

    QTest::mouseClick(row, Qt::LeftButton);
    settle();
    ASSERT_EQ(QApplication::focusWidget(), row);
    sim.log().clear();
    const QString message = w->labMessage()->text();
    QApplication::clipboard()->setText(QStringLiteral("abc-x"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(row->text(), "0");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settle();
    EXPECT_NE(QApplication::focusWidget(), row);
    for (const sim::LogEntry& e : sim.log().requests())
        EXPECT_FALSE(!e.pdu.isEmpty() && (uint8_t(e.pdu[0]) == 6 || uint8_t(e.pdu[0]) == 16)) << e.pdu.toHex(' ').toStdString();
    EXPECT_EQ(w->labMessage()->text(), message);
    EXPECT_TRUE(StatusPanel().endsWith(QStringLiteral("is not an entry for this box: nothing was changed.")))
        << StatusPanel().toStdString();
    EXPECT_EQ(row->text(), "0");
    w->close();
    settle();
}

namespace {

// The program's main window with the user's own line settings, and the service tools.
struct GatewayAtProgramEnd : LinkFixture {
    inline static const QString kUserSettings = QStringLiteral("9600,E,8,1");
    std::unique_ptr<ServiceToolsService> service;
    std::unique_ptr<frmMain> window;

    void SetUp() override
    {
        LinkFixture::SetUp();
        QLocale::setDefault(QLocale::c());
        saveProperty("Settings", kUserSettings);
        service = std::make_unique<ServiceToolsService>();
    }
    void TearDown() override
    {
        window.reset();
        service.reset();
        settle();
        QLocale::setDefault(QLocale::system());
        LinkFixture::TearDown();
    }
    // A start of the program on the test's settings.
    void start()
    {
        window.reset();
        resetShellStates();
        shell().gsBaseDir = folders.start;
        window = std::make_unique<frmMain>(settings, folders);
        window->onEndProgram = [] {};
        ASSERT_EQ(window->logic().Form_Load(), MainShell::LoadResult::Loaded);
        window->show();
        settle();
    }
};

}  // namespace

// A gateway window open at the program's end, its rows read at the module's speed: the window
// closes before the main window stores its settings, so the next start has the user's own.
TEST_F(GatewayAtProgramEnd, TheUsersPortSettingsAreStoredAndTheNextStartHasThem)
{
    struct Case {
        const char* what;
        bool deviceNet;
        bool byMenu;  // File > Exit, else the main window's close box
    } cases[] = {
        {"ProfiBus, File > Exit", false, true},
        {"DeviceNet, File > Exit", true, true},
        {"ProfiBus, the main window closed", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_EQ(window->logic().MSComm1().settings(), kUserSettings);
        if (c.deviceNet)
            service->showDeviceNet();
        else
            service->showProfiBus();
        settle();
        frmGateway* gateway = c.deviceNet ? service->deviceNet() : service->profiBus();
        ASSERT_NE(gateway, nullptr);
        QTest::mouseDClick(gateway->rowBox(0), Qt::LeftButton);  // reads the row at the module's speed
        settle();
        ASSERT_NE(window->logic().MSComm1().settings(), kUserSettings) << "the port is lent to the window";

        if (c.byMenu)
            window->menuItem("mnuFileExit")->trigger();
        else
            window->close();
        settle();
        EXPECT_EQ(c.deviceNet ? service->deviceNet() : service->profiBus(), nullptr);
        EXPECT_EQ(valueOf("Properties", "Settings"), kUserSettings);

        ASSERT_NO_FATAL_FAILURE(start());
        EXPECT_EQ(window->logic().MSComm1().settings(), kUserSettings);
        window->menuItem("mnuFileExit")->trigger();
        settle();
    }
}

TEST_F(ServiceWindows, ErrorCodeWindowOnASilentUnitShowsRedFields)
{
    shell().glDeviceID = 9;  // nothing answers there
    service->showErrFromUnit();
    settle();
    frmErrFromUnit* w = service->errFromUnit();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Error Detected from Unit");
    EXPECT_EQ(w->fieldColour(0), kErrFieldFailedColour);
    EXPECT_EQ(w->fieldColour(1), kErrFieldFailedColour);
    EXPECT_EQ(status.history(1).last(), "Read from Error ID and Error No. failed.");

    shell().glDeviceID = 5;
    w->cmdFunction()->click();
    EXPECT_EQ(w->cboParameter(0)->text(), "3");
    EXPECT_EQ(w->cboParameter(1)->text(), "17");
    EXPECT_EQ(w->fieldColour(0), kErrFieldReadColour);
}

TEST_F(ServiceWindows, RegisterTestPanelReadsAndWritesThroughItsControls)
{
    // The panel's controls by the names the main window gives them.
    QWidget top;
    auto* panel = new QWidget(&top);
    panel->setObjectName("registerTestPanel");
    const auto box = [panel](const char* name) {
        auto* e = new QLineEdit(panel);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    QLineEdit* addr = box("txtAddr");
    QLineEdit* count = box("txtNoOfRegs");
    QLineEdit* data = box("txtData");
    auto* output = new QPlainTextEdit(panel);
    output->setObjectName("txtData2");
    for (int i = 0; i < 5; ++i)
        (new QPushButton(panel))->setObjectName(QStringLiteral("cmdTest%1").arg(i));
    top.show();

    shell().glDeviceID = 5;
    addr->setText("1");
    count->setText("2");
    service->cmdTest_Click(kTestRead);
    EXPECT_EQ(data->text(), "10235");
    EXPECT_TRUE(output->toPlainText().startsWith(QStringLiteral("Addr\tData\t    ").repeated(6) + "1:\t10235\t    2:\t"));
    EXPECT_TRUE(output->toPlainText().contains("\n\nReturn package: \n    5    3    4    39    251"));
    EXPECT_EQ(StatusPanel(), "Read from register 1 was successful.");

    data->setText("10300");
    service->cmdTest_Click(kTestWrite);
    EXPECT_EQ(reg(5, RegSerialNo), 10300);
    EXPECT_EQ(StatusPanel(), "Write to register 1 was successful.");
    EXPECT_TRUE(output->toPlainText().startsWith("\nReturn package: \n    5    6    0    1    40    60"));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(panel->findChild<QPushButton*>(QStringLiteral("cmdTest%1").arg(i))->isEnabled());
}

// Ctrl+A as an X11 keyboard sends it (the control character as its text) selects a row's text,
// so that Ctrl+C copies it; the row's digit filter does not take it for a typed character.
TEST_F(ServiceWindows, ProfiBusRowsSelectAllAndCopyByKeys)
{
    sim.bus().unit(1)->addBehaviour<sim::GatewayBehaviour>([] { return 0; }, false);
    service->showProfiBus();
    settle();
    frmGateway* w = service->profiBus();
    ASSERT_NE(w, nullptr);
    w->cmdInitialise()->click();
    QLineEdit* row = w->rowBox(0);
    ASSERT_EQ(row->text(), "5");
    row->setFocus();
    row->deselect();
    const auto press = [row](Qt::Key key, const QString& text) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::ControlModifier, text);
        QApplication::sendEvent(row, &e);
    };
    press(Qt::Key_A, QStringLiteral("\x01"));
    EXPECT_EQ(row->selectedText(), "5");
    press(Qt::Key_C, QStringLiteral("\x03"));
    EXPECT_EQ(QApplication::clipboard()->text(), "5");
    w->close();
    settle();
}

// "4mA Trim" clicked with the mouse, the mA typed into its input box: "4,1" is 4.1 mA ("," read
// as the decimal mark, it was read as 4), and an entry that is no number is refused whole after
// the third box (it was cut to 4 and trimmed), the trim register unchanged.
TEST_F(ServiceWindows, FourMilliampTrimReadsTheWholeEntryAsItsNumber)
{
    const struct {
        QStringList entries;
        int trimAfter;
        const char* message;
    } cases[] = {
        // 1280 - (4.1 - 3.99) x 4000
        {{"4,1"}, 840, "4mA Trim is successful."},
        {{"4abc", "4abc", "4abc"}, 1280, "4mA Trim - 4abc is not a number. Nothing was written."},
    };
    service->showAdvFunctions();
    settle();
    frmAdvFunctions* w = service->advFunctions();
    ASSERT_NE(w, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries.first().toStdString());
        sim.bus().unit(1)->image().setValue(RegTrim4mA, 1280);
        for (const QString& e : c.entries)
            prompts.expectInput(e, "Please enter your device mA (between 3.2 and 4.5)", "4mA Trim");
        QTest::mouseClick(w->button(kBtnTrim), Qt::LeftButton);
        settle();
        EXPECT_EQ(prompts.pending(), 0);
        EXPECT_EQ(reg(1, RegTrim4mA), c.trimAfter);
        EXPECT_EQ(w->labMsg()->text(), c.message);
    }
}

// The register test panel's Data box typed into and Write clicked with the mouse: data that is
// not a whole number is refused with its text and nothing is sent (it was cut to its leading
// digits: "abc" wrote 0, "1,5" wrote 1).
TEST_F(ServiceWindows, RegisterTestWriteRefusesDataThatIsNoWholeNumber)
{
    // The panel's controls by the names the main window gives them, its buttons wired as there.
    QWidget top;
    auto* panel = new QWidget(&top);
    panel->setObjectName("registerTestPanel");
    const auto box = [panel](const char* name, const char* text) {
        auto* e = new QLineEdit(QString::fromLatin1(text), panel);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    QLineEdit* addr = box("txtAddr", "1");
    box("txtNoOfRegs", "1");
    QLineEdit* data = box("txtData", "");
    (new QPlainTextEdit(panel))->setObjectName("txtData2");
    auto* layout = new QVBoxLayout(panel);
    for (QWidget* child : panel->findChildren<QWidget*>())
        layout->addWidget(child);
    for (int i = 0; i < 5; ++i) {
        auto* b = new QPushButton(QStringLiteral("Test %1").arg(i), panel);
        b->setObjectName(QStringLiteral("cmdTest%1").arg(i));
        layout->addWidget(b);
        QObject::connect(b, &QPushButton::clicked, panel, [this, i] { service->cmdTest_Click(i); });
    }
    top.resize(300, 400);
    top.show();
    QApplication::setActiveWindow(&top);
    settle();
    auto* write = panel->findChild<QPushButton*>("cmdTest1");
    ASSERT_NE(write, nullptr);
    ASSERT_EQ(addr->text(), "1");
    shell().glDeviceID = 5;
    const quint16 serial = reg(5, RegSerialNo);
    for (const char* typed : {"abc", "1,5", "4abc", "1.5"}) {
        SCOPED_TRACE(typed);
        QTest::mouseClick(data, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), data);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(typed));
        const int before = int(sim.log().requests().size());
        QTest::mouseClick(write, Qt::LeftButton);
        settle();
        EXPECT_EQ(StatusPanel(), "Please enter data as a whole number from 0 to 65535.");
        EXPECT_EQ(int(sim.log().requests().size()), before);
        EXPECT_EQ(reg(5, RegSerialNo), serial);
    }
}
