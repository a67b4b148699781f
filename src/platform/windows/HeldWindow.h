#pragma once

// The windows that an opener holds and shows again (every window an opener shows: the set-up
// screens, Quick Start, Volume, Flow, the flow transmitter's windows, the service windows,
// Diagnostics, ...). A close of such a window may have to wait: a read of the unit, or the check
// of the field the close leaves, runs on it and waits for the unit or for a line that another
// exchange holds (a device test logger, another window's read). The window is out of sight
// meanwhile and closes when that has ended. Shown again in that time, it would be closed under
// the user's eyes by the close that was still waiting: so an opener never shows such a window
// again, it makes a new one, and the old one goes once its close has taken place.

#include <QPointer>

class QWidget;

namespace vz {

// The window's close is under way: put off until what runs on it has ended (true); the close has
// taken place (false). A window deleted with its close stays marked until it goes (Qt clears
// Qt::WA_DeleteOnClose as it closes such a window, so the mark is what tells it is going), and so
// does one its close unloads for good (its owner deletes it later).
void SetClosing(QWidget* window, bool closing);
bool Closing(const QWidget* window);

// Whether the window an opener holds may be shown again: it exists, no close of it is under way,
// and one out of sight is kept after a close (it is not deleted with it).
bool ShowAgain(const QWidget* window);

// A new window has taken the place of `old`: old goes when its close under way has taken place
// (nothing for a window already gone, or going with its close).
void LetGo(QWidget* old);

// The one opener of every window. The window held in `held` when it may be shown again, else a
// new one from `make` in its place (the old one goes once its close under way has taken place).
// True when the window is new: its opener then places it.
template <typename W, typename Make>
bool HeldOrNew(QPointer<W>& held, Make make)
{
    if (ShowAgain(held))
        return false;
    LetGo(held);
    held = make();
    return true;
}

// Brings the window an opener shows before the user: shown, restored when minimised (also when the
// user minimised it alone), raised and made active. The window's code then reads what it shows, on
// a window mapped again.
void Present(QWidget* window);

}  // namespace vz
