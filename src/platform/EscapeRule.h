#pragma once

// Escape of every value widget of every window and dialog of the program, without enrolling:
// Escape puts back what the widget held before the user changed it, and leaving it then writes
// nothing.
//
// A value widget is a line edit, a list box (with or without a line to type into), a spin or date
// box; a grid's cell editor is a line edit. From the user's first change of one (a key that edits
// or chooses, a press on it, a wheel turn it takes, text an input method commits or a drop puts
// in, its context menu) until the user leaves it, the rule keeps what it held then. Escape in it
// puts that back (the text selected, to be typed over), marks it unchanged and is used up; with
// nothing to put back Escape goes on to the window (a dialog closes). A widget marked unchanged
// and still showing what Escape put back is left with nothing to check: LeaveCheck::leavesField
// says so to every window's leave handling, so no window writes it, however it marks its changes; windows that keep a mark of the user's change also get
// cancelledEvent() on the widget and drop the mark. A double click (which reads a row again)
// forgets what was kept, and so does showing its window.
//
// What differs: a window (or widget) whose own Escape cancels it whole keeps it
// (keepOwnEscape): the Options dialog closes without saving, a bit-switch editor closes without
// writing the word; the vessel windows' unit lists act at once on a choice.
//
// One application-wide event filter holds the rule; the program installs it at start, before its
// first window, as it installs WheelRule (main(), and the test programs' main() likewise).

#include <QEvent>

class QWidget;

namespace vz {

class EscapeRule {
public:
    // Installs the rule for the whole application (once; later calls do nothing).
    static void install();
    static bool installed();

    // `widget` (a window, or one value widget) keeps its own Escape.
    static void keepOwnEscape(QWidget* widget);

    // Whether the focus-out event being delivered leaves a widget that Escape marked unchanged and
    // that still shows what Escape put back.
    static bool leavesCancelledEntry(const QEvent* focusOut);

    // The event a value widget gets when Escape has put back its entry.
    static QEvent::Type cancelledEvent();
};

}  // namespace vz
