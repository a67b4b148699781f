#pragma once

// The operations that change a unit's mode for the time they run, each started as the user
// starts it, and the fixture that runs them: the real main window with the program's window
// services over Modbus TCP to the simulator (over the simulator's pty for the operations that
// write only over a serial line), the ways out as the user (or the system) takes them, and the
// registers the simulated unit holds afterwards.

#include "ShownWindowsFixture.h"

#include "app/WidgetMap.h"
#include "commandregister.h"
#include "core/Exchange.h"
#include "core/ShellState.h"
#include "core/UnitUndo.h"
#include "diagnostics/DiagnosticsService.h"
#include "flowmeter/StrevixMService.h"
#include "mappedechoes.h"
#include "params/Pause.h"
#include "params/RegisterMap.h"
#include "platform/system/ProgramEnding.h"
#include "platform/windows/StatusSink.h"
#include "platform/system/Waiter.h"
#include "procedurebehaviours.h"
#include "screens/quickstart_output/frmQuickStart.h"
#include "ptyfrontend.h"
#include "speedregister.h"
#include "store/SavedSettingsService.h"
#include "flash/FlashService.h"
#include "screens/setup/frmInfo.h"
#include "service/ServiceToolsService.h"
#include "switchbehaviours.h"
#include "tablebehaviour.h"
#include "tables/VesselService.h"
#include "unlockguard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace vz::test::operations {

using namespace vz;
using namespace vz::test;

enum class Way { Hangup, WindowClose, CloseBox, FileExit, Sigterm, LinkDropped, LinkLost };
enum class When { InExchange, BetweenSteps };

inline const char* wayName(Way w)
{
    switch (w) {
    case Way::Hangup:
        return "Hangup";
    case Way::WindowClose:
        return "WindowClose";
    case Way::CloseBox:
        return "CloseBox";
    case Way::FileExit:
        return "FileExit";
    case Way::Sigterm:
        return "Sigterm";
    case Way::LinkDropped:
        return "LinkDropped";
    case Way::LinkLost:
        return "LinkLost";
    }
    return "";
}

class OperationFixture;

struct Operation {
    const char* name;
    int model;
    int accessLevel;
    const char* window;                       // the title of the operation's window (none: the main window)
    std::function<void(OperationFixture&)> open;       // opens it as the user does
    std::function<void(OperationFixture&)> start;      // starts the operation; returns when the user's click does
    int changeRegister, changeValue;          // the write that changes the unit's state
    int betweenMs;                            // from that write to a moment between two steps
    std::vector<int> registers;               // what must hold its value of before
    // Where the link comes back at once, the operation may end as it ends by itself: the write
    // that ends it (register, value; none: 0, 0), and what the registers hold after it (those not
    // named: as before).
    std::pair<int, int> doneWrite = {0, 0};
    std::map<int, int> endState = {};
    // The box the operation shows when the link is lost under it, answered Cancel.
    const char* lostLinkBox = nullptr;
    // Registers of the unit's image other than its model's (register, value).
    std::map<int, int> image = {};
    // The ways out and moments that apply (none named: all).
    std::vector<Way> ways = {};
    std::vector<When> moments = {};
    // The operation runs only over a serial line: the unit on the simulator's pty, the program's
    // port at these settings.
    const char* serialSettings = nullptr;
    // In an exchange means in the change's own exchange (nothing follows it on the line before
    // the operation's next box).
    bool cutTheChange = false;
    // The question a close asks about what the user made (answered Yes: put it back).
    const char* closeQuestion = nullptr;
};

