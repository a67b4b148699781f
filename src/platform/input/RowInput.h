#pragma once

// The input rules that the rows of every window share. A row's value is a combo box: a list row
// has no line edit (the user chooses an entry), a typed row has one (its characters are the
// window's key rule, EntryKeys). The windows' event filters hand every event of a row's box or
// line edit here first, and go on with their own steps (the key rule, Enter, a double click,
// leaving the row) only when it is not used up.
//
// - A wheel turn reaches a row only when the user gave the row the focus (WheelRule, the rule of
//   every value widget of the program); over a locked row it then chooses nothing and says why.
// - A list row takes no typing: a typed character chooses nothing. The keys that choose in a
//   list (the arrows, Page Up/Down, Home/End) and those that open it act as in any combo box.
//   Copy puts the shown entry on the clipboard.
// - A locked row shows its value but takes no entry: a press opens no list, no key or wheel turn
//   chooses another entry, no key changes its text. Copy, select all, Home/End and the left and
//   right arrows act on a locked typed row's text as in a read-only field. Every input that would
//   change the row says why it is locked (the window's text): a press on a list row, a key that
//   types, pastes, cuts, deletes, undoes, chooses an entry or opens the list, and a wheel turn
//   while the row has the focus.
// - Escape in a row the user changed puts back what the row held before the user's change, as in
//   every value widget of the program (EscapeRule); the window then drops its mark of the change
//   (entryCancelled), and leaving the row writes nothing.
// - Tab, Shift+Tab and Enter are the window's: they leave the row.

#include <functional>

class QComboBox;
class QEvent;
class QKeyEvent;

namespace vz {

class RowInput {
public:
    // What the window says of a row.
    struct Row {
        QComboBox* box = nullptr;
        bool locked = false;
        // Tells the user why a locked row takes no change (panel 1).
        std::function<void()> tellWhyLocked;
        // Escape has put back what the row held before the user changed it (EscapeRule): the
        // window drops its mark of the change.
        std::function<void()> entryCancelled;
        // Whether the window holds a change of the row to check when it is left (EscapeRule's
        // question); none given: a row's change always waits for its leave.
        std::function<bool()> changeHeld = {};
    };

    // Handles an event of the row's box or its line edit by the rules above. True when it is
    // used up: the window's filter returns true and does nothing more.
    static bool filter(const Row& row, QEvent* event);

    // Whether the user gave the row the keyboard's focus (its box, or the box's line edit).
    static bool hasUserFocus(const QComboBox* box);

private:
    static void tellWhyLocked(const Row& row);
    static bool keyPress(const Row& row, const QKeyEvent* key);
};

}  // namespace vz
