// protocol_bench: how long the program's register exchange (QueryModBus) takes against the
// simulator, and how much processor time it spends doing it.
//
// Function-3 reads of 1 and of 100 registers, over loopback Modbus TCP and over a pty on which
// the simulator emulates the wire time of 9600 and 19200 baud, plus one exchange per line that
// gets no reply (both passes and pauses run out), a programming record of 518 bytes at 9600
// baud, and HART reads of 1 and of 100 registers at 1200 baud. devsim runs as a child process,
// so the processor time measured (user + system) is the exchange's alone.
//
// For every case it prints, per exchange: the elapsed time (median, 95th percentile, worst),
// the wire time the request and reply need at the line's speed (10 bits a byte, as the
// simulator emulates it), the time the exchange must wait by its own rules (a reply that never
// comes: two passes of request, reply wait and pause; HART: the key-up and the whole reply
// wait), and the processor time with its share of the elapsed time. Targets: on the pty,
// elapsed within 10 % of wire time plus the mandated waits (5 % for the long frames: the
// 518-byte record and the 100-register HART read), and no exchange faster than the wire (that
// one took a reply to an earlier request). The processor share on the pty is shown, not
// judged: it is mostly the machine's (the pty, the scheduler), it rises with the load whatever
// the program does, and the program's own cost is judged on TCP. On loopback Modbus TCP a plain libmodbus
// client reads the same registers from the same simulator, exchange for exchange in turn with
// the program (the goals below). On the pty the reads alternate with a libmodbus
// RTU client on the same line in the same way, and the program's median may be at most 1.05
// times its (the wire figures are still shown); without libmodbus the wire target decides.
//
// The Modbus TCP targets are the project's goals: the program's median elapsed time at most
// 1.0 times libmodbus's (as printed, two decimals), its processor time at most 1.0 times. A
// ratio of medians moves with the machine, so they are judged over rounds: --tcp-rounds rounds
// (default 9) of --tcp-exchanges exchanges each (default 1000), the program and libmodbus
// taking turns exchange by exchange (the first to go changing from round to round); each round
// gives its two ratios, and the median round's ratio is judged. Every figure is printed with
// the machine's load average of the last minute, which says how far to trust it. After the
// rounds, one block of exchanges of each side is counted and the user-space instructions per
// exchange are printed and judged: the program's at most 3,000 (1-register reads). They are
// counted by the system's performance counters where a process may read its own; where it may
// not, --callgrind counts them under valgrind --tool=callgrind instead: the bench runs itself
// under callgrind for the case (one round, collection on only around each side's block) and
// reads the two blocks' totals. Without either the figure is not counted and not judged.
//
// --short: each case once in a few seconds (CI: 3 exchanges per pty and HART case, one Modbus TCP
// round of 50); fails only when an exchange of the program got no valid reply where one was due.
//
// Usage: protocol_bench [--short] [--rounds N] [--tcp-rounds N] [--tcp-exchanges N] [--only TEXT] [--each]
//                       [--sim-log FILE] [--devsim PATH] [--callgrind]

#include "BenchSupport.h"
#include "LibmodbusClient.h"
#include "core/CoreState.h"
#include "core/Exchange.h"
#include "core/Frames.h"
#include "core/ShellState.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define VZ_CALLGRIND 1
#endif

#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>
#include <vector>

