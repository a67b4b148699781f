// The echo-map report on a seeded Info database: the map-count box, the lines and their
// shading, the numbers' formats, maps with fewer echo rows than they say, the page test before
// a map and the line limit.

#include "ReportFixture.h"

#include "core/Status.h"

using namespace vz;
using namespace vz::test;

namespace {

// Prints echo-map reports from maps stored in a database and checks the sections, control texts,
// colours, page breaks and status messages that result. A test stores its maps first, then queues
// the answer to the map-count question, and only then calls print(), because the question is asked
// while the report runs. A finished report is read back through lastReport(); one that stops early
// shows itself by a status text and by nothing in output.presented. Both the recorded outputs and
// the recorded prompts pile up over several print() calls in one test.
struct MapReport : ReportFixture {
    void print(int16_t deviceIndex = 0)
    {
        // The definition is loaded anew on each call, so a test can print again after a report
        // that ended early. A failed ASSERT leaves print() only; the calling test goes on to its
        // own checks.
        ASSERT_TRUE(report.InitializeReport("mapData.vrd")) << StatusPanel().toStdString();
        report.PrintMapReport(deviceIndex);
    }
    // Collects one column over the whole report, across maps and pages, in printed order. The
    // position counts from 1, as in the report's own message about a missing control, hence the
    // step down to the array index.
    QStringList detailColumn(int position)
    {
        QStringList values;
        for (const PrintedSection* s : lastReport().printed())
            if (s->name == "MapDataDetail")
                values << s->controls[size_t(position - 1)].text();
        return values;
    }
};

TEST_F(MapReport, TwoMapsOfTenEchoesNewestFirstShadedInTurn)
{
    // The first number is the echo count the map states, the second the echo rows really stored;
    // other tests let the two differ.
    const int32_t older = storeMap(10, 10, "first map");
    const int32_t newer = storeMap(10, 10);
    prompts.expectInput("2", "Please enter the number of Map(Maximun is 2)", "Map Report");
    print();
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].text, "Please enter the number of Map(Maximun is 2)");
    EXPECT_EQ(prompts.shown()[0].title, "Map Report");
    EXPECT_EQ(prompts.shown()[0].defaultText, "1");

    const ReportDocument& doc = lastReport();
    QStringList expected{"PageHeader", "MapDataTitle", "MapDataDetailTitle"};
    for (int i = 0; i < 10; ++i)
        expected << "MapDataDetail";
    // The separator stands between maps, so two maps have one and none follows the last.
    expected << "Seperator" << "MapDataTitle" << "MapDataDetailTitle";
    for (int i = 0; i < 10; ++i)
        expected << "MapDataDetail";
    expected << "PageFooter";
    EXPECT_EQ(doc.sectionTrail(), expected);
    EXPECT_EQ(valuesOf(doc, "MapDataTitle", "MapId1"), QStringList({QString::number(newer), QString::number(older)}));
    EXPECT_EQ(valuesOf(doc, "MapDataTitle", "Memo"), QStringList({"", "first map"}));
    EXPECT_EQ(valuesOf(doc, "MapDataTitle", "Site1").first(), "North Basin");
    EXPECT_EQ(valuesOf(doc, "MapDataTitle", "Device1").first(), "7");
    EXPECT_EQ(valuesOf(doc, "MapDataTitle", "Gain1").first(), "2.35");
    EXPECT_EQ(valuesOf(doc, "MapDataTitle", "RecoverMax1").first(), "1.50");
    EXPECT_EQ(valuesOf(doc, "MapDataTitle", "Slope1").first(), "3.00");
    EXPECT_EQ(valuesOf(doc, "MapDataTitle", "SlopeInc1").first(), "0.25");
    EXPECT_EQ(firstOf(doc, "PageHeader")->control("Customer")->text(), "Acme Water");
    EXPECT_EQ(firstOf(doc, "PageHeader")->control("logo")->text(), startDir() + "/ZRX_Logo_rpt.png");

    // Echoes by start distance; 2.0004 prints as 2.000, a gain of 7.5 as 7.50.
    const QStringList numbers = detailColumn(1);
    EXPECT_EQ(numbers.mid(0, 3), QStringList({"1", "2", "3"}));
    EXPECT_EQ(detailColumn(2)[1], "2.000");
    EXPECT_EQ(detailColumn(3)[1], "2.500");
    EXPECT_EQ(detailColumn(4)[0], "7.50");
    EXPECT_EQ(detailColumn(5)[0], "1.235");
    EXPECT_EQ(detailColumn(6)[0], "100.000");
    // White and light yellow in turn from white, over the separator.
    int line = 0;
    for (const PrintedSection* s : doc.printed()) {
        if (s->name != "MapDataDetail")
            continue;
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(s->controls[size_t(c)].backColour, line % 2 == 0 ? 0x00FFFFFF : 0x00C0FFFF) << line;
        ++line;
    }
    EXPECT_EQ(line, 20);
    EXPECT_EQ(output.presented.back().choice.setting, 2);
    EXPECT_TRUE(report.lastQuery().contains("MapData_tbl.\"Delete\" = 0"));
}

