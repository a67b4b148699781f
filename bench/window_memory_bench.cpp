// window_memory_bench: what opening and closing the windows leaves behind.
//
// Opens and closes, offscreen and without a unit, the set-up screens (Info, Transducer Set-up,
// Tracking, Factory, Pump Control), the vessel and flow tables, the diagnostics window, the
// tank view and the options window, each painted once, for a number of rounds (default 50).
// After every round it flushes deleted objects, gives freed memory back to the system
// (malloc_trim) and notes the live heap (glibc's allocated bytes) twice: as it is, and after
// the style's pixmap cache has been emptied. It prints the growth per round over the last 40
// rounds (least squares) of both.
//
// Targets: with the pixmap cache emptied, under 1 kB per round (no growth); as it is, the
// growth over the last 40 rounds within the pixmap cache's limit.
//
// With --grab FILE it saves a picture of the Transducer Set-up screen instead (rows read, one
// failed, one not read, typed rows and list rows, one of them with the focus) and ends.
//
// Usage: window_memory_bench [--rounds N] [--data DIR] [--only NAME] [--grab FILE]

#include "BenchSupport.h"
#include "core/ShellState.h"
#include "diagnostics/frmDiagnostics.h"
#include "options/frmProperties.h"
#include "params/MemoryMaps.h"
#include "platform/SettingsStore.h"
#include "screens/common/RowWidgets.h"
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
#include <QDir>
#include <QFileInfo>
#include <QPixmapCache>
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
    std::function<QWidget*()> open;
};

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
    parser.addOptions({roundsOpt, dataOpt, grabOpt, onlyOpt});
    parser.process(app);
    const int rounds = std::max(11, parser.value(roundsOpt).toInt());
    const QString data = parser.isSet(dataOpt) ? parser.value(dataOpt)
                                               : QCoreApplication::applicationDirPath() + QStringLiteral("/../data");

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

    std::vector<Window> windows{
        {"Info", [] { return new vz::frmInfo; }},
        {"Transducer Set-up", [] { return new vz::frmTxSetup; }},
        {"Tracking", [] { return new vz::frmTrack; }},
        {"Factory", [] { return new vz::frmFactory; }},
        {"Pump Control", [] { return new vz::frmPumpCtrl; }},
        {"Vessel", [] { return new vz::tables::frmVessel; }},
        {"Flow", [] { return new vz::tables::frmFlow; }},
        {"Diagnostics", [] { return new vz::diag::frmDiagnostics; }},
        {"Tank view", [] { return new vz::tank::frmView; }},
        {"Options", [&] { return new vz::frmProperties(mainWindow.logic()); }},
    };

    if (parser.isSet(onlyOpt))
        std::erase_if(windows, [&](const Window& w) { return parser.value(onlyOpt) != QLatin1StringView(w.name); });
    out() << "window_memory_bench: " << windows.size() << " windows opened, painted and closed, " << rounds
          << " rounds; pixmap cache limit " << QPixmapCache::cacheLimit() << " kB\n"
          << Qt::endl;

    std::vector<double> asIs, withoutCache;
    for (int round = 0; round < rounds; ++round) {
        for (const Window& w : windows) {
            std::unique_ptr<QWidget> window(w.open());
            window->show();
            QCoreApplication::processEvents();
            (void)window->grab();
            window->close();
            window.reset();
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
