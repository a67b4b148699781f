/*
 * Wraps one SQLite connection of Qt's SQL module and returns query results as plain in-memory
 * rows. The connection is not kept as a member: each method looks it up in Qt's registry by
 * connectionName_, so no handle outlives a call and close() can remove it. Opening goes through
 * openFile, which replaces an earlier connection and probes the file before reporting success.
 * Statements run through query(), with exec() as its yes-or-no form. Failures leave a full message
 * in error_, and those from opening or running a statement also leave the engine's own words in
 * reason_.
 */
#include "platform/Database.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>

namespace vz {

// The first match wins when a join yields the same column name twice; -1 means no such column.
int ResultSet::columnIndex(const QString& name) const
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant ResultSet::value(int row, const QString& column) const
{
    const int c = columnIndex(column);
    // An unknown column or a row out of range gives an invalid QVariant, so callers can't tell it
    // from a missing value without checking columnIndex.
    if (row < 0 || row >= rows.size() || c < 0)
        return {};
    return rows[row].value(c);
}

namespace {
// Qt's connection names are shared by the whole process, so each Database takes its own number;
// atomic because objects may be constructed on different threads.
std::atomic<unsigned> g_connectionCounter{0};

QString describe(const QSqlError& e)
{
    const QString text = e.text().trimmed();
    return text.isEmpty() ? QStringLiteral("unknown database error") : text;
}

// The database engine's own words for a failure ("file is not a database"), without the text
// the Qt driver adds to them ("Unable to execute statement").
QString engineText(const QSqlError& e)
{
    const QString text = e.databaseText().trimmed();
    return text.isEmpty() ? describe(e) : text;
}
} // namespace

Database::Database()
    : connectionName_(QStringLiteral("vz-db-%1").arg(++g_connectionCounter))
{
}

Database::~Database()
{
    close();
}

QString Database::dataSourceOf(const QString& connectionString)
{
    // The key counts only at the start or after a ";", so the same words inside another value are
    // not taken for it.
    static const QRegularExpression key(QStringLiteral("(^|;)\\s*data\\s+source\\s*="),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = key.match(connectionString);
    if (!m.hasMatch())
        return {};
    // For "Data Source=C:\data\a;b.db;Persist Security Info=False" the path starts after the "="
    // and ends before ";Persist", which gives "C:/data/a;b.db".
    const qsizetype from = m.capturedEnd();
    // The path runs to the fixed tail the program writes after it, so that a
    // folder name holding ";" stays whole; otherwise to the next ";".
    qsizetype to = connectionString.lastIndexOf(QLatin1String(";Persist Security Info"), -1, Qt::CaseInsensitive);
    // Covers both a missing tail (-1) and one standing before the path; neither can end it.
    if (to < from)
        to = connectionString.indexOf(QLatin1Char(';'), from);
    if (to < 0)
        to = connectionString.size();
    QString path = connectionString.mid(from, to - from).trimmed();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

bool Database::open(const QString& connectionString, Mode mode)
{
    const QString path = dataSourceOf(connectionString);
    if (path.isEmpty()) {
        error_ = QStringLiteral("No database is configured (the connection string names no file).");
        return false;
    }
    return openFile(path, mode, false);
}

bool Database::openFile(const QString& path, Mode mode, bool createIfMissing)
{
    // The connection name is reused, so the former connection must be removed before addDatabase
    // registers the new one.
    close();
    error_.clear();
    reason_.clear();
    path_ = path;
    const QFileInfo info(path);
    // Checked here because SQLite opened for writing would create an empty file for a mistyped
    // path.
    if (!info.exists() && !(createIfMissing && mode == Mode::ReadWrite)) {
        error_ = QStringLiteral("The database file %1 was not found.").arg(path);
        return false;
    }
    if (info.exists() && !info.isFile()) {
        error_ = QStringLiteral("%1 is not a database file.").arg(path);
        return false;
    }

    {
        // The inner block ends the life of db and probe before close() below: removeDatabase needs
        // every handle and query on the connection to be gone.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
        db.setDatabaseName(path);
        if (mode == Mode::ReadOnly)
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            error_ = QStringLiteral("The database %1 could not be opened: %2").arg(path, describe(db.lastError()));
            reason_ = engineText(db.lastError());
        } else {
            // SQLite opens lazily: touch the schema so that a damaged or foreign
            // file is found now rather than at the first query.
            QSqlQuery probe(db);
            if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
                error_ = QStringLiteral("The file %1 is not a readable database: %2").arg(path, describe(probe.lastError()));
                reason_ = engineText(probe.lastError());
            } else if (mode == Mode::ReadWrite) {
                // SQLite enforces foreign keys per connection and leaves them off by default, so
                // this is repeated at each writable open.
                probe.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
            }
        }
    }
    if (!error_.isEmpty()) {
        close();
        path_ = path;
        return false;
    }
    return true;
}

void Database::close()
{
    if (QSqlDatabase::contains(connectionName_)) {
        {
            // This handle needs its own scope for the same reason: it must be destroyed before
            // removeDatabase. The false keeps the lookup from opening a closed connection.
            QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(connectionName_);
    }
}

bool Database::isOpen() const
{
    return QSqlDatabase::contains(connectionName_) && QSqlDatabase::database(connectionName_, false).isOpen();
}

bool Database::exec(const QString& sql, const QVariantList& binds)
{
    // Any statement that runs counts as success, including one that returns or changes no rows.
    return query(sql, binds).has_value();
}

std::optional<ResultSet> Database::query(const QString& sql, const QVariantList& binds)
{
    if (!isOpen()) {
        error_ = QStringLiteral("The database is not open.");
        return std::nullopt;
    }
    QSqlQuery q(QSqlDatabase::database(connectionName_, false));
    // Rows are read once from first to last and copied, so the driver need not cache them for
    // moving back.
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        error_ = describe(q.lastError());
        reason_ = engineText(q.lastError());
        return std::nullopt;
    }
    // Values are bound by position: the first entry of the list goes to the first placeholder.
    for (const QVariant& v : binds)
        q.addBindValue(v);
    if (!q.exec()) {
        error_ = describe(q.lastError());
        reason_ = engineText(q.lastError());
        return std::nullopt;
    }
    ResultSet result;
    if (q.isSelect()) {
        // Column names are taken before the first row, so an empty result still has its columns.
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            result.columns << rec.fieldName(i);
        while (q.next()) {
            QVariantList row;
            row.reserve(rec.count());
            for (int i = 0; i < rec.count(); ++i)
                row << q.value(i);
            result.rows << row;
        }
        // next() returns false at the end of the rows and on an error alike; on an error the rows
        // read so far are discarded rather than passed off as the whole result.
        if (q.lastError().isValid()) {
            error_ = describe(q.lastError());
            reason_ = engineText(q.lastError());
            return std::nullopt;
        }
    } else {
        // Set only by statements that are not a SELECT, so a later SELECT leaves the values of the
        // last write readable.
        lastInsertId_ = q.lastInsertId();
        rowsAffected_ = q.numRowsAffected();
    }
    return result;
}

bool Database::transaction()
{
    if (!isOpen())
        return false;
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    if (!db.transaction()) {
        error_ = describe(db.lastError());
        return false;
    }
    return true;
}

bool Database::commit()
{
    if (!isOpen())
        return false;
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    if (!db.commit()) {
        error_ = describe(db.lastError());
        return false;
    }
    return true;
}

void Database::rollback()
{
    if (isOpen())
        QSqlDatabase::database(connectionName_, false).rollback();
}

} // namespace vz
