#include "db/DatabaseFiles.h"

#include "core/ConnectionString.h"
#include "db/SqlScript.h"
#include "db/FlowShapeUpgrade.h"
#include "db/VesselTablesUpgrade.h"
#include "platform/system/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace vz::DatabaseFiles {

namespace {

bool hasTables(Database& db, const QStringList& tables, QString* errorText)
{
    for (const QString& table : tables) {
        const auto r = db.query(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"),
                                {table});
        if (!r || r->rows.isEmpty() || r->rows[0].value(0).toInt() != 1) {
            if (errorText) {
                *errorText = r ? QStringLiteral("The database %1 has no table %2.").arg(db.path(), table)
                               : db.errorText();
            }
            return false;
        }
    }
    return true;
}

// The column names the schema's CREATE TABLE statement of table gives (constraints left out).
QStringList schemaColumns(const QString& schema, const QString& table)
{
    static const QRegularExpression create(
        QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?\"?(\\w+)\"?\\s*\\((.*)\\)\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QStringList constraints{QStringLiteral("PRIMARY"), QStringLiteral("UNIQUE"), QStringLiteral("FOREIGN"),
                                         QStringLiteral("CHECK"), QStringLiteral("CONSTRAINT")};
    for (const QString& statement : splitSqlStatements(schema)) {
        const auto m = create.match(statement);
        if (!m.hasMatch() || m.captured(1).compare(table, Qt::CaseInsensitive) != 0)
            continue;
        QStringList columns;
        int depth = 0;
        QString item;
        const QString body = m.captured(2) + QLatin1Char(',');
        for (const QChar ch : body) {
            if (ch == QLatin1Char('('))
                ++depth;
            else if (ch == QLatin1Char(')'))
                --depth;
            if (ch == QLatin1Char(',') && depth == 0) {
                const QString name = item.trimmed().section(QRegularExpression(QStringLiteral("\\s+")), 0, 0)
                                         .remove(QLatin1Char('"'));
                if (!name.isEmpty() && !constraints.contains(name.toUpper()))
                    columns << name;
                item.clear();
            } else {
                item += ch;
            }
        }
        return columns;
    }
    return {};
}

// The first column of the schema's required Info tables that the file lacks.
bool hasColumns(Database& db, const QStringList& tables, QString* errorText)
{
    const QString schema = infoSchema();
    for (const QString& table : tables) {
        // The table name comes from the fixed list of required tables.
        const auto r = db.query(QStringLiteral("PRAGMA table_info(%1)").arg(table));
        if (!r) {
            if (errorText)
                *errorText = db.errorText();
            return false;
        }
        const int nameColumn = r->columnIndex(QStringLiteral("name"));
        QSet<QString> present;
        for (const QVariantList& row : r->rows)
            present.insert(row.value(nameColumn).toString().toLower());
        for (const QString& column : schemaColumns(schema, table)) {
            if (!present.contains(column.toLower())) {
                if (errorText)
                    *errorText = QStringLiteral("The Info database %1 is damaged: its table %2 has no column %3.")
                                     .arg(db.path(), table, column);
                return false;
            }
        }
    }
    return true;
}

QStringList tablesOf(Database& db)
{
    QStringList names;
    if (const auto r = db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
        for (const QVariantList& row : r->rows)
            names << row.value(0).toString();
    }
    return names;
}

// Why the existing Info database at path cannot be used, in a sentence that names it (empty
// when it can), and whether that is damage, to which the advice for a damaged file applies.
struct InfoProblem {
    QString text;
    bool damaged = true;
};

// Reads the file only. A journal beside it (a write cut off by a crash) is met as every open
// meets it (Database::openFile): rolled back where this user may, otherwise reported as holding
// the file back, which is not damage.
InfoProblem existingInfoProblem(const QString& path)
{
    const QFileInfo info(path);
    const QString named = QStringLiteral("The Info database %1 ").arg(path);
    if (info.isSymLink() && !info.exists())
        return {named + QStringLiteral("is a link to %1, which does not exist").arg(info.symLinkTarget())};
    if (info.isDir())
        return {named + QStringLiteral("is a folder, not a file")};
    if (!info.isFile())
        return {named + QStringLiteral("is not a file")};
    if (info.size() == 0)
        return {named + QStringLiteral("is an empty file, not a database")};
    Database db;
    if (!db.openFile(path, Database::Mode::ReadOnly)) {
        if (!db.heldByJournal().isEmpty())
            return {named + db.heldByJournal(), false};
        return {named + QStringLiteral("is damaged (%1)").arg(db.engineReason())};
    }
    // Every page is read once: a file cut short or scrambled past its first page shows here,
    // before any list is read from it.
    const auto check = db.query(QStringLiteral("PRAGMA quick_check(1)"));
    if (!check)
        return {named + QStringLiteral("is damaged (%1)").arg(db.engineReason())};
    const QString verdict = check->rows.isEmpty() ? QString() : check->rows[0].value(0).toString();
    if (verdict != QLatin1String("ok"))
        return {named + QStringLiteral("is damaged (%1)").arg(verdict)};
    const auto listed = db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    if (!listed)
        return {named + QStringLiteral("is damaged (%1)").arg(db.engineReason())};
    QSet<QString> present;
    for (const QVariantList& row : listed->rows)
        present.insert(row.value(0).toString().toLower());
    const QStringList tables = requiredTables(QStringLiteral("Info"));
    for (const QString& table : tables) {
        if (!present.contains(table.toLower()))
            return {named + QStringLiteral("is damaged: it has no table %1").arg(table)};
    }
    QString why;
    if (!hasColumns(db, tables, &why))
        return {why.startsWith(named) ? why : named + QStringLiteral("is damaged (%1)").arg(db.engineReason())};
    return {QString(), false};
}

} // namespace

