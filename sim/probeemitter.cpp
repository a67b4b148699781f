/*
 * Plays scripted probe frames on timers. parse fills m_probes with one script per probe ID, and
 * next walks a script while m_play keeps that probe's position and frame count. start gives each
 * probe a single-shot timer whose handler calls next, sends the frame and rearms itself. A script
 * must be loaded before start, and calling next by hand moves the same position that the timers
 * use.
 */
#include "probeemitter.h"

#include "crc16.h"

#include <QFile>
#include <QRegularExpression>
#include <QTimer>

namespace vz::sim {

ProbeEmitter::ProbeEmitter(QObject *parent)
    : QObject(parent)
{
}

ProbeEmitter::~ProbeEmitter() = default;

bool ProbeEmitter::load(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return false;
    }
    return parse(QString::fromUtf8(f.readAll()), error);
}

bool ProbeEmitter::parse(const QString &text, QString *error)
{
    // Clearing m_play also destroys the timers it owns, so a running playback ends here. After a
    // failed parse m_probes keeps what was read before the error.
    m_probes.clear();
    m_play.clear();
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        QString comment;
        // Everything from the first # on is comment. A line with nothing before it is skipped but
        // still counts in the line numbers of error messages.
        if (const qsizetype hash = line.indexOf(QLatin1Char('#')); hash >= 0) {
            comment = line.mid(hash + 1).trimmed();
            line = line.left(hash);
        }
        const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        const auto bad = [&](const QString &why) {
            *error = QStringLiteral("line %1: %2").arg(n + 1).arg(why);
            return false;
        };
        bool ok = false;
        if (words[0] == QLatin1String("probe")) {
            // value(1) yields an empty string when the ID is absent, so the conversion fails and
            // the size needs no earlier check.
            const int id = words.value(1).toInt(&ok);
            if (!ok || id < 0 || id > 255 || words.size() < 3)
                return bad(QStringLiteral("expected 'probe ID OPTION=N'"));
            for (int w = 2; w < words.size(); ++w) {
                const QStringList kv = words[w].split(QLatin1Char('='));
                const int value = kv.value(1).toInt(&ok);
                if (kv.size() != 2 || !ok || value < 0)
                    return bad(QStringLiteral("bad option '%1'").arg(words[w]));
                // Creates the script on first use, so options may stand before or after the
                // probe's frames.
                ProbeScript &s = m_probes[id];
                if (kv[0] == QLatin1String("badcrc-every"))
                    s.badCrcEvery = value;
                else if (kv[0] == QLatin1String("silent-after"))
                    s.silentAfter = value;
                else if (kv[0] == QLatin1String("start"))
                    s.startMs = value;
                else
                    return bad(QStringLiteral("unknown option '%1'").arg(kv[0]));
            }
            continue;
        }
        if (words.size() != 9)
            return bad(QStringLiteral("expected ID, interval and seven raw values"));
        ProbeFrameLine f;
        f.id = words[0].toInt(&ok);
        if (!ok || f.id < 0 || f.id > 255)
            return bad(QStringLiteral("bad probe ID '%1'").arg(words[0]));
        f.intervalMs = words[1].toInt(&ok);
        if (!ok || f.intervalMs < 1)
            return bad(QStringLiteral("bad interval '%1'").arg(words[1]));
        for (int i = 0; i < 7; ++i) {
            // Base 0 follows the C prefixes: 0x10 is 16 and 010 is 8.
            const uint value = words[2 + i].toUInt(&ok, 0);
            if (!ok || value > 0xFFFF)
                return bad(QStringLiteral("bad raw value '%1'").arg(words[2 + i]));
            f.raw[size_t(i)] = quint16(value);
        }
        f.comment = comment;
        m_probes[f.id].lines.append(f);
    }
    // next and the timer handler take a modulo by the number of lines, so a script without frames
    // must not get through.
    for (const auto &[id, script] : m_probes) {
        if (script.lines.isEmpty()) {
            *error = QStringLiteral("probe %1 has options but no frames").arg(id);
            return false;
        }
    }
    if (m_probes.empty()) {
        *error = QStringLiteral("no probe frames");
        return false;
    }
    return true;
}

QByteArray ProbeEmitter::frame(const ProbeFrameLine &line, bool badCrc)
{
    QByteArray f;
    f.append(char(line.id));
    f.append(char(93));
    f.append(char(14));
    for (const quint16 v : line.raw) {
        f.append(char(v >> 8));
        f.append(char(v & 0xFF));
    }
    appendCrc(f);
    // Three header bytes and seven words make 17 bytes, so index 17 is the first CRC byte.
    // Inverting it guarantees a mismatch.
    if (badCrc)
        f[17] = char(uint8_t(f[17]) ^ 0xFF);
    return f;
}

QByteArray ProbeEmitter::next(int id)
{
    const auto it = m_probes.find(id);
    if (it == m_probes.end())
        return {};
    const ProbeScript &s = it->second;
    Play &play = m_play[id];
    // A silenced probe returns before its line and count move, so sent stays at the limit.
    if (s.silentAfter > 0 && play.count >= s.silentAfter)
        return {};
    const ProbeFrameLine &line = s.lines[play.line % s.lines.size()];
    play.line = (play.line + 1) % int(s.lines.size());
    ++play.count;
    // The count already includes this frame: badcrc-every=5 spoils frames 5, 10 and 15.
    const bool badCrc = s.badCrcEvery > 0 && play.count % s.badCrcEvery == 0;
    return frame(line, badCrc);
}

int ProbeEmitter::sent(int id) const
{
    const auto it = m_play.find(id);
    return it == m_play.end() ? 0 : it->second.count;
}

void ProbeEmitter::start(std::function<void(const QByteArray &)> send)
{
    // Stops the old timers before they are replaced below. Lines and counts are kept, so a second
    // start resumes where the first left off.
    stop();
    m_send = std::move(send);
    for (const auto &[id, script] : m_probes) {
        Play &play = m_play[id];
        play.timer = std::make_unique<QTimer>();
        play.timer->setSingleShot(true);
        play.timer->setTimerType(Qt::PreciseTimer);
        const int probe = id;
        connect(play.timer.get(), &QTimer::timeout, this, [this, probe] {
            Play &p = m_play[probe];
            const ProbeScript &s = m_probes[probe];
            // Must be read before next, which advances the line. With intervals 1000 and 500, the
            // wait after the first frame is then 1000 and not 500.
            const int interval = s.lines[p.line % s.lines.size()].intervalMs;
            const QByteArray bytes = next(probe);
            if (!bytes.isEmpty() && m_send)
                m_send(bytes);
            // Rearms even when nothing was sent, so a silent probe's timer keeps running.
            p.timer->start(interval);
        });
        play.timer->start(script.startMs);
    }
}

void ProbeEmitter::stop()
{
    for (auto &[id, play] : m_play) {
        if (play.timer)
            play.timer->stop();
    }
}

} // namespace vz::sim
