// sdcard_bench: how long the probe logger's block reader (rdDataFromSDCard) takes to read
// SD-card blocks (30 a read, five reads by default) from the simulator's probe logger over a
// pty, against the time the line needs.
//
// devsim runs as a child process with --sd-card and --baud, so each block request (8 bytes) and
// its 517-byte reply cross the line at the emulated speed. Per block the reader also waits
// after the attempt (the retry wait) and before the next block (the retry wait + 100 ms).
//
// A plain libmodbus client opened on the same pty reads the same blocks in turn with the program
// (ours, libmodbus, ours, ...): the program's first read as devsim logged it, the same requests
// with the same waits. Target: the program's median read at most 1.05 times libmodbus's. Without
// libmodbus the bench says the baseline is missing and the target is an average time per block
// within 1.05 of wire time plus the waits.
//
// --short: one read of 5 blocks (CI); fails only when a block of the program's read fails.
//
// Usage: sdcard_bench [--short] [--baud 19200] [--blocks 30] [--rounds 5] [--devsim PATH] [--sim-log FILE]

#include "BenchSupport.h"
#include "SerialBaseline.h"
#include "core/CoreState.h"
#include "core/ShellState.h"
#include "core/Timing.h"
#include "logger/LoggerCommands.h"
#include "platform/ports/CommPort.h"
#include "platform/system/SettingsStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

using vz::bench::out;
using Devsim = vz::bench::Devsim;

constexpr int kRequestBytes = 8;
constexpr int kReplyBytes = 517;

double lineMs(int bytes, int baud)
{
    return bytes * 10.0 * 1000.0 / baud;
}

