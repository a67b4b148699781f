#pragma once

// The records of an SD-card block as the record processing reads them, before any conversion or
// sample typing: 23 records of 22 bytes from byte 3 of a block reply (after the unit address,
// function code and count byte). Each record gives its time stamp texts, its range checks, its
// record time, its probe ID and record counter, and its raw channel values in one of two
// layouts: seven values, or a live frame stored whole (byte 8 is 93) with six values and the
// input voltage fixed at 3.3 V.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace vz::logger {

inline constexpr int kSdRecordBytes = 22;
inline constexpr int kSdRecordsPerBlock = 23;
inline constexpr int kSdBlockOffset = 3;     // block byte 0 in the reply
inline constexpr int kSdFrameRecordMark = 93;
inline constexpr double kSdFrameInputV = 3.3;
inline constexpr double kSdFrameRawInput = 3.3 * 4095 / 5; // 2702.7

struct SdRecord {
    std::array<uint8_t, kSdRecordBytes> bytes{};
    uint8_t month = 0, year = 0, hour = 0, day = 0, second = 0, minute = 0;
    uint8_t probeId = 0;  // 1 to 4; any other value skips the record
    uint8_t recNo = 0;    // "Rec#"; 0 starts a new test
    bool frameRecord = false;
    // Raw1 to Raw4, the raw temperature (Raw5) and the period count (Raw6), as read.
    std::array<uint16_t, 6> raw{};
    // The value at offsets 20 and 21 as read: Raw7 in a seven-value record, Raw6 in a frame record.
    uint16_t last = 0;
    double InputV = 0;    // Raw7 / 4095 x 5, or 3.3 V in a frame record
    double rawInput = 0;  // Raw7, or 2702.7 in a frame record

    // "d/m/y" and "h:m:s", each number without leading zeros.
    QString dateText() const;
    QString timeText() const;
    // The 22 bytes in decimal, each followed by ",".
    QString byteText() const;
    // Month 1 to 12, day 1 to 31, hour 0 to 23, minute and second 0 to 59.
    bool stampInRange() const;
    // The date and time of the stamp (a two-digit year 00 to 29 is 2000 to 2029, 30 to 99 is
    // 1930 to 1999); nothing when the stamp names no real date or time (31/2, hour 24).
    std::optional<QDateTime> recordTime() const;
    // Every byte 255: card bytes the logger erased and has not written since.
    bool erased() const;
    // p = probe ID - 1; -1 when the record belongs to no probe.
    int probeIndex() const { return probeId >= 1 && probeId <= 4 ? probeId - 1 : -1; }
};

// Record i (0 to 22) of a block reply; nothing when the reply is too short to hold it.
std::optional<SdRecord> SdRecordOf(const QByteArray& reply, int i);

} // namespace vz::logger
