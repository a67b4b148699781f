#pragma once

#include "registerimage.h"

#include <QString>

#include <optional>

namespace vz::sim {

// Variants of a unit's identity, applied to its image: the firmware version and the
// long-range status bit (bit 1 of the status byte of the identity block).
//
// On the new register map the version (x 100) is register 3 and the status byte the low
// byte of register 2; on the old map (an image whose registers 3 and 5 select it) the version
// is register 4 and the status byte the low byte of register 3.
struct UnitVariant {
    std::optional<quint16> version;
    bool longRange = false;

    void applyTo(RegisterImage &image) const;
};

// The image uses the old register map, by the identification's rule.
bool usesOldMap(const RegisterImage &image);

// The file of a model's old-map image ("model00-oldmap.txt").
QString oldMapFileName(int model);

} // namespace vz::sim
