/*
 * Checks how SQL scripts are split and run, and how the Info and Data database files are created
 * and checked at the start. The tests that write files do so in a QTemporaryDir of their own, so
 * they can run in any order. Info files to be altered come from makeInfoDatabase, which closes its
 * connection before returning, so a test can then read or overwrite the raw bytes. For a damaged
 * file the tests look both at the text in `why` and at the file's bytes, which must not change.
 */
#include "TestPaths.h"
#include "InfoDatabaseFile.h"
#include "db/DatabaseFiles.h"
#include "db/SqlScript.h"
#include "platform/system/Database.h"

#include <QFile>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vz;
using vz::test::makeInfoDatabase;

TEST(SqlScript, SplitsAtSemicolonsOutsideQuotesAndComments)
{
    // Puts a semicolon in each place that must not end a statement: a line comment, a block
    // comment, a single-quoted text, one with a doubled quote before the semicolon, and a
    // double-quoted text.
    const QString script = "-- a comment; not a statement\n"
                           "CREATE TABLE T (V TEXT); /* block; comment */\n"
                           "INSERT INTO T VALUES ('a;b'); INSERT INTO T VALUES ('it''s; fine');\n"
                           ";;\n"
                           "INSERT INTO T VALUES (\"q;\")";
    const QStringList s = splitSqlStatements(script);
    // The four are the CREATE, the two INSERTs that share a line, and the last INSERT, which
    // counts although no semicolon ends it. Comments and the empty statements of ";;" give no
    // entry.
    ASSERT_EQ(s.size(), 4);
    EXPECT_EQ(s[0], "CREATE TABLE T (V TEXT)");
    EXPECT_EQ(s[1], "INSERT INTO T VALUES ('a;b')");
    EXPECT_EQ(s[2], "INSERT INTO T VALUES ('it''s; fine')");
    EXPECT_EQ(s[3], "INSERT INTO T VALUES (\"q;\")");
}

TEST(SqlScript, AFailingStatementLeavesNothingApplied)
{
    QTemporaryDir dir;
    Database db;
    ASSERT_TRUE(db.openFile(dir.filePath("s.db"), Database::Mode::ReadWrite, true));
    ASSERT_TRUE(db.exec("CREATE TABLE T (V INTEGER)"));
    QString why;
    // The first INSERT is valid and the second fails on a missing table, so the count of 0 below
    // shows that a row already inserted was taken back. T itself was made outside the script and
    // therefore still exists to be counted.
    EXPECT_FALSE(runSqlScript(db, "INSERT INTO T VALUES (1); INSERT INTO Nowhere VALUES (2);", &why));
    // Statements are numbered from 1 in the message.
    EXPECT_TRUE(why.contains("statement 2")) << why.toStdString();
    auto r = db.query("SELECT count(*) FROM T");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->rows[0][0].toInt(), 0);
}

TEST(InfoDatabase, ANewFileIsOwnerOnlyInTheUsersFolderAndSharedInASharedOne)
{
    using P = QFileDevice;
    const P::Permissions rw = P::ReadOwner | P::WriteOwner | P::ReadUser | P::WriteUser;
    struct Case {
        const char* what;
        DatabaseFiles::InfoFolderKind kind;
        P::Permissions folder;
        P::Permissions others; // the group and other bits the new file must carry
    };
    // In octal, the folders are 0750, 0770 and 0755. The own folder gives the file no group bits
    // even though the group may read the folder. The shared ones pass on their read and write bits
    // but not execute: 0770 leads to read and write for the group, 0755 to read for group and
    // others.
    const Case cases[] = {
        {"own folder", DatabaseFiles::InfoFolderKind::Own, rw | P::ExeOwner | P::ExeUser | P::ReadGroup | P::ExeGroup,
         {}},
        {"share for a group", DatabaseFiles::InfoFolderKind::Shared,
         rw | P::ExeOwner | P::ExeUser | P::ReadGroup | P::WriteGroup | P::ExeGroup, P::ReadGroup | P::WriteGroup},
        {"share for all", DatabaseFiles::InfoFolderKind::Shared,
         rw | P::ExeOwner | P::ExeUser | P::ReadGroup | P::ExeGroup | P::ReadOther | P::ExeOther,
         P::ReadGroup | P::ReadOther},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString folder = dir.filePath("info");
        ASSERT_TRUE(QDir().mkpath(folder));
        // The mode is set after mkpath, because the bits of a newly made folder depend on the
        // umask of the process.
        ASSERT_TRUE(QFile::setPermissions(folder, c.folder));
        const QString path = folder + "/" + DatabaseFiles::fileName("Info");
        QString why;
        ASSERT_TRUE(DatabaseFiles::ensureInfoDatabase(path, &why, c.kind)) << why.toStdString();
        // The mask leaves out the owner and user bits, which is why the owner's write bit has its
        // own check below. It includes the execute bits, so a file that took them over from its
        // folder fails.
        const P::Permissions groupAndOther
            = P::ReadGroup | P::WriteGroup | P::ExeGroup | P::ReadOther | P::WriteOther | P::ExeOther;
        EXPECT_EQ(QFile::permissions(path) & groupAndOther, c.others);
        EXPECT_TRUE(QFile::permissions(path).testFlag(P::WriteOwner));
    }
}

