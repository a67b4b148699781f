// The set-up report on a seeded Info database: what each control gets, the header layouts, the
// page control before each record block, the rows it leaves out and the ways it fails.

#include "TestPaths.h"
#include "ReportFixture.h"

#include "core/Status.h"

#include <QDate>

using namespace vz;
using namespace vz::test;

namespace {

// Follows the set-up report from database rows to printed control values. A test stores records or
// a working copy, prints, and reads the sections the output recorded. The record number picks the
// source: 0 for the newest saved records, -1 for the working copy, -1000 for an application
// template, a positive number for one saved record. The result has three states: true when
// printed, false after an error, and no value when too few rows are stored. Some tests edit the
// definition file or the tables first to reach other layouts, page breaks and failures.
struct SetupReport : ReportFixture {
    // Loads the definition again before printing, so an edit made to the file just before takes
    // effect. A failed load is recorded as a test failure but the print still goes on, since a
    // fatal assertion can't be used in a function that returns a value.
    std::optional<bool> print(int32_t recordNo, int16_t records = 1, const QString& deviceNo = QStringLiteral("7"))
    {
        EXPECT_TRUE(report.InitializeReport("setUpData.vrd")) << StatusPanel().toStdString();
        return report.PrintSetupReport(3, 2, tagId, deviceNo, recordNo, records);
    }
    const PrintedSection& header() { return *firstOf(lastReport(), "PageHeader"); }
};

TEST_F(SetupReport, ThreeSavedRecordsArePrintedNewestFirstWithTheDeviceHeader)
{
    WorkingCopy first = capture("A");
    // Window 3, group 1, counted from 0, is column 4, second row, so this text must turn up in
    // Value4 of the oldest record.
    first.windows[3].groups[1].shown = QStringLiteral("Read Error");
    storeRecord(first, 1, "first");
    storeRecord(capture("B"), 2, "second");
    storeRecord(capture("C"), 3, "third");

    EXPECT_EQ(print(0, 3), std::optional<bool>(true));
    const ReportDocument& doc = lastReport();
    EXPECT_EQ(header().control("Site")->text(), "North Basin\r\n(0712345678)");
    EXPECT_EQ(header().control("Site")->width, 2000);
    EXPECT_TRUE(header().control("Site")->wrap);
    EXPECT_EQ(header().control("DeviceNo")->text(), "07");
    EXPECT_EQ(header().control("Device")->text(), "Inlet sump");
    EXPECT_EQ(header().control("Customer")->text(), "Acme Water");
    EXPECT_EQ(header().control("date")->value.toDate(), QDate::currentDate());
    // 1900 is the height in the definition; printing adds 200, which the page control test counts
    // on too.
    EXPECT_EQ(header().height, 1900 + 200);
    EXPECT_EQ(header().control("logo")->text(), startDir() + "/ZRX_Logo_rpt.png");

    // The numbers follow the print order, not the order of saving: the newest record, "C", is
    // Setting 1.
    EXPECT_EQ(valuesOf(doc, "Parameter Title", "SettingNo"), QStringList({"Setting 1", "Setting 2", "Setting 3"}));
    EXPECT_EQ(valuesOf(doc, "Parameter Title", "DateTime"),
              QStringList({"2026-03-03 10:00:00", "2026-03-02 10:00:00", "2026-03-01 10:00:00"}));
    EXPECT_EQ(valuesOf(doc, "Parameter Title", "MemoText"),
              QStringList({"third\r\nUnit is C ", "second\r\nUnit is B ", "first\r\nUnit is A "}));
    EXPECT_EQ(valuesOf(doc, "Form Name", "Form1"), QStringList({"Info", "Info", "Info"}));
    EXPECT_EQ(valuesOf(doc, "Form Name", "Form4"),
              QStringList({"Advanced Setup", "Advanced Setup", "Advanced Setup"}));  // model 0
    // Three grid rows per record, six windows side by side.
    const QStringList values4 = valuesOf(doc, "Parameter", "Value4");
    // A text names the copy, the window and the row, the last two counted from 0: "C w3 r0" is
    // record C, fourth window, first row.
    EXPECT_EQ(values4, QStringList({"C w3 r0", "C w3 r1", "C w3 r2", "B w3 r0", "B w3 r1", "B w3 r2", "A w3 r0",
                                    "Read Error", "A w3 r2"}));
    EXPECT_EQ(valuesOf(doc, "Parameter", "ParameterID1").first(), "Row 0:");
    // "Error" in red, the rest in black, every filled cell light yellow and framed.
    for (const PrintedSection* s : doc.printed()) {
        if (s->name != "Parameter")
            continue;
        const ReportControl* cell = s->control("Value4");
        // Colours keep red in the lowest byte: 255 is pure red, and 0x00C0FFFF is red FF, green
        // FF, blue C0.
        EXPECT_EQ(cell->textColour, cell->text().contains("Error") ? 255 : 0) << cell->text().toStdString();
        EXPECT_EQ(cell->backColour, 0x00C0FFFF);
        EXPECT_TRUE(cell->border);
        EXPECT_EQ(s->control("ParameterID4")->style, 1);
    }
    EXPECT_EQ(valuesOf(doc, "PageFooter", "PageNumber"), QStringList({"1"}));
    EXPECT_TRUE(StatusPanel().isEmpty());
    // The record filter is written into the query as text, so it must not raise the count of bound
    // values.
    EXPECT_EQ(report.lastQuery().count('?'), 3);  // client, site, device bound; RecordNo > 0
    EXPECT_TRUE(report.lastQuery().contains("Parameter_tbl.RecordNo > 0 AND Parameter_tbl.Deleted = 0"));
}

TEST_F(SetupReport, TheWorkingCopyAndOneSavedRecord)
{
    // Saved with another text than the working copy, so that the first printed value tells which
    // source was read. The returned record number is what print() takes to select this record.
    const int32_t saved = storeRecord(capture("S"), 5, "kept");
    ASSERT_TRUE(WriteWorkingCopy(capture("W")));

    EXPECT_EQ(print(-1), std::optional<bool>(true));
    EXPECT_EQ(header().control("date")->text(), "");
    EXPECT_EQ(valuesOf(lastReport(), "Parameter Title", "SettingNo"), QStringList({"Current Setting"}));
    EXPECT_EQ(valuesOf(lastReport(), "Parameter", "Value1").first(), "W w0 r0");

    EXPECT_EQ(print(saved), std::optional<bool>(true));
    EXPECT_EQ(header().control("date")->value.toDate(), QDate::currentDate());
    // A single record picked by its number isn't counted, so the title keeps the text from the
    // definition.
    EXPECT_EQ(valuesOf(lastReport(), "Parameter Title", "SettingNo"), QStringList({"Saved Setting"}));  // as defined
    EXPECT_EQ(valuesOf(lastReport(), "Parameter", "Value1").first(), "S w0 r0");
}

TEST_F(SetupReport, HeaderLayouts)
{
    struct Case {
        const char* what;
        uint8_t commType;
        const char* site;
        QVariant gsm;
        const char* description;
        const char* deviceNo;
        const char* siteText;    // nullptr: the definition's value and width stay
        const char* deviceNoText;
        int deviceNoWidth;
        bool deviceNoWrap;
        const char* deviceText;
    };
    // The communication type decides which number goes under the site: 1 takes the phone number, 5
    // the dial number, 0 the site's GSM number, trimmed and put in brackets. A site that is empty,
    // blank or ten zeros leaves the control untouched, and no number is shown. A description of 25
    // characters, against 24, widens and wraps DeviceNo and gains a trailing space in Device.
    const Case cases[] = {
        {"GSM number", 0, "North Basin", " 0712345678 ", "Inlet sump", "7", "North Basin\r\n(0712345678)", "07", 1200,
         false, "Inlet sump"},
        {"no GSM number", 2, "North Basin", QVariant(), "Inlet sump", "12", "North Basin", "12", 1200, false,
         "Inlet sump"},
        {"dial-up: the phone number", 1, "North Basin", "0712345678", "Inlet sump", "7",
         "North Basin\r\n(01234 567)", "07", 1200, false, "Inlet sump"},
        {"link server: the dial number", 5, "North Basin", "0712345678", "Inlet sump", "7", "North Basin\r\n(#55)",
         "07", 1200, false, "Inlet sump"},
        {"empty site", 0, "", "0712345678", "Inlet sump", "7", nullptr, "07", 1200, false, "Inlet sump"},
        {"blank site", 0, "   ", "0712345678", "Inlet sump", "7", nullptr, "07", 1200, false, "Inlet sump"},
        {"placeholder site", 0, "0000000000", "0712345678", "Inlet sump", "7", nullptr, "07", 1200, false,
         "Inlet sump"},
        {"24 characters", 0, "North Basin", QVariant(), "Inlet sump, east chamber", "7", "North Basin", "07", 1200,
         false, "Inlet sump, east chamber"},
        {"25 characters", 0, "North Basin", QVariant(), "Inlet sump, east chambers", "7", "North Basin", "07", 2650,
         true, "Inlet sump, east chambers "},
        {"device number not a number", 0, "North Basin", QVariant(), "Inlet sump", "YQ ID", "North Basin", "YQ ID",
         1200, false, "Inlet sump"},
    };
    storeRecord(capture("H"), 1, "h");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The phone and dial numbers are set for all cases, also those that must not print them,
        // so a wrong choice would show.
        shell().gbyCommType = c.commType;
        shell().gsPhoneNo = QStringLiteral("  01234 567  ");
        shell().gsDialNumber = QStringLiteral(" #55 ");
        ASSERT_TRUE(db.exec("UPDATE SiteInfo_tbl SET Site = ?, GSM_No = ? WHERE SiteID = 2", {c.site, c.gsm}));
        ASSERT_TRUE(db.exec("UPDATE TagInfo_tbl SET Description = ? WHERE TagID = ?", {c.description, tagId}));
        ASSERT_EQ(print(0, 1, c.deviceNo), std::optional<bool>(true));
        const ReportControl* site = header().control("Site");
        if (c.siteText) {
            EXPECT_EQ(site->text(), c.siteText);
            EXPECT_EQ(site->width, 2000);
        } else {
            // Empty text and width 3800 are the definition's own values, which shows that the
            // control wasn't touched; a filled site gets width 2000.
            EXPECT_EQ(site->text(), "");
            EXPECT_EQ(site->width, 3800);
        }
        EXPECT_EQ(header().control("DeviceNo")->text(), c.deviceNoText);
        EXPECT_EQ(header().control("DeviceNo")->width, c.deviceNoWidth);
        EXPECT_EQ(header().control("DeviceNo")->wrap, c.deviceNoWrap);
        EXPECT_EQ(header().control("Device")->text(), c.deviceText);
    }
}

