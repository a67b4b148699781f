/*
 * Turns the type word of a unit into a readable description and into a small mode number. Both
 * functions test single bits of the word and take further facts from the shared shell().identity,
 * so the identification must be filled in first. They treat negative words differently: the
 * description sees no bits set, while the mode keeps the 16-bit pattern.
 */
#include "params/TypeWord.h"

#include "core/LeadingNumber.h"
#include "core/Names.h"
#include "core/ShellState.h"

#include <array>

namespace vz {

QString GetTypeDesc(int32_t iTypeValue, int16_t ampSoftVer, int16_t flash, int32_t lModelNo)
{
    const DeviceIdentity& id = shell().identity;
    const bool isSwitch = lModelNo >= 20 && lModelNo <= 26;
    // Nonzero marks an old amplifier; the caller passes this in, whereas GetTypeMode reads the
    // flag from the identity.
    const bool old = ampSoftVer != 0;
    // The wiring and sensor texts are only known for newer amplifiers and the guided-wave radar.
    const bool gate = (!old && LeadingNumber(id.SerialNo) >= 10000.0) || lModelNo == 11;
    bool smart = false;

    // A negative type word has no bit set; only bits 0 to 15 carry a meaning.
    const uint32_t word = iTypeValue < 0 ? 0u : uint32_t(iTypeValue);
    // Indexed by bit, so the texts come out from bit 0 upwards although they are decided
    // downwards. For model 11, a new amplifier and word 66 (bits 6 and 1), the order is "234
    // Wire", "Integral", "Smart Unit".
    std::array<QString, 16> texts;
    // From bit 15 down, so that bit 6 is decided before bit 5.
    for (int bit = 15; bit >= 0; --bit) {
        const bool set = (word >> bit) & 1u;
        QString& text = texts[size_t(bit)];
        switch (bit) {
        case 0:
            if (!(isSwitch || lModelNo == 5) && gate)
                text = set ? QStringLiteral("2 Wire") : QStringLiteral("234 Wire");
            break;
        case 1:
            if (set)
                text = (isSwitch || lModelNo == 11) ? QStringLiteral("Integral") : QStringLiteral("Long Range");
            else if (!(isSwitch || lModelNo == 2 || lModelNo == 5 || lModelNo == 11))
                text = QStringLiteral("Standard Range");
            break;
        case 2:
            if (set && !(isSwitch || old))
                text = QStringLiteral("Slave");
            break;
        case 5:
            // A smart unit gets no text here, which relies on bit 6 having been handled already.
            if (!(isSwitch || lModelNo == 1 || lModelNo == 2 || lModelNo == 5 || smart) && gate)
                text = set ? QStringLiteral("Integral") : QStringLiteral("Remote");
            break;
        case 6:
            if (set) {
                if (!old) {
                    text = QStringLiteral("Smart Unit");
                    smart = true;
                }
                // Replaces "Smart Unit" on a switch, and applies to old amplifiers too.
                if (isSwitch)
                    text = QStringLiteral("Smart Switch");
            } else if (isSwitch) {
                text = QStringLiteral("Remote Switch");
            }
            break;
        default:
            break;
        }
    }

    const QString crLf = QStringLiteral("\r\n");
    QString result = ModelNameFromCode(lModelNo);
    if (flash == 0 && !id.BrandName.trimmed().isEmpty())
        result = id.BrandName + crLf + result;
    // A nonzero flash gives a single line without brand and cable type.
    const QString separator = flash == 0 ? crLf : QStringLiteral(" ");
    for (const QString& text : texts) {
        if (!text.isEmpty())
            result += separator + text;
    }
    if (flash == 0 && !id.CableTypeText.trimmed().isEmpty())
        result += crLf + id.CableTypeText;
    return result;
}

int16_t GetTypeMode(int32_t iTypeValue)
{
    if (iTypeValue > 32767 || iTypeValue < -32768)
        return -1;
    // -1 becomes 65535, so bit 0 is set and the mode is 1.
    const uint16_t word = uint16_t(int16_t(iTypeValue));
    if (word & 0x0001u)
        return 1;
    // Bit 0 wins: 33 gives 1, while 32 gives 2, or 0 on an old amplifier.
    if ((word & 0x0020u) && !shell().identity.oldAmpSoftVer)
        return 2;
    return 0;
}

} // namespace vz
