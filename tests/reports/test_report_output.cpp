// A finished report on paper: written as PDF (checked with poppler's pdfinfo and pdftotext),
// painted to an image, and shown in the preview window whose Print goes through the printer
// dialog and whose "Save as PDF..." writes the file the user chose.

#include "LayoutChecks.h"
#include "ReportFixture.h"

#include "platform/reports/ReportEnginePainter.h"
#include "platform/reports/ReportEnginePreview.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsView>
#include <QPixmapCache>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace vz;
using namespace vz::test;

namespace {

// A poppler tool's output for a file; fails the test when the tool is missing.
QString poppler(const QString& tool, const QStringList& args)
{
    const QString exe = QStandardPaths::findExecutable(tool);
    EXPECT_FALSE(exe.isEmpty()) << tool.toStdString() << " is missing (package poppler-utils)";
    if (exe.isEmpty())
        return {};
    QProcess p;
    p.start(exe, args);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString& path)
{
    const QString info = poppler("pdfinfo", {path});
    const QRegularExpressionMatch m = QRegularExpression("^Pages:\\s+(\\d+)", QRegularExpression::MultilineOption).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString pdfText(const QString& path)
{
    return poppler("pdftotext", {"-layout", path, "-"});
}

bool isPdf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    return bytes.size() > 1000 && bytes.startsWith("%PDF-") && bytes.trimmed().endsWith("%%EOF");
}

struct ReportOutputTest : ReportFixture {
    // Three saved records of 31 rows: the third block starts on a second page.
    const ReportDocument& threeRecords()
    {
        WorkingCopy first = capture("A", 31);
        first.windows[3].groups[1].shown = QStringLiteral("Read Error");
        storeRecord(first, 1, "first");
        storeRecord(capture("B", 31), 2, "second");
        storeRecord(capture("C", 31), 3, "third");
        EXPECT_TRUE(report.InitializeReport("setUpData.vrd"));
        EXPECT_EQ(report.PrintSetupReport(3, 2, tagId, "7", 0, 3), std::optional<bool>(true));
        return lastReport();
    }
};

TEST_F(ReportOutputTest, APdfFileHoldsEveryPageAndItsTexts)
{
    const ReportDocument& doc = threeRecords();
    ASSERT_GE(doc.pageCount(), 2);
    const QString path = dir.filePath("setup.pdf");
    QString why;
    ASSERT_TRUE(WriteReportPdf(doc, path, &why)) << why.toStdString();
    EXPECT_TRUE(isPdf(path));
    EXPECT_EQ(pdfPages(path), doc.pageCount());
    const QString text = pdfText(path);
    for (const char* expected : {"Instrument Set-up Report", "Acme Water", "North Basin", "(0712345678)", "Inlet sump",
                                 "Setting 1", "Setting 2", "Setting 3", "Read Error", "Advanced Setup", "Page"}) {
        EXPECT_TRUE(text.contains(expected)) << expected;
    }
    EXPECT_LT(text.indexOf("Setting 1"), text.indexOf("Setting 2"));

    // A file that cannot be written is said to be so.
    EXPECT_FALSE(WriteReportPdf(doc, dir.filePath("no/such/folder/x.pdf"), &why));
    EXPECT_FALSE(why.isEmpty());
}

// Every text of a parameter cell fits between the cell's padding in the font it is painted in,
// the longest captions and choices of the set-up windows included.
TEST_F(ReportOutputTest, ParameterCellsHoldTheirTextsWhole)
{
    WorkingCopy copy = capture("A", 3);
    copy.windows[2].groups[0] = SettingsGroup{QStringLiteral("Gate Width(m):"), QStringLiteral("500"),
                                              QStringLiteral("0.500"), 0};
    copy.windows[3].groups[0] = SettingsGroup{QStringLiteral("Output Mode:"), QStringLiteral("0"),
                                              QStringLiteral("4mA-20mA"), 0};
    copy.windows[3].groups[1] = SettingsGroup{QStringLiteral("Mode:"), QStringLiteral("1"),
                                              QStringLiteral("20mA-4mA"), 1};
    storeRecord(copy, 1, "long texts");
    ASSERT_TRUE(report.InitializeReport("setUpData.vrd"));
    ASSERT_EQ(report.PrintSetupReport(3, 2, tagId, "7", 0, 1), std::optional<bool>(true));
    QStringList cut;
    int cells = 0;
    for (const PrintedSection* section : lastReport().printed()) {
        if (section->name != QLatin1String("Parameter"))
            continue;
        for (const ReportControl& c : section->controls) {
            const QString text = c.text();
            if (text.isEmpty())
                continue;
            ++cells;
            const int need = QFontMetrics(ReportControlFont(c)).horizontalAdvance(text) + 2 * kReportTextPadding;
            if (need > c.width)
                cut << QStringLiteral("%1 \"%2\": needs %3 twips, has %4").arg(c.name, text).arg(need).arg(c.width);
        }
    }
    EXPECT_GE(cells, 30);
    EXPECT_EQ(cut, QStringList());
}

TEST_F(ReportOutputTest, AnEchoMapReportOfTwoPagesAsPdf)
{
    storeMap(10, 10, "north wall");
    storeMap(40, 40);
    storeMap(10, 10);
    prompts.expectInput("3", "Maximun is 3");
    ASSERT_TRUE(report.InitializeReport("mapData.vrd"));
    report.PrintMapReport(0);
    const ReportDocument& doc = lastReport();
    ASSERT_EQ(doc.pageCount(), 2);
    const QString path = dir.filePath("maps.pdf");
    QString why;
    ASSERT_TRUE(WriteReportPdf(doc, path, &why)) << why.toStdString();
    EXPECT_TRUE(isPdf(path));
    EXPECT_EQ(pdfPages(path), 2);
    const QString text = pdfText(path);
    for (const char* expected : {"Echo Map Report", "Acme Water", "North Basin", "north wall", "2.000", "7.50", "40.000"})
        EXPECT_TRUE(text.contains(expected)) << expected;
    if (qEnvironmentVariableIsSet("VZ_REPORT_IMAGE"))
        RenderReportPage(doc, 0, 96).save(qEnvironmentVariable("VZ_REPORT_IMAGE") + ".map.png");
}

TEST_F(ReportOutputTest, APageImageShowsTheCellsAndTheLogo)
{
    const ReportDocument& doc = threeRecords();
    const QImage page = RenderReportPage(doc, 0, 96);
    if (qEnvironmentVariableIsSet("VZ_REPORT_IMAGE"))
        page.save(qEnvironmentVariable("VZ_REPORT_IMAGE"));
    EXPECT_EQ(page.width(), 794);   // A4 at 96 dpi
    EXPECT_EQ(page.height(), 1123);
    // The logo's corner (not white) and a light yellow grid cell.
    EXPECT_NE(page.pixelColor(48 + 150, 48 + 10), QColor(Qt::white));
    bool yellow = false;
    for (int y = 300; y < 600 && !yellow; ++y)
        yellow = page.pixelColor(48 + 100, y) == QColor(0xFF, 0xFF, 0xC0);
    EXPECT_TRUE(yellow);
    // Drawn at a finer resolution the same page is the same drawing, not a blown-up one.
    const QImage fine = RenderReportPage(doc, 0, 300);
    EXPECT_EQ(fine.width(), 2480);
}

TEST_F(ReportOutputTest, TheReportGoesStraightToAPdfFile)
{
    ReportOutput::setInstance(nullptr);
    QPrinter printer;
    ReportPreviewOutput out([&printer] { return &printer; });
    out.install();
    storeRecord(capture("D"), 1, "");
    ASSERT_TRUE(report.InitializeReport("setUpData.vrd"));
    report.engine()->SetOutput(3, 1);
    report.engine()->setOutputFile(dir.filePath("direct.pdf"));
    EXPECT_EQ(report.PrintSetupReport(3, 2, tagId, "7", 0, 1), std::optional<bool>(true));
    EXPECT_TRUE(isPdf(dir.filePath("direct.pdf")));
    EXPECT_EQ(pdfPages(dir.filePath("direct.pdf")), 1);
}

TEST_F(ReportOutputTest, ThePreviewPrintsThroughThePrinterDialogAndSavesAPdf)
{
    ReportOutput::setInstance(nullptr);
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("printed.pdf"));
    ReportPreviewOutput out([&printer] { return &printer; });
    out.install();
    QStringList actions;
    int shown = 0;
    out.onPreviewShown = [&](QPrintPreviewDialog& dialog) {
        ++shown;
        for (QAction* a : dialog.findChildren<QAction*>())
            if (!a->text().isEmpty())
                actions << a->text();
        // Save as PDF, then print (the dialog cancelled once, then confirmed): the preview closes.
        dialog.findChild<QAction*>("savePdf")->trigger();
        for (QAction* a : dialog.findChildren<QAction*>()) {
            if (a->text() == "Print") {
                a->trigger();
                a->trigger();
            }
        }
        if (dialog.isVisible())
            dialog.reject();
    };
    prompts.expectSaveFile(dir.filePath("saved"), "Save Report as PDF");
    prompts.expectPrinterDialog(false);
    prompts.expectPrinterDialog(true);

