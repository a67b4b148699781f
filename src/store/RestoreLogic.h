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
    NotKnown, // the row is not one the program knows for the unit (RowKnown), or its list has no
              // entry for the value: nothing sent
};

// Whether a record's row is one the program knows in window w of the unit: the window has row
// `row` and, where the record holds a value for it, the program knows the row (RowKnown) and the
// record's label is the row's label with or without its unit ("Low Level(m):" for "Low Level").
// A row of an older or newer record, of another model, a hand-edited or foreign name: its value
// is neither shown nor written. A list entry without a text is refused by WriteRestoredRow.
bool RecordRowKnown(int32_t formId, ParameterScreen& w, int row, const QString& recordLabel, const QString& valueText);

// Filters one restored row of window w and writes it when it passes: cyan and columns 11/12 on
// success, red on failure or when the record holds no number for it (nothing sent); 100 ms
// afterwards.
RestoredRow WriteRestoredRow(int32_t formId, ParameterScreen& w, int row, const QString& valueText,
                             int32_t storedModel, RestoreMode mode);

// Panel 1 after a restore that wrote to the unit: "Loading of data finished." and, when rows were
// not written because the record holds no value for them, how many.
QString RestoreFinishedText(int rowsNotHeld);
// What panel 1 adds after a restore whose record holds rows the program does not know for the
// unit: " <n> rows of the record are not rows the program knows for this unit: they show no value
// and nothing was written for them." Empty for none.
QString NotKnownRecordRowsText(int rows);

// Closes the open set-up windows a restore fills (Quick Start or the switch window, Output
// Adjustment, Transducer Set-up, Tracking, Factory), each followed by waitMs.
void CloseRestoredSetupWindows(int waitMs);

// The whole restore. False when nothing was restored (fewer than ten stored rows, the database
// could not be read).
bool LoadStoredSettings(const RestoreRequest& request);

}  // namespace vz
