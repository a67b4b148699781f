// window_memory_bench: what opening and closing the windows leaves behind.
//
// Opens and closes, offscreen and without a unit, the set-up screens (Info, Transducer Set-up,
// Tracking, Factory, Pump Control), the vessel and flow tables, the diagnostics window, the
// tank view, the options window and the report preview (the set-up report of a saved working
// copy, as Report > "Preview Current Setup" shows it), each painted once, for a number of
// rounds (default 50).
// After every round it flushes deleted objects, gives freed memory back to the system
// (malloc_trim) and notes the live heap (glibc's allocated bytes) twice: as it is, and after
// the style's pixmap cache has been emptied. It prints the growth per round over the last 40
// rounds (least squares) of both.
//
// Targets: with the pixmap cache emptied, under 1 kB per round (no growth); as it is, the
// growth over the last 40 rounds within the pixmap cache's limit.
//
// The live heap counts the blocks that the allocator keeps at hand for each thread as in use,
// and a thread the painting starts now and then brings a few kB of its own; with
// GLIBC_TUNABLES=glibc.malloc.tcache_count=0 the first of these goes.
//
// With --grab FILE it saves a picture of the Transducer Set-up screen instead (rows read, one
// failed, one not read, typed rows and list rows, one of them with the focus) and ends.
//
// With --pictures DIR it also saves the picture of each window of the first round into DIR
// (NAME.png), to compare what the windows show before and after a change.
//
// --short: one round (CI); judges no growth, only that every window opened, painted and closed
// and the report showed.
//
// Usage: window_memory_bench [--short] [--rounds N] [--data DIR] [--only NAME] [--grab FILE] [--pictures DIR]

#include "BenchSupport.h"
#include "core/ConnectionString.h"
#include "core/ShellState.h"
#include "db/DatabaseFiles.h"
#include "db/SavedSettings.h"
#include "diagnostics/frmDiagnostics.h"
#include "options/frmProperties.h"
#include "params/MemoryMaps.h"
#include "platform/system/Database.h"
#include "platform/reports/ReportEnginePreview.h"
#include "platform/system/SettingsStore.h"
#include "reports/classReport.h"
#include "rows/RowWidgets.h"
#include "screens/setup/frmFactory.h"
#include "screens/setup/frmInfo.h"
#include "screens/setup/frmPumpCtrl.h"
#include "screens/setup/frmTrack.h"
#include "screens/setup/frmTxSetup.h"
#include "mainwindow/frmMain.h"
#include "tables/frmFlow.h"
#include "tables/frmVessel.h"
#include "tankview/frmView.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPixmapCache>
#include <QPrintPreviewDialog>
#include <QTemporaryDir>
#include <QTextStream>

#include <malloc.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using vz::bench::out;

struct Window {
    const char* name;
    // Opens the window, paints it once and closes it.
    std::function<void()> openPaintClose;
};

// Where the pictures of the first round go (--pictures); empty: nowhere.
QString picturesDir;

// Paints a window; its picture is kept in picturesDir under the window's name once.
void paint(QWidget& window, const char* name)
{
    const QPixmap picture = window.grab();
    if (picturesDir.isEmpty())
        return;
    const QString file = picturesDir + QLatin1Char('/') + QString::fromLatin1(name).replace(QLatin1Char(' '), QLatin1Char('_'))
                         + QStringLiteral(".png");
    if (!QFileInfo::exists(file))
        picture.save(file);
}

// A window the program opens as it is: shown, painted, closed and deleted.
Window plainWindow(const char* name, std::function<QWidget*()> open)
{
    return {name, [name, open = std::move(open)] {
        std::unique_ptr<QWidget> window(open());
        window->show();
        QCoreApplication::processEvents();
        paint(*window, name);
        window->close();
        window.reset();
    }};
}

// The Info database of the report preview: one client, site and device with a working copy of
// six windows of 31 rows, as a capture of the set-up windows leaves it. The device's id.
int seedReportData(const QString& infoDir)
{
    vz::ShellState& sh = vz::shell();
    sh.gsInfoDir = infoDir;
    QString why;
    if (!vz::DatabaseFiles::ensureInfoDatabase(infoDir + QLatin1Char('/') + vz::DatabaseFileName(QStringLiteral("Info")),
                                               &why))
        return 0;
    vz::Database db;
    if (!db.open(vz::GetConnectionString(QStringLiteral("Info")))
        || !db.exec(QStringLiteral("INSERT INTO Company_tbl (CompanyID, Client, Address, Deleted)"
                                   " VALUES (3, 'Acme Water', '', 0)"))
        || !db.exec(QStringLiteral("INSERT INTO SiteInfo_tbl (SiteID, Site, GSM_No, CompanyID, Deleted)"
                                   " VALUES (2, 'North Basin', '0712345678', 3, 0)"))
        || !db.exec(QStringLiteral("INSERT INTO TagInfo_tbl (TagNo, Description, SiteID, Deleted)"
                                   " VALUES ('7', 'Inlet sump', 2, 0)")))
        return 0;
    const int tagId = db.lastInsertId().toInt();
    db.close();
    sh.glClientID = 3;
    sh.glSiteID = 2;
    sh.gvListRows = {{tagId, QStringLiteral("7")}};
    vz::WorkingCopy copy;
    copy.customerId = 3;
    copy.siteId = 2;
    copy.deviceId = tagId;
    copy.deviceNo = QStringLiteral("7");
    copy.type = 0;
    copy.model = QStringLiteral("Acoustic Wave");
    copy.memo = QStringLiteral("Bench");
    // A fixed date, so that the pictures of two runs compare.
    vz::savedSettings().now = [] { return QDateTime(QDate(2026, 3, 2), QTime(10, 0, 0)); };
    for (const int16_t form : {10, 0, 1, 2, 3, 4}) {
        vz::SettingsWindow window;
        window.formId = form;
        for (int r = 0; r < 31; ++r)
            window.groups << vz::SettingsGroup{QStringLiteral("Row %1:").arg(r), QString::number(r),
                                               QStringLiteral("%1.%2").arg(form).arg(r), r};
        copy.windows << window;
    }
    return vz::WriteWorkingCopy(copy) ? tagId : 0;
}

