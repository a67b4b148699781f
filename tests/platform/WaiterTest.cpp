#include "Installed.h"
#include "platform/system/Waiter.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace vz;
using vz::test::ScopedStatus;
using vz::test::ScopedVirtualClock;

namespace {

// Generous upper bound for real waits on a loaded machine: they must end, not be precise.
constexpr qint64 slackMs = 1500;

ClockTimer* makeTimer(QObject* owner, int ms, bool singleShot)
{
    auto* t = new ClockTimer(owner);
    t->setSingleShot(singleShot);
    t->setInterval(ms);
    return t;
}

// A connected pair of local sockets: what is written on one end can be read on the other.
struct SocketPair {
    int fd[2] = {-1, -1};
    SocketPair() { ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fd); }
    ~SocketPair()
    {
        ::close(fd[0]);
        ::close(fd[1]);
    }
    void send() const { ASSERT_EQ(::send(fd[1], "x", 1, MSG_NOSIGNAL), 1); }
    bool take() const
    {
        char byte;
        return ::recv(fd[0], &byte, 1, MSG_DONTWAIT) == 1;
    }
};

// A source whose descriptor nothing else watches: only a wait that polls it sees its bytes.
class PairSource : public WakeSource {
public:
    int readDescriptor() const override { return pair.fd[0]; }
    bool takeReadable() override
    {
        if (!pair.take())
            return false;
        ++taken;
        wake();
        return true;
    }
    SocketPair pair;
    int taken = 0;
};

// Runs `after` on a thread of its own once ms have passed, and joins it at the end.
class Later {
public:
    Later(int ms, std::function<void()> after)
        : thread_([ms, after = std::move(after)] {
              std::this_thread::sleep_for(std::chrono::milliseconds(ms));
              after();
          })
    {
    }
    ~Later() { thread_.join(); }

private:
    std::thread thread_;
};

// Whether one blocking pass of the event dispatcher was woken (true) or ended only when a guard
// timer of guardMs fired (false).
bool blockingPassWoken(int guardMs)
{
    QObject context;
    bool guardFired = false;
    QTimer::singleShot(guardMs, &context, [&] { guardFired = true; });
    QAbstractEventDispatcher::instance()->processEvents(QEventLoop::WaitForMoreEvents);
    return !guardFired;
}

}  // namespace

// ---- Real clock

TEST(RealClockWait, WaitMsLastsAtLeastItsTime)
{
    for (int ms : {1, 20, 60}) {
        QElapsedTimer real;
        real.start();
        WaitMs(ms);
        EXPECT_GE(real.elapsed(), ms);
        EXPECT_LT(real.elapsed(), ms + slackMs);
    }
}

TEST(RealClockWait, ZeroWaitServesEventsAlreadyPosted)
{
    bool served = false;
    QObject context;
    QMetaObject::invokeMethod(&context, [&] { served = true; }, Qt::QueuedConnection);
    vz::WaitMs(0);
    EXPECT_TRUE(served);
}

TEST(RealClockWait, OuterWaitLastsItsFullTimeWhenAnInnerWaitEndsInside)
{
    QElapsedTimer real;
    real.start();
    qint64 innerStart = -1;
    qint64 innerEnd = -1;
    // The outer wait is long beside the inner one, so that a loaded machine's stall still ends
    // the inner wait inside it.
    QTimer::singleShot(50, [&] {
        innerStart = real.elapsed();
        WaitMs(100);
        innerEnd = real.elapsed();
    });
    WaitMs(1500);
    const qint64 outerEnd = real.elapsed();

    ASSERT_GE(innerStart, 0) << "the handler did not run during the wait";
    EXPECT_GE(innerEnd - innerStart, 100);
    EXPECT_LT(innerEnd, 1500) << "the inner wait should end inside the outer one";
    EXPECT_GE(outerEnd, 1500);
}

TEST(RealClockWait, WaitUntilTestsOnEachWakeAndReturnsOnceTheConditionHolds)
{
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(10);
    int ticks = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    QElapsedTimer real;
    real.start();
    ticker.start();

    // Early wake-ups (ticks 1..4) must not end the wait; the fifth does, long before 5 s.
    EXPECT_TRUE(waitUntil(5000, [&] { return ticks >= 5; }, {{&ticker, &QTimer::timeout}}));
    EXPECT_EQ(ticks, 5);
    EXPECT_GE(real.elapsed(), 45);
    EXPECT_LT(real.elapsed(), 5000);

    real.restart();
    EXPECT_FALSE(waitUntil(80, [] { return false; }, {{&ticker, &QTimer::timeout}}));
    EXPECT_GE(real.elapsed(), 80);
}

