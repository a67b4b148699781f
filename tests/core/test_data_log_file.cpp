/*
 * Checks the way from the file dialog to an open log: the chosen name gets the extension txt, an
 * existing file of that name brings up a question, and the answer decides how OpenDataLogFile
 * opens it. Dialogs and answers are scripted in the order they must appear, while the files are
 * real ones in a temporary folder.
 */
#include "core/DataLogFile.h"

#include "ScriptedPrompts.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vz;
using vz::test::ScriptedPrompts;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The marker keeps a file that cannot be opened apart from an empty one in a failed comparison.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// The last value adds the explanation of Yes, No and Cancel to the question; with false the text
// ends at the question mark.
const DataLogDialog kTankDialog{"Open Log File", "Log Files (*.TXT)|*.txt|All Files (*.*)|*.*", true};

} // namespace

// Only the part after the last dot of the file name is replaced: run.2.csv keeps its ".2", and the
// dot in the folder data.old does not count.
TEST(DataLogFile, TheLogIsWrittenToTheChosenNameWithTxt)
{
    const struct {
        const char* chosen;
        const char* written;
    } cases[] = {
        {"/a/tank.log", "/a/tank.txt"},
        {"/a/tank.txt", "/a/tank.txt"},
        {"/a/run.2.csv", "/a/run.2.txt"},
        {"/a/data.old/run", "/a/data.old/run.txt"},
        {"/a/run", "/a/run.txt"},
        {"/a/run.", "/a/run.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DataLogFileName(c.chosen), c.written) << c.chosen;
}

TEST(DataLogFile, AnExistingLogIsReplacedOrAppendedToAndNoOtherFileIsTouched)
{
    QTemporaryDir dir;
    const QString chosen = dir.filePath("tank.log");
    const QString log = dir.filePath("tank.txt");
    writeFile(chosen, "other program's file");
    const QString question = "Replace existing file - " + log + "?\r\n\r\nSelect Yes to Replace the existing file. \r\n"
                             "Select No to Add log data in the existing file.\r\nSelect Cancel to Re-Select log file.\r\n\r\n";

    const struct {
        Prompts::Result answer;
        QByteArray after;
    } cases[] = {{Prompts::Yes, "new\r\n"}, {Prompts::No, "old\r\nnew\r\n"}};
    for (const auto& c : cases) {
        // Put back for each answer, because the round before has changed the log.
        writeFile(log, "old\r\n");
        ScriptedPrompts prompts;
        prompts.expectOpenFile(chosen, "Open Log File");
        // Cancel does not end the choice but opens the dialog again, so each round shows four
        // prompts, and shown()[1] is the first question.
        prompts.expectMessage(Prompts::Cancel, "Replace existing file");   // pick again
        prompts.expectOpenFile(chosen, "Open Log File");
        prompts.expectMessage(c.answer, "Replace existing file");
        const auto choice = ChooseDataLogFile(prompts, kTankDialog);
        prompts.checkAllUsed();
        ASSERT_TRUE(choice);
        ASSERT_EQ(prompts.shown().size(), 4u);
        EXPECT_EQ(prompts.shown()[1].text, question);
        EXPECT_EQ(prompts.shown()[1].buttons, Prompts::YesNoCancel);
        QFile f;
        QString why;
        ASSERT_TRUE(OpenDataLogFile(f, *choice, &why)) << why.toStdString();
        f.write("new\r\n");
        // Closing writes out buffered data, without which the read below could miss the new line.
        f.close();
        EXPECT_EQ(readFile(log), c.after);
        EXPECT_EQ(readFile(chosen), "other program's file");
    }
}

TEST(DataLogFile, ACancelledDialogChoosesNothingAndAnUnopenableFileSaysWhy)
{
    ScriptedPrompts prompts;
    prompts.expectOpenFile(QString(), "Open Log File");
    EXPECT_FALSE(ChooseDataLogFile(prompts, kTankDialog));
    prompts.checkAllUsed();

    QTemporaryDir dir;
    // A folder of that name counts as existing, so the question appears, but it cannot be opened
    // as a file, which forces the failure.
    ASSERT_TRUE(QDir(dir.path()).mkdir("busy.txt"));
    prompts.expectOpenFile(dir.filePath("busy.log"), "Open Log File");
    prompts.expectMessage(Prompts::No, "Replace existing file - " + dir.filePath("busy.txt"));
    const auto choice = ChooseDataLogFile(prompts, {"Open Log File", "", false});
    prompts.checkAllUsed();
    ASSERT_TRUE(choice);
    // Index 2, since the cancelled dialog and the second dialog are recorded by the same object
    // before the question.
    EXPECT_EQ(prompts.shown()[2].text, "Replace existing file - " + dir.filePath("busy.txt") + "?");
    QFile f;
    QString why;
    EXPECT_FALSE(OpenDataLogFile(f, *choice, &why));
    EXPECT_TRUE(why.startsWith("The log file " + dir.filePath("busy.txt") + " could not be opened: ")) << why.toStdString();
}
