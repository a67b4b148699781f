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
    auto fail = [&](const QString &what) {
        if (error)
            *error = what;
        close();
        return false;
    };
    close();

    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
        return fail(QStringLiteral("openpty failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    m_slavePath = QString::fromLocal8Bit(name);

    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);

    termios tio{};
    if (::tcgetattr(m_slave, &tio) != 0)
        return fail(QStringLiteral("tcgetattr on %1 failed: %2").arg(m_slavePath, QString::fromLocal8Bit(std::strerror(errno))));
    ::cfmakeraw(&tio);
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    ::tcsetattr(m_slave, TCSANOW, &tio);

    if (!linkPath.isEmpty()) {
        const QFileInfo existing(linkPath);
        if (existing.isSymLink()) {
            ::unlink(QFile::encodeName(linkPath).constData());
        } else if (existing.exists()) {
            return fail(QStringLiteral("%1 exists and is not a symlink; not replacing it").arg(linkPath));
        }
        if (::symlink(QFile::encodeName(m_slavePath).constData(), QFile::encodeName(linkPath).constData()) != 0)
            return fail(QStringLiteral("cannot make symlink %1: %2").arg(linkPath, QString::fromLocal8Bit(std::strerror(errno))));
        m_linkPath = linkPath;
    }

    m_readable = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
    connect(m_readable.get(), &QSocketNotifier::activated, this, &PtyFrontEnd::readMaster);
    m_writable = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Write);
    m_writable->setEnabled(false);
    connect(m_writable.get(), &QSocketNotifier::activated, this, &PtyFrontEnd::flushOut);
    return true;
}

void PtyFrontEnd::close()
{
    m_readable.reset();
    m_writable.reset();
    m_rearm.stop();
    m_out.clear();
    if (!m_linkPath.isEmpty()) {
        // Only our own link: someone may have replaced it meanwhile.
        if (QFileInfo(m_linkPath).symLinkTarget() == m_slavePath)
            ::unlink(QFile::encodeName(m_linkPath).constData());
        m_linkPath.clear();
    }
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = m_slave = -1;
    m_slavePath.clear();
}

void PtyFrontEnd::readMaster()
{
    QByteArray in;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0) {
            in.append(buf, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            m_readable->setEnabled(false);
            m_rearm.start();
        }
        break;
    }
    if (!in.isEmpty())
        m_channel.feed(in, [this](const QByteArray &reply) { writeMaster(reply); });
}

void PtyFrontEnd::writeMaster(const QByteArray &bytes)
{
    if (m_master < 0)
        return;
    m_out += bytes;
    flushOut();
}

void PtyFrontEnd::flushOut()
{
    while (!m_out.isEmpty()) {
        const ssize_t n = ::write(m_master, m_out.constData(), static_cast<size_t>(m_out.size()));
        if (n > 0) {
            m_out.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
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