    storeRecord(capture("P"), 1, "");
    ASSERT_TRUE(report.InitializeReport("setUpData.vrd"));
    EXPECT_EQ(report.PrintSetupReport(3, 2, tagId, "7", 0, 1), std::optional<bool>(true));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(actions.contains("Save as PDF...")) << actions.join(", ").toStdString();
    EXPECT_TRUE(isPdf(dir.filePath("saved.pdf")));
    EXPECT_TRUE(pdfText(dir.filePath("saved.pdf")).contains("North Basin"));
    EXPECT_TRUE(isPdf(dir.filePath("printed.pdf")));
    EXPECT_EQ(pdfPages(dir.filePath("printed.pdf")), 1);
    EXPECT_TRUE(pdfText(dir.filePath("printed.pdf")).contains("P w0 r0"));
    prompts.checkAllUsed();
}

// Every preview draws its tool bar from the same pictures, also after the pixmap cache has been
// emptied: the style keeps what it draws of an icon under a name made of the picture, and those
// names stay for good, so pictures loaded afresh for every preview would add names every time.
TEST_F(ReportOutputTest, EveryPreviewDrawsItsToolBarFromTheSamePictures)
{
    ReportOutput::setInstance(nullptr);
    ReportPreviewOutput out([] { return nullptr; });
    out.install();
    std::vector<std::map<std::string, qint64>> previews;
    out.onPreviewShown = [&](QPrintPreviewDialog& dialog) {
        (void)dialog.grab();
        std::map<std::string, qint64> pictures;
        for (QAction* a : dialog.findChildren<QAction*>()) {
            // At its own size the icon gives its picture as it is.
            const QIcon icon = a->icon();
            if (!icon.isNull() && !icon.availableSizes().isEmpty())
                pictures[a->text().toStdString()] = icon.pixmap(icon.availableSizes().first()).cacheKey();
        }
        previews.push_back(pictures);
        dialog.reject();
    };
    storeRecord(capture("P"), 1, "");
    for (int shown = 0; shown < 2; ++shown) {
        ASSERT_TRUE(report.InitializeReport("setUpData.vrd"));
        EXPECT_EQ(report.PrintSetupReport(3, 2, tagId, "7", 0, 1), std::optional<bool>(true));
        QPixmapCache::clear();
    }
    ASSERT_EQ(previews.size(), 2u);
    EXPECT_GE(previews[0].size(), 10u);
    EXPECT_EQ(previews[1], previews[0]);
}

} // namespace