TEST_F(MapReport, TheMapCountBox)
{
    storeMap(2, 2);
    storeMap(2, 2);
    storeMap(2, 2);
    struct Case {
        const char* what;
        QStringList answers;
        QStringList prompts;
        int mapsPrinted;   // -1: nothing shown
        const char* status;
    };
    // Three maps are stored, so 3 is the upper limit in the texts. Zero is accepted as an answer
    // and ends the report with its own status, while -1 is asked again.
    const QString first = "Please enter the number of Map(Maximun is 3)";
    const QString low = "The minimum map number is 0, please enter again";
    const QString high = "The maximum map number is 3, please enter again";
    // Each answer out of range brings one more question. In the first case -1 brings the minimum
    // text, 4 the maximum text, and 2 then prints two maps.
    const QList<Case> cases{
        {"below, above, then two", {"-1", "4", "2"}, {first, low, high}, 2, ""},
        {"above, below, then all", {"9", "-3", "3"}, {first, high, low}, 3, ""},
        {"one", {"1"}, {first}, 1, ""},
        {"none", {"0"}, {first}, -1, "No map data selected"},
        {"cancel", {""}, {first}, -1, "No number of maps was entered; the map report was ended."},
        {"not a number", {"two"}, {first}, -1, "\"two\" is not a number of maps; the map report was ended."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, a report from an earlier case would still be there when a later case
        // expects none.
        output.presented.clear();
        // The prompt record keeps growing over the cases, so only the entries from this index on
        // belong to the current one.
        const size_t before = prompts.shown().size();
        for (const QString& a : c.answers)
            prompts.expectInput(a, {}, "Map Report");
        print();
        QStringList shown;
        for (size_t i = before; i < prompts.shown().size(); ++i)
            shown << prompts.shown()[i].text;
        EXPECT_EQ(shown, c.prompts);
        // The status is compared only where nothing is printed. Otherwise the title section,
        // printed once per map, gives the number of maps.
        if (c.mapsPrinted < 0) {
            EXPECT_TRUE(output.presented.empty());
            EXPECT_EQ(StatusPanel(), c.status);
        } else {
            EXPECT_EQ(valuesOf(lastReport(), "MapDataTitle", "Site1").size(), c.mapsPrinted);
        }
    }
}

TEST_F(MapReport, NoMapOrNoDeviceChosen)
{
    print();
    EXPECT_EQ(StatusPanel(), "No map data has been saved");
    EXPECT_TRUE(prompts.shown().empty());
    // Having no maps leaves the engine not ended, unlike the missing device below, which ends it.
    EXPECT_FALSE(report.engine()->ended());

    // A map marked deleted or of another device does not count.
    storeMap(2, 2);
    ASSERT_TRUE(db.exec("UPDATE MapData_tbl SET \"Delete\" = 1"));
    print();
    EXPECT_EQ(StatusPanel(), "No map data has been saved");

    // The only stored map is still marked deleted here, yet the device message appears: the device
    // is checked before the maps are.
    print(-1);
    EXPECT_EQ(StatusPanel(), "No device is chosen in the device list.");
    EXPECT_TRUE(report.engine()->ended());
    EXPECT_TRUE(output.presented.empty());
}

TEST_F(MapReport, MapsWithFewerEchoRowsThanTheySay)
{
    storeMap(5, 0);   // no echo rows at all
    storeMap(10, 3);  // three of ten
    // Being the newest, this map prints first. Its stated count of 0 wins over the stored row: a
    // single MapData section takes the place of the detail lines, as it does for the map without
    // rows.
    storeMap(0, 1);   // no echoes counted, one row
    prompts.expectInput("3");
    print();
    const ReportDocument& doc = lastReport();
    EXPECT_EQ(doc.sectionTrail(),
              QStringList({"PageHeader", "MapDataTitle", "MapDataDetailTitle", "MapData", "Seperator", "MapDataTitle",
                           "MapDataDetailTitle", "MapDataDetail", "MapDataDetail", "MapDataDetail", "Seperator",
                           "MapDataTitle", "MapDataDetailTitle", "MapData", "PageFooter"}));
    EXPECT_EQ(detailColumn(1), QStringList({"1", "2", "3"}));
}

TEST_F(MapReport, MoreThan501LinesEndTheReport)
{
    // 26 maps of 20 echoes make 520 detail lines, over the limit of 501.
    for (int m = 0; m < 26; ++m)
        storeMap(20, 20);
    prompts.expectInput("26", "(Maximun is 26)");
    print();
    EXPECT_EQ(StatusPanel(), "The map report holds at most 501 lines; the 26 maps chosen need more.");
    EXPECT_TRUE(output.presented.empty());
    EXPECT_TRUE(report.engine()->ended());

    // 25 maps of 20 echoes are 500 lines: printed.
    prompts.expectInput("25");
    print();
    EXPECT_EQ(detailColumn(1).size(), 500);
    // By the heights given for the next test, a map of 20 echoes with its separator takes 6620.
    // Two reach 2220 + 13240 = 15460, which leaves no room for a third, so 25 maps need 13 pages.
    EXPECT_GT(lastReport().pageCount(), 10);
}

// The header ends at 720 + 1500; a map of n echoes ends at 2220 + 1000 + 320 + 250 n, the
// separator adds 300. The next map goes to a new page when its title, headings and ten lines
// (3820) would pass the page limit 16838 - 720 - 400 = 15718.
TEST_F(MapReport, ANewPageBeforeAMapThatWouldNotFit)
{
    struct Case {
        int echoes;
        int pages;
    };
    // With 32 echoes the first map and separator end at 11840, and 11840 + 3820 = 15660 still
    // fits. One more echo gives 12090 + 3820 = 15910, past 15718. The room asked for is ten lines,
    // although the second map has only two.
    for (const Case c : {Case{32, 1}, Case{33, 2}}) {
        SCOPED_TRACE(c.echoes);
        ASSERT_TRUE(db.exec("DELETE FROM MapData_tbl"));
        storeMap(2, 2);          // printed second
        storeMap(c.echoes, c.echoes);
        prompts.expectInput("2");
        print();
        const ReportDocument& doc = lastReport();
        EXPECT_EQ(doc.pageCount(), c.pages);
        if (c.pages == 2) {
            EXPECT_EQ(doc.pages[1].sections[0].name, "PageHeader");
            EXPECT_EQ(doc.pages[1].sections[1].name, "MapDataTitle");
            EXPECT_EQ(doc.pages[0].sections.back().name, "PageFooter");
            // The separator is placed before the page test, so it stays at the foot of the old
            // page, just above the footer, and the new page starts with header and title.
            EXPECT_EQ(doc.pages[0].sections[doc.pages[0].sections.size() - 2].name, "Seperator");
        }
    }
}

TEST_F(MapReport, AMissingDetailControlEndsTheReport)
{
    storeMap(2, 2);
    // The detail section keeps only five controls.
    editDefinition("mapData.vrd", "^text \"Peak\" .*$", "");
    prompts.expectInput("1");
    print();
    EXPECT_EQ(StatusPanel(), "The report section \"MapDataDetail\" has no control at position 6 (it has 5).");
    EXPECT_TRUE(output.presented.empty());
}

} // namespace