namespace {

using vz::bench::cpuMicroseconds;
using vz::bench::Devsim;
using vz::bench::LibmodbusClient;
using vz::bench::out;
using vz::bench::percentile;
using vz::bench::reportAgainstLibmodbus;
using vz::bench::resetConnected;
using vz::bench::SerialLine;
using vz::bench::TcpLine;

bool g_each = false; // print every exchange

struct Case {
    QString name;
    uint8_t commType = 0;    // 0 direct serial (the pty), 2 Modbus TCP, 4 HART (on the pty)
    int baud = 0;            // emulated by the simulator; 0: no wire time (loopback TCP)
    int registers = 1;
    bool silent = false;     // addressed to a unit the simulator does not have: no reply
    int rounds = 1;
    bool record = false;     // a programming record instead of a register read
    double tolerance = 1.10; // the elapsed median may exceed the target by this factor
};

// Modbus TCP on loopback against a plain libmodbus client in the same run, the project's goals:
// the program's median elapsed time and its processor time per exchange at most libmodbus's
// (each the median of the rounds' ratios).
constexpr double kTimeRatioTarget = 1.0;
constexpr double kCpuRatioTarget = 1.0;
// On the pty, against a libmodbus RTU client on the same line: the time the machine and the pty
// add to the wire is the same for both, so the program's median may be at most 1.05 times its.
constexpr double kSerialRatioTarget = 1.05;

// User-space instructions per Modbus TCP exchange (a read of 1 register), where they can be counted.
constexpr double kInstructionsTarget = 3000;

constexpr int kRecordBytes = 518; // programming record: unit 253, function 0x67, address, 512 bytes, CRC
constexpr int kRecordReplyBytes = 6;

// A programming record for the simulator's programming unit.
QByteArray programmingRecord()
{
    QByteArray record = QByteArray::fromHex("FD671200") + QByteArray(512, char(0xFF));
    const uint16_t crc = vz::Crc16Modbus(record, int(record.size()) - 1);
    record.append(char(crc & 0xFF));
    record.append(char(crc >> 8));
    return record;
}

int requestBytes(const Case &c)
{
    if (c.record)
        return kRecordBytes;
    return c.commType == 4 ? 14 : 8;
}

int16_t replyBytes(const Case &c)
{
    return int16_t(c.record ? kRecordReplyBytes : 2 * c.registers + 5);
}

struct Figures {
    std::vector<double> elapsedMs;
    double cpuMs = 0;
    int valid = 0;
};

// The machine's load average over the last minute (/proc/loadavg); -1 where unknown.
double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const double load = file.readAll().split(' ').value(0).toDouble(&ok);
    return ok ? load : -1;
}

QString loadText()
{
    const double load = loadAverage();
    return load < 0 ? QStringLiteral("load unknown") : QStringLiteral("load %1").arg(load, 0, 'f', 1);
}

// Request and reply at 10 bits a byte: RTU 8 and 2n + 5 bytes; HART 14 and 2n + 12 (five
// preamble bytes, delimiter, address, command, byte count, two status bytes, check byte).
// Without a reply the request crosses the line while the reply wait already runs, so it
// adds nothing.
double wireMs(const Case &c)
{
    if (c.baud <= 0 || c.silent)
        return 0;
    const int reply = c.record ? kRecordReplyBytes : c.commType == 4 ? 2 * c.registers + 12 : 2 * c.registers + 5;
    return (requestBytes(c) + reply) * 10.0 * 1000.0 / c.baud;
}

// What the exchange waits by its own rules beyond the wire: for no reply, two passes of the
// request leaving the port, the reply wait and a 200 ms pause, and (the exchanges of the case
// follow one another to the same unit) the quiet line after the exchange before it, until
// kUnansweredReplyWaits x a pass's wait after that one's last send; a reply that arrives ends
// the wait at once on these paths, except on HART, where the modem's 130 ms key-up (the
// request leaves meanwhile) and the whole reply wait always run.
double mandatedMs(const Case &c, const QString &portSettings)
{
    const int16_t noBytes = replyBytes(c);
    const int32_t leaving = vz::RequestWireMs(c.commType, portSettings, requestBytes(c));
    if (c.commType == 4)
        return 130.0 + std::max(0, leaving - 130) + vz::ReplyWaitMs(c.commType, portSettings, noBytes);
    if (!c.silent)
        return 0;
    const double pass = leaving + vz::ReplyWaitMs(c.commType, portSettings, noBytes);
    const double quietAfterLastSend = std::ceil(vz::kUnansweredReplyWaits * pass);
    return 2.0 * (pass + 200) + std::max(0.0, quietAfterLastSend - (pass + 200));
}

// The time an exchange should take: HART's wait covers the wire, elsewhere they add up.
double targetMs(const Case &c, const QString &portSettings)
{
    const double wire = wireMs(c);
    const double mandated = mandatedMs(c, portSettings);
    return c.commType == 4 ? std::max(wire, mandated) : wire + mandated;
}

// The request of one exchange of the case; empty when it cannot be packed.
QByteArray requestOf(const Case &c)
{
    if (c.record)
        return programmingRecord();
    if (vz::CMD3PackData(c.silent ? 2 : 1, 0, int16_t(c.registers)))
        return vz::core().gbyTxBuf;
    out() << "  packing failed" << Qt::endl;
    return {};
}

