// The program log: its exact bytes over runs, the access level that opens
// it, its entries, and the folder it falls back to.

#include "ShellFixture.h"

#include "core/Status.h"
#include "shell/ProgramLog.h"

#include <QStandardPaths>

#include <sys/stat.h>

using namespace vz;
using namespace vz::test;

namespace {

// Each run builds a new MainShell over the settings and folders shared by the whole test, so a
// second run meets the log file the first one left. The file is read back through logPath() and
// compared byte for byte, which works because the clock gives a fixed time.
struct ProgramLogRuns : ShellFixture {
    // One run of the main window: Load, then Unload, with the log's clock fixed.
    void run(int second, const std::function<void()>& whileRunning = {})
    {
        FakeMainView view;
        MainShell logic(view, settings, folders);
        // The clock goes in before Form_Load because the start line is written during the load and
        // would otherwise carry the real time.
        logic.setLogClock([second] { return fixedTime(second); });
        // A failed ASSERT here returns from run(), not from the test that called it, so the test
        // goes on without the unload and the reset below.
        ASSERT_EQ(logic.Form_Load(), MainShell::LoadResult::Loaded);
        if (whileRunning)
            whileRunning();
        logic.Form_Unload();
        resetShellStates();
        // The base folder is set again after the reset, so that the next run in the same test
        // starts from the fixture's folder.
        shell().gsBaseDir = folders.start;
    }
};

} // namespace

TEST_F(ProgramLogRuns, TwoRunsAtLevelSixLeaveTwoStartEndPairsWithTheirBlankLines)
{
    // The level has to be stored before the run, since the load reads it to decide whether the log
    // opens.
    VZ_GIVE_ACCESS_LEVEL(6);
    run(1);
    run(2, [] { PrintToProgramLog("an entry"); });

    const QByteArray start1 = ProgramLog::generalDate(fixedTime(1)).toLocal8Bit();
    const QByteArray start2 = ProgramLog::generalDate(fixedTime(2)).toLocal8Bit();
    // The second pair follows the first directly, so a later run appends and does not truncate. A
    // start line is followed by one blank line, an End line by two.
    EXPECT_EQ(readFile(logPath()), start1 + " : VozedadUZ started, Version is 1\r\n\r\n"
                                       + start1 + " : VozedadUZ End\r\n\r\n\r\n"
                                       + start2 + " : VozedadUZ started, Version is 1\r\n\r\n"
                                       + "an entry\r\n"
                                       + start2 + " : VozedadUZ End\r\n\r\n\r\n");
    // In the pinned C locale the date is short and the time has seconds.
    EXPECT_EQ(ProgramLog::generalDate(fixedTime(9)), "5 Mar 2024 14:07:09");
}

TEST_F(ProgramLogRuns, LevelFiveAndBelowWriteNothing)
{
    // 5 is the highest level without a log, one below the 6 that opens it in the test above.
    for (const int level : {5, 0}) {
        if (level > 0)
            VZ_GIVE_ACCESS_LEVEL(level);
        else
            SaveAccess(settings, 0, QString());
        run(1, [] { PrintToProgramLog("an entry"); });
        // The check is on the file's existence, so even an empty log would fail it.
        EXPECT_FALSE(QFile::exists(logPath())) << level;
    }
    // A level the program does not know counts as 0.
    saveProperty("AccessPriority", "250");
    // Taken as it stands, 250 is above the limit of 6, so the missing file cannot come from the
    // number being too small.
    run(1);
    EXPECT_FALSE(QFile::exists(logPath()));
}

// What the Load finds while reading the access level, before the log is open, follows the
// start line.
TEST_F(ProgramLogRuns, AStoredLevelThePasswordDoesNotGiveIsLoggedOnceTheLogIsOpen)
{
    VZ_GIVE_ACCESS_LEVEL(6);
    // This replaces just the stored level. Both 6 and 8 would open the log, so the difference
    // shows in the message alone.
    saveProperty("AccessPriority", "8");
    run(1);

    const QByteArray date = ProgramLog::generalDate(fixedTime(1)).toLocal8Bit();
    // The error block begins with an empty line, in the place where the block of the fallback test
    // has its leading text "Querying Span".
    EXPECT_EQ(readFile(logPath()), date + " : VozedadUZ started, Version is 1\r\n\r\n"
                                       + "\r\nErr in Main FormLoad in line 1\r\nError Number : 5\r\n"
                                       + "Invalid procedure call: \"AccessPriority\" = 8 is not the level the stored "
                                         "password gives (6); 6 is used\r\n"
                                       + date + " : VozedadUZ End\r\n\r\n\r\n");
}

