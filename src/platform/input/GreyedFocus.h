#pragma once

// The keyboard focus while a window's own work greys its controls. A window greys its entry
// boxes and buttons while a write of its own waits for the unit (a level typed and left, a table
// written). Qt moves the focus off a control that is greyed to the next enabled control in the
// tab order, and a scroll area scrolls that control into view: in a window whose content scrolls,
// the focus ended far below (the register test row), the view with it, and the value just typed
// went out of sight while its write ran.
//
// The rule: the focus stays where the user left it. A window greys and enables those controls
// through `GreyedFocus::setEnabled`. When a greyed control holds the window's focus (the box that
// Tab went to, the box Enter was pressed in, the button clicked), the window itself takes the
// focus for the time being, so that no other control gets it and nothing scrolls; once that
// control is enabled again, it gets the focus back (the user's own, as far as the wheel goes,
// when the user had given it, except a control acting at once on the connection:
// UserFocus::takesOnlyTheUsersInput), its text selected as it was (what Tab selected, typing replaces).
// Keys that the window's leave check holds meanwhile go to it when they are handed on. Where the
// user or the program has put the focus elsewhere meanwhile, it stays there. A control that stays
// greyed leaves the focus with its window until the user moves it (Tab starts from the window).
// A window whose work greys the whole window goes through the same call: no control of it has
// the focus meanwhile, and the one that had it gets it back once the window is enabled.
//
// The rule holds in a window that is not active as in the active one: the program greys the main
// window's toolbar while another of its windows is active (Diag while Diagnostics is open), and
// Qt moves an inactive window's focus without a focus event, so that the window's activation
// later handed it to the next control in the tab order ("Speed:"). Every control the program
// greys or hides goes through `setEnabled` and `setVisible` here; what greys or hides without
// them is caught by `install`'s watch as far as Qt's events tell.

class QWidget;

namespace vz {

class GreyedFocus {
public:
    // How the control gets the focus back: as the user had it (the wheel turns it when the user
    // had given it the focus), or never as the user's (a list whose choice addresses another
    // unit: a stray notch over it must choose nothing).
    enum class Back { AsItWas, NotTheUsers };

    // Greys (`enabled` false) or enables `control` for its window's own work, as above.
    static void setEnabled(QWidget* control, bool enabled, Back back = Back::AsItWas);

    // Hides (`visible` false) or shows `control` by the same rule: a hidden control that held its
    // window's focus leaves it with the window, and gets it back once shown again.
    static void setVisible(QWidget* control, bool visible, Back back = Back::AsItWas);

    // Installs the rule for greying done without this class (once; later calls do nothing): when
    // Qt hands the focus of a control just greyed to a value widget (a line edit, a list, a spin
    // box, a slider), the window takes it instead, and the greyed control gets it back, not as
    // the user's, once it is enabled. Greying never hands a key or a notch to a value the user did
    // not go to. The program's main() and the test programs' main() install it with the other
    // rules.
    static void install();

    // The control whose focus `window` holds while it is greyed, or null.
    static QWidget* heldFor(const QWidget* window);
};

}  // namespace vz
