// One request on the line at a time, each waited for, over real time: the real exchange and the
// real waits (no virtual clock) against the simulator on a pty, Modbus TCP and Modbus UDP, with
// the unit answering a read at shares of the reply time-out on either side of it, while timer
// reads and a posted write nest inside the waits.
//
// Every request the unit saw must have come after the previous request's reply or after that
// request's whole time-out; each try goes out once; every read and write is reported as the
// unit answered it, with the value of the register it asked for.

#include "ExchangeTestSupport.h"
#include "core/Exchange.h"
#include "core/Frames.h"
#include "core/RegisterAccess.h"
#include "core/Timing.h"
#include "platform/ports/CommPort.h"
#include "platform/input/LineBusy.h"
#include "platform/ports/NetSocket.h"
#include "platform/system/Waiter.h"
#include "ptyfrontend.h"
#include "simulator.h"
#include "tcpfrontend.h"
#include "udpfrontend.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>

using namespace vz;
using vz::sim::Fault;
using vz::sim::LogEntry;

namespace {

constexpr int kTimeoutMs = 100;  // the reply time-out the test runs with
constexpr int kSlowRegister = 100;
constexpr int kOtherRegister = 101;
constexpr int kWriteRegister = 20;

enum class Transport { Serial, Tcp, Udp };
enum class Nesting { TickThenPostedWrite, CloseWhileBusy, TwoTimers };

const char* name(Transport t)
{
    return t == Transport::Serial ? "serial pty" : t == Transport::Tcp ? "Modbus TCP" : "Modbus UDP";
}

const char* name(Nesting n)
{
    switch (n) {
    case Nesting::TickThenPostedWrite: return "a tick's read, then a posted write";
    case Nesting::CloseWhileBusy: return "a window closed while the line is busy";
    case Nesting::TwoTimers: return "two timers' reads";
    }
    return "";
}

// What the program saw of one read or write.
struct Outcome {
    int reg = 0;
    bool ok = false;
    int value = -1;  // the register's value in the reply
};

// A window that polls with a timer: each tick reads its register when the line is free (a tick
// that finds an exchange in flight skips, as the program's windows do).
class PollingWindow : public QObject {
public:
    PollingWindow(int reg, int intervalMs, QList<Outcome>& outcomes)
        : reg_(reg)
        , outcomes_(outcomes)
    {
        tick_.setInterval(intervalMs);
        connect(&tick_, &ClockTimer::timeout, this, [this] {
            if (IsExchangeBusy())
                return;
            if (beforeRead)
                beforeRead(ticks);
            // The window may be closed and gone during the read's waits, as a real one may.
            QPointer<PollingWindow> self(this);
            QList<Outcome>& seen = outcomes_;
            Outcome o{reg_};
            o.ok = ReadRegistersRetry(1, o.reg, 1, 3, GetRetryWait());
            if (o.ok)
                o.value = MakeWord(core().gbyRxBuf[3], core().gbyRxBuf[4]);
            seen.append(o);
            if (self)
                ++ticks;
        });
        tick_.start();
    }
    void stop() { tick_.stop(); }
    int ticks = 0;
    std::function<void(int)> beforeRead;  // runs before each tick's read, with the ticks so far

private:
    int reg_;
    QList<Outcome>& outcomes_;
    ClockTimer tick_;
};

// A row's write posted from inside another exchange's wait (a field left by Tab while a tick's
// read waits): it runs when the line is free, as a field's check does.
void PostWrite(QObject* context, int value, QList<Outcome>& outcomes, bool& done)
{
    // The attempt holds itself only weakly: the queued call and the line-free call that are owed
    // keep it, and it goes with the last of them.
    auto attempt = std::make_shared<std::function<void()>>();
    std::weak_ptr<std::function<void()>> self = attempt;
    *attempt = [=, &outcomes, &done] {
        if (done)
            return;
        if (LineBusy()) {
            if (auto again = self.lock())
                WhenLineFree(context, [&done] { return !done; }, [again] { (*again)(); });
            return;
        }
        done = true;
        Outcome o{kWriteRegister};
        o.ok = WriteRegisterRetry(1, kWriteRegister, value, 3, GetRetryWait());
        if (o.ok)
            o.value = MakeWord(core().gbyRxBuf[4], core().gbyRxBuf[5]);
        outcomes.append(o);
    };
    QMetaObject::invokeMethod(context, [attempt] { (*attempt)(); }, Qt::QueuedConnection);
}

// Waits with events running until cond holds, looking every few milliseconds (the conditions
// here change in handlers that no signal announces); at most limitMs.
bool waitFor(int limitMs, const std::function<bool()>& cond)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!cond()) {
        if (elapsed.elapsed() > limitMs)
            return false;
        WaitMs(2);
    }
    return true;
}

