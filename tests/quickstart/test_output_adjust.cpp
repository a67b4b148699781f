// The Output Adjustment window end to end: the real window offscreen, the real serial transport
// on a pty and the simulator with the model images, the memory maps of the generated Data
// database, on the virtual clock.

#include "TestPaths.h"
#include "Installed.h"
#include "ParameterLineFixture.h"
#include "ReadingWindow.h"
#include "ScreenRowInput.h"
#include "WindowInput.h"
#include "params/MemoryMaps.h"
#include "params/ParamState.h"
#include "platform/windows/Colours.h"
#include "screens/quickstart_output/OutputAdjust.h"
#include "screens/quickstart_output/QuickStartService.h"
#include "screens/quickstart_output/frmOutputAdjust.h"
#include "screens/setup/SetupServices.h"
#include "screens/setup/frmInfo.h"
#include "shell/Identification.h"
#include "core/ShellState.h"
#include "core/UnitTables.h"
#include "flowmeter/LoggedDataService.h"
#include "flowmeter/RelaySetPoints.h"
#include "flowmeter/frmStrevixLoggedData.h"
#include "platform/ports/NetSocket.h"
#include "platform/system/Waiter.h"
#include "tcpfrontend.h"

#include <QSet>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

using namespace vz;
using namespace vz::test;
using vz::sim::Fault;

namespace {

class OutputAdjustWindow : public ParameterLineFixture {
protected:
    OutputAdjustWindow()
    {
        shell().gbyAccessPriority = 2;
        shell().gsBaseDir = vzTestPath(VZ_TEST_DATA_DIR);
        shell().mainTag.clear();
        shell().gFormOpen.fill(0);
        shell().gsCommSettings = QStringLiteral("19200,n,8,1");
    }
    ~OutputAdjustWindow() override
    {
        screen.reset();
        SetIsRemoteSwitch(false);
        shell().gFormOpen.fill(0);
    }

    // The model's image with the changes of the test, its memory map, the window read.
    void open(int32_t model, const std::function<void(sim::RegisterImage&)>& change = {}, bool remote = false)
    {
        QString error;
        std::optional<sim::RegisterImage> image =
            sim::RegisterImage::loadModel(sim::RegisterImage::defaultImageDir(), model, &error);
        ASSERT_TRUE(image) << error.toStdString();
        image->setValue(RegCommand, 0);
        if (change)
            change(*image);
        shell().identity.ModelCode = model;
        shell().identity.TypeWord = image->value(RegTypeWord);
        SetIsRemoteSwitch(remote);
        ASSERT_TRUE(ParameterPropRefresh(MemMapByModel(model, remote)));
        // One line for the test: a later unit takes the place of the first one.
        if (!line.unit) {
            unit = &openUnit(*image);
        } else {
            line.unit->image() = *image;
            shell().identity.SoftVersion = float(image->value(RegSoftVersion));
        }
        screen = std::make_unique<frmOutputAdjust>();
        screen->show();
        QApplication::setActiveWindow(screen.get());
        settle();
        screen->activate();
        settle();
        line.sim.log().clear();
        screen->cmdFunction_Click(0);
        settle();
    }
    void settle() { settleScreen(); }
    // The user picks entry p of a list row and moves to another row.
    void choose(int r, int p, int next) { chooseEntry(*screen, r, p, next); }
    void typeInto(int r, const QString& text, int next) { typeIntoRow(*screen, r, text, next); }
    QString text(int r) const { return screen->valueBox(r)->currentText(); }
    uint32_t colour(int r) const { return screen->cboParameter(r)->BackColor(); }
    bool shown(int r) const { return screen->cboParameter(r)->Visible(); }
    bool enabled(int r) const { return screen->cboParameter(r)->Enabled(); }
    bool statusSaid(const QString& s) const { return status.history(kPanelStatus).contains(s); }
    QString wireText() const { return line.wire().join(" | "); }
    // The instrument was never left paused and the screen is usable again.
    void expectIdleAndRunning()
    {
        EXPECT_FALSE(unit->softwarePaused());
        EXPECT_NE(line.unit->image().value(RegCommand), 256);
        EXPECT_TRUE(screen->button(0)->isEnabled());
        EXPECT_TRUE(screen->logic().readTag.isEmpty());
    }

    std::unique_ptr<frmOutputAdjust> screen;
    sim::CommandRegisterBehaviour* unit = nullptr;
};

}  // namespace

// ---- Key filter and relay geometry

TEST(OutputAdjustRules, KeyFilterAndRelayModeRows)
{
    struct Key {
        int16_t typed;
        int32_t model;
        int16_t passed;
    };
    const Key keys[] = {{'5', 0, '5'}, {',', 0, '.'}, {'.', 0, '.'}, {8, 0, 8},  {'-', 0, 0},
                        {'a', 0, 0},   {':', 0, 0},   {':', 8, ':'}, {'+', 8, 0}, {' ', 19, 0}};
    for (const Key& k : keys) {
        int16_t key = k.typed;
        OutputAdjustKeyPress(key, k.model);
        EXPECT_EQ(key, k.passed) << k.typed << " on model " << k.model;
    }
    const int modes[][2] = {{7, 2}, {8, 2}, {9, 3}, {12, 4}, {13, 5}, {16, 6}, {6, 255}, {17, 255}};
    for (const auto& m : modes)
        EXPECT_EQ(GetRelayModeRow(m[0]), m[1]) << m[0];
}

// ---- Read All per model family

TEST_F(OutputAdjustWindow, TransmitterReadsSpeedProtocolSetPointBlockPackedRelayModesAndAnalog)
{
    open(0);
    EXPECT_EQ(screen->windowTitle(), "Output Adjustment");
    EXPECT_FALSE(screen->button(1)->isVisible()) << "Write All stays hidden";
    EXPECT_FALSE(screen->resetLogButton()->isVisible());
    // 66, 67 one by one, the set-point block of 11 from 35, the relay modes from 44, the analog row.
    const QList<int> reads = line.readAddresses();
    EXPECT_EQ(reads, (QList<int>{66, 67, 35, 44, 63})) << wireText().toStdString();
    EXPECT_EQ(text(0), "19200");
    EXPECT_EQ(text(1), "ModBus");
    EXPECT_EQ(screen->valueBox(1)->count(), 5) << "FF/PA from 5.70 on model 0";
    // 51 = 0x0302, 52 = 1: relay 1 EN, relay 2 DEN, relay 3 FS, relays 4 and 5 OFF.
    const char* modes[] = {"EN", "DEN", "FS", "OFF", "OFF"};
    for (int r = 2; r <= 6; ++r) {
        EXPECT_EQ(text(r), modes[r - 2]) << r;
        EXPECT_EQ(colour(r), kRowOk) << r;
    }
    EXPECT_EQ(text(7), "1.500");
    EXPECT_EQ(text(10), "4.000");
    EXPECT_TRUE(enabled(9));
    EXPECT_EQ(text(11), "N/A") << "relay 3 in FS";
    EXPECT_FALSE(enabled(11));
    EXPECT_EQ(colour(12), kRowTakenOver);
    EXPECT_EQ(screen->labelWidget(7)->text(), "R1 SP1(m):");
    EXPECT_EQ(text(17), "4mA-20mA");
    EXPECT_EQ(screen->valueBox(17)->count(), 7);
    EXPECT_TRUE(line.writes().isEmpty());
    // Relay 1 stands beside its first set point, the analog row heads the third column.
    EXPECT_EQ(screen->logic().places()[2].top, screen->logic().places()[7].top);
    EXPECT_EQ(screen->logic().places()[17], (RowGeometry{7650, 9370, 60}));
    expectIdleAndRunning();
}

