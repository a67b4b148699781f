#pragma once

// Waiting with events running, and the clock that waits and timers run on.
//
// Everything runs on the GUI thread. A wait runs a nested event loop, so timers, sockets and
// clicks are served while it waits. Waits nest: a wait never ends before its own time, even when
// a handler that runs during it starts and ends another wait (the inner wait runs to its own
// end first, so the outer one may end later than asked, never earlier).
//
// Clocks:
// - RealClock (the default): QElapsedTimer for time; a wait runs the event dispatcher itself,
//   as a nested event loop would, with a precise QTimer to wake it at the end.
// - VirtualClock (for tests): time only moves when someone waits. A wait first lets pending
//   events run, then jumps to each due ClockTimer in order of due time, fires it (its handler
//   may wait in turn), lets events run again, and ends at its deadline. A 25-minute countdown
//   of WaitMs calls takes milliseconds.
//
// waitUntil under the VirtualClock: a reply that travels over a real pty or socket needs real
// time, which virtual time knows nothing about. So waitUntil first waits *real* time, up to the
// clock's grace (realGraceMs, default 500 ms), with virtual time standing still; it returns as
// soon as the condition holds. Only when the grace has run out does virtual time move on
// through the due timers to the deadline. A reply over real I/O therefore arrives at the
// virtual instant the wait began; a missing reply costs one grace of real time. WaitMs gets no
// grace: a fixed pause waits for nothing, so it stays purely virtual. Code that waits for real
// I/O uses waitUntil. A grace of 0 makes waitUntil purely virtual too (in-process peers).

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <initializer_list>
#include <vector>

namespace vz {

class Clock;
class ClockTimer;

// A signal that wakes a waitUntil to test its condition again, e.g. {&port, &CommPort::dataArrived}.
class WakeOn {
public:
    template <typename Sender, typename Signal>
    WakeOn(const Sender* sender, Signal signal)
        : connect_([sender, signal](QObject* context, const std::function<void()>& slot) {
              return QObject::connect(sender, signal, context, slot);
          })
    {
    }

    QMetaObject::Connection connect(QObject* context, const std::function<void()>& slot) const
    {
        return connect_(context, slot);
    }

private:
    std::function<QMetaObject::Connection(QObject*, const std::function<void()>&)> connect_;
};

// What a socket or port wakes its waits with, made once with its owner rather than connected for
// every wait: the owner calls wake() whenever what its waits look for may have changed (data in,
// disconnected, an error), and each wait on it tests its condition. Where the owner has a
// descriptor to read and can take what is ready on it (readDescriptor, takeReadable), a real-time
// wait blocks in one poll() on that descriptor and on every descriptor and time-out the event
// dispatcher waits for; when only the owner's descriptor is ready, the wait has the owner take
// its bytes without a pass of the dispatcher (see waitForWake). Anything else that is ready
// (timers, posted events, input, other sockets) is served by the dispatcher as it arrives.
class WakeSource {
public:
    WakeSource() = default;
    virtual ~WakeSource();
    WakeSource(const WakeSource&) = delete;
    WakeSource& operator=(const WakeSource&) = delete;

    // Tests the condition of every wait on this source that has not yet seen it hold.
    void wake();

    // The descriptor to poll for reading; -1 when there is none (the wait then runs the dispatcher).
    virtual int readDescriptor() const { return -1; }
    // Called when poll() found readDescriptor() readable and nothing else of the dispatcher's was
    // ready: takes what is there and wakes the waits. False when it took nothing (end of stream,
    // an error): the dispatcher then serves the descriptor as it would have.
    virtual bool takeReadable() { return false; }

    struct Waiting;

private:
    friend struct Waiting;
    Waiting* waiting_ = nullptr;  // the waits on this source, innermost first
};

// While a UserInputHeld lives, every wait runs events but the user's input (clicks, keys, the
// wheel, a window's close box): the window system keeps it, and it is served, in order, at the
// first pass of the event loop after the last hold ends. A register exchange holds it while it is
// in flight, so that a command the user starts meanwhile never runs inside the exchange's wait,
// where the line is taken and its reads and writes would be refused.
class UserInputHeld {
public:
    UserInputHeld();
    ~UserInputHeld();
    UserInputHeld(const UserInputHeld&) = delete;
    UserInputHeld& operator=(const UserInputHeld&) = delete;

