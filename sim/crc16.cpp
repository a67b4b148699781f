/*
 * Computes the checksum one bit at a time and uses the same loop to append it to a frame and to
 * check a received one.
 */
#include "crc16.h"

namespace vz::sim {

quint16 crc16Modbus(QByteArrayView bytes)
{
    quint16 crc = 0xFFFF;
    for (char c : bytes) {
        crc ^= static_cast<quint8>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<quint16>((crc >> 1) ^ 0xA001) : static_cast<quint16>(crc >> 1);
    }
    return crc;
}

void appendCrc(QByteArray &frame)
{
    const quint16 crc = crc16Modbus(frame);
    frame.append(static_cast<char>(crc & 0xFF));
    frame.append(static_cast<char>(crc >> 8));
}

bool crcMatches(QByteArrayView frame)
{
    // Two CRC bytes need at least one byte before them; this also keeps the sizes below from going
    // negative.
    if (frame.size() < 3)
        return false;
    const quint16 crc = crc16Modbus(frame.first(frame.size() - 2));
    return static_cast<quint8>(frame[frame.size() - 2]) == (crc & 0xFF)
        && static_cast<quint8>(frame[frame.size() - 1]) == (crc >> 8);
}

} // namespace vz::sim