// The network exchange's wait: no pass before it blocks, yet a wake already due (a timer that
// is due at once, as a reply already in would be) is served by its first pass and ends it long
// before its time; a condition that holds at the start ends it at once; one that never holds
// lasts the whole time.
TEST(RealClockWait, WaitForWakeEndsOnAWakeAlreadyDueAndLastsItsTimeWithout)
{
    QTimer due;
    due.setSingleShot(true);
    bool fired = false;
    QObject::connect(&due, &QTimer::timeout, [&] { fired = true; });
    QElapsedTimer real;
    real.start();
    due.start(0);
    EXPECT_TRUE(waitForWake(5000, [&] { return fired; }, {{&due, &QTimer::timeout}}));
    EXPECT_LT(real.elapsed(), 5000);

    real.restart();
    EXPECT_TRUE(waitForWake(5000, [] { return true; }, {{&due, &QTimer::timeout}}));
    EXPECT_LT(real.elapsed(), 5000);

    real.restart();
    EXPECT_FALSE(waitForWake(80, [] { return false; }, {{&due, &QTimer::timeout}}));
    EXPECT_GE(real.elapsed(), 80);
}

// A window that closes itself (deleteLater) and then waits for its unit must not be deleted
// under its own code; what a handler inside the wait deletes later goes during the wait.
TEST(RealClockWait, DeferredDeletesRunAsInANestedEventLoop)
{
    QEventLoop outer;
    QPointer<QObject> callers;
    QPointer<QObject> handlers;
    bool callersAliveAfterWait = false;
    bool handlersGoneInWait = false;
    QTimer::singleShot(0, [&] {
        callers = new QObject;
        callers->deleteLater();
        bool handled = false;
        QTimer::singleShot(10, [&] {
            handlers = new QObject;
            handlers->deleteLater();
            handled = true;
        });
        // Waits of 100 ms until the handler has run and a wait has followed it (a stalled
        // process may serve the handler's timer only after the first wait's end).
        for (int i = 0; i < 50; ++i) {
            const bool handledBefore = handled;
            WaitMs(100);
            if (handledBefore)
                break;
        }
        callersAliveAfterWait = !callers.isNull();
        handlersGoneInWait = handlers.isNull();
        QTimer::singleShot(0, &outer, &QEventLoop::quit);
    });
    outer.exec();
    EXPECT_TRUE(callersAliveAfterWait);
    EXPECT_TRUE(handlersGoneInWait);
    EXPECT_TRUE(callers.isNull()) << "the outer loop deletes it once the handler has returned";
}

// A wait on a source's descriptor blocks in poll() itself, not in the dispatcher: what comes on
// the descriptor ends it, and without it the wait lasts its time.
TEST(RealClockWaitOnSource, EndsOnTheSourcesBytesAndLastsItsTimeWithout)
{
    PairSource source;
    Later data(20, [&] { source.pair.send(); });
    EXPECT_TRUE(waitForWake(5000, [&] { return source.taken > 0; }, source));
    EXPECT_EQ(source.taken, 1);

    QElapsedTimer real;
    real.start();
    EXPECT_FALSE(waitForWake(80, [&] { return source.taken > 1; }, source));
    EXPECT_GE(real.elapsed(), 80);
}

// While a wait blocks on its source's descriptor, everything else the event dispatcher waits for
// is served when it comes: a timer, an event posted from another thread (as input is), another
// descriptor's notifier. Each sends the source its byte, so a wait that did not serve it would
// run out its 5 s and report no condition.
TEST(RealClockWaitOnSource, ServesTimersPostedEventsAndOtherDescriptorsMeanwhile)
{
    enum Trigger { Timer, PostedFromAThread, OtherDescriptor };
    for (Trigger trigger : {Timer, PostedFromAThread, OtherDescriptor}) {
        SCOPED_TRACE(int(trigger));
        PairSource source;
        QObject context;
        SocketPair other;
        QSocketNotifier notifier(other.fd[0], QSocketNotifier::Read);
        QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
            if (other.take())
                source.pair.send();
        });
        std::unique_ptr<Later> later;
        switch (trigger) {
        case Timer:
            QTimer::singleShot(20, &context, [&] { source.pair.send(); });
            break;
        case PostedFromAThread:
            later = std::make_unique<Later>(20, [&] {
                QMetaObject::invokeMethod(&context, [&] { source.pair.send(); }, Qt::QueuedConnection);
            });
            break;
        case OtherDescriptor:
            later = std::make_unique<Later>(20, [&] { other.send(); });
            break;
        }
        EXPECT_TRUE(waitForWake(5000, [&] { return source.taken > 0; }, source));
        later.reset();
    }
}