TEST(InfoDatabase, FirstRunCreatesTheSchemaAndSeedRows)
{
    QTemporaryDir dir;
    // Neither "sub" nor "folder" exists yet, so the call has to make the folders as well as the
    // file.
    const QString path = dir.filePath("sub/folder/" + DatabaseFiles::fileName("Info"));
    QString why;
    ASSERT_TRUE(DatabaseFiles::ensureInfoDatabase(path, &why)) << why.toStdString();
    EXPECT_FALSE(QFile::exists(path + ".new"));
    // Site records hold modem passwords: only the owner may read the file.
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

    Database db;
    ASSERT_TRUE(db.openFile(path, Database::Mode::ReadOnly));
    // Readers take some columns by position.
    auto params = db.query("SELECT * FROM Parameter_tbl");
    ASSERT_TRUE(params);
    EXPECT_EQ(params->columns.first(), "ParaId");
    // That is 137 columns: 13 leading ones, then 31 groups of four, numbered 0 to 30, which makes
    // Parameter_30_4 the last.
    EXPECT_EQ(params->columns.size(), 13 + 31 * 4);
    EXPECT_EQ(params->columns.last(), "Parameter_30_4");
    auto sites = db.query("SELECT * FROM SiteInfo_tbl");
    ASSERT_TRUE(sites);
    EXPECT_EQ(sites->columns.value(1), "Site");
    // GetASiteInfo keeps only the first 21 columns of a site row and logs an error for a wider
    // table.
    EXPECT_LE(sites->columns.size(), 21);
    auto clients = db.query("SELECT * FROM Company_tbl");
    ASSERT_TRUE(clients);
    EXPECT_GE(clients->columns.size(), 10);

    // The pseudo-client of application templates is client 2.
    auto pseudo = db.query("SELECT CompanyID FROM Company_tbl WHERE Address = ?", {"VELL APPLICATION SETTINGS"});
    ASSERT_TRUE(pseudo);
    ASSERT_EQ(pseudo->rows.size(), 1);
    // AddModelSites files its new sites under this same key, so the seed row must get exactly 2.
    EXPECT_EQ(pseudo->rows[0][0].toInt(), 2);
    auto link = db.query("SELECT SiteID FROM TagInfo_tbl WHERE TagNo = 'YQ ID' AND Deleted = False");
    ASSERT_TRUE(link);
    ASSERT_EQ(link->rows.size(), 1);
    EXPECT_EQ(link->rows[0][0].toInt(), 0);
}

TEST(InfoDatabase, KeysIncreaseWithEveryAddedRow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("i.mdb");
    ASSERT_TRUE(DatabaseFiles::ensureInfoDatabase(path, nullptr));
    Database db;
    ASSERT_TRUE(db.openFile(path, Database::Mode::ReadWrite));
    ASSERT_TRUE(db.exec("INSERT INTO Parameter_tbl (CustomerID) VALUES (1)"));
    const int first = db.lastInsertId().toInt();
    // Sets only the flag; the row stays in the table and keeps its key, so the next row needs a
    // higher one.
    ASSERT_TRUE(db.exec("UPDATE Parameter_tbl SET Deleted = True WHERE ParaId = ?", {first}));
    ASSERT_TRUE(db.exec("INSERT INTO Parameter_tbl (CustomerID) VALUES (1)"));
    EXPECT_GT(db.lastInsertId().toInt(), first);
}

TEST(InfoDatabase, ExistingFilesAreKeptAndBadOnesReportedUntouched)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("good.mdb");
    // An ASSERT inside the helper returns from the helper alone; this wrapper makes the test stop
    // as well.
    ASSERT_NO_FATAL_FAILURE(makeInfoDatabase(good, {"INSERT INTO Company_tbl (Client) VALUES ('Kept')"}));
    QString why;
    // This second call finds a file already there. The row counted below would be missing if the
    // call had made the file anew.
    ASSERT_TRUE(DatabaseFiles::ensureInfoDatabase(good, &why)) << why.toStdString();
    {
        Database db;
        ASSERT_TRUE(db.openFile(good, Database::Mode::ReadOnly));
        auto r = db.query("SELECT count(*) FROM Company_tbl WHERE Client = 'Kept'");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->rows[0][0].toInt(), 1);
    }

    const QString garbage = dir.filePath("garbage.mdb");
    // These bytes have no database header, so the engine cannot take the file for a database at
    // all.
    const QByteArray junk(3000, '\x5a');
    {
        QFile f(garbage);
        f.open(QIODevice::WriteOnly);
        f.write(junk);
    }
    EXPECT_FALSE(DatabaseFiles::ensureInfoDatabase(garbage, &why));
    // The driver's text ends in a full stop before the advice, and only one.
    EXPECT_TRUE(why.endsWith(". " + DatabaseFiles::damagedInfoAdvice())) << why.toStdString();
    EXPECT_FALSE(why.contains(".. ")) << why.toStdString();
    QFile f(garbage);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), junk);

    // A sound database that is not an Info file: it opens, so it can only be turned down for the
    // tables it lacks.
    const QString foreign = dir.filePath("foreign.mdb");
    {
        Database db;
        ASSERT_TRUE(db.openFile(foreign, Database::Mode::ReadWrite, true));
        ASSERT_TRUE(db.exec("CREATE TABLE Other (V INTEGER)"));
    }
    EXPECT_FALSE(DatabaseFiles::ensureInfoDatabase(foreign, &why));
    EXPECT_TRUE(why.contains("Company_tbl")) << why.toStdString();
}

