// tankview_bench: what the network tank view costs while it polls a bus of units.
//
// What the user runs: the main window with its menus, toolbar and status bar on screen, and the
// real view (frmView with its logic) opened from it as the toolbar's "TankView" opens it, both
// painted offscreen unless a platform is given (QT_QPA_PLATFORM=xcb under Xvfb measures what an
// X server costs too). The view polls a devsim child with eight units of model 0 on one bus over
// loopback Modbus TCP at the shortest cycle, "0.1 Sec". Its Info database is a fresh one in a
// temporary folder, with the eight tags of the site; the view writes its tank table there.
//
// The view is measured in rounds of equal length, one after the other in the same process. Each
// round prints its ticks, the processor time the program spent (user + system) per tick and as a
// share of one core, the paint events per tick of the view and of the main window (whose status
// bar shows the poll's texts), the disk syncs per tick (fsync and fdatasync calls of the whole
// process, counted by this program's own fsync and fdatasync, which take the C library's place)
// and the machine's load average beside them. The goals are judged on the median of the rounds,
// so that one round disturbed by another program does not decide; the load says how quiet the
// machine was.
//
// Goals: processor time at most 3.5 % of a core, judged only on an idle machine (a load average
// of at most 1.5 before and after every round; on a busier one the figures are printed and the
// goal not judged, exit code 3); at most 1 disk sync per tick.
//
// Processor time depends on what else the machine runs; instruction counts do not. Run under
// valgrind --tool=callgrind, the bench dumps the costs of its rounds alone ("tankview_bench
// rounds") and says how many ticks they hold, so that a change is judged by its instructions
// per tick on a loaded machine too.
//
// --short: one round of 2 s (CI); judges nothing but that the view polled, most of its reads
// answered.
//
// Usage: tankview_bench [--short] [--rounds N] [--seconds N] [--units N] [--devsim PATH] [--data DIR] [--grab FILE]
//                       [--still] [--paints]
// (--seconds: the length of one round; --still: the units keep their readings, so that two grabs can be
// compared pixel for pixel)

#include "BenchMainWindow.h"
#include "BenchSupport.h"
#include "core/CoreState.h"
#include "core/Neighbours.h"
#include "core/ShellState.h"
#include "core/Timing.h"
#include "db/DatabaseFiles.h"
#include "platform/system/Database.h"
#include "platform/system/Waiter.h"
#include "tankview/TankViewService.h"
#include "tankview/frmView.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define VZ_CALLGRIND 1
#endif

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

// The goals, judged on the median of the rounds.
constexpr double kTargetShare = 3.5;  // % of one core, on an idle machine
constexpr double kTargetSyncsPerTick = 1.0;

using vz::bench::kIdleLoad;
using vz::bench::loadAverage;

// What one round measured.
struct Round {
    int ticks = 0;
    int skipped = 0;
    int failed = 0;
    double cpuMs = 0;
    double wallMs = 0;
    long syncs = 0;
    long folderSyncs = 0;
    int paints = 0;
    int mainPaints = 0;
    double loadBefore = -1;
    double loadAfter = -1;

    double share() const { return wallMs > 0 ? 100.0 * cpuMs / wallMs : 0; }
    double perTick(double n) const { return ticks > 0 ? n / ticks : 0; }
};

