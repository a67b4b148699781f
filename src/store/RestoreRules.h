#pragma once

// The rules of restoring a saved set into the set-up windows and the unit, as plain values:
// which window a stored row fills and how many rows it has, which restored rows are written to
// the unit, and how a stored value text becomes a register value.

#include "core/FormRegistry.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace vz {

// The restore's mode: a saved record ("Load") or an application template ("Application").
enum class RestoreMode { Load, Application };

// A switch model: stored model codes 20 to 26 (smart switches) and 2021 to 2026 (remote).
bool IsStoredSwitchModel(int32_t storedModel);
// Whether a stored model code is a remote switch's (2021 to 2025). The acoustic-wave switch's
// records carry 2026, yet the unit has no sensor of its own: its windows take a smart unit's rows.
bool IsStoredRemoteSwitch(int32_t storedModel);

// The window a stored row fills and the row limit: rows from the stored count up to limit - 1
// are hidden. Nothing for a FormID without a window (10000 and above, or anything else).
struct RestoreWindow {
    FormId form;
    int rowLimit;
    friend bool operator==(const RestoreWindow&, const RestoreWindow&) = default;
};
std::optional<RestoreWindow> RestoreWindowFor(int32_t formId, int32_t storedModel);

// What the restore does with one restored row of a window.
enum class RowAction {
    Write,        // written to the unit
    Skip,         // shown only
    SetSw4Smart,  // not written: the switch window shows the four switch bits instead
};

// The checks of one row before it is written, in their order. boxEnabled is the value box's
// Enabled; label the row's label caption. Info rows (FormID 10) are never written.
RowAction RestoreRowAction(int32_t formId, int row, int32_t storedModel, RestoreMode mode, const QString& label,
                           const QString& valueText, int32_t address, bool boxEnabled);

// The window rules alone (the table by FormID, stored model and mode, and the label rules of
// the Factory window).
RowAction RestoreWindowRule(int32_t formId, int row, int32_t storedModel, RestoreMode mode, const QString& label);

// Whether a text begins with a number (blanks, then an optional sign, then a digit or a "."
// followed by a digit). A stored value that does not is never written.
bool BeginsWithNumber(const QString& text);

// The integer number of a text: the number it begins with, halves to the even integer; 0 when
// it begins with no number; the 32-bit limit when it lies beyond.
int32_t IntegerNumber(const QString& text);

// "No transducer" has one number, -1, in the identity, in records and in their checks: a
// transducer number of 0 or below (a radar's, a record of a unit without a transducer row, a
// frequency not read) is -1.
inline constexpr int32_t kNoTransducer = -1;
inline int32_t TransducerNumber(int32_t stored)
{
    return stored > 0 ? stored : kNoTransducer;
}

// The register value of a restored row: the integer number of the text, plus 4 for row 0 of the
// quick-start window of a switch model.
int32_t RestoredRegisterValue(int32_t formId, int row, int32_t storedModel, const QString& valueText);

}  // namespace vz
