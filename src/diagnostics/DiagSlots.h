#pragma once

// Rules of the diagnostics window's three parameter slots (selector cboDiag(k), value box
// cboParameter(14 + k)): where a written value is mirrored, the guided-wave radar's
// sensitivity shown and written as a percentage, the threshold choice that moves the echo
// picture's threshold line, and the status texts of the tick's slot stage.

#include <QString>

#include <cstdint>
#include <optional>

namespace vz::diag {

inline constexpr int kSlotCount = 3;

// The row of another set-up window that shows the parameter of slot k, choice c: the window's
// menu number (2 Transducer Set-up, 3 Tracking, 4 Factory, which is also its window number) and
// its row. Nothing for model 11 and for choices beyond the table (slot 0 from 4, slot 1 from 5).
struct SlotMirror {
    int menu = 0;
    int row = 0;
    friend bool operator==(const SlotMirror&, const SlotMirror&) = default;
};
std::optional<SlotMirror> SlotMirrorFor(int slot, int choice, int32_t model);

// Slot 0 of a guided-wave radar (model 11) whose choice names the sensitivity: the register
// holds 1250 less 12.5 per percent.
bool IsSensitivitySlot(int slot, int32_t model, const QString& choiceText);
double SensitivityPercent(int32_t raw);
// The register value of a percentage, halves to even; nothing outside 0 to 100.
std::optional<int32_t> SensitivityRaw(double percent);

// A choice whose text holds "Threshold(V)" sets the echo picture's threshold: the value x 1000
// as a whole number (halves to even).
bool IsThresholdChoice(const QString& choiceText);
std::optional<int32_t> ThresholdFromValue(const QString& valueText);

// "Requesting " / "Changing " + the choice in lower case + "...".
QString SlotReadText(const QString& choiceText);
QString SlotWriteText(const QString& choiceText);

}  // namespace vz::diag
