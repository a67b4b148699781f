#pragma once

// devsim as a child process of a benchmark, announcing where it serves; ended when it goes.

#include "platform/Waiter.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace vz::bench {

class DevsimProcess {
public:
    DevsimProcess(const QString& program, const QStringList& args)
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(program, args);
    }
    ~DevsimProcess()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(3000))
                process_.kill();
            process_.waitForFinished(1000);
        }
    }
    DevsimProcess(const DevsimProcess&) = delete;
    DevsimProcess& operator=(const DevsimProcess&) = delete;

    // The value of the "key: value" line devsim prints once it serves; empty when it ended or
    // said nothing of the kind within 5 s.
    QString announced(const QString& key)
    {
        const QString prefix = key + QStringLiteral(": ");
        QString found;
        vz::waitUntil(
            5000,
            [&] {
                while (process_.canReadLine()) {
                    const QString line = QString::fromLocal8Bit(process_.readLine()).trimmed();
                    if (line.startsWith(prefix))
                        found = line.mid(prefix.size());
                }
                return !found.isEmpty() || process_.state() == QProcess::NotRunning;
            },
            {vz::WakeOn(&process_, &QProcess::readyReadStandardOutput), vz::WakeOn(&process_, &QProcess::finished)});
        return found;
    }

private:
    QProcess process_;
};

}  // namespace vz::bench
