#include "platform/system/Waiter.h"

#include "platform/system/ProgramEnding.h"

#ifdef VZ_HAVE_GLIB
#include <glib.h>
#include <poll.h>
#endif

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QVarLengthArray>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace vz {

namespace {

Clock* installedClock = nullptr;
bool programEnding = false;
bool operationsStopping = false;
bool endAskedBySystem = false;
thread_local int waitsRunning = 0;
thread_local int userInputHolds = 0;
thread_local bool passedWhileHeld = false;  // a pass of the event loop kept input back

// The flags of a pass of the event loop: the user's input kept back while it is held.
QEventLoop::ProcessEventsFlags passFlags(QEventLoop::ProcessEventsFlags flags)
{
    if (userInputHolds == 0)
        return flags;
    passedWhileHeld = true;
    return flags | QEventLoop::ExcludeUserInputEvents;
}

// Counts a wait for as long as it runs.
class CountedWait {
public:
    CountedWait() { ++waitsRunning; }
    ~CountedWait() { --waitsRunning; }
    CountedWait(const CountedWait&) = delete;
    CountedWait& operator=(const CountedWait&) = delete;
};

// Every wait returns at once: the program ends, or a way out waits for the operation to unwind.
bool cutShort()
{
    return programEnding || operationsStopping;
}

constexpr qint64 nsPerMs = 1'000'000;

// What one nesting level of real waits needs: the timer that wakes the dispatcher when the time
// is up, and the object its wake connections hang on. Made once per level and kept: making and
// destroying them for every wait cost about a tenth of a blocking wait's instructions.
struct WaitLevel {
    QObject context;
    QTimer timer;
    WaitLevel()
    {
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
    }
};

// The levels of the waits running now on this thread, outermost first; index = nesting depth.
// Kept for the life of the process (never destroyed, so that no timer outlives the application
// object); each thread that waits has its own, so its timers belong to it.
std::vector<WaitLevel*>& waitLevels()
{
    thread_local auto* levels = new std::vector<WaitLevel*>;
    return *levels;
}
thread_local int waitDepth = 0;

// Takes the level of the next wait for as long as it lives: its connections are undone and its
// timer stopped when the wait ends, whichever way it ends.
class LevelOfWait {
public:
    LevelOfWait()
    {
        std::vector<WaitLevel*>& levels = waitLevels();
        if (int(levels.size()) <= waitDepth)
            levels.push_back(new WaitLevel);
        level_ = levels[size_t(waitDepth++)];
    }
    ~LevelOfWait()
    {
        for (const QMetaObject::Connection& c : connections_)
            QObject::disconnect(c);
        level_->timer.stop();
        --waitDepth;
    }
    LevelOfWait(const LevelOfWait&) = delete;
    LevelOfWait& operator=(const LevelOfWait&) = delete;

    QObject* context() const { return &level_->context; }
    QTimer& timer() const { return level_->timer; }
    void keep(QMetaObject::Connection c) { connections_.push_back(std::move(c)); }

private:
    WaitLevel* level_ = nullptr;
    QVarLengthArray<QMetaObject::Connection, 4> connections_;
};

}  // namespace

// A wait on a WakeSource, listed on it for as long as the wait runs.
struct WakeSource::Waiting {
    Waiting(WakeSource* s, const std::function<bool()>& d)
        : source(s)
        , done(d)
    {
        if (source) {
            next = source->waiting_;
            source->waiting_ = this;
        }
    }
    ~Waiting()
    {
        if (!source)
            return;
        for (Waiting** at = &source->waiting_; *at; at = &(*at)->next) {
            if (*at == this) {
                *at = next;
                break;
            }
        }
    }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;

    WakeSource* source;  // null once the source is gone
    const std::function<bool()>& done;
    bool met = false;
    Waiting* next = nullptr;
};

WakeSource::~WakeSource()
{
    for (Waiting* w = waiting_; w; w = w->next)
        w->source = nullptr;
}

void WakeSource::wake()
{
    for (Waiting* w = waiting_; w; w = w->next) {
        if (!w->met && w->done && w->done())
            w->met = true;
    }
}

namespace {

// The dispatcher of the application object's thread and, where it is Qt's GLib one, the GLib
// context it runs on (the default one). Learnt once per dispatcher: looking them up for every
// wait cost about a twentieth of a Modbus TCP exchange.
struct MainLoop {
    const QCoreApplication* app = nullptr;
    pthread_t thread{};
    QAbstractEventDispatcher* dispatcher = nullptr;
#ifdef VZ_HAVE_GLIB
    GMainContext* context = nullptr;
#endif
};

// What the application's thread learnt; replaced when its dispatcher goes. The old one stays in
// place for a thread that may still be reading it: every one learnt is kept in learntLoops for
// the process's life (one per dispatcher), so none is freed under a reader nor lost.
std::atomic<const MainLoop*> mainLoop{nullptr};

std::vector<std::unique_ptr<const MainLoop>>& learntLoops()
{
    static auto* kept = new std::vector<std::unique_ptr<const MainLoop>>;
    return *kept;
}

// The main loop when this thread is the application object's and it has a dispatcher; null
// otherwise. Every one learnt is kept (learntLoops), so the pointer stays valid.
const MainLoop* mainLoopHere()
{
    const QCoreApplication* app = QCoreApplication::instance();
    const pthread_t self = pthread_self();
    const MainLoop* known = mainLoop.load(std::memory_order_acquire);
    if (known && known->app == app && pthread_equal(known->thread, self))
        return known;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!app || !dispatcher || app->thread() != QThread::currentThread())
        return nullptr;
    auto* loop = new MainLoop{app, self, dispatcher};
#ifdef VZ_HAVE_GLIB
    if (dispatcher->inherits("QEventDispatcherGlib"))
        loop->context = g_main_context_default();
#endif
    QObject::connect(dispatcher, &QObject::destroyed, [loop] {
        const MainLoop* expected = loop;
        mainLoop.compare_exchange_strong(expected, nullptr);
    });
    {
        static std::mutex keeping;
        const std::lock_guard lock(keeping);
        learntLoops().emplace_back(loop);
    }
    mainLoop.store(loop, std::memory_order_release);
    return loop;
}

#ifdef VZ_HAVE_GLIB
// One block of the wait in poll(): on the source's descriptor fd and on everything the
// dispatcher's context waits for (its wake-up descriptor among them, which input and events
// posted from other threads write), up to the context's own time-out (its next timer) or
// leftNs. When only the source's descriptor is ready, the source takes its bytes (no dispatcher
// pass); when anything else is, or a time-out of the context has come, one pass of the
// dispatcher serves it. The context is held (acquired) by the caller.
void pollOnce(GMainContext* context, QAbstractEventDispatcher* dispatcher, WakeSource& source, int fd, qint64 leftNs)
{
    gint priority = 0;
    if (g_main_context_prepare(context, &priority)) {
        // Something is ready before any poll (a posted event, a due timer).
        dispatcher->processEvents(passFlags(QEventLoop::AllEvents | QEventLoop::EventLoopExec));
        return;
    }
    // The dispatcher's few descriptors on the stack, more (seldom) in a vector; one entry is
    // kept free for the source's descriptor.
    constexpr int kOnStack = 16;
    GPollFD onStack[kOnStack];
    std::vector<GPollFD> more;
    GPollFD* fds = onStack;
    int room = kOnStack - 1;
    gint contextTimeout = -1;
    int count = g_main_context_query(context, priority, &contextTimeout, fds, room);
    while (count > room) {
        more.resize(size_t(count) * 2);
        fds = more.data();
        room = int(more.size()) - 1;
        count = g_main_context_query(context, priority, &contextTimeout, fds, room);
    }
    int own = -1;
    for (int i = 0; i < count; ++i) {
        if (fds[i].fd == fd)
            own = i;
    }
    int polled = count;
    if (own < 0) {  // the dispatcher does not watch it now: one more entry of the wait's own
        own = polled++;
        fds[own].fd = fd;
    }
    fds[own].events = G_IO_IN;
    fds[own].revents = 0;
    const qint64 leftMs = (leftNs + nsPerMs - 1) / nsPerMs;
    const bool contextFirst = contextTimeout >= 0 && contextTimeout < leftMs;
    const int timeoutMs = contextFirst ? contextTimeout : int(std::min<qint64>(leftMs, std::numeric_limits<int>::max()));
    const int ready = ::poll(reinterpret_cast<pollfd*>(fds), nfds_t(polled), timeoutMs);
    if (ready == 0 && !contextFirst)
        return;  // the wait's own time is up
    const gushort ownReady = fds[own].revents;
    // Only the source's bytes are in when poll() counted one ready entry and it is theirs.
    if (ready == 1 && ownReady == G_IO_IN && source.takeReadable())
        return;
    // A timer of the context is due, or something besides the source's bytes is ready (or the
    // source took nothing: its end or error; or poll() was interrupted): the dispatcher serves
    // it all, as it arrived.
    dispatcher->processEvents(passFlags(QEventLoop::AllEvents | QEventLoop::EventLoopExec));
}

static_assert(sizeof(GPollFD) == sizeof(pollfd) && G_IO_IN == POLLIN, "GPollFD is a pollfd");
#endif

// Runs events for budgetNs of real time, or until done() holds after a wake. Returns whether
// done() was seen to hold.
//
// Each pass blocks in the dispatcher until something was served (a socket, a timer, a posted
// event), and the loop looks at its condition after it. No QEventLoop is run: ending one
// interrupts the dispatcher, which costs a wake-up write and a read and one more poll of the
// system on every wait. Deferred deletes run as in a nested loop: neither counts a loop level.
// With a source that has a descriptor, the wait blocks in poll() itself where it can (pollOnce).
bool runEventLoop(qint64 budgetNs, const std::function<bool()>& done, const Wakes& wakes)
{
    // The monotonic clock, as QElapsedTimer's, read without its wrapping.
    const auto start = std::chrono::steady_clock::now();
    auto elapsedNs = [&] { return qint64(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count()); };
    const bool ownPoll = wakes.source && wakes.wakeOn.size() == 0;
    const MainLoop* loop = ownPoll ? mainLoopHere() : nullptr;
    QAbstractEventDispatcher* dispatcher = loop ? loop->dispatcher : QAbstractEventDispatcher::instance();
    WakeSource::Waiting onSource(wakes.source, done);
    std::optional<LevelOfWait> level;  // its timer wakes the dispatcher when the time is up
    bool met = false;
    auto seen = [&] { return met || onSource.met; };
    auto dispatcherLevel = [&]() -> LevelOfWait& {
        if (!level) {
            level.emplace();
            if (done) {
                for (const WakeOn& wake : wakes.wakeOn) {
                    level->keep(wake.connect(level->context(), [&] {
                        if (!met && done())
                            met = true;
                    }));
                }
            }
        }
        return *level;
    };
    if (!ownPoll)
        dispatcherLevel();
#ifdef VZ_HAVE_GLIB
    GMainContext* context = loop ? loop->context : nullptr;
    if (context && !g_main_context_acquire(context))
        context = nullptr;
#endif
    // A timer may fire a little early and a nested wait may return late: loop on real time.
    // The first pass takes the whole budget: what little has passed since the start only makes
    // the wait longer, never shorter.
    bool first = true;
    while (!seen() && !cutShort()) {
        const qint64 leftNs = first ? budgetNs : budgetNs - elapsedNs();
        first = false;
        if (leftNs <= 0)
            break;
        if (!dispatcher) {
            QThread::usleep(quint64(leftNs / 1000));
            break;
        }
#ifdef VZ_HAVE_GLIB
        if (context && onSource.source) {
            if (const int fd = onSource.source->readDescriptor(); fd >= 0) {
                pollOnce(context, dispatcher, *onSource.source, fd, leftNs);
                continue;
            }
        }
#endif
        const qint64 leftMs = (leftNs + nsPerMs - 1) / nsPerMs;
        dispatcherLevel().timer().start(int(std::min<qint64>(leftMs, std::numeric_limits<int>::max())));
        dispatcher->processEvents(passFlags(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents | QEventLoop::EventLoopExec));
    }
#ifdef VZ_HAVE_GLIB
    if (context)
        g_main_context_release(context);
#endif
    return seen();
}

// Lets what is pending run: posted events, and the timers and sockets that are ready. A few
// passes, so that a short chain of posted events completes at the same virtual instant.
void runPendingEvents()
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) {
        QCoreApplication::sendPostedEvents();
        return;
    }
    for (int pass = 0; pass < 8; ++pass) {
        if (!dispatcher->processEvents(passFlags(QEventLoop::AllEvents)))
            break;
    }
}

