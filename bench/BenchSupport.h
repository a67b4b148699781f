#pragma once

// What the bench programs share: their output stream, the processor time spent so far, a
// percentile of measured figures, and devsim as a child process.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <vector>

namespace vz::bench {

// Standard output.
QTextStream& out();

// Processor time of this process so far (getrusage, user + system), in microseconds.
qint64 cpuMicroseconds();

// The value at share p (0 to 1) of the sorted figures, nearest rank; 0 for none.
double percentile(std::vector<double> v, double p);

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

}  // namespace vz::bench