TEST_F(OutputAdjustWindow, ReadAllByModel)
{
    struct Case {
        int32_t model;
        QList<int> reads;
        QString caption;
    };
    const Case cases[] = {
        // Model 1: modes row by row, the block from 45 into rows 13 to 16.
        {1, {66, 67, 35, 91, 92, 93, 63, 94, 45}, "Output Adjustment"},
        // Model 2: the analog rows only.
        {2, {68, 63, 69}, "Advanced"},
        // Model 19: the second analog mode as well.
        {19, {66, 67, 35, 44, 63, 62}, "Output Adjustment"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        screen.reset();
        open(c.model);
        EXPECT_EQ(line.readAddresses(), c.reads) << wireText().toStdString();
        EXPECT_EQ(screen->windowTitle(), c.caption);
        expectIdleAndRunning();
    }
}

TEST_F(OutputAdjustWindow, Model19TakesTheSecondAnalogModeFromTheHighByte)
{
    open(19, [](sim::RegisterImage& i) { i.setValue(62, 0x0100); });
    EXPECT_EQ(text(18), "20mA-4mA");
    EXPECT_EQ(colour(18), kRowOk);
    EXPECT_EQ(screen->logic().places()[17].top, 2088) << "model 19: analog rows on the last line";

    line.unit->image().setValue(62, 0x0900);
    screen->cboParameter_DblClick(18);
    EXPECT_EQ(colour(18), kRowFailed);
    EXPECT_EQ(status.panelText(kPanelStatus), "Reading of Analog 2 failed.");
}

TEST_F(OutputAdjustWindow, PumpControlWithThreePumpsLeavesRows3And4Unread)
{
    open(4, [](sim::RegisterImage& i) {
        i.setValue(91, 4);
        i.setValue(97, 3);
    });
    EXPECT_EQ(text(2), "Pump Control");
    EXPECT_TRUE(shown(5));
    EXPECT_EQ(text(5), "3");
    EXPECT_TRUE(statusSaid("Reading of pump number was successful."));
    for (int r : {3, 4}) {
        EXPECT_EQ(text(r), "Pump Operation");
        EXPECT_FALSE(enabled(r));
        EXPECT_EQ(colour(r), kRowTakenOver);
    }
    EXPECT_FALSE(line.readAddresses().contains(92));
    EXPECT_FALSE(line.readAddresses().contains(93));

    // Two pumps: relay 2 taken over, relay 3 read.
    line.sim.log().clear();
    choose(5, 1, 0);
    EXPECT_TRUE(line.writes().contains(QPair<int, int>{97, 2})) << wireText().toStdString();
    EXPECT_TRUE(statusSaid("Changing of Pump Number was successful."));
    EXPECT_EQ(text(3), "Pump Operation");
    EXPECT_TRUE(enabled(4));
    EXPECT_TRUE(line.readAddresses().contains(93));
    expectIdleAndRunning();
}

TEST_F(OutputAdjustWindow, SwitchShowsPercentOfTheSpanAndWritesPercentAsRaw)
{
    // ProbeCal 1200 (28), LowLevel 1100 and HiLevel 100 (12, 13): span 1000.
    open(22, [](sim::RegisterImage& i) {
        i.setValue(12, 1100);
        i.setValue(13, 100);
        i.setValue(35, 950);
        i.setValue(36, 1300);
        i.setValue(45, 700);
        i.setValue(46, 1150);
        i.setValue(69, 0x10);  // Manual
    });
    EXPECT_EQ(screen->windowTitle(), "Advance");
    EXPECT_TRUE(screen->resetLogButton()->isVisible());
    EXPECT_TRUE(screen->calMountingButton()->isVisible());
    EXPECT_EQ(text(2), "Manual");
    EXPECT_EQ(text(3), "25.0");
    EXPECT_EQ(text(4), "0.0") << "above ProbeCal shows 0";
    EXPECT_EQ(text(7), "5.0") << "rows 7 and 8 crossed: row 7 shows register 46";
    EXPECT_EQ(text(8), "50.0");
    EXPECT_EQ(screen->labelWidget(3)->text(), "Sw On(%):");
    EXPECT_TRUE(enabled(3));

    line.sim.log().clear();
    typeInto(3, "40", 0);
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{35, 800}})) << wireText().toStdString();
    EXPECT_EQ(text(3), "40.0");
    EXPECT_EQ(colour(3), kRowOk);

    // A percentage below zero raw writes 0.
    line.sim.log().clear();
    typeInto(4, "130", 0);
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{36, 0}}));

    // Auto: bit 4 of 69 cleared, register 51 written, the switch points locked.
    line.sim.log().clear();
    choose(2, 0, 0);
    EXPECT_EQ(line.unit->image().value(69) & 0x10, 0);
    EXPECT_TRUE(line.writes().contains(QPair<int, int>{51, 0}));
    EXPECT_FALSE(enabled(3));
    expectIdleAndRunning();
}

// A switch-point entry that is no number would be taken as 0 %, which is ProbeCal: nothing is
// sent, and the row shows the point the unit holds again, the one written last.
TEST_F(OutputAdjustWindow, SwitchPointEntryThatIsNoNumberWritesNothingAndShowsThePointAgain)
{
    open(22, [](sim::RegisterImage& i) {
        i.setValue(12, 1100);
        i.setValue(13, 100);
        i.setValue(35, 950);
        i.setValue(36, 1300);
        i.setValue(69, 0x10);  // Manual
    });
    typeInto(3, "40", 0);
    ASSERT_EQ(line.unit->image().value(35), 800);

    struct Case {
        QString entry;
        QString status;
        uint32_t colour;
    };
    const Case cases[] = {
        {QString(), QString(), kRowFailed},
        {QStringLiteral("."), QStringLiteral("Convert . to decimal value failed."), kRowOk},
        {QStringLiteral("4.1.2"), QStringLiteral("Convert 4.1.2 to decimal value failed."), kRowOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        line.sim.log().clear();
        status.clear();
        screen->cboParameter(3)->setBackColor(kRowOk);
        QComboBox* box = screen->valueBox(3);
        box->setFocus();
        settle();
        box->lineEdit()->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, c.entry);
        screen->valueBox(0)->setFocus();
        settle();
        EXPECT_TRUE(line.writes().isEmpty()) << wireText().toStdString();
        EXPECT_EQ(line.unit->image().value(35), 800);
        EXPECT_EQ(text(3), "40.0");
        EXPECT_EQ(colour(3), c.colour);
        if (!c.status.isEmpty()) {
            EXPECT_TRUE(statusSaid(c.status));
        }
        EXPECT_EQ(screen->cboParameter(3)->Tag(), kTagFalse);
    }
    expectIdleAndRunning();
}

