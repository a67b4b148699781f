#pragma once

// What the bench programs share: their output stream, the processor time spent so far, a
// percentile of measured figures, devsim as a child process, and the program's line to it.

#include "platform/ports/CommPort.h"
#include "platform/ports/NetSocket.h"

#include <QCommandLineOption>
#include <QHash>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <vector>

namespace vz::bench {

// Standard output.
QTextStream& out();

// The short mode (--short) every bench has: each case once, in a few seconds, as CI's normal part
// runs it (ctest label "bench"). It judges no speed, CI's machine being busy with other work; its
// exit code says only whether the bench did its work: every case run, every write, read and
// exchange of the program complete. A full run judges its goals as before.
QCommandLineOption shortOption();
// Notes that the bench could not do a case's work (a write that failed, a reply missing, a case
// that could not run), printing "FAILED: <what>" at once.
void workFailed(const QString& what);
bool anyWorkFailed();
// The exit code: when work failed, 1 (a full run's own code if that is not 0); otherwise 0 in
// the short mode, and `judged` (the goals' verdict) in a full run.
int exitCode(bool shortMode, int judged);

// Processor time of this process so far (user + system, all threads), in microseconds.
qint64 cpuMicroseconds();

// The value at share p (0 to 1) of the sorted figures, nearest rank; 0 for none.
double percentile(std::vector<double> v, double p);

// Prints the target line of a figure measured against libmodbus ("  target    <what> <= T x
// libmodbus: R x met"), or that it was not checked when the baseline did not complete; returns
// whether the target was met.
bool reportAgainstLibmodbus(const QString& what, double ratio, double target, bool baselineComplete);

// The machine's load average over the last minute, as /proc/loadavg gives it; -1 when unknown.
double loadAverage();
// The highest load average of an idle machine: processor-time goals are judged only at or below
// it (another program's load takes the caches and cores the measured one would have had).
inline constexpr double kIdleLoad = 1.5;

// The devsim beside the bench program.
QString defaultDevsimPath();

// devsim as a child process, announcing where it serves; ended when this goes.
class Devsim {
public:
    Devsim(const QString& program, const QStringList& args);
    ~Devsim();
    Devsim(const Devsim&) = delete;
    Devsim& operator=(const Devsim&) = delete;

    // The value of the "key: value" line devsim prints once it serves; empty when it stops
    // or prints none within 5 s.
    QString announced(const QString& key);

private:
    QProcess process_;
};

// Counts the paint events of one window and its children while installed on the application
// (QCoreApplication::installEventFilter): shows that a bench measures the window with its
// painting, and how much of it is painted.
// Paint events of another window that has this one as its parent (the tank view over the main
// window) are left out once that window is given to leaveOut().
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QObject* window) : window_(window) {}
    int count = 0;
    // Paint events per widget ("class name" or "class name objectName"), for --paints.
    QHash<QString, int> byWidget;

    void leaveOut(QObject* window) { leftOut_ = window; }
    // The widgets painted most, "name count" each, most first.
    QStringList most(int n) const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QObject* window_;
    QObject* leftOut_ = nullptr;
};

// The core and shell state, fresh, of a program connected over `commType` (0 direct serial,
// 2 Modbus TCP, 4 HART) with a 100 ms reply time-out.
void resetConnected(uint8_t commType);

// The program's serial line on the pty devsim made, opened with the port settings and the
// core's line while this lives; taken out of the core and closed when it goes.
class SerialLine {
public:
    SerialLine(const QString& path, const QString& settings);
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    bool isOpen() const { return open_; }
    QString errorText() const { return port_.lastErrorText(); }

private:
    CommPort port_;
    bool open_ = false;
};

// The program's Modbus TCP line to devsim at the address it announced ("127.0.0.1:PORT"),
// given up to 3 s to connect; the core's line while this lives, closed when it goes.
class TcpLine {
public:
    explicit TcpLine(const QString& announced);
    ~TcpLine();
    TcpLine(const TcpLine&) = delete;
    TcpLine& operator=(const TcpLine&) = delete;

private:
    NetSocket socket_;
};

}  // namespace vz::bench