// Waits nest on a source too: a handler that sends the source its bytes and then waits runs its
// own wait out (the bytes wait for the outer wait meanwhile), and the outer wait then ends on them.
TEST(RealClockWaitOnSource, AnInnerWaitLastsItsTimeAndTheOuterOneThenTakesTheBytes)
{
    PairSource source;
    QElapsedTimer real;
    real.start();
    qint64 innerMs = -1;
    QTimer::singleShot(10, [&] {
        source.pair.send();
        const qint64 start = real.elapsed();
        WaitMs(60);
        innerMs = real.elapsed() - start;
    });
    EXPECT_TRUE(waitForWake(5000, [&] { return source.taken > 0; }, source));
    EXPECT_GE(innerMs, 60);
    EXPECT_LT(real.elapsed(), 5000);
}

// The user's input kept back by a pass of the event loop during a hold lies in the window system's
// queue until the loop is woken. The first pass that starts with no hold left is woken, so that it
// serves that input; a pass during a hold is not (it would keep the input back again), nor is one
// after a hold in which no pass ran. The blocking passes here are woken by nothing else: each
// either returns at once on the wake or waits for its guard timer.
TEST(UserInputHeldRelease, TheFirstPassWithNoHoldLeftIsWokenAfterAHoldInWhichAPassRan)
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();

    {
        const UserInputHeld held;
    }
    EXPECT_FALSE(blockingPassWoken(100)) << "no pass ran in the hold: nothing was kept back";

    {
        const UserInputHeld held;
        WaitMs(0);
    }
    EXPECT_TRUE(blockingPassWoken(5000));

    // Held within a hold: released when the outer one ends.
    {
        const UserInputHeld outer;
        {
            const UserInputHeld inner;
            WaitMs(0);
        }
        EXPECT_FALSE(blockingPassWoken(100)) << "the outer hold still keeps the input back";
    }
    EXPECT_TRUE(blockingPassWoken(5000));

    // A hold that follows (the next exchange) does not take the wake: it comes after it.
    {
        const UserInputHeld held;
        WaitMs(0);
    }
    {
        const UserInputHeld next;
        EXPECT_FALSE(blockingPassWoken(100)) << "woken during the next hold";
    }
    EXPECT_TRUE(blockingPassWoken(5000));
    EXPECT_FALSE(blockingPassWoken(100)) << "woken once only";
}

TEST(RealClockTimer, SingleShotFiresOncePeriodicUntilStopped)
{
    QObject owner;
    ClockTimer* once = makeTimer(&owner, 10, true);
    ClockTimer* every = makeTimer(&owner, 10, false);
    int onceCount = 0;
    int everyCount = 0;
    QObject::connect(once, &ClockTimer::timeout, [&] { ++onceCount; });
    QObject::connect(every, &ClockTimer::timeout, [&] {
        if (++everyCount == 3)
            every->stop();
    });
    once->start();
    every->start();
    // Until the periodic timer stopped itself, however late a loaded machine lets it fire.
    EXPECT_TRUE(waitUntil(5000, [&] { return everyCount == 3; }, {{every, &ClockTimer::timeout}}));
    WaitMs(30);  // a periodic timer that kept going would fire again here
    EXPECT_EQ(onceCount, 1);
    EXPECT_FALSE(once->isActive());
    EXPECT_EQ(everyCount, 3);
    EXPECT_FALSE(every->isActive());
}

// ---- Virtual clock

TEST(VirtualClockWait, TimersFireInDueOrderAndTimeEndsAtTheDeadline)
{
    ScopedVirtualClock clock;
    QObject owner;
    std::vector<QString> log;
    auto add = [&](const char* name, int ms, bool singleShot) {
        ClockTimer* t = makeTimer(&owner, ms, singleShot);
        QObject::connect(t, &ClockTimer::timeout, [&log, &clock, name] {
            log.push_back(QStringLiteral("%1@%2").arg(QLatin1String(name)).arg(clock.nowMs()));
        });
        t->start();
    };
    add("A", 30, true);
    add("B", 10, true);
    add("C", 20, false);
    add("D", 10, true);  // same due time as B, started later: fires after B

    QElapsedTimer real;
    real.start();
    WaitMs(65);
    EXPECT_EQ(log, (std::vector<QString>{"B@10", "D@10", "C@20", "A@30", "C@40", "C@60"}));
    EXPECT_EQ(clock.nowMs(), 65);
    EXPECT_LT(real.elapsed(), slackMs);
}

