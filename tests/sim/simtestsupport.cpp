/*
 * Glue between GoogleTest and a simulator that lives on the Qt event loop. Hex text becomes byte
 * arrays or CRC-closed frames, which go to a unit by direct call or over an in-process line.
 * Waiting always means running a local event loop, so timers and signals are still served, and a
 * QCoreApplication must exist first.
 */
#include "simtestsupport.h"

#include "crc16.h"
#include "inprocessfrontend.h"
#include "pdu.h"
#include "simunit.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

// GoogleTest finds PrintTo by the namespace of the argument's type; the Qt types are global, so
// these overloads must be too.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    *os << '[' << vz::sim::hex(bytes).toStdString() << ']';
}

namespace vz::sim::test {

QByteArray bytes(const char *hexText)
{
    const auto parsed = fromHex(QString::fromLatin1(hexText));
    if (!parsed) {
        std::fprintf(stderr, "bad hex in test: %s\n", hexText);
        std::abort();
    }
    return *parsed;
}

QByteArray rtu(const char *hexText)
{
    QByteArray frame = bytes(hexText);
    appendCrc(frame);
    return frame;
}

QVector<quint16> readRegisters(SimUnit &unit, quint16 first, quint16 count)
{
    const QByteArray reply = unit.process(readRequestPdu(first, count)).pdu();
    EXPECT_EQ(reply.size(), 2 + 2 * count) << "read of " << count << " from " << first;
    QVector<quint16> values;
    // Registers start after two header bytes, so for count 2 they sit at offsets 2 and 4 of a
    // 6-byte reply. A shorter reply gives fewer values instead of a read past its end.
    for (int k = 0; k < count && 2 + 2 * k + 1 < reply.size(); ++k)
        values.append(wordAt(reply, 2 + 2 * k));
    return values;
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    deadline.start(timeoutMs);
    check.start(2);
    loop.exec();
    return done();
}

QByteArray transactOn(InProcessFrontEnd &line, const QByteArray &request, qsizetype expect)
{
    line.takeReceived();
    line.send(request);
    waitUntil([&] { return line.bytesAvailable() >= expect; }, 3000);
    // With `expect` 0 the wait above returns at once, so this longer spin alone shows that no
    // reply comes.
    spin(expect > 0 ? 20 : 80);
    return line.takeReceived();
}

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

ProcessResult runProcess(const QString &program, const QStringList &args, int timeoutMs)
{
    ProcessResult result;
    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // A program that fails to start never emits finished; without this the loop would run to the
    // time-out.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    process.start(program, args);
    loop.exec();
    result.started = process.error() != QProcess::FailedToStart;
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
    } else {
        // A crash also leaves `finished` false, with `started` true.
        result.finished = result.started && process.exitStatus() == QProcess::NormalExit;
        result.exitCode = process.exitCode();
    }
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

} // namespace vz::sim::test
