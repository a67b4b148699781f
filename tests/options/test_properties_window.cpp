// The Options dialog's window on the real main window (offscreen), end to end over Modbus TCP
// to the simulator: View > "Options...", "NetWork(TCP/IP)" with the simulator's address and
// port, the level-1 password, OK; Connect then reaches the unit; the settings hold the
// credential, not the password; the next run has the level.

#include "TestPaths.h"
#include "LinkFixture.h"
#include "ShownMainWindow.h"
#include "PtyPair.h"
#include "WindowInput.h"

#include "options/OptionsDialogService.h"
#include "options/frmProperties.h"
#include "platform/ports/SerialPortList.h"
#include "shell/AccessPasswords.h"
#include "shell/Twips.h"
#include "mainwindow/frmMain.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

using namespace vz;
using namespace vz::test;

namespace {

struct OptionsWindow : LinkFixture {
    void SetUp() override
    {
        LinkFixture::SetUp();
        ASSERT_TRUE(silent.isValid());
        previousPorts = SerialPortList::setProvider([this] { return QStringList{silent.slaveName()}; });
        QFile::copy(vzTestPath(VZ_TEST_DATA_DIR "/ZRX_Logo.png"), folders.start + "/ZRX_Logo.png");
    }
    void TearDown() override
    {
        window.reset();
        SerialPortList::setProvider(previousPorts);
        LinkFixture::TearDown();
    }
    frmMain& openMain()
    {
        return showMainWindow(window, settings, folders);
    }
    static void settle()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }
    // View > "Options...": the dialog runs modal; work() acts in it once it is up.
    void showOptions(const std::function<void(frmProperties&)>& work)
    {
        bool ran = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<frmProperties*>(QApplication::activeModalWidget());
            if (!dialog || ran)
                return;
            poll.stop();
            ran = true;
            QApplication::setActiveWindow(dialog);
            settle();
            work(*dialog);
            if (dialog->isVisible())
                dialog->close();
        });
        poll.start();
        window->menuItem("mnuViewOptions")->trigger();
        EXPECT_TRUE(ran);
    }
    template <typename W>
    static W* in(frmProperties& d, const char* name)
    {
        auto* w = qobject_cast<W*>(d.control(QString::fromLatin1(name)));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static void type(frmProperties& d, const char* field, const QString& text, const char* next)
    {
        auto* edit = in<QLineEdit>(d, field);
        edit->setFocus();
        settle();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        in<QWidget>(d, next)->setFocus();
        settle();
    }

    // Opens a list with a click on it and picks the row with a click on the row's text.
    static void pickWithMouse(QComboBox* box, int row)
    {
        QTest::mouseClick(box, Qt::LeftButton);
        QAbstractItemView* list = box->view();
        ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }, 2000));
        // The list ignores the release of the click that opened it: the pick comes later.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        const QModelIndex index = list->model()->index(row, box->modelColumn());
        list->scrollTo(index);
        const QPoint at = list->visualRect(index).center();
        QTest::mouseMove(list->viewport(), at);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        settle();
        EXPECT_FALSE(list->isVisible());
    }
    // The toolbar's Connect, with the mouse; the unit is identified.
    void connectWithToolbar(frmMain& w)
    {
        prompts.expectMessage(Prompts::OK, "The Info screen is not available yet.", "VozedadUZ");
        QTest::mouseClick(w.toolbarButton(1), Qt::LeftButton);
        settle();
        ASSERT_EQ(w.toolbarButton(1)->property("key").toString(), "Disconnect");
    }

    OptionsDialogService service;
    PtyPair silent;
    SerialPortList::Provider previousPorts;
    std::unique_ptr<frmMain> window;
};

