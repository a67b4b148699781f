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
#include <map>
#include <type_traits>
#include <utility>
#include <vector>

namespace vz {

// What puts one change back: the code that does it and, where that is a single register write,
// the write as data (kept on disk for a later run of the program). Any callable returning bool
// converts to one that is not kept on disk.
struct UndoAction {
    UndoAction() = default;
    template <typename F>
        requires(!std::is_same_v<std::decay_t<F>, UndoAction> && std::is_invocable_r_v<bool, F&>)
    UndoAction(F f)  // NOLINT(google-explicit-constructor): a callable is an action
        : run(std::move(f))
    {
    }
    std::function<bool()> run;
    int32_t address = -1;  // the register written back; -1: not a single write, not kept on disk
    int32_t value = 0;
};

// The unit an entry is owed to: its device number and protocol, the line it was reached on, and
// what its identification read (serial number register 1, model code; -1 when not identified).
struct OwedUnit {
    int32_t deviceId = 0;
    int16_t protocol = 0;
    QString line;
    int32_t serial = -1;
    int32_t model = -1;
};

// The line in use as a short text: "serial /dev/pts/3", "tcp 127.0.0.1:1502", "modem 0123",
// "link server 5551234".
QString CurrentLineName();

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
    Id add(int32_t deviceId, const QString& what, UndoAction undo, std::function<void()> stop = {},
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
    // The operation that registered the entry has ended without putting the change back (its
    // RegisteredUndo went): the entry waits for a way out or the unit's next identification.
    static void orphan(Id id);
    bool registered(Id id) const;
    int count() const;

    // Runs the undos registered (of one owner, or all), newest first, each once. Says in panel 1
    // and the program log what was put back and what could not be; what could not stays owed to
    // its unit. True when every one was put back (or none was registered).
    bool undoAll(const void* owner = nullptr);
    // The operation puts back one change itself, now: dropped when the undo did it, kept for
    // the ways out when not. Nothing is reported: the operation says it in its own words.
    bool undoOne(Id id);
    // The line has closed (every disconnect, a lost link among them, and the program's end):
    // whatever is still registered can no longer be put back on it, also what an operation still
    // running holds, and is owed to its unit's next identification.
    void lineClosed();
    // The unit at deviceId was identified on the line in use (serial: identity register 1, model:
    // the model code). The undos owed to it run now, each once, before anything else is written,
    // and panel 1 and the program log say what was put back or still could not be; those owed to
    // another unit that used to answer at this address are not written and panel 1 says so.
    // An entry registered after the unit was identified belongs to that serial number and model
    // on any line (a port that came back under another name); one registered before, to the line.
    // True when nothing owed to this unit is left.
    bool unitIdentified(int32_t deviceId, int32_t serial, int32_t model);
    // The identification of deviceId on the line in use failed: entries registered now name no
    // serial number or model.
    void identificationFailed(int32_t deviceId);
    // The entries owed (tried on a way out, or left by an earlier run), as a text per unit for
    // the user: "Device 1 (tcp 127.0.0.1:1502): the map request of device 1".
    QStringList owedDescriptions() const;
    int owedCount() const;

    // From now on the entries that are one register write are kept in the file at path (written
    // at every change, readable by its owner only); what the file holds now is read in as owed.
    // An empty path stops keeping them (tests). False when the file exists and cannot be read.
    bool keepOnDisk(const QString& path);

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
        UndoAction undo;
        OwedUnit unit;
        std::function<void()> stop;
        const void* owner = nullptr;
        bool owed = false;  // tried on a way out and failed: runs when its unit is identified again
        bool orphaned = false;  // its operation ended without putting it back: the identification runs it too
    };
    struct Pending {
        std::function<void()> then;
        const void* owner = nullptr;
    };

    UnitUndo();
    bool runEntries(const std::function<bool(const Entry&)>& pick, QStringList* said = nullptr);
    void writeFile();
    OwedUnit unitNow(int32_t deviceId) const;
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
    QString file_;  // where the entries are kept; empty: not kept
    // What the last identification read at each (device, protocol, line): serial and model.
    std::map<std::pair<std::pair<int32_t, int16_t>, QString>, std::pair<int32_t, int32_t>> identified_;
};

// An undo that writes value to one register of unit, with the usual tries. A write whose replies
// were all lost counts as done when a read-back finds the value in the register (the unit took
// it; its answer came late). Kept on disk.
UndoAction RegisterWriteBack(int32_t unit, int32_t address, int32_t value);

// Registers an undo for as long as it lives: the operation calls done() once it has put the
// unit back itself; an object that goes out of scope without done() leaves the undo registered,
// for the way out that cut the operation short.
class RegisteredUndo {
public:
    RegisteredUndo() = default;
    RegisteredUndo(int32_t deviceId, const QString& what, UndoAction undo, std::function<void()> stop = {},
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
        std::swap(id_, other.id_);  // the entry held before goes with other
        return *this;
    }
    RegisteredUndo(const RegisteredUndo&) = delete;
    RegisteredUndo& operator=(const RegisteredUndo&) = delete;
    // Gone without done(): the operation has ended and left its change in the unit.
    ~RegisteredUndo()
    {
        if (id_ != 0)
            UnitUndo::orphan(id_);
    }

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
