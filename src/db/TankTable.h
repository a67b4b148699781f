#pragma once

// The tank readings table TankInfo_tbl as the network tank view uses it,
// without any window: one row per unit address (DeviceID), seven numeric
// columns taken by position. The polling view writes each tick's distance,
// level fraction and material height into the Info database; the read-back
// view reads them each tick from the file "TankDBPath" names, opened read
// only. Any set of DeviceID values is read, gaps included. Only the rows whose
// readings changed since they were last read or written are written again, and
// the polling view writes them at most once every kWriteSpacingMs: every commit
// syncs the disk several times, and a copy half a second old costs the readers
// nothing.

#include <QString>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace vz {

class Database;
class PreparedStatement;

class TankTableCopy {
public:
    using Row = std::array<double, 7>;

    TankTableCopy();
    ~TankTableCopy();
    TankTableCopy(const TankTableCopy&) = delete;
    TankTableCopy& operator=(const TankTableCopy&) = delete;

    // Columns by position.
    static constexpr int kDeviceId = 1;
    static constexpr int kDistance = 4;
    static constexpr int kFraction = 5;
    static constexpr int kMaterial = 6;
    // The highest unit address a row can stand for.
    static constexpr int kMaxAddress = 255;
    // The shortest time between two writes of the polling view (storeWhenDue).
    static constexpr int kWriteSpacingMs = 500;

    bool has(int deviceId) const { return rows_.count(deviceId) != 0; }
    // The row of an address; nullptr when the table has none.
    const Row* row(int deviceId) const;
    // Sets columns 4 to 6 of an address's row; false when there is no row.
    // A row whose values change is written by the next store().
    bool setReading(int deviceId, double distance, double fraction, double material);
    // The addresses whose rows the next store() writes.
    const std::set<int>& changedRows() const { return changed_; }

    int size() const { return int(rows_.size()); }
    const std::map<int, Row>& rows() const { return rows_; }

    // Reads TankInfo_tbl of the database the connection string names, in
    // DeviceID order. Rows whose DeviceID is not 1 to 255 are passed over; an
    // empty value reads as 0. A table without rows leaves the copy as it
    // was. False with errorText when the file or the table cannot be read.
    // The rows read count as written.
    bool refresh(const QString& connectionString, bool readOnly, QString* errorText);

    // Writes columns 4 to 6 of the rows changed since the last read or write
    // into TankInfo_tbl of the Info database, in one transaction; with none
    // changed the database is not opened. False with errorText when the write
    // fails; then nothing of it is kept and the rows stay to be written.
    // The connection stays open for the next store() until release(), a
    // failed write or another file.
    bool store(const QString& connectionString, QString* errorText);
    // The polling view's tick: store() when changed rows wait (changed by this tick or by the
    // ticks before it) and the last write began at least kWriteSpacingMs ago on the clock of
    // waits; otherwise the rows wait for a later tick (true).
    bool storeWhenDue(const QString& connectionString, QString* errorText);
    // Whether changed rows wait to be written.
    bool hasPending() const { return !changed_.empty(); }
    // Lets the file go (the view stops polling or closes).
    void release();

private:
    std::map<int, Row> rows_;
    std::set<int> changed_;
    // Opening the file and reading its schema cost more than a tick's few rows: the polling
    // view writes up to twice a second through one connection.
    std::unique_ptr<Database> writer_;
    // The row's UPDATE, prepared once on writer_ (and gone before it): parsing it again for every
    // row of every write cost more than running it.
    std::unique_ptr<PreparedStatement> update_;
    // When the last write began (clock of waits, ms); none yet while empty.
    std::optional<qint64> lastWriteMs_;
};

} // namespace vz
