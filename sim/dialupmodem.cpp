/*
 * Plays a dial-up modem on a pseudo-terminal. Bytes arriving at the master side go to the AT
 * command parser while the line is idle, and to the simulator channel once a dial has been
 * answered with CONNECT. A hang-up returns the line to command mode. Answers to commands and dials
 * are sent from single-shot timers, and a shared generation counter, raised by each hang-up and
 * close, makes timers started earlier expire without writing. Commands, dialled numbers, hang-ups
 * and end lines are recorded as they are handled.
 */
#include "dialupmodem.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace vz::sim {

namespace {

const QString kFrontEnd = QStringLiteral("modem");
const QByteArray kEndLine = QByteArrayLiteral("-1\r\n");
const QByteArray kHangUp = QByteArrayLiteral("ATH");
constexpr qsizetype MaxCommand = 256;

} // namespace

DialUpModemFrontEnd::DialUpModemFrontEnd(Simulator &sim, QObject *parent)
    : QObject(parent)
    , m_sim(sim)
    , m_channel(sim, kFrontEnd, &sim.serialShapes())
{
}

DialUpModemFrontEnd::~DialUpModemFrontEnd()
{
    close();
}

bool DialUpModemFrontEnd::open(QString *error, const QString &linkPath)
{
    // Reopening starts from command mode with an empty buffer, and answers still pending from the
    // previous session are cancelled.
    close();
    if (!m_pty.open(error, linkPath))
        return false;
    m_readable = std::make_unique<QSocketNotifier>(m_pty.master, QSocketNotifier::Read);
    connect(m_readable.get(), &QSocketNotifier::activated, this, &DialUpModemFrontEnd::readMaster);
    return true;
}

void DialUpModemFrontEnd::close()
{
    // The notifier watches the master descriptor, so it goes before the descriptor is closed.
    m_readable.reset();
    ++m_generation;
    m_online = false;
    m_buffer.clear();
    m_pty.close();
}

