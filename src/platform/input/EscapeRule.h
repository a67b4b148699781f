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
// writing the word. A list whose choice has acted at once keeps it too: a list (no line to type
// into) that the window building it marks as one whose choice acts as it is made
// (choiceActsAtOnce), and a list whose window keeps marks of the user's changes and answers
// heldEvent() on it that it holds no change of it (answerHeld) while the user has changed it. The
// unit addressed, a unit a table is shown in, a rate preset written at once, a chart's scale:
// Escape cannot take such a choice back, and showing the old entry would show one not in force.
// A list that is neither (its choice held by its window, checked when it is left) has its entry
// put back.
//
// One application-wide event filter holds the rule; the program installs it at start, before its
// first window, as it installs WheelRule (main(), and the test programs' main() likewise). The
// rules of that kind are listed in docs/application-wide-rules.md.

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

    // `list`'s choice acts as it is made (the unit addressed, a chart's scale, a unit a table is
    // shown in), and no window holds it to check when the list is left: Escape in it goes on to
    // the window. The window that builds such a list marks it (a list typed into is no such list;
    // a widget that takes only the user's input, UserFocus, is marked with it).
    static void choiceActsAtOnce(QWidget* list);

    // Whether Escape in `widget` is its own (or its window's) now: kept by keepOwnEscape, or a
    // list whose choice has acted at once.
    static bool keepsOwnEscape(QWidget* widget);

    // The question a value widget gets: does a window hold the user's change of it, to check when
    // it is left? A window that keeps marks of the user's changes answers it (answerHeld): whether
    // it holds one.
    static QEvent::Type heldEvent();
    static void answerHeld(QEvent* question, bool held);

    // Whether the focus-out event being delivered leaves a widget that Escape marked unchanged and
    // that still shows what Escape put back. Asked by LeaveCheck::leavesField, for a window that
    // checks the widget when it is left.
    static bool leavesCancelledEntry(const QEvent* focusOut);

    // The event a value widget gets when Escape has put back its entry.
    static QEvent::Type cancelledEvent();
};

}  // namespace vz
