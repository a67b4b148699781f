#include "db/TankTable.h"

#include "platform/system/Database.h"
#include "platform/system/Waiter.h"

namespace vz {

TankTableCopy::TankTableCopy() = default;
TankTableCopy::~TankTableCopy() = default;

const TankTableCopy::Row* TankTableCopy::row(int deviceId) const
{
    const auto it = rows_.find(deviceId);
    return it == rows_.end() ? nullptr : &it->second;
}

bool TankTableCopy::setReading(int deviceId, double distance, double fraction, double material)
{
    const auto it = rows_.find(deviceId);
    if (it == rows_.end())
        return false;
    Row& row = it->second;
    if (row[kDistance] == distance && row[kFraction] == fraction && row[kMaterial] == material)
        return true;
    changed_.insert(deviceId);
    it->second[kDistance] = distance;
    it->second[kFraction] = fraction;
    it->second[kMaterial] = material;
    return true;
}

bool TankTableCopy::refresh(const QString& connectionString, bool readOnly, QString* errorText)
{
    Database db;
    if (!db.open(connectionString, readOnly ? Database::Mode::ReadOnly : Database::Mode::ReadWrite)) {
        if (errorText)
            *errorText = db.errorText();
        return false;
    }
    const auto r = db.query(QStringLiteral("SELECT * FROM TankInfo_tbl ORDER BY DeviceID"));
    if (!r) {
        if (errorText)
            *errorText = db.errorText();
        return false;
    }
    if (r->columns.size() < 7) {
        if (errorText)
            *errorText = QStringLiteral("The table TankInfo_tbl of %1 has fewer than seven columns.").arg(db.path());
        return false;
    }
    if (r->rows.isEmpty())
        return true;
    std::map<int, Row> fresh;
    for (const QVariantList& values : r->rows) {
        bool ok = false;
        const double id = values.value(kDeviceId).toDouble(&ok);
        if (!ok || id < 1 || id > kMaxAddress || id != double(int(id)))
            continue;
        Row cells{};
        for (int c = 0; c < 7; ++c)
            cells[size_t(c)] = values.value(c).toDouble();
        fresh[int(id)] = cells;
    }
    rows_ = std::move(fresh);
    changed_.clear();
    return true;
}

bool TankTableCopy::store(const QString& connectionString, QString* errorText)
{
    // The rows of units that were not read, or read the same again, hold what the table holds.
    if (changed_.empty())
        return true;
    lastWriteMs_ = Clock::instance().nowMs();
    if (!writer_ || !writer_->isOpen() || writer_->path() != Database::dataSourceOf(connectionString)) {
        update_.reset();
        writer_ = std::make_unique<Database>();
        if (!writer_->open(connectionString, Database::Mode::ReadWrite)) {
            if (errorText)
                *errorText = writer_->errorText();
            writer_.reset();
            return false;
        }
        // The file's own rollback journal, made and deleted by each commit, with synchronous FULL:
        // a commit syncs the journal (its pages, the folder that holds it, its header) and then
        // the file, so a power cut can lose the last write but never leave the file damaged. A
        // journal kept between commits (PERSIST) costs one sync more, to empty it; a write-ahead
        // log would need no sync per commit, but readers over a shared folder cannot use it.
    }
    Database& db = *writer_;
    if (!update_)
        update_ = std::make_unique<PreparedStatement>(
            db, QStringLiteral("UPDATE TankInfo_tbl SET Distance = ?, LevelFraction = ?, Material = ? WHERE DeviceID = ?"));
    bool ok = false;
    {
        Transaction tx(db);
        ok = tx.started();
        for (auto id = changed_.begin(); ok && id != changed_.end(); ++id) {
            const Row& row = rows_.at(*id);
            ok = update_->exec({row[kDistance], row[kFraction], row[kMaterial], *id});
        }
        ok = ok && tx.commit();
    }
    if (!ok) {
        if (errorText)
            *errorText = db.errorText();
        update_.reset();
        writer_.reset();
        return false;
    }
    changed_.clear();
    return true;
}

bool TankTableCopy::storeWhenDue(const QString& connectionString, QString* errorText)
{
    if (changed_.empty())
        return true;
    if (lastWriteMs_ && Clock::instance().nowMs() - *lastWriteMs_ < kWriteSpacingMs)
        return true;
    return store(connectionString, errorText);
}

void TankTableCopy::release()
{
    update_.reset();
    writer_.reset();
}

} // namespace vz
