#pragma once

// The check of a field the user has left (a row's Validate), run before anything else of the
// window acts on the user's input. Leaving a field by a click on a button gives the button the
// focus first and then the press; the check runs once the focus change has been handled, and
// the clicks, keys and wheel turns that reach the window's widgets in the meantime (the press
// and release of that button, a key typed ahead) are held and handed to their widgets when the
// check has ended, in their order. A check that refuses the entry keeps the focus in the field:
// the held input is then dropped, as the button's action would have been.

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
    // The check of the window's fields; the widgets of `window` have their input held.
    explicit LeaveCheck(QWidget* window);
    ~LeaveCheck() override;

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
    };

    void runChecks();
    void hold(bool on);
    void release(bool refused);

    QPointer<QWidget> window_;
    std::deque<std::function<bool()>> checks_;
    std::deque<Held> held_;
    bool running_ = false;
    bool filtering_ = false;
    bool replaying_ = false;
};

}  // namespace vz