TEST_F(OutputAdjustWindow, ResetLogWritesMaxThenMinAndStopsAtTheFirstFailure)
{
    open(22);
    line.sim.log().clear();
    screen->resetLogButton()->click();
    settle();
    const auto writes = line.writes();
    ASSERT_GE(writes.size(), 2);
    EXPECT_EQ(writes[0], (QPair<int, int>{46, 0}));
    EXPECT_EQ(writes[1], (QPair<int, int>{45, 65535}));
    EXPECT_EQ(status.panelText(kPanelStatus), "Resetting of ProbeMin and ProbeMin was successful.");
    EXPECT_TRUE(line.readAddresses().contains(44)) << "the screen read again";

    line.sim.faults().add(Fault::silence().at(46).onFunction(6));
    line.sim.log().clear();
    screen->resetLogButton()->click();
    settle();
    EXPECT_TRUE(statusSaid("Resetting of ProbeMax was failed."));
    for (const auto& w : line.writes())
        EXPECT_NE(w.first, 45);
    EXPECT_TRUE(screen->resetLogButton()->isEnabled());
    expectIdleAndRunning();
}

// ---- Write All

TEST_F(OutputAdjustWindow, WriteAllWritesRows0To16AndNeverTheAnalogRow)
{
    open(0);
    line.sim.log().clear();
    screen->logic().cmdFunction_Click(1);
    settle();
    QList<int> addresses;
    for (const auto& w : line.writes())
        addresses.append(w.first);
    EXPECT_TRUE(addresses.contains(66));
    EXPECT_TRUE(addresses.contains(35));
    EXPECT_FALSE(addresses.contains(63)) << "analog mode";
    expectIdleAndRunning();
}

// ---- Row changes

TEST_F(OutputAdjustWindow, SetPointOrderRefusalAndCascade)
{
    open(0);
    // Relay 2: 3.000 and 4.000. A second set point below the first is refused.
    line.sim.log().clear();
    typeInto(10, "2", 0);
    EXPECT_TRUE(statusSaid("Relay Set Point 2 must be >= Set Point 1."));
    EXPECT_TRUE(line.writes().isEmpty());
    EXPECT_EQ(text(10), "4.000") << "the previous value, in the row's picture";

    // A first set point above the second takes the second along.
    line.sim.log().clear();
    typeInto(9, "5", 0);
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{37, 5000}, {38, 5000}})) << wireText().toStdString();
    EXPECT_EQ(text(10), "5.000");
    EXPECT_EQ(colour(9), kRowOk);
    EXPECT_EQ(colour(10), kRowOk);

    // A failed write turns the row red and leaves the register.
    line.sim.faults().add(Fault::silence().at(39).onFunction(6));
    line.sim.log().clear();
    typeInto(7, "2.5", 0);
    EXPECT_EQ(line.unit->image().value(35), 2500);
    line.sim.log().clear();
    screen->cboParameter(4)->setListIndex(2);  // relay 3 EN: its set points become usable
    screen->cboParameter(4)->setTag(kTagTrue);
    screen->cboParameter_Validate(4);
    settle();
    EXPECT_EQ(line.unit->image().value(93), 2);
    EXPECT_TRUE(enabled(11));
    EXPECT_TRUE(line.readAddresses().contains(39)) << "set points read again";
    line.sim.log().clear();
    typeInto(11, "3", 0);
    EXPECT_EQ(colour(11), kRowFailed);
    EXPECT_TRUE(statusSaid("Failed Writing to R3 SP1"));
    expectIdleAndRunning();
}

TEST_F(OutputAdjustWindow, ProtocolChangesThePcSideOfTheLink)
{
    open(0);
    choose(1, 1, 3);  // HART
    EXPECT_EQ(line.unit->image().value(67), 1);
    EXPECT_EQ(shell().gsCommSettings, "1200,o,8,1");
    EXPECT_EQ(shell().gbyCommType, 4);
    EXPECT_EQ(core().gbyResponseTime, 10);
    EXPECT_EQ(core().glReplyTimeout, 1000) << "the exchange waits as the choice says";
    EXPECT_FALSE(enabled(0));

    // The unit now answers HART frames; the simulator here speaks plain RTU, so the test goes
    // back to the plain frames the way a reconnection would, and chooses ModBus again.
    shell().gbyCommType = 0;
    core().gbyResponseTime = 0;
    choose(1, 0, 3);  // ModBus
    EXPECT_EQ(line.unit->image().value(67), 0);
    EXPECT_EQ(shell().gsCommSettings, "19200,n,8,1");
    EXPECT_EQ(shell().gbyCommType, 0);
    EXPECT_EQ(core().gbyResponseTime, 0) << "19200 is neither of the first two entries";
    EXPECT_TRUE(enabled(0));
    expectIdleAndRunning();
}

// A HART line (the unit answers HART frames, the PC's port runs at 1200,o,8,1): ModBus chosen on
// row 1 is written in HART and the PC's port goes back to the speed row's plain settings.
TEST_F(OutputAdjustWindow, ModBusChosenOnAHartLineSetsThePcPortBack)
{
    open(0);
    choose(1, 1, 3);  // HART
    ASSERT_EQ(shell().gbyCommType, 4);
    ASSERT_EQ(shell().gsCommSettings, "1200,o,8,1");
    line.pty.setProtocol(sim::SerialProtocol::Hart);

    choose(1, 0, 3);  // ModBus
    EXPECT_EQ(line.unit->image().value(67), 0) << wireText().toStdString();
    EXPECT_EQ(shell().gsCommSettings, "19200,n,8,1");
    EXPECT_EQ(shell().gbyCommType, 0);
    EXPECT_TRUE(enabled(0));
    line.pty.setProtocol(sim::SerialProtocol::Rtu);
}

// HART chosen on a serial line with the default time-out: the unit speaks HART from then on and
// answers each request after 500 ms. The exchange waits as the HART choice says, so Read All
// reaches the unit with each request sent once, without a restart of the program.
TEST_F(OutputAdjustWindow, AHartUnitAnsweringAfterHalfASecondIsReachedAfterTheChoice)
{
    open(0);
    choose(1, 1, 3);  // HART
    ASSERT_EQ(shell().gbyCommType, 4);
    line.pty.setProtocol(sim::SerialProtocol::Hart);
    line.sim.faults().add(sim::Fault::delay(500));
    line.sim.log().clear();

    // The unit's half second is real time: the exchange waits on the real clock meanwhile.
    Clock* virtualClock = Clock::setInstance(nullptr);
    screen->cmdFunction_Click(0);
    Clock::setInstance(virtualClock);
    settle();

    const QStringList frames = line.wire();
    ASSERT_FALSE(frames.isEmpty());
    EXPECT_EQ(QSet<QString>(frames.begin(), frames.end()).size(), frames.size()) << "a request sent twice: "
                                                                                << wireText().toStdString();
    EXPECT_EQ(colour(2), kRowOk) << wireText().toStdString();
    EXPECT_FALSE(statusSaid("Reading Model number unsuccesfull A1"));
    line.sim.faults().clear();
}

