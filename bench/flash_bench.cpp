// flash_bench: how long the record sender (flash) takes to put a programming file of 64 records
// into the simulator's programming mode over a pty, against the time the line itself needs.
//
// devsim runs as a child process with --programming-mode and --baud, so each record and its
// acknowledgement cross the line at the emulated speed. The wire time counts the unlock and its
// echo, 63 records with their 6-byte acknowledgements and the last record, at 10 bits a byte,
// plus the 100 ms pause before the first record. The last record goes unanswered by design, so
// the exchange's own rules add its waits: the reply wait of each of its two passes and the
// 200 ms pause after each (the record's second copy crosses the line during the second pass).
//
// A plain libmodbus client opened on the same pty sends the same file in turn with the program
// (ours, libmodbus, ours, ...): the program's first sending as devsim logged it, the same unlock
// and records with the same pauses and waits. devsim runs with --restart-silence 0, so the unit
// takes the next unlock as soon as the last record has restarted it. Target: the program's
// median at most 1.05 times libmodbus's. Without libmodbus the bench says the baseline is
// missing and the target is the elapsed time within 1.05 of wire time plus the mandated waits
// (and not below the wire time).
//
// --short: one sending at 57600 baud (CI); fails only when the program's sending fails.
//
// Usage: flash_bench [--short] [--bauds 19200,57600] [--rounds 3] [--devsim PATH] [--sim-log FILE]

#include "BenchSupport.h"
#include "SerialBaseline.h"
#include "core/CoreState.h"
#include "core/Exchange.h"
#include "core/ShellState.h"
#include "core/Timing.h"
#include "flash/ProgFile.h"
#include "flash/RecordSender.h"
#include "platform/ports/CommPort.h"
#include "platform/system/Waiter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

constexpr int kRecords = 64;
constexpr int kRecordBytes = 518;
constexpr int kAckBytes = 6;
constexpr int kUnlockBytes = 8;
constexpr int kPauseMs = 100;
constexpr int kExchangePauseMs = 200;

using vz::bench::out;
using Devsim = vz::bench::Devsim;

// 63 records of the main area and the top block, which ends programming.
QByteArray programmingFile()
{
    QByteArray file;
    for (int i = 0; i < kRecords - 1; ++i) {
        QByteArray data(512, char(i));
        file += vz::flash::MakeProgRecord(uint16_t(0x1200 + 512 * i), data);
    }
    file += vz::flash::MakeProgRecord(0xFE00, QByteArray(512, char(0x5A)));
    return file;
}

