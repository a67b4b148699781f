#pragma once

#include "behaviour.h"
#include "simunit.h"

#include <array>

namespace vz::sim {

// The sensor block (401 to 406) of a unit with two transducers: register 103 selects the sensor
// (1 or 2) whose block reads and writes go to. Sensor 1's block is the image's; sensor 2 has a
// block of its own. Registers 74 and 75 (the amplifier's copies of the transducer IDs) and 405
// (the sensor kind) are plain registers of the image.
class SensorSelectBehaviour : public Behaviour
{
public:
    static constexpr quint16 kFirst = 401;
    static constexpr int kCount = 6;
    static constexpr quint16 kSensorNo = 103;

    explicit SensorSelectBehaviour(std::array<quint16, kCount> sensor2) : m_sensor2(sensor2) {}

    QString name() const override { return QStringLiteral("sensor-select"); }
    Verdict onRead(SimUnit &unit, quint16 first, QVector<quint16> &values) override;
    Verdict onWrite(SimUnit &unit, quint16 address, quint16 &value) override;

    quint16 sensor2(int k) const { return m_sensor2[size_t(k)]; }

private:
    std::array<quint16, kCount> m_sensor2;
};

// A restart: after the restart command (32768 to register 100 or 517) is echoed, the unit
// answers nothing to the next `silentRequests` requests, as while it boots (-1: never again).
class RestartSilenceBehaviour : public Behaviour
{
public:
    explicit RestartSilenceBehaviour(int silentRequests) : m_silentRequests(silentRequests) {}

    QString name() const override { return QStringLiteral("restart-silence"); }
    std::optional<Reply> onPdu(SimUnit &unit, const QByteArray &pdu) override;

    int restarts() const { return m_restarts; }

private:
    int m_silentRequests;
    int m_left = 0;
    int m_restarts = 0;
};

} // namespace vz::sim
