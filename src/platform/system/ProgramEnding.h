#pragma once

namespace vz {

// The program is ending (the main window has unloaded and asked the event loop to end): every
// wait (platform/system/Waiter.h), running or to come, returns at once with its condition as it
// stands, so that an operation running inside a nested wait (the reading-time test, a download,
// a programming pass) unwinds within its next step instead of keeping the process after the
// window has gone; long operations ask ProgramEnding() between their steps and stop there. A
// test puts it back with setProgramEnding(false).
void setProgramEnding(bool ending);
bool ProgramEnding();

// A way out (Hangup, the program's close) waits for the operation under way to unwind before it
// puts the unit back: while this is set, every wait returns at once as it does when the program
// ends, and no new register exchange starts, so the operation fails its next step and returns.
void setOperationsStopping(bool stopping);
bool OperationsStopping();

// The end was asked by the system (SIGTERM, SIGHUP: a session that ends, a kill), not by someone
// at the screen: the closing steps ask no question that only a user could answer, they log it.
void setEndAskedBySystem(bool bySystem);
bool EndAskedBySystem();

// How many waits (WaitMs, waitUntil, waitForWake) run now on this thread, one inside another.
// None means no operation is inside a wait: the code running now was called from the event
// loop itself (or from a message box), not from under an exchange or a step's pause.
int WaitsRunning();

}  // namespace vz
