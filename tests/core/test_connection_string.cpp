/*
 * Checks how the database file name and connection string are built from the edition, the folders
 * and the database kind, and which Info folder is chosen. The string tests only compare text, so
 * the folders put into the shell state are never created. The folder choice gets its file search
 * as a function argument, which lets the test script each search result and see which path was
 * asked for.
 */
#include "Installed.h"

#include "core/ConnectionString.h"
#include "core/ShellState.h"

#include <gtest/gtest.h>

using namespace vz;

namespace {

const QString kHead = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=");
const QString kTail = QStringLiteral(";Persist Security Info=False");

struct ConnectionString : ::testing::Test {
    void SetUp() override
    {
        ShellState::reset();
        shell().gsBaseDir = QStringLiteral("/opt/vozedaduz/data");
        shell().gsInfoDir = QStringLiteral("/srv/shared/PN DB");
    }
    void TearDown() override { ShellState::reset(); }
};

} // namespace

// The folder choice ignores case and outer blanks, the file name does not: " info " leads to the
// Info folder but keeps its blanks in "Keltavox info .mdb". Other kinds, such as "Tank", go to the
// data folder.
TEST_F(ConnectionString, KindChoosesTheFolderAndEntersTheFileNameAsWritten)
{
    EXPECT_EQ(GetConnectionString("Info"), kHead + "/srv/shared/PN DB/KeltavoxInfo.mdb" + kTail);
    EXPECT_EQ(GetConnectionString("Data"), kHead + "/opt/vozedaduz/data/KeltavoxData.mdb" + kTail);
    EXPECT_EQ(GetConnectionString(" info "), kHead + "/srv/shared/PN DB/Keltavox info .mdb" + kTail);
    EXPECT_EQ(GetConnectionString("Tank"), kHead + "/opt/vozedaduz/data/KeltavoxTank.mdb" + kTail);
}

TEST_F(ConnectionString, EditionsWithoutDatabasesGiveNothing)
{
    const struct {
        uint8_t edition;
        const char* file;
    } cases[] = {{0, "VellBrevanData.mdb"}, {1, ""}, {2, ""}, {3, ""}, {4, "MervalonOptelarData.mdb"},
                 {7, "LevanixPCSoftwareData.mdb"}, {9, "PirtanWendrixTalkerData.mdb"}, {10, "KeltavoxData.mdb"},
                 {11, ""}, {255, ""}};
    // An empty file name means the edition has no databases, and then both kinds must give an
    // empty string. The int casts make a failure print the code as a number, not as a character.
    for (const auto& c : cases) {
        shell().gbyEditionCode = c.edition;
        EXPECT_EQ(DatabaseFileName("Data"), c.file) << int(c.edition);
        const QString expected = *c.file ? kHead + "/opt/vozedaduz/data/" + c.file + kTail : QString();
        EXPECT_EQ(GetConnectionString("Data"), expected) << int(c.edition);
        EXPECT_EQ(GetConnectionString("Info").isEmpty(), !*c.file) << int(c.edition);
    }
}

TEST_F(ConnectionString, InfoFolderIsTheSharedOneOnlyWhenItsDatabaseIsThere)
{
    const QString local = QStringLiteral("/home/u/.local/share/VozedadUZ");
    QStringList looked;
    const auto finder = [&looked](int32_t result) {
        // result is a parameter of the outer function and gone once that returns, so it is
        // captured by value; looked lives in the test and is shared by reference.
        return [&looked, result](const QString& path) {
            looked << path;
            return result;
        };
    };

    // Not asked for: no search, no box.
    InfoFolderChoice c = ChooseInfoFolder(0, QStringLiteral("/srv/shared"), local, finder(1));
    EXPECT_EQ(c.dir, local);
    EXPECT_EQ(c.infoFilePath, 0);
    EXPECT_TRUE(looked.isEmpty());

    // Found: the shared folder, cleaned of a trailing separator and backslashes.
    c = ChooseInfoFolder(1, QStringLiteral("\\srv\\shared\\PN DB\\"), local, finder(1));
    EXPECT_EQ(c.dir, "/srv/shared/PN DB");
    EXPECT_EQ(c.infoFilePath, 1);
    EXPECT_EQ(looked, QStringList{"/srv/shared/PN DB/KeltavoxInfo.mdb"});

    vz::test::ScopedPrompts prompts;
    prompts.expectMessage(Prompts::OK, "/srv/shared/KeltavoxInfo.mdb was not found", "VozedadUZ");
    prompts.expectMessage(Prompts::OK, "search for the Info database /srv/shared/KeltavoxInfo.mdb failed", "VozedadUZ");
    prompts.expectMessage(Prompts::OK, "No shared folder is set", "VozedadUZ");
    // The results -1 and -2 stand for not found and search failed, each with its own text. A blank
    // folder gets the third text although the finder would report success. The order must match
    // the queued messages; the explicit std::pair fixes the element type for the entries after it.
    for (const auto& [shared, found] : {std::pair{"/srv/shared", -1}, {"/srv/shared", -2}, {"  ", 1}}) {
        c = ChooseInfoFolder(1, QString::fromUtf8(shared), local, finder(found));
        EXPECT_EQ(c.dir, local);
        EXPECT_EQ(c.infoFilePath, 0);
    }
    ASSERT_EQ(prompts.shown().size(), 3u);
    for (const auto& shown : prompts.shown()) {
        EXPECT_EQ(shown.icon, Prompts::Exclamation);
        EXPECT_TRUE(shown.text.endsWith("The Info database in " + local + " is used.")) << shown.text.toStdString();
    }
}