class TimedLine : public test::CoreFixture {
protected:
    TimedLine()
    {
        sim::RegisterImage image;
        image.setValue(kSlowRegister, 10);
        image.setValue(kOtherRegister, 20);
        image.setValue(kWriteRegister, 7);
        unit = sim.bus().addUnit(1, image);
        core().glReplyTimeout = kTimeoutMs;
        shell().connected = true;
    }
    ~TimedLine() override
    {
        core().MSComm1 = nullptr;
        core().Winsock1 = nullptr;
        port.close();
    }

    void open(Transport t)
    {
        QString error;
        switch (t) {
        case Transport::Serial: {
            ASSERT_TRUE(pty.open(&error, devices.filePath(QStringLiteral("ttyVZtimed")))) << error.toStdString();
            port.setPortName(pty.linkPath());
            ASSERT_TRUE(port.setSettings(QStringLiteral("19200,N,8,1")));
            ASSERT_TRUE(port.open());
            core().MSComm1 = &port;
            shell().gbyCommType = 0;
            break;
        }
        case Transport::Tcp:
        case Transport::Udp: {
            const bool tcpPath = t == Transport::Tcp;
            if (tcpPath)
                ASSERT_TRUE(tcp.listen(0, &error)) << error.toStdString();
            else
                ASSERT_TRUE(udp.bind(0, &error)) << error.toStdString();
            socket.setProtocol(tcpPath ? NetSocket::Tcp : NetSocket::Udp);
            socket.setRemoteHost(QStringLiteral("127.0.0.1"));
            socket.setRemotePort(tcpPath ? tcp.port() : udp.port());
            ASSERT_TRUE(socket.connectToPeer());
            ASSERT_TRUE(waitUntil(3000, [&] { return socket.state() == NetSocket::Connected; },
                                  {WakeOn(&socket, &NetSocket::connected)}));
            core().Winsock1 = &socket;
            shell().gbyCommType = tcpPath ? 2 : 3;
            break;
        }
        }
    }

    // The whole reply wait of a request expecting replyBytes, counted from when it reached the
    // unit: the request's own line time, then the reply wait.
    int timeoutOf(int replyBytes) const
    {
        const QString settings = core().MSComm1 ? core().MSComm1->settings() : QString();
        return RequestWireMs(shell().gbyCommType, settings, 8) + ReplyWaitMs(shell().gbyCommType, settings, int16_t(replyBytes));
    }

