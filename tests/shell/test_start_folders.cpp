#include "TestPaths.h"
#include "shell/StartFolders.h"
#include "Installed.h"
#include "ShellFixture.h"
#include "core/ConnectionString.h"
#include "db/SiteRecords.h"
#include "shell/SiteLists.h"
#include "InterruptedWrite.h"
#include "ScriptedPrompts.h"
#include "db/DatabaseFiles.h"
#include "platform/system/Database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace vz;
using vz::test::ScriptedPrompts;
using vz::test::killWriteInsideCommit;
using vz::test::resetShellStates;
using vz::test::ScopedPrompts;
using vz::test::ScopedStatus;

namespace {

struct StartupFixture : ::testing::Test {
    QTemporaryDir dir;
    AppFolders folders{vzTestPath(VZ_TEST_DATA_DIR), dir.filePath("info")};
};

// Runs check as an ordinary user, whom file permissions bind (a superuser writes whatever they
// say): run as root, check runs in a child process that has given up root for "nobody".
bool asOrdinaryUser(const std::function<bool()>& check)
{
    if (::geteuid() != 0)
        return check();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const bool ok = ::setgid(65534) == 0 && ::setuid(65534) == 0 && check();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

TEST_F(StartupFixture, FirstStartCreatesTheInfoDatabaseWithoutAsking)
{
    const DatabaseCheck check = openDatabases(folders);
    EXPECT_TRUE(check.dataError.isEmpty()) << check.dataError.toStdString();
    EXPECT_TRUE(check.infoError.isEmpty()) << check.infoError.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath("info/KeltavoxInfo.mdb")));
    ScriptedPrompts prompts; // nothing expected: any box fails the test
    EXPECT_TRUE(reportDatabaseProblems(check, prompts));
}

TEST_F(StartupFixture, MissingDataDatabaseStopsTheProgramWithAReason)
{
    folders.start = dir.filePath("nowhere");
    const DatabaseCheck check = openDatabases(folders);
    ScriptedPrompts prompts;
    prompts.expectMessage(Prompts::OK, "KeltavoxData.mdb was not found", "VozedadUZ");
    EXPECT_FALSE(reportDatabaseProblems(check, prompts));
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].icon, Prompts::Critical);
    EXPECT_TRUE(prompts.shown()[0].text.contains("will close"));
}

TEST_F(StartupFixture, DamagedInfoDatabaseIsReportedAndTheProgramGoesOn)
{
    QDir().mkpath(folders.info);
    QFile f(folders.info + "/KeltavoxInfo.mdb");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(2048, '\x01'));
    f.close();

    const DatabaseCheck check = openDatabases(folders);
    EXPECT_FALSE(check.infoError.isEmpty());
    ScriptedPrompts prompts;
    prompts.expectMessage(Prompts::OK, "records are not available");
    EXPECT_TRUE(reportDatabaseProblems(check, prompts));
    EXPECT_EQ(prompts.shown()[0].icon, Prompts::Exclamation);
    // The damaged file is kept for the user to recover.
    EXPECT_EQ(QFileInfo(f).size(), 2048);
}

// An Info database the user may read but not write: the start says so, and why, at once;
// the records stay readable.
TEST_F(StartupFixture, AReadOnlyInfoDatabaseIsReportedAtStart)
{
    ASSERT_TRUE(openDatabases(folders).infoError.isEmpty());
    const QString path = folders.info + "/KeltavoxInfo.mdb";
    const auto readable = QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const auto browsable = readable | QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(path, readable));
    ASSERT_TRUE(QFile::setPermissions(folders.info, browsable | QFileDevice::WriteOwner));
    ASSERT_TRUE(QFile::setPermissions(dir.path(), browsable | QFileDevice::WriteOwner));

    EXPECT_TRUE(asOrdinaryUser([&] {
        const DatabaseCheck check = openDatabases(folders);
        const QString start = "The Info database " + path + " cannot be written (";
        bool ok = true;
        const auto expect = [&ok](bool condition, const QString& what) {
            if (!condition) {
                ADD_FAILURE() << what.toStdString();
                fprintf(stderr, "%s\n", qPrintable(what));
                ok = false;
            }
        };
        expect(check.infoError.isEmpty(), "the file is usable: " + check.infoError);
        expect(check.infoReadOnly.startsWith(start) && check.infoReadOnly.contains("readonly"),
               "read-only text: " + check.infoReadOnly);
        ScriptedPrompts prompts;
        prompts.expectMessage(Prompts::OK, "can be read, but no record, saved setting or echo map can be saved",
                              "VozedadUZ");
        expect(reportDatabaseProblems(check, prompts), "the program goes on");
        expect(prompts.shown().size() == 1 && prompts.shown()[0].text.startsWith(check.infoReadOnly)
                   && prompts.shown()[0].text.endsWith("Make the file and its folder writable for your user to save them.")
                   && prompts.shown()[0].icon == Prompts::Exclamation,
               "one warning at start");
        return ok;
    }));
    QFile::setPermissions(path, readable | QFileDevice::WriteOwner);
}

