#pragma once

// A test hook for the desktop tests, off unless the environment names a file in
// VZ_WIDGET_MAP: each SIGUSR1 then writes the visible windows and widgets, with their text and
// place on the screen, and the pointer the program sets, to that file (written whole under
// another name, then renamed), so a test that drives the real program with X input knows where
// to point. Always, with or without the map: SIGTERM and SIGHUP close the main window as the
// user does, so the program ends through its normal exit, putting back what an operation
// changed in a unit.

namespace vz {

// Installs the signal handling (and the map when VZ_WIDGET_MAP is set); call once the
// QApplication exists.
void InstallWidgetMapHook();

} // namespace vz