// A card image of `blocks` full blocks.
QString cardText(int blocks)
{
    QString text;
    for (int b = 1; b <= blocks; ++b) {
        text += QStringLiteral("block\n");
        for (int r = 0; r < 23; ++r)
            text += QStringLiteral("7/3/16 9:%1:%2, %3, %4, 1000 1100 1200 1300 2084 3706 2700\n")
                        .arg(b % 60)
                        .arg(r)
                        .arg(1 + r % 2)
                        .arg(r);
    }
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sdcard_bench"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times the SD-card block reader against the simulator's probe logger."));
    parser.addHelpOption();
    const QCommandLineOption baudOpt(QStringLiteral("baud"), QStringLiteral("Line speed (default 19200)."), QStringLiteral("N"), QStringLiteral("19200"));
    const QCommandLineOption blocksOpt(QStringLiteral("blocks"), QStringLiteral("Blocks to read (default 30)."), QStringLiteral("N"), QStringLiteral("30"));
    const QCommandLineOption roundsOpt(QStringLiteral("rounds"), QStringLiteral("Reads of the program and of libmodbus each (default 5)."), QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption devsimOpt(QStringLiteral("devsim"), QStringLiteral("The simulator program (default: devsim beside this one)."), QStringLiteral("PATH"));
    const QCommandLineOption simLogOpt(QStringLiteral("sim-log"), QStringLiteral("Let the simulator log every request and reply to FILE."), QStringLiteral("FILE"));
    const QCommandLineOption shortOpt = vz::bench::shortOption();
    parser.addOptions({baudOpt, blocksOpt, roundsOpt, devsimOpt, simLogOpt, shortOpt});
    parser.process(app);
    const bool shortMode = parser.isSet(shortOpt);

    const QString devsim = parser.isSet(devsimOpt) ? parser.value(devsimOpt)
                                                   : QCoreApplication::applicationDirPath() + QStringLiteral("/devsim");
    if (!QFileInfo(devsim).isExecutable()) {
        QTextStream(stderr) << "sdcard_bench: no simulator at " << devsim << " (give --devsim PATH)" << Qt::endl;
        return 2;
    }
    const int baud = parser.value(baudOpt).toInt();
    const int blocks = shortMode && !parser.isSet(blocksOpt) ? 5 : parser.value(blocksOpt).toInt();
    const int rounds = shortMode ? 1 : std::max(1, parser.value(roundsOpt).toInt());
    if (baud <= 0 || blocks <= 0) {
        QTextStream(stderr) << "sdcard_bench: bad speed or block count" << Qt::endl;
        return 2;
    }

    QTemporaryDir dir;
    const QString cardPath = dir.filePath(QStringLiteral("card.txt"));
    {
        QFile f(cardPath);
        if (!f.open(QIODevice::WriteOnly) || f.write(cardText(blocks).toLatin1()) < 0) {
            QTextStream(stderr) << "sdcard_bench: cannot write " << cardPath << Qt::endl;
            return 1;
        }
    }
    vz::bench::SimLog simLog(parser.isSet(simLogOpt) ? parser.value(simLogOpt) : dir.filePath(QStringLiteral("devsim.log")));
    Devsim sim(devsim, QStringList{QStringLiteral("--pty"), QStringLiteral("--baud"), QString::number(baud),
                                   QStringLiteral("--sd-card"), cardPath}
                           + simLog.devsimArgs());
    const QString port = sim.announced(QStringLiteral("serial"));
    if (port.isEmpty()) {
        QTextStream(stderr) << "sdcard_bench: devsim did not open a pty" << Qt::endl;
        return 1;
    }

    vz::CoreState::reset();
    vz::ShellState::reset();
    vz::ShellState& sh = vz::shell();
    sh.gbyCommType = 0;
    sh.glDeviceID = 1;
    sh.giProtocolID = 1;
    sh.connected = true;
    vz::core().gbyResponseTime = 0;
    vz::UpdateReplyTimeout();
    const QString settings = QStringLiteral("%1,N,8,1").arg(baud);
    vz::bench::SerialBaseline baseline(port, baud);  // before the program's port, which takes the line for itself
    vz::CommPort serial;
    serial.setPortName(port);
    serial.setSettings(settings);
    if (!serial.open()) {
        QTextStream(stderr) << "sdcard_bench: cannot open " << port << ": " << serial.lastErrorText() << Qt::endl;
        return 1;
    }
    vz::core().MSComm1 = &serial;
    QDir::setCurrent(dir.path());

    vz::SettingsStore store = vz::SettingsStore::atFile(dir.filePath(QStringLiteral("settings.ini")));
    vz::logger::ProbeLogger logic(store);
    vz::logger::LoggerCommands commands(logic);
    logic.setBoxText(QStringLiteral("txtStartBlockNo"), QStringLiteral("1"));
    if (!commands.startDataCapture(false, true)) {
        QTextStream(stderr) << "sdcard_bench: cannot create the raw block log" << Qt::endl;
        return 1;
    }
    vz::core().gbRdSDCard = true;

    // The last block number's read and each block's read, with the waits the reader makes after them.
    vz::bench::ReplayRules rules;
    rules.pauses = {{0xA3, 26, vz::GetRetryWait()}, {0x33, -1, 2 * vz::GetRetryWait() + 100}};
    std::vector<double> ours;
    QList<vz::bench::LoggedExchange> recorded;
    int failed = 0;
    int read = 0;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer clock;
        clock.start();
        commands.rdDataFromSDCard();
        ours.push_back(double(clock.nsecsElapsed()) / 1e6);
        failed += int(logic.settings.txtMsg.count(QLatin1String("failed.")));
        read += int(logic.settings.txtMsg.count(QLatin1String("was successful.")));
        if (!baseline.ready())
            continue;
        if (r == 0)
            recorded = simLog.take();
        baseline.playRound(recorded, settings, rules);
    }
    vz::core().MSComm1 = nullptr;
    serial.close();

    const double elapsed = vz::bench::percentile(ours, 0.5);
    const double waits = 2.0 * vz::GetRetryWait() + 100;
    const double perBlockWire = lineMs(kRequestBytes + kReplyBytes, baud);
    // The last block number (an 8-byte read and its 9-byte reply, and its retry wait) comes first.
    const double lastBlock = lineMs(8 + 9, baud) + vz::GetRetryWait();
    const double perBlock = (elapsed - lastBlock) / blocks;
    const double target = perBlockWire + waits;
    const bool wireOk = perBlock <= target * 1.05;

    out() << "sdcard_bench: rdDataFromSDCard of " << blocks << " blocks against devsim --sd-card at " << baud
          << " baud, " << rounds << " reads\n";
    out() << QStringLiteral("  blocks    %1 read, %2 failed\n").arg(read).arg(failed);
    out() << QStringLiteral("  elapsed   median %1 ms, worst %2 ms; %3 ms a block\n")
                 .arg(elapsed, 0, 'f', 1)
                 .arg(vz::bench::percentile(ours, 1.0), 0, 'f', 1)
                 .arg(perBlock, 0, 'f', 2);
    out() << QStringLiteral("  wire      %1 ms a block; the reader's waits %2 ms a block\n")
                 .arg(perBlockWire, 0, 'f', 2)
                 .arg(waits, 0, 'f', 1);
    const QString wireLine = QStringLiteral("<= %1 ms a block (+5 %)%2 (%3 % over wire + waits)\n")
                                 .arg(target * 1.05, 0, 'f', 2)
                                 .arg(baseline.ready() ? QString() : wireOk ? QStringLiteral(": met") : QStringLiteral(": MISSED"))
                                 .arg(100.0 * (perBlock - target) / target, 0, 'f', 1);
    out() << (baseline.ready() ? QStringLiteral("  wire+waits ") : QStringLiteral("  target    ")) << wireLine;
    const bool timeOk = baseline.ready() ? baseline.report(ours) : wireOk;
    if (!baseline.ready())
        out() << Qt::endl;
    if (read != blocks * rounds || failed != 0)
        vz::bench::workFailed(QStringLiteral("%1 of %2 blocks read, %3 failed").arg(read).arg(blocks * rounds).arg(failed));
    return vz::bench::exitCode(shortMode, timeOk ? 0 : 1);
}