TEST_F(SetupReport, TheApplicationTemplateLayout)
{
    // StoreSettingsRecord takes its rows from the working copy, so this has to come before it.
    ASSERT_TRUE(WriteWorkingCopy(capture("T")));
    ASSERT_TRUE(db.exec("INSERT INTO SiteInfo_tbl (SiteID, Site, CompanyID, Deleted) VALUES (9, 'Acoustic Wave', 2, 0)"));
    ASSERT_TRUE(db.exec("INSERT INTO TagInfo_tbl (TagNo, SiteID, Deleted) VALUES ('Sump pump', 9, 0)"));
    const int32_t appTag = db.lastInsertId().toInt();
    ASSERT_TRUE(StoreSettingsRecord(2, 9, appTag, "Sump pump", "template", true));

    ASSERT_TRUE(report.InitializeReport("setUpData.vrd"));
    EXPECT_EQ(report.PrintSetupReport(2, 9, appTag, "Sump pump", -1000, 1), std::optional<bool>(true));
    const PrintedSection& h = header();
    EXPECT_EQ(h.control("Title")->text(), "Application Settings");
    EXPECT_DOUBLE_EQ(h.control("Title")->fontSize, 16.0);
    EXPECT_EQ(h.control("CustomerNameLabel")->text(), "Model: ");
    EXPECT_EQ(h.control("CustomerNameLabel")->width, 700);
    EXPECT_EQ(h.control("CustomerNameLabel")->style, 0);
    // In this layout the names change places: the site's name is printed as the model and the
    // tag's name as the application.
    EXPECT_EQ(h.control("Customer")->text(), "Acoustic Wave");
    EXPECT_EQ(h.control("SiteLabel")->text(), "Application: ");
    EXPECT_EQ(h.control("SiteLabel")->width, 700);
    EXPECT_EQ(h.control("SiteLabel")->left, h.control("CustomerNameLabel")->left);
    EXPECT_EQ(h.control("Site")->text(), "Sump pump");
    EXPECT_EQ(h.control("Site")->width, 10000);
    EXPECT_EQ(h.control("Site")->left, h.control("Customer")->left);
    // The device controls stay in the section but are emptied and given no width, so they show
    // nothing. The names with and without a space are looked up as they stand in the definition.
    for (const char* name : {"Device No", "Device", "Device Label", "DeviceNo"}) {
        EXPECT_EQ(h.control(name)->width, 0) << name;
        EXPECT_EQ(h.control(name)->text(), "") << name;
    }
    EXPECT_EQ(h.control("date")->text(), "");
    EXPECT_EQ(valuesOf(lastReport(), "Parameter Title", "SettingNo"), QStringList({"Current Setting"}));
}

