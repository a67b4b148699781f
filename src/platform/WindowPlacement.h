#pragma once

// Where the program's windows open. The main window registers itself and panel 1 of its status
// bar, where every window reports; from then on every window of the program, when it is shown
// and when its own code moves or resizes it, is fitted into the available geometry of the screen
// the main window is on, kept off that panel (a window that would cover it goes below the main
// window's frame), and given a scroll area when its content does not fit. A window's code asks
// for "below the main window" with `BelowMainWindow`; the rest is done here, in one place.

#include <QPoint>
#include <QRect>

class QWidget;

namespace vz {

class WindowPlacement {
public:
    // The main window and its status panel: installs the placement step for every window until
    // the returned guard's owner calls `unregisterMainWindow` (or the main window is destroyed).
    static void registerMainWindow(QWidget* main, QWidget* statusPanel);
    static void unregisterMainWindow(QWidget* main);

    // The available geometry of the screen the main window is on (the primary screen's without
    // a main window).
    static QRect availableArea();
    // The main window's frame in global coordinates, empty without a shown main window.
    static QRect mainFrame();
    // Panel 1 of the main window's status bar in global coordinates, empty when not shown.
    static QRect statusPanel();

    // Fits `window` into the available area now: moved, and where it must be resized with a
    // scroll area around its content. The placement step calls this; a window may call it after
    // changing its own size.
    static void fit(QWidget* window);
};

// The top-left (of the frame) for a window that opens below the main window, at `left` pixels:
// just under the main window's real frame.
QPoint BelowMainWindow(int left);

// Moves `window` below the main window at `left` pixels and fits it on the screen.
void PlaceBelowMainWindow(QWidget* window, int left);

}  // namespace vz