// This process's user-space instructions, from the system's performance counters; invalid
// where the system does not offer them (a virtual machine, a container without access).
class InstructionCounter {
public:
    InstructionCounter()
    {
        perf_event_attr attr{};
        attr.type = PERF_TYPE_HARDWARE;
        attr.size = sizeof attr;
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        fd_ = int(::syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    }
    ~InstructionCounter()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    InstructionCounter(const InstructionCounter &) = delete;
    InstructionCounter &operator=(const InstructionCounter &) = delete;

    bool valid() const { return fd_ >= 0 && read() >= 0; }
    qint64 read() const
    {
        uint64_t count = 0;
        return fd_ >= 0 && ::read(fd_, &count, sizeof count) == sizeof count ? qint64(count) : -1;
    }

private:
    int fd_ = -1;
};

// User-space instructions per call of call, over count calls; -1 where they cannot be counted.
template <typename Call>
double instructionsPerCall(const InstructionCounter &counter, int count, Call call)
{
    const qint64 before = counter.read();
    for (int i = 0; i < count; ++i)
        call();
    const qint64 after = counter.read();
    return before < 0 || after < 0 ? -1 : double(after - before) / count;
}

struct Sample {
    double elapsedMs = 0;
    double cpuMs = 0;
    bool valid = false;
};

// Times one call, elapsed and processor time.
template <typename Call>
Sample timed(Call call)
{
    QElapsedTimer clock;
    const qint64 cpu0 = cpuMicroseconds();
    clock.start();
    const bool valid = call();
    Sample s;
    s.elapsedMs = double(clock.nsecsElapsed()) / 1e6;
    s.cpuMs = double(cpuMicroseconds() - cpu0) / 1000.0;
    s.valid = valid;
    return s;
}

void add(Figures &f, const Sample &s, int round, const char *who)
{
    if (round < 0)
        return; // warm-up
    if (g_each)
        out() << QStringLiteral("  #%1 %2%3 ms, cpu %4 ms%5\n").arg(round).arg(QString::fromLatin1(who)).arg(s.elapsedMs, 0, 'f', 3)
                     .arg(s.cpuMs, 0, 'f', 3)
                     .arg(s.valid ? QString() : QStringLiteral(", no valid reply"));
    f.elapsedMs.push_back(s.elapsedMs);
    f.cpuMs += s.cpuMs;
    if (s.valid)
        ++f.valid;
}

Sample ourExchange(const Case &c)
{
    const QByteArray request = requestOf(c);
    if (request.isEmpty())
        return {};
    const int16_t noBytes = replyBytes(c);
    return timed([&] { return vz::QueryModBus(request, noBytes) == vz::kQueryValid; });
}

Figures run(const Case &c)
{
    Figures f;
    for (int round = -1; round < c.rounds; ++round) // round -1 warms up
        add(f, ourExchange(c), round, "");
    return f;
}

// The program's exchanges and the libmodbus client's, one after the other, so that both meet
// the same machine and the same simulator at the same time; libmodbusFirst changes who starts.
std::pair<Figures, Figures> runAlternating(const Case &c, LibmodbusClient &baseline, bool libmodbusFirst = false)
{
    std::pair<Figures, Figures> f;
    for (int round = -1; round < c.rounds; ++round) {
        if (libmodbusFirst)
            add(f.second, timed([&] { return baseline.readRegisters(1, 0, c.registers); }), round, "libmodbus ");
        add(f.first, ourExchange(c), round, "");
        if (!libmodbusFirst)
            add(f.second, timed([&] { return baseline.readRegisters(1, 0, c.registers); }), round, "libmodbus ");
    }
    return f;
}

// One round of a Modbus TCP case against libmodbus: its two ratios and the load it ran under.
struct Round {
    double timeRatio = 0;
    double cpuRatio = 0;
    double load = -1;
    bool complete = false;
};

Round roundOf(const Figures &ours, const Figures &base, double load)
{
    Round r;
    r.load = load;
    const double baseMedian = percentile(base.elapsedMs, 0.5);
    r.complete = base.valid == int(base.elapsedMs.size()) && ours.valid == int(ours.elapsedMs.size()) && baseMedian > 0
                 && base.cpuMs > 0;
    if (r.complete) {
        r.timeRatio = percentile(ours.elapsedMs, 0.5) / baseMedian;
        r.cpuRatio = (ours.cpuMs / double(ours.elapsedMs.size())) / (base.cpuMs / double(base.elapsedMs.size()));
    }
    return r;
}

void append(Figures &all, const Figures &f)
{
    all.elapsedMs.insert(all.elapsedMs.end(), f.elapsedMs.begin(), f.elapsedMs.end());
    all.cpuMs += f.cpuMs;
    all.valid += f.valid;
}

// With againstBaseline the wire figures are shown and the time target is libmodbus's
// (reportSerialBaseline); the processor share and the line check still count.
bool report(const Case &c, const Figures &f, const QString &portSettings, bool againstBaseline = false)
{
    const double wire = wireMs(c);
    const double mandated = mandatedMs(c, portSettings);
    const double median = percentile(f.elapsedMs, 0.5);
    const double total = std::accumulate(f.elapsedMs.begin(), f.elapsedMs.end(), 0.0);
    const double cpuPerExchange = f.elapsedMs.empty() ? 0 : f.cpuMs / double(f.elapsedMs.size());
    const double cpuShare = total > 0 ? 100.0 * f.cpuMs / total : 0;

    out() << QStringLiteral("%1 (%2)\n").arg(c.name, loadText());
    out() << QStringLiteral("  exchanges %1, valid replies %2\n").arg(f.elapsedMs.size()).arg(f.valid);
    out() << QStringLiteral("  elapsed   median %1 ms, p95 %2 ms, worst %3 ms\n")
                 .arg(median, 0, 'f', 3)
                 .arg(percentile(f.elapsedMs, 0.95), 0, 'f', 3)
                 .arg(percentile(f.elapsedMs, 1.0), 0, 'f', 3);
    out() << QStringLiteral("  wire      %1 ms; mandated waits %2 ms\n").arg(wire, 0, 'f', 3).arg(mandated, 0, 'f', 1);
    out() << QStringLiteral("  cpu       %1 ms per exchange, %2 % of elapsed\n").arg(cpuPerExchange, 0, 'f', 3).arg(cpuShare, 0, 'f', 2);

    bool ok = f.valid == (c.silent ? 0 : int(f.elapsedMs.size()));
    if (!ok)
        vz::bench::workFailed(QStringLiteral("%1: %2 valid replies to %3 exchanges").arg(c.name).arg(f.valid).arg(f.elapsedMs.size()));
    if (c.baud > 0) {
        const double target = targetMs(c, portSettings);
        const double over = target > 0 ? 100.0 * (median - target) / target : 0;
        const bool timeOk = median <= target * c.tolerance;
        out() << QStringLiteral("  %1 elapsed <= %2 ms (+%3 %): median %4 %5 (%6 %)\n")
                     .arg(againstBaseline ? QStringLiteral("wire     ") : QStringLiteral("target   "))
                     .arg(target * c.tolerance, 0, 'f', 3)
                     .arg(std::lround((c.tolerance - 1.0) * 100))
                     .arg(median, 0, 'f', 3)
                     .arg(againstBaseline ? (timeOk ? QStringLiteral("within") : QStringLiteral("over"))
                                          : (timeOk ? QStringLiteral("met") : QStringLiteral("MISSED")))
                     .arg(over, 0, 'f', 1);
        ok = ok && (timeOk || againstBaseline);
        // No exchange can beat the line: one that does took a reply that was not its own (a
        // late one to an earlier request).
        if (wire > 0) {
            const double fastest = percentile(f.elapsedMs, 0.0);
            const bool ownReply = fastest >= wire * 0.98;
            out() << QStringLiteral("  line      fastest %1 ms, not below the wire time: %2\n")
                         .arg(fastest, 0, 'f', 3)
                         .arg(ownReply ? QStringLiteral("met") : QStringLiteral("MISSED"));
            ok = ok && ownReply;
        }
    }
    out() << Qt::endl;
    return ok;
}

// The rounds' ratios and their medians, against the goals.
bool reportRounds(const std::vector<Round> &rounds)
{
    std::vector<double> time;
    std::vector<double> cpu;
    std::vector<double> load;
    for (const Round &r : rounds) {
        if (!r.complete) {
            out() << "  target    not checked: the libmodbus baseline did not complete\n" << Qt::endl;
            return false;
        }
        time.push_back(r.timeRatio);
        cpu.push_back(r.cpuRatio);
        load.push_back(r.load);
    }
    if (rounds.empty())
        return false;
    QStringList each;
    for (const Round &r : rounds)
        each << QStringLiteral("%1/%2 (load %3)").arg(r.timeRatio, 0, 'f', 2).arg(r.cpuRatio, 0, 'f', 2).arg(r.load, 0, 'f', 1);
    out() << QStringLiteral("  rounds    elapsed/cpu ratios to libmodbus: %1\n").arg(each.join(QStringLiteral(", ")));
    const double timeRatio = percentile(time, 0.5);
    const double cpuRatio = percentile(cpu, 0.5);
    // Judged as printed: 1.004 shows as 1.00 and meets 1.0.
    const bool timeOk = std::round(timeRatio * 100) <= std::round(kTimeRatioTarget * 100);
    const bool cpuOk = std::round(cpuRatio * 100) <= std::round(kCpuRatioTarget * 100);
    out() << QStringLiteral("  goal      elapsed <= %1 x libmodbus: median round %2 x %3; cpu <= %4 x libmodbus: median round "
                            "%5 x %6 (%7 rounds, load %8-%9)\n")
                 .arg(kTimeRatioTarget, 0, 'f', 1)
                 .arg(timeRatio, 0, 'f', 2)
                 .arg(timeOk ? QStringLiteral("met") : QStringLiteral("MISSED"))
                 .arg(kCpuRatioTarget, 0, 'f', 1)
                 .arg(cpuRatio, 0, 'f', 2)
                 .arg(cpuOk ? QStringLiteral("met") : QStringLiteral("MISSED"))
                 .arg(rounds.size())
                 .arg(*std::min_element(load.begin(), load.end()), 0, 'f', 1)
                 .arg(*std::max_element(load.begin(), load.end()), 0, 'f', 1)
          << Qt::endl;
    return timeOk && cpuOk;
}

// The libmodbus figures of the whole run.
void reportBaseline(const Figures &ours, const Figures &base)
{
    const double median = percentile(ours.elapsedMs, 0.5);
    const double baseMedian = percentile(base.elapsedMs, 0.5);
    const double cpu = ours.elapsedMs.empty() ? 0 : ours.cpuMs / double(ours.elapsedMs.size());
    const double baseCpu = base.elapsedMs.empty() ? 0 : base.cpuMs / double(base.elapsedMs.size());
    out() << QStringLiteral("  libmodbus exchanges %1, valid replies %2; elapsed median %3 ms, p95 %4 ms; cpu %5 ms per exchange\n")
                 .arg(base.elapsedMs.size())
                 .arg(base.valid)
                 .arg(baseMedian, 0, 'f', 3)
                 .arg(percentile(base.elapsedMs, 0.95), 0, 'f', 3)
                 .arg(baseCpu, 0, 'f', 3);
    if (baseMedian > 0 && baseCpu > 0)
        out() << QStringLiteral("  all       elapsed %1 x libmodbus, cpu %2 x libmodbus over every exchange\n")
                     .arg(median / baseMedian, 0, 'f', 2)
                     .arg(cpu / baseCpu, 0, 'f', 2);
}

// The instructions per exchange counted, and the goal judged where it applies (reads of 1
// register). False when the goal is missed.
bool judgeInstructions(const Case &c, double ours, double base, const QString &how)
{
    out() << QStringLiteral("  instructions per exchange (user space, %1): %2, libmodbus %3\n")
                 .arg(how)
                 .arg(std::llround(ours))
                 .arg(std::llround(base));
    if (c.registers != 1)
        return true;
    const bool met = ours <= kInstructionsTarget;
    out() << QStringLiteral("  goal      instructions <= %1 per exchange: %2 %3\n")
                 .arg(kInstructionsTarget, 0, 'f', 0)
                 .arg(std::llround(ours))
                 .arg(met ? QStringLiteral("met") : QStringLiteral("MISSED"));
    return met;
}

// The instructions of a callgrind dump file: its totals line.
double callgrindTotal(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith("totals:") || line.startsWith("summary:"))
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toDouble();
    }
    return -1;
}

