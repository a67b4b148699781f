#pragma once

// Where a window of the program goes, as pure geometry: given the screen's available area, the
// main window's frame and client area, the band over the main window's controls, the frames of
// the program's other shown windows and the window's own sizes, the room it is sized into and
// the place of its frame there. No widget and no window system: `WindowPlacement` gathers the
// scene from the program's windows and the frames the window system reports, and applies the
// result. All rectangles are global, in the program's pixels, frames included.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

namespace vz::placement {

// What a window is placed among.
struct Scene {
    // The available geometry of the window's screen.
    QRect area;
    // The main window's frame and client area; empty for the main window itself and for a window
    // the user placed (it is only held inside its screen).
    QRect mainFrame;
    QRect mainClient;
    // The part of the main window a window may cover when no free room takes it: its controls,
    // below its menu, toolbar and the controls it keeps in sight, above panel 1 of its status bar.
    // Empty without a shown panel 1.
    QRect controls;
    // The frames of the program's other shown windows on this screen, which a window keeps clear
    // of where the screen has room for it, in the order they were shown (each above those before).
    std::vector<QRect> others;
    // The height of the title bar at the top of each frame: where a window must cover others, it
    // keeps clear of their title bars first, so that each can still be raised and moved.
    int titleBar = 0;
    // The frame of the window the window is opened from (one of `others`), empty for none: where
    // the window must cover others it keeps clear of that one's title bar before it keeps its width.
    QRect opener;
    // The controls of that window (global frames of its shown controls, clipped to what it shows):
    // the window opened from it is placed clear of them and of its title bar wherever a place is.
    std::vector<QRect> openerControls;
    // Commands of the main window inside `controls` (the register test panel's Read and Write) that
    // a window over the controls keeps clear of wherever a place clear of them gives it a usable
    // size, scrolling there rather than covering them.
    std::vector<QRect> commands;
    // The width of a scroll bar: a window framed smaller than its content shows one along each
    // edge it is cut at.
    int scrollBar = 0;
};

// The frame the placement step last gave a window, and the main window's frame it was given
// beside. While the main window's frame is the same, the window keeps that frame, whatever other
// windows were opened, closed or opened again since: a window placed never gives way to one
// opened after it, and a window closed and opened again comes back to it, title bar and height
// as they were. (The placement step passes none once the window's code asked for another size or
// place, or its content changed.)
struct Kept {
    QRect frame;
    QRect mainFrame;
};

// The window to place.
struct Request {
    // Where its frame's top-left stands now: the place its code gave it, or where it stood.
    QPoint at;
    // Its frame's size showing its content whole, and the least it can do with.
    QSize wanted;
    QSize least;
    // A modal dialog that no free room gives a usable size stands over the main window.
    bool modal = false;
    // A dialog (modal, or a dialog window) keeps its buttons in sight: where no free room holds it
    // whole it covers others rather than scroll beside them.
    bool dialog = false;
    // Where the placement step last put it, in this showing or (a window closed and opened again
    // at the place its code gave it then) when it was last closed.
    std::optional<Kept> kept;
    // Its commands (its buttons outside the rows that scroll), each from its frame's top-left: of the
    // places clear of what it spares, one that shows those whole goes first.
    std::vector<QRect> commands;
    // The least frame size at which each of its controls that takes the focus can be scrolled
    // into view whole (empty where its layout keeps them whole down to its least size): a place
    // that gives up its whole size for one clear of what it spares keeps at least that.
    QSize controlsWhole;
};

// Where a window goes: the room it is sized into, and the top-left of its frame there when that
// is not where it stands moved the least into the room.
struct Spot {
    QRect room;
    std::optional<QPoint> at;
};

// The least frame size a window gets on a screen of available geometry `area` in a direction the
// screen cannot show it whole in: a third of the screen's width and of its height.
QSize leastUsableFrame(const QRect& area);

// The part of a screen's available geometry `area` (the program's pixels, as Qt gives it for a
// screen whose top-left is `origin`, at scale factor `ratio`) in which every frame the placement
// step places lies whole on the screen. At a whole scale it is `area`. At a fractional one Qt
// rounds the area's size, the client area's place and size and each frame margin to whole pixels
// (of the screen's, or of the program's): a frame that ends at the area's edge can end a screen
// pixel past the screen's. The area is narrowed at each edge by what that rounding can add.
QRect placeableArea(const QRect& area, const QPoint& origin, qreal ratio);

// The rooms of `area` that the main window's frame leaves free: below it, right of it, left of it
// and above it, in that order of preference.
std::vector<QRect> freeRooms(const QRect& area, const QRect& main);

// `at` moved the least into `room` for a frame of `frame` size.
QPoint clampedInto(const QPoint& at, const QRect& room, const QSize& frame);

// The frame `request` keeps (see `Kept`), if it may: inside the screen, beside the main window's
// frame as it was, over none of the main window but the band over its controls (panel 1 grown
// into the band moves it).
std::optional<QRect> keptFrame(const Scene& scene, const Request& request);

// The room and place for `request` among `scene` (see PlacementRules.cpp for the order of the
// rules).
Spot roomFor(const Scene& scene, const Request& request);

// The frame the window gets: its wanted size as far as the room allows (a window that does not
// fit scrolls its content), at the spot's place or where it stands, moved the least into the room.
QRect frameFor(const Scene& scene, const Request& request);

}  // namespace vz::placement