TEST_F(OptionsWindow, NetworkHostPortAndPasswordThenConnectAndTheLevelLasts)
{
    QString error;
    ASSERT_TRUE(tcp.listen(0, &error)) << error.toStdString();
    sim.bus().addUnit(1, modelImage(0));
    frmMain& w = openMain();

    showOptions([&](frmProperties& d) {
        EXPECT_EQ(d.windowTitle(), "Options");
        auto* commType = in<QComboBox>(d, "cboCommType");
        EXPECT_EQ(commType->currentText(), "Comms");
        EXPECT_EQ(in<QComboBox>(d, "cboPort")->currentText(), silent.slaveName());
        commType->setCurrentIndex(kNetworkTcp);
        emit commType->activated(kNetworkTcp);
        settle();
        EXPECT_TRUE(in<QWidget>(d, "cboRemotePort")->isVisible());
        EXPECT_FALSE(in<QWidget>(d, "cboPort")->isVisible());
        EXPECT_EQ(in<QLabel>(d, "labHost")->text(), "HostIP:");
        // The host box takes digits and points only.
        type(d, "txtHostIP", "127.0.0.1x", "cboRemotePort");
        EXPECT_EQ(in<QLineEdit>(d, "txtHostIP")->text(), "127.0.0.1");
        type(d, "cboRemotePort", QString::number(tcp.port()), "txtPassword");
        EXPECT_EQ(in<QLineEdit>(d, "cboRemotePort")->text(), " " + QString::number(tcp.port()));
        EXPECT_EQ(in<QPlainTextEdit>(d, "txtMsg")->toPlainText(), "Enter appropriate password to proper access each form:\n");
        type(d, "txtPassword", "kir643", "cmdOK2");
        EXPECT_EQ(in<QLineEdit>(d, "txtPassword")->echoMode(), QLineEdit::Password);
        EXPECT_EQ(in<QComboBox>(d, "cboAccessPriority")->currentText(), "Medium");
        in<QPushButton>(d, "cmdOK2")->click();
        settle();
        EXPECT_FALSE(d.isVisible());
    });

    EXPECT_EQ(valueOf("Properties", "CommType"), "2");
    EXPECT_EQ(valueOf("Properties", "HostName"), QString("127.0.0.1").leftJustified(16));
    EXPECT_EQ(valueOf("Properties", "RemotePortNumber"), QString::number(tcp.port()));
    EXPECT_EQ(valueOf("Properties", "AccessPriority"), "1");
    EXPECT_TRUE(AccessPasswords::isCredential(valueOf("Properties", "Password")));
    EXPECT_FALSE(readFile(settingsPath).contains("kir643"));
    EXPECT_TRUE(w.controls().menuEnabled("mnuViewOptions"));

    prompts.expectMessage(Prompts::OK, "The Info screen is not available yet.", "VozedadUZ");
    w.toolbarButton(1)->click();
    EXPECT_EQ(w.toolbarButton(1)->text(), "Hangup");
    EXPECT_EQ(wire(), QStringList({"00 01 00 00 00 06 01 03 00 01 00 06"}));
    w.logic().mnuFileExit_Click();

    // The next run: the level proven by the stored credential, shown by the dialog.
    window.reset();
    resetShellStates();
    shell().gsBaseDir = folders.start;
    openMain();
    EXPECT_EQ(shell().gbyAccessPriority, 1);
    showOptions([&](frmProperties& d) {
        EXPECT_EQ(in<QComboBox>(d, "cboAccessPriority")->currentText(), "Medium");
        EXPECT_EQ(in<QLineEdit>(d, "txtPassword")->text(), "");
        EXPECT_EQ(in<QComboBox>(d, "cboCommType")->currentText(), "NetWork(TCP/IP)");
    });
    EXPECT_EQ(valueOf("Properties", "AccessPriority"), "1");
}

TEST_F(OptionsWindow, TheLinkServerLayoutWidensTheFrameAndMasksThePassword)
{
    saveProperty("CommType", "5");
    saveProperty("ModemPW", "4321");
    openMain();
    showOptions([&](frmProperties& d) {
        EXPECT_EQ(d.commsFrame()->width(), TwipsToPx(8530));
        EXPECT_EQ(in<QLabel>(d, "labHost")->text(), "ModemNo:");
        EXPECT_EQ(in<QLabel>(d, "lblModelPw")->text(), "Password:");
        EXPECT_EQ(in<QLineEdit>(d, "txtModemPw")->echoMode(), QLineEdit::Password);
        EXPECT_EQ(in<QLineEdit>(d, "txtModemPw")->text(), "4321");
        EXPECT_TRUE(in<QWidget>(d, "txtConPeriod")->isVisible());
        EXPECT_FALSE(in<QWidget>(d, "cboSpeed")->isEnabled());
        auto* port = in<QComboBox>(d, "cboPort");
        EXPECT_EQ(port->itemText(port->count() - 1), "Dial Externally");
        EXPECT_EQ(port->currentText(), "Dial from Server");
    });
}

