// The programming-file builder: golden files built from our own text images, the record layout
// of small images, and the images it refuses with one text naming the line.

#include "TestPaths.h"
#include "CoreTestSupport.h"
#include "flash/FlashService.h"
#include "flash/ImageBuilder.h"
#include "flash/ProgFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace vz;
using namespace vz::flash;

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file. Tests that need a
// file to be absent ask QFile::exists instead.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    // Opening for writing truncates an older file. The bytes are flushed when f goes out of scope,
    // so the builder sees the whole file once this returns.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QString firmwareFile(const QString& name)
{
    return vzTestPath(VZ_FIRMWARE_DATA "/") + name;
}

// n lines of 16 bytes, each byte its own offset from `first`.
QStringList dataLines(int n, int first = 0)
{
    // Offsets wrap at 256: dataLines(2, 0xE0) gives E0 to FF, and dataLines(32) gives 512 bytes
    // that run through 00 to FF twice.
    QStringList lines;
    for (int i = 0; i < n; ++i) {
        QStringList pairs;
        for (int k = 0; k < 16; ++k)
            pairs << QStringLiteral("%1").arg((first + i * 16 + k) & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
        lines << pairs.join(' ');
    }
    return lines;
}

// Each test gets its own folder, so file counts and leftover checks see nothing from other tests.
class Builder : public test::CoreFixture {
protected:
    // Copies a test image into a folder of its own, so the output lands there.
    QString image(const QString& name)
    {
        const QString path = dir.filePath(name);
        // QFile::copy refuses an existing target. A test that takes the same image again, after
        // resizing the last copy, gets a fresh one this way.
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(firmwareFile(name), path));
        return path;
    }
    QTemporaryDir dir;
    test::ScopedPrompts prompts;
};

}  // namespace

TEST(BuildRecords, TheSmallestImageGivesAMainRecordAndTheTopBlock)
{
    // @FE00 opens the top block and @FFE0 skips ahead at once, so FE00 to FFDF is left without
    // data: 0x1E0, or 480 bytes. The two data lines fill the remaining 32 bytes up to FFFF.
    const QStringList lines = QStringList{"@3000", "01 02 03 04", "@FE00", "@FFE0"} + dataLines(2, 0xE0) + QStringList{"q"};
    const ImageBuild build = BuildRecords(lines, false);
    ASSERT_TRUE(build.ok) << build.problem.toStdString();
    // An ASSERT, because both records are indexed below.
    ASSERT_EQ(build.records.size(), 2);
    const QByteArray& main = build.records[0];
    // The record begins with FD 67 and the section's address, high byte first; the data follow
    // from byte 4.
    EXPECT_EQ(test::hex(main.left(8)), "FD 67 30 00 01 02 03 04");
    // Four given bytes leave 508 of the 512 to be filled with FF.
    EXPECT_EQ(main.mid(8, 508), QByteArray(508, char(0xFF)));
    EXPECT_EQ(test::hex(main.right(2)), "6F E5");
    const QByteArray& top = build.records[1];
    EXPECT_EQ(test::hex(top.left(4)), "FD 67 FE 00");
    // The 480 skipped bytes are filled with FF as well, so a gap keeps its length and later bytes
    // stay at their own addresses.
    EXPECT_EQ(top.mid(4, 480), QByteArray(480, char(0xFF)));
    QByteArray high;
    for (int k = 0; k < 32; ++k)
        high.append(char(0xE0 + k));
    // Byte 484 is the 4 bytes of head plus the gap of 480, that is address FFE0.
    EXPECT_EQ(top.mid(484, 32), high) << "byte k of the top block stands for FE00 + k";
}

TEST(BuildRecords, ImageLinesEndAtTheEndLine)
{
    // The byte order mark and the carriage returns are dropped. "q " still ends the image in spite
    // of its blank and is kept as it stands, while the text after it is left out. The escape \xBF
    // ends safely before "@", which is no hex digit.
    EXPECT_EQ(ImageLines("\xEF\xBB\xBF@3000\r\n01 02\nq \r\nanything\r\n"), (QStringList{"@3000", "01 02", "q "}));
    // A last line without a line break still counts.
    EXPECT_EQ(ImageLines("@3000\n01"), (QStringList{"@3000", "01"}));
    // Empty lines are kept, so that line numbers in messages agree with the file.
    EXPECT_EQ(ImageLines("@3000\n\n01\n"), (QStringList{"@3000", "", "01"}));
}

