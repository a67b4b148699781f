#pragma once

// Pausing and unpausing a unit through its command register (256 pauses, 0 runs), and the
// pause-state check that runs after a parameter change: a value written to a paused unit lives
// in RAM only until the unit runs again, so the user gets a note.
//
// Firmware gates (software version x 100): from 514 the check takes its status word from
// register 113 (bit 15 paused, 14 hardware pause, 13 calibration mode), below from register 100;
// from 552 a pause waits by polling register 113, below it counts down a fixed time.
// Models 11, 20 to 26 and 2021 to 2026 confirm a pause by reading register 100 back.
//
// The status word is cached in core().glDiagFlags; -1 makes the next check read the unit
// again. Every request built for register 100 sets it to -1, so a pause or unpause between two
// changes forces a fresh read.
//
// Texts go to panel 1; waits go through WaitMs.

#include <QString>

#include <cstdint>

namespace vz {

struct PauseState {
    QString gsPauseAdvice;   // the advice note of the last check; empty when nothing was found
    bool gbTxPaused = false; // the last successful pause or unpause of any unit was a pause

    static PauseState& instance();
    static void reset();
};

// Pause kinds recorded in column 1 of glDeviceIdTable.
inline constexpr int32_t kPauseKindSoftware = 1;
inline constexpr int32_t kPauseKindHardware = 2;
inline constexpr int32_t kPauseKindCalibration = 3;
inline constexpr int32_t kPauseKindPaused = 4;

// The unit's type word and its transducer's frequency in kHz (0: not read), as the Info screen
// read them into the unit's identity.
int32_t GetInfoTypeValue();
int32_t GetInfoTxFrequency();
// The amplifier's serial number as the Info screen read it into the unit's identity; 0: not read.
int32_t GetAmpSerialNo();
// SoftVersion as a whole number.
int32_t GetSoftVersionInt();

// Seconds of the fixed pause countdown: 3, or for a 2-wire unit (type bit 0) 16 from 20 kHz
// up and 30 below.
int16_t GetPauseWaitSeconds(int32_t txFrequency, int32_t typeValue, int32_t softVersion);

// Waits until the unit is paused (wanted true) or running: below version 552 a countdown, from
// 552 up to 30 polls of register 113, one a second.
bool WaitPauseStatus(int32_t deviceId, bool paused, int32_t readWaitMs, int32_t txFrequency, int32_t typeValue,
                     int32_t softVersion);

// Pauses the unit and confirms it. When the confirmation fails after the unit took the pause
// command, the run command is sent again, so that a failed pause never leaves the unit paused.
bool PauseTransducer(int32_t deviceId, int32_t writeWaitMs, int32_t readWaitMs, int32_t txFrequency,
                     int32_t typeValue, int32_t softVersion, int32_t modelCode);
// Makes the unit run again and confirms it.
bool UnPauseTransducer(int32_t deviceId, int32_t writeWaitMs, int32_t readWaitMs, int32_t txFrequency,
                       int32_t typeValue, int32_t softVersion, int32_t modelCode);
bool GetTransducerPausedFlag();

// A pause registers its run command with the connection (core/UnitUndo.h) when it goes out, and
// a run command the unit took drops it. The user chose to keep the unit paused, or a command
// that ends the pause by itself (a store) was taken: nothing is owed.
void KeepTransducerPaused(int32_t deviceId);
// A pause of this program's is still registered for the unit: no run command has put it back.
bool RunCommandOwed(int32_t deviceId);
void PauseEndedByUnit(int32_t deviceId);
// Forgets which registration belongs to which unit (tests, with UnitUndo::reset).
void ForgetOwedPauses();

// The pause-state check for a unit: builds the advice note (GetPauseAdvice) when it finds the
// unit paused and records the kind in the device-ID table row of the list's selection. False
// only when the status read failed; the note then carries the failure text.
bool ChkSensorIsPaused(int32_t deviceId);
QString GetPauseAdvice();

// After a successful change of a row: unless address is 100 or 113, runs the check and, when it
// left a note, shows it in a box titled "Device <deviceText> is Paused".
void ShowPausedNoteAfterChange(int32_t deviceId, int32_t address, const QString& label, const QString& deviceText);

// A procedure's pause: pauses on construction and puts the unit back (unpause) when it goes out
// of scope, on every path, unless keepPaused() was called because the user chose to leave the
// unit paused.
class ScopedPause {
public:
    ScopedPause(int32_t deviceId, int32_t writeWaitMs, int32_t readWaitMs, int32_t txFrequency, int32_t typeValue,
                int32_t softVersion, int32_t modelCode);
    ~ScopedPause();
    ScopedPause(const ScopedPause&) = delete;
    ScopedPause& operator=(const ScopedPause&) = delete;

    bool paused() const { return paused_; }
    void keepPaused() { keep_ = true; }

private:
    int32_t deviceId_;
    int32_t writeWaitMs_;
    int32_t readWaitMs_;
    int32_t txFrequency_;
    int32_t typeValue_;
    int32_t softVersion_;
    int32_t modelCode_;
    bool paused_ = false;
    bool keep_ = false;
};

}  // namespace vz