// The windows' own complaints (no unit, no Info database) are not the bench's figures.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// Flushes what closing left for later, then the allocator's free pages.
void settle()
{
    for (int k = 0; k < 3; ++k) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    malloc_trim(0);
}

double liveHeap()
{
    return double(mallinfo2().uordblks);
}

// Bytes per round by least squares over the figures.
double slope(const std::vector<double>& y)
{
    const double n = double(y.size());
    if (n < 2)
        return 0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < y.size(); ++i) {
        const double x = double(i);
        sx += x;
        sy += y[i];
        sxx += x * x;
        sxy += x * y[i];
    }
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("window_memory_bench"));
    qInstallMessageHandler(quiet);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Measures the memory that opening and closing windows keeps."));
    parser.addHelpOption();
    const QCommandLineOption roundsOpt(QStringLiteral("rounds"), QStringLiteral("Rounds (default 50)."),
                                       QStringLiteral("N"), QStringLiteral("50"));
    const QCommandLineOption dataOpt(QStringLiteral("data"),
                                     QStringLiteral("The program's data folder (default: ../data from this one)."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption grabOpt(QStringLiteral("grab"), QStringLiteral("Save a picture of a set-up screen."),
                                     QStringLiteral("FILE"));
    const QCommandLineOption onlyOpt(QStringLiteral("only"), QStringLiteral("Only the window of that name."),
                                     QStringLiteral("NAME"));
    const QCommandLineOption picturesOpt(QStringLiteral("pictures"),
                                         QStringLiteral("Save each window's picture of the first round into DIR."),
                                         QStringLiteral("DIR"));
    const QCommandLineOption shortOpt = vz::bench::shortOption();
    parser.addOptions({roundsOpt, dataOpt, grabOpt, onlyOpt, picturesOpt, shortOpt});
    parser.process(app);
    const bool shortMode = parser.isSet(shortOpt);
    const int rounds = shortMode ? 1 : std::max(11, parser.value(roundsOpt).toInt());
    const QString data = parser.isSet(dataOpt) ? parser.value(dataOpt)
                                               : QCoreApplication::applicationDirPath() + QStringLiteral("/../data");

    picturesDir = parser.value(picturesOpt);
    if (!picturesDir.isEmpty())
        QDir().mkpath(picturesDir);
    vz::ShellState& sh = vz::shell();
    sh.gsBaseDir = QFileInfo(data).absoluteFilePath();
    if (!vz::ParameterPropRefresh(11)) {
        QTextStream(stderr) << "window_memory_bench: cannot load the memory map from " << data << " (give --data DIR)"
                            << Qt::endl;
        return 2;
    }
    sh.identity.ModelCode = 0;
    sh.identity.SoftVersion = 580;
    sh.gbyAccessPriority = 3;

    if (parser.isSet(grabOpt)) {
        vz::frmTxSetup screen;
        screen.show();
        QCoreApplication::processEvents();
        for (int r = 0; r < 8; ++r) {
            vz::ParamComboBox* row = screen.cboParameter(r);
            if (!row)
                break;
            if (r % 3 == 1) {
                row->setShowDropButtonWhen(vz::kDropButtonFocus);
                row->Clear();
                row->AddItem(QStringLiteral("Entry %1").arg(r));
                row->setListIndex(0);
            } else {
                row->setShowDropButtonWhen(vz::kDropButtonNever);
                row->setText(QString::number(r * 1.25, 'f', 2));
            }
            row->setBackColor(r == 5 ? vz::kRowFailed : r == 6 ? vz::kRowNotRead : vz::kRowOk);
        }
        if (vz::ParamComboBox* row = screen.cboParameter(1))
            if (auto* widgetRow = dynamic_cast<vz::ComboRow*>(row))
                widgetRow->box()->setFocus();
        QCoreApplication::processEvents();
        return screen.grab().save(parser.value(grabOpt)) ? 0 : 1;
    }

    // The main window the options window belongs to, with settings of its own.
    QTemporaryDir dir;
    vz::SettingsStore settings = vz::SettingsStore::atFile(dir.filePath(QStringLiteral("settings.ini")));
    const vz::AppFolders folders{sh.gsBaseDir, dir.filePath(QStringLiteral("info"))};
    QDir().mkpath(folders.info);
    vz::frmMain mainWindow(settings, folders);

    // The report preview as the program installs it; each preview is painted and closed as soon
    // as it shows. One report object serves every round, as the main window keeps one.
    const int tagId = seedReportData(folders.info);
    if (tagId == 0) {
        QTextStream(stderr) << "window_memory_bench: cannot set up the Info database of the report" << Qt::endl;
        return 2;
    }
    vz::ReportPreviewOutput reports([] { return nullptr; });
    reports.install();
    int previews = 0;
    reports.onPreviewShown = [&previews](QPrintPreviewDialog& dialog) {
        ++previews;
        paint(dialog, "Report");
        dialog.reject();
    };
    vz::classReport report;
    bool reportShown = true;

    std::vector<Window> windows{
        plainWindow("Info", [] { return new vz::frmInfo; }),
        plainWindow("Transducer Set-up", [] { return new vz::frmTxSetup; }),
        plainWindow("Tracking", [] { return new vz::frmTrack; }),
        plainWindow("Factory", [] { return new vz::frmFactory; }),
        plainWindow("Pump Control", [] { return new vz::frmPumpCtrl; }),
        plainWindow("Vessel", [] { return new vz::tables::frmVessel; }),
        plainWindow("Flow", [] { return new vz::tables::frmFlow; }),
        plainWindow("Diagnostics", [] { return new vz::diag::frmDiagnostics; }),
        plainWindow("Tank view", [] { return new vz::tank::frmView; }),
        plainWindow("Options", [&] { return new vz::frmProperties(mainWindow.logic()); }),
        {"Report", [&] {
             const int before = previews;
             reportShown = reportShown && report.InitializeReport(QStringLiteral("setUpData.vrd"))
                           && report.PrintSetupReport(3, 2, tagId, QStringLiteral("7"), -1, 1)
                                  == std::optional<bool>(true)
                           && previews == before + 1;
         }},
    };

    if (parser.isSet(onlyOpt))
        std::erase_if(windows, [&](const Window& w) { return parser.value(onlyOpt) != QLatin1StringView(w.name); });
    out() << "window_memory_bench: " << windows.size() << " windows opened, painted and closed, " << rounds
          << " rounds; pixmap cache limit " << QPixmapCache::cacheLimit() << " kB\n"
          << Qt::endl;

    std::vector<double> asIs, withoutCache;
    for (int round = 0; round < rounds; ++round) {
        for (const Window& w : windows)
            w.openPaintClose();
        if (!reportShown) {
            QTextStream(stderr) << "window_memory_bench: the set-up report was not shown in its preview" << Qt::endl;
            return 2;
        }
        settle();
        asIs.push_back(liveHeap());
        QPixmapCache::clear();
        settle();
        withoutCache.push_back(liveHeap());
        if (round == 0 || (round + 1) % 10 == 0)
            out() << QStringLiteral("  round %1: live heap %2 kB, without the pixmap cache %3 kB\n")
                         .arg(round + 1, 3)
                         .arg(asIs.back() / 1024, 0, 'f', 1)
                         .arg(withoutCache.back() / 1024, 0, 'f', 1);
    }
    if (shortMode) {
        out() << "every window opened, painted and closed (short mode: growth not judged)" << Qt::endl;
        return 0;
    }
    const std::vector<double> lastAsIs(asIs.end() - 40 + (rounds < 40 ? 40 - rounds : 0), asIs.end());
    const std::vector<double> lastWithout(withoutCache.end() - 40 + (rounds < 40 ? 40 - rounds : 0),
                                          withoutCache.end());
    const double perRound = slope(lastAsIs);
    const double perRoundWithout = slope(lastWithout);
    const double growth = lastAsIs.back() - lastAsIs.front();
    const double cacheLimit = double(QPixmapCache::cacheLimit()) * 1024;
    out() << QStringLiteral("\n  last %1 rounds: %2 kB per round as it is (%3 kB in all), %4 kB per round "
                            "without the pixmap cache\n")
                 .arg(lastAsIs.size())
                 .arg(perRound / 1024, 0, 'f', 2)
                 .arg(growth / 1024, 0, 'f', 1)
                 .arg(perRoundWithout / 1024, 0, 'f', 2);
    const bool flat = perRoundWithout < 1024;
    const bool bounded = growth <= cacheLimit;
    const auto met = [](bool ok) { return ok ? QStringLiteral("met") : QStringLiteral("MISSED"); };
    out() << QStringLiteral("  targets   without the cache < 1 kB per round: %1; growth within the cache's limit: %2\n")
                 .arg(met(flat), met(bounded))
          << Qt::endl;
    return flat && bounded ? 0 : 1;
}
