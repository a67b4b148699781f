/*
 * Turns a text description of timed byte bursts into a ByteStream and plays it out through a
 * writer callback. Parsing gives either a whole stream or nothing plus a reason. The player
 * listens to the simulator's log: a matching reply entry rewinds it and arms a single-shot timer,
 * whose timeout sends one burst and re-arms itself while an interval is set and bursts remain.
 */
#include "streamplayer.h"

#include <QFile>

namespace vz::sim {

// `error` must not be null: it is written without a check on failure, and left alone on success.
std::optional<ByteStream> ByteStream::parse(const QString &text, QString *error)
{
    ByteStream stream;
    int lineNo = 0;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        ++lineNo;
        const QString line = raw.section(QLatin1Char('#'), 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.first() == QLatin1String("gap") || words.first() == QLatin1String("interval")) {
            bool ok = false;
            // A missing or surplus word leaves `ok` false, so "gap" and "gap 5 6" fail just as
            // "gap x" does.
            const int ms = words.size() == 2 ? words[1].toInt(&ok) : -1;
            if (!ok || ms < 0 || ms > 600000) {
                *error = QStringLiteral("line %1: %2 needs a time in ms").arg(lineNo).arg(words.first());
                return std::nullopt;
            }
            (words.first() == QLatin1String("gap") ? stream.gapMs : stream.intervalMs) = ms;
            continue;
        }
        QByteArray burst;
        for (const QString &word : words) {
            bool ok = false;
            const uint value = word.toUInt(&ok, 16);
            // At most two characters keep the value within 0xFF, so the cast to char below loses
            // nothing.
            if (!ok || word.size() > 2) {
                *error = QStringLiteral("line %1: '%2' is not a byte in hex").arg(lineNo).arg(word);
                return std::nullopt;
            }
            burst.append(char(value));
        }
        stream.bursts.append(burst);
    }
    if (stream.bursts.isEmpty()) {
        *error = QStringLiteral("no bytes to send");
        return std::nullopt;
    }
    return stream;
}

std::optional<ByteStream> ByteStream::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QString why;
    auto stream = parse(QString::fromUtf8(file.readAll()), &why);
    if (!stream)
        *error = QStringLiteral("%1: %2").arg(path, why);
    return stream;
}

StreamPlayer::StreamPlayer(Simulator &sim, quint16 reg, ByteStream stream, Writer writer, QString frontEnd,
                           QObject *parent)
    : QObject(parent)
    , m_reg(reg)
    , m_stream(std::move(stream))
    , m_writer(std::move(writer))
    , m_frontEnd(std::move(frontEnd))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (sendNextBurst() && m_stream.intervalMs > 0 && m_next < m_stream.bursts.size())
            m_timer.start(m_stream.intervalMs);
    });
    connect(&sim.log(), &RequestLog::added, this, &StreamPlayer::onLogged);
}

// The reply is logged just before its last byte is written: the first burst is sent from the
// event loop, so it always follows the echo on the line.
void StreamPlayer::onLogged(const LogEntry &entry)
{
    // The size test comes first because it guards the indexing. The register is big-endian in
    // bytes 1 and 2: 06 02 05 00 01 names 0x0205, register 517.
    const QByteArray &pdu = entry.pdu;
    if (entry.kind != LogEntry::Kind::Reply || entry.frontEnd != m_frontEnd || pdu.size() < 5 || quint8(pdu[0]) != 6
        || quint16(quint8(pdu[1]) << 8 | quint8(pdu[2])) != m_reg)
        return;
    m_started = true;
    m_next = 0;
    // Starting a running timer restarts it, so a burst still pending from the previous run is not
    // sent as well.
    m_timer.start(m_stream.gapMs);
}

bool StreamPlayer::sendNextBurst()
{
    if (!m_started || m_next >= m_stream.bursts.size())
        return false;
    // Advanced before the write and the signal, so a slot on burstSent already sees sent() count
    // this burst.
    const int index = m_next++;
    m_writer(m_stream.bursts[index]);
    emit burstSent(index);
    return true;
}

} // namespace vz::sim
