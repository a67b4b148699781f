// The switch set-up window's row write end to end on a pty against the simulator's switch
// images: the percent rules, the refusals and limits, the raw values on the wire and the
// follow-ups of dependent rows.

#include "SwitchTestSupport.h"

#include "FakeScreen.h"

#include "core/CoreState.h"
#include "core/FormRegistry.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "faults.h"
#include "platform/ports/NetSocket.h"
#include "speedregister.h"
#include "tcpfrontend.h"

#include <QRegularExpression>

#include <functional>

using namespace vz;
using namespace vz::test;
using namespace vz::sw;

namespace {

class CorvWrite : public SwitchFixture {
protected:
    // The user types text into row n (or picks list entry `index`) and leaves the row.
    void type(int n, const QString& text)
    {
        line.sim.log().clear();
        row(n).setText(text);
        row(n).setTag(kTagChanged);
        logic->cboParameter_Validate(n);
    }
    void pick(int n, int index)
    {
        line.sim.log().clear();
        row(n).setListIndex(index);
        row(n).setTag(kTagChanged);
        logic->cboParameter_Validate(n);
    }
};

const QString kSpanRead = "01 03 00 0C 00 02 04 08";

}  // namespace

TEST_F(CorvWrite, RemoteSwitchPointAndManualMode)
{
    openSwitch(kRemote24);
    readAll();
    type(2, "40");
    const QStringList wire = line.wire();
    ASSERT_GE(wire.size(), 4);
    // (100 - 40) x 2500 / 100 = 1500, then rows 3 and 4 read again.
    EXPECT_EQ(wire[2], "01 06 01 A8 05 DC 0B 1F");
    const QStringList rereads{kSpanRead, "01 03 01 AC 00 05 44 14", "01 03 01 B3 00 01 74 11", kSpanRead,
                              "01 03 01 AC 00 05 44 14", "01 03 01 B4 00 01 C5 D0"};
    EXPECT_EQ(wire.mid(wire.size() - rereads.size()), rereads);
    EXPECT_EQ(image().value(424), 1500);
    EXPECT_EQ(row(2).Text(), "40.0");
    EXPECT_EQ(row(2).BackColor(), kRowOk);
    EXPECT_EQ(cell(2, ParamColumn::WorkingValue), 40);

    pick(1, 1);
    EXPECT_EQ(line.wire(), QStringList({"01 03 00 45 00 01 95 DF", "01 06 00 45 00 10 99 D3",
                                        "01 06 00 37 00 01 F9 C4"}));
    EXPECT_EQ(row(2).Text(), "N/A");
    EXPECT_FALSE(row(2).enabled);
    EXPECT_TRUE(row(3).enabled && row(4).enabled);
    EXPECT_EQ(StatusPanel(), "Changing of Mode was successful.");
}

// Model 26 in "Auto" derives a second point from the switch point and writes it to register 36:
// w = (v - 2) x 7.5 / 8 up to 10, 0.74 x v + 0.5 above 10 up to 50, 0.74 x v + 1 above 50
// (in single precision), then (100 - w) x span / 100 to the nearest whole number.
TEST_F(CorvWrite, Model26InAutoWritesTheDerivedPointToRegister36)
{
    openSwitch(kRemote26);
    readAll();
    ASSERT_EQ(cell(1, ParamColumn::WorkingValue), 0) << "Auto";
    const struct {
        const char* typed;
        int point;
    } cases[] = {
        {"10", 2312},  // 7.5
        {"11", 2284},  // 8.64
        {"50", 1562},  // 37.5
        {"60", 1365},  // 45.4
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        type(2, c.typed);
        const QStringList written = line.wire().filter(QRegularExpression("^01 06 00 24 "));
        ASSERT_EQ(written.size(), 1) << line.wire().join(" | ").toStdString();
        EXPECT_EQ(written.first().mid(12, 5).remove(' ').toInt(nullptr, 16), c.point);
        EXPECT_EQ(image().value(36), c.point);
    }
}

