#pragma once

#include "simulator.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

namespace vz::sim {

// A unit's factory test stream: after the unit has echoed a function-6 write to one register it
// sends a byte file on its line in bursts, as the instruments do in their test modes (a VEZ
// frame stream, an ADC dump).
struct ByteStream {
    QList<QByteArray> bursts;
    int gapMs = 10;        // from the echo to the first burst; 0: right behind the echo
    int intervalMs = 1000; // between later bursts; 0: only when asked (sendNextBurst)

    // The text form: '#' starts a comment; "gap MS" and "interval MS" set the times; every
    // other line is one burst of bytes in hex ("01 0A ff"). Nothing, with the reason, on a
    // line that is neither.
    static std::optional<ByteStream> parse(const QString &text, QString *error);
    static std::optional<ByteStream> load(const QString &path, QString *error);
};

// Plays a ByteStream on a line when the reply to a function-6 write of `reg` leaves on front
// end `frontEnd` ("pty"). A new write starts the stream again from its first burst.
class StreamPlayer : public QObject
{
    Q_OBJECT
public:
    using Writer = std::function<void(const QByteArray &)>;

    StreamPlayer(Simulator &sim, quint16 reg, ByteStream stream, Writer writer,
                 QString frontEnd = QStringLiteral("pty"), QObject *parent = nullptr);

    quint16 reg() const { return m_reg; }
    ByteStream &stream() { return m_stream; }

    // Sends the next burst now; false when none is left or no write has started the stream.
    bool sendNextBurst();
    int sent() const { return m_next; }
    bool started() const { return m_started; }

signals:
    void burstSent(int index);

private:
    void onLogged(const LogEntry &entry);

    quint16 m_reg;
    ByteStream m_stream;
    Writer m_writer;
    QString m_frontEnd;
    QTimer m_timer;
    int m_next = 0;
    bool m_started = false;
};

} // namespace vz::sim
