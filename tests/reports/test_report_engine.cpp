// The report engine over the recording output: definitions read and refused, sections and
// controls found by name and position, the print cursor, page breaks with the footer and
// new-page events, and the end of a report.

#include "platform/reports/ReportEngine.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vz;

namespace {

// Drives the engine with small definitions and checks what comes back: the parsed sections and
// controls, the error texts, the cursor after printing, and the document handed over when a report
// ends. The fixture installs a recording output, so a finished report stays in memory where its
// pages can be read. The paging test supplies footer and new-page handlers, which print through
// the same engine while it is breaking a page. This definition is shared input: its heights and
// margins fix the cursor figures expected below, so changing one changes those too.
const char* const kDefinition = R"(# a small report
report "Small"
page width=10000 height=6000 left=500 top=400 right=500 bottom=600
section "Header" height=1000
text "date" left=100 top=50 width=2000 height=300 align=right
picture "logo" left=0 top=0 width=1500 height=800
section "Footer" height=500
text "PageNumber" left=8000 top=50 width=1000 height=300 value="0"
section "Line" height=1000
text "Value" left=0 top=0 width=3000 height=250 back=&H00C0FFFF& colour=255 size=7.5 style=1 border=1 wrap=1 value="a ""quoted"" word\nnext"
line "rule" left=0 top=900 width=9000 height=0 colour=0x808080
)";

struct ReportEngineTest : ::testing::Test {
    QTemporaryDir dir;
    RecordingReportOutput output;
    ReportOutput* before = nullptr;

    // The former output is kept for TearDown; unless it is put back, the installed pointer would
    // outlive the fixture's own output object.
    void SetUp() override { before = ReportOutput::setInstance(&output); }
    void TearDown() override { ReportOutput::setInstance(before); }

    // Takes bytes, not a string, so that a test can also write a file that isn't text. The file is
    // closed when f goes out of scope, so the content is written out before the returned path is
    // used; a second write under the same name replaces the first.
    QString write(const QString& name, const QByteArray& text)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
};

TEST_F(ReportEngineTest, ADefinitionGivesItsSectionsControlsAndSettings)
{
    ReportEngine engine;
    ASSERT_TRUE(engine.LoadReport(write("small.vrd", kDefinition))) << engine.lastError().toStdString();
    EXPECT_EQ(engine.SectionCount(), 3);
    EXPECT_EQ(engine.Section(1).Name(), "Header");
    // Positions count from 1. Comparing addresses shows that position and name lead to the same
    // object, not to equal copies.
    EXPECT_EQ(&engine.Section(3), &engine.Section("line"));   // letter case ignored
    EXPECT_EQ(&engine.Section(1).Control(2), &engine.Section("HEADER").Control("Logo"));

    const ReportControl& v = engine.Section("Line").Control("Value");
    EXPECT_EQ(v.kind, ReportControlKind::Text);
    // In the raw string the doubled quotes and the \n are still plain characters; the parser turns
    // "" into one quote and \n into a line break.
    EXPECT_EQ(v.value.toString(), "a \"quoted\" word\nnext");
    EXPECT_EQ(v.backColour, 0x00C0FFFF);
    EXPECT_EQ(v.textColour, 255);
    EXPECT_DOUBLE_EQ(v.fontSize, 7.5);
    EXPECT_EQ(v.style, 1);
    EXPECT_TRUE(v.border);
    EXPECT_TRUE(v.wrap);
    EXPECT_EQ(v.width, 3000);
    const ReportControl& rule = engine.Section("Line").Control("rule");
    EXPECT_EQ(rule.kind, ReportControlKind::Line);
    EXPECT_EQ(rule.textColour, 0x808080);
    const ReportControl& date = engine.Section("Header").Control("date");
    EXPECT_EQ(date.align, ReportAlign::Right);
    EXPECT_EQ(date.backColour, kReportNoColour);
    EXPECT_FALSE(date.border);
    EXPECT_FALSE(date.wrap);
    EXPECT_EQ(engine.Section("Header").Control("logo").kind, ReportControlKind::Picture);
}