    // Runs one nesting with the slow register's reads answered at share x its time-out; returns
    // what the program saw.
    QList<Outcome> run(Nesting nesting, double share)
    {
        sim.faults().clear();
        sim.log().clear();
        const int delay = int(std::lround(share * timeoutOf(7)));
        sim.faults().add(Fault::delay(delay).at(kSlowRegister).onFunction(3));
        QList<Outcome> outcomes;
        const int interval = 50;
        switch (nesting) {
        case Nesting::TickThenPostedWrite: {
            PollingWindow window(kSlowRegister, interval, outcomes);
            bool written = false;
            const int value = ++writeValue_;
            // The write is posted inside the third tick's read, halfway through its wait.
            window.beforeRead = [&](int ticks) {
                if (ticks == 2)
                    QTimer::singleShot(delay / 2, &window, [&] { PostWrite(&window, value, outcomes, written); });
            };
            EXPECT_TRUE(waitFor(8000, [&] { return written && window.ticks >= 5; }));
            window.stop();
            break;
        }
        case Nesting::CloseWhileBusy: {
            auto* window = new PollingWindow(kSlowRegister, interval, outcomes);
            QPointer<PollingWindow> alive(window);
            bool written = false;
            const int value = ++writeValue_;
            // Closed inside the third tick's read: its timer stops, its changed row is written
            // once the line is free, and the window goes.
            window->beforeRead = [&, window](int ticks) {
                if (ticks != 2)
                    return;
                QTimer::singleShot(delay / 2, window, [&, window] {
                    window->stop();
                    PostWrite(window, value, outcomes, written);
                    WhenLineFree(window, [] { return true; }, [window, &written] {
                        if (written)
                            window->deleteLater();
                    });
                });
            };
            EXPECT_TRUE(waitFor(8000, [&] { return alive.isNull(); })) << "the closed window went";
            delete alive.data();  // one that did not go takes its handlers with it
            // The line is used at once afterwards, as the next window's first read does.
            Outcome o{kOtherRegister};
            o.ok = ReadRegisters(1, kOtherRegister, 1);
            if (o.ok)
                o.value = MakeWord(core().gbyRxBuf[3], core().gbyRxBuf[4]);
            outcomes.append(o);
            break;
        }
        case Nesting::TwoTimers: {
            PollingWindow slow(kSlowRegister, interval, outcomes);
            PollingWindow other(kOtherRegister, 70, outcomes);
            WaitMs(1500);
            slow.stop();
            other.stop();
            break;
        }
        }
        // Replies still owed arrive and are served before the next row.
        WaitMs(2 * delay + 250);
        return outcomes;
    }

    // The checks of one row; an empty list when they all hold.
    QStringList faults(const QList<Outcome>& outcomes) const
    {
        QStringList found;
        const QList<LogEntry> requests = sim.log().requests();
        const QList<LogEntry> replies = sim.log().replies();
        // The unit answers every request, one at a time, in their order.
        if (replies.size() != requests.size())
            found << QStringLiteral("%1 requests, %2 replies").arg(requests.size()).arg(replies.size());
        for (qsizetype i = 1; i < requests.size() && i - 1 < replies.size(); ++i) {
            const LogEntry& before = requests[i - 1];
            const int replyBytes = uint8_t(before.frame[1]) == 6 ? 8 : 2 * uint8_t(before.frame[5]) + 5;
            const QDateTime timeOut = before.time.addMSecs(timeoutOf(replyBytes));
            const QDateTime answered = replies[i - 1].time;
            const QDateTime free = std::min(timeOut, answered);
            // A few milliseconds for the clocks' rounding and the way to the unit.
            if (requests[i].time.msecsTo(free) > 5)
                found << QStringLiteral("request %1 (%2) went out %3 ms before request %4 was answered or timed out")
                             .arg(i)
                             .arg(test::hex(requests[i].frame))
                             .arg(requests[i].time.msecsTo(free))
                             .arg(i - 1);
        }
        // Each try once: no request went out twice for one read or write.
        const int tries = int(outcomes.size());
        if (requests.size() != tries)
            found << QStringLiteral("%1 requests for %2 reads and writes").arg(requests.size()).arg(tries);
        for (const Outcome& o : outcomes) {
            const int held = unit->image().value(o.reg);
            if (!o.ok)
                found << QStringLiteral("register %1 reported failed; the unit answered it").arg(o.reg);
            else if (o.value != held)
                found << QStringLiteral("register %1 reported %2; the unit holds %3").arg(o.reg).arg(o.value).arg(held);
        }
        return found;
    }

