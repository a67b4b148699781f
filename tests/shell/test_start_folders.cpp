#include "shell/StartFolders.h"
#include "ScriptedPrompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vz;
using vz::test::ScriptedPrompts;

namespace {

struct StartupFixture : ::testing::Test {
    QTemporaryDir dir;
    AppFolders folders{VZ_TEST_DATA_DIR, dir.filePath("info")};
};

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