// Real time: one pass of the dispatcher (posted events, ready timers and sockets), then the
// events those posted. A second dispatcher pass would poll the system once more, mostly only to
// find the wake-up that the last nested loop's quit left behind; whatever becomes ready now is
// served by the wait's own event loop.
void runReadyEventsOnce()
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher)
        dispatcher->processEvents(passFlags(QEventLoop::AllEvents));
    for (int pass = 0; pass < 8; ++pass)
        QCoreApplication::sendPostedEvents();
}

}  // namespace

UserInputHeld::UserInputHeld()
{
    ++userInputHolds;
}

namespace {

// The input kept back is served by a pass of the event loop that was woken once no hold is left
// (the window system's queue is looked at only when the loop was woken, and it wakes the loop only
// when input arrives). So after a hold in which a pass ran (and may have kept input back), the
// dispatcher is woken by the first pass that starts with no hold: every pass, blocking or not,
// tells the dispatcher's awake or aboutToBlock first, and the wake lets that very pass serve the
// input. A hold that follows straight on (the next exchange of a long read) starts no pass and
// wakes nothing, and no timer is kept running meanwhile: the passes of the exchanges' own waits
// stay as cheap as without the hold. Once woken, the dispatcher is no longer watched.
struct KeptInput {
    QPointer<QAbstractEventDispatcher> dispatcher;  // watched for its next pass with no hold
    QMetaObject::Connection awake;
    QMetaObject::Connection aboutToBlock;
};
thread_local KeptInput keptInput;

void releaseKeptInput()
{
    if (userInputHolds > 0)
        return;  // still held: a later pass wakes it
    KeptInput& kept = keptInput;
    QObject::disconnect(kept.awake);
    QObject::disconnect(kept.aboutToBlock);
    QAbstractEventDispatcher* dispatcher = kept.dispatcher;
    kept.dispatcher = nullptr;
    if (dispatcher)
        dispatcher->wakeUp();
}

[[gnu::noinline]] void releaseKeptInputAtNextPass()
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    KeptInput& kept = keptInput;
    if (!dispatcher || kept.dispatcher == dispatcher)
        return;  // no event loop here, or already watched
    QObject::disconnect(kept.awake);
    QObject::disconnect(kept.aboutToBlock);
    kept.dispatcher = dispatcher;
    kept.awake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, &releaseKeptInput);
    kept.aboutToBlock = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, &releaseKeptInput);
}

}  // namespace

