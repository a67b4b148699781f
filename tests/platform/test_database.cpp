/*
 * Checks the Database wrapper from the connection string down to stored rows, on SQL files that
 * each test makes in its own temporary folder. A path is first taken out of a connection string,
 * then opened in a mode, and after that statements run through exec and query. Failures come back
 * as false or an empty result with errorText set, so the tests assert on return values and then on
 * the text. Database and Transaction objects end with their scope, and several tests rely on that
 * to close a file or drop uncommitted work.
 */
#include "platform/system/Database.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using vz::Database;

// The key matches in any case and with spaces around "=", but only as a whole key, so "MyData
// Source" yields an empty path. Backslashes come back as forward slashes.
TEST(Database, DataSourceIsTakenFromTheConnectionString)
{
    struct Case {
        const char* text;
        const char* path;
    } cases[] = {
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/tmp/x/KeltavoxInfo.mdb;Persist Security Info=False",
         "/tmp/x/KeltavoxInfo.mdb"},
        {"data source = /a b/c.mdb ;", "/a b/c.mdb"},
        {"Provider=x;Data Source=C:\\dir\\KeltavoxData.mdb", "C:/dir/KeltavoxData.mdb"},
        {"Provider=x;Persist Security Info=False", ""},
        // A folder name may hold ";": the path runs to the fixed tail.
        {"Provider=x;Data Source=/srv/share;old/KeltavoxInfo.mdb;Persist Security Info=False",
         "/srv/share;old/KeltavoxInfo.mdb"},
        {"Provider=x;MyData Source=/wrong.mdb", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Database::dataSourceOf(c.text), QString(c.path)) << c.text;
}

TEST(Database, BoundValuesAreStoredAsGivenAndNeverRunAsSql)
{
    QTemporaryDir dir;
    Database db;
    ASSERT_TRUE(db.openFile(dir.filePath("t.db"), Database::Mode::ReadWrite, true)) << db.errorText().toStdString();
    ASSERT_TRUE(db.exec("CREATE TABLE T (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, Deleted BOOLEAN DEFAULT 0)"));
    // Pasted into the statement text, this would close the string literal and drop T; bound to the
    // "?", it is plain data and must read back unchanged.
    const QString hostile = "x'); DROP TABLE T; --";
    ASSERT_TRUE(db.exec("INSERT INTO T (Name) VALUES (?)", {hostile}));
    EXPECT_EQ(db.lastInsertId().toInt(), 1);
    ASSERT_TRUE(db.exec("INSERT INTO T (Name) VALUES (?)", {"second"}));
    EXPECT_EQ(db.lastInsertId().toInt(), 2);

    // Neither insert names Deleted, so both rows hold the default 0, which has to match False
    // here.
    auto r = db.query("SELECT * FROM T WHERE Deleted = False ORDER BY ID");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->columns, QStringList({"ID", "Name", "Deleted"}));
    ASSERT_EQ(r->rows.size(), 2);
    // Column lookup ignores case: "name" finds Name, and "DELETED" below finds index 2.
    EXPECT_EQ(r->value(0, "name").toString(), hostile);
    EXPECT_EQ(r->columnIndex("DELETED"), 2);
    // Only rows 0 and 1 exist; a row past the end gives an invalid QVariant.
    EXPECT_FALSE(r->value(5, "Name").isValid());
}

TEST(Database, TransactionRollsBackUnlessCommitted)
{
    QTemporaryDir dir;
    Database db;
    ASSERT_TRUE(db.openFile(dir.filePath("t.db"), Database::Mode::ReadWrite, true));
    ASSERT_TRUE(db.exec("CREATE TABLE T (V INTEGER)"));
    {
        // Leaves its scope without commit(), so the insert of 1 is undone and only the 2 committed
        // below remains.
        vz::Transaction tx(db);
        ASSERT_TRUE(tx.started());
        db.exec("INSERT INTO T VALUES (1)");
    }
    {
        vz::Transaction tx(db);
        db.exec("INSERT INTO T VALUES (2)");
        EXPECT_TRUE(tx.commit());
    }
    auto r = db.query("SELECT V FROM T");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->rows.size(), 1);
    EXPECT_EQ(r->rows[0][0].toInt(), 2);
}

TEST(Database, BadFilesFailWithAClearText)
{
    QTemporaryDir dir;
    const QString garbage = dir.filePath("garbage.mdb");
    {
        // The inner scope closes the file, which flushes its bytes to disk before the cases open
        // it.
        QFile f(garbage);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(4096, 'z'));
    }
    struct Case {
        QString connection;
        Database::Mode mode;
        const char* says;
    } cases[] = {
        {"Provider=x;Data Source=" + dir.filePath("missing.mdb"), Database::Mode::ReadOnly, "not found"},
        {"Provider=x;Data Source=" + dir.filePath("missing.mdb"), Database::Mode::ReadWrite, "not found"},
        {"Provider=x;Data Source=" + garbage, Database::Mode::ReadOnly, "not a readable database"},
        {"Provider=x;Data Source=" + dir.path(), Database::Mode::ReadOnly, "not a database file"},
        {"", Database::Mode::ReadOnly, "No database"},
    };
    for (const auto& c : cases) {
        // A new object for each case, so no error text carries over from the one before.
        Database db;
        EXPECT_FALSE(db.open(c.connection, c.mode)) << c.connection.toStdString();
        EXPECT_TRUE(db.errorText().contains(c.says)) << db.errorText().toStdString();
        EXPECT_FALSE(db.isOpen());
        // Opening never creates the file it did not find.
        EXPECT_FALSE(QFile::exists(dir.filePath("missing.mdb")));
    }
}

TEST(Database, ReadOnlyConnectionRefusesWrites)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ro.db");
    {
        // The table is made through a writable connection that closes first, since the read-only
        // one could not create it.
        Database db;
        ASSERT_TRUE(db.openFile(path, Database::Mode::ReadWrite, true));
        ASSERT_TRUE(db.exec("CREATE TABLE T (V INTEGER)"));
    }
    Database db;
    ASSERT_TRUE(db.openFile(path, Database::Mode::ReadOnly));
    EXPECT_TRUE(db.query("SELECT * FROM T").has_value());
    EXPECT_FALSE(db.exec("INSERT INTO T VALUES (1)"));
    EXPECT_FALSE(db.errorText().isEmpty());
}

TEST(Database, ManyConnectionsComeAndGo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("c.db");
    // All rounds share one file: the first creates T, later ones find it, and each adds one row,
    // so a lost write would show as a count below 200.
    for (int i = 0; i < 200; ++i) {
        Database db;
        ASSERT_TRUE(db.openFile(path, Database::Mode::ReadWrite, true));
        ASSERT_TRUE(db.exec("CREATE TABLE IF NOT EXISTS T (V INTEGER)"));
        ASSERT_TRUE(db.exec("INSERT INTO T VALUES (?)", {i}));
    }
    Database db;
    ASSERT_TRUE(db.openFile(path, Database::Mode::ReadOnly));
    auto r = db.query("SELECT count(*) FROM T");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->rows[0][0].toInt(), 200);
}