// The level-8 password typed into Options (the service switch on) and OK clicked: the register
// test panel, "SD Card" and the speed and time-out frame show at once, without a new start or
// another activation of the main window, and the program log is kept from then on.
TEST_F(OptionsWindow, APasswordThatRaisesTheLevelShowsItsControlsRightAfterOk)
{
    if (!runsAsRoot())
        GTEST_SKIP() << "Giving an access level needs a root-owned access table: run as root.";
    accessEntries.insert(AccessPasswords::entryKey(shell().gbyEditionCode, 8),
                         AccessPasswords::makeEntry("test-level-8", 1000));
    ASSERT_NO_FATAL_FAILURE(writeAccessTable(accessEntries));
    saveProperty("ServiceTools", "1");
    frmMain& w = openMain();
    ASSERT_EQ(shell().gbyAccessPriority, 0);
    const auto shown = [&w](const char* name) {
        auto* control = w.findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control && !control->isHidden();
    };
    for (const char* name : {"cmdTest0", "txtData2", "cmdSDCard"})
        EXPECT_FALSE(shown(name)) << name;
    EXPECT_TRUE(w.settingsFrame()->isHidden());
    EXPECT_FALSE(QFile::exists(logPath()));

    showOptions([&](frmProperties& d) {
        auto* password = in<QLineEdit>(d, "txtPassword");
        QTest::mouseClick(password, Qt::LeftButton);
        settle();
        ASSERT_EQ(QApplication::focusWidget(), password);
        QTest::keyClicks(QApplication::focusWidget(), "test-level-8");
        QTest::mouseClick(in<QPushButton>(d, "cmdOK2"), Qt::LeftButton);
        // Right after OK, before anything else reaches the main window.
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(shell().gbyAccessPriority, 8);
        for (const char* name : {"cmdTest0", "txtData2", "cmdSDCard"})
            EXPECT_TRUE(shown(name)) << name;
        EXPECT_FALSE(w.settingsFrame()->isHidden());
        EXPECT_TRUE(QFile::exists(logPath()));
    });
    EXPECT_EQ(valueOf("Properties", "AccessPriority"), "8");
    QFile log(logPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains(" : VozedadUZ started, Version is "));
}