UserInputHeld::~UserInputHeld()
{
    if (--userInputHolds == 0 && std::exchange(passedWhileHeld, false))
        releaseKeptInputAtNextPass();
}

bool UserInputHeld::holding()
{
    return userInputHolds > 0;
}

void setProgramEnding(bool ending)
{
    programEnding = ending;
}

bool ProgramEnding()
{
    return programEnding;
}

void setOperationsStopping(bool stopping)
{
    operationsStopping = stopping;
}

bool OperationsStopping()
{
    return operationsStopping;
}

void setEndAskedBySystem(bool bySystem)
{
    endAskedBySystem = bySystem;
}

bool EndAskedBySystem()
{
    return endAskedBySystem;
}

int WaitsRunning()
{
    return waitsRunning;
}

void WaitMs(int ms)
{
    if (cutShort())
        return;
    CountedWait counted;
    Clock::instance().wait(std::max(ms, 0), {}, Wakes{});
}

bool waitUntil(int timeoutMs, const std::function<bool()>& done, std::initializer_list<WakeOn> wakeOn)
{
    if (!done) {
        WaitMs(timeoutMs);
        return false;
    }
    if (cutShort())
        return done();
    CountedWait counted;
    return Clock::instance().wait(std::max(timeoutMs, 0), done, Wakes{wakeOn});
}

