#include "platform/LeaveCheck.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace vz {

namespace {

// The user's input that acts on a widget: held while a check is due.
bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut:
        return true;
    default:
        return false;
    }
}

}  // namespace

LeaveCheck::LeaveCheck(QWidget* window)
    : QObject(window)
    , window_(window)
{
}

LeaveCheck::~LeaveCheck()
{
    hold(false);
}

void LeaveCheck::post(std::function<bool()> check)
{
    const bool idle = checks_.empty() && !running_;
    checks_.push_back(std::move(check));
    hold(true);
    if (idle)
        QMetaObject::invokeMethod(this, [this] { runChecks(); }, Qt::QueuedConnection);
}

void LeaveCheck::runChecks()
{
    if (running_)
        return;  // the running loop takes the new check in turn
    QPointer<LeaveCheck> self(this);
    running_ = true;
    bool refused = false;
    while (self && !checks_.empty()) {
        std::function<bool()> check = std::move(checks_.front());
        checks_.pop_front();
        if (check())
            refused = true;
    }
    if (!self)
        return;
    running_ = false;
    release(refused);
}

void LeaveCheck::hold(bool on)
{
    if (on == filtering_ || !QCoreApplication::instance())
        return;
    filtering_ = on;
    if (on)
        QCoreApplication::instance()->installEventFilter(this);
    else
        QCoreApplication::instance()->removeEventFilter(this);
}

void LeaveCheck::release(bool refused)
{
    hold(false);
    std::deque<Held> held;
    held.swap(held_);
    if (refused)
        return;  // the focus stays in the refused field: what followed does not act
    for (Held& h : held) {
        // A check posted by what was handed over holds the rest behind it, in order.
        if (busy()) {
            held_.push_back(std::move(h));
            continue;
        }
        if (h.receiver)
            QCoreApplication::sendEvent(h.receiver, h.event.get());
    }
}

bool LeaveCheck::eventFilter(QObject* watched, QEvent* event)
{
    if (!busy() || !window_ || !watched->isWidgetType() || !IsUserInput(event->type()))
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != window_)
        return false;
    held_.push_back({QPointer<QObject>(watched), std::unique_ptr<QEvent>(event->clone())});
    return true;
}

}  // namespace vz