// Counts the case under callgrind: this program again, one round of the case, each side's block
// of exchanges dumped on its own (see countUnderCallgrind). -1, -1 where it cannot.
std::pair<double, double> instructionsByCallgrind(const Case &c, int exchanges, const QString &devsim)
{
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    QTemporaryDir dir;
    if (valgrind.isEmpty() || !dir.isValid())
        return {-1, -1};
    const QString file = dir.filePath(QStringLiteral("callgrind.out"));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(valgrind, {QStringLiteral("--tool=callgrind"), QStringLiteral("--collect-atstart=no"),
                           QStringLiteral("--callgrind-out-file=") + file, QCoreApplication::applicationFilePath(),
                           QStringLiteral("--only"), c.name, QStringLiteral("--tcp-rounds"), QStringLiteral("1"),
                           QStringLiteral("--tcp-exchanges"), QString::number(exchanges), QStringLiteral("--devsim"), devsim});
    if (!child.waitForFinished(-1))
        return {-1, -1};
    const double ours = callgrindTotal(file + QStringLiteral(".1"));
    const double base = callgrindTotal(file + QStringLiteral(".2"));
    if (ours < 0 || base < 0)
        return {-1, -1};
    return {ours / exchanges, base / exchanges};
}

// Under callgrind (started with --collect-atstart=no): each side's block of exchanges counted
// alone, dumped in turn (.1 the program's, .2 libmodbus's). False when not under valgrind.
bool countUnderCallgrind(const Case &c, LibmodbusClient &baseline, int exchanges)
{
#ifdef VZ_CALLGRIND
    if (!RUNNING_ON_VALGRIND)
        return false;
    const QByteArray request = requestOf(c);
    const int16_t noBytes = replyBytes(c);
    CALLGRIND_TOGGLE_COLLECT;
    for (int i = 0; i < exchanges; ++i)
        vz::QueryModBus(request, noBytes);
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT("protocol_bench: the program's exchanges");
    CALLGRIND_TOGGLE_COLLECT;
    for (int i = 0; i < exchanges; ++i)
        baseline.readRegisters(1, 0, c.registers);
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT("protocol_bench: libmodbus's exchanges");
    out() << "  instructions per exchange: counted under callgrind (dumps 1 and 2)\n";
    return true;
#else
    (void)c;
    (void)baseline;
    (void)exchanges;
    return false;
#endif
}

