// What the user typed reaches the row he typed it in, on a slow unit, over real time: the Quick
// Start window offscreen, the real transport (serial pty, Modbus TCP, HART) and the simulator
// answering every write after a share of the reply wait, on either side of it and beyond. The
// user types Low Level and goes on at once, a key every 20 to 60 ms, as a quick typist does:
// a correction by Shift+Tab, Tab on to Hi Level, Enter, a click on Hi Level. Every row holds what
// was typed in it, the unit what its row shows (or the row shows no value: not known), and no
// register is written that was not typed in.

#include "QuickStartFixture.h"
#include "ScreenRowInput.h"
#include "WindowInput.h"
#include "core/Exchange.h"
#include "core/Frames.h"
#include "platform/ports/NetSocket.h"
#include "platform/system/Waiter.h"
#include "screens/quickstart_output/frmQuickStart.h"
#include "tcpfrontend.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

using namespace vz;
using namespace vz::test;
using vz::sim::Fault;

// A namespace of its own: the test programs compile their sources in batches.
namespace slow_unit {

enum class Transport { Pty, Tcp, Hart };
enum class Typing { CorrectionByShiftTab, TabOn, Enter, ClickOnAnotherRow };

const char* name(Transport t)
{
    return t == Transport::Pty ? "Pty" : t == Transport::Tcp ? "Tcp" : "Hart";
}

const char* name(Typing t)
{
    switch (t) {
    case Typing::CorrectionByShiftTab: return "CorrectionByShiftTab";
    case Typing::TabOn: return "TabOn";
    case Typing::Enter: return "Enter";
    case Typing::ClickOnAnotherRow: return "ClickOnAnotherRow";
    }
    return "";
}

// One act of the typist: a key, or a click on a row.
struct Act {
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    int clickRow = -1;
};

QList<Act> Typed(const char* text)
{
    QList<Act> acts;
    for (const char* c = text; *c; ++c)
        acts.append(Act{*c == '.' ? Qt::Key_Period : Qt::Key(Qt::Key_0 + (*c - '0'))});
    return acts;
}

const Act kTab{Qt::Key_Tab};
const Act kBackTab{Qt::Key_Backtab, Qt::ShiftModifier};
const Act kEnter{Qt::Key_Return};
const Act kSelectAll{Qt::Key_A, Qt::ControlModifier};

constexpr int kLow = 12;  // Low Level's register, row 0
constexpr int kHigh = 13; // Hi Level's register, row 1

// What the user does after clicking into Low Level, and what each register must end with
// (absent: never written).
struct Script {
    QList<Act> acts;
    std::map<int, int> typed;
};

Script ScriptFor(Typing t)
{
    const QList<Act> low = QList<Act>{kSelectAll} + Typed("5.2");
    switch (t) {
    case Typing::CorrectionByShiftTab:
        return {low + QList<Act>{kTab, kBackTab, kSelectAll} + Typed("5.3") + QList<Act>{kTab}, {{kLow, 5300}}};
    case Typing::TabOn:
        return {low + QList<Act>{kTab, kSelectAll} + Typed("0.7") + QList<Act>{kTab}, {{kLow, 5200}, {kHigh, 700}}};
    case Typing::Enter:
        return {low + QList<Act>{kEnter, kSelectAll} + Typed("0.7") + QList<Act>{kEnter}, {{kLow, 5200}, {kHigh, 700}}};
    case Typing::ClickOnAnotherRow:
        return {low + QList<Act>{Act{Qt::Key_unknown, Qt::NoModifier, 1}, kSelectAll} + Typed("0.7") + QList<Act>{kTab},
                {{kLow, 5200}, {kHigh, 700}}};
    }
    return {};
}

struct Row {
    Transport transport;
    Typing typing;
};

void PrintTo(const Row& r, std::ostream* os)
{
    *os << name(r.transport) << ", " << name(r.typing);
}

class QuickStartSlowUnit : public QuickStartFixture, public ::testing::WithParamInterface<Row> {
protected:
    QuickStartSlowUnit()
        : virtualClock_(Clock::setInstance(nullptr))  // real time: the unit's delays are real
    {
    }
    ~QuickStartSlowUnit() override
    {
        screen.reset();
        core().MSComm1 = nullptr;
        core().Winsock1 = nullptr;
        hartPort.close();
        socket.close();
        Clock::setInstance(virtualClock_);
    }