TEST(InfoDatabase, UncreatableFolderIsReported)
{
    QTemporaryDir dir;
    // A plain file stands where a folder would have to be. Unlike a folder without write
    // permission, this stops root too.
    const QString blocker = dir.filePath("file");
    {
        QFile f(blocker);
        f.open(QIODevice::WriteOnly);
        f.write("x");
    }
    QString why;
    EXPECT_FALSE(DatabaseFiles::ensureInfoDatabase(blocker + "/sub/i.mdb", &why));
    EXPECT_FALSE(why.isEmpty());
}

TEST(DataDatabase, TheBuiltFileHoldsEveryReferenceTable)
{
    QString why;
    EXPECT_TRUE(DatabaseFiles::checkDataDatabase(vzTestPath(VZ_TEST_DATA_DB), &why)) << why.toStdString();
    // The path with ".missing" added names no file, which must be told apart from a file with
    // faulty contents.
    EXPECT_FALSE(DatabaseFiles::checkDataDatabase(vzTestPath(VZ_TEST_DATA_DB) + ".missing", &why));
    EXPECT_TRUE(why.contains("not found"));
}

// A client, site, device or record table without a column of the schema: the file is reported
// as damaged by name, with the table, the column and what the user can do, and left as it is.
TEST(InfoDatabase, ATableWithoutAColumnOfTheSchemaIsReportedAsDamaged)
{
    struct Case {
        const char* table;
        const char* column;
    };
    for (const Case& c : {Case{"TagInfo_tbl", "TagID"}, Case{"SiteInfo_tbl", "CompanyID"}, Case{"Company_tbl", "Client"}}) {
        SCOPED_TRACE(c.table);
        QTemporaryDir dir;
        const QString path = dir.filePath("KeltavoxInfo.mdb");
        // For the first case this gives "ALTER TABLE TagInfo_tbl RENAME COLUMN TagID TO
        // OtherTagID". The bytes are held in a variable because the helper receives only a pointer
        // to them.
        const QByteArray rename = QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO Other%2").arg(c.table, c.column).toLatin1();
        ASSERT_NO_FATAL_FAILURE(makeInfoDatabase(path, {rename.constData()}));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        QString why;
        EXPECT_FALSE(DatabaseFiles::ensureInfoDatabase(path, &why));
        // Passing all values to one arg call fills the places in a single pass, so a percent sign
        // with a digit in the path is not filled in again.
        EXPECT_EQ(why, QStringLiteral("The Info database %1 is damaged: its table %2 has no column %3. ")
                           .arg(path, c.table, c.column)
                           + DatabaseFiles::damagedInfoAdvice());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
    }
    // The wording is written out here because the other checks compare with damagedInfoAdvice()
    // itself and would follow any change to it.
    EXPECT_EQ(DatabaseFiles::damagedInfoAdvice(),
              "Restore the file from a backup, or move it out of its folder so that VozedadUZ creates a new, "
              "empty Info database at its next start.");
}
// A file whose pages past the first are damaged opens and lists its tables like a sound one;
// the start check reads every page, so such a file is reported as damaged, whichever page it
// is, and left exactly as it was.
TEST(InfoDatabase, AnyDamagedPageIsFoundAtTheStartCheck)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("KeltavoxInfo.mdb");
    ASSERT_NO_FATAL_FAILURE(makeInfoDatabase(path, {}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    file.close();
    constexpr int kPage = 4096;
    ASSERT_EQ(good.size() % kPage, 0);
    // Page 0 is left out because it holds the file header. Page 2, for example, covers bytes 8192
    // to 12287.
    for (qsizetype page = 1; page < good.size() / kPage; ++page) {
        SCOPED_TRACE(page);
        // Starts from the sound bytes each time, so exactly one page is bad in each pass.
        QByteArray damaged = good;
        damaged.replace(page * kPage, kPage, QByteArray(kPage, '\x55'));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damaged);
        // Closing writes out what is still buffered, so the check below reads the complete damaged
        // file.
        file.close();

        QString why;
        EXPECT_FALSE(DatabaseFiles::ensureInfoDatabase(path, &why));
        EXPECT_TRUE(why.startsWith("The Info database " + path + " is damaged (")) << why.toStdString();
        EXPECT_TRUE(why.endsWith(DatabaseFiles::damagedInfoAdvice())) << why.toStdString();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), damaged);
        file.close();
    }
}