// Over Modbus TCP the unit's serial port is on the far side of the link: a protocol chosen on
// row 1 is written to the unit, and the connection keeps its type, the PC's port settings and
// the time-out, so every later write still reaches the unit.
TEST_F(OutputAdjustWindow, AProtocolChosenOverTcpLeavesTheConnectionAsItWas)
{
    open(0);
    sim::TcpFrontEnd tcp{line.sim};
    QString error;
    ASSERT_TRUE(tcp.listen(0, &error)) << error.toStdString();
    NetSocket socket;
    socket.setProtocol(NetSocket::Tcp);
    socket.setRemoteHost(QStringLiteral("127.0.0.1"));
    socket.setRemotePort(tcp.port());
    ASSERT_TRUE(socket.connectToPeer());
    ASSERT_TRUE(waitUntil(3000, [&] { return socket.state() == NetSocket::Connected; },
                          {WakeOn(&socket, &NetSocket::connected)}));
    // The serial port is closed, as it is on a TCP connection.
    line.port.close();
    core().Winsock1 = &socket;
    shell().gbyCommType = 2;
    const uint8_t timeout = core().gbyResponseTime;

    const struct {
        int entry;
        const char* protocol;
        quint16 register67;
        bool speedRowEnabled;
    } steps[] = {{1, "HART", 1, false}, {0, "ModBus", 0, true}, {2, "Profibus DP", 2, true}, {0, "ModBus", 0, true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.protocol);
        line.sim.log().clear();
        choose(1, step.entry, 3);
        EXPECT_EQ(text(1), step.protocol);
        EXPECT_EQ(line.unit->image().value(67), step.register67) << wireText().toStdString();
        EXPECT_EQ(colour(1), kRowOk);
        EXPECT_EQ(shell().gbyCommType, 2);
        EXPECT_EQ(shell().gsCommSettings, "19200,n,8,1");
        EXPECT_EQ(core().gbyResponseTime, timeout);
        EXPECT_EQ(enabled(0), step.speedRowEnabled);
        EXPECT_FALSE(status.history(kPanelStatus).join('|').contains("The serial port is not open"));
    }
    core().Winsock1 = nullptr;
}

TEST_F(OutputAdjustWindow, SpeedChangeRestartsTheAmplifierThenFollowsOnThePc)
{
    open(0);
    line.sim.log().clear();
    choose(0, 1, 3);  // 4800
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{66, 1}, {100, 32768}})) << wireText().toStdString();
    EXPECT_EQ(shell().gsCommSettings, "4800,n,8,1");
    EXPECT_EQ(core().gbyResponseTime, 1);
    EXPECT_EQ(core().glReplyTimeout, 100) << "the exchange waits as the choice says";
    EXPECT_EQ(status.panelText(kPanelStatus), "Restart Amp Successfully after changing Comm Speed");
    EXPECT_TRUE(statusSaid("Restart Amp after changing Comm Speed, please wait..."));

    // The restart refused: the PC keeps its settings, the row turns red.
    line.unit->image().setValue(RegCommand, 0);
    line.sim.faults().add(Fault::silence().at(RegCommand).onFunction(6));
    core().gbyResponseTime = 0;
    choose(0, 2, 3);  // 9600
    EXPECT_EQ(line.unit->image().value(66), 2);
    EXPECT_EQ(shell().gsCommSettings, "4800,n,8,1");
    EXPECT_EQ(status.panelText(kPanelStatus), "Restart Amp Failed after changing Comm Speed");
    EXPECT_EQ(colour(0), kRowFailed);
    EXPECT_TRUE(screen->button(0)->isEnabled());
}

TEST_F(OutputAdjustWindow, LowAccessLocksSpeedAndProtocol)
{
    shell().gbyAccessPriority = 1;
    open(0);
    EXPECT_TRUE(screen->isRowLocked(0));
    EXPECT_TRUE(screen->isRowLocked(1));
    shell().gbyAccessPriority = 2;
    screen->activate();
    EXPECT_FALSE(screen->isRowLocked(0));
}

// The list rows locked below access level 4 on model 5: Ctrl+C copies the shown entry; typed
// keys, the arrows and the wheel's keys change nothing and nothing is written.
TEST_F(OutputAdjustWindow, ALockedListRowCanBeCopiedButNotChanged)
{
    shell().gbyAccessPriority = 1;
    open(5);
    for (int r = 1; r <= 5; ++r) {
        SCOPED_TRACE(r);
        ASSERT_TRUE(screen->isRowLocked(r));
        QComboBox* box = screen->valueBox(r);
        ASSERT_EQ(box->lineEdit(), nullptr);
        const QString shownText = text(r);
        ASSERT_FALSE(shownText.isEmpty());
        line.sim.log().clear();
        box->setFocus(Qt::MouseFocusReason);
        settle();
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), shownText);
        QTest::keyClicks(box, "7a");
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_End);
        QTest::keyClick(box, Qt::Key_PageDown);
        EXPECT_EQ(text(r), shownText);
        QTest::keyClick(box, Qt::Key_Tab);
        settle();
        EXPECT_TRUE(line.writes().isEmpty());
    }
}

