#pragma once

// The relay set points of the open-channel flow transmitter (model code 8), as the Output
// Adjustment screen reads, checks and writes them. A relay's mode decides what its set points
// are and how the unit codes them:
//
//   modes 0 to 3 ("OFF", "FS", "EN HEAD", "DEN HEAD")  distance, mm
//   modes 4, 5   ("EN FLOW", "DEN FLOW")              hundredths of a percent (10000 = 100 %)
//   modes 6, 7   ("EN TEMP", "DEN TEMP")              tenths of a kelvin (tenths of a degree C + 2732)
//   mode 8       ("TIME")                             BCD word, hour in the high byte (23:59 is 0x2359)
//   mode 9       ("TOTALISER")                        64 bits in 2017 to 2020, 0.0001 m3, first relay only
//
// The rows are those of menu 1 of the current parameter table; columns 11 and 12 hold the value
// the unit last confirmed. Temperature rows hold tenths of a degree Celsius there, after a read
// as after a write, as every other temperature row of the program does.
//
// Register traffic goes to glDeviceID with three tries and the retry wait; progress and
// refusals go to status panel 1.

#include "params/RegisterMap.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace vz {

// Relay modes of the flow transmitter by list index.
enum FlowRelayMode : int {
    kRelayOff = 0,
    kRelayFailSafe = 1,
    kRelayEnHead = 2,
    kRelayDenHead = 3,
    kRelayEnFlow = 4,
    kRelayDenFlow = 5,
    kRelayEnTemp = 6,
    kRelayDenTemp = 7,
    kRelayTime = 8,
    kRelayTotaliser = 9,
};

// Register coding limits and the defaults a read writes back in place of a stored value
// outside them.
inline constexpr int32_t kRelayFlowMax = 10000;
inline constexpr int32_t kRelayFlowDefault = 4000;     // 40.00 %
inline constexpr int32_t kRelayTempMin = 2232;         // -50.0 C
inline constexpr int32_t kRelayTempMax = 4333;         // 160.1 C
inline constexpr int32_t kRelayTempDefault = 3032;     // 30.0 C
inline constexpr int kRelayHourMax = 23;
inline constexpr int kRelayMinuteMax = 59;
inline constexpr int32_t kRelayTimeMax = 0x2359;
inline constexpr double kRelayTotaliserMax = 9.9999999999999E+16;  // 0.0001 m3
inline constexpr int16_t kRelayTotaliserRegisters = 4;

// The module's last time-of-day text (and the text of the last totaliser write).
struct RelaySetPointState {
    QString gsRelayValueText;

    static RelaySetPointState& instance();
    static void reset();
};

// The BCD word of a time of day: the hour's decimal digits in the high byte, the minute's in the
// low byte, the minute always as two digits (7:5 is 0x0705). Nothing for an hour or a minute
// outside 0..99.
std::optional<int32_t> RelayTimeWord(int hour, int minute);
// The text a stored time shows: hour and minute bytes in hexadecimal digits, without leading
// zeros ("8:5" for 0x0805).
QString RelayTimeText(int32_t word);

// Reads one set point (modes other than 9: register lRegister; mode 9: the four registers from
// 2017 as "TotRlyRstVal") and puts it into columns 11 and 12 of row iRow of menu 1 (temperatures
// less 2732). A stored value outside its range is replaced in the unit by the default first
// (times: only the invalid hour or minute). Result: the register value (mode 9 the 64-bit
// value), or a negative code when the read failed; the row is then left as it was.
double ReadRelaySetPoint(int iRelayMode, int32_t lRegister, const QString& sName, int iRow);

// Results of WriteRelaySetPoint.
inline constexpr int kRelayWritten = 1;
inline constexpr int kRelayUnchanged = 2;
inline constexpr int kRelayRefused = -1;
inline constexpr int kRelayWriteFailed = -1000;

// Checks a typed set point of row iRow against its mode and writes it; a number is read with ","
// or "." as decimal mark. For a time sText loses its ":". A refusal says why on panel 1 and sends
// nothing.
int WriteRelaySetPoint(int iRow, int iRelayMode, QString& sText);

// The unit text, factor, divisor, units code, format and limits of a relay's two set-point rows
// (aiRows[0] the first set point) for the relay's mode. Limits end in shown units before the
// factor.
void SetRelaySetPointProps(int iRelayMode, const std::array<int, 2>& aiRows);

QString GetRelayValueText();

}  // namespace vz
