/*
 * Turns a slot's choice, its text or a typed value into a mirror row, a register value or a status
 * line, keeping no state between calls. Input outside a rule's range gives an empty optional, not
 * a clamped value. The two sensitivity conversions undo each other apart from rounding.
 */
#include "diagnostics/DiagSlots.h"

#include "core/NumberFormat.h"
#include "core/NumberReader.h"


#include <cmath>

namespace vz::diag {

namespace {

constexpr double kSensitivityFull = 1250.0;

}  // namespace

std::optional<SlotMirror> SlotMirrorFor(int slot, int choice, int32_t model)
{
    if (model == 11 || choice < 0)
        return std::nullopt;
    switch (slot) {
    case 0: {
        // Row 2 is skipped here because slot 1's choice 3 maps to it.
        static constexpr int rows[] = {0, 1, 3, 4};
        if (choice < 4)
            return SlotMirror{2, rows[choice]};
        return std::nullopt;
    }
    case 1:
        if (choice <= 2)
            return SlotMirror{3, choice};
        if (choice == 3)
            return SlotMirror{2, 2};
        if (choice == 4)
            return SlotMirror{3, 3};
        return std::nullopt;
    case 2:
        // Choice 1 gives row 3, so rows 1 and 2 never come back; choice has no upper limit here.
        return SlotMirror{4, choice == 0 ? 0 : choice + 2};
    default:
        return std::nullopt;
    }
}

bool IsSensitivitySlot(int slot, int32_t model, const QString& choiceText)
{
    return slot == 0 && model == 11 && choiceText.toLower().contains(QStringLiteral("sensitivity"));
}

double SensitivityPercent(int32_t raw)
{
    return (kSensitivityFull - raw) / kSensitivityFull * 100.0;
}

std::optional<int32_t> SensitivityRaw(double percent)
{
    // NaN passes both range comparisons, so the finite test must stay.
    if (!std::isfinite(percent) || percent < 0 || percent > 100)
        return std::nullopt;
    // 33 percent gives 837.5, stored as 838, which reads back as 32.96.
    return int32_t(RoundHalfEven(kSensitivityFull - percent * kSensitivityFull / 100.0));
}

bool IsThresholdChoice(const QString& choiceText)
{
    return choiceText.contains(QStringLiteral("Threshold(V)"));
}

std::optional<int32_t> ThresholdFromValue(const QString& valueText)
{
    // The box holds the unit's value as shown or the value the user typed and wrote: the whole
    // text is the number, "," or "." as decimal mark.
    const std::optional<double> volts = NumericText(valueText);
    // The limit keeps the scaled value, negative ones included, within int32_t for the cast below.
    if (!volts || std::abs(*volts * 1000.0) > 2.0e9)
        return std::nullopt;
    return int32_t(RoundHalfEven(*volts * 1000.0));
}

QString SlotReadText(const QString& choiceText)
{
    return QStringLiteral("Requesting ") + choiceText.toLower() + QStringLiteral("...");
}

QString SlotWriteText(const QString& choiceText)
{
    return QStringLiteral("Changing ") + choiceText.toLower() + QStringLiteral("...");
}

}  // namespace vz::diag