// A row locked by the access level says on panel 1 which level unlocks it, named as the Options
// dialog names it, at a click on it and at an arrow key; a row that no level unlocks (the speed
// over a dial-up modem) says that it is locked. The row keeps the green of its read, and nothing
// reaches the unit.
TEST_F(OutputAdjustWindow, ALevelLockedRowNamesTheLevelThatUnlocksIt)
{
    struct Case {
        const char* what;
        int32_t model;
        int level;
        uint8_t commType;
        int row;
        const char* says;
    };
    const Case cases[] = {
        {"speed at Medium", 0, 1, 0, 0, "This row needs access level Advance (2)."},
        {"protocol at Basic", 0, 0, 0, 1, "This row needs access level Advance (2)."},
        {"model 5 row 3 at Medium", 5, 1, 0, 3, "This row needs access level Factory (4)."},
        {"speed over a dial-up modem", 0, 4, 1, 0, "This row is locked."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shell().gbyAccessPriority = uint8_t(c.level);
        shell().gbyCommType = c.commType;
        open(c.model);
        ASSERT_TRUE(screen->isRowLocked(c.row));
        QComboBox* box = screen->valueBox(c.row);
        ASSERT_EQ(box->lineEdit(), nullptr);
        ASSERT_EQ(colour(c.row), kRowOk);
        const QString shownText = text(c.row);
        line.sim.log().clear();
        status.clear();
        clickInto(box);
        EXPECT_EQ(status.panelText(kPanelStatus), QString::fromLatin1(c.says)) << "a click";
        status.clear();
        QTest::keyClick(box, Qt::Key_Down);
        EXPECT_EQ(status.panelText(kPanelStatus), QString::fromLatin1(c.says)) << "an arrow key";
        clickInto(screen->valueBox(c.row == 0 ? 2 : c.row + 1));
        EXPECT_EQ(text(c.row), shownText);
        EXPECT_TRUE(line.writes().isEmpty()) << wireText().toStdString();
        EXPECT_EQ(colour(c.row), kRowOk);
        EXPECT_EQ(box->palette().color(QPalette::Base), ColourFromVb(kRowOk));
    }
    shell().gbyCommType = 0;
}

// With the pointer resting on Relay 4 ("OFF") and the focus elsewhere, a wheel notch chooses
// nothing (the window's rows scroll instead), and the next click on "Read All Parameters" writes
// nothing: register 94 stays 0.
TEST_F(OutputAdjustWindow, AWheelTurnOverARowWithoutTheFocusChangesNoSetting)
{
    open(0);
    ASSERT_EQ(text(5), "OFF");
    QComboBox* relay4 = screen->valueBox(5);
    ASSERT_NE(QApplication::focusWidget(), relay4);
    line.sim.log().clear();
    ASSERT_TRUE(turnWheel(relay4));
    EXPECT_EQ(text(5), "OFF");
    QTest::mouseClick(screen->button(0), Qt::LeftButton);
    settle();
    EXPECT_TRUE(line.writes().isEmpty()) << wireText().toStdString();
    EXPECT_EQ(line.unit->image().value(94), 0);
    EXPECT_EQ(text(5), "OFF");
}

// Model 26 keeps the switch map (31), whose rows 9 and 10 are the logged highest and lowest
// temperatures (registers 447 and 448, tenths of a kelvin), not a relay's set points: they show,
// take and write degrees Celsius with their sign, as the switch models' temperature rows do.
TEST_F(OutputAdjustWindow, Model26ShowsItsTemperatureRowsInDegreesAndWritesTheDegreesTyped)
{
    open(26);
    ASSERT_EQ(MemMapByModel(26, false), 31);
    EXPECT_EQ(screen->labelWidget(9)->text(), "Temp Max(C):");
    EXPECT_EQ(screen->labelWidget(10)->text(), "Temp Min(C):");
    EXPECT_EQ(text(9), "30.0");  // 3032
    EXPECT_EQ(text(10), "5.0");  // 2782
    EXPECT_EQ(colour(9), kRowOk);
    EXPECT_EQ(colour(10), kRowOk);

    struct Case {
        int row;
        const char* typed;
        int reg;
        int raw;
        const char* shown;
    };
    const Case cases[] = {
        {9, "35", 447, 3082, "35.0"},
        {10, "-10", 448, 2632, "-10.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        line.sim.log().clear();
        QComboBox* box = screen->valueBox(c.row);
        clickInto(box);
        ASSERT_TRUE(box->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == box);
        pressKey(Qt::Key_A, Qt::ControlModifier);
        typeKeys(QString::fromLatin1(c.typed));
        EXPECT_EQ(text(c.row), c.typed);
        pressKey(Qt::Key_Tab);
        settle();
        EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{c.reg, c.raw}})) << wireText().toStdString();
        EXPECT_EQ(line.unit->image().value(quint16(c.reg)), c.raw);
        EXPECT_EQ(text(c.row), c.shown);
        EXPECT_EQ(colour(c.row), kRowOk);
    }
    EXPECT_EQ(screen->labelWidget(10)->text(), "Temp Min(C):");
    expectIdleAndRunning();
}

// ---- Opening from the main window

TEST_F(OutputAdjustWindow, TheServiceOpensOneRegisteredWindowAndReadsIt)
{
    QString error;
    std::optional<sim::RegisterImage> image =
        sim::RegisterImage::loadModel(sim::RegisterImage::defaultImageDir(), 0, &error);
    ASSERT_TRUE(image);
    shell().identity.ModelCode = 0;
    ASSERT_TRUE(ParameterPropRefresh(11));
    unit = &openUnit(*image);
    QuickStartScreensService service;
    service.showOutputAdjust();
    settle();
    frmOutputAdjust* window = service.outputAdjustWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(FormRegistry::instance().form(FormId::OutputAdjust), static_cast<FormObject*>(window));
    EXPECT_EQ(shell().gFormOpen[1], 1);
    EXPECT_EQ(shell().ActiveFrmNo, 1);
    EXPECT_TRUE(line.readAddresses().contains(44));
    EXPECT_EQ(window->valueBox(2)->currentText(), "EN");
    service.showOutputAdjust();
    EXPECT_EQ(service.outputAdjustWindow(), window) << "one window";
    window->close();
    settle();
    EXPECT_EQ(shell().gFormOpen[1], 0);
}

TEST_F(OutputAdjustWindow, FlowTransmitterScalesSetPointsByTheRelayMode)
{
    // 51 = 0x0804: relay 1 "EN FLOW" (percent), relay 2 "TIME".
    open(8, [](sim::RegisterImage& i) {
        i.setValue(51, 0x0804);
        i.setValue(35, 2550);
    });
    EXPECT_EQ(screen->valueBox(2)->count(), 10) << "TOTALISER on relay 1 only";
    EXPECT_EQ(screen->valueBox(3)->count(), 9);
    EXPECT_EQ(text(2), "EN FLOW");
    EXPECT_EQ(text(7), "25.50");
    EXPECT_EQ(screen->labelWidget(7)->text(), "Rly1 SP1(%):");
    EXPECT_EQ(colour(7), kRowOk);
    EXPECT_EQ(text(3), "TIME");
    EXPECT_EQ(text(10), "N/A") << "a time of day uses the first set point only";
    EXPECT_FALSE(enabled(10));
    EXPECT_FALSE(line.readAddresses().contains(35 + 12)) << "no block read on model 8";
    EXPECT_TRUE(screen->viewLoggedDataButton()->isVisible());
    expectIdleAndRunning();
}

TEST_F(OutputAdjustWindow, ReadFailuresLeaveTheScreenUsable)
{
    // The relay-mode registers do not answer: the mode rows turn red.
    open(0, [this](sim::RegisterImage&) { line.sim.faults().add(Fault::silence().at(44).onFunction(3)); });
    for (int r = 2; r <= 6; ++r)
        EXPECT_EQ(colour(r), kRowFailed) << r;
    EXPECT_TRUE(statusSaid("Unable to read successfully..."));
    EXPECT_EQ(text(17), "4mA-20mA") << "Read All went on";
    EXPECT_FALSE(screen->viewLoggedDataButton()->isVisible()) << "the flow transmitter's alone";
    expectIdleAndRunning();

    // A relay mode that is no entry of its list ends Read All; the buttons come back.
    line.sim.faults().clear();
    line.unit->image().setValue(51, 0x0009);
    line.sim.log().clear();
    screen->cmdFunction_Click(0);
    settle();
    EXPECT_FALSE(line.readAddresses().contains(63)) << "the rest of Read All is skipped";
    expectIdleAndRunning();
}

// ---- The flow transmitter's relay set points and logged data

class FlowTransmitterOutputs : public OutputAdjustWindow {
protected:
    FlowTransmitterOutputs()
    {
        RelaySetPointState::reset();
        DisplayUnitState::reset();
    }
    ~FlowTransmitterOutputs() override
    {
        RelaySetPointState::reset();
        DisplayUnitState::reset();
    }
};

