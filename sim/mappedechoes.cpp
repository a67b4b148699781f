/*
 * Overlays a stored echo table on register reads. While the image's command register holds the
 * mapped-data value, onRead swaps the words lying inside either echo block and leaves the other
 * words of the read as they came in.
 */
#include "mappedechoes.h"

#include "params/RegisterMap.h"

namespace vz::sim {

MappedEchoBehaviour::MappedEchoBehaviour()
    : m_map{
          {500, 560, 180, 150, 640},
          {1200, 1250, 120, 165, 1330},
          {1900, 1980, 90, 180, 2150},
          {2600, 2650, 70, 195, 2700},
          {3400, 3460, 60, 210, 3520},
      }
{
}

Verdict MappedEchoBehaviour::onRead(SimUnit &unit, quint16 first, QVector<quint16> &values)
{
    if (unit.image().value(vz::RegCommand) != vz::CmdMappedData)
        return Verdict::proceed();
    bool served = false;
    for (const quint16 base : {vz::RegEchoBase, vz::RegEchoBaseVer2}) {
        for (int k = 0; k < values.size(); ++k) {
            const int offset = first + k - base;
            if (offset < 0 || offset >= LiveBehaviour::kMaxEchoes * int(vz::kEchoRegisters))
                continue;
            const int record = offset / int(vz::kEchoRegisters);
            const LiveEcho e = record < m_map.size() ? m_map[record] : LiveEcho{};
            // The order must match the registers within a record, and kEchoRegisters may not
            // exceed these five entries.
            const quint16 fields[5] = {e.start, e.peak, e.size, e.gain, e.end};
            values[k] = fields[offset % int(vz::kEchoRegisters)];
            served = true;
        }
    }
    // Counts once per read, however many words were replaced.
    if (served)
        ++m_mappedReads;
    return Verdict::proceed();
}

} // namespace vz::sim
