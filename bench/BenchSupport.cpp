/*
 * Runs the surroundings of a bench: starts devsim and reads from its output where it serves, puts
 * a serial or TCP line to it into the core, and turns measured figures and failures into printed
 * lines and an exit code. A bench calls resetConnected() before it makes its line, since the line
 * is entered in the core state that the reset renews. Failures collect in one process-wide flag,
 * which exitCode() reads at the end.
 */
#include "BenchSupport.h"

#include "core/CoreState.h"
#include "core/ShellState.h"
#include "platform/system/Waiter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>

#include <algorithm>
#include <ctime>

namespace vz::bench {

QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

namespace {
// Set by workFailed() and not cleared here, so one failed case marks the whole run.
bool g_workFailed = false;
}  // namespace

QCommandLineOption shortOption()
{
    return QCommandLineOption(QStringLiteral("short"),
                              QStringLiteral("Each case once, in a few seconds; judges no speed, only that the work was done (CI)."));
}

void workFailed(const QString& what)
{
    g_workFailed = true;
    out() << "FAILED: " << what << Qt::endl;
}

bool anyWorkFailed()
{
    return g_workFailed;
}

int exitCode(bool shortMode, int judged)
{
    // With work failed and judged 3, a full run returns 3 and a short one 1; with judged 0 both
    // return 1.
    if (g_workFailed)
        return shortMode || judged == 0 ? 1 : judged;
    return shortMode ? 0 : judged;
}

qint64 cpuMicroseconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    // The seconds are widened before the multiplication; 2 s and 345678901 ns give 2345678, the
    // rest below a microsecond being cut off.
    return qint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

bool reportAgainstLibmodbus(const QString& what, double ratio, double target, bool baselineComplete)
{
    // Without a baseline the ratio means nothing and is not looked at; the caller gets false, the
    // same as for a missed target.
    if (!baselineComplete) {
        out() << "  target    not checked: the libmodbus baseline did not complete\n" << Qt::endl;
        return false;
    }
    const bool met = ratio <= target;
    out() << QStringLiteral("  target    %1 <= %2 x libmodbus: %3 x %4\n")
                 .arg(what)
                 .arg(target, 0, 'f', 2)
                 .arg(ratio, 0, 'f', 3)
                 .arg(met ? QStringLiteral("met") : QStringLiteral("MISSED"))
          << Qt::endl;
    return met;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // Adding 0.5 before the cut rounds to the nearest index: for ten figures p = 0.5 gives 5.0,
    // the sixth figure, and p = 1 gives 9.5, cut to 9, the last. v is a copy, so the caller's
    // order stays.
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const double load = QString::fromLatin1(file.readLine()).section(QLatin1Char(' '), 0, 0).toDouble(&ok);
    return ok ? load : -1;
}

QString defaultDevsimPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/devsim");
}

Devsim::Devsim(const QString& program, const QStringList& args)
{
    // devsim's errors go straight to the bench's own error stream, while its standard output stays
    // in the pipe that announced() reads.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(program, args);
}

Devsim::~Devsim()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        // Asked to end first, and killed only after 3 s; the last wait lets a killed process be
        // collected before process_ is destroyed.
        if (!process_.waitForFinished(3000))
            process_.kill();
        process_.waitForFinished(1000);
    }
}

QString Devsim::announced(const QString& key)
{
    const QString prefix = key + QStringLiteral(": ");
    QString found;
    waitUntil(
        5000,
        [&] {
            // Takes whole lines only; an unfinished one stays in the buffer for the next wake.
            // Lines read are gone, so a key passed over while looking for another is not found by
            // a later call. For key "pty", "pty: /dev/pts/4" gives "/dev/pts/4".
            while (process_.canReadLine()) {
                const QString line = QString::fromLocal8Bit(process_.readLine()).trimmed();
                if (line.startsWith(prefix))
                    found = line.mid(prefix.size());
            }
            // An ended process also stops the wait, as no further line can come; found is then
            // empty.
            return !found.isEmpty() || process_.state() == QProcess::NotRunning;
        },
        {WakeOn(&process_, &QProcess::readyReadStandardOutput), WakeOn(&process_, &QProcess::finished)});
    return found;
}

bool PaintCounter::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::Paint)
        return false;
    // Climbs from the painted object to its ancestors. A left-out window that has window_ as its
    // parent is met before window_, so its paints and its children's drop out uncounted.
    for (QObject* o = watched; o; o = o->parent()) {
        if (o == leftOut_)
            return false;
        if (o == window_) {
            ++count;
            QString name = QString::fromLatin1(watched->metaObject()->className());
            if (!watched->objectName().isEmpty())
                name += QLatin1Char(' ') + watched->objectName();
            ++byWidget[name];
            break;
        }
    }
    // False lets the event go on to its widget; counting must not stop the painting.
    return false;
}

QStringList PaintCounter::most(int n) const
{
    std::vector<std::pair<int, QString>> all;
    for (auto it = byWidget.cbegin(); it != byWidget.cend(); ++it)
        all.emplace_back(it.value(), it.key());
    // Sorted by count alone, so widgets with equal counts come in no fixed order.
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList list;
    for (size_t i = 0; i < all.size() && int(i) < n; ++i)
        list << all[i].second + QLatin1Char(' ') + QString::number(all[i].first);
    return list;
}

void resetConnected(uint8_t commType)
{
    // Reset first, so that the values below are set on the fresh state.
    CoreState::reset();
    shell().gbyCommType = commType;
    shell().connected = true;
    core().glReplyTimeout = 100;
}

SerialLine::SerialLine(const QString& path, const QString& settings)
{
    port_.setPortName(path);
    port_.setSettings(settings);
    open_ = port_.open();
    // Only an opened port reaches the core; after a failure its pointer stays as it was, and
    // isOpen() tells the bench.
    if (open_)
        core().MSComm1 = &port_;
}

SerialLine::~SerialLine()
{
    // Cleared only while it still points here, so a line put in later by someone else is kept.
    if (core().MSComm1 == &port_)
        core().MSComm1 = nullptr;
    port_.close();
}

TcpLine::TcpLine(const QString& announced)
{
    socket_.setRemoteHost(QStringLiteral("127.0.0.1"));
    socket_.setRemotePort(quint16(announced.section(QLatin1Char(':'), 1).toUInt()));
    socket_.connectToPeer();
    waitUntil(3000, [&] { return socket_.state() == NetSocket::Connected; }, {WakeOn(&socket_, &NetSocket::connected)});
    core().Winsock1 = &socket_;
}

TcpLine::~TcpLine()
{
    if (core().Winsock1 == &socket_)
        core().Winsock1 = nullptr;
    socket_.close();
}

}  // namespace vz::bench