// A row the program does not know for the unit (its definition hand-edited to a kind it has not)
// shows nothing of Read All and is written by none of the window's own rules (a switch's point in
// percent, its auto or manual bit with the relay modes after it, the flow transmitter's time set
// point): nothing is sent, the row shows no value and panel 1 says why. Each row is first read and
// written while it is known, so that the case is seen to reach its rule.
TEST_F(FlowTransmitterOutputs, ARowTheProgramDoesNotKnowShowsNothingAndIsWrittenByNoRule)
{
    const auto switchImage = [](sim::RegisterImage& i) {
        i.setValue(12, 1100);
        i.setValue(13, 100);
        i.setValue(35, 950);
        i.setValue(36, 1300);
        i.setValue(69, 0x10);  // Manual
    };
    const auto flowImage = [](sim::RegisterImage& i) {
        i.setValue(51, 0x0804);  // relay 1 "EN FLOW", relay 2 "TIME"
        i.setValue(37, 0x1859);
    };
    struct Case {
        const char* what;
        int32_t model;
        std::function<void(sim::RegisterImage&)> image;
        int row;
        std::function<void()> act;
        QList<int> knownRegisters;  // written while the row is known
    };
    const Case cases[] = {
        {"switch point in percent", 22, switchImage, 3, [&] { typeInto(3, "40", 0); }, {35}},
        {"auto or manual, then the relay modes", 22, switchImage, 2, [&] { choose(2, 0, 0); }, {69, 51}},
        {"time set point", 8, flowImage, 9, [&] { typeInto(9, "7:5", 7); }, {37}},
    };
    for (const Case& c : cases) {
        for (bool known : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (known ? ", known" : ", not known"));
            open(c.model, c.image);
            if (!known) {
                // The row's definition hand-edited; Read All again.
                params().gvParamTable.set(kOutputAdjustMenu, c.row, ParamColumn::Type, ParamCell(2));
                screen->cmdFunction_Click(0);
                settle();
            }
            EXPECT_EQ(text(c.row).isEmpty(), !known) << text(c.row).toStdString();
            line.sim.log().clear();
            status.clear();
            c.act();
            settle();
            QList<int> written;
            for (const auto& w : line.writes())
                if (!written.contains(w.first))
                    written.append(w.first);
            EXPECT_EQ(written, known ? c.knownRegisters : QList<int>{}) << wireText().toStdString();
            if (!known) {
                EXPECT_EQ(text(c.row), QString());
                EXPECT_EQ(colour(c.row), kRowFailed);
                EXPECT_TRUE(status.history(kPanelStatus).join('\n').contains("is not a row the program knows for this unit"))
                    << status.history(kPanelStatus).join('\n').toStdString();
            }
            expectIdleAndRunning();
        }
    }
}

TEST_F(FlowTransmitterOutputs, FlowAndTimeSetPointsAreRepairedAndTimesWrittenAsBcd)
{
    // Relay 1 "EN FLOW", relay 2 "TIME" with a minute beyond 59.
    open(8, [](sim::RegisterImage& i) {
        i.setValue(51, 0x0804);
        i.setValue(36, 9000);
        i.setValue(37, 0x1875);
    });
    EXPECT_TRUE(wireText().contains("01 06 00 25 18 59 52 3B")) << wireText().toStdString();
    EXPECT_EQ(text(9), "18:59");
    EXPECT_EQ(screen->labelWidget(9)->text(), "Rly2 SP1(h:m):");

    line.unit->image().setValue(35, 12000);
    line.sim.log().clear();
    screen->cboParameter_DblClick(7);
    EXPECT_EQ(line.wire(), (QStringList{"01 03 00 23 00 01 75 C0", "01 06 00 23 0F A0 7D 88"}));
    EXPECT_EQ(text(7), "40.00");

    line.sim.log().clear();
    typeInto(9, "7:5", 7);
    EXPECT_TRUE(wireText().contains("01 06 00 25 07 05 5A 32")) << wireText().toStdString();
    EXPECT_EQ(line.unit->image().value(37), 0x0705);
    // A refused time shows the one the unit now holds; nothing is sent.
    line.sim.log().clear();
    typeInto(9, "24:00", 7);
    EXPECT_TRUE(statusSaid("Rly2 SP1: Hour must be <= 23."));
    EXPECT_EQ(text(9), "7:5");
    EXPECT_TRUE(line.writes().isEmpty());
    expectIdleAndRunning();
}

TEST_F(FlowTransmitterOutputs, TemperatureAndTotaliserSetPointsAreSentOnlyWhenChanged)
{
    // Relay 1 "EN TEMP" (second set point 100.0 C, above anything typed here).
    open(8, [](sim::RegisterImage& i) {
        i.setValue(51, 0x0006);
        i.setValue(35, 2932);
        i.setValue(36, 3732);
    });
    EXPECT_EQ(text(7), "20.0");
    line.sim.log().clear();
    typeInto(7, "42,5", 8);
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{35, 0x0C55}}));
    EXPECT_TRUE(wireText().contains("01 06 00 23 0C 55 BD 3F")) << wireText().toStdString();
    line.sim.log().clear();
    typeInto(7, "42.5", 8);
    EXPECT_TRUE(line.writes().isEmpty());

    // Relay 1 "TOTALISER" in litres.
    SetTotalUnit(2);
    open(8, [](sim::RegisterImage& i) { i.setValue(51, 0x0009); });
    EXPECT_EQ(screen->labelWidget(7)->text(), "Rly1 SP1(L):");
    EXPECT_EQ(text(7), "1000.0000") << "1 m3 in the image";
    line.sim.log().clear();
    typeInto(7, "1500", 2);
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{2017, 0}, {2018, 0}, {2019, 0}, {2020, 15000}}));
    EXPECT_TRUE(wireText().contains("01 06 07 E4 3A 98 DB 83")) << wireText().toStdString();
    EXPECT_EQ(GetRelayValueText(), "1500");
    EXPECT_EQ(text(7), "1500.0000");
    expectIdleAndRunning();
}