    void open(Transport t)
    {
        defineModel0Rows();
        shell().identity.SoftVersion = 580;
        shell().identity.ModelCode = 0;
        image = quickStartImage(580);
        QString error;
        switch (t) {
        case Transport::Pty:
            unit = &openUnit(image);
            break;
        case Transport::Tcp: {
            unit = &addUnit();
            ASSERT_TRUE(tcp.listen(0, &error)) << error.toStdString();
            socket.setProtocol(NetSocket::Tcp);
            socket.setRemoteHost(QStringLiteral("127.0.0.1"));
            socket.setRemotePort(tcp.port());
            ASSERT_TRUE(socket.connectToPeer());
            ASSERT_TRUE(waitUntil(3000, [&] { return socket.state() == NetSocket::Connected; },
                                  {WakeOn(&socket, &NetSocket::connected)}));
            core().Winsock1 = &socket;
            shell().gbyCommType = 2;
            shell().connected = true;
            break;
        }
        case Transport::Hart: {
            unit = &addUnit();
            ASSERT_TRUE(hart.open(&error, line.devices.filePath(QStringLiteral("ttyVZhart")))) << error.toStdString();
            hartPort.setPortName(hart.linkPath());
            ASSERT_TRUE(hartPort.setSettings(QStringLiteral("1200,O,8,1")));
            ASSERT_TRUE(hartPort.open());
            core().MSComm1 = &hartPort;
            shell().gbyCommType = 4;
            shell().connected = true;
            break;
        }
        }
        core().glReplyTimeout = 300;
        screen = std::make_unique<frmQuickStart>();
        screen->show();
        QApplication::setActiveWindow(screen.get());
        settleScreen();
        screen->activate();
        settleScreen();
    }
    sim::CommandRegisterBehaviour& addUnit()
    {
        sim::SimUnit* u = line.sim.bus().addUnit(1, image);
        simUnit = u;
        return u->addBehaviour<sim::CommandRegisterBehaviour>(*u);
    }
    sim::RegisterImage& held() { return simUnit ? simUnit->image() : line.unit->image(); }

    // The whole reply wait of a write: its request's line time and the reply wait.
    static int writeWaitMs()
    {
        const QString settings = core().MSComm1 ? core().MSComm1->settings() : QString();
        const int requestBytes = shell().gbyCommType == 4 ? 14 : 8;
        return RequestWireMs(shell().gbyCommType, settings, requestBytes) + ReplyWaitMs(shell().gbyCommType, settings, 8);
    }

    // Waits until no exchange has been on the line for quietMs.
    static void waitQuiet(int quietMs)
    {
        QElapsedTimer quiet;
        quiet.start();
        QElapsedTimer limit;
        limit.start();
        while (quiet.elapsed() < quietMs && limit.elapsed() < 30000) {
            QTest::qWait(20);
            if (IsExchangeBusy())
                quiet.restart();
        }
    }

    // The user's acts, each at its own time, sent where the window system sends it: keys to the
    // widget that has the focus when they come, a click to the row clicked.
    void play(const QList<Act>& acts)
    {
        const int gaps[] = {40, 60, 20, 50, 30};
        qsizetype next = 0;
        QTimer typist;
        typist.setSingleShot(true);
        QObject::connect(&typist, &QTimer::timeout, [&] {
            const Act& a = acts[next++];
            if (a.clickRow >= 0) {
                QTest::mouseClick(screen->valueBox(a.clickRow)->lineEdit(), Qt::LeftButton);
            } else if (QWidget* focus = QApplication::focusWidget()) {
                QTest::keyClick(focus, a.key, a.modifiers);
            }
            if (next < acts.size())
                typist.start(gaps[next % std::size(gaps)]);
        });
        typist.start(0);
        QElapsedTimer limit;
        limit.start();
        while (next < acts.size() && limit.elapsed() < 30000)
            QTest::qWait(5);
    }

