#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <optional>

class QSqlQuery;

namespace vz {

// Rows of one query, with the column names in the order the query gave them.
struct ResultSet {
    QStringList columns;
    QList<QVariantList> rows;

    int columnIndex(const QString& name) const; // -1 when missing; names compare case-insensitively
    QVariant value(int row, const QString& column) const;
    bool isEmpty() const { return rows.isEmpty(); }
};

// One connection to a database file named by a connection string of the form
// "Provider=...;Data Source=<path>;...". Each routine opens its own connection
// and lets it go when it returns. Statements take bound values only; callers
// never splice outside text into SQL.
class Database {
public:
    enum class Mode { ReadOnly, ReadWrite };

    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The path after "Data Source=" (key case and blanks ignored; backslashes
    // become slashes). Empty when the string has none.
    static QString dataSourceOf(const QString& connectionString);

    // Opens an existing database file. A missing file, a file that is not a
    // database and an empty connection string fail with errorText set.
    bool open(const QString& connectionString, Mode mode = Mode::ReadWrite);
    // Opens a database file by path, creating it when createIfMissing is set.
    // Every open, read only or not, meets a write cut off by a crash the same way: a journal
    // left beside the file is rolled back where this user may write the file, the journal and
    // their folder (a read-only connection cannot, and fails with "attempt to write a readonly
    // database"), and the file is then read; where the user may not, the open fails with
    // heldByJournal() set, and the file and its journal are left as they are.
    bool openFile(const QString& path, Mode mode, bool createIfMissing = false);
    void close();
    bool isOpen() const;

    // Runs one statement with '?' placeholders filled from binds, in order.
    bool exec(const QString& sql, const QVariantList& binds = {});
    // Runs one query and returns all its rows; nullopt on failure.
    std::optional<ResultSet> query(const QString& sql, const QVariantList& binds = {});

    QVariant lastInsertId() const { return lastInsertId_; }
    int rowsAffected() const { return rowsAffected_; }

    bool transaction();
    bool commit();
    void rollback();

    QString path() const { return path_; }
    QString errorText() const { return error_; }
    // The database engine's own words for the last failed open or query ("file is not a database",
    // "no such table: X"), for a message that names the file itself; empty after a successful
    // open and for the failures the program finds itself (a missing file).
    QString engineReason() const { return reason_; }
    // Why the last failed open could not read a file that is not damaged, said after the file's
    // name ("holds a write that was cut off ..."): its journal holds a write cut off by a crash
    // that this user may not roll back, or a folder stands at the journal's name. Empty when the
    // open succeeded or failed for another reason. errorText() then says the same after "The
    // database <path> ".
    QString heldByJournal() const { return held_; }
    // Whether the last failed statement was a write the engine refused because the file can be
    // read but not written (its permissions, its folder's, or a newer format's write lock).
    bool refusedAsReadOnly() const { return readOnly_; }

private:
    friend class PreparedStatement;
    bool connect(const QString& path, Mode mode);

    QString connectionName_;
    QString path_;
    QString error_;
    QString reason_;
    QString held_;
    bool readOnly_ = false;
    QVariant lastInsertId_;
    int rowsAffected_ = 0;
};

// One statement that changes rows, parsed once on an open connection and run again with new
// bound values: a statement run many times (a poll's row each tick) then costs no parse per run.
// It goes before the connection it was prepared on does.
class PreparedStatement {
public:
    PreparedStatement(Database& db, const QString& sql);
    ~PreparedStatement();
    PreparedStatement(const PreparedStatement&) = delete;
    PreparedStatement& operator=(const PreparedStatement&) = delete;
    // Runs the statement with '?' placeholders filled from binds, in order; false with the
    // database's errorText() set when it could not be prepared or run.
    bool exec(const QVariantList& binds);

private:
    Database& db_;
    std::unique_ptr<QSqlQuery> query_;
    bool prepared_ = false;
};

// Keeps a write that spans several statements all-or-nothing: rolls back
// unless commit() was called.
class Transaction {
public:
    explicit Transaction(Database& db) : db_(db), active_(db.transaction()) {}
    ~Transaction() { if (active_) db_.rollback(); }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool started() const { return active_; }
    bool commit() { const bool ok = active_ && db_.commit(); active_ = false; return ok; }

private:
    Database& db_;
    bool active_;
};

} // namespace vz
