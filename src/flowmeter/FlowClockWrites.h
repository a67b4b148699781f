#pragma once

// The flow transmitter's writes that go beyond one register: clearing a totaliser (pause, eight
// zero words, run) and setting the clock, the date, the totaliser reset time or the maximum
// interval (pause, unlock with the clock code, wait for the ready value, three writes in
// reverse order, store). Progress and results go to status panel 1; traffic goes to the device
// in use, three tries with the retry wait.

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace vz {

// Registers of these writes (model 8).
inline constexpr int32_t RegClockSet = 2500;       // 2500 s, 2501 min, 2502 h, 2503 day, 2504 month, 2506 year; BCD
inline constexpr int32_t RegResetTimeEnable = 2510;
inline constexpr int32_t kResetTimeEnableValue = 7;
inline constexpr int32_t RegResetTime = 2512;      // 2512 s, 2513 min, 2514 h; BCD
inline constexpr int32_t RegTotalResetVol = 2011;  // 4 registers, 0.0001 cubic metre
inline constexpr int32_t RegTotaliser = 2547;      // resettable totaliser, 8 registers
inline constexpr int32_t RegTotaliserM = 2555;     // master totaliser, 8 registers
inline constexpr int16_t kTotaliserRegisters = 8;

// What a clock entry sets: the unit's date ("dd/mm/yy"), a time of day ("hh:mm:ss": the clock
// and the totaliser reset time) or a length of time ("hh:mm:ss": the maximum interval).
enum class ClockEntry { Date, TimeOfDay, Length };
// The kind of the entry that UpdateDeviceClock writes from lAddr1 on: only the maximum
// interval is a length.
ClockEntry ClockEntryOf(int32_t lAddr1, bool blDate);

// The three numbers of a clock entry in write order (hours or year first), as sent: with blBcd
// each number's decimal digits are sent as hexadecimal digits (59 as 0x59). Each part counts by
// its leading number, rounded to the nearest whole (halves to even). A date must exist (day 1
// to the month's last day, leap years counted, year 00 to 99 as 2000 to 2099), a time of day
// must lie within 00:00:00 to 23:59:59, and no part of a length may be negative; the numbers
// as rounded are checked, so that 23.5 hours is no time of day either. Nothing when a check
// fails; its reason is on panel 1.
std::optional<std::array<int32_t, 3>> ClockEntryValues(const QString& sValue, ClockEntry kind, bool blBcd);

// Pauses the unit, writes zero to lAddress .. lAddress + 7 and lets it run again: "Clear " +
// sName + " was successful." or " failed."; a unit left paused by this program is told to run
// again, the failure text staying on the panel.
bool ClearTotaliser(int32_t lAddress, const QString& sName, int32_t lModelNo);

// Checks sValue (ClockEntryValues, of the kind ClockEntryOf names) and writes its three
// numbers to lAddr3, lAddr2, lAddr1 in this order with the pause, the clock unlock, the ready
// check and the store command; an entry that fails its check sends nothing. The store ends a
// successful sequence (the unit runs again after it). After a successful pause every failure
// sends the run command; the failure text ("... Updating of Time failed.0") stays last on the
// panel.
bool UpdateDeviceClock(int32_t lModelNo, int32_t lAddr1, int32_t lAddr2, int32_t lAddr3, bool blDate, bool blBcd,
                       const QString& sValue);

}  // namespace vz