namespace {

QByteArray contentsOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An Info database with one client saved, then a write of more clients killed in the middle of
// its transaction (killWriteInsideCommit). What is left is what a crash or a power cut during a
// commit leaves: the file half changed and a hot journal beside it.
struct InterruptedCommit : StartupFixture {
    QString path;
    QString journal;
    QByteArray fileAfterKill;
    QByteArray journalAfterKill;

    void SetUp() override
    {
        ASSERT_TRUE(openDatabases(folders).infoError.isEmpty());
        path = folders.info + "/KeltavoxInfo.mdb";
        journal = path + "-journal";
        {
            Database db;
            ASSERT_TRUE(db.openFile(path, Database::Mode::ReadWrite));
            ASSERT_TRUE(db.exec("INSERT INTO Company_tbl (Client) VALUES ('Kept Client')"));
        }
        const QString killed = killWriteInsideCommit(path);
        ASSERT_TRUE(killed.isEmpty()) << killed.toStdString();
        fileAfterKill = contentsOf(path);
        journalAfterKill = contentsOf(journal);
    }

    // The clients in the file, read as the program reads them; empty when it cannot be read.
    QStringList clients() const
    {
        Database db;
        if (!db.openFile(path, Database::Mode::ReadOnly))
            return {};
        const auto r = db.query("SELECT Client FROM Company_tbl WHERE Client LIKE 'Kept%' OR Client LIKE 'xxx%'");
        QStringList names;
        if (r) {
            for (const QVariantList& row : r->rows)
                names << row.value(0).toString().left(20);
        }
        return names;
    }
};

} // namespace

// The next start rolls the interrupted write back: no box, the client saved before is there,
// none of the killed write's, no journal left, and the whole file checks out.
TEST_F(InterruptedCommit, TheNextStartRollsItBackAndKeepsEveryRecord)
{
    const DatabaseCheck check = openDatabases(folders);
    EXPECT_TRUE(check.infoError.isEmpty()) << check.infoError.toStdString();
    EXPECT_TRUE(check.infoReadOnly.isEmpty()) << check.infoReadOnly.toStdString();
    {
        ScriptedPrompts prompts; // nothing expected: any box fails the test
        EXPECT_TRUE(reportDatabaseProblems(check, prompts));
    }
    EXPECT_FALSE(QFile::exists(journal));
    EXPECT_EQ(clients().join(", ").toStdString(), "Kept Client");
    Database db;
    ASSERT_TRUE(db.openFile(path, Database::Mode::ReadOnly));
    const auto integrity = db.query("PRAGMA integrity_check");
    ASSERT_TRUE(integrity);
    EXPECT_EQ(integrity->rows.value(0).value(0).toString(), "ok");
    // A second start finds nothing to say either.
    const DatabaseCheck again = openDatabases(folders);
    EXPECT_TRUE(again.infoError.isEmpty()) << again.infoError.toStdString();
}

