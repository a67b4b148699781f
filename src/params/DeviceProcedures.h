#pragma once

// Routines that run inside a level transmitter and are followed through its mapping command
// register (AutoTrim and echo mapping), and the two temperature trims.
//
// AutoTrim and mapping: the command register (517, or 350 on the old map) takes the start
// value (2 AutoTrim, 8 mapping) and reads it back while the routine runs; the status register
// (516 / 362) is "pulsed" by writing back its value + 36863. Both pause the unit first and make
// it run again on every way out, failures included (Pause.h). Progress and outcome go to
// panel 1; the results are -1 for success and 0 otherwise.
//
// Temperature trims: the temperature register holds Kelvin x 10; DoTempTrimTenths writes a
// sign-and-magnitude offset in tenths of a degree, DoTempTrim a trim count valid 3200..3500.

#include <QString>

#include <cstdint>

namespace vz {

struct ProcedureState {
    QString gsAutoTrimMsg;            // the message that ended the last failed AutoTrim
    bool gbAutoTrimBitDZero = false;  // the last AutoTrim ended because bit D (13) was 0

    static ProcedureState& instance();
    static void reset();
};

// AutoTrim. Model 2 runs without pause, pulse and unpause. Up to 500 polls, one every 3 s.
// -1 when the unit ended the routine with bit D set and runs again, 0 otherwise.
int16_t DoAutoTrim(int32_t deviceId, int32_t commandRegister, int32_t statusRegister, int32_t writeWaitMs,
                   int32_t readWaitMs, int32_t txFrequency, int32_t typeValue, int32_t softVersion,
                   int32_t modelCode);
bool GetAutoTrimBitDZero();

// Echo mapping. pauseAndPulse false runs without pause, pulse and unpause. Up to 500 polls every
// 3 s; model 11 three polls every 10 s. -1 when the unit ended with 0 and runs again, 0 otherwise.
int16_t DoMapData(int32_t deviceId, int32_t modelCode, int32_t commandRegister, int32_t statusRegister,
                  int32_t writeWaitMs, int32_t readWaitMs, int32_t txFrequency, int32_t typeValue,
                  int32_t softVersion, bool pauseAndPulse);

// tempC as passed to DoTempTrimTenths when the user is to be asked.
inline constexpr float kAskTemperature = -1000.0f;

// Trims the temperature of glDeviceID to tempC (degrees C; kAskTemperature asks, -40 to 80)
// with an offset in tenths. True when written, or when the unit already reads that temperature.
bool DoTempTrimTenths(int32_t tempRegister, int32_t trimRegister, float tempC);

// Asks for the temperature (minC to maxC) and writes the trim count of glDeviceID. True only
// when the new count was written.
bool DoTempTrim(int32_t tempRegister, int32_t trimRegister, double minC, double maxC);

}  // namespace vz
