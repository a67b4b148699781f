#include "simulator.h"

#include "pdu.h"

namespace vz::sim {

Simulator::Simulator(QObject *parent)
    : QObject(parent)
    , m_rtu(std::make_shared<RtuShape>())
    , m_hart(std::make_shared<HartShape>())
{
    m_serialShapes.append(m_rtu);
    m_hartShapes.append(m_hart);
    m_mbapShapes.append(std::make_shared<MbapShape>());
}

ReplyPlan Simulator::handle(const Request &request)
{
    ReplyPlan plan;
    // A request is logged at the time it arrived: a unit still answering an earlier one takes
    // it up later, and the log shows when the program sent it, not when it was served.
    LogEntry entry{request.arrived, request.frontEnd, LogEntry::Kind::Request, request.unit, request.frame, request.pdu, {}, {}};

    // A probe's live frame sent by the program in place of a probe: logged, never answered.
    if (request.shape && request.shape->name() == QLatin1String("probe")) {
        entry.note = QStringLiteral("probe frame");
        m_log.add(entry);
        return plan;
    }

    if (!m_bus.unit(request.unit)) {
        entry.note = request.unit == 0 ? QStringLiteral("no reply: broadcast") : QStringLiteral("no reply: no unit %1").arg(request.unit);
        m_log.add(entry);
        return plan;
    }

    const QList<Fault> hits = m_faults.take(request.unit, request.pdu);
    QStringList notes;
    for (const Fault &f : hits)
        notes << f.toString();
    plan.note = notes.join(QLatin1Char(' '));

    auto has = [&hits](Fault::Kind kind) -> const Fault * {
        for (const Fault &f : hits) {
            if (f.kind == kind)
                return &f;
        }
        return nullptr;
    };

    // Silence and exception faults stand for a unit that never acted on the request.
    const Fault *exception = has(Fault::Kind::Exception);
    const Reply reply = has(Fault::Kind::Silence) ? Reply::silence()
                        : exception               ? Reply::exception(functionOf(request.pdu), static_cast<quint8>(exception->arg))
                                                  : m_bus.process(request.unit, request.pdu);

    // A lost reply: the unit acted on the request, and its answer never reaches the line.
    if (reply.isSilent() || has(Fault::Kind::Lost)) {
        entry.note = (reply.isSilent() ? QStringLiteral("no reply") : QStringLiteral("reply lost"))
                     + (plan.note.isEmpty() ? QString() : QStringLiteral(": ") + plan.note);
        m_log.add(entry);
        return plan;
    }
    m_log.add(entry);

    QByteArray bytes = request.shape->encode(request, reply.pdu());
    if (has(Fault::Kind::BadCrc) && !bytes.isEmpty())
        bytes[bytes.size() - 1] = static_cast<char>(~static_cast<quint8>(bytes[bytes.size() - 1]));
    if (const Fault *f = has(Fault::Kind::Short))
        bytes.chop(qMin<qsizetype>(f->arg, bytes.size()));
    if (const Fault *f = has(Fault::Kind::Long))
        bytes.append(QByteArray(f->arg, '\0'));
    for (const Fault &f : hits) {
        if (f.kind == Fault::Kind::Delay)
            plan.delayMs += f.arg;
    }
    if (const Fault *f = has(Fault::Kind::Split)) {
        const qsizetype at = f->arg2 > 0 ? f->arg2 : bytes.size() / 2;
        if (at > 0 && at < bytes.size()) {
            plan.splitAt = at;
            plan.splitGapMs = f->arg;
        }
    }
    if (const Fault *f = has(Fault::Kind::Trickle)) {
        plan.splitAt = -1;
        plan.trickleGapMs = qMax(1, f->arg);
        plan.trickleFrom = qBound<qsizetype>(0, qsizetype(f->arg2), bytes.size());
    }
    plan.silent = false;
    plan.bytes = bytes;
    plan.pdu = reply.pdu();
    return plan;
}

void Simulator::logReply(const Request &request, const ReplyPlan &plan, const QDateTime &firstPartLeft)
{
    m_log.add({{}, request.frontEnd, LogEntry::Kind::Reply, request.unit, plan.bytes, plan.pdu, plan.note, firstPartLeft});
}

void Simulator::logDiscarded(const QString &frontEnd, const QByteArray &bytes)
{
    m_log.add({{}, frontEnd, LogEntry::Kind::Discarded, -1, bytes, {}, QStringLiteral("discarded"), {}});
}

} // namespace vz::sim
