#pragma once

// The window system's frame watch: what the window manager reports of the frames of the
// program's windows (their margins, where it framed them, a frame changed later), and the
// setting right of a frame the window manager put a little off where the placement step placed
// it. Internal to the platform layer; WindowPlacement.cpp places, this tells it where frames are.

#include <QMargins>
#include <QPoint>
#include <QRect>

#include <memory>
#include <optional>

class QAbstractNativeEventFilter;
class QObject;
class QWidget;
class QWindow;

namespace vz::placed {

// The frame around a window's client area (see WindowFrames.cpp for the frames Qt holds wrongly).
QMargins frameMargins(const QWidget* w);
// A window shown before the window manager has ever framed it: a move places its client area.
bool awaitsFrame(const QWidget* w, const QMargins& m);
// Whether the window system has measured the frame of `h` whole.
bool framedWhole(const QWindow* h);
// Qt holds another frame for a shown window than the one it has.
bool strutBroken(const QWidget* w);
// The top-left of a window's frame; `placedAt`: where the placement step put it.
QPoint framePosition(const QWidget* w, const QMargins& m, const std::optional<QPoint>& placedAt);
// The frame of a shown window, measured again where Qt holds a broken one.
QRect frameOf(const QWidget* w);

// The window system reports a window where the placement step put it (the window manager framing
// it), at the place its code gave it before the placement step moved it or at one the placement
// step gave it before its last (the window manager's late answer to an earlier request), or at
// the size its code asked for (the window manager's answer to that request).
bool atPlacedPosition(const QWidget* w);
bool atEarlierRequest(const QWidget* w);
bool answersProgramResize(const QWidget* w);

// The frame of a window framed a little off where it was placed is set there (again, a few times a
// showing, where the window manager's late answers put it off again).
void settleFrameLater(QWidget* w);
// Watches the native place of a window the program shows.
void watchFrame(QWidget* w);
// A native window exposed: the frame of the window it belongs to is checked.
void exposed(QObject* watched);
// The window manager's changes of frames (X11 only; null elsewhere).
std::unique_ptr<QAbstractNativeEventFilter> makeFrameWatch();

}  // namespace vz::placed
