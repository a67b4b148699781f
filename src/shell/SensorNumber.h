#pragma once

// The selected sensor of a dual-sensor unit (register 103): reading it into the main window's
// sensor list or a set-up screen's sensor-number row, changing it and bringing the other open
// screens up to date; and passing a value the user changed on a set-up screen on to the
// diagnostics window.

#include "params/ParameterScreen.h"

#include <QString>

#include <cstdint>

namespace vz {

// The menu number the main window passes: no open screen is left out of a refresh.
inline constexpr int kMainWindowMenu = 10000;

// Who asks: the main window's sensor list, or row `row` of the set-up screen of menu `menuNo`.
struct SensorNoCaller {
    ParamComboBox& list;              // cboSensorNo, or the screen's cboParameter(row)
    ParameterScreen* screen = nullptr;  // nullptr for the main window
    int menuNo = kMainWindowMenu;
    int row = 0;

    static SensorNoCaller mainWindow(ParamComboBox& sensorList) { return {sensorList}; }
};

// Reads register 103: SensorNo and the selected sensor number take it, and the caller's list
// selects number - 1 (0 for 0) light green. False, with the list red, when the read fails or
// the number lies beyond the list.
bool ReadSensorNo(const SensorNoCaller& caller);
bool ReadSensorNo(ParameterScreen& screen, int menuNo, int row);

// Writes listIndex + 1 to register 103; on success the other open screens are read again
// (Transducer Set-up, Tracking, Factory, the diagnostics window's sensor row, the Info
// screen's blocks), then the calling screen itself unless it is the diagnostics window.
bool ChangeSensorNo(const SensorNoCaller& caller, int listIndex);
bool ChangeSensorNo(ParameterScreen& screen, int menuNo, int row, int listIndex);

// The sensor number last read from or written to register 103 of any unit; -1 marks a read in
// progress on the Quick Start screen.
void SetSelectedSensorNo(int32_t sensorNo);
int32_t GetSelectedSensorNo();

// A set-up screen's row labelled `label` now shows `value`: an open diagnostics window shows
// it in the extra-value box whose chooser names that label, and takes a new "Threshold".
void UpdateDiagnosticsValue(int row, const QString& label, const QString& value);

}  // namespace vz