TEST(BuildRecords, BlanksAtTheEndOfADataLineCountForNothing)
{
    const QStringList tail = QStringList{"@FE00", "@FFE0"} + dataLines(2) + QStringList{"q"};
    const ImageBuild plain = BuildRecords(QStringList{"@3000", "01 02 03"} + tail, false);
    // If plain had failed too, two empty record lists could compare as equal below.
    ASSERT_TRUE(plain.ok);
    // One blank, blanks with a tab, and a tab alone: each has to give the same records as the bare
    // line.
    for (const char* line : {"01 02 03 ", "01 02 03  \t", "01 02 03\t"}) {
        const ImageBuild build = BuildRecords(QStringList{"@3000", line} + tail, false);
        EXPECT_TRUE(build.ok) << line << ": " << build.problem.toStdString();
        EXPECT_EQ(build.records, plain.records) << line;
    }
}

TEST(BuildRecords, WithoutTheEndLineAStandardFileIsWholeButATessaloFileIsRefused)
{
    const QStringList lines = QStringList{"@3000", "01 02 03 04", "@FE00", "@FFE0"} + dataLines(2, 0xE0);
    // For a standard file the end line adds nothing to the records, so it may be missing.
    EXPECT_EQ(BuildRecords(lines, false).records, BuildRecords(lines + QStringList{"q"}, false).records);
    const ImageBuild tessalo = BuildRecords(lines, true);
    EXPECT_FALSE(tessalo.ok);
    // The last line present is named: two lines of main section, two addresses and two data lines
    // make six.
    EXPECT_EQ(tessalo.line, 6);
    EXPECT_EQ(tessalo.problem, "the image has no end line \"q\", so the file would lack its end record");
}