// Where the locale writes "," as its decimal mark, the rows show "3,500": the set points are
// compared, and a refused totaliser entry shows the unit's value again, as the numbers the rows
// show, never as the digits before the ",". The user clicks into a row, types over it ("," typed
// becomes ".") and leaves it.
TEST_F(FlowTransmitterOutputs, RowsAreReadAsTheNumbersTheyShowUnderADecimalComma)
{
    struct LocaleBack {
        ~LocaleBack() { QLocale::setDefault(QLocale::c()); }
    } localeBack;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Types over row r and leaves it by a click into row `next`, or by Tab when next is -1.
    const auto enter = [this](int r, const QString& entry, int next) {
        clickInto(screen->valueBox(r));
        pressKey(Qt::Key_A, Qt::ControlModifier);
        typeKeys(entry);
        if (next < 0)
            pressKey(Qt::Key_Tab);
        else
            clickInto(screen->valueBox(next));
        settle();
    };

    // Relay 2 of a level transmitter: set points 3.000 and 4.000 (rows 9 and 10).
    open(0);
    struct Step {
        int row;
        QString entry;
        QList<QPair<int, int>> writes;
        QString status;  // said when not empty
        QString shown;   // the row's text afterwards, when not empty
    };
    const Step steps[] = {
        {9, QStringLiteral("3,5"), {{37, 3500}}, {}, QStringLiteral("3,500")},
        // Refused: the set point the unit holds, in the row's picture and the locale's mark.
        {10, QStringLiteral("3.2"), {}, QStringLiteral("Relay Set Point 2 must be >= Set Point 1."), QStringLiteral("4,000")},
        {10, QStringLiteral("3.9"), {{38, 3900}}, {}, QStringLiteral("3,900")},
        {9, QStringLiteral("3.95"), {{37, 3950}, {38, 3950}}, {}, QStringLiteral("3,950")},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "row " << s.row << ": " << s.entry.toStdString());
        line.sim.log().clear();
        status.clear();
        enter(s.row, s.entry, 7);
        EXPECT_EQ(line.writes(), s.writes) << wireText().toStdString();
        if (!s.status.isEmpty()) {
            EXPECT_TRUE(statusSaid(s.status));
        }
        if (!s.shown.isEmpty()) {
            EXPECT_EQ(text(s.row), s.shown);
        }
    }
    EXPECT_EQ(text(9), "3,950");
    EXPECT_EQ(line.unit->image().value(38), 3950);
    expectIdleAndRunning();

    // Relay 1 of the flow transmitter as "TOTALISER" in litres: 1000.5 L in the unit.
    SetTotalUnit(2);
    open(8, [](sim::RegisterImage& i) {
        i.setValue(51, 0x0009);
        i.setValue(2020, 10005);
    });
    ASSERT_EQ(text(7), "1000,5000");
    line.sim.log().clear();
    status.clear();
    enter(7, QStringLiteral("1.2.3"), -1);
    EXPECT_TRUE(statusSaid("Convert 1.2.3 to decimal value failed."));
    EXPECT_TRUE(line.writes().isEmpty()) << wireText().toStdString();
    EXPECT_EQ(text(7), "1000,5000") << "the set point the unit holds";
    expectIdleAndRunning();
}

TEST_F(FlowTransmitterOutputs, ViewLoggedDataShowsTheTickedBlocks)
{
    LoggedDataService service;
    // The lowest temperature 35.0 C at 23:07:09.
    open(8, [](sim::RegisterImage& i) {
        i.setValue(3000, 3082);
        i.setValue(3001, 0x0907);
        i.setValue(3002, 0x2303);
    });
    screen->logDataBox(0)->setChecked(true);
    screen->logDataBox(3)->setChecked(true);
    line.sim.log().clear();
    QTest::mouseClick(screen->viewLoggedDataButton(), Qt::LeftButton);
    frmStrevixLoggedData* window = frmStrevixLoggedData::loadedWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Logged Data");
    window->activateNow();
    QTableWidget* grid = window->grid();
    auto logReads = [this] { return line.readAddresses().count(RegLoggedData); };
    // The read timer runs on real time: wait for its first read to show.
    EXPECT_TRUE(QTest::qWaitFor([grid] { return !grid->item(1, 1)->text().isEmpty(); }, 60000));
    EXPECT_EQ(shell().gFormOpen[kLoggedDataWindow], kLoggedDataWindow);
    EXPECT_EQ(shell().ActiveFrmNo, kLoggedDataWindow);
    EXPECT_TRUE(line.wire().contains("01 03 0B B8 00 38 C6 19"));
    EXPECT_EQ(logReads(), 1);
    EXPECT_EQ(grid->rowCount(), 57);
    EXPECT_EQ(grid->columnCount(), 4);
    EXPECT_EQ(grid->item(1, 1)->text(), "35.0");
    EXPECT_EQ(grid->item(2, 1)->text(), "23:7:9");
    EXPECT_EQ(grid->item(5, 0)->text(), "Watch Dog");
    EXPECT_EQ(grid->columnSpan(5, 0), 4);
    EXPECT_TRUE(grid->item(5, 0)->font().bold());
    EXPECT_EQ(grid->item(6, 0)->text(), "Time 1(hh:mm:ss):");
    EXPECT_EQ(grid->item(15, 2)->text(), "Date 10(dd/mm/yy):");
    EXPECT_EQ(grid->item(6, 1)->text(), "8:30:15");

    // Later ticks read nothing until "Read Logged Data".
    window->logic().tmrRdLoggedData_Timer();
    EXPECT_EQ(logReads(), 1);
    QTest::mouseClick(window->readButton(), Qt::LeftButton);
    window->logic().tmrRdLoggedData_Timer();
    EXPECT_EQ(logReads(), 2);

    // The main window's closing service unloads it.
    FormServices::instance().unloadForm(kLoggedDataWindow);
    EXPECT_EQ(frmStrevixLoggedData::loadedWindow(), nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(shell().gFormOpen[kLoggedDataWindow], 0);
}


// ---- A list choice as a person makes it

// Relay 4 (row 5, "OFF") set to "EN" by the mouse or by the arrow keys on the focused box, then
// left by Tab, by Enter or by a click on "Read All Parameters": the mode reaches the unit before
// anything else happens (a click on the read button reads after the write, and shows what the
// unit holds: the new mode).
TEST_F(OutputAdjustWindow, AListChoiceIsWrittenWhenTheRowIsLeftHoweverItWasMadeAndLeft)
{
    enum class Pick { Mouse, ArrowKeys };
    for (Pick pick : {Pick::Mouse, Pick::ArrowKeys}) {
        for (LeaveBy leave : {LeaveBy::Tab, LeaveBy::Enter, LeaveBy::Click}) {
            SCOPED_TRACE(testing::Message() << "pick " << int(pick) << ", leave " << int(leave));
            open(0);
            ASSERT_EQ(text(5), "OFF");
            QComboBox* relay4 = screen->valueBox(5);
            line.sim.log().clear();
            if (pick == Pick::Mouse) {
                ASSERT_TRUE(chooseWithMouse(relay4, QStringLiteral("EN")));
            } else {
                relay4->setFocus(Qt::MouseFocusReason);
                settle();
                pressKey(Qt::Key_Down);  // FS
                pressKey(Qt::Key_Down);  // EN
                settle();
            }
            ASSERT_EQ(QApplication::focusWidget(), relay4);
            EXPECT_EQ(text(5), "EN");
            EXPECT_TRUE(line.writes().isEmpty()) << "nothing is written before the row is left";
            leaveRow(leave, screen->button(0));
            settle();
            EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{94, 2}})) << wireText().toStdString();
            EXPECT_EQ(line.unit->image().value(52) >> 8, 2) << "relay 4's byte of the packed modes";
            if (leave == LeaveBy::Click) {
                const QStringList wire = line.wire();
                ASSERT_FALSE(wire.isEmpty());
                EXPECT_TRUE(wire.first().startsWith("01 06 00 5E")) << "the write goes out before the read";
                EXPECT_TRUE(line.readAddresses().contains(44)) << "Read All ran after the write";
            }
            EXPECT_EQ(text(5), "EN");
            EXPECT_EQ(colour(5), kRowOk);
            // A read of the whole window shows what the unit now holds.
            screen->cmdFunction_Click(0);
            settle();
            EXPECT_EQ(text(5), "EN");
            expectIdleAndRunning();
        }
    }
}

