#pragma once

// Device functions of the point-level switch family (model codes 20 to 26): one bit of a
// register read or written, the cal-mounting and probe calibrations, the probe calibration
// values, and the option lists of the switch set-up window.
//
// Register operations go to the device in use (glDeviceID) unless a function says otherwise,
// one register, three tries, the wait of GetRetryWait; texts go to panel 1. A remote switch
// (GetIsRemoteSwitch) keeps its sensor registers 400 higher.

#include <QString>
#include <QStringList>

#include <cstdint>

namespace vz {

// The outcome of the last reads, kept for the whole run.
struct SwitchState {
    int16_t giBitRead = 0;       // 0 or 1; -1 after a failed ReadRegisterBit
    int32_t glProbeCalRead = 0;  // ProbeCal; -1 after a failed ReadProbeCal

    static SwitchState& instance();
    static void reset();
};

// Sets bit bitNo of the register to 1 when the decimal text of bitValue ends in "1" (1, and
// -1, the index of a list row with nothing selected), else to 0; the other bits as read.
// guardBit >= 0: the write happens only when that bit of the word read equals guardValue;
// otherwise nothing is written and the result is true. The device in use is addressed
// (callers pass glDeviceID as deviceId).
bool WriteRegisterBit(int32_t deviceId, int32_t reg, int16_t bitValue, int16_t bitNo, const QString& name,
                      int16_t guardBit, int16_t guardValue);
// Reads the register from deviceId and keeps bit bitNo for GetBitRead (-1 when the read failed).
bool ReadRegisterBit(int32_t deviceId, int32_t reg, int16_t bitNo, const QString& name);
int16_t GetBitRead();

// Mounting calibration: 4096 to commandRegister, a countdown (40 s for model 26, else 10 s on
// a remote unit and 4 s on an integral one), then up to 11 polls of statusRegister a second
// apart. Bit D (13) of the status is an error; true only when bit B (11) was seen set.
bool RunCalMounting(int32_t deviceId, int32_t modelCode, int32_t commandRegister, int32_t statusRegister,
                    int16_t blRemote);
// Probe calibration: 4096 to commandRegister, then up to 30 polls of statusRegister a second
// apart; 2 is busy. True only when bit D (13) of the first word other than 2 is set.
bool RunProbeCalibration(int32_t deviceId, int32_t commandRegister, int32_t statusRegister);

// ProbeCal (register 28, 428 on a remote unit), kept for GetProbeCal; -1 when the read failed.
int32_t ReadProbeCal();
// FactProbeCal (register 32, 432 on a remote unit), not kept; 0 when the read failed.
int32_t ReadFactProbeCal();
int32_t GetProbeCal();

// The application-type entries of the switch set-up window; ampVersion is the amplifier
// software version x 100.
QStringList GetAppTypeList(int32_t modelCode, float ampVersion);
// The span entries of the switch set-up window.
QStringList GetSpanList(int32_t modelCode);

}  // namespace vz