class OperationFixture : public ShownWindowsFixture {
protected:
    OperationFixture()
        : ShownWindowsFixture({})
    {
    }
    void SetUp() override
    {
        ShownWindowsFixture::SetUp();
        if (HasFatalFailure())
            return;
        UnitUndo::reset();
        ForgetOwedPauses();
        quickStart = std::make_unique<QuickStartScreensService>();
        setupScreens = std::make_unique<SetupScreensService>();
        diagnostics = std::make_unique<diag::DiagnosticsService>();
        strevixM = std::make_unique<StrevixMService>();
        vessel = std::make_unique<tables::VesselService>();
        serviceTools = std::make_unique<service::ServiceToolsService>();
        savedSettings = std::make_unique<SavedSettingsService>();
        flashing = std::make_unique<flash::FlashService>();
    }
    void TearDown() override
    {
        hideOtherWindows();
        flashing.reset();
        savedSettings.reset();
        serviceTools.reset();
        vessel.reset();
        strevixM.reset();
        diagnostics.reset();
        quickStart.reset();
        ShownWindowsFixture::TearDown();
        setProgramEnding(false);
        UnitUndo::reset();
        ForgetOwedPauses();
    }

public:
    // The program ends; a new run of it starts from the settings and what it kept on disk.
    void newRun(const QString& keptFile)
    {
        hideOtherWindows();
        window.reset();
        settleWindows();
        setProgramEnding(false);
        setEndAskedBySystem(false);
        UnitUndo::reset();
        ForgetOwedPauses();
        shell().connected = false;
        ASSERT_TRUE(UnitUndo::instance().keepOnDisk(keptFile));
        window = std::make_unique<frmMain>(settings, folders);
        window->onEndProgram = [] {};
        ASSERT_EQ(window->logic().Form_Load(), MainShell::LoadResult::Loaded);
        window->show();
        settleWindows();
    }

    // No way out under way and no exchange in flight.
    void untilQuiet()
    {
        (void)QTest::qWaitFor([] { return !UnitUndo::instance().leaving() && !IsExchangeBusy(); }, 30000);
        settleWindows();
    }

    // The unit with the routines the operations start: the command register, the mapping
    // command (a mapping or AutoTrim that never ends by itself), the stored echo map, the table
    // and its unlock register, and the radar's digitising (which never ends by itself either).
    void connectUnit(const Operation& op)
    {
        ASSERT_NO_FATAL_FAILURE(saveAccess(op.accessLevel, false));
        sim::RegisterImage image = modelImage(op.model);
        for (const auto& [address, value] : op.image)
            image.setValue(quint16(address), quint16(value));
        if (op.serialSettings) {
            ASSERT_NO_FATAL_FAILURE(connectOverSerial(image, op.serialSettings));
        } else {
            ASSERT_NO_FATAL_FAILURE(connectMain(image));
        }
        ASSERT_TRUE(shell().connected);
        sim::SimUnit* unit = sim.bus().unit(1);
        ASSERT_NE(unit, nullptr);
        unit->addBehaviour<sim::SpeedRegisterBehaviour>(RegCommSpeed.newMap, [](int) {});
        unit->addBehaviour<sim::MapCommandBehaviour>().setRunReads(-1);
        unit->addBehaviour<sim::MappedEchoBehaviour>();
        unit->addBehaviour<sim::TableBehaviour>();
        unit->addBehaviour<sim::UnlockBehaviour>();
        if (op.model == 11)
            unit->addBehaviour<sim::TdrCommandBehaviour>().setDigitiseReads(-1);
        unit->addBehaviour<sim::CommandRegisterBehaviour>(*unit);
    }
    // As connectMain, over the simulator's pty with the port at `settings`.
    void connectOverSerial(const sim::RegisterImage& image, const char* portSettings)
    {
        ASSERT_NO_FATAL_FAILURE(usePty(pty));
        saveProperty("Settings", QString::fromLatin1(portSettings));
        sim.bus().addUnit(1, image);
        window = std::make_unique<frmMain>(settings, folders);
        window->onEndProgram = [] {};
        ASSERT_EQ(window->logic().Form_Load(), MainShell::LoadResult::Loaded);
        window->show();
        settleWindows();
        window->toolbarButton(1)->click();
        settleWindows();
    }
    int reg(int address) const { return sim.bus().unit(1)->image().value(quint16(address)); }
    // Whether the unit was sent this register write.
    bool written(std::pair<int, int> write) const
    {
        for (const sim::LogEntry& e : sim.log().entries()) {
            if (e.kind == sim::LogEntry::Kind::Request && isWrite(e.pdu, write.first, write.second))
                return true;
        }
        return false;
    }
    static bool isWrite(const QByteArray& pdu, int address, int value)
    {
        const auto word = [&pdu](int at) { return (quint8(pdu[at]) << 8) | quint8(pdu[at + 1]); };
        return pdu.size() >= 5 && quint8(pdu[0]) == 6 && word(1) == address && word(3) == value;
    }

