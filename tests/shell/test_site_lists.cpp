// The client, site and device lists read from the Info database.

#include "ShellFixture.h"

#include "core/ConnectionString.h"
#include "shell/SiteLists.h"

using namespace vz;
using namespace vz::test;

namespace {

struct SiteLists : ShellFixture {
    PlainDeviceIdEntries list;

    void SetUp() override
    {
        // The base SetUp runs first, so the Info directory set after it is the one that stands
        // when a test begins.
        ShellFixture::SetUp();
        shell().gsInfoDir = folders.info;
    }
};

} // namespace

TEST_F(SiteLists, TheDeviceListHoldsTheSitesTagsAndTheLinkModem)
{
    seedTags({"12", "7", "", "07"}); // an empty tag is no device
    {
        Database db;
        ASSERT_TRUE(db.openFile(infoPath(), Database::Mode::ReadWrite));
        // Neither row may turn up for the first site: '09' belongs to site 2 and '05' is marked
        // deleted.
        ASSERT_TRUE(db.exec("INSERT INTO TagInfo_tbl (TagNo, SiteID, Deleted) VALUES ('09', 2, 0), ('05', 1, 1)"));
    }
    list.items = {"stale"};

    struct Case {
        int32_t defaultId;
        int16_t protocol;
        int expected;
    };
    // Tags sort as text: "07", "12", "7", "YQ ID".
    for (const Case& c : {Case{7, 0, 2}, Case{12, 0, 1}, Case{99, 0, 0}, Case{12, 1, 3}}) {
        // ID 7 gives row 2, the exact tag "7", and not row 0 with "07". The unknown 99 falls back
        // to row 0. With protocol 1 the answer is row 3, the link modem, although tag 12 exists.
        shell().giProtocolID = c.protocol;
        EXPECT_EQ(dbcboSiteInfoRefresh(DeviceList, 4, c.defaultId, &list), c.expected) << c.defaultId;
        // The stored "7" is shown as "07", so two items look alike; the tag as stored stays in
        // column 1 of gvListRows.
        EXPECT_EQ(list.items, QStringList({"07", "12", "07", "YQ ID"}));
    }
    // Columns 0 to 3 of each row, in the list's order; the tag table holds the same rows.
    const auto& rows = shell().gvListRows;
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].size(), 4);
    EXPECT_EQ(rows[2][1], "7");
    EXPECT_EQ(rows[3][1], "YQ ID");
    EXPECT_EQ(shell().gvTagTable, rows);

    // Another site lists its own devices and the link modem.
    shell().glSiteID = 2;
    shell().giProtocolID = 0;
    // Row 0 is also the answer for an unknown ID, so the list contents, not this result, prove
    // that '09' was found.
    EXPECT_EQ(dbcboSiteInfoRefresh(DeviceList, 4, 9, &list), 0);
    EXPECT_EQ(list.items, QStringList({"09", "YQ ID"}));
    EXPECT_EQ(shell().gvTagTable.size(), 2);

    // No ID asked for: nothing is read and the list stays.
    EXPECT_EQ(dbcboSiteInfoRefresh(DeviceList, 4, 0, &list), 0);
    EXPECT_EQ(list.items, QStringList({"09", "YQ ID"}));
    // The rows do not stay as the list does: they become a single row with one null value, and a
    // reader of gvListRows must expect that shape.
    EXPECT_EQ(shell().gvListRows, QList<QVariantList>({QVariantList{QVariant()}}));
}

TEST_F(SiteLists, ThreeHundredDevicesAreAllListedAndFound)
{
    // The count lies above 255, so an index or size held in one byte would show up. Padding to
    // three digits makes the text order the numeric one: ID 280 is row 279.
    QStringList tags;
    for (int i = 1; i <= 300; ++i)
        tags << QString::number(i).rightJustified(3, '0');
    seedTags(tags);

    EXPECT_EQ(dbcboSiteInfoRefresh(DeviceList, 4, 280, &list), 279);
    EXPECT_EQ(list.count(), 301);
    EXPECT_EQ(list.itemText(299), "300");
    EXPECT_EQ(list.itemText(300), "YQ ID");
    EXPECT_EQ(shell().gvTagTable.size(), 301);
    shell().giProtocolID = 1;
    EXPECT_EQ(dbcboSiteInfoRefresh(DeviceList, 4, 1, &list), 300);
}

