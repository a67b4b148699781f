#pragma once

// Register services of the open-channel flow transmitter (model code 8): the unit's clock and
// interval blocks, and its real-time-clock RAM record (the record the unit keeps of its flows
// and totalisers). The two reads decode into one shared state that the flow transmitter
// window, its totaliser log and the diagnostics window read through the getters right after
// their own reads; a later read by any of them replaces what an earlier one left.
//
// Register traffic goes to the device in use (glDeviceID), three tries with the retry wait;
// progress and results go to status panel 1.

#include "params/RegisterMap.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace vz {

// The clock (RegClockNow, params/RegisterMap.h) and the maximum interval are 4-register blocks of
// plain binary bytes; the RTC RAM record (RegRtcRamRecord) has 16 registers.
inline constexpr int32_t RegMaxInterval = 2000;
inline constexpr int16_t kDateTimeBlockRegisters = 4;
inline constexpr int16_t kRtcRamRecordRegisters = 16;

// The last decoded clock block and RTC RAM record. Texts empty and numbers 0 at the start.
struct FlowRecordState {
    QString gsIntervalTime;  // hh:mm:ss of a time-only block
    QString gsNewDate;       // dd/mm/yy of a date-and-time block
    QString gsNewTime;       // hh:mm:ss of a date-and-time block
    QString gsPrevDate;      // d/mm/yy of the record
    QString gsPrevTime;      // hh:mm:ss of the record
    double gdPrevFlow = 0;   // tenths of a litre per second
    double gdNewFlow = 0;
    double gdTotaliserRst = 0;  // tenths of a litre
    double gdTotaliserMst = 0;
    double gdCDist = 0;         // millimetres

    static FlowRecordState& instance();
    static void reset();
};

inline FlowRecordState& flowRecord() { return FlowRecordState::instance(); }

// The RTC RAM record as the unit sends it.
struct RtcRamRecord {
    QString prevDate;  // day without a leading zero: "5/03/16"
    QString prevTime;  // "hh:mm:ss"
    double prevFlow = 0;
    double newFlow = 0;
    double totaliserRst = 0;
    double totaliserMst = 0;
    double cDist = 0;
};

// The 32 data bytes of the record's 16 registers, in register order, high byte first; nothing
// when fewer bytes are given. Values above 2^53 keep only their top 53 bits, as a double does.
std::optional<RtcRamRecord> DecodeRtcRamRecord(const QByteArray& data);

// The texts of a 4-register date/time block (8 data bytes, register order, high byte first).
struct DateTimeBlock {
    QString date;          // date-and-time mode: "dd/mm/yy"
    QString time;          // date-and-time mode: "hh:mm:ss"
    QString intervalTime;  // time-only mode: "hh:mm:ss" from the low bytes of s + 2, s + 1, s
};
std::optional<DateTimeBlock> DecodeDateTimeBlock(const QByteArray& data);

// One byte as the flow transmitter's texts show it: at least two digits ("05", "123").
QString TwoDigits(int value);

// Reads the RTC RAM record (16 registers from 2563) into the state behind GetPrevDate ..
// GetCDist. On failure the texts stay empty and the numbers -1, and panel 1 says "Read date
// and time failed.".
bool ReadRtcRamRecord();

// Reads a date/time block of 4 registers from lStartAddr: with blDateTime into gsNewDate and
// gsNewTime, otherwise into gsIntervalTime (those texts are emptied first). Panel 1 shows
// "Requesting " + sName + "..." followed by "Read " + sName + " was successful." or " failed.".
bool ReadDeviceDateTime(int32_t lStartAddr, const QString& sName, bool blDateTime);

QString GetIntervalTime();
QString GetNewDate();
QString GetNewTime();
QString GetPrevDate();
QString GetPrevTime();
double GetPrevFlow();
double GetNewFlow();
double GetTotaliserRst();
double GetTotaliserMst();
double GetCDist();

}  // namespace vz
