#include "core/UnitUndo.h"

#include "core/ConnectionString.h"
#include "core/CoreState.h"
#include "core/Exchange.h"
#include "core/Frames.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "platform/system/ProgramEnding.h"
#include "platform/windows/StatusSink.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTimer>

#include <algorithm>
#include <set>

namespace vz {

namespace {

// How often a way out looks whether the operation it stopped has returned to the event loop.
constexpr int kUnwoundPollMs = 5;

UnitUndo* theInstance = nullptr;

// How a unit is named in the texts for the user.
QString unitText(const OwedUnit& u)
{
    QString text = QStringLiteral("device ") + QString::number(u.deviceId);
    if (!u.line.isEmpty())
        text += QStringLiteral(" on ") + u.line;
    if (u.serial >= 0)
        text += QStringLiteral(", serial number ") + QString::number(u.serial);
    return text;
}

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

QString CurrentLineName()
{
    const ShellState& sh = shell();
    const QString host = sh.gsHostName.trimmed() + QLatin1Char(':') + sh.gsRemotePortNumber.trimmed();
    switch (sh.gbyCommType) {
    case 0:
        return QStringLiteral("serial ") + SerialPortName(sh.giCommPort, sh.gsCommPortName);
    case 1:
        return QStringLiteral("modem ") + sh.gsPhoneNo.trimmed();
    case 2:
        return QStringLiteral("tcp ") + host;
    case 3:
        return QStringLiteral("udp ") + host;
    case 4:
        return QStringLiteral("HART ") + SerialPortName(sh.giCommPort, sh.gsCommPortName);
    case 5:
        return QStringLiteral("link server ") + sh.gsModemNo.trimmed();
    default:
        return {};
    }
}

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
    u.file_.clear();
    u.identified_.clear();
    StatusSink::setStandingText(kPanelStatus, {});
}

OwedUnit UnitUndo::unitNow(int32_t deviceId) const
{
    OwedUnit unit{deviceId, shell().giProtocolID, CurrentLineName(), -1, -1};
    if (auto it = identified_.find({{deviceId, unit.protocol}, unit.line}); it != identified_.end()) {
        unit.serial = it->second.first;
        unit.model = it->second.second;
    }
    return unit;
}

UnitUndo::Id UnitUndo::add(int32_t deviceId, const QString& what, UndoAction undo, std::function<void()> stop,
                           const void* owner)
{
    const Id id = nextId_++;
    const bool kept = undo.address >= 0;
    entries_.push_back({id, deviceId, what, std::move(undo), unitNow(deviceId), std::move(stop),
                        owner ? owner : currentOwner_, false});
    // On disk before the change goes out: a crash after the write still leaves the debt.
    if (kept)
        writeFile();
    return id;
}

void UnitUndo::drop(Id id)
{
    if (std::erase_if(entries_, [id](const Entry& e) { return e.id == id; }) > 0)
        writeFile();
}

void UnitUndo::orphan(Id id)
{
    if (!theInstance)
        return;
    for (Entry& e : theInstance->entries_) {
        if (e.id == id)
            e.orphaned = true;
    }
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
bool UnitUndo::runEntries(const std::function<bool(const Entry&)>& pick, QStringList* said)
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
        const bool done = entry.undo.run && entry.undo.run();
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
    writeFile();
    if (!lines.isEmpty()) {
        last_ = lines;
        if (said) {
            *said += lines;
        } else {
            SetStatusPanel(lines.join(QLatin1Char(' ')));
            report_ += lines;
        }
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
    const std::function<bool()> undo = it->undo.run;
    if (!undo || !undo())
        return false;
    drop(id);
    return true;
}

bool UnitUndo::unitIdentified(int32_t deviceId, int32_t serial, int32_t model)
{
    const OwedUnit here{deviceId, shell().giProtocolID, CurrentLineName(), serial, model};
    identified_[{{deviceId, here.protocol}, here.line}] = {serial, model};
    // What a way out could not put back, and what an operation that has ended left in the unit,
    // at this device number.
    const auto atThisDevice = [&here](const Entry& e) {
        return (e.owed || e.orphaned) && e.deviceId == here.deviceId && e.unit.protocol == here.protocol;
    };
    // The unit the entry is owed to: one identified when the change went out is known again by
    // its serial number and model, on whatever line it answers now (a serial adapter plugged in
    // again under another name, another route to it); one never identified, by its line.
    const auto isItsUnit = [&here](const Entry& e) {
        const bool sameModel = e.unit.model < 0 || e.unit.model == here.model;
        if (e.unit.serial >= 0)
            return e.unit.serial == here.serial && sameModel;
        return e.unit.line == here.line && sameModel;
    };
    std::set<Id> paying;
    QStringList lines;
    // What a lost link could not put back has been said until now: a unit identified, what is
    // owed is paid or said again here.
    const QString standing = StatusSink::standingText(kPanelStatus);
    const QString shown = StatusSink::withoutStanding(kPanelStatus, StatusPanel());
    StatusSink::setStandingText(kPanelStatus, {});
    if (!standing.isEmpty() && shown != StatusPanel())
        SetStatusPanel(shown);
    for (Entry& e : entries_) {
        if (!atThisDevice(e))
            continue;
        if (!isItsUnit(e)) {
            // Another unit where this one answered: said, and nothing written. A unit on
            // another line is simply not this one.
            if (e.unit.line != here.line)
                continue;
            const QString text = QStringLiteral("Not put back: ") + e.what + QStringLiteral(": another unit answers at device ")
                + QString::number(deviceId) + QStringLiteral(" (serial number ") + QString::number(serial)
                + QStringLiteral(", model ") + QString::number(model) + QStringLiteral("); it is put back when ")
                + unitText(e.unit) + QStringLiteral(" is next identified.");
            lines.append(text);
            PrintToProgramLog(text);
            continue;
        }
        e.owed = false;
        e.orphaned = false;
        e.unit = here;
        paying.insert(e.id);
    }
    if (!paying.empty()) {
        // The identity reply stays where its callers read it.
        CoreState& co = core();
        const QByteArray rx = co.gbyRxBuf;
        const QByteArray tx = co.gbyTxBuf;
        runEntries([&paying](const Entry& e) { return !e.owed && paying.count(e.id) > 0; }, &lines);
        co.gbyRxBuf = rx;
        co.gbyTxBuf = tx;
    }
    // The identification's own text stays, what was done follows it.
    if (!lines.isEmpty())
        SetStatusPanel((shown.isEmpty() ? QString() : shown + QStringLiteral(" ")) + lines.join(QLatin1Char(' ')));
    return std::none_of(entries_.begin(), entries_.end(),
                        [&](const Entry& e) { return atThisDevice(e) && (e.unit.line == here.line || isItsUnit(e)); });
}

void UnitUndo::lineClosed()
{
    for (Entry& e : entries_)
        e.owed = true;
}

void UnitUndo::identificationFailed(int32_t deviceId)
{
    identified_.erase({{deviceId, shell().giProtocolID}, CurrentLineName()});
}

int UnitUndo::owedCount() const
{
    return int(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.owed; }));
}