// A user who may not write what the roll-back writes (the file and its journal, or their folder)
// cannot read the file yet: the start says why and what to do, does not call it damaged, and
// changes nothing. Once the user may write them, the next start rolls back and the records are
// there.
TEST_F(InterruptedCommit, WhereItCannotBeRolledBackTheStartSaysSoAndLeavesTheFile)
{
    const auto readable = QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const auto writable = QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    const auto browsable = readable | QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    struct Case {
        const char* name;
        QFileDevice::Permissions files;
        QFileDevice::Permissions folder;
    };
    for (const Case& c : {Case{"file and journal read only", readable, browsable | writable},
                          Case{"folder read only", readable | writable, browsable | QFileDevice::WriteOwner}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QFile::setPermissions(path, c.files));
        ASSERT_TRUE(QFile::setPermissions(journal, c.files));
        ASSERT_TRUE(QFile::setPermissions(folders.info, c.folder));
        ASSERT_TRUE(QFile::setPermissions(dir.path(), browsable | QFileDevice::WriteOwner));

        EXPECT_TRUE(asOrdinaryUser([&] {
            const DatabaseCheck check = openDatabases(folders);
            bool ok = true;
            const auto expect = [&ok](bool condition, const QString& what) {
                if (!condition) {
                    ADD_FAILURE() << what.toStdString();
                    fprintf(stderr, "%s\n", qPrintable(what));
                    ok = false;
                }
            };
            const QString said = "The Info database " + path
                + " holds a write that was cut off (by a crash or a power cut), which has to be undone before its "
                  "records can be read. Its journal "
                + journal
                + " holds what is needed, but your user cannot write the file, the journal or their folder. The file "
                  "is not damaged: make them writable for your user, or start VozedadUZ once as a user who can write "
                  "them, and do not move or delete the journal.";
            expect(check.infoError == said, "start text: " + check.infoError);
            ScriptedPrompts prompts;
            prompts.expectMessage(Prompts::OK, "records are not available", "VozedadUZ");
            expect(reportDatabaseProblems(check, prompts), "the program goes on");
            expect(prompts.shown().size() == 1 && prompts.shown()[0].text.startsWith(said)
                       && !prompts.shown()[0].text.contains(DatabaseFiles::damagedInfoAdvice()),
                   "one box, without the advice for a damaged file");
            return ok;
        }));
        EXPECT_EQ(contentsOf(path), fileAfterKill);
        EXPECT_EQ(contentsOf(journal), journalAfterKill);
    }

    ASSERT_TRUE(QFile::setPermissions(folders.info, browsable | writable));
    ASSERT_TRUE(QFile::setPermissions(path, readable | QFileDevice::WriteOwner));
    ASSERT_TRUE(QFile::setPermissions(journal, readable | QFileDevice::WriteOwner));
    const DatabaseCheck check = openDatabases(folders);
    EXPECT_TRUE(check.infoError.isEmpty()) << check.infoError.toStdString();
    EXPECT_FALSE(QFile::exists(journal));
    EXPECT_EQ(clients().join(", ").toStdString(), "Kept Client");
}

// Another copy of the program (on this machine, or on one that shares the Info folder) is killed
// inside a commit while this copy runs: every read of the records meets the journal as the start
// does, so each read here rolls the cut-off write back and reads the records saved before, with
// no box; the journal is gone and the file checks out.
TEST_F(InterruptedCommit, TheRunningCopysReadsRollItBackAndKeepEveryRecord)
{
    resetShellStates();
    shell().gsInfoDir = folders.info;
    shell().gbyAccessPriority = 8;
    ScopedStatus status; // the status bar a failed read would set, this test's own
    struct Read {
        const char* name;
        std::function<QString()> read; // the kept client's name as the read gives it, or its failure
    };
    const Read reads[] = {
        {"client list",
         [] {
             dbcboSiteInfoRefresh(ClientList, 2, 1, nullptr);
             QStringList names;
             for (const QVariantList& row : shell().gvListRows)
                 names << row.value(1).toString().left(20);
             return names.filter("Kept").join(", ");
         }},
        {"client record",
         [] {
             QString why;
             const auto record = SiteRecordStore(GetConnectionString("Info")).readRecord(0, 3, &why);
             return record ? record->value(1).toString() : why;
         }},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.name);
        if (!QFile::exists(journal)) {
            const QString killed = killWriteInsideCommit(path);
            ASSERT_TRUE(killed.isEmpty()) << killed.toStdString();
        }
        ScopedPrompts prompts; // nothing expected: any box fails the test
        EXPECT_EQ(r.read().toStdString(), "Kept Client");
        EXPECT_FALSE(QFile::exists(journal));
        EXPECT_EQ(clients().join(", ").toStdString(), "Kept Client");
        Database db;
        ASSERT_TRUE(db.openFile(path, Database::Mode::ReadOnly));
        const auto integrity = db.query("PRAGMA integrity_check");
        ASSERT_TRUE(integrity);
        EXPECT_EQ(integrity->rows.value(0).value(0).toString(), "ok");
    }
}