TEST_F(CorvWrite, SmartSwitchOnPointChecksRegister61AndWritesBelowProbeCal)
{
    openSwitch(kSmart24);
    readAll();
    row(1).enabled = true;
    pick(1, 1);
    ASSERT_TRUE(row(3).enabled);
    type(3, "5");
    EXPECT_EQ(line.wire().mid(0, 4), QStringList({kSpanRead, "01 03 00 1C 00 05 44 0F", "01 03 00 3D 00 01 15 C6",
                                        "01 06 00 23 04 33 3A D5"}));
    EXPECT_EQ(row(3).Text(), "5.0");
    EXPECT_EQ(row(3).BackColor(), kRowOk);
    EXPECT_NE(row(3).BackColor(), 0x00FFFF00u);
}

TEST_F(CorvWrite, RefusalsAndLimitsSendNothing)
{
    struct Case {
        SwitchUnit unit;
        int row;
        QString typed;
        const char* status;
        const char* shown;  // what the row shows afterwards
    };
    const Case cases[] = {
        // Above row 11 (48.00 on the smart unit); register 61 is still read.
        {kRemote24, 2, "150", "SwPoint must be >= 0 and <= 100.", "70.0"},
        // The remote unit's raw limits are 0 to the span: 100 - (-0) is inside, -5 is not.
        {kRemote24, 3, "-5", "Sw On must be >= 0 and <= 100.", "62.0"},
        {kRemote24, 5, "5000", "ClnGnHi must be >= 22 and <= 100.", "80.0"},
    };
    for (const Case& c : cases) {
        view = FakeCorvView();
        openSwitch(c.unit);
        readAll();
        row(c.row).enabled = true;
        type(c.row, c.typed);
        EXPECT_EQ(StatusPanel(), c.status) << c.row;
        for (const QString& r : line.wire())
            EXPECT_FALSE(r.startsWith("01 06")) << c.row << " " << r.toStdString();
        EXPECT_EQ(row(c.row).Text(), c.shown) << c.row;
    }

    // A smart unit's pot rows are read back, never written.
    view = FakeCorvView();
    openSwitch(kSmart24);
    readAll();
    row(5).enabled = true;
    type(5, "9");
    EXPECT_EQ(StatusPanel(), "You can adjust Delay via pot only.");
    EXPECT_EQ(row(5).Text(), "5.0");
    EXPECT_EQ(line.wire(), QStringList({"01 03 00 10 00 01 85 CF"}));
}

TEST_F(CorvWrite, SilentUnitTurnsTheRowRedAndKeepsTheTypedText)
{
    openSwitch(kRemote24);
    readAll();
    line.sim.faults().add(sim::Fault::silence().onFunction(6));
    type(24, "130");
    EXPECT_EQ(row(24).BackColor(), kRowFailed);
    EXPECT_EQ(row(24).Text(), "130");
    EXPECT_EQ(StatusPanel(), "Changing of Hysteresis failed.");
    pick(1, 1);
    EXPECT_EQ(row(1).ListIndex(), 0);
    EXPECT_EQ(row(1).BackColor(), kRowFailed);
    EXPECT_EQ(StatusPanel(), "Changing of Mode for Sensor failed.");
}

TEST_F(CorvWrite, WriteAllWritesEveryEnabledRowUpTo21AndNoDisabledOne)
{
    openSwitch(kRemote24);
    readAll();
    line.sim.log().clear();
    logic->cmdFunction_Click(1);
    QList<int> written;
    for (const QString& r : line.wire())
        if (r.startsWith("01 06"))
            written << r.mid(6, 5).remove(' ').toInt(nullptr, 16);
    for (int n = 0; n <= 34; ++n) {
        const int reg = int(cell(n, ParamColumn::AddressDecNew));
        if ((!row(n).enabled || n > 21) && n != 1) {
            EXPECT_FALSE(written.contains(reg)) << n;
        }
    }
    EXPECT_FALSE(written.isEmpty());
    EXPECT_FALSE(logic->busy());
}

