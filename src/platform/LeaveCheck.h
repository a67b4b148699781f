#pragma once

// The check of a field the user has left (a row's Validate, a grid cell's commit), run before
// anything else acts on the user's input. Leaving a field by a click on a button gives the button
// the focus first and then the press; the check runs once the focus change has been handled, and
// the clicks, keys and wheel turns that reach the program's windows in the meantime (the press
// and release of that button, a key typed ahead, a click on another window that took the focus)
// are held and handed to their widgets when the check has ended, in their order; input that
// comes while they are handed on waits behind them. Input to a dialog or a popup (a message box
// the check opens) is never held. Input whose widget is disabled when it comes, or when its turn
// comes, is dropped: a greyed button does not act later (a double click on a greyed row, which
// reads it again, is handed on while the row stays greyed). A click handed on while a list is
// open (one that a click handed on before has opened) goes to the list, as the window system
// sends it: the second click of a double click on a list row lands in the row's list. A check
// that refuses the entry keeps the focus in the field (and its window in front): the held input
// is then dropped, as the button's action would have been.
//
// Leaving a window is leaving its field: the window losing the focus to another window leaves
// the field as a click on another control does (leavesField). Closing the window leaves its field
// too: the field's check runs before the window goes, and a close asked for while a check waits
// for the unit takes place when the check has ended.

#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <memory>

class QEvent;
class QWidget;

namespace vz {

class LeaveCheck final : public QObject {
public:
    // The check of the window's fields; the window's closes pass through it.
    explicit LeaveCheck(QWidget* window);
    ~LeaveCheck() override;

    // Whether a focus-out event leaves its field: for another control, by a key, or for another
    // window; not for the field's own list (a popup) or the menu bar.
    static bool leavesField(const QEvent* focusOut);

    // Runs `check` once the event under way has been handled, after the checks posted before
    // it. `check` returns true when it refused the entry (it has put the focus back itself).
    void post(std::function<bool()> check);
    // A check posted or running.
    bool busy() const { return !checks_.empty() || running_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Held {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
        bool enabled = true;  // its widget was enabled when it came
    };
    class CloseWatch;

    void runChecks();
    void hold(bool on);
    void release(bool refused);
    // The window is asked to close: false when the close waits for a running check.
    bool windowClosing();

    QPointer<QWidget> window_;
    std::deque<std::function<bool()>> checks_;
    std::deque<Held> held_;
    const QEvent* replayed_ = nullptr;  // the held event being handed on
    QPointer<QWidget> replayedTo_;      // and its widget
    bool running_ = false;
    bool filtering_ = false;
    bool replaying_ = false;
    bool closeAfterChecks_ = false;
};

}  // namespace vz