double lineMs(int bytes, int baud)
{
    return bytes * 10.0 * 1000.0 / baud;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("flash_bench"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times the record sender against the simulator's programming mode."));
    parser.addHelpOption();
    const QCommandLineOption baudsOpt(QStringLiteral("bauds"), QStringLiteral("Line speeds (default 19200,57600)."), QStringLiteral("LIST"), QStringLiteral("19200,57600"));
    const QCommandLineOption devsimOpt(QStringLiteral("devsim"), QStringLiteral("The simulator program (default: devsim beside this one)."), QStringLiteral("PATH"));
    const QCommandLineOption simLogOpt(QStringLiteral("sim-log"), QStringLiteral("Let the simulator log every request and reply to FILE."), QStringLiteral("FILE"));
    const QCommandLineOption roundsOpt(QStringLiteral("rounds"), QStringLiteral("Sendings of the program and of libmodbus each, per speed (default 3)."), QStringLiteral("N"), QStringLiteral("3"));
    const QCommandLineOption shortOpt = vz::bench::shortOption();
    parser.addOptions({baudsOpt, roundsOpt, devsimOpt, simLogOpt, shortOpt});
    parser.process(app);
    const bool shortMode = parser.isSet(shortOpt);

    const QString devsim = parser.isSet(devsimOpt) ? parser.value(devsimOpt)
                                                   : QCoreApplication::applicationDirPath() + QStringLiteral("/devsim");
    if (!QFileInfo(devsim).isExecutable()) {
        QTextStream(stderr) << "flash_bench: no simulator at " << devsim << " (give --devsim PATH)" << Qt::endl;
        return 2;
    }
    const int rounds = shortMode ? 1 : std::max(1, parser.value(roundsOpt).toInt());
    const QString bauds = shortMode && !parser.isSet(baudsOpt) ? QStringLiteral("57600") : parser.value(baudsOpt);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.pga"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(programmingFile()) != qint64(kRecords) * kRecordBytes) {
            QTextStream(stderr) << "flash_bench: cannot write " << path << Qt::endl;
            return 1;
        }
    }

    out() << "flash_bench: flash() of " << kRecords << " records against devsim --programming-mode\n" << Qt::endl;
    bool allMet = true;
    for (const QString &baudText : bauds.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int baud = baudText.toInt();
        if (baud <= 0) {
            QTextStream(stderr) << "flash_bench: bad speed " << baudText << Qt::endl;
            return 2;
        }
        vz::bench::SimLog simLog(parser.isSet(simLogOpt) ? parser.value(simLogOpt) : dir.filePath(QStringLiteral("devsim.log")));
        Devsim sim(devsim, QStringList{QStringLiteral("--pty"), QStringLiteral("--baud"), QString::number(baud),
                                       QStringLiteral("--model"), QStringLiteral("0"), QStringLiteral("--programming-mode"),
                                       QStringLiteral("--restart-silence"), QStringLiteral("0")}
                               + simLog.devsimArgs());
        const QString port = sim.announced(QStringLiteral("serial"));
        if (port.isEmpty()) {
            QTextStream(stderr) << "flash_bench: devsim did not open a pty" << Qt::endl;
            return 1;
        }
        const QString settings = QStringLiteral("%1,N,8,1").arg(baud);
        vz::CoreState::reset();
        vz::ShellState::reset();
        vz::shell().gbyCommType = 0;
        vz::shell().glDeviceID = 1;
        vz::core().gbyResponseTime = 1;  // 100 ms, as the programming commands set it at least
        vz::UpdateReplyTimeout();
        vz::bench::SerialBaseline baseline(port, baud);  // before the program's port, which takes the line for itself
        vz::CommPort serial;
        serial.setPortName(port);
        serial.setSettings(settings);
        if (!serial.open()) {
            QTextStream(stderr) << "flash_bench: cannot open " << port << ": " << serial.lastErrorText() << Qt::endl;
            return 1;
        }
        vz::core().MSComm1 = &serial;

        // The pause after the unlock, and the last record's two unanswered passes, each waiting
        // for its acknowledgement and pausing after it.
        vz::bench::ReplayRules rules;
        rules.pauses = {{0x55, 0xFE00, kPauseMs}};
        rules.unansweredReplyBytes = kAckBytes;
        rules.unansweredPauseMs = kExchangePauseMs;
        std::vector<double> ours;
        QList<vz::bench::LoggedExchange> recorded;
        std::optional<bool> result = true;
        for (int r = 0; r < rounds && result == true; ++r) {
            QElapsedTimer clock;
            clock.start();
            result = vz::flash::flash(path);
            ours.push_back(double(clock.nsecsElapsed()) / 1e6);
            if (!baseline.ready())
                continue;
            if (r == 0)
                recorded = simLog.take();
            baseline.playRound(recorded, settings, rules);
        }
        vz::core().MSComm1 = nullptr;
        serial.close();
        const double elapsed = vz::bench::percentile(ours, 0.5);

        const double wire = lineMs(2 * kUnlockBytes, baud) + (kRecords - 1) * lineMs(kRecordBytes + kAckBytes, baud)
                            + lineMs(kRecordBytes, baud) + kPauseMs;
        // The unanswered last record: two passes of the record leaving the port, the reply wait
        // and the pause; its first crossing is already in the wire time.
        const double lastRecord = 2.0 * (vz::RequestWireMs(0, settings, kRecordBytes)
                                         + vz::ReplyWaitMs(0, settings, kAckBytes) + kExchangePauseMs)
                                  - lineMs(kRecordBytes, baud);
        const double target = wire + lastRecord;
        const bool ok = result == true;
        if (!ok)
            vz::bench::workFailed(QStringLiteral("flash() at %1 baud did not send the file").arg(baud));
        const bool wireOk = elapsed <= target * 1.05 && elapsed >= wire * 0.98;
        out() << QStringLiteral("pty at %1 baud\n").arg(baud);
        out() << QStringLiteral("  result    %1\n").arg(!result ? QStringLiteral("none") : *result ? QStringLiteral("True") : QStringLiteral("False"));
        out() << QStringLiteral("  elapsed   median %1 ms, worst %2 ms (%3 sendings)\n")
                     .arg(elapsed, 0, 'f', 1)
                     .arg(vz::bench::percentile(ours, 1.0), 0, 'f', 1)
                     .arg(ours.size());
        out() << QStringLiteral("  wire      %1 ms (with the 100 ms pause); the last record's mandated waits %2 ms\n")
                     .arg(wire, 0, 'f', 1)
                     .arg(lastRecord, 0, 'f', 1);
        out() << (baseline.ready() ? QStringLiteral("  wire+waits") : QStringLiteral("  target   "))
              << QStringLiteral(" elapsed <= %1 ms (+5 %)%2 (%3 % over wire + mandated, %4 % over wire alone)\n")
                     .arg(target * 1.05, 0, 'f', 1)
                     .arg(baseline.ready() ? QString() : wireOk ? QStringLiteral(": met") : QStringLiteral(": MISSED"))
                     .arg(100.0 * (elapsed - target) / target, 0, 'f', 1)
                     .arg(100.0 * (elapsed - wire) / wire, 0, 'f', 1);
        const bool timeOk = (baseline.ready() ? baseline.report(ours) : wireOk) && elapsed >= wire * 0.98;
        if (!baseline.ready())
            out() << Qt::endl;
        allMet = allMet && ok && timeOk;
    }
    out() << (shortMode ? (vz::bench::anyWorkFailed() ? "some work FAILED" : "every case done (short mode: speed not judged)")
              : allMet  ? "all targets met"
                        : "some targets MISSED")
          << Qt::endl;
    return vz::bench::exitCode(shortMode, allMet ? 0 : 1);
}
