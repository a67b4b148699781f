/*
 * Cuts one 22-byte record out of a block reply and decodes it without judging its contents:
 * SdRecordOf fills the fields even for an erased or impossible record. The caller has to test
 * erased, stampInRange and recordTime before relying on the stamp.
 */
#include "logger/SdRecords.h"

#include <algorithm>

namespace vz::logger {

QString SdRecord::dateText() const
{
    return QString::number(day) + QLatin1Char('/') + QString::number(month) + QLatin1Char('/') + QString::number(year);
}

QString SdRecord::timeText() const
{
    return QString::number(hour) + QLatin1Char(':') + QString::number(minute) + QLatin1Char(':')
        + QString::number(second);
}

QString SdRecord::byteText() const
{
    QString text;
    for (const uint8_t b : bytes)
        text += QString::number(b) + QLatin1Char(',');
    return text;
}

bool SdRecord::stampInRange() const
{
    // The year is not checked here: a year byte of 100 passes, and recordTime then returns
    // nothing.
    return month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour <= 23 && minute <= 59 && second <= 59;
}

bool SdRecord::erased() const
{
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0xFF; });
}

std::optional<QDateTime> SdRecord::recordTime() const
{
    const int fullYear = year <= 29 ? 2000 + year : year <= 99 ? 1900 + year : -1;
    const QDate date(fullYear, month, day);
    const QTime time(hour, minute, second);
    // The year needs its own test, because QDate accepts -1 as a valid year.
    if (fullYear < 0 || !date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

std::optional<SdRecord> SdRecordOf(const QByteArray& reply, int i)
{
    // Record 22 starts at 3 + 22 x 22 = 487, so the reply must hold 509 bytes.
    const int at = kSdBlockOffset + kSdRecordBytes * i;
    if (i < 0 || i >= kSdRecordsPerBlock || reply.size() < at + kSdRecordBytes)
        return std::nullopt;
    SdRecord r;
    for (int k = 0; k < kSdRecordBytes; ++k)
        r.bytes[size_t(k)] = uint8_t(reply[at + k]);
    const auto& b = r.bytes;
    r.month = b[0];
    r.year = b[1];
    r.hour = b[2];
    r.day = b[3];
    r.second = b[4];
    r.minute = b[5];
    r.probeId = b[6];
    r.recNo = b[7];
    const auto word = [&b](int offset) { return uint16_t(b[size_t(offset)] << 8 | b[size_t(offset) + 1]); };
    r.frameRecord = b[8] == kSdFrameRecordMark;
    // A frame record's six words start at byte 10 and end with the one at 20, so last repeats
    // raw[5].
    const int shift = r.frameRecord ? 2 : 0;
    for (int k = 0; k < 6; ++k)
        r.raw[size_t(k)] = word(8 + shift + 2 * k);
    r.last = word(20);
    if (r.frameRecord) {
        r.InputV = kSdFrameInputV;
        r.rawInput = kSdFrameRawInput;
    } else {
        r.InputV = r.last / 4095.0 * 5;
        r.rawInput = r.last;
    }
    return r;
}

} // namespace vz::logger
