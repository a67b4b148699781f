#pragma once

#include "behaviour.h"
#include "livebehaviour.h"
#include "simunit.h"

#include <QVector>

namespace vz::sim {

// The echo map a transmitter holds, served while the unit is in mapped-data mode.
//
// Writing 16 to the command register (100) puts the unit in mapped-data mode; while the
// register holds 16, reads of the first echo set (155 and 700) answer the unit's stored echo
// map instead of the live echoes: record k of the map, or zeros beyond the map's records.
// Writing 0 ends the mode and the live echoes are served again. The image is not changed.
//
// The default map has five mapped obstructions (a map's size words hold the amplitude alone);
// with the image's MapUsed distance of 2000 (model 0) the last two lie beyond it and the third
// ends beyond it.
class MappedEchoBehaviour : public Behaviour
{
public:
    MappedEchoBehaviour();
    explicit MappedEchoBehaviour(QVector<LiveEcho> map) : m_map(std::move(map)) {}

    QString name() const override { return QStringLiteral("mapped-echoes"); }
    Verdict onRead(SimUnit &unit, quint16 first, QVector<quint16> &values) override;

    const QVector<LiveEcho> &map() const { return m_map; }
    void setMap(QVector<LiveEcho> map) { m_map = std::move(map); }
    // Reads of the echo list answered from the map so far.
    int mappedReads() const { return m_mappedReads; }

private:
    QVector<LiveEcho> m_map;
    int m_mappedReads = 0;
};

} // namespace vz::sim