TEST(VirtualClockWait, NestedWaitsEachLastTheirOwnTime)
{
    struct Case {
        int outer, innerStartsAt, inner;
        qint64 innerEnds, outerEnds;
    };
    const Case cases[] = {
        {500, 50, 100, 150, 500},  // inner ends inside: the outer still lasts its full time
        {100, 50, 200, 250, 250},  // inner runs past the outer's end: the outer cannot end first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "outer " << c.outer << ", inner " << c.inner << " at " << c.innerStartsAt);
        ScopedVirtualClock clock;
        QObject owner;
        ClockTimer* starter = makeTimer(&owner, c.innerStartsAt, true);
        ClockTimer* ticker = makeTimer(&owner, 40, false);
        qint64 innerEnd = -1;
        QObject::connect(starter, &ClockTimer::timeout, [&] {
            WaitMs(c.inner);
            innerEnd = clock.nowMs();
        });
        std::vector<qint64> ticks;
        QObject::connect(ticker, &ClockTimer::timeout, [&] { ticks.push_back(clock.nowMs()); });
        starter->start();
        ticker->start();

        WaitMs(c.outer);
        EXPECT_EQ(innerEnd, c.innerEnds);
        EXPECT_EQ(clock.nowMs(), c.outerEnds);
        // The ticker kept its schedule through the nesting: 40, 80, ... up to the end.
        std::vector<qint64> expected;
        for (qint64 t = 40; t <= c.outerEnds; t += 40)
            expected.push_back(t);
        EXPECT_EQ(ticks, expected);
    }
}

TEST(VirtualClockWait, PeriodicHandlerThatWaitsIsNotReentered)
{
    ScopedVirtualClock clock;
    QObject owner;
    ClockTimer* timer = makeTimer(&owner, 100, false);
    int depth = 0;
    int maxDepth = 0;
    std::vector<qint64> fired;
    QObject::connect(timer, &ClockTimer::timeout, [&] {
        fired.push_back(clock.nowMs());
        maxDepth = std::max(maxDepth, ++depth);
        WaitMs(250);
        --depth;
    });
    timer->start();
    WaitMs(900);
    EXPECT_EQ(maxDepth, 1);
    // Late ticks fire once when the handler returns; the schedule continues from there.
    EXPECT_EQ(fired, (std::vector<qint64>{100, 350, 600, 850}));
    EXPECT_EQ(clock.nowMs(), 1100);
}

TEST(VirtualClockWait, ThirtyMinuteCountdownRunsInMilliseconds)
{
    ScopedVirtualClock clock;
    ScopedStatus status;
    QObject owner;
    ClockTimer* tenSeconds = makeTimer(&owner, 10'000, false);
    int tenSecondTicks = 0;
    QObject::connect(tenSeconds, &ClockTimer::timeout, [&] { ++tenSecondTicks; });
    tenSeconds->start();

    QElapsedTimer real;
    real.start();
    for (int left = 1800; left > 0; --left) {
        StatusSink::instance().setPanelText(1, QStringLiteral("%1 s left").arg(left));
        WaitMs(1000);
    }
    EXPECT_EQ(clock.nowMs(), 1'800'000);
    EXPECT_EQ(tenSecondTicks, 180);
    EXPECT_EQ(status.history(1).size(), 1800);
    EXPECT_EQ(status.panelText(1), QStringLiteral("1 s left"));
    EXPECT_LT(real.elapsed(), 3000);
}

TEST(VirtualClockWait, WaitUntilEndsAtTheVirtualInstantTheConditionHolds)
{
    ScopedVirtualClock clock;
    clock.setRealGraceMs(0);
    QObject owner;
    ClockTimer* reply = makeTimer(&owner, 300, true);
    bool arrived = false;
    QObject::connect(reply, &ClockTimer::timeout, [&] { arrived = true; });

    reply->start();
    EXPECT_TRUE(waitUntil(1000, [&] { return arrived; }, {{reply, &ClockTimer::timeout}}));
    EXPECT_EQ(clock.nowMs(), 300);
    EXPECT_FALSE(reply->isActive()) << "a single-shot timer is done once it fired";

    EXPECT_FALSE(waitUntil(1000, [] { return false; }));
    EXPECT_EQ(clock.nowMs(), 1300);
}

TEST(VirtualClockWait, WaitUntilGivesRealIoItsGraceBeforeVirtualTimeMovesOn)
{
    // A real timer stands for a reply on a real socket: it takes real time, not virtual time.
    for (int grace : {2000, 0}) {
        SCOPED_TRACE(testing::Message() << "grace " << grace);
        ScopedVirtualClock clock(1000);
        clock.setRealGraceMs(grace);
        QTimer io;
        io.setSingleShot(true);
        bool arrived = false;
        QObject::connect(&io, &QTimer::timeout, [&] { arrived = true; });
        io.start(30);

        QElapsedTimer real;
        real.start();
        const bool got = waitUntil(200, [&] { return arrived; }, {{&io, &QTimer::timeout}});
        if (grace > 0) {
            EXPECT_TRUE(got);
            EXPECT_EQ(clock.nowMs(), 1000) << "a reply within the grace arrives without virtual time passing";
            EXPECT_LT(real.elapsed(), grace);
        } else {
            EXPECT_FALSE(got) << "without grace, real I/O cannot beat the virtual deadline";
            EXPECT_EQ(clock.nowMs(), 1200);
        }
    }
}

TEST(VirtualClockWait, APeerStillBusyWhenTheGraceRunsOutIsWaitedFor)
{
    // A peer in the process, held up past the grace (as a stalled process holds up a simulator),
    // still answers at the virtual instant the wait began; a peer with nothing left to do ends
    // the wait at its grace, not at the busy limit.
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "the peer answers late" : "the peer is silent");
        ScopedVirtualClock clock(1000);
        clock.setRealGraceMs(20);
        QTimer reply;
        reply.setSingleShot(true);
        bool arrived = false;
        QObject::connect(&reply, &QTimer::timeout, [&] { arrived = true; });
        clock.setPeerBusy([&] { return reply.isActive(); });
        if (answers)
            reply.start(200);

        QElapsedTimer real;
        real.start();
        const bool got = waitUntil(100, [&] { return arrived; }, {{&reply, &QTimer::timeout}});
        EXPECT_EQ(got, answers);
        EXPECT_EQ(clock.nowMs(), answers ? 1000 : 1100);
        EXPECT_LT(real.elapsed(), VirtualClock::kPeerBusyLimitMs);
    }
}

