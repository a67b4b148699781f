#pragma once

// The wheel rule of every widget of every window and dialog of the program, without enrolling:
// a widget that holds a value (a combo box, a spin box or date box, a slider) changes under a
// wheel turn only when the user gave it the keyboard focus (a click on it, Tab or Shift+Tab onto
// it, a key that edits it: UserFocus); a list (a combo box without a line to type into) only when
// the user clicked it or chose in it by a key, not when Tab alone passed onto it
// (UserFocus::aimed): a Tab goes on through the lists, and a list's choice may act at once. Any
// other turn over it, also one over a widget that a
// window or Qt put the focus in, goes on to the widgets behind it (a scroll area scrolls), as if
// the widget were not there. A wheel turn gives no widget the focus: Qt's wheel focus (a combo
// box's and a spin box's default) becomes the strong focus of a click or Tab when a widget is
// polished.
//
// What differs: a scroll bar takes every turn over it (it moves a view, never a setting), and so
// does every widget that holds no value (lists and tables scroll, a tab bar changes page).
//
// One application-wide event filter holds the rule. The program installs it once at start, before
// its first window (main(), and the test programs' main() likewise); rows with rules of their own
// (RowInput: a locked row says why it takes no turn) see only the turns the rule lets through.

class QWidget;

namespace vz {

class WheelRule {
public:
    // Installs the rule for the whole application, and the watcher of the user's focus it asks
    // (once; later calls do nothing). Widgets built before it get it too.
    static void install();
    static bool installed();

    // Whether a wheel turn over `widget` is its own to take now: false for a value widget the user
    // has not given the focus.
    static bool takesTurn(const QWidget* widget);
};

}  // namespace vz