// A template saved again after "Update App" marks the old rows deleted: only the new rows print.
TEST_F(SetupReport, RowsMarkedDeletedAreLeftOut)
{
    ASSERT_TRUE(db.exec("INSERT INTO SiteInfo_tbl (SiteID, Site, CompanyID, Deleted) VALUES (9, 'Acoustic Wave', 2, 0)"));
    ASSERT_TRUE(db.exec("INSERT INTO TagInfo_tbl (TagNo, SiteID, Deleted) VALUES ('Sump pump', 9, 0)"));
    const int32_t appTag = db.lastInsertId().toInt();
    ASSERT_TRUE(WriteWorkingCopy(capture("OLD")));
    ASSERT_TRUE(StoreSettingsRecord(2, 9, appTag, "Sump pump", "", true));
    ASSERT_TRUE(DeleteApplication(appTag));
    ASSERT_TRUE(WriteWorkingCopy(capture("NEW")));
    ASSERT_TRUE(StoreSettingsRecord(2, 9, appTag, "Sump pump", "", true));

    ASSERT_TRUE(report.InitializeReport("setUpData.vrd"));
    EXPECT_EQ(report.PrintSetupReport(2, 9, appTag, "Sump pump", -1000, 1), std::optional<bool>(true));
    EXPECT_EQ(valuesOf(lastReport(), "Parameter", "Value1").first(), "NEW w0 r0");

    // A saved record marked deleted is not among the records read either.
    storeRecord(capture("R1"), 1, "");
    storeRecord(capture("R2"), 2, "");
    // Saved records have numbers above 0, so the smallest of these is R1; rows of the working copy
    // and the template are passed over.
    ASSERT_TRUE(db.exec("UPDATE Parameter_tbl SET Deleted = 1 WHERE RecordNo = (SELECT MIN(RecordNo) FROM Parameter_tbl"
                        " WHERE RecordNo > 0)"));
    EXPECT_EQ(print(0, 1), std::optional<bool>(true));
    EXPECT_EQ(valuesOf(lastReport(), "Parameter", "Value1").first(), "R2 w0 r0");
    // This is the check that proves it: R2 is the newest and would print first in any case, but
    // two records can't be found once R1 is marked.
    EXPECT_EQ(print(0, 2), std::optional<bool>(false));
}

