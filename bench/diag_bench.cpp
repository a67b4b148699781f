// diag_bench: how steadily the diagnostics window polls, and what it costs.
//
// What the user runs: the main window with its menus, toolbar and status bar on screen, and the
// real diagnostics window opened as the toolbar's "Diagnostic" opens it, both painted offscreen
// unless a platform is given. The window polls a devsim child at the shortest cycle, "0.1 Sec", with the reply time-out at index 0 and 20 echoes per cycle: once over
// loopback Modbus TCP, once over a pty on which the simulator emulates the wire time of 57600
// baud. For each line it prints the period between the starts of two ticks (median, 95th
// percentile, worst), the length of a tick, the timer events that found a tick or another
// exchange still running (skipped), overlapping ticks, the paint events of the window's widgets
// and of the main window's (whose status bar shows the poll's texts), and the processor time
// the program spent (user + system) as a share of the time it ran.
//
// Targets: median period within 5 % of 100 ms, no overlapping tick, processor time at most 4.5 %
// of a core, this judged only on an idle machine (a load average of at most 1.5 before and after
// the line's measuring; on a busier one the share is printed and not judged, exit code 3 when
// nothing else missed).
//
// --short: 2 s a line (CI); judges nothing but that the window opened and polled on both lines.
//
// Usage: diag_bench [--short] [--seconds N] [--devsim PATH] [--data DIR] [--grab PREFIX] [--still]
// (--grab saves the window as it looks at the end of each line to PREFIX-tcp.png, PREFIX-pty.png;
// --still: the unit keeps its readings, so that two grabs can be compared)

#include "BenchMainWindow.h"
#include "BenchSupport.h"
#include "core/CoreState.h"
#include "core/ShellState.h"
#include "core/Timing.h"
#include "diagnostics/DiagnosticsService.h"
#include "diagnostics/frmDiagnostics.h"
#include "params/MemoryMaps.h"
#include "params/ParamState.h"
#include "platform/ports/CommPort.h"
#include "platform/ports/NetSocket.h"
#include "platform/system/Waiter.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

