#pragma once

// Request frames and check codes: the read and write packers (Modbus RTU, the link modem's own
// function codes, the SD-card block read, HART short frames), CRC-16/MODBUS, the HART check
// byte, and the small number conversions the packers and many screens use.
//
// The packers build into core().gbyTxBuf. They refuse, with a status text and without building
// anything, a field that does not fit its 16 bits (a register value, an address or a count
// that is negative or above 65535, a negative block number), so that a wrong value is never
// sent as 00 00. They also refuse while an exchange is in flight, so that a frame being
// answered is never overwritten.

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>

namespace vz {

inline constexpr uint8_t kFnRead = 3;
inline constexpr uint8_t kFnWrite = 6;
inline constexpr uint8_t kFnLinkRead = 0xA3;   // the link modem's own registers
inline constexpr uint8_t kFnLinkWrite = 0xA6;
inline constexpr uint8_t kFnSdBlockRead = 0x33;
inline constexpr uint8_t kHartRead = 131;
inline constexpr uint8_t kHartWrite = 134;
inline constexpr int32_t kCommandRegister = 100;  // a frame for it marks the pause word stale

// Read request for unit DeviceID: Address is the first register (the block number in SD-card
// mode), NoByes the number of registers. False when nothing was built (see the top).
bool CMD3PackData(int32_t DeviceID, int32_t Address, int16_t NoByes);
// Write (or vendor-command) request: CMD is the function byte (6 for a register write).
bool CMD6PackData(int32_t DeviceID, uint8_t CMD, int32_t Address, int32_t data);

// The SD-card block read is on: the logger window reads blocks, or the hidden check box is ticked.
bool SdCardReadMode();

// CRC-16/MODBUS of bytes[0..lastIndex], left in gbyHiLo ([0] high byte, [1] low byte).
bool CRC16OfBytes(const QByteArray& bytes, int lastIndex);
// The same CRC over the Latin-1 codes of text, as two characters, low byte first.
QString CRC16OfString(const QString& text);
// The CRC value itself.
uint16_t Crc16Modbus(const QByteArray& bytes, int lastIndex);

// XOR of frame[k .. n-1], k the first index whose byte is 2 or 6 (0 when there is none).
uint8_t HartCheckByte(const QByteArray& frame, int n);

// Splits 0..65535 into gbyHiLo ([0] low, [1] high); n is left holding its low byte. Outside
// the range both bytes are 0 and n is unchanged.
void Dec2Byte(int32_t& n);
// Splits n >= 0 into gbyLongBytes ([0] least significant); n is left holding its low byte.
// A negative n gives four zero bytes.
void Dec2Byte4Words(int32_t& n);
// 16 characters "0"/"1", most significant first. Outside 0..65535: empty text and *ok false
// (the caller's overflow).
QString Dec2Bin16(int64_t n, bool* ok = nullptr);
// Eight "0"/"1" characters, most significant first: the value 0..255 (asNumber) or a
// one-character text of that code.
QVariant Bin2Ansi(const QString& bits, bool asNumber);
// Hexadecimal digits "0"-"9", "A"-"F" as a number; any other character shows "Error  Hex 2 Dec "
// once, counts nothing and keeps its place.
float Hex2Dec(const QString& text);
// hi * 256 + lo.
constexpr int32_t MakeWord(uint8_t hi, uint8_t lo)
{
    return int32_t(hi) * 256 + int32_t(lo);
}

}  // namespace vz
