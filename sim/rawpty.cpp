#include "rawpty.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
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
        const QFileInfo existing(link);
        if (existing.isSymLink())
            ::unlink(QFile::encodeName(link).constData());
        else if (existing.exists())
            return fail(QStringLiteral("%1 exists and is not a symlink; not replacing it").arg(link));
        if (::symlink(QFile::encodeName(slavePath).constData(), QFile::encodeName(link).constData()) != 0)
            return fail(QStringLiteral("cannot make symlink %1: %2").arg(link, lastError()));
        linkPath = link;
    }
    return true;
}

void RawPty::close()
{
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

} // namespace vz::sim
