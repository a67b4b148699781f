#include "core/UnitUndo.h"

#include "core/Exchange.h"
#include "core/RegisterAccess.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "platform/system/ProgramEnding.h"

#include <QTimer>

#include <algorithm>

namespace vz {

namespace {

// How often a way out looks whether the operation it stopped has returned to the event loop.
constexpr int kUnwoundPollMs = 5;

UnitUndo* theInstance = nullptr;

QTimer& unwoundPoll()
{
    static QTimer* timer = [] {
        auto* t = new QTimer;
        t->setInterval(kUnwoundPollMs);
        return t;
    }();
    return *timer;
}

} // namespace

UnitUndo::UnitUndo()
{
    QObject::connect(&unwoundPoll(), &QTimer::timeout, this, [this] { tryToFinish(); });
}

UnitUndo& UnitUndo::instance()
{
    if (!theInstance)
        theInstance = new UnitUndo;
    return *theInstance;
}

void UnitUndo::reset()
{
    UnitUndo& u = instance();
    unwoundPoll().stop();
    if (u.leaving_)
        setOperationsStopping(false);
    u.entries_.clear();
    u.pending_.clear();
    u.leaving_ = false;
    u.finishing_ = false;
    u.running_ = false;
    u.currentOwner_ = nullptr;
    u.report_.clear();
    u.last_.clear();
}

UnitUndo::Id UnitUndo::add(int32_t deviceId, const QString& what, std::function<bool()> undo,
                           std::function<void()> stop, const void* owner)
{
    const Id id = nextId_++;
    entries_.push_back(
        {id, deviceId, what, std::move(undo), std::move(stop), owner ? owner : currentOwner_, false});
    return id;
}

void UnitUndo::drop(Id id)
{
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
}

bool UnitUndo::registered(Id id) const
{
    return std::any_of(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
}

int UnitUndo::count() const
{
    return int(entries_.size());
}

bool UnitUndo::nothingUnderWay()
{
    return WaitsRunning() == 0 && !IsExchangeBusy();
}

// Runs the picked entries newest first. Each leaves the list before it runs, so that an undo
// that ends in another way out (a disconnect on a failure) is not run twice; one that fails
// comes back as owed.
bool UnitUndo::runEntries(const std::function<bool(const Entry&)>& pick)
{
    // An undo whose failure ends the connection comes back here through the disconnect: the
    // undos running already are not run again beneath it.
    if (running_)
        return false;
    running_ = true;
    QStringList lines;
    bool all = true;
    for (;;) {
        auto it = std::find_if(entries_.rbegin(), entries_.rend(), [&](const Entry& e) { return pick(e); });
        if (it == entries_.rend())
            break;
        Entry entry = std::move(*it);
        entries_.erase(std::next(it).base());
        entry.stop = nullptr;
        const bool done = entry.undo && entry.undo();
        QString text;
        if (done) {
            text = QStringLiteral("Put back: ") + entry.what + QStringLiteral(".");
        } else {
            all = false;
            text = QStringLiteral("Could not put back: ") + entry.what
                + QStringLiteral("; it is put back when the unit is next identified.");
            entry.owed = true;
            entries_.insert(entries_.begin(), std::move(entry));
        }
        lines.append(text);
        PrintToProgramLog(text);
    }
    running_ = false;
    if (!lines.isEmpty()) {
        SetStatusPanel(lines.join(QLatin1Char(' ')));
        last_ = lines;
        report_ += lines;
    }
    return all;
}

bool UnitUndo::undoAll(const void* owner)
{
    // Owed undos wait for their unit's next identification: the line they failed on is gone.
    return runEntries([owner](const Entry& e) { return !e.owed && (owner == nullptr || e.owner == owner); });
}

bool UnitUndo::undoOne(Id id)
{
    auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    if (it == entries_.end())
        return true;
    const std::function<bool()> undo = it->undo;
    if (!undo || !undo())
        return false;
    drop(id);
    return true;
}

bool UnitUndo::undoOwed(int32_t deviceId)
{
    const bool any = std::any_of(entries_.begin(), entries_.end(),
                                 [deviceId](const Entry& e) { return e.owed && e.deviceId == deviceId; });
    if (!any)
        return true;
    for (Entry& e : entries_) {
        if (e.deviceId == deviceId)
            e.owed = false;
    }
    const bool all = runEntries([deviceId](const Entry& e) { return !e.owed && e.deviceId == deviceId; });
    // Said in panel 1 at the identification: not again at the next disconnect.
    report_.clear();
    return all;
}

QStringList UnitUndo::takeReport()
{
    QStringList taken;
    taken.swap(report_);
    return taken;
}

void UnitUndo::leave(std::function<void()> then, const void* owner)
{
    pending_.push_back({std::move(then), owner});
    if (finishing_)
        return;
    // Nothing owed (by the owner), or nothing running that could still send: the way out goes
    // on at once, as it always did.
    const bool owed = std::any_of(entries_.begin(), entries_.end(),
                                  [owner](const Entry& e) { return owner == nullptr || e.owner == owner; });
    if (!leaving_ && (nothingUnderWay() || !owed)) {
        finishLeaving();
        return;
    }
    if (!leaving_) {
        leaving_ = true;
        setOperationsStopping(true);
        // A stop may register or drop entries: the list is not walked while they run.
        std::vector<std::function<void()>> stops;
        for (const Entry& e : entries_) {
            if (e.stop && (owner == nullptr || e.owner == owner))
                stops.push_back(e.stop);
        }
        for (const std::function<void()>& stop : stops)
            stop();
        unwoundPoll().start();
    }
}

void UnitUndo::tryToFinish()
{
    if (!leaving_ || !nothingUnderWay())
        return;
    unwoundPoll().stop();
    leaving_ = false;
    setOperationsStopping(false);
    finishLeaving();
}

void UnitUndo::finishLeaving()
{
    finishing_ = true;
    while (!pending_.empty()) {
        Pending next = std::move(pending_.front());
        pending_.erase(pending_.begin());
        // A window's close puts back only what its operation changed (and says so now); the
        // other ways out all, which the disconnect that follows says.
        undoAll(next.owner);
        if (next.owner != nullptr)
            report_.clear();
        if (next.then)
            next.then();
    }
    finishing_ = false;
}

std::function<bool()> RegisterWriteBack(int32_t unit, int32_t address, int32_t value)
{
    return [unit, address, value] {
        constexpr int16_t kTries = 3;
        return WriteRegisterRetry(unit, address, value, kTries, GetRetryWait());
    };
}

} // namespace vz