bool waitForWake(int timeoutMs, const std::function<bool()>& done, std::initializer_list<WakeOn> wakeOn)
{
    if (cutShort())
        return done && done();
    if (!done || wakeOn.size() == 0 || timeoutMs <= 0 || Clock::instance().isVirtual())
        return waitUntil(timeoutMs, done, wakeOn);
    if (done())
        return true;
    CountedWait counted;
    return runEventLoop(qint64(timeoutMs) * nsPerMs, done, Wakes{wakeOn}) || done();
}

bool waitForWake(int timeoutMs, const std::function<bool()>& done, WakeSource& source, bool notYet)
{
    if (cutShort())
        return done && done();
    if (!done)
        return waitUntil(timeoutMs, done, {});
    const Wakes wakes{{}, &source};
    Clock& clock = Clock::instance();
    if (timeoutMs <= 0 || clock.isVirtual()) {
        CountedWait counted;
        return clock.wait(std::max(timeoutMs, 0), done, wakes);
    }
    if (!notYet && done())
        return true;
    CountedWait counted;
    return runEventLoop(qint64(timeoutMs) * nsPerMs, done, wakes) || done();
}

// ---- Clock

Clock::~Clock()
{
    if (installedClock == this)
        installedClock = nullptr;
}

Clock& Clock::instance()
{
    if (installedClock)
        return *installedClock;
    static RealClock realClock;
    return realClock;
}

