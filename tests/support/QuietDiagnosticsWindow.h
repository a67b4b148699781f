#pragma once

// The diagnostics window for tests that reach it by the way: every call it must answer does
// nothing and answers "none". A test overrides what it records or answers.

#include "shell/LaterServices.h"

namespace vz::test {

using QuietDiagnosticsWindow = vz::QuietDiagnosticsWindow;

}  // namespace vz::test
