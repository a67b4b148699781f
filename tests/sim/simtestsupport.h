#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

#include <ostream>

// Readable values in test failure messages.
void PrintTo(const QString &text, std::ostream *os);
void PrintTo(const QByteArray &bytes, std::ostream *os);

namespace vz::sim {
class InProcessFrontEnd;
class SimUnit;
}

namespace vz::sim::test {

// "01 03 00 00" -> bytes. Aborts the test program on malformed text (a typo in a test).
QByteArray bytes(const char *hexText);
// RTU frame: the hex bytes (unit + PDU) followed by their CRC.
QByteArray rtu(const char *hexText);

// The values of a read of `count` registers from `first`, straight from the unit; a reply of
// another size fails the test.
QVector<quint16> readRegisters(SimUnit &unit, quint16 first, quint16 count);

// Sends the request on the in-process line after dropping what it held, and gives what came
// back once `expect` bytes are there (or 3 s passed) and a short quiet time showed no more.
QByteArray transactOn(InProcessFrontEnd &line, const QByteArray &request, qsizetype expect);

// Runs the event loop until `done` holds or `timeoutMs` passes; returns done().
bool waitUntil(const std::function<bool()> &done, int timeoutMs);
// Runs the event loop for `ms` (to show that something does NOT happen).
void spin(int ms);

struct ProcessResult {
    bool started = false;
    bool finished = false; // false: killed at the time-out
    int exitCode = -1;
    QString out;
    QString err;
};
// Runs a program to its end while the event loop keeps serving the simulator.
ProcessResult runProcess(const QString &program, const QStringList &args, int timeoutMs = 5000);

} // namespace vz::sim::test
