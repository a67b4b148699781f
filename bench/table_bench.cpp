// table_bench: how long "Write Volume" (the table write with its read-back) takes against the
// simulator, against what the line and the write's own waits allow, and how much processor time
// it spends.
//
// The table of the set-up example's cylinder is written into devsim over a pty at 9600 and 19200
// baud (the simulator emulating the wire time) and over loopback Modbus TCP. devsim runs as a
// child process, so the processor time measured (user + system) is the program's
// alone. For every case it prints the elapsed time of each write (median and worst), the wire
// time of its 71 writes and 3 reads (10 bits a byte, as the simulator emulates it), the waits
// the write must make (400 ms after the unlock; the offset flag's read is followed by its retry
// wait of (ResponseTime + 1) x 100 ms; the unit is ready at the first poll, so no poll wait), and
// the processor time with its share of the elapsed time.
//
// On the pty a plain libmodbus client opened on the same pty does the same work in turn with the
// program (ours, libmodbus, ours, ...): the program's first write as devsim logged it, the same
// register writes and reads with the same pauses (400 ms after the unlock, the retry wait after
// the offset flag's read). Target: the program's median at most 1.05 times libmodbus's. Without
// libmodbus the bench says the baseline is missing and the target is the median within 10 % of
// wire time plus those waits.
//
// The flow transmitter's "Write Flow" (model 8) runs the same way: 73 writes (pause, unlock, 62
// points, the two flow-maximum words, store, flow and time unit, display mode, application type,
// the two levels), the ready poll and the read-backs of 62 registers from 155 and of the flow
// maximum; its only own wait is the 400 ms after the unlock. Its settings go to an Info database
// in a temporary folder.
//
// --short: one write of each case (CI); fails only when a write of the program fails.
//
// Usage: table_bench [--rounds N] [--short] [--devsim PATH]

#include "BenchSupport.h"
#include "SerialBaseline.h"
#include "core/CoreState.h"
#include "core/ShellState.h"
#include "tables/TableTransfer.h"
#include "core/ConnectionString.h"
#include "db/DatabaseFiles.h"
#include "flowmeter/StrevixTable.h"
#include "params/RegisterMap.h"

#include <QTemporaryDir>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>
#include <optional>
#include <vector>

namespace {

using vz::bench::cpuMicroseconds;
using vz::bench::Devsim;
using vz::bench::out;
using vz::bench::percentile;
using vz::bench::resetConnected;
using vz::bench::ReplayRules;
using vz::bench::SerialBaseline;
using vz::bench::SerialLine;
using vz::bench::SimLog;
using vz::bench::TcpLine;
using namespace vz::tables;

// The window side of the write: unit 0, the record saved without a database.
class BenchWindow final : public TableTransferWindow {
public:
    bool closing() const override { return false; }
    int unitListIndex() const override { return 0; }
    bool saveSettings(int) override { return true; }
    void enableShapeInputs() override {}
    void showFsv() override {}
    void showLevelBoxes(bool) override {}
    VesselSettingsRead loadSettings(int) override { return {}; }
    void disableShapeEntries() override {}
    void takeSavedShape(int16_t) override {}
    void arrangePanels() override {}
    void refreshTable() override {}
    int unitCount() const override { return 10; }
    void selectUnit(int) override {}
    void showDensity() override {}
};

// The cylinder of the set-up example: LowLevel 5000, HiLevel 1000, d 2 m, h2 6 m.
VesselState Cylinder()
{
    VesselState s;
    s.VesselID = kCylinder;
    s.LowLevel = 5000;
    s.HiLevel = 1000;
    s.ParamValue = {5000, 1000, 6000, 1000, 2000, 0, 0};
    s.UnitFactor = 1;
    CalcVolumeTable(s);
    s.table(kTopPoint, 2) = 188;
    ValuesFromPercent(s.table, 188);
    return s;
}

constexpr int kWrites = 71;
constexpr int kShortReads = 2;   // the ready poll and the offset flag
constexpr int kLongReads = 1;    // 64 registers from 155

double wireMs(int baud)
{
    if (baud == 0)
        return 0;
    const int bytes = kWrites * (8 + 8) + kShortReads * (8 + 7) + kLongReads * (8 + 5 + 128);
    return bytes * 10.0 * 1000.0 / baud;
}

double mandatedMs()
{
    return 400 + (vz::core().gbyResponseTime + 1) * 100.0;
}

// Elapsed and processor time of the timed writes of a case.
struct Timings {
    std::vector<double> elapsed;
    qint64 cpu = 0;