// Connected over Modbus TCP, the type changed to "VellLink Server" with the mouse. Escape closes
// the dialog without applying anything: the connection stays, the type in force and the stored
// one stay "NetWork(TCP/IP)", and the next Connect goes over TCP again. The close box and OK save
// the new type and close the connection along the old path, with the message.
TEST_F(OptionsWindow, EscapeAppliesNothingWhileTheCloseBoxAndOkSave)
{
    enum class Close { Escape, CloseBox, Ok };
    struct Case {
        const char* name;
        Close how;
        bool saves;
    };
    ASSERT_NO_FATAL_FAILURE(useTcp());
    sim.bus().addUnit(1, modelImage(0));
    const QString closing = "Communication Type was :: NetWork(TCP/IP)\r\n\r\nNow Communication Type is changed to :: "
                            "VellLink Server\r\n\r\nPNII closes the connection after form OPTIONS closed.";
    for (const Case& c : {Case{"Escape", Close::Escape, false}, Case{"the close box", Close::CloseBox, true},
                          Case{"OK", Close::Ok, true}}) {
        SCOPED_TRACE(c.name);
        if (window) { // a new run of the program on the TCP settings
            window.reset();
            resetShellStates();
            shell().gsBaseDir = folders.start;
            saveProperty("CommType", "2");
        }
        frmMain& w = openMain();
        ASSERT_NO_FATAL_FAILURE(connectWithToolbar(w));
        showOptions([&](frmProperties& d) {
            auto* commType = in<QComboBox>(d, "cboCommType");
            ASSERT_EQ(commType->currentText(), "NetWork(TCP/IP)");
            pickWithMouse(commType, kLinkServer);
            ASSERT_EQ(commType->currentText(), "VellLink Server");
            switch (c.how) {
            case Close::Escape:
                ASSERT_NE(QApplication::focusWidget(), nullptr);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                break;
            case Close::CloseBox:
                prompts.expectMessage(Prompts::OK, closing, "Close Connection");
                d.close();
                break;
            case Close::Ok:
                prompts.expectMessage(Prompts::OK, closing, "Close Connection");
                QTest::mouseClick(in<QPushButton>(d, "cmdOK2"), Qt::LeftButton);
                break;
            }
            settle();
            EXPECT_FALSE(d.isVisible());
        });
        EXPECT_EQ(prompts.pending(), 0);
        EXPECT_EQ(valueOf("Properties", "CommType"), c.saves ? "5" : "2");
        EXPECT_EQ(shell().gbyCommType, c.saves ? kLinkServer : kNetworkTcp);
        EXPECT_EQ(w.toolbarButton(1)->property("key").toString(), c.saves ? "Connect" : "Disconnect");
        EXPECT_TRUE(w.windowTitle().contains(c.saves ? "GPRS No:" : "Host IP: 127.0.0.1")) << w.windowTitle().toStdString();
        if (!c.saves) {
            // Hang up and connect again: the same unit over TCP.
            QTest::mouseClick(w.toolbarButton(1), Qt::LeftButton);
            settle();
            const int before = int(wire().size());
            ASSERT_NO_FATAL_FAILURE(connectWithToolbar(w));
            EXPECT_GT(int(wire().size()), before);
        }
    }
}

// Levels 7 and 8, which only the system-wide access table gives in this edition: Options names
// the level in force when it opens, and the level a password reaches once the field is left.
TEST_F(OptionsWindow, AccessLevelSevenAndEightAreNamed)
{
    VZ_GIVE_ACCESS_LEVEL(7);
    accessEntries.insert(AccessPasswords::entryKey(shell().gbyEditionCode, 8),
                         AccessPasswords::makeEntry("test-level-8", 1000));
    ASSERT_NO_FATAL_FAILURE(writeAccessTable(accessEntries));
    openMain();
    ASSERT_EQ(shell().gbyAccessPriority, 7);
    showOptions([&](frmProperties& d) {
        auto* level = in<QComboBox>(d, "cboAccessPriority");
        EXPECT_EQ(level->currentText(), "Engineering");
        auto* password = in<QLineEdit>(d, "txtPassword");
        QTest::mouseClick(password, Qt::LeftButton);
        settle();
        ASSERT_EQ(QApplication::focusWidget(), password);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), "test-level-8");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
        EXPECT_EQ(level->currentText(), "Vell Link Server");
        QTest::mouseClick(in<QPushButton>(d, "cmdOK2"), Qt::LeftButton);
    });
    EXPECT_EQ(shell().gbyAccessPriority, 8);
    showOptions([&](frmProperties& d) { EXPECT_EQ(in<QComboBox>(d, "cboAccessPriority")->currentText(), "Vell Link Server"); });
}

} // namespace

// The connection-type list's help names the type chosen: a click on the list shows the help of
// "Comms"; a type picked with the mouse, and the next with the arrow key on the focused list,
// each bring their own line, not the first type's.
TEST_F(OptionsWindow, TheTypeListsHelpFollowsTheTypeChosen)
{
    openMain();
    showOptions([&](frmProperties& d) {
        auto* commType = in<QComboBox>(d, "cboCommType");
        auto* help = in<QPlainTextEdit>(d, "txtMsg");
        ASSERT_EQ(commType->currentText(), "Comms");
        pickWithMouse(commType, kNetworkTcp);
        ASSERT_EQ(QApplication::focusWidget(), commType);
        ASSERT_EQ(commType->currentText(), "NetWork(TCP/IP)");
        EXPECT_EQ(help->toPlainText(), "Select Type for Communication.\nEstablish connection via TCP Host.");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        settle();
        ASSERT_EQ(commType->currentText(), "NetWork(UDP)");
        EXPECT_EQ(help->toPlainText(),
                  "Select Type for Communication.\nEstablish connection via UDP Host - Under development.");
        // Another field's help stays when the type changes by other means than the list.
        QTest::mouseClick(in<QWidget>(d, "txtHostIP"), Qt::LeftButton);
        settle();
        EXPECT_EQ(help->toPlainText(),
                  "Enter Host IP which is 32 digits devided into 4 groups using '.' as seperator.");
    });
}

