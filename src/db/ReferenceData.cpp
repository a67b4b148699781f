/*
 * Loads reference rows from the Data database, and reads and writes client, site and tag rows of
 * the Info database. Each database routine works on a connection of its own that lasts for the
 * call; what has to outlive the call is kept in the shared DbState. LoadAppModels returns rows in
 * the shape AddModelSites takes, and AddTagInfo leaves the new key for GetNewTagId. Failures show
 * in the return value, on the status panel or, for GetASiteInfo, in the program log only. FindFile
 * uses the file system and no database.
 */
#include "db/ReferenceData.h"

#include "core/ConnectionString.h"
#include "core/Names.h"
#include "core/NumberFormat.h"
#include "core/Status.h"
#include "platform/system/Database.h"
#include "platform/windows/StatusSink.h"

#include <QDir>
#include <QFileInfo>
#include <array>
#include <cmath>
#include <utility>

namespace vz {

namespace {

// Error numbers of the database module's status texts and log entries.
constexpr int kErrDatabase = 3704;       // a database could not be opened or a statement failed
constexpr int kErrNoCurrentRow = 3021;   // a key or table without the row asked for
constexpr int kErrBadArgument = 5;       // an argument outside what the routine accepts
constexpr int kErrSubscript = 9;         // more columns than the site array holds

// Key of the pseudo-client under which application templates are filed.
constexpr int kAppSettingsClientId = 2;

const QString kData = QStringLiteral("Data");
const QString kInfo = QStringLiteral("Info");

bool openDatabase(Database& db, const QString& kind, Database::Mode mode)
{
    return db.open(GetConnectionString(kind), mode);
}

QVariantList emptyRow(int columns)
{
    // The parentheses matter: QVariantList{2} would be a list of one cell holding the number 2,
    // not two null cells.
    return QVariantList(columns);
}

} // namespace

DbState& DbState::instance()
{
    static DbState state;
    return state;
}

void DbState::reset()
{
    // Assigns into the one instance, so references taken earlier through dbState() stay valid and
    // see the fresh values.
    instance() = DbState{};
}

bool LoadFirmVersions()
{
    DbState& s = dbState();
    // Cleared before the database is opened, so a failed load leaves blank cells and not the rows
    // of an earlier load.
    for (auto& row : s.gvFirmVerTable)
        row.fill(QVariant(QString()));

    Database db;
    if (!openDatabase(db, kData, Database::Mode::ReadOnly))
        return false;
    const auto r = db.query(QStringLiteral("SELECT * FROM FirmVer_tbl WHERE Deleted = ? ORDER BY MNumber"), {false});
    if (!r || r->isEmpty())
        return false;
    for (int i = 0; i < r->rows.size(); ++i) {
        const QVariant mNumber = r->value(i, QStringLiteral("MNumber"));
        if (mNumber.isNull())
            continue; // a record without a firmware number has no row
        // The index lookup takes text: format 'f' with 0 decimals gives plain digits without a
        // point or an exponent, so 12.0 is passed as "12".
        const double number = RoundHalfEven(mNumber.toDouble());
        const int32_t row = GetMNumberIndex(QString::number(number, 'f', 0));
        // The table has rows 0 to 30; a record whose index falls outside them is skipped and the
        // load goes on.
        if (row < 0 || row >= DbState::kFirmVerRows)
            continue;
        // When two records give the same row, the later one overwrites the earlier, and ORDER BY
        // MNumber makes that the one with the higher number.
        s.gvFirmVerTable[size_t(row)] = {r->value(i, QStringLiteral("Model")), QVariant(row),
                                         r->value(i, QStringLiteral("Version"))};
    }
    return true;
}

bool LoadAppTypes()
{
    // This order defines the cell positions in gvAppTypeTable: cell 1 is AppType, cell 3 is Pos.
    // Cells are read by name, so the order in the database does not matter. The list must keep
    // kAppTypeColumns names, because a shorter one would leave null pointers at its end.
    static const std::array<const char*, DbState::kAppTypeColumns> kColumns{
        "ID",           "AppType",      "AppTypeNo",   "Pos",          "AppLinks",     "SlowFillRate",
        "SlowEmptyRate", "MedFillRate", "MedEmptyRate", "FastFillRate", "FastEmptyRate"};

    Database db;
    if (!openDatabase(db, kData, Database::Mode::ReadOnly))
        return false;
    const auto r = db.query(QStringLiteral("SELECT * FROM AppType_tbl WHERE Displayed = ? ORDER BY AppTypeNo"), {true});
    if (!r)
        return false;
    if (r->isEmpty()) {
        StatusSink::instance().setPanelText(1, QStringLiteral("You haven't got AppType Stored."));
        return false;
    }
    QList<QVariantList> table;
    table.reserve(r->rows.size());
    for (int i = 0; i < r->rows.size(); ++i) {
        QVariantList row;
        row.reserve(DbState::kAppTypeColumns);
        for (const char* column : kColumns)
            row << r->value(i, QLatin1String(column));
        table << row;
    }
    // The shared table is replaced only once the new one is complete; every failure above returns
    // with the previous table still in place.
    dbState().gvAppTypeTable = table;
    return true;
}

QList<QVariantList> LoadAppModels()
{
    // The second cell is null and reads as 0, so AddModelSites skips this row if it is handed on.
    const QList<QVariantList> failed{emptyRow(2)};
    Database db;
    if (!openDatabase(db, kData, Database::Mode::ReadOnly))
        return failed;
    const auto r = db.query(QStringLiteral("SELECT * FROM AppModels_tbl WHERE Deleted = ? ORDER BY ID"), {false});
    if (!r)
        return failed;
    if (r->isEmpty()) {
        StatusSink::instance().setPanelText(1, QStringLiteral("You haven't got AppModel Stored."));
        return failed;
    }
    QList<QVariantList> models;
    // The 1 is the flag AddModelSites tests: a list passed on unchanged adds every model.
    for (int i = 0; i < r->rows.size(); ++i)
        models << QVariantList{r->value(i, QStringLiteral("Model")), QVariant(1)};
    return models;
}

bool AddModelSites(const QList<QVariantList>& vModels)
{
    Database db;
    if (!openDatabase(db, kInfo, Database::Mode::ReadWrite))
        return false;
    // Declared after db, so it is destroyed first, while the connection still exists. A failed
    // insert returns without reaching commit().
    Transaction tx(db);
    if (!tx.started())
        return false;
    for (const QVariantList& model : vModels) {
        // A row with fewer than two cells gives a null value here, which reads as 0 and is
        // skipped.
        if (model.value(1).toInt() != 1)
            continue;
        // The name is stored as given, quotes and all.
        if (!db.exec(QStringLiteral("INSERT INTO SiteInfo_tbl (Site, CompanyID, Deleted) VALUES (?, ?, ?)"),
                     {model.value(0), kAppSettingsClientId, false}))
            return false;
    }
    return tx.commit();
}

void GetASiteInfo(int32_t lSiteId)
{
    DbState& s = dbState();
    // Emptied before anything can fail, so the values of the site loaded before never pass for
    // those of this one.
    s.gvSiteInfo.fill(QVariant());

    // The step values passed in (6, 8 and 11) are fixed labels that tell the open, the query and
    // the copy apart in the log; they do not follow positions in this source.
    const auto logError = [](int step, int errNo, const QString& description) {
        PrintToProgramLog(FormatErrorLogText(StatusSink::instance().panelText(1), QStringLiteral("Database"),
                                             QStringLiteral("GetASiteInfo"),
                                             QStringLiteral("in line ") + QString::number(step), errNo, description));
    };

    Database db;
    if (!openDatabase(db, kInfo, Database::Mode::ReadOnly)) {
        logError(6, kErrDatabase, db.errorText());
        return;
    }
    const auto r = db.query(
        QStringLiteral("SELECT * FROM SiteInfo_tbl WHERE SiteID = ? AND Deleted = ? ORDER BY SiteID DESC"),
        {lSiteId, false});
    if (!r) {
        logError(8, kErrDatabase, db.errorText());
        return;
    }
    if (r->isEmpty())
        return;
    const QVariantList& row = r->rows.first();
    for (int i = 0; i < row.size(); ++i) {
        // A row of 22 columns fills entries 0 to 20, then logs once and stops; the entries already
        // copied stay. A row with fewer than 21 columns leaves the remaining entries null.
        if (i >= DbState::kSiteInfoEntries) {
            logError(11, kErrSubscript, QStringLiteral("Subscript out of range"));
            return;
        }
        // SELECT * makes the entry number the column's place in SiteInfo_tbl, so a column inserted
        // in the middle of that table would shift the entries after it.
        s.gvSiteInfo[size_t(i)] = row[i];
    }
}

bool AddTagInfo(const QString& sTagNo, int32_t lSiteId)
{
    Database db;
    if (!openDatabase(db, kInfo, Database::Mode::ReadWrite)) {
        ShowStatus(kErrDatabase, db.errorText());
        return false;
    }
    if (!db.exec(QStringLiteral("INSERT INTO TagInfo_tbl (TagNo, SiteID) VALUES (?, ?)"), {sTagNo, lSiteId})) {
        ShowStatus(kErrDatabase, db.errorText());
        return false;
    }
    bool ok = false;
    // SQLite keeps the last inserted key per connection, so it has to be read from this db before
    // the function returns.
    const int32_t id = db.lastInsertId().toInt(&ok);
    if (!ok) {
        ShowStatus(kErrDatabase, QStringLiteral("The new device row has no key."));
        return false;
    }
    // Set only on success: after a failed call GetNewTagId still gives the key of the previous
    // addition, so the result of AddTagInfo has to be checked first.
    dbState().glNewTagId = id;
    return true;
}

int32_t GetNewTagId()
{
    return dbState().glNewTagId;
}

bool UpdateTagNo(const QString& sTagNo, int32_t lTagId)
{
    Database db;
    if (!openDatabase(db, kInfo, Database::Mode::ReadWrite)) {
        ShowStatus(kErrDatabase, db.errorText());
        return false;
    }
    if (!db.exec(QStringLiteral("UPDATE TagInfo_tbl SET TagNo = ? WHERE TagID = ?"), {sTagNo, lTagId})) {
        ShowStatus(kErrDatabase, db.errorText());
        return false;
    }
    // An UPDATE that matches no row is no SQL error, so the count is the only sign of an unknown
    // key. SQLite counts a matched row even if its value stays the same, so saving the same number
    // again succeeds.
    if (db.rowsAffected() < 1) {
        ShowStatus(kErrNoCurrentRow, QStringLiteral("There is no device row with the key ") + QString::number(lTagId)
                                         + QLatin1Char('.'));
        return false;
    }
    return true;
}

QVariant GetFirstOrderedValue(const QString& sTableName, const QString& sFieldName, const QString& sOrder)
{
    // The tables and keys the record editor asks for; no other name reaches the SQL.
    static const std::array<std::pair<const char*, const char*>, 3> kKeys{{
        {"Company_tbl", "CompanyID"},
        {"SiteInfo_tbl", "SiteID"},
        {"TagInfo_tbl", "TagID"},
    }};
    const QVariant failed(-1);

    const char* table = nullptr;
    const char* field = nullptr;
    for (const auto& [t, f] : kKeys) {
        if (sTableName.compare(QLatin1String(t), Qt::CaseInsensitive) == 0
            && sFieldName.compare(QLatin1String(f), Qt::CaseInsensitive) == 0) {
            // Keeps the spelling of the list, not the caller's: "CompanyId" becomes CompanyID.
            // Both names must come from the same pair, so Company_tbl with SiteID is refused.
            table = t;
            field = f;
        }
    }
    const QString order = sOrder.trimmed().toUpper();
    // The order is compared trimmed and in upper case, so " desc " passes as DESC. An empty order
    // is accepted too and becomes ASC below.
    if (!table || (order != QLatin1String("DESC") && order != QLatin1String("ASC") && !order.isEmpty())) {
        ShowStatus(kErrBadArgument, QStringLiteral("The first value of ") + sTableName + QLatin1Char('.') + sFieldName
                                        + QLatin1Char(' ') + sOrder + QStringLiteral(" cannot be asked for."));
        return failed;
    }

    Database db;
    if (!openDatabase(db, kInfo, Database::Mode::ReadOnly)) {
        ShowStatus(kErrDatabase, db.errorText());
        return failed;
    }
    // Names and sort direction cannot be bound as parameters, so they are put into the text.
    // Company_tbl with DESC gives "SELECT CompanyID FROM Company_tbl ORDER BY CompanyID DESC LIMIT
    // 1", the highest key.
    const QString sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY %1 %3 LIMIT 1")
                            .arg(QLatin1String(field), QLatin1String(table), order.isEmpty() ? QStringLiteral("ASC") : order);
    const auto r = db.query(sql);
    if (!r) {
        ShowStatus(kErrDatabase, db.errorText());
        return failed;
    }
    if (r->isEmpty()) {
        ShowStatus(kErrNoCurrentRow, QStringLiteral("The table ") + QLatin1String(table) + QStringLiteral(" has no rows."));
        return failed;
    }
    return r->rows.first().value(0);
}

int32_t FindFile(const QString& sFileName)
{
    QString name = sFileName.trimmed();
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // With a slash at the end QFileInfo would see an empty last part: "logs\" becomes "logs". The
    // size test keeps the root "/" whole.
    while (name.size() > 1 && name.endsWith(QLatin1Char('/')))
        name.chop(1);
    if (name.isEmpty())
        return -1;

    const QFileInfo info(name);
    QString pattern = info.fileName();
    if (!pattern.contains(QLatin1Char('*')) && !pattern.contains(QLatin1Char('?')))
        return info.exists() ? 1 : -1;

    // A pattern without a folder, such as "*.txt", is searched in the current directory. Wildcards
    // in the folder part are taken literally.
    const QDir dir(info.path());
    if (!dir.exists())
        return -1;
    // Asked separately because the listing of an unreadable folder would come back empty and look
    // like no match.
    if (!QFileInfo(dir.absolutePath()).isReadable())
        return -2;
    // "*.*" matches every name, with or without an extension; "[" is a plain character.
    if (pattern == QLatin1String("*.*"))
        pattern = QStringLiteral("*");
    // In a Qt name filter "[" opens a character set, and "[[]" is the set holding just that
    // character: "a[1]*" becomes "a[[]1]*" and finds "a[1]x".
    pattern.replace(QLatin1Char('['), QStringLiteral("[[]"));
    // Hidden and system entries and folders count as matches. Leaving out "." and ".." lets an
    // empty folder give -1 for "*". Without QDir::CaseSensitive the filter ignores case.
    const QStringList found =
        dir.entryList({pattern}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return found.isEmpty() ? -1 : int32_t(found.size());
}

} // namespace vz