    void start()
    {
        cpu0_ = cpuMicroseconds();
        clock_.start();
    }
    void stop()
    {
        elapsed.push_back(double(clock_.nsecsElapsed()) / 1e6);
        cpu += cpuMicroseconds() - cpu0_;
    }

private:
    QElapsedTimer clock_;
    qint64 cpu0_ = 0;
};

// The libmodbus baseline on a case's pty, the log devsim keeps of the program's exchanges there,
// and the pauses the write makes by its own rules.
struct PtyBaseline {
    SerialBaseline& client;
    SimLog& log;
    QString portSettings;
    ReplayRules rules;
};

// The case's rounds: each of ours (timing itself), and on the pty after each a libmodbus round of
// the exchanges of our first. False when one of ours failed.
bool runRounds(const QString& name, int rounds, const std::function<bool()>& ours, PtyBaseline* baseline)
{
    QList<vz::bench::LoggedExchange> recorded;
    for (int r = 0; r < rounds; ++r) {
        if (!ours()) {
            vz::bench::workFailed(name + QStringLiteral(": the write failed"));
            return false;
        }
        if (!baseline || !baseline->client.ready())
            continue;
        if (r == 0)
            recorded = baseline->log.take();
        baseline->client.playRound(recorded, baseline->portSettings, baseline->rules);
    }
    return true;
}

// Prints a case's figures against its wire time plus its own waits, and on the pty against the
// libmodbus baseline. The target: the median at most 1.05 times libmodbus's; without the
// baseline, on the pty the median within 10 % of wire time plus the waits (loopback, baud 0, has
// none). True when it is met.
bool reportWrites(const QString& name, const Timings& t, int rounds, int baud, double wire, double waits,
                  const PtyBaseline* baseline)
{
    const double median = percentile(t.elapsed, 0.5);
    const double target = wire + waits;
    const double cpuMs = t.cpu / 1000.0 / rounds;
    const bool againstBaseline = baseline && baseline->client.ready();
    const bool met = baud == 0 || againstBaseline || median <= target * 1.10;
    out() << name << Qt::endl
          << QStringLiteral("  elapsed median %1 ms, worst %2 ms; wire %3 ms + waits %4 ms = %5 ms (%6 %)")
                 .arg(median, 0, 'f', 1)
                 .arg(percentile(t.elapsed, 1.0), 0, 'f', 1)
                 .arg(wire, 0, 'f', 1)
                 .arg(waits, 0, 'f', 0)
                 .arg(target, 0, 'f', 1)
                 .arg(target > 0 ? median / target * 100 : 0, 0, 'f', 1)
          << Qt::endl
          << QStringLiteral("  processor %1 ms a write (%2 % of elapsed)%3")
                 .arg(cpuMs, 0, 'f', 1)
                 .arg(median > 0 ? cpuMs / median * 100 : 0, 0, 'f', 1)
                 .arg(baud == 0 || againstBaseline ? QString()
                      : met                        ? QStringLiteral("; target met")
                                                   : QStringLiteral("; TARGET MISSED"))
          << Qt::endl;
    return againstBaseline ? baseline->client.report(t.elapsed) : met;
}

bool runCase(const QString& name, int baud, int rounds, PtyBaseline* baseline)
{
    Timings t;
    BenchWindow window;
    if (baseline)
        baseline->rules.pauses = {{6, vz::RegUnlock, 400}, {3, vz::RegControlFlags, (vz::core().gbyResponseTime + 1) * 100}};
    const bool ran = runRounds(name, rounds, [&] {
        VesselState s = Cylinder();
        TableTransfer transfer(VolumeTableVariant(), s, window, nullptr);
        t.start();
        const bool ok = transfer.WriteVolumeTable();
        t.stop();
        return ok;
    }, baseline);
    return ran && reportWrites(name, t, rounds, baud, wireMs(baud), mandatedMs(), baseline);
}

// "Write Flow" of the flow table window on the flow transmitter's opened table.
double flowWireMs(int baud)
{
    if (baud == 0)
        return 0;
    const int bytes = 73 * (8 + 8) + (8 + 7) + (8 + 5 + 124) + (8 + 9);
    return bytes * 10.0 * 1000.0 / baud;
}

bool runFlowCase(const QString& name, int baud, int rounds, PtyBaseline& baseline)
{
    Timings t;
    baseline.rules.pauses = {{6, vz::RegUnlock, 400}};
    const bool ran = runRounds(name, rounds, [&] {
        vz::StrevixTableLogic logic;
        logic.Form_Load();
        t.start();
        logic.cmdFunction_Click(0);
        t.stop();
        return logic.lastWriteSucceeded();
    }, &baseline);
    return ran && reportWrites(name, t, rounds, baud, flowWireMs(baud), 400, &baseline);
}

// Runs a case on the program's serial line to devsim with a still unit of `model` on a pty at
// `baud`, the program talking to unit 1, the libmodbus baseline on the same pty. `prepare` sets
// the rest of the program's state and may fail, saying why. The case's result, or nothing when
// the line or the state did not come up.
std::optional<bool> onPty(const QString& devsim, int baud, int model, const std::function<bool()>& prepare,
                          const std::function<bool(PtyBaseline&)>& measure)
{
    const QTemporaryDir logDir;
    SimLog log(logDir.filePath(QStringLiteral("devsim.log")));
    Devsim sim(devsim, QStringList{QStringLiteral("--pty"), QStringLiteral("--baud"), QString::number(baud),
                                   QStringLiteral("--model"), QString::number(model), QStringLiteral("--still")}
                           + log.devsimArgs());
    const QString path = sim.announced(QStringLiteral("serial"));
    if (path.isEmpty()) {
        QTextStream(stderr) << "table_bench: devsim did not open a pty" << Qt::endl;
        return std::nullopt;
    }
    resetConnected(0);
    vz::shell().glDeviceID = 1;
    if (!prepare())
        return std::nullopt;
    const QString settings = QStringLiteral("%1,N,8,1").arg(baud);
    SerialBaseline client(path, baud);  // before the program's port, which takes the line for itself
    const SerialLine line(path, settings);
    if (!line.isOpen()) {
        QTextStream(stderr) << "table_bench: cannot open " << path << Qt::endl;
        return std::nullopt;
    }
    PtyBaseline baseline{client, log, settings, {}};
    return measure(baseline);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption roundsOpt(QStringLiteral("rounds"), QStringLiteral("Writes per case, of the program and of libmodbus each (default 5)."), QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption devsimOpt(QStringLiteral("devsim"), QStringLiteral("The devsim program."), QStringLiteral("PATH"), vz::bench::defaultDevsimPath());
    const QCommandLineOption shortOpt = vz::bench::shortOption();
    parser.addOptions({roundsOpt, devsimOpt, shortOpt});
    parser.process(app);
    const bool shortMode = parser.isSet(shortOpt);
    const int rounds = shortMode ? 1 : std::max(1, parser.value(roundsOpt).toInt());
    const QString devsim = parser.value(devsimOpt);
    bool allMet = true;

    for (int baud : {9600, 19200}) {
        const std::optional<bool> met = onPty(devsim, baud, 0, [] { return true; }, [&](PtyBaseline& baseline) {
            return runCase(QStringLiteral("Write Volume, pty at %1 baud").arg(baud), baud, rounds, &baseline);
        });
        if (!met)
            return 1;
        allMet = *met && allMet;
    }

    {
        Devsim sim(devsim, {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--model"), QStringLiteral("0"),
                            QStringLiteral("--still")});
        const QString where = sim.announced(QStringLiteral("tcp"));
        if (where.isEmpty()) {
            QTextStream(stderr) << "table_bench: devsim did not start TCP" << Qt::endl;
            return 1;
        }
        resetConnected(2);
        vz::shell().glDeviceID = 1;
        const TcpLine line(where);
        allMet = runCase(QStringLiteral("Write Volume, Modbus TCP on loopback"), 0, rounds * 3, nullptr) && allMet;
    }
    // The flow transmitter's table on a pty at 19200 baud.
    {
        QTemporaryDir info;
        const auto prepare = [&info] {
            vz::shell().identity.ModelCode = 8;
            vz::shell().identity.SoftVersion = 531;
            vz::shell().gsInfoDir = info.path();
            QString why;
            if (!vz::DatabaseFiles::ensureInfoDatabase(info.filePath(vz::DatabaseFileName(QStringLiteral("Info"))), &why)) {
                QTextStream(stderr) << "table_bench: " << why << Qt::endl;
                return false;
            }
            vz::shell().identity.SerialNo = QStringLiteral("18125");  // the amplifier's, as the Info screen read it
            return true;
        };
        const std::optional<bool> met = onPty(devsim, 19200, 8, prepare, [&](PtyBaseline& baseline) {
            return runFlowCase(QStringLiteral("Write Flow, pty at 19200 baud"), 19200, rounds, baseline);
        });
        if (!met)
            return 1;
        allMet = *met && allMet;
    }
    return vz::bench::exitCode(shortMode, allMet ? 0 : 2);
}
