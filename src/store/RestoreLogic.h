#pragma once

// Restoring a saved record or an application template: the stored rows are read from
// Parameter_tbl, the set-up windows are opened (SetupFormWindows) and filled with the stored
// labels and values and, only when ConfirmRestoreWrite allows it, the unit is paused, each
// restored row that passes the filters (store/RestoreRules.h) is written at its register on the
// connected unit's map, and the unit runs again on every way out. Texts go to panel 1.

#include "store/RestoreRules.h"

#include <QString>

#include <cstdint>

namespace vz {

class ParameterScreen;

// Box colours of a restore (0x00BBGGRR).
inline constexpr uint32_t kRowRestored = 0x0080FFFF;  // light yellow: the stored value shown
// Panel 1 after a restore that wrote nothing to the unit, after "Loading of data finished. ".
inline const QString kLoadedIntoWindowsOnly =
    QStringLiteral("The record was loaded into the windows only: nothing was written to the unit.");

// What the dialog passes to a restore.
struct RestoreRequest {
    RestoreMode mode = RestoreMode::Load;
    int32_t recordNo = -2;       // mode Load: the chosen record; -2 matches none
    int32_t templateId = 0;      // mode Application: the chosen template's tag
};

// True when the restored values may be written to the connected unit: access level above 0,
// connected over a serial line or HART, the same device (mode Load), a matching model and
// transducer (or the "Unmatched Type" box), and Yes to "Parameter Loading" and "Are You Sure?".
// A switch's record matches when it holds the code a record of the connected unit holds
// (CapturedModelCode: remote and smart switches of one kind differ).
bool ConfirmRestoreWrite(int32_t storedModel, const QString& storedModelName, int32_t storedTxNumber,
                         int32_t storedDeviceId, RestoreMode mode);

// What became of a restored row.
enum class RestoredRow {
    NotDue,   // the filters keep it from the unit
    Written,
    Failed,   // the unit did not take it
    NotHeld,  // the record holds no value the unit had for it ("Not read", "Error", no number)
};

// Filters one restored row of window w and writes it when it passes: cyan and columns 11/12 on
// success, red on failure or when the record holds no number for it (nothing sent); 100 ms
// afterwards.
RestoredRow WriteRestoredRow(int32_t formId, ParameterScreen& w, int row, const QString& valueText,
                             int32_t storedModel, RestoreMode mode);

// Panel 1 after a restore that wrote to the unit: "Loading of data finished." and, when rows were
// not written because the record holds no value for them, how many.
QString RestoreFinishedText(int rowsNotHeld);

// Closes the open set-up windows a restore fills (Quick Start or the switch window, Output
// Adjustment, Transducer Set-up, Tracking, Factory), each followed by waitMs.
void CloseRestoredSetupWindows(int waitMs);

// The whole restore. False when nothing was restored (fewer than ten stored rows, the database
// could not be read).
bool LoadStoredSettings(const RestoreRequest& request);

}  // namespace vz
