/*
 * Connects the master side of a pseudo-terminal to the simulator. readMaster feeds incoming bytes
 * to m_channel, whose replies go through writeMaster into m_out, and flushOut writes them as far
 * as the terminal accepts them. The read notifier is normally on and pauses after an error; the
 * write notifier is on only while output is waiting.
 */
#include "ptyfrontend.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace vz::sim {

PtyFrontEnd::PtyFrontEnd(Simulator &sim, QObject *parent)
    : PtyFrontEnd(sim, SerialProtocol::Rtu, parent)
{
}

PtyFrontEnd::PtyFrontEnd(Simulator &sim, SerialProtocol protocol, QObject *parent)
    : QObject(parent)
    , m_sim(sim)
    , m_channel(sim, protocol == SerialProtocol::Hart ? QStringLiteral("pty-hart") : QStringLiteral("pty"),
                &sim.serialShapes(protocol))
{
    // After a read error the notifier rests a moment instead of firing in a loop.
    m_rearm.setSingleShot(true);
    m_rearm.setInterval(100);
    connect(&m_rearm, &QTimer::timeout, this, [this] {
        if (m_readable)
            m_readable->setEnabled(true);
    });
}

PtyFrontEnd::~PtyFrontEnd()
{
    close();
}

bool PtyFrontEnd::open(QString *error, const QString &linkPath)
{
    close();
    if (!m_pty.open(error, linkPath))
        return false;
    m_readable = std::make_unique<QSocketNotifier>(m_pty.master, QSocketNotifier::Read);
    connect(m_readable.get(), &QSocketNotifier::activated, this, &PtyFrontEnd::readMaster);
    m_writable = std::make_unique<QSocketNotifier>(m_pty.master, QSocketNotifier::Write);
    // A descriptor with room to write would fire this notifier without end, so it stays off until
    // flushOut is held up.
    m_writable->setEnabled(false);
    connect(m_writable.get(), &QSocketNotifier::activated, this, &PtyFrontEnd::flushOut);
    return true;
}

void PtyFrontEnd::close()
{
    // The notifiers watch the descriptor, so they go before it is closed.
    m_readable.reset();
    m_writable.reset();
    m_rearm.stop();
    m_out.clear();
    m_pty.close();
}

void PtyFrontEnd::readMaster()
{
    QByteArray in;
    // A failed read does not return early: bytes already in the buffer are still handled below.
    if (!ReadAvailable(m_pty.master, in)) {
        m_readable->setEnabled(false);
        m_rearm.start();
    }
    if (!in.isEmpty() && m_lineSpeed != 0) {
        const int speed = programSpeed();
        // A speed of 0 on either side skips the comparison. With the line at 9600 and the program
        // at 19200, the bytes are logged as discarded and never reach the channel.
        if (speed != 0 && speed != m_lineSpeed) {
            m_sim.logDiscarded(QStringLiteral("pty"), in);
            return;
        }
    }
    if (!in.isEmpty())
        m_channel.feed(in, [this](const QByteArray &reply) { writeMaster(reply); });
}

bool PtyFrontEnd::isBusy() const
{
    return !m_channel.isIdle() || !m_out.isEmpty() || UnreadBytes(m_pty.master) > 0;
}

int PtyFrontEnd::programSpeed() const
{
    return TerminalSpeed(m_pty.master);
}

void PtyFrontEnd::writeMaster(const QByteArray &bytes)
{
    if (m_pty.master < 0)
        return;
    m_out += bytes;
    flushOut();
}

void PtyFrontEnd::flushOut()
{
    while (!m_out.isEmpty()) {
        const ssize_t n = ::write(m_pty.master, m_out.constData(), static_cast<size_t>(m_out.size()));
        if (n > 0) {
            // A write may take only part of the data, so just the written part is removed and the
            // loop tries the rest.
            m_out.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The terminal is full. The remaining bytes stay queued in order, and the notifier calls
        // flushOut again once there is room.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            m_writable->setEnabled(true);
            return;
        }
        m_out.clear(); // the line is gone; a real device would talk into the void too
    }
    if (m_writable)
        m_writable->setEnabled(false);
}

} // namespace vz::sim
