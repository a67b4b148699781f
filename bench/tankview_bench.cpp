// tankview_bench: what the network tank view costs while it polls a bus of units.
//
// What the user runs: the main window with its menus, toolbar and status bar on screen, and the
// real view (frmView with its logic) opened from it as the toolbar's "TankView" opens it, both
// painted offscreen unless a platform is given (QT_QPA_PLATFORM=xcb under Xvfb measures what an
// X server costs too). The view polls a devsim child with eight units of model 0 on one bus over
// loopback Modbus TCP at the shortest cycle, "0.1 Sec". Its Info database is a fresh one in a
// temporary folder, with the eight tags of the site; the view writes its tank table there each
// tick. The bench prints the ticks, the period between their ends, the processor time the
// program spent (user + system) per tick and as a share of one core, and the paint events per
// tick of the view and of the main window (whose status bar shows the poll's texts), and the
// disk syncs per tick (fsync and fdatasync calls of the whole process, the folder syncs among
// them), counted by this program's own fsync and fdatasync, which take the C library's place.
//
// Targets: processor time at most 8 % of a core; at most 1 disk sync per tick.
//
// Usage: tankview_bench [--seconds N] [--units N] [--devsim PATH] [--data DIR] [--grab FILE] [--still]
// (--still: the units keep their readings, so that two grabs can be compared pixel for pixel)

#include "BenchMainWindow.h"
#include "BenchSupport.h"
#include "core/CoreState.h"
#include "core/Neighbours.h"
#include "core/ShellState.h"
#include "core/Timing.h"
#include "db/DatabaseFiles.h"
#include "platform/Database.h"
#include "platform/Waiter.h"
#include "tankview/TankViewService.h"
#include "tankview/frmView.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Disk syncs of the process: SQLite (loaded with Qt's driver) calls fsync and fdatasync through
// the dynamic linker, which finds these first (the link exports them).
std::atomic<long> g_syncs{0};
std::atomic<long> g_folderSyncs{0};

void countSync(int fd)
{
    ++g_syncs;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
        ++g_folderSyncs;
}

}  // namespace