    // One row of the table: the unit answering writes after `share` x their wait; the faults
    // found.
    QStringList run(Typing typing, double share)
    {
        // The unit and the rows as read, and no write delayed for the read.
        line.sim.faults().clear();
        held().setValue(kLow, 1234);
        held().setValue(kHigh, 500);
        screen->button(0)->click();
        waitQuiet(300);
        const int delay = int(std::lround(share * writeWaitMs()));
        line.sim.faults().add(Fault::delay(delay).onFunction(6));
        line.sim.log().clear();

        const Script script = ScriptFor(typing);
        QApplication::setActiveWindow(screen.get());
        clickInto(screen->valueBox(0)->lineEdit());
        play(script.acts);
        // Every write done and every reply the unit owed come.
        waitQuiet(2 * delay + 600);

        QStringList found;
        std::map<int, QList<int>> written;
        for (const sim::LogEntry& e : line.sim.log().requests()) {
            if (e.pdu.size() >= 5 && uint8_t(e.pdu[0]) == 6)
                written[MakeWord(uint8_t(e.pdu[1]), uint8_t(e.pdu[2]))].append(MakeWord(uint8_t(e.pdu[3]), uint8_t(e.pdu[4])));
        }
        for (const auto& [reg, values] : written) {
            if (!script.typed.count(reg)) {
                QStringList v;
                for (int x : values)
                    v << QString::number(x);
                found << QStringLiteral("register %1 written (%2), not typed in").arg(reg).arg(v.join(", "));
            }
        }
        for (const auto& [reg, value] : script.typed) {
            if (held().value(quint16(reg)) != value)
                found << QStringLiteral("the unit holds %1 in register %2; %3 was typed").arg(held().value(quint16(reg))).arg(reg).arg(value);
        }
        for (const auto& [row, reg] : {std::pair{0, kLow}, std::pair{1, kHigh}}) {
            const QString shown = screen->valueBox(row)->currentText();
            const QString unitValue = QString::number(held().value(quint16(reg)) / 1000.0, 'f', 3);
            if (!shown.isEmpty() && shown != unitValue)
                found << QStringLiteral("row %1 shows %2; the unit holds %3").arg(row).arg(shown, unitValue);
        }
        return found;
    }

    Clock* virtualClock_;
    std::unique_ptr<frmQuickStart> screen;
    sim::RegisterImage image;
    sim::SimUnit* simUnit = nullptr;
    sim::CommandRegisterBehaviour* unit = nullptr;
    sim::TcpFrontEnd tcp{line.sim};
    sim::PtyFrontEnd hart{line.sim, sim::SerialProtocol::Hart};
    CommPort hartPort;
    NetSocket socket;
};

TEST_P(QuickStartSlowUnit, EveryRowHoldsWhatWasTypedInItAndTheUnitWhatItsRowShows)
{
    const Row r = GetParam();
    ASSERT_NO_FATAL_FAILURE(open(r.transport));
    for (const double share : {0.5, 0.9, 1.0, 1.5, 2.2, 3.0}) {
        const QStringList found = run(r.typing, share);
        EXPECT_TRUE(found.isEmpty()) << name(r.transport) << ", " << name(r.typing) << ", writes answered at " << share
                                     << " x their wait:\n  " << found.join("\n  ").toStdString() << "\n  wire: "
                                     << line.wire().join(" | ").toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    DelayTransportTyping, QuickStartSlowUnit,
    ::testing::Values(Row{Transport::Pty, Typing::CorrectionByShiftTab}, Row{Transport::Pty, Typing::TabOn},
                      Row{Transport::Pty, Typing::Enter}, Row{Transport::Pty, Typing::ClickOnAnotherRow},
                      Row{Transport::Tcp, Typing::CorrectionByShiftTab}, Row{Transport::Tcp, Typing::TabOn},
                      Row{Transport::Tcp, Typing::Enter}, Row{Transport::Tcp, Typing::ClickOnAnotherRow},
                      Row{Transport::Hart, Typing::CorrectionByShiftTab}, Row{Transport::Hart, Typing::TabOn},
                      Row{Transport::Hart, Typing::Enter}, Row{Transport::Hart, Typing::ClickOnAnotherRow}),
    [](const ::testing::TestParamInfo<Row>& p) {
        return std::string(name(p.param.transport)) + "_" + name(p.param.typing);
    });

}  // namespace slow_unit
