/*
 * Turns the addresses of the switch rows into byte positions in a received block and reads the
 * value there. The public functions pick the word or byte rule for an address, and ByteAt and
 * WordAt check the position against the real data size, so a short reply throws SwitchDataError
 * instead of being read past its end. No state is kept between calls.
 */
#include "switches/CorvBlocks.h"

#include "core/Frames.h"

namespace vz::sw {

int32_t SensorBlockStart(int32_t modelCode)
{
    return modelCode == 26 ? 428 : 414;
}

namespace {

int32_t ByteAt(const QByteArray& data, int32_t index, const QString& what)
{
    if (index < 0 || index >= data.size())
        throw SwitchDataError(QStringLiteral("%1 lies outside the block that was read.").arg(what));
    return uint8_t(data[index]);
}

int32_t WordAt(const QByteArray& data, int32_t index, const QString& what)
{
    if (index < 0 || 2 * index + 1 >= data.size())
        throw SwitchDataError(QStringLiteral("%1 lies outside the block that was read.").arg(what));
    return MakeWord(uint8_t(data[2 * index]), uint8_t(data[2 * index + 1]));
}

QString AddressText(int32_t address)
{
    return QStringLiteral("Address %1").arg(address);
}

}  // namespace

int32_t AmpBlockValue(const QByteArray& data, int32_t address)
{
    if (address >= 12 && address <= 50)
        return WordAt(data, address - kAmpBlockStart, AddressText(address));
    // An odd address names the second byte of a register and the following even one the first: 51
    // gives byte 79, 52 byte 78, 53 byte 81. The 78 is 2 * (51 - 12). In a full block of 114 bytes
    // 86 is the last address that fits; 87 throws.
    if (address >= 51 && address <= 399)
        return ByteAt(data, 2 * ((address - 51) / 2) + 78 + (address % 2), AddressText(address));
    throw SwitchDataError(QStringLiteral("%1 lies outside the block that was read.").arg(AddressText(address)));
}

int32_t AmpBlockWord(const QByteArray& data, int32_t reg)
{
    return WordAt(data, reg - kAmpBlockStart, QStringLiteral("Register %1").arg(reg));
}

int32_t SensorBlockValue(const QByteArray& data, int32_t start, int32_t address)
{
    const QString what = AddressText(address);
    if (address >= 400 && address <= 450)
        return WordAt(data, address - start, what);
    // 482 and 483 have fixed bytes whatever the start, so they must be tested before the general
    // rule, which from start 414 would give 104 and 107.
    if (address == 482)
        return ByteAt(data, 105, what);
    if (address == 483)
        return ByteAt(data, 104, what);
    if (address >= 451)
        return ByteAt(data, 2 * ((address - 451) / 2) + 2 * (451 - start) + (address % 2), what);
    throw SwitchDataError(QStringLiteral("%1 lies outside the block that was read.").arg(what));
}

double SwitchPointPercent(int32_t raw, int32_t span, int32_t modelCode, bool remote, float softVersion)
{
    // Raw 250 of span 1000 shows as 25 when direct, otherwise as 75. The span must not be 0.
    const bool direct = modelCode == 21 || (remote && softVersion < 726.0f) || (!remote && softVersion < 128.0f);
    const double share = double(raw) * 100.0 / double(span);
    return direct ? share : 100.0 - share;
}

}  // namespace vz::sw
