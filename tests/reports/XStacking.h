#pragma once

// The stacking order of the windows on the X display the test runs on (a plain X server without a
// window manager, so that the program's top-level windows are the root window's children): the
// shown windows from the bottom to the top.

#include <QtGlobal>

#include <vector>

namespace vz::test {

std::vector<quintptr> ShownWindowsBottomToTop();

}  // namespace vz::test