// A number typed (or pasted past the key filter) into the boxes of the "Comms Settings" frame,
// left with Tab, then OK clicked: an entry that is no number, or no whole number where one is
// needed, is refused with its message and the setting stays as it was; "," is read as the
// decimal mark where the box takes decimals.
TEST_F(OptionsWindow, TypedNumbersAreReadWholeOrRefusedAndTheSettingStays)
{
    struct Case {
        int type;
        const char* box;
        const char* entry;
        bool paste;
        const char* panel;   // panel 1 once the box is left
        const char* prompt;  // or the message box then
        const char* key;
        const char* stored;  // the key after OK
    };
    const Case cases[] = {
        {kNetworkTcp, "cboRemotePort", "502.5", false, nullptr,
         "Port number entered = 502.5\r\nPort number must be a whole number.", "RemotePortNumber", "502"},
        {kLinkServer, "txtConTimeOut", "1.5", false, "Connection timeout must be in digit.", nullptr,
         "TCPServerTimeout", "60"},
        {kLinkServer, "txtModemPw", "1.5", false, "Modem password must be >= 0 and <= 65535.", nullptr, "ModemPW",
         "4321"},
        {kLinkServer, "txtConPeriod", "0..5", false, nullptr, nullptr, "GPRSConPeriod", "0.5"},
        {kLinkServer, "txtConPeriod", "0,75", true, nullptr, nullptr, "GPRSConPeriod", "0.75"},
        {kModem, "txtModelSetupTime", "1..5", false, "Set up time must be a number of seconds.", nullptr,
         "ModemSetupTime", "10000"},
        {kModem, "txtModelSetupTime", "2,5", true, "", nullptr, "ModemSetupTime", "2500"},
        {kModem, "txtModemPw", "2.5", false, "Number of redials must be a whole number.", nullptr, "NoOfReDial", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.entry);
        if (window) { // a new run of the program
            window.reset();
            resetShellStates();
            shell().gsBaseDir = folders.start;
        }
        saveProperty("CommType", QString::number(c.type));
        saveProperty("RemotePortNumber", "502");
        saveProperty("TCPServerTimeout", "60");
        saveProperty("ModemPW", "4321");
        saveProperty("GPRSConPeriod", "0.5");
        saveProperty("ModemSetupTime", "10000");
        saveProperty("NoOfReDial", "3");
        openMain();
        // On "Modem" the dialog looks for the modem on the (silent) port first.
        if (c.type == kModem)
            prompts.expectMessage(Prompts::OK, "Unable to find the Modem, Please select the correct Comm Port form the "
                                               "port List 1 to 16", "Comm Port Error");
        showOptions([&](frmProperties& d) {
            auto* box = in<QLineEdit>(d, c.box);
            ASSERT_TRUE(box && box->isVisible());
            QTest::mouseClick(box, Qt::LeftButton);
            settle();
            ASSERT_EQ(QApplication::focusWidget(), box);
            if (c.paste) {
                pasteAsKeyboard(c.entry);
            } else {
                selectAllAsKeyboard();
                typeKeys(c.entry);
            }
            // A paste passes the box's key rule as typed keys do: "," goes in as ".".
            ASSERT_EQ(box->text(), c.paste ? QString::fromLatin1(c.entry).replace(',', '.') : QString::fromLatin1(c.entry));
            if (c.prompt)
                prompts.expectMessage(Prompts::OK, c.prompt, "Invalid Port");
            pressKey(Qt::Key_Tab);
            settle();
            if (c.panel) {
                EXPECT_EQ(window->statusPanels().panelText(kPanelStatus), c.panel);
            }
            if (QString(c.entry) == "0..5")
                prompts.expectMessage(Prompts::OK, "Converting 0..5 to decimal value failed.");
            QTest::mouseClick(in<QPushButton>(d, "cmdOK2"), Qt::LeftButton);
            settle();
            EXPECT_FALSE(d.isVisible());
        });
        EXPECT_EQ(prompts.pending(), 0);
        EXPECT_EQ(valueOf("Properties", c.key), c.stored);
    }
}