TEST_F(CorvWrite, CommSpeedSetsTheReplyTimeOutChoice)
{
    openSwitch(kRemote24);
    readAll();
    for (auto [index, choice] : {std::pair{0, 3}, std::pair{1, 1}, std::pair{5, 0}}) {
        pick(14, index);
        EXPECT_EQ(core().gbyResponseTime, choice) << index;
    }
}

TEST_F(CorvWrite, OpModeAndSensitivityReachTheOpenFactoryAndTxSetupScreens)
{
    QStringList events;
    FakeScreen factory{16, QStringLiteral("Factory")};
    FakeScreen tx{20, QStringLiteral("TxSetup")};
    factory.events = &events;
    tx.events = &events;
    factory.row(15).drop = kDropButtonFocus;
    factory.row(15).list = QStringList{"Remote", "Master/Slave"};
    factory.row(15).index = 0;
    FormRegistry::instance().registerForm(FormId::Factory, &factory);
    FormRegistry::instance().registerForm(FormId::TxSetup, &tx);
    shell().gFormOpen[2] = 2;
    shell().gFormOpen[4] = 4;
    openSwitch(kRemote24);
    readAll();

    pick(13, 2);  // "Slave": probe type 1
    EXPECT_EQ(image().value(471), 1);
    EXPECT_EQ(factory.row(15).ListIndex(), 1);
    pick(13, 0);  // "Remote": probe type 0
    EXPECT_EQ(factory.row(15).ListIndex(), 0);
    EXPECT_TRUE(events.isEmpty());

    // Row 29 as Sensitivity, then as HiSpan (written to register 13): the Tx Setup screen is
    // read again after each, the Factory screen never.
    pick(27, 3);  // "Switch"
    ASSERT_EQ(lab(29).caption, "Sensitivity(%):");
    type(29, "50");
    EXPECT_EQ(image().value(481), 128);  // 255 - 50 x 2.55, halves to even
    EXPECT_EQ(events, QStringList{"TxSetup cmdFunction_Click 0"});
    pick(27, 4);  // "Density"
    ASSERT_EQ(lab(29).caption, "HiSpan(%):");
    events.clear();
    type(29, "25");
    EXPECT_EQ(image().value(13), 2250);  // 3000 - 3000 x 25 / 100
    EXPECT_EQ(events, QStringList{"TxSetup cmdFunction_Click 0"});

    // Closed screens are left alone.
    shell().gFormOpen = {};
    events.clear();
    type(29, "30");
    pick(13, 1);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(factory.row(15).ListIndex(), 0);
    FormRegistry::instance().unregisterForm(FormId::Factory, &factory);
    FormRegistry::instance().unregisterForm(FormId::TxSetup, &tx);
}

TEST_F(CorvWrite, CommSpeedMovesTheSerialPortOnlyAndTheUnitAnswersAtTheNewSpeed)
{
    openSwitch(kRemote24);
    // The unit talks at 19200 and, once its speed byte is written, at the new speed only.
    line.pty.setLineSpeed(19200);
    line.unit->addBehaviour<sim::SpeedRegisterBehaviour>(quint16(81), [this](int baud) { line.pty.setLineSpeed(baud); });
    ASSERT_TRUE(line.port.setSettings("19200,E,8,1"));
    readAll();
    pick(14, 2);  // "9600"
    EXPECT_EQ(line.writes().value(0), (QPair<int, int>{81, 2}));
    EXPECT_EQ(StatusPanel(), "Changing of Comm Speed was successful.");
    EXPECT_EQ(line.port.settings(), "9600,E,8,1") << "the parity is kept";
    EXPECT_EQ(shell().gsCommSettings, "9600,E,8,1");
    EXPECT_EQ(core().gbyResponseTime, 0);
    EXPECT_EQ(core().glReplyTimeout, 20);
    // The next read reaches the unit at 9600.
    line.sim.log().clear();
    logic->cmdFunction_Click(0);
    EXPECT_EQ(StatusPanel(), "Reading of data was successful.");
    EXPECT_EQ(row(14).Text(), "9600");
    EXPECT_TRUE(line.sim.log().ofKind(sim::LogEntry::Kind::Discarded).isEmpty());

    // "1200" makes the reply time-out 300 ms at once.
    pick(14, 0);
    EXPECT_EQ(line.port.settings(), "1200,E,8,1");
    EXPECT_EQ(core().glReplyTimeout, 300);

    // Over TCP the unit's speed changes on the far side of the link: the PC's port stays.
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
    core().Winsock1 = &socket;
    shell().gbyCommType = 2;
    line.pty.setLineSpeed(0);
    pick(14, 4);  // "38400"
    EXPECT_EQ(StatusPanel(), "Changing of Comm Speed was successful.");
    EXPECT_EQ(image().value(81), 4);
    EXPECT_EQ(line.port.settings(), "1200,E,8,1");
    EXPECT_EQ(core().gbyResponseTime, 0);
    core().Winsock1 = nullptr;
}