Clock* Clock::setInstance(Clock* clock)
{
    Clock* previous = installedClock;
    installedClock = clock;
    return previous;
}

// ---- RealClock

RealClock::RealClock()
{
    elapsed_.start();
}

qint64 RealClock::nowMs() const
{
    return elapsed_.elapsed();
}

bool RealClock::wait(qint64 timeoutMs, const std::function<bool()>& done, const Wakes& wakes)
{
    // Pending events run first, so that even a wait of 0 serves what has already arrived.
    runReadyEventsOnce();
    if (done && done())
        return true;
    if (runEventLoop(timeoutMs * nsPerMs, done, wakes))
        return true;
    return done ? done() : true;
}

void RealClock::arm(ClockTimer& timer)
{
    timer.real_.setSingleShot(timer.singleShot_);
    timer.real_.start(timer.singleShot_ ? timer.interval_ : std::max(timer.interval_, 1));
}

void RealClock::disarm(ClockTimer& timer)
{
    timer.real_.stop();
}

// ---- VirtualClock

VirtualClock::VirtualClock(qint64 startMs)
    : now_(startMs)
{
}

VirtualClock::~VirtualClock() = default;

void VirtualClock::setRealGraceMs(int ms)
{
    graceMs_ = std::max(ms, 0);
}

