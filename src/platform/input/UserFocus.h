#pragma once

// Whether the user gave a widget the keyboard focus, or a window or Qt handed it over. A wheel
// turn changes a row, a switch or the toolbar's device list only when the user put the focus
// there (RowInput); a window that focuses its first row when it opens or after a read, and Qt
// moving the focus on from a button that a read greys, must not make that row take the wheel.
//
// The focus reason alone cannot tell them apart: Qt moves the focus from a disabled widget with
// the Tab reason, a window shown or activated focuses its first widget with the Tab or the
// active-window reason, and windows call setFocus with the mouse reason themselves. So one
// watcher of the application's input keeps a mark on the focused widget of each window:
//
// - A mouse press on the focused widget (or a widget inside it, or one that hands its focus to
//   it) marks it: Qt gives the focus before the press reaches anyone, so the press that follows
//   confirms it. A press held by a row's check and handed on later marks when it is handed on.
// - A key that edits the focused widget marks it: a character, Backspace, Delete, a paste, cut,
//   undo or redo, the arrow, page and Home/End keys. Escape (aimed at the window), Enter, the
//   function keys and a modifier alone (Alt of an Alt+Tab to another program reaches the focused
//   widget first) mark nothing.
// - Tab and Shift+Tab: the widget that gets the focus with the Tab reason while the key is being
//   delivered is marked, as reached by Tab alone until a press or a key aims at it (aimed); the
//   first such focus change only, so that Qt moving on from a widget the move disabled is not the
//   user's. A Tab the program types itself (ProgramInput) marks nothing, except the one it types
//   to move on for the user's own Enter (deliversTheUsersEnter, movesOnByEnter): the user who
//   pressed Enter to move on aimed at the next box.
// - The mark stays while the focus goes to another window or a popup (a list's drop-down, the
//   menu bar) and comes back: Alt+Tab away and back keeps a row the user had focused. Not on a
//   control acting at once on the connection (takesOnlyTheUsersInput): its mark ends when its
//   window loses the activation.
// - Any other focus change, in or out, clears the widget's mark: a setFocus by the program, Qt's
//   own moves, and the user leaving it.
// - A window the program shows (opened, or hidden and shown again) starts without a mark: the
//   widget it gives the focus back to is not the user's until the user gives it again.
// - A widget whose focus its window held while the widget was greyed gets it back with its mark
//   (giveBack), a control acting at once on the connection without it.

class QWidget;

namespace vz {

class UserFocus {
public:
    // Starts watching the application's input (once; later calls do nothing). Every widget that
    // asks `has` calls it when it is built.
    static void watch();

    // Whether `widget`, or a widget inside it (a combo box's line edit), has the keyboard focus
    // and the user gave it.
    static bool has(const QWidget* widget);

    // Whether the user aimed at `widget` (or a widget inside it): it has the user's focus, and the
    // user pressed on it or typed a key that edits it since the focus came; Tab or Shift+Tab alone
    // passes over it. A list takes the wheel only when aimed at (WheelRule).
    static bool aimed(const QWidget* widget);

    // The program gives the focus back to `widget`, which the user had given it, after holding
    // it while the widget was greyed (GreyedFocus): the widget is the user's again, aimed at or
    // reached by Tab alone as it was; a control acting at once on the connection is not.
    static void giveBack(QWidget* widget, bool byTabOnly);

    // Whether the user gave `widget` the focus it holds in its window, whether that window is
    // active or not (`has` asks the active window's focus only); and whether by Tab alone.
    static bool given(const QWidget* widget, bool* byTabOnly = nullptr);

    // The program gives `widget` the focus back not as the user's: a mark it kept while its window
    // held the focus elsewhere (an inactive window sends no focus events) is dropped.
    static void forget(const QWidget* widget);

    // `widget`'s change acts at once on the connection (the port speed, the reply time-out, the
    // device list, the register count of the test panel): a key that edits it is taken only once
    // the user gave it the focus (a click on it, Tab onto it) and only while its window has stayed
    // active since; a key that comes while it holds a focus the program or Qt put there (greying,
    // a window activated, the focus given back after either) is dropped, and gives it no focus of
    // the user's. So is a key that opens its list (F4). A notch over it follows the wheel rule
    // (WheelRule), which asks the same.
    // Its choice acting at once, a list so marked is one for the Escape rule too
    // (EscapeRule::choiceActsAtOnce): Escape cannot take it back.
    static void takesOnlyTheUsersInput(QWidget* widget);
    static bool takesOnlyTheUsersInputOf(const QWidget* widget);

    // `window`, whenever it is activated (a click on its title bar, Alt+Tab, another window
    // closed), puts its focus back on the control the user last gave it, where that control can
    // take it (shown and enabled), as the user's again (a control acting at once on the
    // connection gets the focus, not the user's aim); otherwise the window holds the focus
    // itself, a neutral place where a key changes nothing. Never the control Qt would pick, the
    // first in the tab order or the one its focus drifted to while the window was not active (the
    // main window's device list, a speed or time-out box, whose change acts at once on the
    // connection). The main window installs it for itself.
    static void restoresTheUsersFocusOnActivation(QWidget* window);

    // `box` moves on to the next control at the user's Enter, as the program's entry boxes do:
    // as the user's Tab, so the next box is the user's (a box acting at once on the connection
    // takes the keys typed next). Enter the program sends moves nothing.
    static void movesOnByEnter(QWidget* box);

    // Whether the user's own Enter key is being delivered now (not one the program sent). A
    // window that turns Enter into a Tab sends that Tab as the user's: the user who pressed Enter
    // to move on aimed at the next box.
    static bool deliversTheUsersEnter();

    // For the length of its scope, input the program sends itself (a Tab it types to move on
    // after an entry) gives no widget the user's focus and passes the key guard above. The
    // window system's input that comes meanwhile is the user's (a key the program sent opened a
    // dialog, whose event loop takes the user's keys).
    class ProgramInput {
    public:
        ProgramInput();
        ~ProgramInput();
        ProgramInput(const ProgramInput&) = delete;
        ProgramInput& operator=(const ProgramInput&) = delete;
    };
};

}  // namespace vz