namespace {

using vz::bench::cpuMicroseconds;
using vz::bench::Devsim;
using vz::bench::out;
using vz::bench::percentile;

struct Figures {
    std::vector<double> periods;
    std::vector<double> lengths;
    int ticks = 0;
    int skipped = 0;
    int overlaps = 0;
    double wallMs = 0;
    double cpuMs = 0;
    int paints = 0;
    int mainPaints = 0;
    double loadBefore = -1;
    double loadAfter = -1;
};

constexpr double kTargetShare = 4.5;  // % of one core, on an idle machine
using vz::bench::kIdleLoad;
using vz::bench::loadAverage;
// Whether a line's processor time was measured on a busy machine, and so not judged.
bool g_notJudged = false;

// Runs the window for `seconds` on the line now open and measures its ticks; the main window
// stays on screen behind it.
Figures measure(int seconds, const QString& grabFile, vz::bench::MainWindow& main)
{
    Figures f;
    vz::diag::DiagnosticsService windows;
    windows.mnuDiagnostic_Click();  // the toolbar's "Diagnostic"
    const QPointer<vz::diag::frmDiagnostics> window = windows.window();
    if (!window) {
        QTextStream(stderr) << "diag_bench: the diagnostics window did not open" << Qt::endl;
        return f;
    }
    vz::diag::DiagnosticsLogic& logic = window->logic();
    // 20 echoes a cycle: the echo-count box as the user ticks it.
    window->chkNoOfEchos()->click();

    QElapsedTimer clock;
    clock.start();
    double tickStart = -1;
    double lastStart = -1;
    bool running = false;
    logic.stageTrace = [&](const char* stage) {
        if (QLatin1StringView(stage) != QLatin1StringView("caption"))
            return;
        const double now = double(clock.nsecsElapsed()) / 1e6;
        if (running)
            ++f.overlaps;
        running = true;
        tickStart = now;
        if (lastStart >= 0)
            f.periods.push_back(now - lastStart);
        lastStart = now;
        ++f.ticks;
    };
    // Connected after the window's own handler: runs when the tick has returned.
    QObject::connect(&logic.DiagTimer(), &vz::ClockTimer::timeout, window.data(), [&] {
        if (!running) {
            ++f.skipped;
            return;
        }
        running = false;
        f.lengths.push_back(double(clock.nsecsElapsed()) / 1e6 - tickStart);
    });

    vz::WaitMs(1000);  // settle: the settings read once, the first echoes
    f = Figures{};
    lastStart = -1;
    vz::bench::PaintCounter paints(window.data());
    vz::bench::PaintCounter mainPaints(main.paintTarget());
    qApp->installEventFilter(&paints);
    qApp->installEventFilter(&mainPaints);
    f.loadBefore = loadAverage();
    const qint64 cpu0 = cpuMicroseconds();
    const double wall0 = double(clock.nsecsElapsed()) / 1e6;
    vz::WaitMs(seconds * 1000);
    f.cpuMs = double(cpuMicroseconds() - cpu0) / 1000.0;
    f.wallMs = double(clock.nsecsElapsed()) / 1e6 - wall0;
    f.loadAfter = loadAverage();
    qApp->removeEventFilter(&paints);
    qApp->removeEventFilter(&mainPaints);
    f.paints = paints.count;
    f.mainPaints = mainPaints.count;
    logic.stageTrace = nullptr;
    if (!grabFile.isEmpty() && !window->grab().save(grabFile))
        QTextStream(stderr) << "diag_bench: cannot save " << grabFile << Qt::endl;
    window->close();
    vz::WaitMs(0);
    return f;
}

bool report(const QString& name, const Figures& f)
{
    if (f.ticks == 0)
        vz::bench::workFailed(name + QStringLiteral(": the window did not poll"));
    const double median = percentile(f.periods, 0.5);
    const double cpuShare = f.wallMs > 0 ? 100.0 * f.cpuMs / f.wallMs : 0;
    out() << name << "\n";
    out() << QStringLiteral("  ticks %1, skipped timer events %2, overlapping ticks %3\n")
                 .arg(f.ticks)
                 .arg(f.skipped)
                 .arg(f.overlaps);
    out() << QStringLiteral("  period    median %1 ms, p95 %2 ms, worst %3 ms\n")
                 .arg(median, 0, 'f', 2)
                 .arg(percentile(f.periods, 0.95), 0, 'f', 2)
                 .arg(percentile(f.periods, 1.0), 0, 'f', 2);
    out() << QStringLiteral("  tick      median %1 ms, p95 %2 ms, worst %3 ms\n")
                 .arg(percentile(f.lengths, 0.5), 0, 'f', 2)
                 .arg(percentile(f.lengths, 0.95), 0, 'f', 2)
                 .arg(percentile(f.lengths, 1.0), 0, 'f', 2);
    out() << QStringLiteral("  paint     window: %1 widget paint events, %2 per tick; main window: %3, %4 per tick\n")
                 .arg(f.paints)
                 .arg(f.ticks > 0 ? double(f.paints) / f.ticks : 0.0, 0, 'f', 1)
                 .arg(f.mainPaints)
                 .arg(f.ticks > 0 ? double(f.mainPaints) / f.ticks : 0.0, 0, 'f', 1);
    out() << QStringLiteral("  cpu       %1 ms in %2 ms, %3 %; load %4 -> %5\n")
                 .arg(f.cpuMs, 0, 'f', 1)
                 .arg(f.wallMs, 0, 'f', 1)
                 .arg(cpuShare, 0, 'f', 2)
                 .arg(f.loadBefore, 0, 'f', 2)
                 .arg(f.loadAfter, 0, 'f', 2);
    const bool periodOk = !f.periods.empty() && std::abs(median - 100.0) <= 5.0;
    const bool overlapOk = f.overlaps == 0;
    const bool idle = f.loadBefore >= 0 && std::max(f.loadBefore, f.loadAfter) <= kIdleLoad;
    const bool cpuWithin = cpuShare <= kTargetShare;
    const auto met = [](bool ok) { return ok ? QStringLiteral("met") : QStringLiteral("MISSED"); };
    const QString cpuVerdict = idle ? met(cpuWithin)
                                    : QStringLiteral("not judged (load above %1: not an idle machine; %2 the goal)")
                                          .arg(kIdleLoad, 0, 'f', 1)
                                          .arg(cpuWithin ? QStringLiteral("within") : QStringLiteral("over"));
    out() << QStringLiteral("  targets   median period 95..105 ms: %1; no overlap: %2; cpu <= %3 % on an idle machine: %4\n")
                 .arg(met(periodOk), met(overlapOk))
                 .arg(kTargetShare, 0, 'f', 1)
                 .arg(cpuVerdict)
          << Qt::endl;
    if (!idle)
        g_notJudged = true;
    return periodOk && overlapOk && (cpuWithin || !idle);
}

void prepareUnit(uint8_t commType)
{
    vz::CoreState::reset();
    vz::ShellState& sh = vz::shell();
    sh.gbyCommType = commType;
    sh.connected = true;
    sh.glDeviceID = 1;
    sh.identity.ModelCode = 0;
    sh.identity.SoftVersion = 580;
    sh.identity.TxFrequency = 41;
    sh.gbyAccessPriority = 3;
    vz::core().gbyResponseTime = 0;
    vz::UpdateReplyTimeout();
    vz::core().gbyCycleTime = 0;  // "0.1 Sec"
    vz::UpdatePollInterval();
}

}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("diag_bench"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times the diagnostics window's poll against the simulator."));
    parser.addHelpOption();
    const QCommandLineOption secondsOpt(QStringLiteral("seconds"), QStringLiteral("Seconds per line (default 20)."),
                                        QStringLiteral("N"), QStringLiteral("20"));
    const QCommandLineOption devsimOpt(QStringLiteral("devsim"),
                                       QStringLiteral("The simulator program (default: devsim beside this one)."),
                                       QStringLiteral("PATH"));
    const QCommandLineOption dataOpt(QStringLiteral("data"),
                                     QStringLiteral("The program's data folder (default: ../data from this one)."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption grabOpt(QStringLiteral("grab"),
                                     QStringLiteral("Saves the window at the end of each line to PREFIX-tcp.png and PREFIX-pty.png."),
                                     QStringLiteral("PREFIX"));
    const QCommandLineOption stillOpt(QStringLiteral("still"), QStringLiteral("The simulated unit keeps its readings."));
    const QCommandLineOption shortOpt = vz::bench::shortOption();
    parser.addOptions({secondsOpt, devsimOpt, dataOpt, grabOpt, stillOpt, shortOpt});
    parser.process(app);

    const bool shortMode = parser.isSet(shortOpt);
    const int seconds = shortMode ? 2 : std::max(1, parser.value(secondsOpt).toInt());
    const QString grab = parser.value(grabOpt);
    const auto grabFile = [&grab](const char* line) {
        return grab.isEmpty() ? QString() : grab + QLatin1Char('-') + QLatin1String(line) + QStringLiteral(".png");
    };
    const QString devsim = parser.isSet(devsimOpt) ? parser.value(devsimOpt)
                                                   : vz::bench::defaultDevsimPath();
    const QString data = parser.isSet(dataOpt) ? parser.value(dataOpt)
                                               : QCoreApplication::applicationDirPath() + QStringLiteral("/../data");
    if (!QFileInfo(devsim).isExecutable()) {
        QTextStream(stderr) << "diag_bench: no simulator at " << devsim << " (give --devsim PATH)" << Qt::endl;
        return 2;
    }
    vz::shell().gsBaseDir = QFileInfo(data).absoluteFilePath();
    // The main window first, as the program starts.
    vz::bench::MainWindow main(data);
    if (!vz::ParameterPropRefresh(11)) {
        QTextStream(stderr) << "diag_bench: cannot load the memory map from " << data << " (give --data DIR)" << Qt::endl;
        return 2;
    }

    out() << "diag_bench: the diagnostics window with the main window at \"0.1 Sec\", time-out index 0, 20 echoes, " << seconds
          << " s per line\n"
          << Qt::endl;
    bool allMet = true;

    {
        QStringList args{QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--model"), QStringLiteral("0")};
        if (parser.isSet(stillOpt))
            args << QStringLiteral("--still");
        Devsim sim(devsim, args);
        const QString where = sim.announced(QStringLiteral("tcp"));
        if (where.isEmpty()) {
            QTextStream(stderr) << "diag_bench: devsim did not start TCP" << Qt::endl;
            return 1;
        }
        prepareUnit(2);
        vz::NetSocket socket;
        socket.setRemoteHost(QStringLiteral("127.0.0.1"));
        socket.setRemotePort(quint16(where.section(QLatin1Char(':'), 1).toUInt()));
        socket.connectToPeer();
        vz::waitUntil(3000, [&] { return socket.state() == vz::NetSocket::Connected; },
                      {vz::WakeOn(&socket, &vz::NetSocket::connected)});
        vz::core().Winsock1 = &socket;
        allMet = report(QStringLiteral("Modbus TCP, loopback"), measure(seconds, grabFile("tcp"), main)) && allMet;
        vz::core().Winsock1 = nullptr;
        socket.close();
    }

    {
        QStringList args{QStringLiteral("--pty"), QStringLiteral("--baud"), QStringLiteral("57600"),
                         QStringLiteral("--model"), QStringLiteral("0")};
        if (parser.isSet(stillOpt))
            args << QStringLiteral("--still");
        Devsim sim(devsim, args);
        const QString path = sim.announced(QStringLiteral("serial"));
        if (path.isEmpty()) {
            QTextStream(stderr) << "diag_bench: devsim did not open a pty" << Qt::endl;
            return 1;
        }
        prepareUnit(0);
        vz::CommPort port;
        port.setPortName(path);
        port.setSettings(QStringLiteral("57600,N,8,1"));
        if (!port.open()) {
            QTextStream(stderr) << "diag_bench: cannot open " << path << ": " << port.lastErrorText() << Qt::endl;
            return 1;
        }
        vz::core().MSComm1 = &port;
        allMet = report(QStringLiteral("pty at 57600 baud with wire time"), measure(seconds, grabFile("pty"), main)) && allMet;
        vz::core().MSComm1 = nullptr;
        port.close();
    }

    if (shortMode) {
        out() << (vz::bench::anyWorkFailed() ? "some work FAILED" : "both lines polled (short mode: speed not judged)") << Qt::endl;
        return vz::bench::exitCode(shortMode, 0);
    }
    if (!allMet) {
        out() << "some targets MISSED" << Qt::endl;
        return 1;
    }
    if (g_notJudged) {
        out() << "the other targets met; processor time not judged (not an idle machine)" << Qt::endl;
        return 3;
    }
    out() << "all targets met" << Qt::endl;
    return 0;
}