// Settings written by an older program may hold a whole number with a decimal mark
// ("RemotePortNumber=1502.0", "ModemPW=258.0"), which the program reads and uses. Passing
// through such a box with Tab, again and again, judges nothing the user did not change: no box,
// no refusal on panel 1, and OK keeps the stored text. What the user types is judged: a modem
// password out of range is refused, never clamped, and the stored one comes back.
TEST_F(OptionsWindow, StoredTextIsNotJudgedOnTabAndATypedPasswordOutOfRangeIsRefused)
{
    struct Case {
        int type;
        const char* box;
        const char* key;
        const char* stored;
        const char* typed;    // then typed over it; nullptr: nothing typed
        const char* refusal;  // panel 1 once the typed entry is left
    };
    const Case cases[] = {
        {kNetworkTcp, "cboRemotePort", "RemotePortNumber", "1502.0", nullptr, nullptr},
        {kLinkServer, "txtModemPw", "ModemPW", "258.0", "70000", "Modem password must be >= 0 and <= 65535."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        if (window) {  // a new run of the program
            window.reset();
            resetShellStates();
            shell().gsBaseDir = folders.start;
        }
        saveProperty("CommType", QString::number(c.type));
        saveProperty(c.key, c.stored);
        openMain();
        showOptions([&](frmProperties& d) {
            auto* box = in<QLineEdit>(d, c.box);
            ASSERT_TRUE(box && box->isVisible());
            for (int pass = 0; pass < 3; ++pass) {
                clickInto(box);
                ASSERT_EQ(QApplication::focusWidget(), box);
                pressKey(Qt::Key_Tab);
                settle();
                EXPECT_NE(QApplication::focusWidget(), box);
                EXPECT_EQ(box->text().trimmed(), c.stored) << pass;
                EXPECT_FALSE(window->statusPanels().panelText(kPanelStatus).contains("must be")) << pass;
            }
            if (c.typed) {
                clickInto(box);
                selectAllAsKeyboard();
                typeKeys(c.typed);
                ASSERT_EQ(box->text(), c.typed);
                pressKey(Qt::Key_Tab);
                settle();
                EXPECT_EQ(window->statusPanels().panelText(kPanelStatus), c.refusal);
                EXPECT_EQ(box->text(), c.stored) << "the stored value back, never a clamped one";
            }
            QTest::mouseClick(in<QPushButton>(d, "cmdOK2"), Qt::LeftButton);
            settle();
            EXPECT_FALSE(d.isVisible());
        });
        EXPECT_EQ(prompts.pending(), 0);
        EXPECT_EQ(valueOf("Properties", c.key), c.stored);
    }
}

// An entry that its box refuses, typed and left straight for OK or the close box (no Tab): the
// dialog stays, panel 1 says the refusal, the box has the focus again and shows the stored value.
// The next OK closes the dialog, and the stored setting is the one before.
TEST_F(OptionsWindow, OkOrTheCloseBoxStraightFromARefusedBoxHoldsTheDialog)
{
    struct Case {
        int type;
        const char* box;
        const char* entry;
        bool closeBox;       // left by the close box; by a click on OK otherwise
        const char* prompt;  // the box's message box, where it has one
        const char* panel;   // panel 1 then
        const char* key;
        const char* stored;
    };
    const Case cases[] = {
        {kLinkServer, "txtModemPw", "70000", false, nullptr, "Modem password must be >= 0 and <= 65535.", "ModemPW",
         "4321"},
        {kLinkServer, "txtModemPw", "70000", true, nullptr, "Modem password must be >= 0 and <= 65535.", "ModemPW",
         "4321"},
        {kLinkServer, "txtConTimeOut", "1.5", false, nullptr, "Connection timeout must be in digit.",
         "TCPServerTimeout", "60"},
        {kNetworkTcp, "cboRemotePort", "502.5", false,
         "Port number entered = 502.5\r\nPort number must be a whole number.",
         "Port number entered = 502.5 Port number must be a whole number.", "RemotePortNumber", "502"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + (c.closeBox ? " close box" : " OK"));
        if (window) {  // a new run of the program
            window.reset();
            resetShellStates();
            shell().gsBaseDir = folders.start;
        }
        saveProperty("CommType", QString::number(c.type));
        saveProperty("RemotePortNumber", "502");
        saveProperty("TCPServerTimeout", "60");
        saveProperty("ModemPW", "4321");
        openMain();
        showOptions([&](frmProperties& d) {
            auto* box = in<QLineEdit>(d, c.box);
            ASSERT_TRUE(box && box->isVisible());
            clickInto(box);
            ASSERT_EQ(QApplication::focusWidget(), box);
            selectAllAsKeyboard();
            typeKeys(c.entry);
            ASSERT_EQ(box->text(), c.entry);
            if (c.prompt)
                prompts.expectMessage(Prompts::OK, c.prompt, "Invalid Port");
            if (c.closeBox)
                d.close();
            else
                QTest::mouseClick(in<QPushButton>(d, "cmdOK2"), Qt::LeftButton);
            settle();
            EXPECT_TRUE(d.isVisible()) << "held open";
            EXPECT_EQ(window->statusPanels().panelText(kPanelStatus), c.panel);
            EXPECT_EQ(QApplication::focusWidget(), box);
            EXPECT_EQ(box->text().trimmed(), c.stored);
            EXPECT_EQ(valueOf("Properties", c.key), c.stored) << "nothing stored yet";

            QTest::mouseClick(in<QPushButton>(d, "cmdOK2"), Qt::LeftButton);
            settle();
            EXPECT_FALSE(d.isVisible());
        });
        EXPECT_EQ(prompts.pending(), 0);
        EXPECT_EQ(valueOf("Properties", c.key), c.stored);
    }
}

// A port typed in the main window's "Server Port No:" (level 7, a link server connection) stays
// through Options and its OK, whether the link server's socket list holds it or not; a socket
// chosen in the list sets its own port.
TEST_F(OptionsWindow, OkKeepsTheServerPortTypedOnTheMainWindow)
{
    if (!runsAsRoot())
        GTEST_SKIP() << "Level 7 comes only from a root-owned access table: run as root.";
    ASSERT_NO_FATAL_FAILURE(saveAccessLevel(7));
    saveProperty("CommType", "5");
    const struct {
        const char* typed;
        int socketChosen;  // -1: none chosen
        const char* kept;
    } cases[] = {{"1502", -1, "1502"}, {"2000", -1, "2000"}, {"1502", 2, "25"}};
    frmMain& w = openMain();
    auto* port = w.findChild<QLineEdit*>(QStringLiteral("txtPortNo"));
    ASSERT_TRUE(port && port->isVisible());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        QTest::mouseClick(port, Qt::LeftButton);
        settle();
        ASSERT_EQ(QApplication::focusWidget(), port);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.typed));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
        ASSERT_EQ(shell().glTCPServerPortNo, QString::fromLatin1(c.typed).toInt());
        showOptions([&](frmProperties& d) {
            if (c.socketChosen >= 0)
                pickWithMouse(in<QComboBox>(d, "cboServer"), c.socketChosen);
            QTest::mouseClick(in<QPushButton>(d, "cmdOK2"), Qt::LeftButton);
        });
        settle();
        EXPECT_EQ(port->text(), QString::fromLatin1(c.kept));
        EXPECT_EQ(shell().glTCPServerPortNo, QString::fromLatin1(c.kept).toInt());
    }
}