// The cursor before a record block, set by the height of the page header in the definition
// (the block starts at the top margin 720 + the header's height + 200).
TEST_F(SetupReport, PageControlBeforeARecordBlock)
{
    struct Case {
        int cursor;
        int blankLines;
        int pages;
    };
    // The start of the block decides: up to 5000 nothing is added, above 5000 and up to 8450 two
    // blank lines go before it, and above 8450 it moves to a new page. The cases stand on both
    // sides of the two borders.
    const Case cases[] = {{8450, 2, 1}, {8451, 0, 2}, {5000, 0, 1}, {5001, 2, 1}};
    storeRecord(capture("P", 1), 1, "");
    int lastHeight = 1900;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cursor);
        const int height = c.cursor - 720 - 200;
        // The edit stays in the file from case to case, so the pattern has to name the height
        // written last, beginning with the definition's 1900. For the cursor 8450 the new height
        // is 8450 - 720 - 200 = 7530.
        editDefinition("setUpData.vrd", QStringLiteral("^section \"PageHeader\" height=%1$").arg(lastHeight),
                       QStringLiteral("section \"PageHeader\" height=%1").arg(height));
        lastHeight = height;
        ASSERT_EQ(print(0, 1), std::optional<bool>(true));
        const ReportDocument& doc = lastReport();
        EXPECT_EQ(doc.sectionTrail().count("BlankLine"), c.blankLines);
        EXPECT_EQ(doc.pageCount(), c.pages);
        if (c.pages == 2) {
            // The new page begins with the header, printed by the NewPage event.
            EXPECT_EQ(doc.pages[1].sections.front().name, "PageHeader");
            EXPECT_EQ(doc.pages[1].sections[1].name, "Parameter Title");
            EXPECT_EQ(valuesOf(doc, "PageFooter", "PageNumber"), QStringList({"1", "2"}));
        }
    }
}

