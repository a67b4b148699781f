#pragma once

// A control that gets the keyboard focus is scrolled into view in every scroll area that holds it
// (a window whose content scrolls, a parameter screen's rows), whoever gave it the focus: Tab (Qt
// scrolls only then), a click on its part still in sight, Enter handing on to the next box, or the
// program (a window opening with its first box, a refused entry given back to its box). Typing
// into a box out of sight, or behind a scroll bar, would change a value the user cannot see.

namespace vz {

class FocusInView {
public:
    // Installs the rule (once; later calls do nothing). The program's main() and the test
    // programs' main() install it with the other input rules.
    static void install();
    static bool installed();
};

}  // namespace vz
