/*
 * Plays a GSM modem on a pseudo-terminal: bytes from the master side are cut into command lines,
 * and each line gets one answer if the program's port runs at the modem's speed. Commands change
 * the active profile, "&W" copies it to the stored one, and reset() brings the stored one back.
 * The speed the modem listens at is kept apart from both, so a new +IPR rate takes effect only
 * after it has been stored and reset() is called.
 */
#include "gsmmodem.h"

#include "rawpty.h"

#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace vz::sim {

namespace {

const QByteArray kOk = QByteArrayLiteral("\r\nOK\r\n");
const QByteArray kError = QByteArrayLiteral("\r\nERROR\r\n");

} // namespace

GsmModemFrontEnd::GsmModemFrontEnd(int speed, QObject *parent)
    : QObject(parent), m_speed(speed)
{
    m_active.ipr = speed;
    m_stored.ipr = speed;
}

GsmModemFrontEnd::~GsmModemFrontEnd()
{
    close();
}

bool GsmModemFrontEnd::open(QString *error)
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        // The message is built before close(), whose system calls could overwrite errno.
        if (error)
            *error = QStringLiteral("cannot open a pty: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        close();
        return false;
    }
    m_slavePath = QString::fromLocal8Bit(::ptsname(m_master));
    // Kept open so that the pty lives and its settings (the program's speed) can be read.
    m_slave = ::open(m_slavePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (m_slave >= 0) {
        // Raw mode turns off echo and line-end translation; with echo on, the modem's own answers
        // would come back to it as input.
        termios t{};
        if (::tcgetattr(m_slave, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(m_slave, TCSANOW, &t);
        }
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_readable = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
    connect(m_readable.get(), &QSocketNotifier::activated, this, &GsmModemFrontEnd::readMaster);
    return true;
}

void GsmModemFrontEnd::close()
{
    // The notifier goes first, so that it never watches a closed descriptor.
    m_readable.reset();
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    // With both at -1 a second close() does nothing, as when the destructor follows an explicit
    // call.
    m_slave = m_master = -1;
}

void GsmModemFrontEnd::reset()
{
    // Settings not saved with "&W" are lost here.
    m_active = m_stored;
    m_speed = m_stored.ipr;
}

int GsmModemFrontEnd::lineSpeed() const
{
    return TerminalSpeed(m_slave, PtySpeed::Output);
}

void GsmModemFrontEnd::readMaster()
{
    ReadAvailable(m_master, m_buffer);
    for (const QString &line : TakeCommandLines(m_buffer)) {
        // Read anew for each line, since the program may change its port speed at any time. Lines
        // at the wrong speed are recorded too, as in "AT+IPR? @9600", but get no answer.
        const int speed = lineSpeed();
        m_received.append(QStringLiteral("%1 @%2").arg(line).arg(speed));
        if (speed != m_speed)
            continue; // garbage to the modem: no answer the program can read
        const QByteArray reply = answer(line);
        if (::write(m_master, reply.constData(), size_t(reply.size())) < 0)
            continue;
    }
    // Drops what ends in a line feed and keeps an unfinished command for the next read. With no
    // line feed, lastIndexOf() gives -1 and nothing is removed.
    m_buffer.remove(0, m_buffer.lastIndexOf('\n') + 1);
}

QByteArray GsmModemFrontEnd::answer(const QString &line)
{
    // Everything is compared in upper case, so the patterns and the rejected prefixes have to be
    // upper case too.
    const QString upper = line.trimmed().toUpper();
    if (!upper.startsWith(QLatin1String("AT")))
        return kError;
    const QString rest = upper.mid(2);
    // A prefix is compared with the start of the whole line after "AT", not with each part after a
    // semicolon.
    for (const QString &prefix : m_rejected) {
        if (rest.startsWith(prefix))
            return kError;
    }
    static const QRegularExpression s0Set(QStringLiteral("^S0=(\\d{1,3})$"));
    static const QRegularExpression wrstSet(QStringLiteral("^\\+WRST=([01]),\"(\\d{3}:\\d{2})\"$"));
    static const QRegularExpression iprSet(QStringLiteral("^\\+IPR=(\\d{1,7})$"));
    // These settings, and those of the next pattern, are answered with OK but change nothing.
    static const QRegularExpression quiet(QStringLiteral("^\\+(WOPEN|WIND|CMEE|CREG|CGREG|CGEREP|CFUN)=\\d+$"));
    static const QRegularExpression dataSetup(QStringLiteral("^(E[01]|\\+COPS=0|\\+CBST=\\d+,\\d+,\\d+)$"));
    QByteArray info;
    // Parts take effect from left to right. An unknown one ends the line with ERROR and drops the
    // information gathered, but changes made by earlier parts remain. A bare "AT" is one empty
    // part and gives OK.
    const QStringList parts = rest.isEmpty() ? QStringList{QString()} : rest.split(QLatin1Char(';'));
    for (const QString &part : parts) {
        QRegularExpressionMatch m;
        if (part.isEmpty() || quiet.match(part).hasMatch() || dataSetup.match(part).hasMatch()) {
        } else if ((m = s0Set.match(part)).hasMatch()) {
            m_active.s0 = m.captured(1).toInt();
        } else if (part == QLatin1String("S0?")) {
            // Padded to three digits: 2 is shown as 002.
            info += QStringLiteral("\r\n%1\r\n").arg(m_active.s0, 3, 10, QLatin1Char('0')).toLatin1();
        } else if ((m = wrstSet.match(part)).hasMatch()) {
            m_active.wrstMode = m.captured(1).toInt();
            m_active.wrstInterval = m.captured(2);
        } else if (part == QLatin1String("+WRST?")) {
            info += QStringLiteral("\r\n+WRST: %1,\"%2\",\"%2\"\r\n").arg(m_active.wrstMode).arg(m_active.wrstInterval).toLatin1();
        } else if ((m = iprSet.match(part)).hasMatch()) {
            m_active.ipr = m.captured(1).toInt();
        } else if (part == QLatin1String("+IPR?")) {
            info += QStringLiteral("\r\n+IPR: %1\r\n").arg(m_active.ipr).toLatin1();
        } else if (part == QLatin1String("&W")) {
            m_stored = m_active;
        } else if (part == QLatin1String("&F")) {
            // The factory profile must not bring its own rate along, so the current one is carried
            // over.
            const int ipr = m_active.ipr;
            m_active = Profile{};
            m_active.ipr = ipr;
        } else {
            return kError;
        }
    }
    return info + kOk;
}

} // namespace vz::sim