TEST_F(ReportEngineTest, MissingSectionsAndControlsAreNamedInTheError)
{
    ReportEngine engine;
    ASSERT_TRUE(engine.LoadReport(write("small.vrd", kDefinition)));
    // Pairs a call with the exact message it must throw. Positions 0 and 4 lie just outside the
    // valid range of 1 to 3.
    const struct {
        std::function<void()> call;
        const char* text;
    } cases[] = {
        {[&] { engine.Section("PageHeader"); }, "The report definition has no section \"PageHeader\"."},
        {[&] { engine.Section(0); }, "The report definition has no section at position 0 (it has 3)."},
        {[&] { engine.Section(4); }, "The report definition has no section at position 4 (it has 3)."},
        {[&] { engine.Section("Line").Control("MemoText"); },
         "The report section \"Line\" has no control \"MemoText\"."},
        {[&] { engine.Section("Line").Control(3); },
         "The report section \"Line\" has no control at position 3 (it has 2)."},
        {[&] { engine.PrintSection("Nothing"); }, "The report definition has no section \"Nothing\"."},
        {[&] { engine.SetPageFooter("Foot"); }, "The report definition has no section \"Foot\"."},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            // Reached when the call returns normally; without it a call that threw nothing would
            // pass unnoticed.
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const ReportError& e) {
            EXPECT_EQ(e.text(), c.text);
        }
    }
    ReportEngine empty;
    EXPECT_THROW(empty.Section("Header"), ReportError);
}

TEST_F(ReportEngineTest, BadDefinitionsAreRefusedWithTheLineAndTheReason)
{
    struct Case {
        const char* text;
        const char* error;
    };
    // Line numbers count from 1 and name the statement at fault, so a repeated name is reported at
    // its second use. Faults of the whole text, such as having no section, carry no line number.
    // The margins case asks for 600 + 600 = 1200 on a width of 1000, and &H01000000& is one past
    // the largest 24-bit colour.
    const Case cases[] = {
        {"", "the text holds no report definition"},
        {"# nothing\n", "the text holds no report definition"},
        {"section \"A\" height=10\n", "line 1: a report definition begins with \"report\", not \"section\""},
        {"report \"R\"\n", "the report has no section"},
        {"report \"R\"\nsection \"A\"\n", "line 2: the section \"A\" has no height"},
        {"report \"R\"\nsection height=10\n", "line 2: a section needs a quoted name"},
        {"report \"R\"\nsection \"A\" height=-5\n", "line 2: section height \"-5\" is not a size in twips"},
        {"report \"R\"\nsection \"A\" height=10\nsection \"a\" height=10\n",
         "line 3: the section \"a\" is defined twice"},
        {"report \"R\"\ntext \"x\" left=0\n", "line 2: the control \"x\" comes before any section"},
        {"report \"R\"\nsection \"A\" height=10\ntext \"x\" colour=red\n", "line 3: colour \"red\" is not a colour"},
        {"report \"R\"\nsection \"A\" height=10\ntext \"x\" back=&H01000000&\n",
         "line 3: back \"&H01000000&\" is not a colour"},
        {"report \"R\"\nsection \"A\" height=10\ntext \"x\" size=0\n", "line 3: font size \"0\" is not between 1 and 200"},
        {"report \"R\"\nsection \"A\" height=10\ntext \"x\" style=2\n", "line 3: style \"2\" is not 0 or 1"},
        {"report \"R\"\nsection \"A\" height=10\ntext \"x\" wrap=maybe\n", "line 3: wrap \"maybe\" is not 0 or 1"},
        {"report \"R\"\nsection \"A\" height=10\ntext \"x\" font=9\n", "line 3: a control has no setting \"font\""},
        {"report \"R\"\nsection \"A\" height=10\ntext \"x\" value=\"open\n", "line 3: a quoted text is not closed"},
        {"report \"R\"\nsection \"A\" height=10\ntext \"x\" left\n",
         "line 3: \"left\" is not followed by \"=\" and a value"},
        {"report \"R\"\nsection \"A\" height=10\ntext \"x\"\ntext \"X\"\n",
         "line 4: the control \"X\" is defined twice in section \"A\""},
        {"report \"R\"\nsection \"A\" height=10\nbox \"x\"\n",
         "line 3: \"box\" is not a statement of a report definition"},
        {"report \"R\"\npage width=1000 left=600 right=600\nsection \"A\" height=10\n",
         "line 2: the margins leave no room on the page"},
        {"report \"R\"\nsection \"A\" height=10\npage width=1000\n",
         "line 3: \"page\" must come once, before the first section"},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(ReportDefinition::parse(QString::fromUtf8(c.text), &error).has_value()) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }

    // Files: missing, not text, malformed; a failed load leaves no definition behind.
    ReportEngine engine;
    // A good load comes first so that the next failure has something to clear away: SectionCount
    // falls from 3 to 0.
    ASSERT_TRUE(engine.LoadReport(write("small.vrd", kDefinition)));
    EXPECT_FALSE(engine.LoadReport(dir.filePath("none.vrd")));
    EXPECT_TRUE(engine.lastError().startsWith("The report definition " + dir.filePath("none.vrd") + " cannot be read"))
        << engine.lastError().toStdString();
    EXPECT_FALSE(engine.loaded());
    EXPECT_EQ(engine.SectionCount(), 0);
    // The length 9 is given because the bytes hold a NUL: 6 letters and 3 control bytes. Without
    // it the array would end after "report" and the file would be plain text.
    EXPECT_FALSE(engine.LoadReport(write("binary.vrd", QByteArray("report\0\1\2", 9))));
    EXPECT_EQ(engine.lastError(), "The report definition " + dir.filePath("binary.vrd") + " is not a text file.");
    EXPECT_FALSE(engine.LoadReport(write("bad.vrd", "report \"R\"\nsection \"A\" height=x\n")));
    EXPECT_EQ(engine.lastError(), "The report definition " + dir.filePath("bad.vrd")
                                      + " is malformed: line 2: section height \"x\" is not a size in twips.");
}