// "Write All Parameters" with the delay-on row emptied: the empty row is not sent as 0; it shows
// the unit's value again, and the other rows are written as before.
TEST_F(CorvWrite, WriteAllPassesOverAnEmptiedRow)
{
    openSwitch(kRemote24);
    readAll();
    ASSERT_EQ(row(6).Text(), "5.00");
    const int delayRegister = int(cell(6, ParamColumn::AddressDecNew));
    row(6).setText(QString());
    line.sim.log().clear();
    logic->cmdFunction_Click(1);
    QList<int> written;
    for (const QString& r : line.wire())
        if (r.startsWith("01 06"))
            written << r.mid(6, 5).remove(' ').toInt(nullptr, 16);
    EXPECT_FALSE(written.contains(delayRegister)) << delayRegister;
    EXPECT_TRUE(written.contains(int(cell(7, ParamColumn::AddressDecNew))));
    EXPECT_EQ(row(6).Text(), "5.00");
    EXPECT_EQ(cell(6, ParamColumn::WorkingValue), 281);
    EXPECT_FALSE(logic->busy());
}

// A row the program does not know for the unit (its definition hand-edited to a kind it has not)
// shows nothing of Read All and is written by none of the window's rules (a switch point, the
// auto or manual bit with the relay mode after it, a delay, the operating mode with the probe
// type after it): nothing
// is sent, the row shows no value and panel 1 says why. Each row is first read and written while
// it is known, so that the case is seen to reach its rule.
TEST_F(CorvWrite, ARowTheProgramDoesNotKnowShowsNothingAndIsWrittenByNoRule)
{
    struct Case {
        const char* what;
        int row;
        std::function<void()> act;
        QList<int> knownRegisters;  // written while the row is known; empty: any
    };
    const Case cases[] = {
        {"switch point", 2, [&] { type(2, "40"); }, {424}},
        {"auto or manual, then the relay mode", 1, [&] { pick(1, 1); }, {69, 55}},
        {"delay", 6, [&] { type(6, "4"); }, {}},
        {"operating mode and probe type", 13, [&] { pick(13, 1); }, {}},
    };
    for (const Case& c : cases) {
        for (bool known : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (known ? ", known" : ", not known"));
            openSwitch(kRemote24);
            if (!known)
                params().gvParamTable.set(0, c.row, ParamColumn::Type, ParamCell(2));
            readAll();
            EXPECT_EQ(row(c.row).Text().isEmpty(), !known) << row(c.row).Text().toStdString();
            line.sim.log().clear();
            c.act();
            QList<int> written;
            for (const auto& w : line.writes())
                if (!written.contains(w.first))
                    written.append(w.first);
            if (!known) {
                EXPECT_EQ(written, QList<int>{});
                EXPECT_EQ(row(c.row).Text(), QString());
                EXPECT_TRUE(StatusPanel().contains("is not a row the program knows for this unit"))
                    << StatusPanel().toStdString();
            } else if (c.knownRegisters.isEmpty()) {
                EXPECT_FALSE(written.isEmpty());
            } else {
                EXPECT_EQ(written, c.knownRegisters);
            }
        }
    }
}
