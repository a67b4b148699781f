#include "channel.h"

namespace vz::sim {

Channel::Channel(Simulator &sim, QString frontEnd, const ShapeList *shapes, QObject *parent)
    : QObject(parent)
    , m_sim(sim)
    , m_frontEnd(std::move(frontEnd))
    , m_framer(shapes)
{
    // Delays and gaps stand for line timing: coarse timers may fire 5 % early.
    m_gap.setSingleShot(true);
    m_gap.setTimerType(Qt::PreciseTimer);
    connect(&m_gap, &QTimer::timeout, this, [this] { take(m_framer.flush(), m_lastWriter); });
}

void Channel::setBaud(int baud)
{
    m_baud = qMax(0, baud);
}

int Channel::gapMs() const
{
    // At low speeds 3.5 characters of silence take longer than the default gap.
    if (m_gapMs > 0 && m_baud > 0)
        return qMax(m_gapMs, (35000 + m_baud - 1) / m_baud);
    return m_gapMs;
}

void Channel::feed(const QByteArray &bytes, const Writer &writer)
{
    m_lastWriter = writer;
    take(m_framer.feed(bytes), writer);
    if (m_gapMs == 0 && m_framer.headIsStuck())
        take(m_framer.flush(), writer);
    if (gapMs() > 0 && m_framer.hasPending())
        m_gap.start(gapMs());
    else
        m_gap.stop();
}

void Channel::endOfDatagram()
{
    m_gap.stop();
    take(m_framer.flush(), m_lastWriter);
}

void Channel::take(const StreamFramer::Output &out, const Writer &writer)
{
    for (const QByteArray &junk : out.discarded) {
        m_sim.logDiscarded(m_frontEnd, junk);
        emit discarded(junk);
    }
    const QDateTime now = QDateTime::currentDateTime();
    for (Request request : out.requests) {
        request.frontEnd = m_frontEnd;
        request.arrived = now;
        m_queue.enqueue({request, writer});
    }
    next();
}

void Channel::next()
{
    while (!m_busy && !m_queue.isEmpty()) {
        const Pending p = m_queue.dequeue();
        if (m_interceptor && m_interceptor(p.request, p.writer))
            continue;
        const ReplyPlan plan = m_sim.handle(p.request);
        if (plan.silent)
            continue;
        m_busy = true;
        const int delay = plan.delayMs + wireMs(p.request.frame.size() + plan.bytes.size());
        QTimer::singleShot(delay, Qt::PreciseTimer, this, [this, p, plan] { send(p.request, p.writer, plan); });
    }
}

void Channel::send(const Request &request, const Writer &writer, const ReplyPlan &plan)
{
    if (plan.trickleGapMs > 0 && plan.bytes.size() > 1) {
        // The bytes before trickleFrom together, then the others a byte at a time.
        const qsizetype head = qMax<qsizetype>(1, plan.trickleFrom);
        if (head >= plan.bytes.size()) {
            finish(request, writer, plan, plan.bytes);
            return;
        }
        writer(plan.bytes.left(head));
        trickle(request, writer, plan, head, QDateTime::currentDateTime());
        return;
    }
    if (plan.splitAt <= 0) {
        finish(request, writer, plan, plan.bytes);
        return;
    }
    writer(plan.bytes.left(plan.splitAt));
    const QDateTime firstPartLeft = QDateTime::currentDateTime();
    QTimer::singleShot(plan.splitGapMs, Qt::PreciseTimer, this, [this, request, writer, plan, firstPartLeft] {
        finish(request, writer, plan, plan.bytes.mid(plan.splitAt), firstPartLeft);
    });
}

void Channel::trickle(const Request &request, const Writer &writer, const ReplyPlan &plan, qsizetype next,
                      const QDateTime &firstPartLeft)
{
    // Each byte leaves a whole number of gaps after the first part, as a unit's own clock sends
    // it, not a gap after the byte before: on a loaded machine a timer that fires late would
    // otherwise make every later byte late too, and the reply end later than the unit sends it.
    const qsizetype head = qMax<qsizetype>(1, plan.trickleFrom);
    const qint64 dueMs = firstPartLeft.toMSecsSinceEpoch() + qint64(next - head + 1) * plan.trickleGapMs;
    const int waitMs = int(qMax<qint64>(0, dueMs - QDateTime::currentMSecsSinceEpoch()));
    QTimer::singleShot(waitMs, Qt::PreciseTimer, this, [this, request, writer, plan, next, firstPartLeft] {
        if (next + 1 >= plan.bytes.size()) {
            finish(request, writer, plan, plan.bytes.mid(next), firstPartLeft);
            return;
        }
        writer(plan.bytes.mid(next, 1));
        trickle(request, writer, plan, next + 1, firstPartLeft);
    });
}

void Channel::finish(const Request &request, const Writer &writer, const ReplyPlan &plan, const QByteArray &lastPart,
                     const QDateTime &firstPartLeft)
{
    // Logged before the last byte leaves, so whoever reacts to the reply finds it in the log.
    m_sim.logReply(request, plan, firstPartLeft);
    m_busy = false;
    writer(lastPart);
    next();
}

int Channel::wireMs(qsizetype bytes) const
{
    return m_baud > 0 ? static_cast<int>((bytes * 10 * 1000 + m_baud - 1) / m_baud) : 0;
}

} // namespace vz::sim
