#pragma once

namespace vz {

// The program is ending (the main window has unloaded and asked the event loop to end): every
// wait (platform/Waiter.h), running or to come, returns at once with its condition as it
// stands, so that an operation running inside a nested wait (the reading-time test, a download,
// a programming pass) unwinds within its next step instead of keeping the process after the
// window has gone; long operations ask ProgramEnding() between their steps and stop there. A
// test puts it back with setProgramEnding(false).
void setProgramEnding(bool ending);
bool ProgramEnding();

}  // namespace vz
