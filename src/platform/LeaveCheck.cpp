#include "platform/LeaveCheck.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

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

// A dialog or a popup: what a check opens (a message box) takes its input while the check waits.
bool IsDialogOrPopup(const QWidget* top)
{
    return top->isModal() || top->windowType() == Qt::Popup;
}

// The window of an open list (a popup) that takes a held click for widget now, or null: while a
// list is open it holds the pointer, and the window system sends it every click.
QWindow* ListTakingClick(const QWidget* widget, const QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return nullptr;
    const QWidget* popup = QApplication::activePopupWidget();
    return popup && popup != widget->window() ? popup->windowHandle() : nullptr;
}

}  // namespace

// Sees the window's closes before the window does.
class LeaveCheck::CloseWatch final : public QObject {
public:
    explicit CloseWatch(LeaveCheck& owner) : QObject(&owner), owner_(owner) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Close || watched != owner_.window_)
            return false;
        if (owner_.windowClosing())
            return false;
        event->ignore();
        return true;
    }

private:
    LeaveCheck& owner_;
};

LeaveCheck::LeaveCheck(QWidget* window)
    : QObject(window)
    , window_(window)
{
    if (window)
        window->installEventFilter(new CloseWatch(*this));
}

LeaveCheck::~LeaveCheck()
{
    hold(false);
}

bool LeaveCheck::leavesField(const QEvent* focusOut)
{
    const Qt::FocusReason reason = static_cast<const QFocusEvent*>(focusOut)->reason();
    return reason != Qt::PopupFocusReason && reason != Qt::MenuBarFocusReason;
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
    if (!self)
        return;
    if (closeAfterChecks_ && !busy() && window_) {
        // Closed while the check waited for the unit: the close takes place now.
        closeAfterChecks_ = false;
        window_->close();
    }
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
    if (refused) {
        // The focus stays in the refused field: what followed does not act.
        held_.clear();
        if (window_ && window_->isVisible() && !window_->isActiveWindow())
            window_->activateWindow();
    }
    if (replaying_)
        return;  // the hand-over under way goes on once its event has been handled
    QPointer<LeaveCheck> self(this);
    replaying_ = true;
    // A check posted by what is handed over holds the rest behind it, in order.
    while (!held_.empty() && !busy()) {
        Held h = std::move(held_.front());
        held_.pop_front();
        auto* widget = qobject_cast<QWidget*>(h.receiver.data());
        if (!widget || widget->isEnabled() != h.enabled)
            continue;  // gone, or greyed (or enabled) meanwhile
        if (QWindow* list = ListTakingClick(widget, h.event.get())) {
            // A list that what was handed on before has opened (a first click on a list row): the
            // click goes to the list through its window, as it would have come without the wait.
            const auto* mouse = static_cast<const QMouseEvent*>(h.event.get());
            QMouseEvent toList(mouse->type(), list->mapFromGlobal(mouse->globalPosition()), mouse->globalPosition(),
                               mouse->button(), mouse->buttons(), mouse->modifiers(), mouse->pointingDevice());
            toList.setTimestamp(mouse->timestamp());
            QCoreApplication::sendEvent(list, &toList);
            if (!self)
                return;
            continue;
        }
        replayed_ = h.event.get();
        replayedTo_ = widget;
        QCoreApplication::sendEvent(widget, h.event.get());
        if (!self)
            return;
        replayed_ = nullptr;
        replayedTo_ = nullptr;
    }
    replaying_ = false;
    if (!busy() && held_.empty())
        hold(false);
}

bool LeaveCheck::windowClosing()
{
    if (running_) {
        // The field's check waits for the unit: the window stays until it has ended.
        closeAfterChecks_ = true;
        return false;
    }
    QPointer<LeaveCheck> self(this);
    // Closing leaves the field that has the focus: the window's own leave handling posts its
    // check, which runs now, before the window goes.
    if (QWidget* focus = QApplication::focusWidget(); focus && focus->window() == window_)
        focus->clearFocus();
    if (!checks_.empty())
        runChecks();
    return self && !closeAfterChecks_;
}

bool LeaveCheck::eventFilter(QObject* watched, QEvent* event)
{
    if (event == replayed_ || !IsUserInput(event->type()) || !watched->isWidgetType())
        return false;
    if (!busy() && !replaying_)
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    // The event handed on, passed on to the widgets under its own (a click a child ignored).
    if (replayed_ && event->type() == replayed_->type() && replayedTo_ && widget->isAncestorOf(replayedTo_))
        return false;
    const QWidget* top = widget->window();
    if (top != window_ && IsDialogOrPopup(top))
        return false;
    // A greyed control takes no input, now or later. A double click is the exception: the
    // windows read a greyed row again on it; it is handed on while the row is still greyed.
    const bool enabled = widget->isEnabled();
    if (!enabled && event->type() != QEvent::MouseButtonDblClick)
        return true;
    held_.push_back({QPointer<QObject>(watched), std::unique_ptr<QEvent>(event->clone()), enabled});
    return true;
}

}  // namespace vz