QStringList UnitUndo::owedDescriptions() const
{
    QStringList out;
    for (const Entry& e : entries_) {
        if (!e.owed)
            continue;
        QString text = e.what + QStringLiteral(" (") + unitText(e.unit) + QStringLiteral(")");
        if (e.undo.address < 0)
            text += QStringLiteral(": the program cannot put this back after it has ended; check the unit");
        out.append(text);
    }
    return out;
}

bool UnitUndo::keepOnDisk(const QString& path)
{
    file_ = path;
    if (path.isEmpty())
        return true;
    QFile file(path);
    bool read = true;
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            read = false;
        } else {
            const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
            read = doc.isObject();
            for (const QJsonValue& v : doc.object().value(QStringLiteral("owed")).toArray()) {
                const QJsonObject o = v.toObject();
                const int32_t device = o.value(QStringLiteral("device")).toInt(-1);
                const int32_t address = o.value(QStringLiteral("address")).toInt(-1);
                const int32_t value = o.value(QStringLiteral("value")).toInt(-1);
                if (device < 0 || address < 0 || value < 0 || value > 0xFFFF)
                    continue;
                const OwedUnit unit{device, int16_t(o.value(QStringLiteral("protocol")).toInt()),
                                    o.value(QStringLiteral("line")).toString(),
                                    o.value(QStringLiteral("serial")).toInt(-1), o.value(QStringLiteral("model")).toInt(-1)};
                const QString what = o.value(QStringLiteral("what")).toString();
                const bool known = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
                    return e.deviceId == device && e.undo.address == address && e.undo.value == value && e.what == what
                        && e.unit.line == unit.line;
                });
                if (!known)
                    entries_.insert(entries_.begin(), Entry{nextId_++, device, what, RegisterWriteBack(device, address, value),
                                                            unit, {}, nullptr, true});
            }
        }
    }
    writeFile();
    return read;
}

void UnitUndo::writeFile()
{
    if (file_.isEmpty())
        return;
    QJsonArray owed;
    for (const Entry& e : entries_) {
        if (e.undo.address < 0)
            continue;
        owed.append(QJsonObject{{QStringLiteral("device"), e.deviceId},
                                {QStringLiteral("protocol"), e.unit.protocol},
                                {QStringLiteral("line"), e.unit.line},
                                {QStringLiteral("serial"), e.unit.serial},
                                {QStringLiteral("model"), e.unit.model},
                                {QStringLiteral("what"), e.what},
                                {QStringLiteral("address"), e.undo.address},
                                {QStringLiteral("value"), e.undo.value}});
    }
    if (owed.isEmpty()) {
        QFile::remove(file_);
        return;
    }
    QSaveFile file(file_);
    if (!file.open(QIODevice::WriteOnly)) {
        PrintToProgramLog(QStringLiteral("What is owed to the units could not be kept in ") + file_ + QStringLiteral(": ")
                          + file.errorString());
        return;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("owed"), owed}}).toJson());
    if (!file.commit())
        PrintToProgramLog(QStringLiteral("What is owed to the units could not be kept in ") + file_ + QStringLiteral(": ")
                          + file.errorString());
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

UndoAction RegisterWriteBack(int32_t unit, int32_t address, int32_t value)
{
    UndoAction action([unit, address, value] {
        constexpr int16_t kTries = 3;
        if (WriteRegisterRetry(unit, address, value, kTries, GetRetryWait()))
            return true;
        // The replies may only have come late: what the register holds decides.
        return ReadRegistersRetry(unit, address, 1, kTries, GetRetryWait()) && core().gbyRxBuf.size() >= 5
            && MakeWord(uint8_t(core().gbyRxBuf[3]), uint8_t(core().gbyRxBuf[4])) == value;
    });
    action.address = address;
    action.value = value;
    return action;
}

} // namespace vz