TEST_F(SetupReport, TheOldSoftwareNoteAndBlankCells)
{
    struct Case {
        const char* what;
        const char* model;
        int slot;        // window slot of the "N/A" value
        bool note;
    };
    // The note needs both conditions: "N/A" in window slot 3, 4 or 5, and the model name in
    // exactly this letter case. Slots 1 and 2, another model or capitals give no note.
    const Case cases[] = {
        {"Transducer Set-up", "Acoustic Wave", 3, true},
        {"Tracking", "Acoustic Wave", 4, true},
        {"Factory", "Acoustic Wave", 5, true},
        {"Quick Start", "Acoustic Wave", 1, false},
        {"Output Adjustment", "Acoustic Wave", 2, false},
        {"another model", "Guided Wave Radar", 3, false},
        {"letter case differs", "ACOUSTIC WAVE", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the rows of the former case, so that an earlier "N/A" can't reach this report.
        ASSERT_TRUE(db.exec("DELETE FROM Parameter_tbl"));
        WorkingCopy copy = capture("N", 2, c.model);
        copy.windows[c.slot].groups[1].shown = QStringLiteral("N/A");
        // A label of blanks empties the pair: the value cell next to it is printed blank as well,
        // although the copy holds a text for it.
        copy.windows[0].groups[0].label = QStringLiteral("   ");
        ASSERT_TRUE(WriteWorkingCopy(copy));
        ASSERT_EQ(print(-1), std::optional<bool>(true));
        EXPECT_EQ(lastReport().sectionTrail().contains("OldAmpSoftVer"), c.note);
        const PrintedSection& row0 = *firstOf(lastReport(), "Parameter");
        EXPECT_EQ(row0.control("ParameterID1")->text(), "");
        EXPECT_EQ(row0.control("Value1")->text(), "");
        EXPECT_EQ(row0.control("Value1")->backColour, 0x00FFFFFF);
        EXPECT_EQ(row0.control("ParameterID1")->backColour, 0x00FFFFFF);
        EXPECT_FALSE(row0.control("Value1")->border);
        EXPECT_FALSE(row0.control("ParameterID1")->border);
    }
}

TEST_F(SetupReport, TooFewRowsPrintNothing)
{
    // Nine rows of the working copy are left: the tenth is marked deleted.
    ASSERT_TRUE(WriteWorkingCopy(capture("F")));
    ASSERT_TRUE(db.exec("UPDATE Parameter_tbl SET Deleted = 1 WHERE ParaId = (SELECT MAX(ParaId) FROM Parameter_tbl)"));
    // No value is not the same as the error path: the panel explains, nothing is presented and the
    // report isn't ended, whereas the false further down comes with an ended report.
    EXPECT_EQ(print(-1), std::nullopt);
    EXPECT_EQ(StatusPanel(), "The setting for this device hasn't been saved.");
    EXPECT_TRUE(output.presented.empty());
    EXPECT_FALSE(report.engine()->ended());

    EXPECT_EQ(print(-1000), std::nullopt);
    EXPECT_EQ(StatusPanel(), "The application for this model hasn't been saved.");

    // Two records stored, three asked for: the error path.
    storeRecord(capture("X"), 1, "");
    storeRecord(capture("Y"), 2, "");
    EXPECT_EQ(print(0, 3), std::optional<bool>(false));
    EXPECT_EQ(StatusPanel(), "3 records were asked for, but only 2 are saved for this device.");
    EXPECT_TRUE(report.engine()->ended());
    EXPECT_TRUE(output.presented.empty());
    // Nought or one record asked for: one record.
    EXPECT_EQ(print(0, 0), std::optional<bool>(true));
    EXPECT_EQ(valuesOf(lastReport(), "Parameter Title", "SettingNo"), QStringList({"Setting 1"}));
}

TEST_F(SetupReport, ADefinitionWithoutAControlEndsTheReportNamingIt)
{
    storeRecord(capture("M"), 1, "");
    editDefinition("setUpData.vrd", "^text \"MemoText\".*$", "");
    EXPECT_EQ(print(0), std::optional<bool>(false));
    EXPECT_EQ(StatusPanel(), "The report section \"Parameter Title\" has no control \"MemoText\".");
    EXPECT_TRUE(report.engine()->ended());
    EXPECT_TRUE(output.presented.empty());

    // Without "BlankLine", a record block that starts low on the page fails.
    QFile::remove(startDir() + "/setUpData.vrd");
    ASSERT_TRUE(QFile::copy(vzTestPath(VZ_TEST_DATA_DIR "/setUpData.vrd"), startDir() + "/setUpData.vrd"));
    editDefinition("setUpData.vrd", "^section \"BlankLine\".*$", "");
    // Puts the block at 720 + 6000 + 200 = 6920, between 5000 and 8450, where blank lines are
    // asked for. With the defined 1900 it would start at 2820 and the missing section wouldn't be
    // noticed.
    editDefinition("setUpData.vrd", "^section \"PageHeader\" height=1900$", "section \"PageHeader\" height=6000");
    EXPECT_EQ(print(0), std::optional<bool>(false));
    EXPECT_EQ(StatusPanel(), "The report definition has no section \"BlankLine\".");
}

TEST_F(SetupReport, AMissingOrMalformedDefinitionIsNotLoaded)
{
    EXPECT_FALSE(report.InitializeReport("none.vrd"));
    EXPECT_TRUE(StatusPanel().startsWith("The report definition " + startDir() + "/none.vrd cannot be read"))
        << StatusPanel().toStdString();
    editDefinition("setUpData.vrd", "^section \"BlankLine\" height=250$", "section \"BlankLine\" height=tall");
    EXPECT_FALSE(report.InitializeReport("setUpData.vrd"));
    EXPECT_EQ(StatusPanel(), "The report definition " + startDir()
                                 + "/setUpData.vrd is malformed: line 26: section height \"tall\" is not a size in twips.");
    EXPECT_EQ(report.PrintSetupReport(3, 2, tagId, "7", -1, 1), std::optional<bool>(false));
    EXPECT_TRUE(output.presented.empty());
    // The first four entries belong to the first load, the one of none.vrd; the messages of the
    // later calls come after them.
    EXPECT_EQ(status.history(kPanelStatus).mid(0, 4),
              QStringList({"Initialise report...", "Set new report...", "Check report...",
                           "Load report from " + startDir() + "/none.vrd"}));
}

} // namespace
