#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace vz::sim {

// CRC-16/MODBUS: preset 0xFFFF, reflected polynomial 0xA001, no final XOR.
quint16 crc16Modbus(QByteArrayView bytes);

// Appends the CRC of `frame` to it, low byte first, as it goes on the wire.
void appendCrc(QByteArray &frame);

// True when the last two bytes of `frame` are the CRC of the bytes before them.
bool crcMatches(QByteArrayView frame);

} // namespace vz::sim