TEST(BuildRecords, ImagesThatCannotMakeAMeaningfulFileAreRefusedAtTheirLine)
{
    // A complete top block in four lines, added to cases whose fault lies before it or after it.
    const QStringList top = QStringList{"@FE00", "@FFE0"} + dataLines(2);
    // Each case breaks one rule of the layout and gives the line and exact text of the refusal. As
    // a worked number, "two lines short of the block" skips 480 bytes to FFE0, then gives 16 and
    // 2: 498 of 512. The FF7E case reaches the same sum by another way: 464 bytes up to FFD0, then
    // 32 and 2.
    struct Case {
        const char* what;
        QStringList lines;
        bool tessalo;
        int line;
        QString problem;
    } cases[] = {
        {"lower-case address", QStringList{"@3000", "01", "@fe00", "@FFE0"} + dataLines(2) + QStringList{"q"}, false, 3,
         "\"@fe00\" is not an upper-case hexadecimal address"},
        {"lower-case byte", QStringList{"@3000", "01 0a"} + top, false, 2, "\"0a\" is not an upper-case hexadecimal byte"},
        {"not a digit", QStringList{"@3000", "01 0G 03"} + top, false, 2, "\"0G\" is not an upper-case hexadecimal byte"},
        {"half a byte", QStringList{"@3000", "01 0"} + top, false, 2, "the byte \"0\" has only one digit"},
        {"no blanks", QStringList{"@3000", "01-02"} + top, false, 2, "the bytes are not separated by blanks at \"01-\""},
        {"five-digit address", QStringList{"@3000", "01", "@10000"} + top, false, 3,
         "the address \"@10000\" is not four hexadecimal digits"},
        {"no address first", QStringList{"01 02"} + top, false, 1, "an image begins with an address line (\"@\" and four digits)"},
        {"empty image", QStringList{}, false, 1, "the image is empty"},
        {"only below 1200", QStringList{"@1000", "01 02", "q"}, false, 3,
         "the image ends before any section at or above 1200 and before its top block"},
        {"no top block", QStringList{"@3000", "01 02", "q"}, false, 3,
         "the image ends before its top block (an address line for FE00)"},
        {"no main area", QStringList{"@1000", "01"} + top + QStringList{"q"}, false, 3,
         "the image has no section between 1200 and FE00 before its top block"},
        {"runs into the top block", QStringList{"@FDF0"} + dataLines(2) + top, false, 3,
         "the section runs into the top block (FE00) without an address line"},
        {"ends at FE00", QStringList{"@FC00"} + dataLines(32) + top, false, 33,
         "the section ends at FE00 without an address line for the top block"},
        {"top block entered elsewhere", QStringList{"@3000", "01", "@FF00"} + dataLines(2), false, 3,
         "the top block must begin with an address line for FE00, not FF00"},
        {"two lines short of the block", QStringList{"@3000", "01", "@FE00", "@FFE0", dataLines(1)[0], "01 02", "q"}, false, 6,
         "the top block is not complete: its layout gives 498 of 512 bytes"},
        {"end line inside the block", QStringList{"@3000", "01", "@FE00"} + dataLines(2) + QStringList{"q"}, false, 6,
         "the end line comes before the top block (FE00 to FFFF) is complete: it holds 32 of 512 bytes"},
        {"address below the block", QStringList{"@3000", "01", "@FE00", "@8000"}, false, 4,
         "the address 8000 lies below the top block"},
        {"address line after the block", QStringList{"@3000", "01"} + top + QStringList{"@FFF0", "q"}, false, 7,
         "an address line follows the top block"},
        {"address inside given bytes", QStringList{"@3000", "01", "@FE00"} + dataLines(3) + QStringList{"@FE20"}, false, 7,
         "the address FE20 lies inside the bytes the top block already holds"},
        {"FF7E third line too short", QStringList{"@3000", "01", "@FE00", "@FF7E", "34 12", "@FFD0"} + dataLines(2) + QStringList{"01 02", "q"},
         false, 9, "the top block is not complete: its layout gives 498 of 512 bytes"},
        {"FF7E without its second address", QStringList{"@3000", "01", "@FE00", "@FF7E", "34 12"} + dataLines(3), true, 6,
         "the top block's FF7E layout needs an address line here"},
    };
    // Goes on after a failed case, so what is attached to each check to tell which image it was.
    for (const Case& c : cases) {
        const ImageBuild build = BuildRecords(c.lines, c.tessalo);
        EXPECT_FALSE(build.ok) << c.what;
        EXPECT_EQ(build.line, c.line) << c.what;
        EXPECT_EQ(build.problem, c.problem) << c.what;
        EXPECT_TRUE(build.records.isEmpty() || !build.ok) << c.what;
    }
}

TEST_F(Builder, GoldenFilesFromOurImages)
{
    struct Case {
        // The image's name matters as well as its content, since the output name is derived from
        // it.
        const char* image;
        bool tessalo;
        // Compared byte for byte, so a change in record layout, filler or CRC shows up here.
        const char* golden;
    } cases[] = {
        {"generic.txt", false, "generic.pga"},      // skip, 600-byte section, full section, section below 1200 later
        {"ff7e.txt", false, "ff7e.pga"},            // FF7E layout: the line after the three is ignored
        {"ZAV_TWQv0590.txt", true, "ZAV_TWQv0590.pga"},  // the same layout: page 1 record and end record
        {"ZAV_PRTv0581.txt", false, "ZAV_PRTv0581.pga"},
    };
    for (const Case& c : cases) {
        const QString path = image(c.image);
        // Writing 20000 bytes to this name first proves that the build replaces the file:
        // overwriting in place would leave the tail of the old one.
        const QString out = ProgFileNameFor(path, true);
        // An older, longer file of that name is replaced whole.
        writeAll(out, QByteArray(20000, 'x'));
        // The history checked below then holds this build alone, with its two steps in order.
        status.clear();
        ASSERT_TRUE(c.tessalo ? BuildTessaloProgFile(path, true) : BuildProgFile(path, true)) << c.image;
        EXPECT_EQ(readAll(out), readAll(firmwareFile(c.golden))) << c.image;
        EXPECT_EQ(status.history(kPanelStatus), (QStringList{"Creating pgx file", "Creating pga file"})) << c.image;
        // The same image again gives the same file.
        ASSERT_TRUE(c.tessalo ? BuildTessaloProgFile(path, true) : BuildProgFile(path, true)) << c.image;
        EXPECT_EQ(readAll(out), readAll(firmwareFile(c.golden))) << c.image;
    }
    // Four images and four outputs. The count has to come before the transducer build below, which
    // adds a ninth file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 8) << "no temporary file stays behind";

    // A transducer image gives standard records in a ".pgt" file.
    const QString path = image("generic.txt");
    // The flag false gives the extension .pgt; the records are the same as in the transmitter's
    // golden file.
    ASSERT_TRUE(BuildProgFile(path, false));
    EXPECT_EQ(readAll(dir.filePath("generic.pgt")), readAll(firmwareFile("generic.pga")));
}