// User-space instructions per exchange of the program (QueryModBus, the request packed before)
// and of libmodbus, each side a block of its own, after the timed rounds (counting never runs while they are timed). False when the
// goal is missed.
bool reportInstructions(const Case &c, LibmodbusClient &baseline, int exchanges, bool callgrind, const QString &devsim)
{
    if (countUnderCallgrind(c, baseline, exchanges))
        return true;
    const InstructionCounter counter;
    if (counter.valid()) {
        const QByteArray request = requestOf(c);
        const int16_t noBytes = replyBytes(c);
        const double ours = instructionsPerCall(counter, exchanges, [&] { vz::QueryModBus(request, noBytes); });
        const double base = instructionsPerCall(counter, exchanges, [&] { baseline.readRegisters(1, 0, c.registers); });
        return judgeInstructions(c, ours, base, QStringLiteral("performance counters"));
    }
    if (!callgrind) {
        out() << "  instructions per exchange: not counted (no performance counters for this process here; --callgrind "
                 "counts them under valgrind)\n";
        return true;
    }
    const auto [ours, base] = instructionsByCallgrind(c, std::min(exchanges, 3000), devsim);
    if (ours < 0) {
        out() << "  instructions per exchange: not counted (valgrind's callgrind did not run)\n";
        return true;
    }
    return judgeInstructions(c, ours, base, QStringLiteral("callgrind"));
}

