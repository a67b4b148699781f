#include "db/TankTable.h"

#include "platform/Database.h"

namespace vz {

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
    return true;
}

bool TankTableCopy::store(const QString& connectionString, QString* errorText) const
{
    Database db;
    if (!db.open(connectionString, Database::Mode::ReadWrite)) {
        if (errorText)
            *errorText = db.errorText();
        return false;
    }
    Transaction tx(db);
    bool ok = tx.started();
    for (auto it = rows_.begin(); ok && it != rows_.end(); ++it) {
        ok = db.exec(QStringLiteral("UPDATE TankInfo_tbl SET Distance = ?, LevelFraction = ?, Material = ? WHERE DeviceID = ?"),
                     {it->second[kDistance], it->second[kFraction], it->second[kMaterial], it->first});
    }
    if (!ok || !tx.commit()) {
        if (errorText)
            *errorText = db.errorText();
        return false;
    }
    return true;
}

} // namespace vz
