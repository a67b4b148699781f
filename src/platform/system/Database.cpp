/*
 * Runs SQL on a SQLite file through Qt's SQL classes, with one named connection for each Database
 * object. Opening goes through openFile() to connect(), which reads the schema to prove that the
 * file is usable; if that fails, the journal beside the file decides whether to report it or to
 * roll it back and retry. Statements then look the connection up by its name instead of keeping a
 * handle, so that close() can remove it. Failures come back as false or nullopt, with their text
 * left in the object's error fields. A PreparedStatement writes its errors and row count into the
 * Database it was made from.
 */
#include "platform/system/Database.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>

namespace vz {

// Scans from the left, so when two columns share a name the first one wins.
int ResultSet::columnIndex(const QString& name) const
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// An unknown column or a row out of range gives an invalid QVariant, the same as a null QVariant
// to a caller who tests only isNull().
QVariant ResultSet::value(int row, const QString& column) const
{
    const int c = columnIndex(column);
    if (row < 0 || row >= rows.size() || c < 0)
        return {};
    return rows[row].value(c);
}

namespace {
// Qt keeps connections in one table by name for the whole process, and adding a name twice
// replaces the earlier connection. The counter gives each Database its own name, "vz-db-1" first;
// it is atomic so that objects made on different threads cannot draw the same number.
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
// Whether the engine refused a write because the file can be read but not written
// (SQLITE_READONLY and its extended codes).
bool writeRefused(const QSqlError& e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    // Extended codes keep the primary code in their low byte: 1032 is 0x408, and 0x408 & 0xff is
    // 8. An error without a numeric code leaves ok false and does not count as a refusal.
    return ok && (code & 0xff) == 8;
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
    // The key counts only at the start of the string or after ";", so a longer key that merely
    // ends in these words does not match.
    static const QRegularExpression key(QStringLiteral("(^|;)\\s*data\\s+source\\s*="),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = key.match(connectionString);
    if (!m.hasMatch())
        return {};
    const qsizetype from = m.capturedEnd();
    // The path runs to the fixed tail the program writes after it, so that a
    // folder name holding ";" stays whole; otherwise to the next ";".
    qsizetype to = connectionString.lastIndexOf(QLatin1String(";Persist Security Info"), -1, Qt::CaseInsensitive);
    // Without the tail, or with it standing before the path, the search falls back to the next
    // ";". With it, "Data Source=C:\a;b\v.db;Persist Security Info=False" gives "C:/a;b/v.db".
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

namespace {

// Whether this user may write what SQLite writes when it rolls back a write cut off by a crash:
// the file, its journal, and the folder (where the journal is deleted).
bool canRollBack(const QFileInfo& file, const QFileInfo& journal)
{
    return file.isWritable() && journal.isWritable() && QFileInfo(file.absolutePath()).isWritable();
}

QString cutOffWriteText(const QString& journal)
{
    return QStringLiteral("holds a write that was cut off (by a crash or a power cut), which has to be undone before "
                          "its records can be read. Its journal %1 holds what is needed, but your user cannot write "
                          "the file, the journal or their folder. The file is not damaged: make them writable for "
                          "your user, or start VozedadUZ once as a user who can write them, and do not move or "
                          "delete the journal.")
        .arg(journal);
}

QString journalFolderText(const QString& journal)
{
    return QStringLiteral("cannot be read or written while a folder stands at the name of its journal, %1, where "
                          "the database keeps what it needs to undo a write. The file is not damaged: move or "
                          "rename that folder.")
        .arg(journal);
}

} // namespace

// Forgets the previous connection and its errors, checks the path, then tries connect(). The
// journal is examined only after that try has failed, so an ordinary open pays nothing for it.
bool Database::openFile(const QString& path, Mode mode, bool createIfMissing)
{
    close();
    error_.clear();
    reason_.clear();
    readOnly_ = false;
    held_.clear();
    path_ = path;
    const QFileInfo info(path);
    // A read-only open never creates a file, even with createIfMissing set.
    if (!info.exists() && !(createIfMissing && mode == Mode::ReadWrite)) {
        error_ = QStringLiteral("The database file %1 was not found.").arg(path);
        return false;
    }
    if (info.exists() && !info.isFile()) {
        error_ = QStringLiteral("%1 is not a database file.").arg(path);
        return false;
    }
    if (connect(path, mode))
        return true;

    // A failed read of a file with a journal beside it: the journal may be what stops it.
    const QFileInfo journal(path + QStringLiteral("-journal"));
    // Sets both texts and returns false, so that a caller can return its result directly.
    const auto held = [&](const QString& why) {
        held_ = why;
        error_ = QStringLiteral("The database %1 ").arg(path) + why;
        return false;
    };
    if (journal.isDir())
        return held(journalFolderText(journal.filePath()));
    // An empty journal holds nothing to undo. A read-write open does not come this way, because
    // its own first read has already attempted the rollback.
    if (mode == Mode::ReadOnly && journal.isFile() && journal.size() > 0) {
        if (!canRollBack(info, journal))
            return held(cutOffWriteText(journal.filePath()));
        // A connection that may write rolls the cut-off write back at its first read.
        Database writer;
        // Opening read-write skips this branch, so the nesting goes one level deep. The texts are
        // copied because writer goes away on return.
        if (!writer.openFile(path, Mode::ReadWrite)) {
            error_ = writer.error_;
            reason_ = writer.reason_;
            held_ = writer.held_;
            return false;
        }
        writer.close();
        // connect() judges success by error_ being empty; the text left by the first try would
        // make it close a good connection.
        error_.clear();
        reason_.clear();
        return connect(path, mode);
    }
    return false;
}

// Opens the connection and reads the schema; on failure the connection is closed and error_
// and reason_ say why.
bool Database::connect(const QString& path, Mode mode)
{
    {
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
            // Counting the schema's rows forces a real read of the file, which is also when a
            // writing connection rolls back a leftover journal.
            if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
                error_ = QStringLiteral("The file %1 is not a readable database: %2").arg(path, describe(probe.lastError()));
                reason_ = engineText(probe.lastError());
            } else if (mode == Mode::ReadWrite) {
                // SQLite keeps this setting per connection, so it has to be made at each open.
                probe.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
            }
        }
    }
    // Stands outside the block above, so that db and probe are gone before close() removes the
    // connection.
    if (!error_.isEmpty()) {
        close();
        return false;
    }
    return true;
}

// Harmless when nothing is open, so the destructor, openFile() and a failed connect() all call it.
void Database::close()
{
    if (QSqlDatabase::contains(connectionName_)) {
        {
            // The inner block ends this handle before removeDatabase(), which Qt requires to find
            // no handle still in use.
            QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(connectionName_);
    }
}

bool Database::isOpen() const
{
    // Passing false matters: by default database() would open a closed connection again merely by
    // being asked.
    return QSqlDatabase::contains(connectionName_) && QSqlDatabase::database(connectionName_, false).isOpen();
}

bool Database::exec(const QString& sql, const QVariantList& binds)
{
    // A statement that gives no rows still returns a ResultSet, so an empty result counts as
    // success.
    return query(sql, binds).has_value();
}

std::optional<ResultSet> Database::query(const QString& sql, const QVariantList& binds)
{
    readOnly_ = false;
    if (!isOpen()) {
        error_ = QStringLiteral("The database is not open.");
        return std::nullopt;
    }
    QSqlQuery q(QSqlDatabase::database(connectionName_, false));
    // Rows are copied out once in order, so Qt need not cache them for moving back.
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        error_ = describe(q.lastError());
        reason_ = engineText(q.lastError());
        readOnly_ = writeRefused(q.lastError());
        return std::nullopt;
    }
    for (const QVariant& v : binds)
        q.addBindValue(v);
    if (!q.exec()) {
        error_ = describe(q.lastError());
        reason_ = engineText(q.lastError());
        readOnly_ = writeRefused(q.lastError());
        return std::nullopt;
    }
    ResultSet result;
    if (q.isSelect()) {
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
        // next() returns false both at the end and on an error; without this check, rows cut short
        // by a failure would pass for the full result.
        if (q.lastError().isValid()) {
            error_ = describe(q.lastError());
            reason_ = engineText(q.lastError());
            readOnly_ = writeRefused(q.lastError());
            return std::nullopt;
        }
    } else {
        // A query that returns rows skips this, so the values of the last change stay.
        lastInsertId_ = q.lastInsertId();
        rowsAffected_ = q.numRowsAffected();
    }
    return result;
}

// A failure here is told through db's error text; prepared_ then stays false and each exec()
// returns false.
PreparedStatement::PreparedStatement(Database& db, const QString& sql)
    : db_(db)
{
    if (!db.isOpen()) {
        db.error_ = QStringLiteral("The database is not open.");
        return;
    }
    query_ = std::make_unique<QSqlQuery>(QSqlDatabase::database(db.connectionName_, false));
    query_->setForwardOnly(true);
    prepared_ = query_->prepare(sql);
    if (!prepared_) {
        db.error_ = describe(query_->lastError());
        db.reason_ = engineText(query_->lastError());
    }
}

PreparedStatement::~PreparedStatement() = default;

bool PreparedStatement::exec(const QVariantList& binds)
{
    if (!prepared_ || !db_.isOpen()) {
        if (prepared_)
            db_.error_ = QStringLiteral("The database is not open.");
        return false;
    }
    // Positions count from 0, so each run overwrites the values of the one before.
    for (int i = 0; i < binds.size(); ++i)
        query_->bindValue(i, binds[i]);
    if (!query_->exec()) {
        db_.error_ = describe(query_->lastError());
        db_.reason_ = engineText(query_->lastError());
        return false;
    }
    // Read before finish(), since an inactive query reports -1 rows.
    db_.rowsAffected_ = query_->numRowsAffected();
    // Resets the statement and frees what it holds, while keeping it parsed for the next run.
    query_->finish();
    return true;
}

bool Database::transaction()
{
    if (!isOpen())
        return false;
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    if (!db.transaction()) {
        error_ = describe(db.lastError());
        readOnly_ = writeRefused(db.lastError());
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
        readOnly_ = writeRefused(db.lastError());
        return false;
    }
    return true;
}

// Does nothing on a closed connection and reports no outcome, which suits its call from
// Transaction's destructor.
void Database::rollback()
{
    if (isOpen())
        QSqlDatabase::database(connectionName_, false).rollback();
}

} // namespace vz
