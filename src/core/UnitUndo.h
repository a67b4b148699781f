#pragma once

// What an operation changed in a unit for the time it runs, and what puts it back: a pause, a
// map request, a mapping mode, an unlocked table, a line speed. The operation registers the
// undo when it sends the change and drops it when it has put the unit back itself (or the user
// chose to keep the change); whatever is still registered when the connection ends is undone
// on the line before the line closes, so that no way out (Hangup, a lost link, the operation's
// window closed, the program's close) leaves a unit paused or mapping.
//
// A way out that comes while an operation is inside a wait (leave) first stops it: every wait
// returns at once and no new exchange starts until the operation has returned to the event
// loop; then the undos run with the line's usual time-outs and retries, and then the way out
// goes on. An undo that fails stays owed to its unit and runs again when that unit is next
// identified.
//
// Undos capture values only (the device, the register, the value to put back), never a window:
// they may run after the window that registered them has gone.

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace vz {

class UnitUndo : public QObject {
    Q_OBJECT
public:
    using Id = quint64;

    static UnitUndo& instance();
    // Forgets everything registered and any way out under way (tests).
    static void reset();

    // The operation has sent a change to deviceId. `what` names the change as a status text
    // ("the pause of device 1"). `undo` puts it back on the line and says whether it did.
    // `stop`, when given, ends the operation's own timers when a way out begins. `owner` groups
    // the entries of one window, for its close.
    // Without an owner, the window whose operation runs now (OwnerScope) owns the entry.
    Id add(int32_t deviceId, const QString& what, std::function<bool()> undo, std::function<void()> stop = {},
           const void* owner = nullptr);

    // The window whose operation runs while this lives owns what the operation registers: its
    // close puts back what the operation changed (leave with that owner).
    class OwnerScope {
    public:
        explicit OwnerScope(const void* owner)
            : previous_(instance().currentOwner_)
        {
            instance().currentOwner_ = owner;
        }
        ~OwnerScope() { instance().currentOwner_ = previous_; }
        OwnerScope(const OwnerScope&) = delete;
        OwnerScope& operator=(const OwnerScope&) = delete;

    private:
        const void* previous_;
    };
    // The change was put back by the operation itself, or is kept by the user's choice.
    void drop(Id id);
    bool registered(Id id) const;
    int count() const;

    // Runs the undos registered (of one owner, or all), newest first, each once. Says in panel 1
    // and the program log what was put back and what could not be; what could not stays owed to
    // its unit. True when every one was put back (or none was registered).
    bool undoAll(const void* owner = nullptr);
    // The operation puts back one change itself, now: dropped when the undo did it, kept for
    // the ways out when not. Nothing is reported: the operation says it in its own words.
    bool undoOne(Id id);
    // The unit deviceId was identified again on a new connection: the undos still owed to it run.
    bool undoOwed(int32_t deviceId);

    // A way out: `then` runs once no operation is inside a wait, after the undos registered (of
    // the owner, or all) have run. At once when nothing waits; otherwise the operations are
    // stopped first (OperationsStopping) and `then` runs from the event loop.
    void leave(std::function<void()> then, const void* owner = nullptr);
    bool leaving() const { return leaving_; }
    // Nothing runs beneath the code running now: no wait, no exchange in flight.
    static bool nothingUnderWay();

    // The texts of the last undos run, one per undo.
    const QStringList& lastReport() const { return last_; }
    // What the undos of a way out said since it was last taken: the disconnect shows it in
    // panel 1 once the line has closed.
    QStringList takeReport();

private:
    struct Entry {
        Id id = 0;
        int32_t deviceId = 0;
        QString what;
        std::function<bool()> undo;
        std::function<void()> stop;
        const void* owner = nullptr;
        bool owed = false;  // tried on a way out and failed: runs when its unit is identified again
    };
    struct Pending {
        std::function<void()> then;
        const void* owner = nullptr;
    };

    UnitUndo();
    bool runEntries(const std::function<bool(const Entry&)>& pick);
    void tryToFinish();
    void finishLeaving();

    std::vector<Entry> entries_;
    std::vector<Pending> pending_;
    Id nextId_ = 1;
    bool leaving_ = false;
    bool finishing_ = false;
    bool running_ = false;
    const void* currentOwner_ = nullptr;
    QStringList report_;
    QStringList last_;
};

// An undo that writes value to one register of unit, with the usual tries.
std::function<bool()> RegisterWriteBack(int32_t unit, int32_t address, int32_t value);

// Registers an undo for as long as it lives: the operation calls done() once it has put the
// unit back itself; an object that goes out of scope without done() leaves the undo registered,
// for the way out that cut the operation short.
class RegisteredUndo {
public:
    RegisteredUndo() = default;
    RegisteredUndo(int32_t deviceId, const QString& what, std::function<bool()> undo, std::function<void()> stop = {},
                   const void* owner = nullptr)
        : id_(UnitUndo::instance().add(deviceId, what, std::move(undo), std::move(stop), owner))
    {
    }
    RegisteredUndo(RegisteredUndo&& other) noexcept
        : id_(other.id_)
    {
        other.id_ = 0;
    }
    RegisteredUndo& operator=(RegisteredUndo&& other) noexcept
    {
        std::swap(id_, other.id_);
        return *this;
    }
    RegisteredUndo(const RegisteredUndo&) = delete;
    RegisteredUndo& operator=(const RegisteredUndo&) = delete;
    ~RegisteredUndo() = default;

    // The unit was put back (or the change kept by choice): nothing is owed any more.
    void done()
    {
        if (id_ != 0)
            UnitUndo::instance().drop(id_);
        id_ = 0;
    }
    // Puts the change back now (UnitUndo::undoOne); true when it was, or nothing was owed.
    bool undoNow()
    {
        if (!pending())
            return true;
        const bool done = UnitUndo::instance().undoOne(id_);
        if (done)
            id_ = 0;
        return done;
    }
    // Still registered: no way out has run it yet.
    bool pending() const { return id_ != 0 && UnitUndo::instance().registered(id_); }

private:
    UnitUndo::Id id_ = 0;
};

} // namespace vz