    void toolbar(const char* key)
    {
        QToolButton* b = window->toolbarButton(QString::fromLatin1(key));
        ASSERT_NE(b, nullptr) << key;
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << key;
        activateMain();
        b->click();
        settleWindows();
    }
    void setupItem(const char* key) { buttonItem("Parameters", key); }
    // The button of a shown window with this name or caption, clicked with the mouse.
    QAbstractButton* buttonIn(const char* title, const char* nameOrCaption)
    {
        QWidget* w = shownWindow(title);
        if (!w)
            return nullptr;
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
            if (b->isVisible()
                && (b->objectName() == QLatin1String(nameOrCaption) || b->text() == QLatin1String(nameOrCaption)))
                return b;
        }
        return nullptr;
    }
    void click(const char* title, const char* nameOrCaption)
    {
        QAbstractButton* b = buttonIn(title, nameOrCaption);
        ASSERT_NE(b, nullptr) << title << ": " << nameOrCaption;
        ASSERT_TRUE(b->isEnabled()) << nameOrCaption;
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // The user clicks into a row's box, selects what it holds, types `text` and presses Enter.
    static void typeIntoRow(QComboBox* box, const char* text)
    {
        ASSERT_TRUE(box != nullptr);
        ASSERT_TRUE(box->isVisible() && box->isEnabled()) << box->isVisible() << box->isEnabled();
        box->window()->activateWindow();
        (void)QTest::qWaitForWindowActive(box->window());
        QWidget* field = box->lineEdit() ? static_cast<QWidget*>(box->lineEdit()) : box;
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(text));
        ASSERT_EQ(box->currentText(), QString::fromLatin1(text)) << "the row takes no entry";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    frmInfo* infoScreen() const { return setupScreens->info(); }
    // The answer the user gives to a box the operation shows.
    void answer(Prompts::Result result, const char* text)
    {
        prompts.expectMessage(result, QString::fromLatin1(text));
    }

    // The user picks `entry` in a list row: a click opens its list, the arrow keys move to the
    // entry, Enter takes it.
    static void pickInRow(QComboBox* box, const char* entry)
    {
        ASSERT_TRUE(box != nullptr);
        const int at = box->findText(QString::fromLatin1(entry));
        ASSERT_GE(at, 0) << entry;
        box->window()->activateWindow();
        (void)QTest::qWaitForWindowActive(box->window());
        QTest::mouseClick(box->lineEdit() ? static_cast<QWidget*>(box->lineEdit()) : box, Qt::LeftButton);
        settleWindows();
        QWidget* list = box->view()->isVisible() ? static_cast<QWidget*>(box->view()) : box;
        const auto current = [box, list] {
            return list == box ? box->currentIndex() : box->view()->currentIndex().row();
        };
        for (int step = 0; step < box->count() && current() != at; ++step)
            QTest::keyClick(QApplication::focusWidget(), current() < at ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settleWindows();
        ASSERT_EQ(box->currentText(), QString::fromLatin1(entry));
    }
    // The box named `name` of the shown window titled `title`.
    static QComboBox* boxIn(const char* title, const char* name)
    {
        QWidget* w = shownWindow(title);
        return w ? w->findChild<QComboBox*>(QString::fromLatin1(name)) : nullptr;
    }

    // The way out, as the user (or the system) takes it.
    void takeWayOut(Way way, const char* title)
    {
        switch (way) {
        case Way::Hangup:
            window->toolbarButton(1)->click();
            break;
        case Way::WindowClose:
            if (QWidget* w = shownWindow(title)) {
                if (QWindow* native = w->windowHandle())
                    native->close();
                else
                    w->close();
            }
            break;
        case Way::CloseBox:
            if (QWindow* native = window->windowHandle())
                native->close();
            else
                window->close();
            break;
        case Way::FileExit:
            window->menuItem(QStringLiteral("mnuFileExit"))->trigger();
            break;
        case Way::Sigterm:
            ::raise(SIGTERM);
            break;
        case Way::LinkDropped:
            tcp.dropConnections();
            break;
        case Way::LinkLost:
            lostPort = tcp.port();
            tcp.close();
            tcp.dropConnections();
            break;
        }
        wayTaken = true;
    }

    // Arms the way out: after the write that changes the unit, at the next request (the program
    // is then waiting for its reply, which the simulator sends late) or some virtual time
    // (the operation's own) later: the operation is between two steps.
    void armWayOut(const Operation& op, Way way, When when)
    {
        watch = QObject::connect(&sim.log(), &sim::RequestLog::added, window.get(),
                                 [this, op, way, when](const sim::LogEntry& entry) {
            if (entry.kind != sim::LogEntry::Kind::Request || wayTaken || armed == 2)
                return;
            const bool isChange = isWrite(entry.pdu, op.changeRegister, op.changeValue);
            if (armed == 0) {
                if (!isChange)
                    return;
                armed = 1;
                if (when == When::InExchange) {
                    sim.faults().add(sim::Fault::delay(kSlowReplyMs));
                    if (!op.cutTheChange)
                        return;
                } else {
                    armed = 2;
                    auto* timer = new ClockTimer(window.get());
                    timer->setSingleShot(true);
                    QObject::connect(timer, &ClockTimer::timeout, window.get(), [this, op, way, timer] {
                        timer->deleteLater();
                        takeWayOut(way, op.window);
                    });
                    timer->start(op.betweenMs);
                    return;
                }
            }
            // The request after the change (or the change itself): the program waits for its
            // late reply now.
            armed = 2;
            QTimer::singleShot(0, window.get(), [this, op, way] {
                inExchange = IsExchangeBusy();
                takeWayOut(way, op.window);
                sim.faults().clear();
            });
        });
    }

    // What the user does once the operation has returned: the program is left to end what it
    // does; after a dropped or lost link, the link is back and the user connects again.
    void afterwards(Way way)
    {
        // An entry's write runs once the event loop takes the row's leaving: the way out comes
        // within it.
        (void)QTest::qWaitFor([this] { return wayTaken; }, 20000);
        (void)QTest::qWaitFor([] { return !UnitUndo::instance().leaving() && !IsExchangeBusy(); }, 20000);
        settleWindows();
        if (way == Way::LinkLost) {
            QString error;
            ASSERT_TRUE(tcp.listen(lostPort, &error)) << error.toStdString();
        }
        if (way == Way::LinkDropped || way == Way::LinkLost) {
            if (shell().connected) {
                window->toolbarButton(1)->click();
                settleWindows();
            }
            window->toolbarButton(1)->click();
            settleWindows();
        }
        QObject::disconnect(watch);
        sim.faults().clear();
    }

    std::unique_ptr<QuickStartScreensService> quickStart;
    std::unique_ptr<diag::DiagnosticsService> diagnostics;
    std::unique_ptr<StrevixMService> strevixM;
    std::unique_ptr<tables::VesselService> vessel;
    std::unique_ptr<service::ServiceToolsService> serviceTools;
    std::unique_ptr<SavedSettingsService> savedSettings;
    std::unique_ptr<flash::FlashService> flashing;
    sim::PtyFrontEnd pty{sim};

    QMetaObject::Connection watch;
    int armed = 0;
    bool wayTaken = false;
    bool inExchange = false;
    quint16 lostPort = 0;
    static constexpr int kSlowReplyMs = 150;
};

// ---- The operations

// Diagnostics, "MapData:" ticked: the unit serves its stored map (100 := 16) until the request
// has read it.
inline const Operation kMapData{
    "DiagnosticsMapData", 0, 7, "Diagnostic",
    [](OperationFixture& t) { t.toolbar("Diagnostic"); },
    [](OperationFixture& t) {
        t.click("Diagnostic", "chkMapData");
        WaitMs(6000);
    },
    RegCommand, CmdMappedData, 1500, {RegCommand}};

// Advanced Setup's mapping button: paused (100 := 256) and mapping (517 := 8).
inline const Operation kMapping{
    "TxSetupMapping", 0, 7, "Advanced Setup",
    [](OperationFixture& t) { t.setupItem("TxSetup"); },
    [](OperationFixture& t) { t.click("Advanced Setup", "Start Mapping"); },
    RegMapCommand.newMap, kMapCmdMapping, 1500, {RegCommand, RegMapCommand.newMap}};

// The flow transmitter's Flow Table, "Write Flow": paused (100 := 256) and the table unlocked
// (101) while 31 points are written.
inline const Operation kWriteFlow{
    "FlowTableWriteFlow", 8, 0, "Flow Table",
    [](OperationFixture& t) {
        t.setupItem("Flow");
        t.click("Brevan Flow", "cmdFlowMax");
        settleWindows();
    },
    [](OperationFixture& t) { t.click("Flow Table", "Write Flow"); },
    RegUnlock, kUnlockTableCode, 200, {RegCommand, RegUnlock},
    {RegCommand, CmdStoreTable}, {{RegCommand, CmdStoreTable}, {RegUnlock, 0}}, "Check Device Status Failed."};

// The Volume window's "Write Volume": paused (100 := 256) and the table unlocked (101) while 31
// points are written.
inline const Operation kWriteVolume{
    "VolumeWriteVolume", 0, 7, "Volume",
    [](OperationFixture& t) { t.setupItem("Volume"); },
    [](OperationFixture& t) { t.click("Volume", "Write Volume"); },
    RegUnlock, kUnlockTableCode, 200, {RegCommand, RegUnlock},
    {RegCommand, CmdStoreTable}, {{RegCommand, CmdStoreTable}, {RegUnlock, 0}}, "Check Device Status Failed."};

// Quick Start's transducer number of a unit with two sensors, written while the unit is paused.
// The user makes the unit a two-sensor one first (display mode "Diff O/P") and opens Quick
// Start again, which then shows the sensors' rows.
inline const Operation kTransducerNumber{
    "QuickStartTransducerNumber", 0, 7, "Quick Start",
    [](OperationFixture& t) {
        t.setupItem("QuickStart");
        frmQuickStart* w = t.quickStart->window();
        ASSERT_NE(w, nullptr);
        ASSERT_NO_FATAL_FAILURE(OperationFixture::pickInRow(w->valueBox(10), "Diff O/P"));
        w->close();
        settleWindows();
        t.setupItem("QuickStart");
    },
    [](OperationFixture& t) {
        frmQuickStart* w = t.quickStart->window();
        ASSERT_NE(w, nullptr);
        OperationFixture::typeIntoRow(w->valueBox(13), "2");
    },
    RegCommand, CmdPause, 500, {RegCommand}};

// The flow transmitter's clock: a time typed in the clock frame is written paused, with the
// clock unlocked (101), and stored.
inline const Operation kClockWrite{
    "FlowClockTime", 8, 0, "Brevan Flow",
    [](OperationFixture& t) {
        t.setupItem("Flow");
        t.click("Brevan Flow", "cmdClockSet");
        settleWindows();
    },
    [](OperationFixture&) { OperationFixture::typeIntoRow(OperationFixture::boxIn("Brevan Flow", "cboParameter6"), "10:20:30"); },
    RegUnlock, kUnlockClockCode, 200, {RegCommand, RegUnlock},
    {RegCommand, CmdStoreClock}, {{RegCommand, CmdStoreClock}, {RegUnlock, 0}}};

// The flow transmitter's "Clear Totaliser": the totaliser cleared while the unit is paused.
inline const Operation kClearTotaliser{
    "FlowClearTotaliser", 8, 0, "Brevan Flow",
    [](OperationFixture& t) { t.setupItem("Flow"); },
    [](OperationFixture& t) { t.click("Brevan Flow", "cmdClrTot"); },
    RegCommand, CmdPause, 500, {RegCommand}};

// While Advance Functions runs an operation it refuses its own close and the main window's (the
// close box, and SIGTERM, which closes the main window as the user does): "You cannot close the
// form now". Those closes are no way out of its operations.
inline const std::vector<Way> kAdvFunctionsWays{Way::Hangup, Way::FileExit, Way::LinkDropped, Way::LinkLost};

// Advance Functions' AutoTrim: paused, then AutoTrim (517 := 2) and the pulse, polled until the
// unit ends it.
inline const Operation kAutoTrim{
    "AdvFunctionsAutoTrim", 0, 8, "Advance Functions",
    [](OperationFixture& t) { t.setupItem("AdvFunctions"); },
    [](OperationFixture& t) { t.click("Advance Functions", "AutoTrim"); },
    RegMapCommand.newMap, kMapCmdAutoTrim, 1500, {RegCommand, RegMapCommand.newMap},
    {}, {}, nullptr, {}, kAdvFunctionsWays};

// The guided-wave radar's AutoTrim in Advance Functions: 517 := 2 polled every 2 s, no pause.
inline const Operation kRadarAutoTrim{
    "AdvFunctionsRadarAutoTrim", 11, 8, "Advance Functions",
    [](OperationFixture& t) { t.setupItem("AdvFunctions"); },
    [](OperationFixture& t) { t.click("Advance Functions", "AutoTrim"); },
    RegMapCommand.newMap, kMapCmdAutoTrim, 1000, {RegCommand, RegMapCommand.newMap},
    {}, {}, nullptr, {}, kAdvFunctionsWays};

// The radar's "Digitize TDR" in Advanced Setup: bit 6 of 517 set, the unit paused, polled until
// the unit clears the bit.
inline const Operation kDigitise{
    "TxSetupDigitise", 11, 7, "Advanced Setup",
    [](OperationFixture& t) { t.setupItem("TxSetup"); },
    [](OperationFixture& t) { t.click("Advanced Setup", "Digitize TDR"); },
    RegMapCommand.newMap, 1 << kMapCmdDigitiseBit, 1500, {RegCommand, RegMapCommand.newMap}};

// The Info screen's transducer ID (row 7), written while the unit is paused. Its steps follow
// one another with no wait between them: a moment between two steps is the next exchange.
inline const Operation kTransducerId{
    "InfoTransducerId", 0, 7, "Info",
    [](OperationFixture& t) { t.setupItem("InfoScreen"); },
    [](OperationFixture& t) {
        frmInfo* w = t.infoScreen();
        ASSERT_NE(w, nullptr);
        OperationFixture::typeIntoRow(w->valueBox(7), "3");
    },
    RegCommand, CmdPause, 0, {RegCommand}, {}, {}, nullptr, {}, {}, {When::InExchange}};

// Over a serial line the pty stays open: no link to drop or lose.
inline const std::vector<Way> kSerialWays{Way::Hangup, Way::WindowClose, Way::CloseBox, Way::FileExit, Way::Sigterm};

// File > Custom Settings: the unit's settings saved ("Save Current Setting", Save), then loaded
// back ("Load Specific Setting", Load) and written to the unit while it is paused.
inline const Operation kRestore{
    "CustomSettingsLoad", 0, 3, "Load Setup Data",
    [](OperationFixture& t) {
        t.menuItem("mnuFileSave");
        t.click("Capture & Save Setup Data", "Save");
        settleWindows();
        if (QWidget* w = OperationFixture::shownWindow("Capture & Save Setup Data"))
            w->close();
        settleWindows();
        t.menuItem("mnuFileLoad");
    },
    [](OperationFixture& t) {
        t.answer(Prompts::Yes, "Do you want to write the new parameters to the unit?");
        t.answer(Prompts::Yes, "Are you sure you wish to overwrite");
        t.click("Load Setup Data", "Load");
    },
    RegCommand, CmdPause, 500, {RegCommand}, {}, {}, nullptr, {}, kSerialWays, {}, "19200,N,8,1"};

// Flash > "Transmitter (Amp)" on a unit at 9600: the unit is set to 19200 (register 66 := 3)
// for programming; the way out comes while that write waits for its reply. The operation's next
// step is the file dialog, a modal box behind which the user can take no way out: there is no
// moment between two steps.
inline const Operation kAmpSpeed{
    "FlashAmpSpeed", 0, 3, nullptr,
    [](OperationFixture&) {},
    [](OperationFixture& t) {
        t.answer(Prompts::Yes, "Do you want to Flash the Transmitter ?");
        t.buttonItem("Flash", "Transmitter");
    },
    RegCommSpeed.newMap, 3, 0, {RegCommSpeed.newMap}, {}, {}, nullptr, {{RegCommSpeed.newMap, 2}},
    {Way::Hangup, Way::CloseBox}, {When::InExchange}, "9600,N,8,1", true};

// The point editor ("Turn on Volume", the register test panel's hidden "Vessel"): the user's
// own "Pause Transducer" and "UnLock". Its close, Hangup, the program's end and a lost link put
// them back.
inline const Operation kPointEditorPause{
    "PointEditorPause", 0, 7, "Turn on Volume",
    [](OperationFixture&) {
        VolumeAndFlowTables::instance().showLinearization();
        settleWindows();
    },
    [](OperationFixture& t) {
        t.click("Turn on Volume", "Pause Transducer");
        WaitMs(1000);  // the unit stays paused while the user works on
    },
    RegCommand, CmdPause, 300, {RegCommand}, {}, {}, nullptr, {}, {}, {When::BetweenSteps}};
inline const Operation kPointEditorUnlock{
    "PointEditorUnlock", 0, 7, "Turn on Volume",
    [](OperationFixture&) {
        VolumeAndFlowTables::instance().showLinearization();
        settleWindows();
    },
    [](OperationFixture& t) {
        t.click("Turn on Volume", "UnLock");
        WaitMs(1000);
    },
    RegUnlock, kUnlockTableCode, 300, {RegUnlock}, {}, {}, nullptr, {}, {}, {When::BetweenSteps}};

// Advance Functions' "Pause / Unpause Sensor": the user's own pause. Closing the window or the
// program asks whether to un-pause (answered Yes); Hangup and a lost link put it back.
inline const Operation kAdvFunctionsPause{
    "AdvFunctionsPause", 0, 8, "Advance Functions",
    [](OperationFixture& t) { t.setupItem("AdvFunctions"); },
    [](OperationFixture& t) {
        t.click("Advance Functions", "Pause / Unpause Sensor");
        WaitMs(8000);  // the pause confirmed, the unit stays paused while the user works on
    },
    RegCommand, CmdPause, 5000, {RegCommand}, {}, {}, nullptr, {}, {}, {When::BetweenSteps},
    nullptr, false, "Do you want to Un-Pause the device(s) before close form Advance Function?"};

inline void PrintTo(const Operation& op, std::ostream* os)
{
    *os << op.name;
}
inline void PrintTo(Way way, std::ostream* os)
{
    *os << wayName(way);
}
inline void PrintTo(When when, std::ostream* os)
{
    *os << (when == When::InExchange ? "InExchange" : "BetweenSteps");
}

} // namespace vz::test::operations
