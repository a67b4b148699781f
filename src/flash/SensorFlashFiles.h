#pragma once

// Checking a sensor programming file (".pgt") against the identified sensor. Only the name is
// read: it must begin with the prefix of a sensor family (Tx, CSP, SL, Vadromex, and TDP or TDS
// for a TDR probe; Rep for a silent sensor) and carry the sensor's frequency in kHz between the
// prefix and the version mark "v". Every refusal explains itself in terms of the sensor ("This
// is a ...") and of the file ("However, a ... flash file was selected."), with the files that
// would fit; from access level 4 a frequency mismatch can be overridden and a transducer turned
// into a slave, Vadromex or switch sensor, after warnings. An accepted file is confirmed once
// more by the user.

#include <QString>

#include <cstdint>

namespace vz::flash {

// Sensor kinds as the file check groups them (SensorKind values).
inline constexpr int32_t kSilentSensor = -1;
inline constexpr int32_t kVadromexSensor = 4;
inline constexpr int32_t kSlaveSensor = 9;
inline constexpr int32_t kTdrProbe = 11;
inline constexpr int32_t kFrequencySwitchSensor = 26;

// "75kHz  Transducer", "TDR Sensor", "Corvatin Vibration Sensor", ...
QString GetSensorDescription(int32_t sensorKind, int32_t modelNo);
// The fitting file names, in apostrophes: "'Tx75*.pgt'"; from access level 4 kinds 4, 9 and 26
// add " or 'Tx75*.pgt'".
QString GetSensorFilePattern(int32_t sensorKind, int32_t modelNo);
// The warning (confirmForm false) or the confirmation of a model change by programming.
QString GetModelChangeText(const QString& from, const QString& to, bool confirmForm);

// The check with the message of its last refusal.
class SensorFlashFileCheck {
public:
    // True when the file may be sent (the user confirmed it). False otherwise: the message (empty
    // when the user already answered a question, or cancelled) and its title are kept.
    bool CheckSensorFlashFile(const QString& path, const QString& fileTitle, int32_t sensorKind, int32_t modelNo,
                              bool convertToSmartTdr);
    QString GetFlashCheckMessage() const { return msFlashCheckMessage; }
    QString GetFlashCheckTitle() const { return msFlashCheckTitle; }

private:
    QString msFlashCheckMessage;
    QString msFlashCheckTitle;
};

// The pieces of a sensor file name.
struct SensorFileName {
    enum class Kind { None, Tx, Switch, Slave, Vadromex, Tdr };
    Kind kind = Kind::None;
    QString frequencyText;  // between the prefix and the first "v", lower case, trimmed
    int32_t frequency = 0;  // its leading number, 0 when none
};
SensorFileName ParseSensorFileName(const QString& name, bool convertToSmartTdr);

}  // namespace vz::flash