// Page 6000 high, margins 400 and 600, footer 500: the page limit is 4900.
TEST_F(ReportEngineTest, SectionsThatDoNotFitGoToANewPageAfterTheFooter)
{
    ReportEngine engine;
    ASSERT_TRUE(engine.LoadReport(write("small.vrd", kDefinition)));
    QStringList events;
    int footers = 0;
    // The engine calls this when a page is to be closed, and the handler prints the footer section
    // itself. The number goes up before the print because a section is copied as it is printed:
    // the defined "0" becomes 1 on the first page.
    engine.onPrintFooter = [&] {
        events << QStringLiteral("footer at %1").arg(engine.CurrentY());
        ReportControl& n = engine.Section("Footer").Control("PageNumber");
        n.value = n.value.toInt() + 1;
        ++footers;
        engine.PrintSection("Footer");
    };
    engine.onNewPage = [&] {
        events << QStringLiteral("new page at %1").arg(engine.CurrentY());
        engine.PrintSection("Header");
    };
    EXPECT_EQ(engine.CurrentY(), 400);
    // Height 6000 less the bottom margin 600. Naming the footer below takes off its 500 as well,
    // giving 4900.
    EXPECT_EQ(engine.PageLimit(), 5400);  // no footer named yet
    engine.PrintSection("Header");
    engine.SetPageFooter("footer");
    EXPECT_EQ(engine.PageLimit(), 4900);
    EXPECT_EQ(engine.CurrentY(), 1400);
    for (int i = 0; i < 3; ++i)
        engine.PrintSection("Line");
    // 1400 + 3 x 1000. The third line ends at 4400, within the limit of 4900, so no event has
    // fired.
    EXPECT_EQ(engine.CurrentY(), 4400);
    EXPECT_TRUE(events.isEmpty());
    // 4400 + 1000 passes 4900: footer, new page, header, then the line.
    engine.Section("Line").Control("Value").value = QStringLiteral("fourth");
    engine.PrintSection("Line");
    // The footer event sees the cursor where the last line ended, not where the footer will go.
    EXPECT_EQ(events, QStringList({"footer at 4400", "new page at 400"}));
    EXPECT_EQ(engine.CurrentY(), 2400);
    // An explicit new page; then the end prints the last footer and hands the report over.
    engine.NewPage();
    // NewPage runs both handlers too, so the header is already down: 400 + 1000.
    EXPECT_EQ(engine.CurrentY(), 1400);
    EXPECT_TRUE(output.presented.empty());
    engine.EndReport();
    engine.EndReport();  // once only
    ASSERT_EQ(output.presented.size(), 1u);
    // One footer from the line that didn't fit, one from NewPage and one from EndReport; the
    // second EndReport adds none.
    EXPECT_EQ(footers, 3);

    const ReportDocument& doc = output.presented[0].document;
    EXPECT_EQ(doc.title, "Small");
    EXPECT_EQ(doc.sectionTrail(), QStringList({"Header", "Line", "Line", "Line", "Footer", "--page--", "Header", "Line",
                                               "Footer", "--page--", "Header", "Footer"}));
    // Placed where the cursor was; the footer at the foot of its page with its own number.
    const auto& page1 = doc.pages[0].sections;
    EXPECT_EQ(page1[1].top, 1400);
    EXPECT_EQ(page1[3].top, 3400);
    // The page height less the bottom margin and the footer's own height gives 4900, although the
    // cursor stood at 4400.
    EXPECT_EQ(page1[4].top, 6000 - 600 - 500);
    EXPECT_TRUE(page1[4].footer);
    EXPECT_EQ(page1[4].control("PageNumber")->value.toInt(), 1);
    EXPECT_EQ(doc.pages[2].sections[1].control("PageNumber")->value.toInt(), 3);
    // The copy keeps the value of its moment.
    EXPECT_EQ(doc.pages[1].sections[1].control("Value")->value.toString(), "fourth");
    EXPECT_EQ(page1[1].control("Value")->value.toString(), "a \"quoted\" word\nnext");
    EXPECT_EQ(output.presented[0].choice.destination, 1);

    // An ended report takes no more sections: printing is an error, whereas ending it a second
    // time was accepted above.
    EXPECT_THROW(engine.PrintSection("Line"), ReportError);
}