TEST_F(Builder, AFailedBuildSaysSoOnceAndLeavesTheOldFileAlone)
{
    const QString path = dir.filePath("Bad.txt");
    writeAll(path, "@3000\r\n01 02\r\n@fe00\r\n@FFE0\r\nq\r\n");
    writeAll(dir.filePath("Bad.pga"), "old file");
    prompts.expectMessage(Prompts::OK, "Bad.txt, line 3: \"@fe00\" is not an upper-case hexadecimal address. No programming file was written.");
    EXPECT_FALSE(BuildProgFile(path, true));
    prompts.checkAllUsed();
    EXPECT_EQ(prompts.shown().size(), 1u) << "one message, not one per character";
    // The old file stays until a whole new one can take its place, so a failed build costs
    // nothing.
    EXPECT_EQ(readAll(dir.filePath("Bad.pga")), "old file");
    // Bad.txt and Bad.pga: no half-written third file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);

    // An image that cannot be read.
    prompts.expectMessage(Prompts::OK, "Error in Opening Programing File");
    EXPECT_FALSE(BuildProgFile(dir.filePath("missing.txt"), true));
    prompts.checkAllUsed();

    // A transducer file whose path holds "TWQv" would be read as 520-byte records.
    const QString twq = image("ZAV_TWQv0590.txt");
    prompts.expectMessage(Prompts::OK, "is read as 520-byte records, which a transducer file does not have");
    EXPECT_FALSE(BuildProgFile(twq, false));
    prompts.checkAllUsed();
    EXPECT_FALSE(QFile::exists(dir.filePath("ZAV_TWQv0590.pgt")));
}

TEST_F(Builder, AFileLargerThanAnyImageIsRefusedByItsSizeBeforeItIsRead)
{
    // A good image followed by zeros up to the size (sparse): read, it would build, since
    // reading stops at its end line; only its size can refuse it.
    struct Case {
        const char* what;
        // kMaxImageFileBytes is the largest size still accepted: 1048576 bytes pass and 1048577 do
        // not.
        qint64 size;
        // The whole message, with size and limit in bytes: 64 MiB is 64 * 1048576 = 67108864.
        const char* refusal;  // empty: built
    } cases[] = {
        {"64 MiB", qint64(64) << 20,
         "ZAV_PRTv0581.txt is 67108864 bytes long, more than any firmware image can be (at most 1048576 bytes). No "
         "programming file was written."},
        {"one byte more than the largest image", kMaxImageFileBytes + 1,
         "ZAV_PRTv0581.txt is 1048577 bytes long, more than any firmware image can be (at most 1048576 bytes). No "
         "programming file was written."},
        {"the largest image", kMaxImageFileBytes, ""},
    };
    for (const Case& c : cases) {
        const QString path = image("ZAV_PRTv0581.txt");
        // Clears the way for the exists check, which then speaks about this pass alone.
        QFile::remove(dir.filePath("ZAV_PRTv0581.pga"));
        // Growing a file by resize adds zeros after the image's end line.
        ASSERT_TRUE(QFile::resize(path, c.size)) << c.what;
        status.clear();
        if (*c.refusal) {
            prompts.expectMessage(Prompts::OK, c.refusal);
            EXPECT_FALSE(BuildProgFile(path, true)) << c.what;
            prompts.checkAllUsed();
            EXPECT_EQ(prompts.shown().back().icon, Prompts::Critical) << c.what;
            // A build that gets further also reports "Creating pga file"; here the first step is
            // the last.
            EXPECT_EQ(status.history(kPanelStatus), QStringList{"Creating pgx file"}) << c.what << ": nothing read";
            EXPECT_FALSE(QFile::exists(dir.filePath("ZAV_PRTv0581.pga"))) << c.what;
        } else {
            ASSERT_TRUE(BuildProgFile(path, true)) << c.what;
            // The added zeros leave no trace in the result, since they lie behind the end line.
            EXPECT_EQ(readAll(dir.filePath("ZAV_PRTv0581.pga")), readAll(firmwareFile("ZAV_PRTv0581.pga"))) << c.what;
        }
    }
}