TEST_F(SiteLists, TheClientListDropsTheApplicationTemplatesClient)
{
    {
        Database db;
        ASSERT_TRUE(db.openFile(infoPath(), Database::Mode::ReadWrite));
        // "Alpha" sorts before the pseudo client ("Application Settings"), "beta" after it.
        ASSERT_TRUE(db.exec("INSERT INTO Company_tbl (CompanyID, Client, Address, Deleted) VALUES "
                            "(3, 'Alpha', 'Quay 1', 0), (4, 'beta', 'Mill 2', 0), (5, 'Gone', '', 1)"));
    }
    // "beta" is row 1 because the pseudo client does not count; with it the row would be 2. The
    // order ignores case, since "beta" comes before "Default Client".
    for (const int level : {0, 6}) {
        shell().gbyAccessPriority = uint8_t(level);
        EXPECT_EQ(dbcboSiteInfoRefresh(ClientList, 3, 4, nullptr), 1) << level;
        const auto& rows = shell().gvListRows;
        ASSERT_EQ(rows.size(), 3) << level;
        EXPECT_EQ(rows[0].size(), 3);
        EXPECT_EQ(rows[0][0].toInt(), 3);
        EXPECT_EQ(rows[0][1], "Alpha");
        EXPECT_EQ(rows[1][1], "beta");
        EXPECT_EQ(rows[2][1], "Default Client");
    }
}

TEST_F(SiteLists, TheSiteListBlanksThePlaceholderNumber)
{
    {
        Database db;
        ASSERT_TRUE(db.openFile(infoPath(), Database::Mode::ReadWrite));
        // The ten zeros have blanks around them, so the number must be recognised as the
        // placeholder in spite of the blanks.
        ASSERT_TRUE(db.exec("INSERT INTO SiteInfo_tbl (SiteID, Site, GSM_No, PhoneNo, CompanyID, Deleted) "
                            "VALUES (7, 'North Basin', ' 0000000000 ', '0123 456', 1, 0)"));
    }
    EXPECT_EQ(dbcboSiteInfoRefresh(SiteList, 5, 7, nullptr), 1);
    const auto& rows = shell().gvListRows;
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].size(), 6);
    EXPECT_EQ(rows[1][1], "North Basin");
    EXPECT_EQ(rows[1][2], ""); // the placeholder
    EXPECT_EQ(rows[1][4], "0123 456");
}

TEST_F(SiteLists, AFailureIsLoggedAndShownAndGivesTheFirstRow)
{
    ScopedStatus status;
    status.setPanelText(kPanelStatus, "Querying Span");
    ProgramLog log([] { return fixedTime(); });
    ASSERT_TRUE(log.open(workDir, {}, 1));
    // The shell keeps a plain pointer to this local object, so it is set back to null before log
    // goes out of scope.
    shell().programLog = &log;
    shell().gsInfoDir = dir.filePath("missing");
    list.items = {"07"};
    // Said in words, once: the file, what to do and that records are not available; a second
    // list asked for says it on panel 1 only.
    prompts.expectMessage(Prompts::OK, "The Info database " + dir.filePath("missing") + "/", "VozedadUZ");

    EXPECT_EQ(dbcboSiteInfoRefresh(DeviceList, 4, 7, &list), 0);
    EXPECT_EQ(prompts.shown().at(0).icon, Prompts::Exclamation);
    EXPECT_TRUE(prompts.shown().at(0).text.endsWith("Customer, site and device records are not available."));
    EXPECT_EQ(list.items, QStringList({"07"})); // what was there stays
    EXPECT_EQ(dbcboSiteInfoRefresh(ClientList, 3, 1, nullptr), 0);
    EXPECT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(status.panelText(kPanelStatus), "Customer, site and device records are not available.");
    // The log is closed before its file is read, so that no text is still waiting to be written.
    log.close();
    shell().programLog = nullptr;
    EXPECT_TRUE(readFile(logPath()).contains("Err in Main SiteInfoFresh in line 1\r\nError Number : 3704\r\n"));
}

TEST(TagFormat, NumericTagsGetTwoDigits)
{
    // Blanks are trimmed, a sign does not count towards the two digits ("-3" becomes "-03"), and
    // text that is not a number passes unchanged, the empty text included.
    const QList<QPair<QString, QString>> cases{
        {"7", "07"}, {"07", "07"}, {"123", "123"}, {" 5 ", "05"}, {"YQ ID", "YQ ID"}, {"", ""}, {"-3", "-03"}};
    for (const auto& [tag, shown] : cases)
        EXPECT_EQ(FormatTag(tag), shown) << tag.toStdString();
}
