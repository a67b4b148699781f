#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace vz {

// Display name of a model code; "Unknown" for a code without a name. Code 0
// reads "Sonar Series" while the identified transducer runs at 151 kHz, and
// code 11 carries this edition's product name.
QString ModelNameFromCode(int32_t modelCode);

// Model code of a name as the saved-settings records store it; -1 for any
// other text. Switch names carry " Remote" (codes 2021 to 2026: 2000 + the
// switch kind) or " Smart" (codes 21 to 25).
int32_t ModelCodeFromName(const QString& name);

// Brand of an instrument by the brand code of its register 0 high byte.
QString GetBrandName(int16_t brandCode);

// Maker of the running edition.
QString GetEditionMakerName();
// Maker of an edition by its code; "Not Known" for a code outside 0 to 10.
QString EditionMakerName(int editionCode);

// Caption of the set-up window of a menu number for a model name; the empty
// text for a menu without a set-up window.
QString GetFormTitle(int16_t menuNo, const QString& modelName);

// GN4 value (register 447) for a selection index; -1 for any other index.
int16_t GetGn4Value(int16_t index);

// The instrument's serial-speed code for the number at the start of the text
// (0 for 1200 to 5 for 57600 baud); -1 for a speed without a code.
int16_t SpeedIndexFromBaud(const QString& speed);

// Option lists; the list index is the stored value.
QStringList GetFailSafeList();
QStringList GetBaudRateList();
QStringList GetTimeoutList();

// Row of the firmware-version table for a firmware number text: 1150 gives 0,
// 1160 gives 1, 1450 gives 30 (halves round to even).
int32_t GetMNumberIndex(const QString& firmwareNumber);

} // namespace vz
