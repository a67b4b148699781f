/*
 * Asks the X server, over a connection opened just for the question, for the root window's direct
 * children and keeps those it reports as viewable, in the server's own order.
 */
#include "XStacking.h"

#include <QGuiApplication>

#include <X11/Xlib.h>

namespace vz::test {

std::vector<quintptr> ShownWindowsBottomToTop()
{
    // The program's requests reach the server before the question is asked.
    QGuiApplication::sync();
    std::vector<quintptr> shown;
    Display* display = XOpenDisplay(nullptr);
    // With no display to open, the list is empty, so a caller finds no window in it.
    if (!display)
        return shown;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
                shown.push_back(quintptr(children[i]));
        }
        XFree(children);
    }
    XCloseDisplay(display);
    return shown;
}

}  // namespace vz::test
