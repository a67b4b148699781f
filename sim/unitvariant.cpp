/*
 * Applies a firmware version and the long-range bit to a unit's register image, at the registers
 * its old or new map uses.
 */
#include "unitvariant.h"

#include "params/RegisterMap.h"

namespace vz::sim {

namespace {
constexpr quint16 kLongRangeBit = 0x0002;  // bit 1 of the status byte
} // namespace

bool usesOldMap(const RegisterImage &image)
{
    return !vz::UsesNewRegisterMap(image.value(vz::RegSoftVersion), image.value(vz::RegModelCode));
}

void UnitVariant::applyTo(RegisterImage &image) const
{
    // Settled before the writes below, which can change register 3, one of the registers this
    // choice reads.
    const bool oldMap = usesOldMap(image);
    if (longRange) {
        const quint16 statusRegister = oldMap ? vz::RegSoftVersion : vz::RegTypeWord;
        image.setValue(statusRegister, image.value(statusRegister) | kLongRangeBit);
    }
    if (version)
        image.setValue(oldMap ? vz::RegOldSoftVersion : vz::RegSoftVersion, *version);
}

QString oldMapFileName(int model)
{
    QString name = RegisterImage::modelFileName(model);
    // Goes in before the four characters of ".txt".
    name.insert(name.size() - 4, QStringLiteral("-oldmap"));
    return name;
}

} // namespace vz::sim
