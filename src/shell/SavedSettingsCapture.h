#pragma once

// The capture of the open set-up windows into the working copy of the saved settings: the main
// window opens and reads every set-up window of the model (OpenSetupForms), then the visible
// rows of each open window, in the order of giSettingFormNos, become the rows of the working
// copy (db/SavedSettings.h).

#include "db/SavedSettings.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace vz {

class ParameterScreen;

// The last row index the capture examines on the window of a menu number (10 Info, 0 the
// quick-start window of the model, 1 to 4 the other set-up windows); nothing for another menu.
std::optional<int> SettingsLastRow(int16_t menuNo, int32_t modelCode);

// The groups of one window: each visible row (its label shown) from 0 to lastRow, in order.
// longRange multiplies the raw value of a distance row by 4.
SettingsWindow CaptureSettingsWindow(ParameterScreen& screen, int16_t menuNo, int lastRow, bool longRange);

// The header texts of a capture from the current parameter table and the device identity.
QString CapturedModelText();
// The model code a record of the connected unit holds (ModelCodeFromName of CapturedModelText):
// a remote switch's 2021 to 2025, a smart switch's 21 to 25, the acoustic-wave switch's 2026. A
// restore compares a record's code with it.
int32_t CapturedModelCode();
QString CapturedMemoText();
// The type word of the Info screen's row 1; -1 when it is empty.
int32_t CapturedTypeWord();

// Clears panel 1, asks the main window to open and read the set-up windows and, when it did,
// writes them into the working copy for the tag lDeviceId named sDeviceNo. True when the working
// copy was written; false when the windows were not opened (panel 1 as that left it), a window
// registered as open cannot be reached, or the write failed (nothing written).
bool SaveCurrentSettings(int32_t lDeviceId, const QString& sDeviceNo);

} // namespace vz