extern "C" int fsync(int fd)
{
    countSync(fd);
    return int(::syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd)
{
    countSync(fd);
    return int(::syscall(SYS_fdatasync, fd));
}

namespace {

using vz::bench::cpuMicroseconds;
using vz::bench::Devsim;
using vz::bench::out;
using vz::bench::PaintCounter;
using vz::bench::percentile;

constexpr double kTargetShare = 8.0;
constexpr double kTargetSyncsPerTick = 1.0;

// A fresh Info database with tags "01" .. n for site 1 and its tank table.
bool prepareInfo(const QString& folder, int units)
{
    const QString path = folder + QLatin1Char('/') + vz::DatabaseFiles::fileName(QStringLiteral("Info"));
    QString why;
    if (!vz::DatabaseFiles::ensureInfoDatabase(path, &why)) {
        QTextStream(stderr) << "tankview_bench: " << why << Qt::endl;
        return false;
    }
    vz::Database db;
    if (!db.openFile(path, vz::Database::Mode::ReadWrite))
        return false;
    vz::Transaction t(db);
    bool ok = db.exec(QStringLiteral("UPDATE TagInfo_tbl SET Deleted = 1 WHERE SiteID = 1"));
    for (int n = 1; ok && n <= units; ++n) {
        const QString tag = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        ok = db.exec(QStringLiteral("INSERT INTO TagInfo_tbl (TagNo, Description, SiteID, Deleted) VALUES (?, ?, 1, 0)"),
                     {tag, QStringLiteral("Tank ") + tag});
    }
    return ok && t.commit();
}

}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tankview_bench"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Measures the network tank view's processor time against the simulator."));
    parser.addHelpOption();
    const QCommandLineOption secondsOpt(QStringLiteral("seconds"), QStringLiteral("Seconds measured (default 20)."),
                                        QStringLiteral("N"), QStringLiteral("20"));
    const QCommandLineOption unitsOpt(QStringLiteral("units"), QStringLiteral("Units on the bus, 1 to 9 (default 8)."),
                                      QStringLiteral("N"), QStringLiteral("8"));
    const QCommandLineOption devsimOpt(QStringLiteral("devsim"),
                                       QStringLiteral("The simulator program (default: devsim beside this one)."),
                                       QStringLiteral("PATH"));
    const QCommandLineOption grabOpt(QStringLiteral("grab"),
                                     QStringLiteral("Saves the window as it looks at the end to this PNG file."),
                                     QStringLiteral("FILE"));
    const QCommandLineOption stillOpt(QStringLiteral("still"), QStringLiteral("The simulated units keep their readings."));
    const QCommandLineOption dataOpt(QStringLiteral("data"),
                                     QStringLiteral("The program's data folder (default: ../data from this one)."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption paintsOpt(QStringLiteral("paints"), QStringLiteral("Lists the widgets painted most."));
    parser.addOptions({secondsOpt, unitsOpt, devsimOpt, dataOpt, grabOpt, stillOpt, paintsOpt});
    parser.process(app);

    const int seconds = std::max(1, parser.value(secondsOpt).toInt());
    const int units = std::clamp(parser.value(unitsOpt).toInt(), 1, 9);
    const QString devsim = parser.isSet(devsimOpt) ? parser.value(devsimOpt) : vz::bench::defaultDevsimPath();
    const QString data = parser.isSet(dataOpt) ? parser.value(dataOpt)
                                               : QCoreApplication::applicationDirPath() + QStringLiteral("/../data");
    if (!QFileInfo(devsim).isExecutable()) {
        QTextStream(stderr) << "tankview_bench: no simulator at " << devsim << " (give --devsim PATH)" << Qt::endl;
        return 2;
    }
    QTemporaryDir folder;
    if (!folder.isValid() || !prepareInfo(folder.path(), units))
        return 2;

    QStringList args{QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--model"), QStringLiteral("0")};
    for (int n = 1; n <= units; ++n)
        args << QStringLiteral("--unit") << QString::number(n);
    if (parser.isSet(stillOpt))
        args << QStringLiteral("--still");
    Devsim sim(devsim, args);
    const QString where = sim.announced(QStringLiteral("tcp"));
    if (where.isEmpty()) {
        QTextStream(stderr) << "tankview_bench: devsim did not start TCP" << Qt::endl;
        return 1;
    }
    // The main window first, as the program starts; then the line and the view's settings.
    vz::bench::MainWindow main(data);
    vz::tank::TankViewService tankViews;
    vz::bench::resetConnected(2);
    vz::ShellState& sh = vz::shell();
    sh.gsInfoDir = folder.path();
    sh.glSiteID = 1;
    sh.gbViewActivated = true;
    vz::core().gbyResponseTime = 0;
    vz::UpdateReplyTimeout();
    vz::core().gbyCycleTime = 0;  // "0.1 Sec"
    vz::UpdatePollInterval();
    vz::bench::TcpLine line(where);

    out() << "tankview_bench: the network tank view, " << units << " units on one bus over Modbus TCP at \"0.1 Sec\", "
          << seconds << " s\n"
          << Qt::endl;

    // The toolbar's "TankView": the view loads, shows over the main window and takes the focus.
    tankViews.ShowTankView();
    const QPointer<vz::tank::frmView> view = tankViews.window();
    if (!view) {
        QTextStream(stderr) << "tankview_bench: the tank view did not open" << Qt::endl;
        return 1;
    }
    vz::tank::TankViewLogic& logic = view->logic();
    vz::WaitMs(0);
    if (vz::shell().ActiveFrmNo != vz::FormServices::kTankViewWindow)
        logic.Form_Activate();

    PaintCounter paints(view.data());
    PaintCounter mainPaints(main.paintTarget());
    mainPaints.leaveOut(view.data());
    app.installEventFilter(&paints);
    app.installEventFilter(&mainPaints);
    QElapsedTimer clock;
    clock.start();
    std::vector<double> periods;
    int ticks = 0;
    double lastEnd = -1;
    QObject::connect(&logic, &vz::tank::TankViewLogic::tickEnded, view.get(), [&] {
        const double now = double(clock.nsecsElapsed()) / 1e6;
        if (lastEnd >= 0)
            periods.push_back(now - lastEnd);
        lastEnd = now;
        ++ticks;
    });

    vz::WaitMs(1500);  // settle: the units identified, the first readings shown and written
    ticks = 0;
    periods.clear();
    paints.count = 0;
    mainPaints.count = 0;
    const int skipped0 = logic.skippedTicks();
    const int fails0 = sh.glFailCount;
    const long syncs0 = g_syncs;
    const long folderSyncs0 = g_folderSyncs;
    const qint64 cpu0 = cpuMicroseconds();
    const double wall0 = double(clock.nsecsElapsed()) / 1e6;
    vz::WaitMs(seconds * 1000);
    const double cpuMs = double(cpuMicroseconds() - cpu0) / 1000.0;
    const double wallMs = double(clock.nsecsElapsed()) / 1e6 - wall0;
    const long syncs = g_syncs - syncs0;
    const long folderSyncs = g_folderSyncs - folderSyncs0;
    const int paintCount = paints.count;
    const int mainPaintCount = mainPaints.count;
    app.removeEventFilter(&paints);
    app.removeEventFilter(&mainPaints);

    if (parser.isSet(grabOpt) && !view->grab().save(parser.value(grabOpt)))
        QTextStream(stderr) << "tankview_bench: cannot save " << parser.value(grabOpt) << Qt::endl;

    if (parser.isSet(paintsOpt)) {
        out() << "  painted most, view: " << paints.most(8).join(QStringLiteral(", ")) << "\n";
        out() << "  painted most, main window: " << mainPaints.most(8).join(QStringLiteral(", ")) << "\n";
    }
    const double share = wallMs > 0 ? 100.0 * cpuMs / wallMs : 0;
    const double perTick = ticks > 0 ? cpuMs / ticks : 0;
    out() << QStringLiteral("  ticks %1, skipped timer events %2, failed polls %3\n")
                 .arg(ticks)
                 .arg(logic.skippedTicks() - skipped0)
                 .arg(sh.glFailCount - fails0);
    out() << QStringLiteral("  period    median %1 ms, p95 %2 ms, worst %3 ms\n")
                 .arg(percentile(periods, 0.5), 0, 'f', 2)
                 .arg(percentile(periods, 0.95), 0, 'f', 2)
                 .arg(percentile(periods, 1.0), 0, 'f', 2);
    out() << QStringLiteral("  paint     view: %1 widget paint events, %2 per tick; main window: %3, %4 per tick\n")
                 .arg(paintCount)
                 .arg(ticks > 0 ? double(paintCount) / ticks : 0.0, 0, 'f', 1)
                 .arg(mainPaintCount)
                 .arg(ticks > 0 ? double(mainPaintCount) / ticks : 0.0, 0, 'f', 1);
    out() << QStringLiteral("  cpu       %1 ms in %2 ms: %3 ms per tick, %4 % of a core\n")
                 .arg(cpuMs, 0, 'f', 1)
                 .arg(wallMs, 0, 'f', 1)
                 .arg(perTick, 0, 'f', 2)
                 .arg(share, 0, 'f', 2);
    const double syncsPerTick = ticks > 0 ? double(syncs) / ticks : 0;
    out() << QStringLiteral("  disk      %1 syncs, %2 per tick (%3 of a folder, %4 per tick)\n")
                 .arg(syncs)
                 .arg(syncsPerTick, 0, 'f', 2)
                 .arg(folderSyncs)
                 .arg(ticks > 0 ? double(folderSyncs) / ticks : 0.0, 0, 'f', 2);
    const bool cpuMet = ticks > 0 && share <= kTargetShare;
    const bool syncsMet = ticks > 0 && syncsPerTick <= kTargetSyncsPerTick;
    const bool met = cpuMet && syncsMet;
    out() << QStringLiteral("  target    cpu <= %1 % of a core: %2; syncs <= %3 per tick: %4\n")
                 .arg(kTargetShare, 0, 'f', 0)
                 .arg(cpuMet ? QStringLiteral("met") : QStringLiteral("MISSED"))
                 .arg(kTargetSyncsPerTick, 0, 'f', 0)
                 .arg(syncsMet ? QStringLiteral("met") : QStringLiteral("MISSED"))
          << Qt::endl;

    view->close();
    vz::WaitMs(0);
    return met ? 0 : 1;
}
