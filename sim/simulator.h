#pragma once

#include "faults.h"
#include "frameshape.h"
#include "hartshape.h"
#include "requestlog.h"
#include "simbus.h"
#include "streamframer.h"

#include <QObject>

#include <memory>

namespace vz::sim {

// How one reply leaves: its bytes after faults, and when.
struct ReplyPlan {
    bool silent = true;
    QByteArray bytes;
    QByteArray pdu;         // the reply PDU, before faults touched the bytes
    int delayMs = 0;
    qsizetype splitAt = -1; // > 0: two writes, the second splitGapMs after the first
    int splitGapMs = 0;
    int trickleGapMs = 0;   // > 0: a byte at a time, this far apart, from byte trickleFrom on
    qsizetype trickleFrom = 0;
    QString note;           // faults that acted, or why there is no reply
};

// The frame kinds a serial line speaks: Modbus RTU, or HART short frames (a HART modem on the port).
enum class SerialProtocol { Rtu, Hart };

// The simulator core that all front ends share: the units, the faults in force,
// the request log and the frame shapes of serial-style streams.
class Simulator : public QObject
{
    Q_OBJECT
public:
    explicit Simulator(QObject *parent = nullptr);

    SimBus &bus() { return m_bus; }
    const SimBus &bus() const { return m_bus; }
    FaultInjector &faults() { return m_faults; }
    const FaultInjector &faults() const { return m_faults; }
    RequestLog &log() { return m_log; }
    const RequestLog &log() const { return m_log; }

    // Live measurement for every transmitter on the bus (SimBus::setLive). Off by default, so
    // that units keep their images; devsim turns it on unless started with --still.
    void setLive(bool live) { m_bus.setLive(live); }
    bool live() const { return m_bus.live(); }

    // Shapes of RTU streams (pty, in-process, RTU over TCP), tried in order.
    const ShapeList &serialShapes() const { return m_serialShapes; }
    void addSerialShape(std::shared_ptr<const FrameShape> shape) { m_serialShapes.append(std::move(shape)); }
    RtuShape &rtuShape() { return *m_rtu; }
    // Shapes of a serial line of the given protocol (serialShapes() for RTU).
    const ShapeList &serialShapes(SerialProtocol protocol) const
    {
        return protocol == SerialProtocol::Hart ? m_hartShapes : m_serialShapes;
    }
    HartShape &hartShape() { return *m_hart; }
    const ShapeList &mbapShapes() const { return m_mbapShapes; }

    // Logs the request, asks the faults and the unit, and frames the reply.
    ReplyPlan handle(const Request &request);
    void logReply(const Request &request, const ReplyPlan &plan, const QDateTime &firstPartLeft = {});
    void logDiscarded(const QString &frontEnd, const QByteArray &bytes);

private:
    SimBus m_bus;
    FaultInjector m_faults;
    RequestLog m_log;
    std::shared_ptr<RtuShape> m_rtu;
    ShapeList m_serialShapes;
    std::shared_ptr<HartShape> m_hart;
    ShapeList m_hartShapes;
    ShapeList m_mbapShapes;
};

} // namespace vz::sim
