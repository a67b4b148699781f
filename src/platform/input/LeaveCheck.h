#pragma once

// The check of a field the user has left (a row's Validate, a grid cell's commit), run before
// anything else acts on the user's input. Leaving a field by a click on a button gives the button
// the focus first and then the press; the check runs once the focus change has been handled, and
// the clicks, keys and wheel turns that reach the program's windows in the meantime (the press
// and release of that button, a key typed ahead, a click on another window that took the focus)
// are held and handed to their widgets when the check has ended, in their order; input that
// comes while they are handed on waits behind them. Input to a dialog or a popup (a message box
// the check opens) is never held. A click is taken or dropped whole, by where its press went: a
// press on a greyed control is dropped, and so is what follows of that click; the release of a
// press made on an enabled control is held even when the check has greyed the control meanwhile
// (the window greys its buttons while the row's own write waits for the unit). Held input whose
// widget is disabled when its turn comes is dropped: a button the window has not enabled again
// does not act later (a double click on a greyed row, which reads it again, is handed on while
// the row stays greyed). Held keys and input method text go to the widget that has their
// window's focus when their turn comes, as they would have without the wait: the keys after a
// held Shift+Tab reach the row it went back to, not the row that had the focus when they were
// typed (and a key that came while the window held its focus for a greyed control, GreyedFocus,
// goes to that control). A click handed on
// while a list is open (one that a click handed on before has opened) goes to the list, as the
// window system sends it: the second click of a double click on a list row lands in the row's
// list. A check that refuses the entry keeps the focus in the field (and its window in front of
// the program's other windows, never in front of another application): the held input is then
// dropped, as the button's action would have been.
//
// A check runs when the line to the units is free: when it comes up while another window's
// exchange is under way (it was left inside that exchange's wait), it waits for the exchange to
// end, the input that followed held behind it, and then writes. When the line stays busy (a long
// run holds it), panel 1 says that the entry waits for the line, the input that followed is
// handed on and the program takes input again; the entry stays changed and is written when the
// line is free.
//
// Leaving a window for another window of the program is leaving its field: the window losing
// the focus to another window leaves the field as a click on another control does (leavesField).
// A press on another window of the program activates that window before it acts, so the field is
// left first whether or not the window system has moved the focus yet. Losing the focus to
// another application (Alt+Tab, a screen lock, a notification) does not leave the field: its
// entry stays as typed, unwritten, and the field is left when the user leaves it within the
// program (Tab or a click in its window, another window of the program activated, the window
// closed). Closing the window leaves its field too: the field's check runs before the window
// goes, and a close asked for while a check waits for the unit, or while the line is busy with
// another exchange (the check waits for the line as any check does; the window is hidden
// meanwhile), takes place when the check has ended.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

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

    // Whether a focus-out event leaves its field with an entry to check: for another control, by a
    // key, or for another window of the program; not for the field's own list (a popup), the menu
    // bar or another application (the field is then left later, through a focus-out of the
    // window's own), and not when Escape put back what the field held and it still shows that
    // (EscapeRule: nothing to write).
    static bool leavesField(const QEvent* focusOut);

    // How long a check waits for a busy line before it gives up.
    static constexpr int kLineWaitMs = 15000;

    // Runs `check` once the event under way has been handled, after the checks posted before
    // it. `check` returns true when it refused the entry (it has put the focus back itself).
    void post(std::function<bool()> check);
    // A check posted or running.
    bool busy() const { return !checks_.empty() || running_; }
    // Input is held: a check runs, or one is due and has not waited for the line too long.
    bool holdsInput() const { return running_ || (!checks_.empty() && !lineWaitOver_); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Held {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
        bool enabled = true;  // its widget was enabled when it came
    };
    class CloseWatch;
    class FocusWatch;

    // Runs the checks due; while the line is busy they wait for it.
    void runChecks();
    void hold(bool on);
    void release(bool refused);
    // The window is asked to close: false when the close waits for a check (running, or
    // waiting for the line).
    bool windowClosing();
    // Holds the user's input event while a check is due; false when it goes on now.
    bool take(QObject* watched, QEvent* event);
    // Whether the last mouse button event held for widget is a press held while it was enabled.
    bool pressHeldOn(const QObject* widget) const;
    // The field the window's focus stays in, left while the program was not in front: its
    // focus-out comes now.
    void leaveAwayField();

    QPointer<QWidget> window_;
    FocusWatch* focusWatch_ = nullptr;
    std::deque<std::function<bool()>> checks_;
    std::deque<Held> held_;
    const QEvent* replayed_ = nullptr;  // the held event being handed on
    QPointer<QWidget> replayedTo_;      // and its widget
    bool running_ = false;
    bool filtering_ = false;
    bool replaying_ = false;
    bool closeAfterChecks_ = false;
    bool refused_ = false;        // a check of the run under way refused its entry
    bool away_ = false;           // the window's field lost the focus to another application
    QTimer lineRetry_;            // the next try of a check that found the line busy
    QElapsedTimer lineWait_;      // since the check found the line busy
    bool lineWaitOver_ = false;   // the line has stayed busy too long: input is no longer held
};

}  // namespace vz