TEST_F(ReportEngineTest, ASectionTallerThanThePageIsPrintedOnceAndACancelledReportIsNotShown)
{
    ReportEngine engine;
    // With no margin at top or bottom the limit is 3000, less than the 5000 of "Big". Such a
    // section can never fit, so breaking the page before it while the page is still empty would
    // gain nothing and leave a blank page.
    ASSERT_TRUE(engine.LoadReport(write("tall.vrd", "report \"T\"\npage height=3000 top=0 bottom=0\n"
                                                    "section \"Big\" height=5000\nsection \"Small\" height=100\n")));
    int newPages = 0;
    engine.onNewPage = [&] { ++newPages; };
    engine.PrintSection("Big");      // an empty page takes it whole
    engine.PrintSection("Small");    // the next section starts a page
    EXPECT_EQ(newPages, 1);
    EXPECT_EQ(engine.document().pageCount(), 2);
    // The output choice is set beforehand to show that cancelling overrides it: the later
    // EndReport presents nothing.
    engine.SetOutput(3, 1);
    engine.setOutputFile(dir.filePath("x.pdf"));
    engine.CancelReport();
    EXPECT_TRUE(engine.ended());
    EXPECT_FALSE(engine.presented());
    engine.EndReport();
    EXPECT_TRUE(output.presented.empty());
}

TEST_F(ReportEngineTest, ControlTextsShowDatesNumbersAndNothingForNull)
{
    ReportControl c;
    c.value = QVariant();
    EXPECT_EQ(c.text(), "");
    c.value = 12;
    EXPECT_EQ(c.text(), "12");
    c.value = 2.5;
    EXPECT_EQ(c.text(), "2.5");
    c.value = QStringLiteral("x");
    EXPECT_EQ(c.text(), "x");
    c.value = QDate(2026, 12, 13);
    // The expected text is built with the default locale, so the check holds whatever date format
    // the machine uses.
    EXPECT_EQ(c.text(), QLocale().toString(QDate(2026, 12, 13), QLocale::ShortFormat));
}

} // namespace
