#pragma once

// The switch address numbering of the block read: where the value an address names lies in the
// amplifier block and in a remote unit's sensor block, and the shown switch point.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vz::sw {

// A cell of the table or a row's address that the read cannot use, a divisor of 0: the
// reading ends with the procedure's name and this text on panel 1.
class SwitchDataError : public std::runtime_error {
public:
    explicit SwitchDataError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// ---- Address numbering of the block read

inline constexpr int32_t kAmpBlockStart = 12;
inline constexpr int16_t kAmpBlockCount = 57;
inline constexpr int16_t kSensorBlockCount = 55;
int32_t SensorBlockStart(int32_t modelCode);  // 414, or 428 on model 26

// The value an address names in the amplifier block (data bytes after the byte count): a word
// for 12 to 50, a byte for 51 up. Throws SwitchDataError for an address outside the block.
int32_t AmpBlockValue(const QByteArray& data, int32_t address);
// The 16-bit register `reg` of the amplifier block (also above 50); throws outside it.
int32_t AmpBlockWord(const QByteArray& data, int32_t reg);
// The value an address of 400 up names in the sensor block read from `start`.
int32_t SensorBlockValue(const QByteArray& data, int32_t start, int32_t address);

// The shown value of a switch point (row 2) in percent of the span.
double SwitchPointPercent(int32_t raw, int32_t span, int32_t modelCode, bool remote, float softVersion);

}  // namespace vz::sw
