/*
 * Builds request frames in core().gbyTxBuf and computes the check codes and byte splits that go
 * with them. Both packers take the same path: mayPack, then the range checks, then the frame with
 * its check code, and last packed, which stores it and clears the previous failure. A refused
 * field empties the buffer and records the reason, while a refusal during an exchange leaves the
 * buffer as it was. The conversions further down pass results through their return value or
 * through the shared gbyHiLo and gbyLongBytes, which the next call overwrites.
 */
#include "core/Frames.h"

#include "core/CoreState.h"
#include "platform/windows/Prompts.h"
#include "platform/windows/StatusSink.h"
#include "core/ShellState.h"

#include <algorithm>
#include <array>

namespace vz {

namespace {

constexpr int kFramesErrSubscript = 9;  // the old run-time error number of an index beyond an array
constexpr int32_t kFieldMax = 65535;

bool fits16(int64_t value)
{
    return value >= 0 && value <= kFieldMax;
}

// Refuses the frame being packed: nothing is built, the buffer is emptied so that nothing stale
// can be sent by mistake, and the reason goes to panel 1.
bool refuse(ExchangeFailure why, const QString& text)
{
    CoreState& s = core();
    s.gbyTxBuf.clear();
    s.lastFailure = why;
    s.lastFailureText = text;
    // An empty text, as for a bad device id, leaves the panel showing what it had.
    if (!text.isEmpty())
        StatusSink::instance().setPanelText(kPanelStatus, text);
    return false;
}

// Checks what every packer checks first. False when the frame must not be built.
bool mayPack(int32_t deviceId)
{
    CoreState& s = core();
    if (s.mblQueryBusy) {
        // The frame of the exchange in flight is left alone.
        s.lastFailure = ExchangeFailure::Busy;
        s.lastFailureText.clear();
        return false;
    }
    // The unit number travels as one byte, so 256 would otherwise go out as unit 0.
    if (deviceId < 0 || deviceId > 255)
        return refuse(ExchangeFailure::BadDeviceId, {});
    return true;
}

bool refuseAddress(int32_t address)
{
    return refuse(ExchangeFailure::Refused,
                  QStringLiteral("Register %1 does not exist (0 to 65535); nothing was sent.").arg(address));
}

// High byte first: 1000 (0x03E8) is stored as 03 E8. Bits above 16 would be lost, so callers check
// the range beforehand.
void putField(QByteArray& frame, int at, int32_t value)
{
    frame[at] = char(uint8_t(value >> 8));
    frame[at + 1] = char(uint8_t(value & 0xFF));
}

// Must run last, since the CRC covers bytes 0 to 5. It goes in low byte first, the reverse of the
// fields.
void finishRtu(QByteArray& frame)
{
    const uint16_t crc = Crc16Modbus(frame, 5);
    frame[6] = char(uint8_t(crc & 0xFF));
    frame[7] = char(uint8_t(crc >> 8));
}

// Five FF preamble bytes, the start byte 02, unit, command, the data length 4, two 16-bit fields
// and the check byte. The check skips the preamble: unit 1, command 131, address 0, field 2 gives
// 02^01^83^04^02 = 86 hex.
QByteArray hartFrame(int32_t deviceId, uint8_t command, int32_t address, int32_t field)
{
    QByteArray frame(14, char(0xFF));
    frame[5] = 0x02;
    frame[6] = char(uint8_t(deviceId));
    frame[7] = char(command);
    frame[8] = 4;
    putField(frame, 9, address);
    putField(frame, 11, field);
    frame[13] = char(HartCheckByte(frame, 13));
    return frame;
}

void packed(QByteArray frame)
{
    CoreState& s = core();
    s.gbyTxBuf = std::move(frame);
    s.lastFailure = ExchangeFailure::None;
    s.lastFailureText.clear();
}

}  // namespace

bool SdCardReadMode()
{
    return core().gbRdSDCard || shell().chkYQRDCMDLOG == 1;
}

bool CMD3PackData(int32_t DeviceID, int32_t Address, int16_t NoByes)
{
    if (!mayPack(DeviceID))
        return false;
    // HART takes precedence over the SD-card mode, so there Address is a register and must fit 16
    // bits.
    const bool hart = shell().gbyCommType == 4;
    const bool sdBlock = !hart && SdCardReadMode();
    if (sdBlock && Address < 0)
        return refuse(ExchangeFailure::Refused,
                      QStringLiteral("Block number %1 is negative; nothing was sent.").arg(Address));
    if (!sdBlock && !fits16(Address))
        return refuseAddress(Address);
    if (NoByes < 0)
        return refuse(ExchangeFailure::Refused,
                      QStringLiteral("Register count %1 is not valid; nothing was sent.").arg(NoByes));

    if (hart) {
        packed(hartFrame(DeviceID, kHartRead, Address, NoByes));
        return true;
    }

    QByteArray frame(8, 0);
    frame[0] = char(uint8_t(DeviceID));
    uint8_t function = kFnRead;
    if (shell().giProtocolID == 1)
        function = kFnLinkRead;
    // Tested after the link modem's function so that a block read wins when both apply.
    if (sdBlock)
        function = kFnSdBlockRead;
    frame[1] = char(function);
    // The 32-bit block number fills the places of both address and count, so NoByes is checked but
    // not sent. Block 70000 becomes 00 01 11 70.
    if (sdBlock) {
        const uint32_t block = uint32_t(Address);
        frame[2] = char(uint8_t(block >> 24));
        frame[3] = char(uint8_t(block >> 16));
        frame[4] = char(uint8_t(block >> 8));
        frame[5] = char(uint8_t(block));
    } else {
        putField(frame, 2, Address);
        putField(frame, 4, NoByes);
    }
    finishRtu(frame);
    packed(std::move(frame));
    return true;
}

bool CMD6PackData(int32_t DeviceID, uint8_t CMD, int32_t Address, int32_t data)
{
    if (!mayPack(DeviceID))
        return false;
    if (!fits16(Address))
        return refuseAddress(Address);
    if (!fits16(data))
        return refuse(ExchangeFailure::Refused,
                      QStringLiteral("Value %1 does not fit register %2 (0 to 65535); nothing was sent.")
                          .arg(data)
                          .arg(Address));

    if (shell().gbyCommType == 4) {
        packed(hartFrame(DeviceID, kHartWrite, Address, data));
    } else {
        QByteArray frame(8, 0);
        frame[0] = char(uint8_t(DeviceID));
        // Only a plain register write is changed to the link modem's code; any other CMD goes out
        // as given.
        frame[1] = char((CMD == kFnWrite && shell().giProtocolID == 1) ? kFnLinkWrite : CMD);
        putField(frame, 2, Address);
        putField(frame, 4, data);
        finishRtu(frame);
        packed(std::move(frame));
    }
    // Reached on the HART and RTU paths alike, once the frame is built and before it is sent; a
    // refused write leaves the flags alone.
    if (Address == kCommandRegister)
        core().glDiagFlags = -1;
    return true;
}

namespace {

// The CRC of every byte value, worked bit by bit once (polynomial 0xA001, reflected), so that
// a frame costs one table look-up a byte instead of eight shifts.
constexpr std::array<uint16_t, 256> kCrcTable = [] {
    std::array<uint16_t, 256> table{};
    // Entry 1, for example, comes out as 0xC0C1 after its eight shifts.
    for (int value = 0; value < 256; ++value) {
        uint16_t crc = uint16_t(value);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
        table[size_t(value)] = crc;
    }
    return table;
}();

}  // namespace

// lastIndex is inclusive and is cut to the last byte present; with no bytes to cover the result is
// the start value 0xFFFF. The ASCII text "123456789" gives 0x4B37.
uint16_t Crc16Modbus(const QByteArray& bytes, int lastIndex)
{
    uint16_t crc = 0xFFFF;
    const int last = std::min(lastIndex, int(bytes.size()) - 1);
    const char* data = bytes.constData();
    for (int i = 0; i <= last; ++i)
        crc = uint16_t((crc >> 8) ^ kCrcTable[uint8_t(crc ^ uint8_t(data[i]))]);
    return crc;
}

bool CRC16OfBytes(const QByteArray& bytes, int lastIndex)
{
    const uint16_t crc = Crc16Modbus(bytes, lastIndex);
    CoreState& s = core();
    // The high byte goes to [0] here, whereas Dec2Byte puts the low byte there, so a reader of
    // gbyHiLo must know which of them ran last.
    s.gbyHiLo[0] = uint8_t(crc >> 8);
    s.gbyHiLo[1] = uint8_t(crc & 0xFF);
    // By now the CRC of the bytes that do exist is already stored; the message doesn't change the
    // return value.
    if (lastIndex >= bytes.size())
        Prompts::instance().message(QStringLiteral("Error  CRC") + QString::number(kFramesErrSubscript));
    return true;
}

QString CRC16OfString(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    const uint16_t crc = Crc16Modbus(bytes, int(bytes.size()) - 1);
    QString result;
    result.append(QChar(crc & 0xFF));
    result.append(QChar(crc >> 8));
    return result;
}

uint8_t HartCheckByte(const QByteArray& frame, int n)
{
    const int end = std::min(n, int(frame.size()));
    int start = 0;
    for (int i = 0; i < end; ++i) {
        const uint8_t b = uint8_t(frame[i]);
        // The first 2 or 6 is taken as the start, so the FF preamble before it stays out of the
        // sum.
        if (b == 2 || b == 6) {
            start = i;
            break;
        }
    }
    uint8_t check = 0;
    for (int i = start; i < end; ++i)
        check ^= uint8_t(frame[i]);
    return check;
}

void Dec2Byte(int32_t& n)
{
    CoreState& s = core();
    // Cleared first, so that an out-of-range n leaves zeros and not the bytes of an earlier call.
    s.gbyHiLo = {0, 0};
    if (!fits16(n))
        return;
    // 1000 gives [1] = 3 and [0] = 232, and n becomes 232. The split has to come before n is
    // reduced.
    s.gbyHiLo[1] = uint8_t(n / 256);
    s.gbyHiLo[0] = uint8_t(n % 256);
    n %= 256;
}

void Dec2Byte4Words(int32_t& n)
{
    CoreState& s = core();
    s.gbyLongBytes = {0, 0, 0, 0};
    if (n < 0)
        return;
    const uint32_t v = uint32_t(n);
    // 70000 (0x00011170) is stored as 70 11 01 00, and n becomes 112.
    for (int i = 0; i < 4; ++i)
        s.gbyLongBytes[size_t(i)] = uint8_t(v >> (8 * i));
    n %= 256;
}

QString Dec2Bin16(int64_t n, bool* ok)
{
    if (ok)
        *ok = fits16(n);
    if (!fits16(n))
        return {};
    QString bits(16, QLatin1Char('0'));
    for (int b = 0; b < 16; ++b) {
        // Bit b lands at character 15 - b, so 5 gives "0000000000000101".
        if (n & (int64_t(1) << b))
            bits[15 - b] = QLatin1Char('1');
    }
    return bits;
}

QVariant Bin2Ansi(const QString& bits, bool asNumber)
{
    int value = 0;
    for (int i = 0; i < 8; ++i) {
        const int at = 7 - i;  // character 8 - i, counted from 1
        // Positions count from the left and missing ones are 0: "1" alone is 128, "01000001" is 65
        // or "A". Characters after the eighth are ignored.
        if (at < bits.size() && bits[at] == QLatin1Char('1'))
            value |= 1 << i;
    }
    if (asNumber)
        return value;
    return QString(QChar(value));
}

float Hex2Dec(const QString& text)
{
    double value = 0;
    double weight = 1;
    // Works from the last digit leftwards. The weight grows in the loop header, so a skipped
    // character still takes its place: "1G2" shows one message and gives 256 + 2 = 258. Lower-case
    // letters are skipped in the same way, and empty text gives 0.
    for (qsizetype i = text.size() - 1; i >= 0; --i, weight *= 16) {
        const QChar c = text[i];
        int digit = -1;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = c.unicode() - '0';
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
            digit = c.unicode() - 'A' + 10;
        if (digit < 0) {
            Prompts::instance().message(QStringLiteral("Error  Hex 2 Dec "));
            continue;
        }
        value += digit * weight;
    }
    // Summed as double and rounded once here; a float holds whole numbers exactly up to 2^24, so
    // more than six digits may be rounded.
    return float(value);
}

}  // namespace vz