QByteArray DialUpModemFrontEnd::maskSecrets(QByteArray bytes)
{
    // Tags match in any letter case, and the value is starred up to a line end or ';', so a
    // command chained after it stays readable. "AT+CPIN=1234" matches at 2, masking starts at 2 +
    // 6 = 8, and the result is "AT+CPIN=****". The length never changes, so offsets found in the
    // upper-case copy fit the original.
    for (const QByteArray &tag : {QByteArrayLiteral("+CPIN="), QByteArrayLiteral("+CPWD=")}) {
        for (qsizetype at = bytes.toUpper().indexOf(tag); at >= 0; at = bytes.toUpper().indexOf(tag, at + 1)) {
            for (qsizetype i = at + tag.size(); i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n' && bytes[i] != ';'; ++i)
                bytes[i] = '*';
        }
    }
    return bytes;
}

void DialUpModemFrontEnd::readMaster()
{
    QByteArray in;
    ReadAvailable(m_pty.master, in);
    if (in.isEmpty())
        return;
    if (m_online) {
        // The program's end line and its hang-up come as writes of their own.
        if (in.startsWith(kEndLine)) {
            ++m_endLines;
            log(true, kEndLine, QStringLiteral("end line in data mode"));
            in = in.mid(kEndLine.size());
        }
        // Anything but a hang-up is channel data here and never reaches the command buffer. A read
        // holding just the end line leaves nothing to feed.
        if (!in.toUpper().startsWith(kHangUp)) {
            if (!in.isEmpty())
                m_channel.feed(in, [this](const QByteArray &reply) { write(reply); });
            return;
        }
        // The hang-up; what follows it is for the command mode.
    }
    m_buffer += in;
    takeCommands();
}

void DialUpModemFrontEnd::takeCommands()
{
    for (;;) {
        while (!m_buffer.isEmpty() && (m_buffer[0] == '\r' || m_buffer[0] == '\n'))
            m_buffer.remove(0, 1);
        if (m_buffer.isEmpty())
            return;
        // "ATH" hangs up at once, with or without a line end ("ATH0" too).
        if (m_buffer.toUpper().startsWith(kHangUp)) {
            // Digits after "ATH" belong to the hang-up. For "ATH0\r", n grows from 3 to 4, "ATH0"
            // is removed, and the next pass strips the remaining "\r".
            qsizetype n = 3;
            while (n < m_buffer.size() && m_buffer[n] >= '0' && m_buffer[n] <= '9')
                ++n;
            const QByteArray how = m_buffer.left(n);
            m_buffer.remove(0, n);
            hangUp(how);
            continue;
        }
        const qsizetype end = m_buffer.indexOf('\r');
        // A command without its '\r' stays buffered for the next read, unless it has grown past
        // MaxCommand bytes; then the whole buffer is logged as discarded and dropped.
        if (end < 0) {
            if (m_buffer.size() > MaxCommand) {
                m_sim.logDiscarded(kFrontEnd, maskSecrets(m_buffer));
                m_buffer.clear();
            }
            return;
        }
        const QByteArray text = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        command(text);
    }
}

void DialUpModemFrontEnd::command(const QByteArray &text)
{
    const QByteArray upper = text.trimmed().toUpper();
    m_commands.append(QString::fromLatin1(maskSecrets(text)));
    if (!upper.startsWith("AT")) {
        log(true, text + "\r", QStringLiteral("not a command"));
        return;
    }
    if (upper.startsWith("ATD")) {
        // Drops "ATD" and one optional T or P: "ATDT555" becomes "T555", then "555".
        QByteArray number = text.trimmed().mid(3);
        if (number.startsWith('T') || number.startsWith('t') || number.startsWith('P') || number.startsWith('p'))
            number = number.mid(1);
        m_dialled.append(QString::fromLatin1(number));
        // Queued answers are used up in order before the default applies. An empty answer means
        // the dial gets no response, and nothing is counted as due.
        const QString answer = m_dialAnswers.isEmpty() ? m_defaultDialAnswer : m_dialAnswers.takeFirst();
        log(true, text + "\r", QStringLiteral("dial %1").arg(QString::fromLatin1(number)));
        if (answer.isEmpty()) {
            log(false, {}, QStringLiteral("no answer to the dial"));
            return;
        }
        const int generation = m_generation;
        ++m_answersDue;
        QTimer::singleShot(m_dialDelayMs, Qt::PreciseTimer, this, [this, answer, generation] {
            // Counted down before the generation check, so a cancelled answer does not leave
            // isBusy() true for good.
            --m_answersDue;
            if (generation != m_generation)
                return;
            write(answer.toLatin1() + "\r\n");
            const bool connected = answer.startsWith(QStringLiteral("CONNECT"));
            log(false, answer.toLatin1() + "\r\n", connected ? QStringLiteral("on line: data mode") : QStringLiteral("call failed"));
            // Data mode begins only after the answer is written; input read during the dial delay
            // is still parsed as commands.
            m_online = connected;
        });
        return;
    }
    log(true, maskSecrets(text) + "\r", QStringLiteral("command"));
    reply(m_commandReply, m_replyDelayMs);
}

void DialUpModemFrontEnd::reply(const QString &text, int delayMs)
{
    if (text.isEmpty())
        return;
    const int generation = m_generation;
    ++m_answersDue;
    QTimer::singleShot(delayMs, Qt::PreciseTimer, this, [this, text, generation] {
        --m_answersDue;
        if (generation != m_generation)
            return;
        write(text.toLatin1() + "\r\n");
        log(false, text.toLatin1() + "\r\n", {});
    });
}

bool DialUpModemFrontEnd::isBusy() const
{
    // Busy while a timer has yet to fire, cancelled ones included, or while input waits unread on
    // the master side.
    return m_answersDue > 0 || UnreadBytes(m_pty.master) > 0;
}

void DialUpModemFrontEnd::hangUp(const QByteArray &how)
{
    ++m_hangUps;
    // Cancels a pending dial answer, which could otherwise put the line back in data mode after
    // the hang-up. It must precede reply(), which captures the new generation so that its own
    // answer survives.
    ++m_generation;
    m_commands.append(QString::fromLatin1(how));
    const bool wasOnline = m_online;
    m_online = false;
    log(true, how, wasOnline ? QStringLiteral("hang-up: call ended") : QStringLiteral("hang-up"));
    reply(m_commandReply, m_replyDelayMs);
}

void DialUpModemFrontEnd::write(const QByteArray &bytes)
{
    if (m_pty.master < 0)
        return;
    // A write may take only part of the bytes, so the loop continues from the first unsent one and
    // retries when interrupted by a signal.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_pty.master, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // the line is full or gone; a real modem would lose the bytes too
    }
}

void DialUpModemFrontEnd::log(bool request, const QByteArray &bytes, const QString &note)
{
    m_sim.log().add({{}, kFrontEnd, request ? LogEntry::Kind::Request : LogEntry::Kind::Reply, -1, bytes, {}, note, {}});
}

} // namespace vz::sim
