#pragma once

#include <QStringList>

namespace vz {

// The program's start: sets the edition (kBuildEditionCode), shows the
// splash window (which records the start folder), checks the Data database,
// loads the main window hidden, waits until the splash has been up for its
// timer, removes it and shows the main window; then runs the event loop until
// the main window's Unload ends the program. Returns the exit code.
//
// The command line is read with QCommandLineParser: "--help" and "--version" print and
// end the run at once (no splash, settings or database); an unknown option prints the
// reason and the usage text to standard error and ends the run with 1.
// "--service-tools": the service switch on for this run (as the setting "ServiceTools").
// "--exit-after-start": print the window's title and device list to standard
// output and close the main window as soon as it is shown (the start-up test).
int Main(const QStringList& arguments);

// Whether the command line ends the run before any window: "--help", "--version" or a refused
// option. main() asks this before the window system starts, so that these also work (and an
// unknown option is refused with the usage text) without a display. Qt's own window-system
// options ("-platform offscreen", "-style", ...) are not the program's and are set aside.
bool CommandLineEndsRun(const QStringList& arguments);

} // namespace vz