// The libmodbus RTU figures of the same pty and the program's median against them.
bool reportSerialBaseline(const Figures &ours, const Figures &base)
{
    const double median = percentile(ours.elapsedMs, 0.5);
    const double baseMedian = percentile(base.elapsedMs, 0.5);
    out() << QStringLiteral("  libmodbus exchanges %1, valid replies %2; elapsed median %3 ms, p95 %4 ms\n")
                 .arg(base.elapsedMs.size())
                 .arg(base.valid)
                 .arg(baseMedian, 0, 'f', 3)
                 .arg(percentile(base.elapsedMs, 0.95), 0, 'f', 3);
    const bool complete = base.valid == int(base.elapsedMs.size()) && baseMedian > 0;
    return reportAgainstLibmodbus(QStringLiteral("elapsed"), complete ? median / baseMedian : 0, kSerialRatioTarget, complete);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("protocol_bench"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times register exchanges against the simulator."));
    parser.addHelpOption();
    const QCommandLineOption roundsOpt(QStringLiteral("rounds"), QStringLiteral("Exchanges per pty and HART case (default 40)."), QStringLiteral("N"), QStringLiteral("40"));
    const QCommandLineOption tcpRoundsOpt(QStringLiteral("tcp-rounds"), QStringLiteral("Rounds of each Modbus TCP case against libmodbus (default 9)."), QStringLiteral("N"), QStringLiteral("9"));
    const QCommandLineOption tcpExchangesOpt(QStringLiteral("tcp-exchanges"), QStringLiteral("Exchanges of each side in a Modbus TCP round (default 1000)."), QStringLiteral("N"), QStringLiteral("1000"));
    const QCommandLineOption onlyOpt(QStringLiteral("only"), QStringLiteral("Run only the cases whose name contains TEXT."), QStringLiteral("TEXT"));
    const QCommandLineOption eachOpt(QStringLiteral("each"), QStringLiteral("Also print every exchange's elapsed and processor time."));
    const QCommandLineOption simLogOpt(QStringLiteral("sim-log"), QStringLiteral("Let the simulator log every request and reply to FILE."), QStringLiteral("FILE"));
    const QCommandLineOption devsimOpt(QStringLiteral("devsim"), QStringLiteral("The simulator program (default: devsim beside this one)."), QStringLiteral("PATH"));
    const QCommandLineOption callgrindOpt(QStringLiteral("callgrind"), QStringLiteral("Count the Modbus TCP instructions per exchange under valgrind's callgrind where the performance counters cannot."));
    const QCommandLineOption shortOpt = vz::bench::shortOption();
    parser.addOptions({roundsOpt, tcpRoundsOpt, tcpExchangesOpt, onlyOpt, eachOpt, simLogOpt, devsimOpt, callgrindOpt, shortOpt});
    parser.process(app);

    const bool shortMode = parser.isSet(shortOpt);
    const int rounds = shortMode ? 3 : std::max(1, parser.value(roundsOpt).toInt());
    const int tcpRounds = shortMode ? 1 : std::max(1, parser.value(tcpRoundsOpt).toInt());
    const int tcpExchanges = shortMode ? 50 : std::max(1, parser.value(tcpExchangesOpt).toInt());
    const QString only = parser.value(onlyOpt);
    g_each = parser.isSet(eachOpt);
    const bool callgrind = parser.isSet(callgrindOpt);
    auto wanted = [&](const Case &c) { return only.isEmpty() || c.name.contains(only); };
    const QStringList simLog = parser.isSet(simLogOpt) ? QStringList{QStringLiteral("--log"), parser.value(simLogOpt)} : QStringList();
    const QString devsim = parser.isSet(devsimOpt) ? parser.value(devsimOpt)
                                                   : vz::bench::defaultDevsimPath();
    if (!QFileInfo(devsim).isExecutable()) {
        QTextStream(stderr) << "protocol_bench: no simulator at " << devsim << " (give --devsim PATH)" << Qt::endl;
        return 2;
    }

    out() << "protocol_bench: QueryModBus against devsim, " << rounds << " exchanges per pty and HART case, Modbus TCP "
          << tcpRounds << " rounds of " << tcpExchanges << " (" << loadText() << ")" << Qt::endl;
    out() << "serial and HART: after a request that got no reply the line is kept quiet until " << vz::kUnansweredReplyWaits
          << " x a pass's wait after its last send (a reply up to 4 x the wait is never taken for the next request); "
             "the no-reply case counts it\n"
          << Qt::endl;
    bool allMet = true;

    // Loopback Modbus TCP.
    {
        Devsim sim(devsim, QStringList{QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--model"), QStringLiteral("0")} + simLog);
        const QString where = sim.announced(QStringLiteral("tcp"));
        if (where.isEmpty()) {
            QTextStream(stderr) << "protocol_bench: devsim did not start TCP" << Qt::endl;
            return 1;
        }
        resetConnected(2);
        const TcpLine line(where);
        LibmodbusClient baseline;
        const bool withBaseline = LibmodbusClient::available() && baseline.connectTo(where);
        if (!LibmodbusClient::available())
            out() << "libmodbus baseline missing: protocol_bench was built without libmodbus (Debian libmodbus-dev)\n" << Qt::endl;
        else if (!withBaseline)
            out() << "libmodbus baseline missing: " << baseline.errorText() << "\n" << Qt::endl;
        for (int registers : {1, 100}) {
            const Case c{QStringLiteral("Modbus TCP, loopback, read of %1 register(s)").arg(registers), 2, 0, registers, false,
                         tcpExchanges};
            if (!wanted(c))
                continue;
            if (withBaseline) {
                Figures ours;
                Figures base;
                std::vector<Round> each;
                for (int round = 0; round < tcpRounds; ++round) {
                    const double load = loadAverage();
                    const auto [o, b] = runAlternating(c, baseline, round % 2 == 1);
                    each.push_back(roundOf(o, b, load));
                    append(ours, o);
                    append(base, b);
                }
                allMet = report(c, ours, {}) && allMet;
                reportBaseline(ours, base);
                allMet = reportInstructions(c, baseline, tcpExchanges, callgrind, devsim) && allMet;
                allMet = reportRounds(each) && allMet;
            } else {
                allMet = report(c, run(c), {}) && allMet;
            }
        }
    }

    // A pty at 9600 and 19200 baud, the simulator emulating the wire time.
    for (int baud : {9600, 19200}) {
        Devsim sim(devsim, QStringList{QStringLiteral("--pty"), QStringLiteral("--baud"), QString::number(baud),
                                       QStringLiteral("--model"), QStringLiteral("0"), QStringLiteral("--programming")}
                               + simLog);
        const QString path = sim.announced(QStringLiteral("serial"));
        if (path.isEmpty()) {
            QTextStream(stderr) << "protocol_bench: devsim did not open a pty" << Qt::endl;
            return 1;
        }
        const QString settings = QStringLiteral("%1,N,8,1").arg(baud);
        resetConnected(0);
        // libmodbus opens the line first: the program's port locks it against later opens. Both
        // stay open; only one talks at a time.
        LibmodbusClient serialBase;
        const bool withSerialBase = LibmodbusClient::available() && serialBase.openSerial(path, baud);
        if (withSerialBase)
            serialBase.setReplyTimeoutMs(1000);
        else if (LibmodbusClient::available())
            out() << "libmodbus baseline missing on the pty: " << serialBase.errorText() << "\n" << Qt::endl;
        const SerialLine line(path, settings);
        if (!line.isOpen()) {
            QTextStream(stderr) << "protocol_bench: cannot open " << path << ": " << line.errorText() << Qt::endl;
            return 1;
        }
        for (int registers : {1, 100}) {
            const Case c{QStringLiteral("pty at %1 baud, read of %2 register(s)").arg(baud).arg(registers), 0, baud, registers, false, rounds};
            if (!wanted(c))
                continue;
            if (withSerialBase) {
                const auto [ours, base] = runAlternating(c, serialBase);
                allMet = report(c, ours, settings, true) && allMet;
                allMet = reportSerialBaseline(ours, base) && allMet;
            } else {
                allMet = report(c, run(c), settings) && allMet;
            }
        }
        const Case silent{QStringLiteral("pty at %1 baud, read of 1 register, no reply").arg(baud), 0, baud, 1, true, 3};
        if (wanted(silent))
            allMet = report(silent, run(silent), settings) && allMet;
        if (baud == 9600) {
            // A request that takes longer on the line than the reply time-out.
            const Case record{QStringLiteral("pty at %1 baud, programming record of %2 bytes").arg(baud).arg(kRecordBytes),
                              0, baud, 0, false, std::max(1, rounds / 4), true, 1.05};
            if (wanted(record))
                allMet = report(record, run(record), settings) && allMet;
        }
    }

    // HART on a pty at 1200 baud, the speed of a HART modem; 100 registers take longer on the
    // line than the reply time-out.
    for (const Case &c : {Case{QStringLiteral("HART on a pty at 1200 baud, read of 1 register"), 4, 1200, 1, false, std::max(1, rounds / 4)},
                          Case{QStringLiteral("HART on a pty at 1200 baud, read of 100 registers"), 4, 1200, 100, false,
                               std::max(1, rounds / 10), false, 1.05}}) {
        if (wanted(c)) {
            Devsim sim(devsim, QStringList{QStringLiteral("--pty"), QStringLiteral("--hart"), QStringLiteral("--baud"),
                                           QStringLiteral("1200"), QStringLiteral("--model"), QStringLiteral("0")} + simLog);
            const QString path = sim.announced(QStringLiteral("serial"));
            if (path.isEmpty()) {
                QTextStream(stderr) << "protocol_bench: devsim did not open a pty" << Qt::endl;
                return 1;
            }
            const QString settings = QStringLiteral("1200,O,8,1");
            resetConnected(4);
            vz::shell().glDeviceID = 1;
            const SerialLine line(path, settings);
            if (!line.isOpen()) {
                QTextStream(stderr) << "protocol_bench: cannot open " << path << ": " << line.errorText() << Qt::endl;
                return 1;
            }
            allMet = report(c, run(c), settings) && allMet;
        }
    }

    out() << (shortMode ? (vz::bench::anyWorkFailed() ? "some work FAILED" : "every case done (short mode: speed not judged)")
              : allMet  ? "all targets met"
                        : "some targets MISSED")
          << Qt::endl;
    return vz::bench::exitCode(shortMode, allMet ? 0 : 1);
}
