#pragma once

// Where the program's windows open. The main window registers itself and panel 1 of its status
// bar, where every window reports. From then on every window of the program (not the standard
// message, file and printer dialogs) is fitted when the program shows it and when the program
// moves or resizes it:
//  - into the available geometry of the screen it is on (a window its code has not placed yet:
//    the main window's screen);
//  - clear of the main window's frame and of the program's other shown windows, where it stands
//    if that is clear, else in the first free room that holds it whole beside the others: below
//    the main window, right of it, left of it, above it; where no room is left, where it covers
//    least of the others: in a free room, or over the main window's controls (below its menu,
//    toolbar and the controls it keeps in sight, above the status panel), never over the status
//    panel; a room that gives a window it cannot hold whole less than a third of the screen's
//    height or width (its layout's least width, if less, where it holds that), in a direction the
//    window is cut in, is no room for it (it would be a strip);
//    a modal dialog that no free room gives a usable size stands over the main window, whole on
//    the screen;
//  - at its content's size (its layout's least size, its own scroll areas' content; without a
//    layout, the size its code gave it or where its last shown control ends, if that is further),
//    and inside a scroll area only where the room cannot hold that.
// The main window shows its controls whole on a screen of 768 px or more; on a smaller one it
// takes at most half the screen's height and its controls scroll beyond that.
// A move or resize that the user makes through the window manager is the user's: the window
// stays there (also over the status panel, or on another screen), and the program's later
// resizes keep it there, inside its screen; the program's next move, or hiding the window, ends
// that. A move the window system reports to where the program put the window (the window
// manager framing it), or with the size the window's code asked for (the window manager's answer
// to that request), is not the user's. A move of the main window moves no other window; when
// the program changes the main window's size, the shown windows it placed are fitted again, in
// the order it showed them.
// Where the placement step puts a window is where its frame stands, title bar included, also on a
// desktop whose window manager frames the window only after the program has shown it. A window of
// fixed size that scrolls keeps a fixed size (the one it is given), so its frame stays as framed.
// A frame the window manager changes after the window was placed (decorations given back, a grip
// added) that then reaches past the screen is fitted again with the frame it has.
// Every window the placement step places belongs to the main window's group (transient for the
// group, on X11 through the root window): the window system keeps it above the main window, so a
// click on the main window never hides it, and minimising it hides it alone; minimising the main
// window minimises the shown windows with it, and restoring it restores them (a window the user
// minimised alone stays minimised). Every question, dialog and progress window (modal windows,
// the standard dialogs, tool windows such as the Status window) is transient for the group too,
// and raised again over the program's windows when another of them becomes active: it stands
// above every window of the program.
// A window closed and opened again comes back with its frame where it stood; panel 1 growing with
// its status bar fits the windows over the main window's controls again, as a resize of the main
// window does.
// A window's code asks for "below the main window" with `BelowMainWindow`.

#include <QPoint>
#include <QRect>

#include <vector>

class QWidget;

namespace vz {

class WindowPlacement {
public:
    // The main window and its status panel: installs the placement step for every window until
    // the main window calls `unregisterMainWindow` (its destructor does).
    static void registerMainWindow(QWidget* main, QWidget* statusPanel);
    static void unregisterMainWindow(QWidget* main);
    // Controls of the registered main window that the user needs while other windows are open (its
    // sensor, speed and time-out selectors): a window placed over the main window's controls stays
    // below those of them that are shown.
    static void keepInSight(const std::vector<QWidget*>& controls);
    // Commands of the registered main window that the user works while other windows are open (the
    // register test panel's Read and Write): a window placed over the main window's controls keeps
    // clear of those of them that are shown where it can without being cut more (unlike the
    // controls kept in sight, the band it may cover still reaches above them).
    static void keepClear(const std::vector<QWidget*>& commands);

    // `window` keeps controls beyond the size its code gives it on purpose, out of sight until its
    // own handlers make it larger: its content is that size, not where its last control ends (a
    // control that the size cuts is content whole).
    static void keepControlsBeyondSize(QWidget* window);
    static bool keepsControlsBeyondSize(const QWidget* window);

    // The available geometry of the screen `window` is on; without a window, of the main
    // window's screen (the primary screen's without a main window).
    static QRect availableArea(const QWidget* window = nullptr);
    // The least frame size a window gets on a screen of available geometry `area` in a direction
    // the screen cannot show it whole in: a third of the screen's width and of its height. A room
    // that gives it less (a strip a few rows high, a slit) is no room for it; a window narrower
    // than that is one whose layout shows its content whole at that width. The every-window
    // checks hold the placement to the same size.
    static QSize leastUsableFrame(const QRect& area);
    // The main window's frame in global coordinates, empty without a shown main window.
    static QRect mainFrame();
    // Panel 1 of the main window's status bar in global coordinates, empty when not shown.
    static QRect statusPanel();

    // Fits `window` into its screen now, as above: moved, and where it must be resized with a
    // scroll area around its content. The placement step calls this.
    static void fit(QWidget* window);
};

// The top-left (of the frame) for a window that opens below the main window, at `left` pixels:
// just under the main window's real frame.
QPoint BelowMainWindow(int left);

// Moves `window` below the main window at `left` pixels and fits it on the screen.
void PlaceBelowMainWindow(QWidget* window, int left);

}  // namespace vz