QStringList missingTableStatements(const QString& schema, const QStringList& presentTables, QStringList* newTables)
{
    static const QRegularExpression create(
        QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?\"?(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression target(QStringLiteral("\\b(?:INSERT\\s+INTO|ON)\\s+\"?(\\w+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    QSet<QString> present;
    for (const QString& t : presentTables)
        present.insert(t.toLower());
    QSet<QString> added;
    QStringList statements;
    for (const QString& statement : splitSqlStatements(schema)) {
        const auto c = create.match(statement);
        if (c.hasMatch()) {
            if (!present.contains(c.captured(1).toLower())) {
                added.insert(c.captured(1).toLower());
                statements << statement;
                if (newTables)
                    *newTables << c.captured(1);
            }
            continue;
        }
        // Seed rows, indexes and triggers go with a table only when it is new.
        const auto t = target.match(statement);
        if (t.hasMatch() && added.contains(t.captured(1).toLower()))
            statements << statement;
    }
    return statements;
}

bool upgradeInfoDatabase(Database& db, QStringList* addedTables, QString* errorText)
{
    QStringList created;
    const QStringList statements = missingTableStatements(infoSchema(), tablesOf(db), &created);
    if (statements.isEmpty())
        return true;
    QString why;
    if (!runSqlScript(db, statements.join(QStringLiteral(";\n")), &why)) {
        if (errorText) {
            *errorText = QStringLiteral("The Info database %1 could not be given the tables %2: %3")
                             .arg(db.path(), created.join(QStringLiteral(", ")), why);
        }
        return false;
    }
    if (addedTables)
        *addedTables = created;
    return true;
}

QString fileName(const QString& kind)
{
    // The edition's prefix table is the one the connection strings use.
    return DatabaseFileName(kind);
}

QStringList requiredTables(const QString& kind)
{
    if (kind.compare(QLatin1String("Data"), Qt::CaseInsensitive) == 0) {
        return {QStringLiteral("MemMapData_tbl"), QStringLiteral("MemMap_tbl"), QStringLiteral("DeviceType_tbl"),
                QStringLiteral("FirmVer_tbl"), QStringLiteral("AppType_tbl"), QStringLiteral("AppModels_tbl")};
    }
    return {QStringLiteral("Company_tbl"), QStringLiteral("SiteInfo_tbl"), QStringLiteral("TagInfo_tbl"),
            QStringLiteral("Parameter_tbl")};
}

bool checkDataDatabase(const QString& path, QString* errorText)
{
    Database db;
    if (!db.openFile(path, Database::Mode::ReadOnly)) {
        if (errorText)
            *errorText = db.errorText();
        return false;
    }
    return hasTables(db, requiredTables(QStringLiteral("Data")), errorText);
}

QString infoSchema()
{
    QFile f(QStringLiteral(":/db/infodb/schema.sql"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

QString saveFailureText(const Database& db)
{
    if (!db.refusedAsReadOnly())
        return db.errorText();
    return QStringLiteral("Nothing was saved: the database %1 can be read but not written.").arg(db.path());
}

QString damagedInfoAdvice()
{
    return QStringLiteral("Restore the file from a backup, or move it out of its folder so that VozedadUZ "
                          "creates a new, empty Info database at its next start.");
}

bool infoDatabaseWritable(const QString& path, QString* errorText)
{
    Database db;
    // A table made and dropped again in one undone transaction: the write needs the file and
    // the folder (for SQLite's journal) to be writable.
    const bool ok = db.openFile(path, Database::Mode::ReadWrite) && db.exec(QStringLiteral("BEGIN IMMEDIATE"))
        && db.exec(QStringLiteral("CREATE TABLE vz_write_check (x INTEGER)"));
    if (!ok && errorText)
        *errorText = db.errorText();
    if (db.isOpen())
        db.exec(QStringLiteral("ROLLBACK"));
    return ok;
}

bool ensureInfoDatabase(const QString& path, QString* errorText, InfoFolderKind kind)
{
    const QFileInfo info(path);
    // Whatever stands at the path (a file, a folder, a link, even a link to nothing) is the
    // user's: it is checked and used or reported, never replaced or written through.
    if (info.exists() || info.isSymLink()) {
        const InfoProblem problem = existingInfoProblem(path);
        QString why = problem.text;
        bool damaged = problem.damaged;
        if (why.isEmpty()) {
            damaged = true;
            // A file made by an older version gets the tables added since, and
            // nothing else of it changes.
            Database db;
            const bool ok = db.openFile(path, Database::Mode::ReadWrite) && upgradeInfoDatabase(db, nullptr, &why)
                && addMissingVesselTables(db, &why) && addMissingFlowShapeTable(db, &why);
            if (ok)
                return true;
            if (why.isEmpty())
                why = db.errorText();
        }
        if (errorText) {
            // The driver's text has no full stop of its own: the advice is a sentence of its own.
            why = why.trimmed();
            if (!why.endsWith(QLatin1Char('.')))
                why += QLatin1Char('.');
            *errorText = damaged ? why + QLatin1Char(' ') + damagedInfoAdvice() : why;
        }
        return false;
    }

    if (!QDir().mkpath(info.absolutePath())) {
        if (errorText)
            *errorText = QStringLiteral("The folder %1 could not be created.").arg(info.absolutePath());
        return false;
    }
    // Build the new file aside and move it into place only when complete, so
    // that a failure never leaves a half-made database behind.
    const QString partial = path + QStringLiteral(".new");
    QFile::remove(partial);
    bool ok = false;
    {
        Database db;
        if (!db.openFile(partial, Database::Mode::ReadWrite, true)) {
            if (errorText)
                *errorText = db.errorText();
        } else {
            QString why;
            ok = runSqlScript(db, infoSchema(), &why);
            if (!ok && errorText)
                *errorText = QStringLiteral("The Info database could not be created: %1").arg(why);
        }
    }
    // Site records hold modem passwords: owner only in the user's own folder. A shared folder's
    // file is meant for every user of the share: it takes the folder's read and write bits.
    if (ok) {
        QFileDevice::Permissions perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        if (kind == InfoFolderKind::Shared) {
            const QFileDevice::Permissions folder = QFileInfo(info.absolutePath()).permissions();
            perms = folder
                & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser
                   | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther);
            perms |= QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        }
        QFile::setPermissions(partial, perms);
    }
    if (ok && !QFile::rename(partial, path)) {
        ok = false;
        if (errorText)
            *errorText = QStringLiteral("The Info database could not be written to %1.").arg(path);
    }
    if (!ok)
        QFile::remove(partial);
    return ok;
}

} // namespace vz::DatabaseFiles