TEST_F(ProgramLogRuns, ALaterLevelChangeNeitherOpensNorClosesIt)
{
    VZ_GIVE_ACCESS_LEVEL(5);
    run(1, [] {
        // The level was 5 at the load, so the log stays closed although 8 would have opened it;
        // the End line at the unload is not written either.
        shell().gbyAccessPriority = 8;
        PrintToProgramLog("not written");
    });
    EXPECT_FALSE(QFile::exists(logPath()));
}

TEST(ProgramLog, AnUnwritableFolderFallsBackAndNeitherPlaceMeansClosed)
{
    QTemporaryDir dir;
    // A folder named like the log: the file cannot be opened there.
    const QString blocked = dir.filePath("blocked");
    // A directory of that name makes the open fail for every user, which removed write permission
    // would not do for root.
    ASSERT_TRUE(QDir().mkpath(blocked + "/VozedadUZ.log"));
    const QString fallback = dir.filePath("user");

    ProgramLog log([] { return fixedTime(); });
    // The fallback folder does not exist yet, so open() has to create it.
    ASSERT_TRUE(log.open(blocked, fallback, 1));
    EXPECT_EQ(log.filePath(), fallback + "/VozedadUZ.log");
    log.printLine(FormatErrorLogText("Querying Span", "Main", "FormLoad", "in line 18", 13, "Type mismatch"));
    log.close();
    EXPECT_FALSE(log.isOpen());
    const QByteArray date = ProgramLog::generalDate(fixedTime()).toLocal8Bit();
    EXPECT_EQ(readFile(fallback + "/VozedadUZ.log"),
              date + " : VozedadUZ started, Version is 1\r\n\r\n"
                  + "Querying Span\r\nErr in Main FormLoad in line 18\r\nError Number : 13\r\nType mismatch\r\n"
                  + date + " : VozedadUZ End\r\n\r\n\r\n");

    ProgramLog nowhere;
    // With the blocked folder in both places, no location is left and open() returns false.
    EXPECT_FALSE(nowhere.open(blocked, blocked, 1));
    EXPECT_FALSE(nowhere.isOpen());
    EXPECT_TRUE(nowhere.errorText().contains("could not be opened"));
    // Printing to and closing a log that did not open must do no harm, so callers need not ask
    // isOpen() first.
    nowhere.printLine("dropped");
    nowhere.close();
}

TEST(ProgramLog, ALinkOrPipeInPlaceOfTheLogIsNotWrittenThrough)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("elsewhere.txt");
    {
        // The inner scope closes the file, so "kept" is on disk before a log is opened.
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    const QString linked = dir.filePath("linked");
    ASSERT_TRUE(QDir().mkpath(linked));
    ASSERT_TRUE(QFile::link(target, linked + "/VozedadUZ.log"));
    const QString piped = dir.filePath("piped");
    ASSERT_TRUE(QDir().mkpath(piped));
    ASSERT_EQ(::mkfifo(QFile::encodeName(piped + "/VozedadUZ.log").constData(), 0600), 0);
    // Both rounds share this folder, so the second finds the log of the first there; that is why
    // the path is checked and not the content.
    const QString fallback = dir.filePath("user");

    for (const QString& folder : {linked, piped}) {
        ProgramLog log([] { return fixedTime(); });
        ASSERT_TRUE(log.open(folder, fallback, 1)); // a pipe would block here
        EXPECT_EQ(log.filePath(), fallback + "/VozedadUZ.log");
        log.close();
    }
    EXPECT_EQ(readFile(target), QByteArray("kept"));
}

