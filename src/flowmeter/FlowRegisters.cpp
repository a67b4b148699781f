/*
 * Reads the unit's RTC RAM record and its date and time blocks, and keeps the latest results in
 * one shared state. Each read function first clears its part of that state, requests the registers
 * with retries, cuts the data out of the shared receive buffer and passes it to a decoder. Only a
 * complete decode is stored, and the getters at the end return what is stored without any traffic.
 * The decoders touch no state, so the panel poll can use them on its own replies.
 */
#include "flowmeter/FlowRegisters.h"

#include "core/CoreState.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "core/Timing.h"

#include <initializer_list>

namespace vz {

namespace {

constexpr int16_t kFlowRegistersTries = 3;
// Two bytes per register: 16 registers make 32 bytes and 4 make 8, which covers the highest
// indexes the decoders use, 31 and 7.
constexpr int kRecordBytes = 2 * kRtcRamRecordRegisters;
constexpr int kBlockBytes = 2 * kDateTimeBlockRegisters;

// The cast keeps bytes above 127 positive where char is signed: 0xFF becomes 255, not -1. The
// index is not checked, so callers test the size first.
int byteAt(const QByteArray& data, int k)
{
    return uint8_t(data[k]);
}

// An unsigned number from record bytes, most significant first.
double fromBytes(const QByteArray& data, std::initializer_list<int> mostSignificantFirst)
{
    // A double holds eight bytes without overflow, but whole numbers above 2^53 lose their lowest
    // digits.
    double value = 0;
    for (int k : mostSignificantFirst)
        value = value * 256.0 + byteAt(data, k);
    return value;
}

// The data bytes of the last read reply (after unit, function and byte count).
QByteArray replyData(int count)
{
    const QByteArray& rx = core().gbyRxBuf;
    // A short reply gives an empty array, which the decoders reject by its size.
    if (rx.size() < 3 + count)
        return {};
    return rx.mid(3, count);
}

}  // namespace

FlowRecordState& FlowRecordState::instance()
{
    static FlowRecordState state;
    return state;
}

void FlowRecordState::reset()
{
    // Assigns into the existing object, so references to the state stay valid and see the
    // defaults.
    instance() = FlowRecordState();
}

QString TwoDigits(int value)
{
    // Pads but never cuts: 7 becomes "07", 123 stays "123".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

std::optional<RtcRamRecord> DecodeRtcRamRecord(const QByteArray& b)
{
    if (b.size() < kRecordBytes)
        return std::nullopt;
    // B0 is the high byte of register 2563, B1 its low byte, and so on.
    RtcRamRecord r;
    // Bytes are taken as plain binary, so 0x17 reads as 23. Within a register the low byte comes
    // first in meaning: seconds in B1, then minutes in B0.
    const int seconds = byteAt(b, 1);
    const int minutes = byteAt(b, 0);
    const int hours = byteAt(b, 3);
    const int day = byteAt(b, 2);
    const int month = byteAt(b, 5);
    const int year = byteAt(b, 7);
    // The day has no leading zero here, unlike the date from DecodeDateTimeBlock: "5/03/24"
    // against "05/03/24".
    r.prevDate = QString::number(day) + QLatin1Char('/') + TwoDigits(month) + QLatin1Char('/') + TwoDigits(year);
    r.prevTime = TwoDigits(hours) + QLatin1Char(':') + TwoDigits(minutes) + QLatin1Char(':') + TwoDigits(seconds);
    // The fields start in the middle of a register, so the order looks scrambled. B9 and B6 form
    // the upper half, B11 and B8 the lower: with B11 = 1, B8 = 2 and the others 0 the flow is 258.
    // The fields below follow the same pattern.
    r.prevFlow = fromBytes(b, {9, 6, 11, 8});
    r.newFlow = fromBytes(b, {13, 10, 15, 12});
    r.totaliserRst = fromBytes(b, {17, 14, 19, 16, 21, 18, 23, 20});
    r.totaliserMst = fromBytes(b, {25, 22, 27, 24, 29, 26, 31, 28});
    // The two bytes lie far apart, the low one beside the month: B30 = 1 and B4 = 44 give 300.
    r.cDist = fromBytes(b, {30, 4});
    return r;
}

std::optional<DateTimeBlock> DecodeDateTimeBlock(const QByteArray& c)
{
    if (c.size() < kBlockBytes)
        return std::nullopt;
    // C0 is the high byte of the first register, C1 its low byte, and so on.
    DateTimeBlock t;
    t.date = TwoDigits(byteAt(c, 2)) + QLatin1Char('/') + TwoDigits(byteAt(c, 5)) + QLatin1Char('/') + TwoDigits(byteAt(c, 7));
    t.time = TwoDigits(byteAt(c, 3)) + QLatin1Char(':') + TwoDigits(byteAt(c, 0)) + QLatin1Char(':') + TwoDigits(byteAt(c, 1));
    // The same bytes in another layout: C5 is the month in the date but the hours here. C5 = 1, C3
    // = 30, C1 = 0 gives "01:30:00". The caller must know which registers it read and use the
    // matching texts.
    t.intervalTime = TwoDigits(byteAt(c, 5)) + QLatin1Char(':') + TwoDigits(byteAt(c, 3)) + QLatin1Char(':') + TwoDigits(byteAt(c, 1));
    return t;
}

bool ReadRtcRamRecord()
{
    FlowRecordState& s = flowRecord();
    s.gsPrevDate.clear();
    s.gsPrevTime.clear();
    // Decoded numbers are unsigned, so -1 cannot be mistaken for a reading. After a failed read
    // the getters give -1 and empty texts instead of old values.
    s.gdPrevFlow = s.gdNewFlow = s.gdTotaliserRst = s.gdTotaliserMst = s.gdCDist = -1;
    SetStatusPanel(QStringLiteral("Requesting data from RTC RAM..."));
    std::optional<RtcRamRecord> record;
    if (ReadRegistersRetry(shell().glDeviceID, RegRtcRamRecord, kRtcRamRecordRegisters, kFlowRegistersTries, GetRetryWait()))
        record = DecodeRtcRamRecord(replyData(kRecordBytes));
    if (!record) {
        SetStatusPanel(QStringLiteral("Read date and time failed."));
        return false;
    }
    s.gsPrevDate = record->prevDate;
    s.gsPrevTime = record->prevTime;
    s.gdPrevFlow = record->prevFlow;
    s.gdNewFlow = record->newFlow;
    s.gdTotaliserRst = record->totaliserRst;
    s.gdTotaliserMst = record->totaliserMst;
    s.gdCDist = record->cDist;
    return true;
}

bool ReadDeviceDateTime(int32_t lStartAddr, const QString& sName, bool blDateTime)
{
    FlowRecordState& s = flowRecord();
    // Clears only the part this call will fill; an interval read leaves the last date and time in
    // place, and the reverse.
    if (blDateTime) {
        s.gsNewDate.clear();
        s.gsNewTime.clear();
    } else {
        s.gsIntervalTime.clear();
    }
    SetStatusPanel(QStringLiteral("Requesting ") + sName + QStringLiteral("..."));
    std::optional<DateTimeBlock> block;
    if (ReadRegistersRetry(shell().glDeviceID, lStartAddr, kDateTimeBlockRegisters, kFlowRegistersTries, GetRetryWait()))
        block = DecodeDateTimeBlock(replyData(kBlockBytes));
    // Covers both a request that failed in all tries and a reply too short to decode.
    if (!block) {
        AppendStatusPanel(QStringLiteral("Read ") + sName + QStringLiteral(" failed."));
        return false;
    }
    if (blDateTime) {
        s.gsNewDate = block->date;
        s.gsNewTime = block->time;
    } else {
        s.gsIntervalTime = block->intervalTime;
    }
    AppendStatusPanel(QStringLiteral("Read ") + sName + QStringLiteral(" was successful."));
    return true;
}

QString GetIntervalTime() { return flowRecord().gsIntervalTime; }
QString GetNewDate() { return flowRecord().gsNewDate; }
QString GetNewTime() { return flowRecord().gsNewTime; }
QString GetPrevDate() { return flowRecord().gsPrevDate; }
QString GetPrevTime() { return flowRecord().gsPrevTime; }
double GetPrevFlow() { return flowRecord().gdPrevFlow; }
double GetNewFlow() { return flowRecord().gdNewFlow; }
double GetTotaliserRst() { return flowRecord().gdTotaliserRst; }
double GetTotaliserMst() { return flowRecord().gdTotaliserMst; }
double GetCDist() { return flowRecord().gdCDist; }

}  // namespace vz
