#pragma once

#include <QString>
#include <cstdint>

namespace vz {

// Description of a unit type word: the brand (multi-line form only), the
// model name and the texts of the bits that carry a meaning for the model,
// then the guided-wave radar's cable text (multi-line form only). Lines are
// joined by CR LF, or by a blank when flash is non-zero. Reads SerialNo,
// BrandName and CableTypeText of the device identity.
QString GetTypeDesc(int32_t iTypeValue, int16_t ampSoftVer, int16_t flash, int32_t lModelNo);

// The type word reduced for the set-up screens: 1 for a two-wire unit, else 2
// for an integral sensor on the new map, else 0; -1 for a value outside the
// 16-bit signed range.
int16_t GetTypeMode(int32_t iTypeValue);

} // namespace vz