double medianOf(const std::vector<Round>& rounds, double (*figure)(const Round&))
{
    std::vector<double> v;
    for (const Round& r : rounds)
        v.push_back(figure(r));
    std::sort(v.begin(), v.end());
    if (v.empty())
        return 0;
    const size_t mid = v.size() / 2;
    return v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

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
    const QCommandLineOption roundsOpt(QStringLiteral("rounds"), QStringLiteral("Rounds measured (default 5)."),
                                       QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption secondsOpt(QStringLiteral("seconds"), QStringLiteral("Seconds of one round (default 12)."),
                                        QStringLiteral("N"), QStringLiteral("12"));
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
    const QCommandLineOption shortOpt = vz::bench::shortOption();
    parser.addOptions({roundsOpt, secondsOpt, unitsOpt, devsimOpt, dataOpt, grabOpt, stillOpt, paintsOpt, shortOpt});
    parser.process(app);

    const bool shortMode = parser.isSet(shortOpt);
    const int rounds = shortMode ? 1 : std::max(1, parser.value(roundsOpt).toInt());
    const int seconds = shortMode ? 2 : std::max(1, parser.value(secondsOpt).toInt());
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
          << rounds << " rounds of " << seconds << " s\n"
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
    periods.clear();
    std::vector<Round> measured;
#ifdef VZ_CALLGRIND
    // Under valgrind --tool=callgrind the costs counted are those of the rounds alone: the dump
    // they go to holds the instructions of the ticks below, which repeat under any load.
    CALLGRIND_ZERO_STATS;
#endif
    for (int n = 1; n <= rounds; ++n) {
        Round r;
        r.loadBefore = loadAverage();
        ticks = 0;
        paints.count = 0;
        mainPaints.count = 0;
        const int skipped0 = logic.skippedTicks();
        const int fails0 = sh.glFailCount;
        const long syncs0 = g_syncs;
        const long folderSyncs0 = g_folderSyncs;
        const qint64 cpu0 = cpuMicroseconds();
        const double wall0 = double(clock.nsecsElapsed()) / 1e6;
        vz::WaitMs(seconds * 1000);
        r.cpuMs = double(cpuMicroseconds() - cpu0) / 1000.0;
        r.wallMs = double(clock.nsecsElapsed()) / 1e6 - wall0;
        r.ticks = ticks;
        r.skipped = logic.skippedTicks() - skipped0;
        r.failed = sh.glFailCount - fails0;
        r.syncs = g_syncs - syncs0;
        r.folderSyncs = g_folderSyncs - folderSyncs0;
        r.paints = paints.count;
        r.mainPaints = mainPaints.count;
        r.loadAfter = loadAverage();
        measured.push_back(r);
        out() << QStringLiteral("  round %1   cpu %2 % of a core, %3 ms per tick; %4 ticks (%5 skipped timer events, "
                                "%6 failed polls); paints per tick %7 view, %8 main window; syncs per tick %9; "
                                "load %10 -> %11\n")
                     .arg(n)
                     .arg(r.share(), 0, 'f', 2)
                     .arg(r.perTick(r.cpuMs), 0, 'f', 2)
                     .arg(r.ticks)
                     .arg(r.skipped)
                     .arg(r.failed)
                     .arg(r.perTick(r.paints), 0, 'f', 1)
                     .arg(r.perTick(r.mainPaints), 0, 'f', 1)
                     .arg(r.perTick(double(r.syncs)), 0, 'f', 2)
                     .arg(r.loadBefore, 0, 'f', 2)
                     .arg(r.loadAfter, 0, 'f', 2)
              << Qt::flush;
    }
#ifdef VZ_CALLGRIND
    CALLGRIND_DUMP_STATS_AT("tankview_bench rounds");
    if (RUNNING_ON_VALGRIND) {
        int allTicks = 0;
        for (const Round& r : measured)
            allTicks += r.ticks;
        out() << "  callgrind: the dump named \"tankview_bench rounds\" counts " << allTicks << " ticks\n";
    }
#endif
    app.removeEventFilter(&paints);
    app.removeEventFilter(&mainPaints);

    if (parser.isSet(grabOpt) && !view->grab().save(parser.value(grabOpt)))
        QTextStream(stderr) << "tankview_bench: cannot save " << parser.value(grabOpt) << Qt::endl;

    if (parser.isSet(paintsOpt)) {
        out() << "  painted most, view: " << paints.most(8).join(QStringLiteral(", ")) << "\n";
        out() << "  painted most, main window: " << mainPaints.most(8).join(QStringLiteral(", ")) << "\n";
    }
    int allTicks = 0;
    long allSyncs = 0, allFolderSyncs = 0;
    for (const Round& r : measured) {
        allTicks += r.ticks;
        allSyncs += r.syncs;
        allFolderSyncs += r.folderSyncs;
    }
    out() << QStringLiteral("\n  period    median %1 ms, p95 %2 ms, worst %3 ms (%4 ticks)\n")
                 .arg(percentile(periods, 0.5), 0, 'f', 2)
                 .arg(percentile(periods, 0.95), 0, 'f', 2)
                 .arg(percentile(periods, 1.0), 0, 'f', 2)
                 .arg(allTicks);
    out() << QStringLiteral("  disk      %1 syncs, %2 of a folder (%3 per tick)\n")
                 .arg(allSyncs)
                 .arg(allFolderSyncs)
                 .arg(allTicks > 0 ? double(allFolderSyncs) / allTicks : 0.0, 0, 'f', 2);
    const double share = medianOf(measured, [](const Round& r) { return r.share(); });
    const double syncsPerTick = medianOf(measured, [](const Round& r) { return r.perTick(double(r.syncs)); });
    double minLoad = measured.front().loadBefore, maxLoad = minLoad;
    for (const Round& r : measured) {
        for (const double load : {r.loadBefore, r.loadAfter}) {
            minLoad = std::min(minLoad, load);
            maxLoad = std::max(maxLoad, load);
        }
    }
    const bool idle = minLoad >= 0 && maxLoad <= kIdleLoad;
    const bool cpuWithin = allTicks > 0 && share <= kTargetShare;
    const bool syncsMet = allTicks > 0 && syncsPerTick <= kTargetSyncsPerTick;
    const bool met = cpuWithin && idle && syncsMet;
    QString cpuVerdict = cpuWithin ? QStringLiteral("met") : QStringLiteral("MISSED");
    if (!idle && allTicks > 0) {
        cpuVerdict = QStringLiteral("not judged: the load reached %1, above %2 (not an idle machine; the median is %3 the goal)")
                         .arg(maxLoad, 0, 'f', 2)
                         .arg(kIdleLoad, 0, 'f', 1)
                         .arg(cpuWithin ? QStringLiteral("within") : QStringLiteral("over"));
    }
    out() << QStringLiteral("  goal      cpu <= %1 % of a core on an idle machine: median of %2 rounds %3 %, %4; syncs <= %5 per tick: "
                            "median %6, %7; load %8 to %9 on %10 cores\n")
                 .arg(kTargetShare, 0, 'f', 1)
                 .arg(measured.size())
                 .arg(share, 0, 'f', 2)
                 .arg(cpuVerdict)
                 .arg(kTargetSyncsPerTick, 0, 'f', 0)
                 .arg(syncsPerTick, 0, 'f', 2)
                 .arg(syncsMet ? QStringLiteral("met") : QStringLiteral("MISSED"))
                 .arg(minLoad, 0, 'f', 2)
                 .arg(maxLoad, 0, 'f', 2)
                 .arg(QThread::idealThreadCount())
          << Qt::endl;

    view->close();
    vz::WaitMs(0);
    int allFailed = 0;
    for (const Round& r : measured)
        allFailed += r.failed;
    if (allTicks == 0 || 2 * allFailed >= allTicks * units)
        vz::bench::workFailed(QStringLiteral("the view polled %1 ticks of %2 units, %3 reads failed").arg(allTicks).arg(units).arg(allFailed));
    if (shortMode)
        return vz::bench::exitCode(shortMode, 0);
    if (met)
        return 0;
    // Processor time under load is not judged; the disk syncs are, on any machine.
    return !idle && allTicks > 0 && syncsMet ? 3 : 1;
}
