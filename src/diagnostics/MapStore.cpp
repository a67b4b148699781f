/*
 * Filters mapped echoes, scales them into detail rows and writes them with a header row to an
 * SQLite database. ListedMapEchoes() picks the records, MapDetailRows() converts them, and
 * MapSettingsFrom() supplies the header's settings from the parameter table. MapStore::store()
 * then does the writing in a fixed order: open, begin, create missing tables, insert the header,
 * take its key, insert the details, commit. A failure at one of these steps returns with its
 * reason and without a commit. SaveCurrentMap() wraps this with the progress bar and the status
 * text.
 */
#include "diagnostics/MapStore.h"

#include "core/ConnectionString.h"
#include "core/ShellState.h"
#include "db/DatabaseFiles.h"
#include "db/SavedSettings.h"
#include "db/SqlScript.h"
#include "params/ParamTable.h"
#include "platform/system/Database.h"
#include "platform/windows/StatusSink.h"
#include "shell/ProgressBarView.h"

#include <algorithm>
#include <limits>

namespace vz {

namespace {

// Menus of the parameter table the header's settings come from.
constexpr int kMenuTransducer = 2;
constexpr int kMenuFactory = 4;
constexpr int kMenuDiagnostics = 5;

// A value as its shortest text form (up to 15 significant digits) reads back.
double viaText(double value)
{
    // Rounding through 15 digits drops binary noise: 0.30000000000000004 comes back as 0.3.
    return QString::number(value, 'g', 15).toDouble();
}

// The return value says whether the lookup worked; the answer itself is in *exists, which is left
// untouched on failure.
bool tableExists(Database& db, const QString& table, bool* exists, QString* errorText)
{
    const auto r = db.query(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"),
                            {table});
    if (!r || r->rows.isEmpty()) {
        if (errorText)
            *errorText = db.errorText();
        return false;
    }
    *exists = r->rows[0].value(0).toInt() == 1;
    return true;
}

// The schema's CREATE TABLE statement of a table, or the empty text.
QString createStatementOf(const QString& table)
{
    // The trailing space ends the name, so a table whose name merely begins the same way does not
    // match. The schema text must use this exact spacing and case.
    const QString head = QStringLiteral("CREATE TABLE %1 ").arg(table);
    for (const QString& statement : splitSqlStatements(DatabaseFiles::infoSchema())) {
        if (statement.trimmed().startsWith(head))
            return statement;
    }
    return {};
}

}  // namespace

QVariant MapSettingQuotient(const ParamTable& table, int menuNo, int row)
{
    // The range test must come first, since the cell is read by these same indexes.
    if (!ParamTable::inRange(menuNo, row, int(ParamColumn::resolution)))
        return QVariant(QMetaType(QMetaType::Double));
    const ParamCell& resolution = table.at(menuNo, row, ParamColumn::resolution);
    const double divisor = resolution.toNumber();
    // A cell that is neither number nor text has no resolution, so it yields null rather than a
    // quotient. Text is accepted as toNumber() converts it, and a result of 0 is turned away below
    // to avoid dividing by it. A working value of 150 over a resolution of 10 gives 15.
    if (!resolution.isNumber() && !resolution.isText())
        return QVariant(QMetaType(QMetaType::Double));
    if (divisor == 0)
        return QVariant(QMetaType(QMetaType::Double));
    return table.at(menuNo, row, ParamColumn::WorkingValue).toNumber() / divisor;
}

MapSettings MapSettingsFrom(const ParamTable& table)
{
    MapSettings s;
    s.MapGain = MapSettingQuotient(table, kMenuTransducer, 0);
    s.recovermax = MapSettingQuotient(table, kMenuDiagnostics, 15);
    s.Slope = MapSettingQuotient(table, kMenuDiagnostics, 16);
    s.SlopeInc = MapSettingQuotient(table, kMenuFactory, 1);
    return s;
}

QList<MapDetailRow> MapDetailRows(const QList<MapEchoRecord>& listed, double gainDivisor, double sizeDivisor)
{
    QList<MapDetailRow> rows;
    int no = 0;
    for (const MapEchoRecord& e : listed) {
        MapDetailRow r;
        // Numbers follow the position in the list, not the record: if records 0, 1 and 3 are
        // listed, they are stored as 1, 2 and 3.
        r.mapechono = ++no;
        r.startdist = viaText(e.start / 1000.0);
        r.EndDist = viaText(e.end / 1000.0);
        // The divisors must not be 0. A gain of 75 over 7.5 is stored as 10.
        r.gain = viaText(e.gain / gainDivisor);
        r.size = viaText(e.size / sizeDivisor);
        r.Peak = viaText(e.peak / 1000.0);
        rows << r;
    }
    return rows;
}

// Passes on the echo as read, so the stored end is the full one and limitedEnd is left out.
QList<MapDetailRow> ListedMapDetailRows(const QList<ListedMapEcho>& listed, double gainDivisor, double sizeDivisor)
{
    QList<MapEchoRecord> records;
    for (const ListedMapEcho& e : listed)
        records << e.echo;
    return MapDetailRows(records, gainDivisor, sizeDivisor);
}

QList<ListedMapEcho> ListedMapEchoes(const QList<MapEchoRecord>& records, int count, int32_t mapUsed,
                                     double distScale)
{
    QList<ListedMapEcho> listed;
    // A negative mapUsed means the distance is not known yet, so there is no limit to compare
    // with.
    if (mapUsed < 0)
        return listed;
    const double limit = mapUsed * distScale;
    for (int i = 0; i < count && i < records.size(); ++i) {
        const MapEchoRecord& e = records[i];
        // These two tests end the list, while the next one skips a single record. With mapUsed
        // 6000 and distScale 1.0 the limit is 6000: a record starting at 1200 and ending at 6500
        // is listed with its end cut to 6000, and one starting at 6000 stops the loop even if
        // later records start nearer.
        if (e.size >= 256 || e.start >= limit)
            break;
        if (e.start <= 0 || e.start >= 65000)
            continue;
        listed << ListedMapEcho{i, e, std::min(e.end, limit)};
    }
    return listed;
}

QStringList MapStore::tableNames()
{
    return {QStringLiteral("MapData_tbl"), QStringLiteral("MapDataDetail_tbl")};
}

// store() calls this inside its transaction, so tables created here belong to the same unit of
// work as the rows. Tables already present are left as they are.
bool MapStore::ensureTables(Database& db, QString* errorText)
{
    for (const QString& table : tableNames()) {
        bool exists = false;
        if (!tableExists(db, table, &exists, errorText))
            return false;
        if (exists)
            continue;
        const QString create = createStatementOf(table);
        if (create.isEmpty()) {
            if (errorText)
                *errorText = QStringLiteral("The Info database schema has no table %1.").arg(table);
            return false;
        }
        if (!db.exec(create)) {
            if (errorText)
                *errorText = db.errorText();
            return false;
        }
    }
    return true;
}

MapStoreResult MapStore::store(const QString& connectionString, const StoredMap& map)
{
    MapStoreResult result;
    // Checked before the database is opened, so an oversized map of more than 32,767 echoes
    // touches nothing.
    if (map.details.size() > std::numeric_limits<int16_t>::max()) {
        result.errorText = QStringLiteral("too many echoes.");
        return result;
    }
    Database db;
    if (!db.open(connectionString, Database::Mode::ReadWrite)) {
        // An open that fails without a message is reported as a missing database, so the user
        // still sees a reason.
        result.errorText = db.errorText().isEmpty() ? QStringLiteral("there is no Info database.") : db.errorText();
        return result;
    }
    // From here on a return before commit() leaves the transaction uncommitted, which is what
    // keeps a header from being stored without its details.
    Transaction tx(db);
    if (!tx.started()) {
        result.errorText = db.errorText();
        return result;
    }
    if (!ensureTables(db, &result.errorText))
        return result;

    // Values are bound by position, so the list must keep the order of the column names.
    // NoOfEchoes is taken from the details themselves and so agrees with the rows inserted below.
    const bool headerStored = db.exec(
        QStringLiteral("INSERT INTO MapData_tbl (DateTime, CustomerId, siteId, DeviceID, DeviceNo, MapGain, "
                       "recovermax, Slope, SlopeInc, NoOfEchoes, Memo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {SettingsDateTimeText(map.when), map.CustomerId, map.siteId, map.DeviceID, map.DeviceNo,
         map.settings.MapGain, map.settings.recovermax, map.settings.Slope, map.settings.SlopeInc,
         int(map.details.size()), map.Memo});
    if (!headerStored) {
        result.errorText = db.errorText();
        return result;
    }
    // The key the insert gave this very row: never the highest key read back afterwards.
    bool keyOk = false;
    const qlonglong key = db.lastInsertId().toLongLong(&keyOk);
    // MapDataId is 32 bits wide, so a larger key is refused instead of being cut short; the header
    // is then not committed.
    if (!keyOk || key <= 0 || key > std::numeric_limits<int32_t>::max()) {
        result.errorText = QStringLiteral("the new map has no key.");
        return result;
    }
    for (const MapDetailRow& r : map.details) {
        if (!db.exec(QStringLiteral("INSERT INTO MapDataDetail_tbl (MapDataId, mapechono, startdist, EndDist, gain, "
                                    "size, Peak) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {key, r.mapechono, r.startdist, r.EndDist, r.gain, r.size, r.Peak})) {
            result.errorText = db.errorText();
            return result;
        }
    }
    if (!tx.commit()) {
        result.errorText = db.errorText();
        return result;
    }
    // Set after the commit, so stored and MapDataId describe rows that are really in the database.
    result.stored = true;
    result.MapDataId = int32_t(key);
    return result;
}

MapStoreResult SaveCurrentMap(const StoredMap& map, ProgressBarView* progress)
{
    StatusSink& status = StatusSink::instance();
    status.setPanelText(kPanelStatus, QString::fromLatin1(kMapStoringText));
    // The bar runs from 0 to 100 and shows a tenth while the map is written.
    if (progress)
        progress->showProgressBar(10, 100);
    const MapStoreResult result = MapStore::store(GetConnectionString(QStringLiteral("Info")), map);
    // The bar is reset and hidden after a failure too; the reason then goes to the panel, while
    // success clears it.
    if (progress) {
        progress->setProgressValue(0);
        progress->hideProgressBar();
    }
    status.setPanelText(kPanelStatus,
                        result.stored ? QString() : QString::fromLatin1(kMapNotStoredText).arg(result.errorText));
    return result;
}

}  // namespace vz
