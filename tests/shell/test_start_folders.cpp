#include "shell/StartFolders.h"
#include "ScriptedPrompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace vz;
using vz::test::ScriptedPrompts;

namespace {

struct StartupFixture : ::testing::Test {
    QTemporaryDir dir;
    AppFolders folders{VZ_TEST_DATA_DIR, dir.filePath("info")};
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