TEST(VirtualClockWait, EventsPostedByAHandlerRunAtTheSameInstant)
{
    ScopedVirtualClock clock;
    QObject owner;
    ClockTimer* timer = makeTimer(&owner, 100, true);
    std::vector<qint64> seen;
    QObject::connect(timer, &ClockTimer::timeout, [&] {
        QMetaObject::invokeMethod(&owner, [&] {
            seen.push_back(clock.nowMs());
            QMetaObject::invokeMethod(&owner, [&] { seen.push_back(clock.nowMs()); }, Qt::QueuedConnection);
        }, Qt::QueuedConnection);
    });
    ClockTimer* later = makeTimer(&owner, 200, true);
    QObject::connect(later, &ClockTimer::timeout, [&] { seen.push_back(clock.nowMs()); });
    timer->start();
    later->start();
    WaitMs(300);
    EXPECT_EQ(seen, (std::vector<qint64>{100, 100, 200}));
}

TEST(VirtualClockTimer, SurvivesDestructionOfTimerOrClock)
{
    QObject owner;
    int fired = 0;
    {
        ScopedVirtualClock clock;
        // Destroyed while armed: must not fire.
        ClockTimer* gone = makeTimer(&owner, 10, true);
        QObject::connect(gone, &ClockTimer::timeout, [&] { ++fired; });
        gone->start();
        delete gone;
        // Deletes itself from its own handler.
        ClockTimer* selfDeleting = makeTimer(&owner, 10, false);
        QObject::connect(selfDeleting, &ClockTimer::timeout, [&fired, selfDeleting] {
            ++fired;
            delete selfDeleting;
        });
        selfDeleting->start();
        WaitMs(100);
        EXPECT_EQ(fired, 1);
    }
    EXPECT_FALSE(Clock::instance().isVirtual()) << "the scoped clock put the real one back";

    // A timer that outlives its virtual clock stops, and starts again on the real clock.
    ClockTimer* survivor = makeTimer(&owner, 5, true);
    QObject::connect(survivor, &ClockTimer::timeout, [&] { ++fired; });
    {
        auto clock = std::make_unique<VirtualClock>();
        Clock::setInstance(clock.get());
        survivor->start();
        EXPECT_TRUE(survivor->isActive());
    }
    EXPECT_FALSE(survivor->isActive());
    EXPECT_FALSE(Clock::instance().isVirtual()) << "a destroyed clock uninstalls itself";
    survivor->start();
    EXPECT_TRUE(waitUntil(2000, [&] { return fired == 2; }, {{survivor, &ClockTimer::timeout}}));
}