namespace {

// Counts how often a scroll area's bars are shown or hidden; past a bound it holds the bars on
// so that a view whose bars flip without end still lets the test end (and fail).
class PreviewBarChanges final : public QObject {
public:
    explicit PreviewBarChanges(QAbstractScrollArea& area) : area_(area)
    {
        area.verticalScrollBar()->installEventFilter(this);
        area.horizontalScrollBar()->installEventFilter(this);
    }
    int changes = 0;
    QString trail;

protected:
    bool eventFilter(QObject* bar, QEvent* event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
            trail += bar == area_.verticalScrollBar() ? 'v' : 'h';
            trail += event->type() == QEvent::Show ? '+' : '-';
            if (++changes == kBound) {
                area_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
                area_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            }
        }
        return false;
    }

private:
    static constexpr int kBound = 200;
    QAbstractScrollArea& area_;
};

} // namespace

// The preview fits a one-page report to its width at every window size up to a 1366x768
// screen's: the page view's bars settle within a bounded number of changes after each resize. At some sizes
// the page needs the vertical bar without it and fits with it, and a view that followed the
// page alone showed and hid the bar without end (registered again at scale 1.5, where the
// desktop showed it).
TEST_F(ReportOutputTest, ThePreviewSettlesAtEveryWindowSize)
{
    ReportOutput::setInstance(nullptr);
    ReportPreviewOutput out([] { return nullptr; });
    out.install();
    QStringList unsettled;
    int sizes = 0;
    out.onPreviewShown = [&](QPrintPreviewDialog& dialog) {
        auto* pages = dialog.findChild<QGraphicsView*>();
        ASSERT_NE(pages, nullptr);
        PreviewBarChanges counted(*pages);
        const QSize screen = dialog.screen()->availableGeometry().size();
        for (int width : {300, 420, 560, 700, 911}) {
            for (int height = 250; height <= 512; ++height) {
                const QSize size(std::min(width, screen.width()), std::min(height, screen.height()));
                counted.changes = 0;
                counted.trail.clear();
                dialog.resize(size);
                for (int pass = 0; pass < 4; ++pass)
                    QCoreApplication::processEvents();
                ++sizes;
                // Each bar may flip until it is held, and the other bar follows the view's
                // new width or height once: a few changes, never the bound.
                if (counted.changes > 16)
                    unsettled << QStringLiteral("%1x%2: %3 changes")
                                     .arg(size.width()).arg(size.height()).arg(counted.changes) + QLatin1Char(' ') + counted.trail.left(24);
            }
        }
        dialog.reject();
    };
    storeRecord(capture("P"), 1, "");
    ASSERT_TRUE(report.InitializeReport("setUpData.vrd"));
    EXPECT_EQ(report.PrintSetupReport(3, 2, tagId, "7", 0, 1), std::optional<bool>(true));
    EXPECT_GT(sizes, 1000);
    EXPECT_TRUE(unsettled.isEmpty()) << unsettled.mid(0, 10).join("; ").toStdString();
}