    // Every share of the time-out, with every nesting, on the transport opened.
    void expectEachRequestWaitedFor(Transport t)
    {
        const double shares[] = {0.5, 0.9, 0.97, 0.99, 1.0, 1.01, 1.1};
        const Nesting nestings[] = {Nesting::TickThenPostedWrite, Nesting::CloseWhileBusy, Nesting::TwoTimers};
        for (Nesting n : nestings) {
            for (double share : shares) {
                QElapsedTimer took;
                took.start();
                const QStringList found = faults(run(n, share));
                if (qEnvironmentVariableIsSet("VZ_TIMED_TRACE"))
                    fprintf(stderr, "%s %s %.2f: %lld ms\n", name(t), name(n), share, took.elapsed());
                EXPECT_TRUE(found.isEmpty()) << name(t) << ", " << name(n) << ", reply at " << share
                                             << " x the time-out:\n  " << found.join("\n  ").toStdString();
            }
        }
    }

    // The soak: random shares around the time-out, with random jitter, every nesting, for
    // VZ_SOAK_SECONDS (default 180) on the transport opened; counts each kind of fault found.
    void soak(Transport t)
    {
        const int seconds = qEnvironmentVariableIntValue("VZ_SOAK_SECONDS") > 0 ? qEnvironmentVariableIntValue("VZ_SOAK_SECONDS") : 180;
        std::mt19937 random(20261215);
        std::uniform_real_distribution<double> share(0.5, 1.1);
        std::uniform_real_distribution<double> jitter(-0.03, 0.03);
        const Nesting nestings[] = {Nesting::TickThenPostedWrite, Nesting::CloseWhileBusy, Nesting::TwoTimers};
        int rows = 0, sentTwice = 0, notWaited = 0, differ = 0, other = 0;
        QElapsedTimer elapsed;
        elapsed.start();
        while (elapsed.elapsed() < seconds * 1000LL) {
            const double s = std::max(0.05, share(random) + jitter(random));
            for (const QString& f : faults(run(nestings[rows % 3], s))) {
                if (f.contains(QLatin1String(" requests for ")))
                    ++sentTwice;
                else if (f.contains(QLatin1String("went out")))
                    ++notWaited;
                else if (f.contains(QLatin1String("reported")))
                    ++differ;
                else
                    ++other;
                fprintf(stderr, "%s, share %.3f: %s\n", name(t), s, qPrintable(f));
            }
            ++rows;
        }
        fprintf(stderr, "%s soak: %d rows in %lld s: sent twice %d, not waited for %d, results not the unit's %d, other %d\n",
                name(t), rows, elapsed.elapsed() / 1000, sentTwice, notWaited, differ, other);
        EXPECT_EQ(sentTwice + notWaited + differ + other, 0);
    }

    QTemporaryDir devices;
    test::ScopedConnection connection;
    sim::Simulator sim;
    sim::PtyFrontEnd pty{sim};
    sim::TcpFrontEnd tcp{sim};
    sim::UdpFrontEnd udp{sim};
    CommPort port;
    NetSocket socket;
    sim::SimUnit* unit = nullptr;
    int writeValue_ = 100;
};

}  // namespace

TEST_F(TimedLine, EachRequestIsWaitedForOnTheSerialLine)
{
    open(Transport::Serial);
    expectEachRequestWaitedFor(Transport::Serial);
}

TEST_F(TimedLine, EachRequestIsWaitedForOnModbusTcp)
{
    open(Transport::Tcp);
    expectEachRequestWaitedFor(Transport::Tcp);
}

TEST_F(TimedLine, EachRequestIsWaitedForOnModbusUdp)
{
    open(Transport::Udp);
    expectEachRequestWaitedFor(Transport::Udp);
}

// By hand: VZ_SOAK_SECONDS=180 core_e2e_tests --gtest_also_run_disabled_tests --gtest_filter='TimedLine.DISABLED_*'
TEST_F(TimedLine, DISABLED_SoakOnEachTransport)
{
    for (Transport t : {Transport::Serial, Transport::Tcp, Transport::Udp}) {
        SCOPED_TRACE(name(t));
        open(t);
        soak(t);
        core().MSComm1 = nullptr;
        core().Winsock1 = nullptr;
        port.close();
        socket.close();
    }
}