    static bool holding();
};

// Waits ms milliseconds on the installed clock with events running. 0 or less lets pending
// events run once and returns.
void WaitMs(int ms);

// Waits with events running until done() holds (true) or timeoutMs has passed (false).
// done() is tested at the start, after each wakeOn signal and at the end; it is not polled.
bool waitUntil(int timeoutMs, const std::function<bool()>& done, std::initializer_list<WakeOn> wakeOn = {});

// waitUntil for a condition that only the wakeOn signals can change (a socket's data, its
// disconnection or error): under the real clock the wait goes straight into its event loop,
// without first running a pass for what is already pending, so a wait that blocks polls the
// system once, not twice. Anything pending is still served by the wait's first pass. Under a
// virtual clock, without wake signals or with no time to wait, it is waitUntil.
bool waitForWake(int timeoutMs, const std::function<bool()>& done, std::initializer_list<WakeOn> wakeOn);
// The same, woken by source. Under the real clock, on the thread of the application object and
// with Qt's GLib event dispatcher, the wait blocks in poll() itself (see WakeSource); otherwise
// it runs the dispatcher as waitForWake above does. A caller that knows done() cannot hold yet
// (nothing has come since the condition last failed) passes notYet: the test at the start is
// left out, and the wait blocks at once.
bool waitForWake(int timeoutMs, const std::function<bool()>& done, WakeSource& source, bool notYet = false);

// What wakes a wait: signals connected for the wait, and a source made with its owner.
struct Wakes {
    std::initializer_list<WakeOn> wakeOn;
    WakeSource* source = nullptr;
};

// The time source of waits and ClockTimers. Install a clock for a test with setInstance and put
// the previous one back at the end (tests/support has a scoped helper).
class Clock : public QObject {
    Q_OBJECT
public:
    ~Clock() override;

    virtual qint64 nowMs() const = 0;
    virtual bool isVirtual() const = 0;

    // The installed clock, or the process's real clock when none is installed.
    static Clock& instance();
    // Installs clock (not owned; nullptr means the real clock) and returns the one installed
    // before (nullptr when it was the real clock). A destroyed clock uninstalls itself.
    static Clock* setInstance(Clock* clock);

protected:
    Clock() = default;

    // Runs events until timeoutMs has passed, or until done() holds when done is set.
    // Returns done() at the end, or true when there is no condition.
    virtual bool wait(qint64 timeoutMs, const std::function<bool()>& done, const Wakes& wakes) = 0;
    virtual void arm(ClockTimer& timer) = 0;
    virtual void disarm(ClockTimer& timer) = 0;

    friend class ClockTimer;
    friend void WaitMs(int);
    friend bool waitUntil(int, const std::function<bool()>&, std::initializer_list<WakeOn>);
    friend bool waitForWake(int, const std::function<bool()>&, WakeSource&, bool);
};

class RealClock final : public Clock {
    Q_OBJECT
public:
    RealClock();
    qint64 nowMs() const override;
    bool isVirtual() const override { return false; }

protected:
    bool wait(qint64 timeoutMs, const std::function<bool()>& done, const Wakes& wakes) override;
    void arm(ClockTimer& timer) override;
    void disarm(ClockTimer& timer) override;

private:
    QElapsedTimer elapsed_;
};

class VirtualClock : public Clock {
    Q_OBJECT
public:
    explicit VirtualClock(qint64 startMs = 0);
    ~VirtualClock() override;

    qint64 nowMs() const override { return now_; }
    bool isVirtual() const override { return true; }

    // Real time that waitUntil grants real I/O before virtual time moves on (see the top).
    void setRealGraceMs(int ms);
    int realGraceMs() const { return graceMs_; }
    // A peer in this process (a simulator on a pty) that still has a request to read or answer:
    // when the grace runs out while it is busy, the grace goes on until it is not (at most
    // kPeerBusyLimitMs), and what it sent is read before virtual time moves on. A loaded
    // machine stops the whole process, the peer with it, so real time alone cannot tell a late
    // answer from none. Not for a peer that delays its reply on purpose to make it late: the
    // delay keeps it busy, so it would count.
    void setPeerBusy(std::function<bool()> busy) { peerBusy_ = std::move(busy); }
    static constexpr int kPeerBusyLimitMs = 10000;

protected:
    bool wait(qint64 timeoutMs, const std::function<bool()>& done, const Wakes& wakes) override;
    void arm(ClockTimer& timer) override;
    void disarm(ClockTimer& timer) override;

private:
    struct Entry {
        qint64 due;
        quint64 order;
        QPointer<ClockTimer> timer;
    };
    bool fireNextDue(qint64 deadline);
    bool waitOutBusyPeer(const std::function<bool()>& done, const Wakes& wakes);

    qint64 now_;
    int graceMs_ = 500;
    std::function<bool()> peerBusy_;
    quint64 nextOrder_ = 0;
    std::vector<Entry> entries_;
};

// A timer on the clock that was installed when it was started: QTimer-like, single-shot or
// periodic. A handler is never re-entered by its own timer while it waits; a periodic timer
// that falls behind fires once late and then keeps its interval from there. A periodic
// interval below 1 ms counts as 1 ms.
class ClockTimer : public QObject {
    Q_OBJECT
public:
    explicit ClockTimer(QObject* parent = nullptr);
    ~ClockTimer() override;

    void setInterval(int ms);
    int interval() const { return interval_; }
    void setSingleShot(bool singleShot);
    bool isSingleShot() const { return singleShot_; }

    void start();            // (re)starts with the current interval
    void start(int ms);      // sets the interval and (re)starts
    void stop();
    bool isActive() const { return !clock_.isNull(); }

signals:
    void timeout();

private:
    friend class RealClock;
    friend class VirtualClock;
    void onRealTimeout();

    QTimer real_;
    QPointer<Clock> clock_;  // the clock it is armed on, while active
    int interval_ = 0;
    bool singleShot_ = false;
    bool firing_ = false;
};

}  // namespace vz
