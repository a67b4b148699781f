#pragma once

// The main window's rules for what it offers: the toolbar, its drop-down items and the File
// menu fitted to the identified model (setComponentVisibleStatus), the controls bound to the
// access level (afterSetAccessPriority), and the Setup items "Volume" and "Flow" at a mouse
// press on the toolbar. Logic only: the rules switch the controls through MainControls, close
// windows through FormServices and refresh open screens.

#include "shell/MainControls.h"

#include <cstdint>

namespace vz {

// The sensor selector's height of the main window (models 19 and 26), twips.
inline constexpr int kSensorSelectorHeightTw = 2655;

// Fits the controls to shell().identity (ModelCode, SoftVersion) at the access level in force.
// storedMainHeightTw: the stored "MainHeight" (section "Settings"), for every model without
// the sensor selector.
void SetComponentVisibleStatus(MainControls& controls, int storedMainHeightTw);

// Another unit is about to be addressed: every window that shows the values of the unit in use
// closes (those that need a unit, as without one, and Pump Control, the flow transmitter window
// and its logged data), so that none shows one unit's values while writing to another. The Info
// screen stays: the change reads it again; so does the diagnostics window, which the change
// closes or fills again by its own steps.
void CloseWindowsOfPreviousUnit();

// Shows and hides the level-bound controls by shell().gbyAccessPriority, the edition code and
// the model, and the service controls by the service switch; visibility only, never enabled
// states.
void AfterSetAccessPriority(MainControls& controls);

// The service controls (the "SD Card" button) are offered: the service switch is on and the
// access level is 8.
bool ServiceControlsOffered();

// The Setup items "Volume" and "Flow" by the model read: both disabled for the sonar
// transmitter (1), only "Flow" for the flow transmitter (8), both enabled otherwise.
void ToolbarMouseDown(MainControls& controls);

// The toolbar and menus after a disconnect (no unit): "InfoScreen" disabled, the unit's Setup
// items and "PreviewMap" hidden, the six File items disabled, "Report" enabled without its
// first two items, "Diagnostic" and "TankView" disabled.
void ApplyDisconnectedMenus(MainControls& controls);

} // namespace vz
