#pragma once

// The process's end with no thread but the one that exits. Qt joins the threads it started (its
// thread pool's, which paint large areas; the window system's reader; the network proxy's
// lookup) as the application object and Qt's own static objects go, but a joined thread is still
// unwinding in the C library when the join returns. The sanitizer build's leak check runs as the
// process exits and stops every thread to scan its stack: it must not meet one half torn down.
// The program's and the test programs' main() register the wait below first thing, so that it
// runs after all of those joins and before the leak check.

namespace vz {

// How many threads the process has now (1 on a system that does not list them).
int ThreadsRunning();

// Waits until the calling thread is the process's only thread, or until `limitMs` have passed
// (a thread that never ends must not hold the exit for long); true when it is alone.
bool AwaitOtherThreadsEnded(int limitMs);

// Registers AwaitOtherThreadsEnded for the process's exit (with a limit of 5 s; the threads left
// after it are named on the error output). Call it first in main().
void AwaitOtherThreadsEndedAtExit();

}  // namespace vz