// Where this copy's user may not write what the roll-back writes, its reads say what the start
// says (the write that was cut off, and what to do), without the advice for a damaged file, and
// leave the file and its journal as they are.
TEST_F(InterruptedCommit, WhereTheRunningCopyCannotRollItBackItsReadsSaySo)
{
    const auto readable = QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const auto browsable = readable | QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(path, readable));
    ASSERT_TRUE(QFile::setPermissions(journal, readable));
    ASSERT_TRUE(QFile::setPermissions(folders.info, browsable | QFileDevice::WriteOwner));
    ASSERT_TRUE(QFile::setPermissions(dir.path(), browsable | QFileDevice::WriteOwner));
    const QString folder = folders.info;
    const QString said = "The Info database " + path
        + " holds a write that was cut off (by a crash or a power cut), which has to be undone before its records can "
          "be read. Its journal "
        + journal
        + " holds what is needed, but your user cannot write the file, the journal or their folder. The file is not "
          "damaged: make them writable for your user, or start VozedadUZ once as a user who can write them, and do "
          "not move or delete the journal.";
    EXPECT_TRUE(asOrdinaryUser([&] {
        resetShellStates();
        shell().gsInfoDir = folder;
        ScopedPrompts prompts;
        prompts.expectMessage(Prompts::OK, "records are not available", "VozedadUZ");
        dbcboSiteInfoRefresh(ClientList, 2, 1, nullptr);
        const bool listSaid = prompts.shown().size() == 1 && prompts.shown()[0].text.startsWith(said)
            && !prompts.shown()[0].text.contains(DatabaseFiles::damagedInfoAdvice());
        if (!listSaid)
            fprintf(stderr, "list read said: %s\n", qPrintable(prompts.shown().empty() ? QString() : prompts.shown()[0].text));
        QString why;
        const bool recordRefused = !SiteRecordStore(GetConnectionString("Info")).readRecord(0, 3, &why)
            && why == "The database " + path + said.mid(QString("The Info database " + path).size());
        if (!recordRefused)
            fprintf(stderr, "record read said: %s\n", qPrintable(why));
        return listSaid && recordRefused;
    }));
    EXPECT_EQ(contentsOf(path), fileAfterKill);
    EXPECT_EQ(contentsOf(journal), journalAfterKill);
    QFile::setPermissions(folders.info, browsable | QFileDevice::WriteOwner | QFileDevice::WriteUser);
}

// A folder at the name of the Info database's journal stops SQLite from reading or writing the
// file, but the file is sound: the start and a later read say to move the folder, not the file.
TEST_F(StartupFixture, AFolderAtTheJournalsNameIsNotDamage)
{
    ASSERT_TRUE(openDatabases(folders).infoError.isEmpty());
    const QString path = folders.info + "/KeltavoxInfo.mdb";
    ASSERT_TRUE(QDir().mkdir(path + "-journal"));
    const QString said = "The Info database " + path
        + " cannot be read or written while a folder stands at the name of its journal, " + path
        + "-journal, where the database keeps what it needs to undo a write. The file is not damaged: move or rename "
          "that folder.";
    const DatabaseCheck check = openDatabases(folders);
    EXPECT_EQ(check.infoError.toStdString(), said.toStdString());

    resetShellStates();
    shell().gsInfoDir = folders.info;
    ScopedStatus status; // the status bar the read sets, this test's own
    ScopedPrompts prompts;
    prompts.expectMessage(Prompts::OK, "records are not available", "VozedadUZ");
    dbcboSiteInfoRefresh(ClientList, 2, 1, nullptr);
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_TRUE(prompts.shown()[0].text.startsWith(said)) << prompts.shown()[0].text.toStdString();
    EXPECT_FALSE(prompts.shown()[0].text.contains(DatabaseFiles::damagedInfoAdvice()));

    ASSERT_TRUE(QDir().rmdir(path + "-journal"));
    EXPECT_TRUE(openDatabases(folders).infoError.isEmpty());
}
