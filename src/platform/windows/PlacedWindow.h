#pragma once

// What the placement step keeps of each window of the program, shared by its parts: the fitting
// (WindowPlacement.cpp) and the frame watch (WindowFrames.cpp). Internal to the platform layer.

#include "platform/windows/PlacementRules.h"

#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

class QScrollArea;
class QString;
class QWidget;
class QWindow;

namespace vz::placed {

// How far one showing of a window has come: hidden (or never shown), shown and placed, its frame
// set where it was placed once the window manager framed it (at least once in this showing).
enum class Showing { Hidden, Shown, FrameSettled };

// Who put the window where it stands: the program (the placement step fits it), or the user
// through the window manager (left there until the program moves or hides it).
enum class PlacedBy { Program, User };

// Minimised: not, by the placement step with the main window (restored with it), or by the user
// alone (it stays minimised when the main window comes back, until the user or its opener
// restores it).
enum class Minimised { No, WithMain, Alone };

// A place the placement step gave a window (see `placement::Kept`): its frame's top-left, its
// client size, the main window's frame beside it, and the client size the window's code had asked
// for then (`PlacedWindow::designedSize`): the window keeps the place only while its code asks
// for that size. The frame is taken with the margins the window has at each fitting, so that a
// frame margin Qt measures differently for a moment (a grip openbox adds) does not change the
// client size kept.
struct KeptPlace {
    QPoint at;
    QSize client;
    QRect mainFrame;
    QSize designed;
};

// A frame the placement step gave a window: its top-left, the frame margins it placed it by, and
// the client size it gave it. The three are set together, at each fitting.
struct PlacedFrame {
    QPoint at;
    QMargins margins;
    QSize client;
    QRect frame() const { return {at, client.grownBy(margins)}; }
};

// A window of fixed size whose content went into a scroll area keeps a fixed size, the one the
// placement step gives it (`held`, once given), so that the window manager frames it as before
// (openbox adds a grip below a window the user can resize, which would put its frame's bottom past
// where it was placed).
struct FixedSize {
    std::optional<QSize> held;
};

// How far the frame watch has set a window's frame right in one showing: how often it set the
// frame where it was placed, the place it last set it right from while the window system has not
// reported it at the placed place since (see `settleFrameLater`), and how often it did so because
// the window system held it elsewhere once the window manager had gone quiet (see
// `checkWhereTheWindowSystemHasIt`).
struct FrameSettling {
    int settles = 0;
    std::optional<QPoint> from;
    int quietSettles = 0;
};

// What the placement step keeps of a window between the events it follows, from the first time it
// is asked for until the window is destroyed. It does not go with the main window's registration:
// a window's code can say that it keeps controls beyond its size before any main window is
// registered, and a window can outlive the main window it was placed beside.
struct PlacedWindow {
    Showing showing = Showing::Hidden;
    PlacedBy placedBy = PlacedBy::Program;
    Minimised minimised = Minimised::No;
    // The window's scroll area once its content has been put into one.
    QPointer<QScrollArea> scrollArea;
    bool fitPending = false;
    // Set on a window whose code keeps controls beyond its size on purpose (its own handlers widen it).
    bool contentIsItsSize = false;
    // The frame the placement step last gave the window (see `PlacedFrame`), none before its first
    // fitting; its place and the client size, as the rest of the placement step asks for them.
    std::optional<PlacedFrame> placed;
    std::optional<QRect> placedFrame() const { return placed ? std::optional(placed->frame()) : std::nullopt; }
    std::optional<QPoint> placedAt() const { return placed ? std::optional(placed->at) : std::nullopt; }
    std::optional<QSize> placedSize() const { return placed ? std::optional(placed->client) : std::nullopt; }
    // The size the window's code last asked for while it was shown (the placement step may have
    // changed that).
    std::optional<QSize> askedSize;
    // Where the next fitting starts from instead of where the window stands: where the placement
    // step put it, when the window manager moved it in answer to a size its code asked for; where
    // it stood when last closed, for a window opened again at the place its code gave it then.
    std::optional<QPoint> fitFrom;
    // The place the window's code gave its frame when the program last showed it.
    std::optional<QPoint> codePlace;
    // The frame the placement step last gave the window in this showing, and the one it had when
    // last closed, for a window opened again at the place its code gave it then (see
    // `KeptPlace`). Cleared when the window's code moves it or its content changes.
    std::optional<KeptPlace> kept;
    std::optional<KeptPlace> stood;
    // Places the placement step put the frame at before its last one, while the window system has
    // not yet reported the window at the last: on a loaded machine the window manager answers
    // a run of moves late, one after another, and a report at one of them is not the user's drag.
    std::vector<QPoint> earlierPlaces;
    // The client size the window's code last gave it (as it was shown, or resized while shown),
    // not one the placement step gave it: a window with a layout wants that size (its content
    // whole as designed), also once the placement step squeezed it or put its content into a
    // scroll area, whose content hints only its least size. Else a window closed and opened
    // again would want less than when it first opened, and could go to another room.
    std::optional<QSize> designedSize;
    // Present on a window of fixed size whose content went into a scroll area (see `FixedSize`).
    std::optional<FixedSize> fixedSize;
    // How far the frame watch has set the frame right in this showing (see `FrameSettling`).
    FrameSettling settling;
    // The count of configure notifications the window system sent for the window (see
    // `checkWhereTheWindowSystemHasIt`).
    unsigned configureReports = 0;
    // The frame margins the window last had whole.
    std::optional<QMargins> lastFrame;
    // The order in which the program showed its windows: the earlier shown is fitted again first.
    qulonglong shownOrder = 0;
    // The native window whose place the placement step watches for this window.
    QPointer<QWindow> watchedNative;
    // Set once the shown window has been fitted again for a frame the window manager changed;
    // cleared when the window's code moves or resizes it and when it is hidden.
    bool frameRefitted = false;
};

// The state of window `w`: made when first asked for, taken away when `w` is destroyed.
PlacedWindow& stateOf(const QWidget* w);

// The widget whose native window `h` the placement step watches, if any.
QWidget* watchedWidget(const QWindow* h);

// VZ_PLACEMENT_TRACE set: each step of the placement and the frame watch is written to stderr
// with where the window stands then (its place, client area, the frame Qt and its native window
// hold), so that a window placed wrong on a loaded desktop can be followed afterwards.
bool tracing();
void trace(const QWidget* w, const char* step, const QString& detail = {});

// The registered main window, if any (WindowPlacement.cpp).
QWidget* mainWindow();

// Whether `w` is one of the program's own windows that the placement step places (not the
// standard dialogs, which place themselves).
bool placedWindow(const QWidget* w);

}  // namespace vz::placed
