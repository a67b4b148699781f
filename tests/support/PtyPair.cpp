/*
 * Opens a pseudo-terminal and carries bytes over its master end, signalling when some can be read.
 * Both transfer loops depend on the master being non-blocking, and both stop once closeMaster()
 * has set it to -1.
 */
#include "PtyPair.h"

#include <QSocketNotifier>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace vz::test {

PtyPair::PtyPair()
{
    char name[PATH_MAX] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        master_ = slave_ = -1;
        return;
    }
    slaveName_ = QString::fromLocal8Bit(name);
    // Raw on both sides until the port sets its own mode: no echo, no line editing.
    termios raw{};
    ::tcgetattr(slave_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave_, TCSANOW, &raw);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    // Built only after openpty succeeded, so a failed pair has no notifier and isValid() is false.
    notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &PtyPair::masterReadable);
}

PtyPair::~PtyPair()
{
    closeMaster();
    if (slave_ >= 0)
        ::close(slave_);
}

bool PtyPair::writeMaster(const QByteArray& data)
{
    qsizetype done = 0;
    while (master_ >= 0 && done < data.size()) {
        const ssize_t n = ::write(master_, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A full pty buffer ends the write here with false, though earlier rounds may already have
        // sent part of the data.
        if (n <= 0)
            return false;
        done += n;
    }
    return done == data.size();
}

QByteArray PtyPair::readMaster()
{
    QByteArray out;
    char buffer[4096];
    while (master_ >= 0) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.append(buffer, n);
    }
    return out;
}

void PtyPair::closeMaster()
{
    // The notifier goes before the descriptor it watches is closed. The -1 below makes a second
    // call, such as the destructor's, do nothing.
    notifier_.reset();
    if (master_ >= 0)
        ::close(master_);
    master_ = -1;
}

}  // namespace vz::test