TEST(ImageLineReader, ALineWithoutEndIsReadOnlyUpToTheBudget)
{
    QBuffer device;
    device.setData(QByteArray(1000, 'A'));
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    ImageLineReader reader(device, 100);
    // next() gives nullopt both at the end of the image and when the budget is passed. tooLarge()
    // tells the two apart, so a caller has to ask it before taking nullopt as a proper end.
    EXPECT_EQ(reader.next(), std::nullopt);
    EXPECT_TRUE(reader.tooLarge());
    EXPECT_EQ(device.pos(), 101) << "one byte beyond the budget, not the whole line";

    // Within the budget the lines come one by one.
    device.close();
    // QBuffer allows setData only while it is closed, hence the close and the second open.
    device.setData("@3000\r\n01 02\nq\nrest");
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    ImageLineReader whole(device, 100);
    EXPECT_EQ(whole.next(), std::optional<QString>("@3000"));
    // "@3000" and its two line-end characters are 7 bytes: the reader takes one line at a time and
    // does not read ahead.
    EXPECT_EQ(device.pos(), 7);
    EXPECT_EQ(whole.next(), std::optional<QString>("01 02"));
    // The end line itself is still handed out; "rest" behind it never is.
    EXPECT_EQ(whole.next(), std::optional<QString>("q"));
    EXPECT_EQ(whole.next(), std::nullopt);
    EXPECT_FALSE(whole.tooLarge());
}

TEST_F(Builder, TheMenuAsksChoosesBuildsAndReports)
{
    // Has to live through the test, although the calls below go through
    // FirmwareProgramming::instance() and not through this name.
    FlashService service;
    const QString path = image("ZAV_TWQv0590.txt");
    prompts.expectMessage(Prompts::Yes, "Do you want to Create a Programming file for Transmitter ?", "Create a Programming File?");
    prompts.expectOpenFile(path, "Open");
    prompts.expectMessage(Prompts::OK, "File was created successfully", "Programming Status Report");
    // The menu is told only transmitter or transducer. Whether the records become standard or
    // Tessalo ones follows from "TWQv" in the name of the chosen file.
    FirmwareProgramming::instance().buildProgrammingFile(true);
    prompts.checkAllUsed();
    // Panel 1 ends with the result, not with "Creating pga file".
    EXPECT_EQ(status.panelText(kPanelStatus), "File was created successfully");
    EXPECT_EQ(prompts.shown()[1].defaultText, "MSP Text Files (*.TXT)|*.txt");
    EXPECT_EQ(readAll(dir.filePath("ZAV_TWQv0590.pga")), readAll(firmwareFile("ZAV_TWQv0590.pga"))) << "TWQv: Tessalo records";

    prompts.expectMessage(Prompts::Yes, "Do you want to Create a Programming file for Transducer ?");
    prompts.expectOpenFile(path);
    // Two messages for one failure: the builder gives the reason, then the menu reports the
    // result.
    prompts.expectMessage(Prompts::OK, "is read as 520-byte records");
    prompts.expectMessage(Prompts::OK, "Unsuccessful in creating the Programming File", "Programming Error");
    FirmwareProgramming::instance().buildProgrammingFile(false);
    prompts.checkAllUsed();
    EXPECT_EQ(status.panelText(kPanelStatus), "Unsuccessful in creating the Programming File");

    // No ends the call before a file dialog opens, so the question is the last prompt shown.
    prompts.expectMessage(Prompts::No, "Transmitter");
    FirmwareProgramming::instance().buildProgrammingFile(true);
    prompts.checkAllUsed();
    EXPECT_EQ(prompts.shown().back().icon, Prompts::Question);
}
