#include "BenchSupport.h"

#include "platform/Waiter.h"

#include <QCoreApplication>

#include <algorithm>
#include <sys/resource.h>

namespace vz::bench {

QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

qint64 cpuMicroseconds()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return qint64(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000000 + u.ru_utime.tv_usec + u.ru_stime.tv_usec;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

QString defaultDevsimPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/devsim");
}

Devsim::Devsim(const QString& program, const QStringList& args)
{
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(program, args);
}

Devsim::~Devsim()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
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
            while (process_.canReadLine()) {
                const QString line = QString::fromLocal8Bit(process_.readLine()).trimmed();
                if (line.startsWith(prefix))
                    found = line.mid(prefix.size());
            }
            return !found.isEmpty() || process_.state() == QProcess::NotRunning;
        },
        {WakeOn(&process_, &QProcess::readyReadStandardOutput), WakeOn(&process_, &QProcess::finished)});
    return found;
}

}  // namespace vz::bench
