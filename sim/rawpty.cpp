/*
 * Makes and tears down the pseudo-terminal pair behind a serial front end, and gives helpers that
 * work on a bare descriptor or buffer. open() begins with close() and each failure in it ends
 * there too, so a RawPty holds a full pair or nothing. The helpers keep no state: ReadAvailable()
 * appends to a buffer of the caller's, and TakeCommandLines() can then cut finished lines from its
 * front.
 */
#include "rawpty.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace vz::sim {

namespace {
QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}
} // namespace

bool RawPty::open(QString *error, const QString &link)
{
    // Callers build the message before the call, so errno and slavePath still describe the failed
    // step; close() then resets them.
    auto fail = [&](const QString &what) {
        if (error)
            *error = what;
        close();
        return false;
    };
    close();

    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return fail(QStringLiteral("openpty failed: %1").arg(lastError()));
    slavePath = QString::fromLocal8Bit(name);

    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    termios tio{};
    if (::tcgetattr(slave, &tio) != 0)
        return fail(QStringLiteral("tcgetattr on %1 failed: %2").arg(slavePath, lastError()));
    ::cfmakeraw(&tio);
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    ::tcsetattr(slave, TCSANOW, &tio);

    if (!link.isEmpty()) {
        // exists() follows links and calls a dangling one absent, so the link itself is tested
        // first.
        const QFileInfo existing(link);
        if (existing.isSymLink())
            ::unlink(QFile::encodeName(link).constData());
        else if (existing.exists())
            return fail(QStringLiteral("%1 exists and is not a symlink; not replacing it").arg(link));
        if (::symlink(QFile::encodeName(slavePath).constData(), QFile::encodeName(link).constData()) != 0)
            return fail(QStringLiteral("cannot make symlink %1: %2").arg(link, lastError()));
        // Set only once the link is made, so that close() after a failure leaves a foreign file
        // alone.
        linkPath = link;
    }
    return true;
}

void RawPty::close()
{
    // The link goes first, because the comparison needs slavePath, which is cleared below.
    if (!linkPath.isEmpty()) {
        // Only our own link: someone may have replaced it meanwhile.
        if (QFileInfo(linkPath).symLinkTarget() == slavePath)
            ::unlink(QFile::encodeName(linkPath).constData());
        linkPath.clear();
    }
    if (master >= 0)
        ::close(master);
    if (slave >= 0)
        ::close(slave);
    master = slave = -1;
    slavePath.clear();
}

int TerminalSpeed(int fd, PtySpeed which)
{
    termios settings{};
    if (fd < 0 || ::tcgetattr(fd, &settings) != 0)
        return 0;
    switch (which == PtySpeed::Input ? ::cfgetispeed(&settings) : ::cfgetospeed(&settings)) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
    }
}

int UnreadBytes(int fd)
{
    int n = 0;
    return fd >= 0 && ::ioctl(fd, FIONREAD, &n) == 0 ? n : 0;
}

bool ReadAvailable(int fd, QByteArray &into)
{
    char buf[4096];
    for (;;) {
        // Only a read without data ends the loop. On Linux a master whose slave side is closed
        // everywhere fails with EIO, which returns false.
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            into.append(buf, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n == 0 || errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

QStringList TakeCommandLines(QByteArray &buffer)
{
    QStringList lines;
    qsizetype end;
    // The LF of a CR LF pair stays at the front of the next line and is removed there: "A\r\nB\rC"
    // gives A and B and leaves C.
    while ((end = buffer.indexOf('\r')) >= 0) {
        const QString line = QString::fromLatin1(buffer.left(end)).remove(QLatin1Char('\n')).trimmed();
        buffer.remove(0, end + 1);
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

} // namespace vz::sim