// A refused entry keeps the focus in its row, and the click that left the row does not act.
TEST_F(OutputAdjustWindow, AClickThatLeavesARefusedEntryDoesNotAct)
{
    open(0);
    // Relay 2: 3.000 and 4.000; a second set point below the first is refused.
    QComboBox* sp2 = screen->valueBox(10);
    sp2->setFocus(Qt::MouseFocusReason);
    settle();
    sp2->lineEdit()->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2"));
    line.sim.log().clear();
    QTest::mouseClick(screen->button(0), Qt::LeftButton);
    settle();
    EXPECT_TRUE(statusSaid("Relay Set Point 2 must be >= Set Point 1."));
    EXPECT_TRUE(line.wire().isEmpty()) << "neither a write nor Read All: " << wireText().toStdString();
    EXPECT_EQ(QApplication::focusWidget(), sp2);
    expectIdleAndRunning();
}

// Relay 4 (OFF) set to "EN" by the mouse, or Relay 2's second set point typed below the first,
// then the row left for another window (whose button reads the unit) or by closing the window:
// the mode is written before the other window's read, which shows it; the refused set point
// says why and nothing is written.
TEST_F(OutputAdjustWindow, ARowLeftForAnotherWindowOrByClosingIsWrittenFirst)
{
    enum class Leave { OtherWindowsButton, Close };
    struct Case {
        Leave leave;
        bool refused;  // the set point below the first, else relay 4's mode
        QList<QPair<int, int>> writes;
    };
    const QList<Case> cases{
        {Leave::OtherWindowsButton, false, {{94, 2}}},
        {Leave::Close, false, {{94, 2}}},
        {Leave::Close, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "leave " << int(c.leave) << ", refused " << c.refused);
        open(0);
        ReadingWindow other(94);
        QApplication::setActiveWindow(screen.get());
        settle();
        if (c.refused) {
            QComboBox* sp2 = screen->valueBox(10);
            sp2->setFocus(Qt::MouseFocusReason);
            settle();
            pressKey(Qt::Key_A, Qt::ControlModifier);
            typeKeys(QStringLiteral("2"));
        } else {
            ASSERT_TRUE(chooseWithMouse(screen->valueBox(5), QStringLiteral("EN")));
        }
        line.sim.log().clear();
        if (c.leave == Leave::OtherWindowsButton) {
            other.click();
            settle();
            EXPECT_EQ(other.values, QList<int>({2})) << "the other window reads what was just written";
            EXPECT_EQ(text(5), "EN");
            EXPECT_EQ(colour(5), kRowOk);
        } else {
            screen->close();
            settle();
            EXPECT_FALSE(screen->isVisible());
        }
        EXPECT_EQ(line.writes(), c.writes) << wireText().toStdString();
        if (c.refused)
            EXPECT_TRUE(statusSaid("Relay Set Point 2 must be >= Set Point 1."));
        else
            EXPECT_EQ(line.unit->image().value(94), 2);
    }
}

// Relay 4 (OFF) set to "EN" by the mouse, the Info screen open beside Output Adjustment. The row
// is left by a press on the Info screen's "Read All Parameters" that comes before the window
// system moves the focus (no window manager), or by Tab while a read of the Info screen waits
// for the unit (a read the program started): the mode reaches the unit, before the Info read or
// once its exchange has ended, the row shows it written, and the Info read runs. Then Relay 4 is
// set back to "OFF" and left the same way. The Info screen, once activated, identifies the unit
// again on its read, which loads the model's parameter table afresh: Output Adjustment's rows no
// longer hold a value the unit confirmed, and "OFF" (register value 0, as the table's empty cell
// would read) is written all the same.
TEST_F(OutputAdjustWindow, ARowLeftAroundAnotherWindowsReadIsWritten)
{
    // The Info screen identifies the unit as the shell does.
    class IdentifiedUnit : public SetupShellHooks {
    public:
        int16_t readAmpModel(int32_t id) override { return Identification().readAmpModel(id); }
    };
    Installed<SetupShellHooks, IdentifiedUnit> hooks;
    enum class Leave { PressBeforeTheFocusChange, TabDuringTheRead };
    for (Leave leave : {Leave::PressBeforeTheFocusChange, Leave::TabDuringTheRead}) {
        open(0);
        ASSERT_EQ(text(5), "OFF");
        frmInfo info;
        info.show();
        settle();
        for (const auto& [entry, value] : {std::pair{QStringLiteral("EN"), 2}, std::pair{QStringLiteral("OFF"), 0}}) {
            SCOPED_TRACE(testing::Message() << "leave " << int(leave) << ", " << entry.toStdString());
            QApplication::setActiveWindow(screen.get());
            settle();
            ASSERT_TRUE(chooseWithMouse(screen->valueBox(5), entry));
            ASSERT_EQ(QApplication::focusWidget(), screen->valueBox(5));
            line.sim.log().clear();
            if (leave == Leave::PressBeforeTheFocusChange) {
                // The window system hands the focus to the Info screen once its read has begun.
                QTimer::singleShot(0, &info, [&info] { QApplication::setActiveWindow(&info); });
                QTest::mouseClick(info.button(0), Qt::LeftButton);
            } else {
                // Tab as the Info read's first request reaches the unit, its answer awaited.
                QObject during;
                bool tabbed = false;
                QObject::connect(&line.sim.log(), &sim::RequestLog::added, &during, [&tabbed](const sim::LogEntry&) {
                    if (!std::exchange(tabbed, true))
                        pressKey(Qt::Key_Tab);
                });
                info.cmdFunction_Click(0);
            }
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    return !line.writes().isEmpty() && screen->button(0)->isEnabled() && info.button(0)->isEnabled();
                },
                10000));
            settle();
            EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{94, value}})) << wireText().toStdString();
            EXPECT_EQ(line.unit->image().value(94), value);
            EXPECT_EQ(text(5), entry);
            // Written: green, or the colour of rows not read when the Info read's
            // identification came after the write (it marks the open screens' rows so).
            EXPECT_TRUE(colour(5) == kRowOk || colour(5) == kRowNotRead) << colour(5);
            // The Info read: the amplifier block from register 0.
            const QStringList wire = line.wire();
            const qsizetype infoRead = wire.indexOf(QStringLiteral("01 03 00 00 00 08 44 0C"));
            EXPECT_GE(infoRead, 0) << "the Info read ran: " << wireText().toStdString();
            const auto writeAt = std::find_if(wire.begin(), wire.end(),
                                              [](const QString& frame) { return frame.startsWith("01 06 00 5E"); });
            if (leave == Leave::PressBeforeTheFocusChange)
                EXPECT_EQ(writeAt, wire.begin()) << "the write goes out before the read";
            else
                EXPECT_NE(writeAt, wire.begin()) << "the Info read's exchange was under way when the row was left";
        }
        screen.reset();
    }
}
