#pragma once

// Device procedures of the guided-wave radar transmitter (model code 11): the cable-length
// calibration and the digital cal mounting, digitising, the set-up rows the unit holds as a
// count out of 1250 and the screen shows as a percentage, and the smart-unit flag.
//
// Register operations go to the device in use (or the device passed in) with three tries and
// the wait of GetRetryWait; texts go to panel 1. Digitising pauses the unit and puts it back
// running on every way out.

#include <QString>

#include <cstdint>
#include <optional>

namespace vz {

// Modes of CalibrateTdr.
inline constexpr int16_t kTdrCalCableLength = 0;
inline constexpr int16_t kTdrCalDigitalMounting = 1;

// Mode 0: writes the cable length (lLengthM metres; below 1: asked for in an input box until a
// usable length is given or the user stops, which is no failure) to RegCableLength, then the
// cable-length calibration command to RegMapCommand. Mode 1: sets bit 2 of RegTestMode (the
// other bits as read), then the digital cal mounting command. The command goes 500 ms after the
// set-up write. Does not wait for the unit to finish. A length the register cannot hold
// (above 65535 mm) is refused, nothing written.
bool CalibrateTdr(int32_t lDeviceID, int16_t iMode, int32_t lLengthM);

// Asks the unit in use to digitise (bit 6 of RegMapCommand), pauses it, polls once a second
// for up to 600 s until the unit clears bit 6, puts it back running and reports. True only
// when digitising ended with bit 13 (bit D) set.
bool DigitizeTdr();

// The percentage a count shows (1250 is 0 %, 0 is 100 %; no clamping) and the count written
// for a percentage (rounded, halves to even); nothing when the count does not fit a register.
double PercentFromCount(int32_t count);
std::optional<int32_t> CountFromPercent(float percent);

// Reads the row's register (column 15) of the window serving menu iMenuNo and shows the
// percentage in the row (and in column 12) formatted with column 10: light green when read,
// red when not. False also when the window is not loaded or has no such row (nothing read).
bool ReadPercentParameter(int16_t iMenuNo, int16_t iRow);
// Writes the count of sngPercent to the row's register; light green and the row showing
// sngPercent when written, red when not. Limits are the caller's; a percentage whose count no
// register holds (above 100 %, or far below 0 %) is refused, nothing sent.
bool ChangePercentParameter(int16_t iMenuNo, int16_t iRow, float sngPercent);

// The connected radar unit is a smart one (its cable type sits in register 8). The
// identification sets it with SetSmartTdrFlag (shell/Identification.h).
bool GetSmartTdrFlag();

}  // namespace vz