bool VirtualClock::wait(qint64 timeoutMs, const std::function<bool()>& done, const Wakes& wakes)
{
    const qint64 deadline = now_ + timeoutMs;
    runPendingEvents();
    if (done && done())
        return true;
    if (done && graceMs_ > 0 && runEventLoop(graceMs_ * nsPerMs, done, wakes))
        return true;
    if (done && graceMs_ > 0 && peerBusy_ && waitOutBusyPeer(done, wakes))
        return true;
    while (!cutShort() && fireNextDue(deadline)) {
        runPendingEvents();
        if (done && done())
            return true;
    }
    if (!cutShort())
        now_ = std::max(now_, deadline);
    return done ? done() : true;
}

// Serves events in short slices while the peer is busy, so that its answer, once it has left
// and been read, is taken at the virtual instant the wait began.
bool VirtualClock::waitOutBusyPeer(const std::function<bool()>& done, const Wakes& wakes)
{
    const auto start = std::chrono::steady_clock::now();
    const auto limit = start + std::chrono::milliseconds(kPeerBusyLimitMs);
    while (!cutShort() && peerBusy_() && std::chrono::steady_clock::now() < limit) {
        if (runEventLoop(5 * nsPerMs, done, wakes) || done())
            return true;
    }
    runPendingEvents();
    return done();
}

void VirtualClock::arm(ClockTimer& timer)
{
    disarm(timer);
    const int interval = timer.singleShot_ ? timer.interval_ : std::max(timer.interval_, 1);
    entries_.push_back({now_ + interval, nextOrder_++, &timer});
}

void VirtualClock::disarm(ClockTimer& timer)
{
    std::erase_if(entries_, [&](const Entry& e) { return e.timer == &timer || e.timer.isNull(); });
}

// Fires the earliest timer due by deadline, skipping timers whose handler is running.
bool VirtualClock::fireNextDue(qint64 deadline)
{
    std::erase_if(entries_, [](const Entry& e) { return e.timer.isNull(); });
    auto next = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->due > deadline || it->timer->firing_)
            continue;
        if (next == entries_.end() || std::tie(it->due, it->order) < std::tie(next->due, next->order))
            next = it;
    }
    if (next == entries_.end())
        return false;

    const Entry entry = *next;
    entries_.erase(next);
    now_ = std::max(now_, entry.due);
    ClockTimer* timer = entry.timer.data();
    if (timer->singleShot_) {
        timer->clock_ = nullptr;
    } else {
        const int interval = std::max(timer->interval_, 1);
        qint64 due = entry.due + interval;
        if (due <= now_)
            due = now_ + interval;
        entries_.push_back({due, nextOrder_++, timer});
    }

    QPointer<ClockTimer> alive(timer);
    timer->firing_ = true;
    emit timer->timeout();
    if (alive)
        alive->firing_ = false;
    return true;
}

// ---- ClockTimer

ClockTimer::ClockTimer(QObject* parent)
    : QObject(parent)
{
    real_.setTimerType(Qt::PreciseTimer);
    connect(&real_, &QTimer::timeout, this, &ClockTimer::onRealTimeout);
}

ClockTimer::~ClockTimer()
{
    stop();
}

void ClockTimer::setInterval(int ms)
{
    interval_ = std::max(ms, 0);
    if (isActive())
        start();
}

void ClockTimer::setSingleShot(bool singleShot)
{
    singleShot_ = singleShot;
}

void ClockTimer::start()
{
    stop();
    clock_ = &Clock::instance();
    clock_->arm(*this);
}

void ClockTimer::start(int ms)
{
    interval_ = std::max(ms, 0);
    start();
}

void ClockTimer::stop()
{
    if (clock_)
        clock_->disarm(*this);
    clock_ = nullptr;
}

void ClockTimer::onRealTimeout()
{
    if (singleShot_)
        clock_ = nullptr;
    firing_ = true;
    QPointer<ClockTimer> alive(this);
    emit timeout();
    if (alive)
        firing_ = false;
}

}  // namespace vz
