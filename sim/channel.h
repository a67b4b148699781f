#pragma once

#include "simulator.h"
#include "streamframer.h"

#include <QObject>
#include <QQueue>
#include <QTimer>

#include <functional>

namespace vz::sim {

// One conversation with a master: a pty, one TCP connection, the UDP socket or
// the in-process link. It frames the incoming bytes, hands each request to the
// simulator and sends the reply after its delays. Like a real instrument it
// answers one request at a time: what arrives while a reply is pending is
// handled after that reply has left.
class Channel : public QObject
{
    Q_OBJECT
public:
    using Writer = std::function<void(const QByteArray &)>;
    // Sees each request, in turn, before the simulator does. True: the front end took
    // it over (answered it or not, and logged it); false: the simulator handles it.
    using Interceptor = std::function<bool(const Request &, const Writer &)>;

    Channel(Simulator &sim, QString frontEnd, const ShapeList *shapes, QObject *parent = nullptr);

    // Silence that ends a frame of unknown length and drops noise; 0: no gap
    // (a TCP stream, where a pause means nothing and noise is dropped at once).
    void setGapMs(int ms) { m_gapMs = ms; }
    int gapMs() const;
    // Emulated line speed: each reply leaves when its last byte would have arrived
    // after the request and the reply crossed the line (10 bits a byte). 0: at once.
    void setBaud(int baud);
    int baud() const { return m_baud; }
    // The frames the line speaks from now on (a unit told to change its protocol); what was
    // half received is dropped.
    void setShapes(const ShapeList *shapes) { m_framer = StreamFramer(shapes); }

    // Bytes from the master; replies to them go to `writer`.
    void feed(const QByteArray &bytes, const Writer &writer);
    // The bytes fed so far were one datagram: frame them now.
    void endOfDatagram();
    void setInterceptor(Interceptor interceptor) { m_interceptor = std::move(interceptor); }
    bool isIdle() const { return !m_busy && m_queue.isEmpty() && !m_framer.hasPending(); }

signals:
    void discarded(const QByteArray &bytes);

private:
    struct Pending {
        Request request;
        Writer writer;
    };
    void take(const StreamFramer::Output &out, const Writer &writer);
    void next();
    void send(const Request &request, const Writer &writer, const ReplyPlan &plan);
    void trickle(const Request &request, const Writer &writer, const ReplyPlan &plan, qsizetype next,
                 const QDateTime &firstPartLeft);
    void finish(const Request &request, const Writer &writer, const ReplyPlan &plan, const QByteArray &lastPart,
                const QDateTime &firstPartLeft = {});
    int wireMs(qsizetype bytes) const;

    Simulator &m_sim;
    QString m_frontEnd;
    StreamFramer m_framer;
    QTimer m_gap;
    int m_gapMs = 20;
    int m_baud = 0;
    Writer m_lastWriter;
    Interceptor m_interceptor;
    QQueue<Pending> m_queue;
    bool m_busy = false;
};

} // namespace vz::sim
