#include "platform/input/LeaveCheck.h"

#include "platform/input/EscapeRule.h"
#include "platform/windows/HeldWindow.h"
#include "platform/input/LineBusy.h"
#include "platform/windows/StatusSink.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace vz {

namespace {

// The user's input that acts on a widget: held while a check is due. Text an input method
// commits (an on-screen keyboard, a compose key) is typing as keys are: held with them, in order.
bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::Wheel:
    case QEvent::Shortcut:
        return true;
    default:
        return false;
    }
}

// Keys and text an input method commits: they reach the focused widget, whichever it is.
bool IsTyping(QEvent::Type type)
{
    return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::InputMethod;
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

// Whether widget lies in window (the window itself included).
bool IsIn(const QWidget* widget, const QWidget* window)
{
    return widget && window && (widget == window || window->isAncestorOf(widget));
}

// The message of an entry left unwritten because the line stayed busy.
const QString kLineBusyText = QStringLiteral("The line is busy: the entry is written when it is free.");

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

// Sees the program's windows take and lose the focus, and presses on them, for the field that
// has the focus in the check's window: the program's input passes it first.
class LeaveCheck::FocusWatch final : public QObject {
public:
    explicit FocusWatch(LeaveCheck& owner) : QObject(&owner), owner_(owner)
    {
        // One of the application-wide rules (docs/application-wide-rules.md).
        if (QCoreApplication::instance())
            QCoreApplication::instance()->installEventFilter(this);
    }
    ~FocusWatch() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeEventFilter(this);
    }
    FocusWatch(const FocusWatch&) = delete;
    FocusWatch& operator=(const FocusWatch&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::FocusOut && type != QEvent::FocusIn && type != QEvent::WindowActivate
            && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick)
            return false;
        QWidget* window = owner_.window_;
        if (!window || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        switch (type) {
        case QEvent::FocusOut:
            // The program lost the focus to another application: the field is not left.
            if (IsIn(widget, window) && !LeaveCheck::leavesField(event)
                && static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason)
                owner_.away_ = true;
            return false;
        case QEvent::FocusIn:
            // Back in the window: the field is left as any field, by Tab, a click, another window.
            if (IsIn(widget, window))
                owner_.away_ = false;
            return false;
        case QEvent::WindowActivate:
            // The program in front again with another of its windows: the field is left now.
            if (owner_.away_ && widget->isWindow() && widget != window->window()
                && widget == QApplication::activeWindow())
                owner_.leaveAwayField();
            return false;
        default: break;
        }
        return pressOnAnotherWindow(widget, event);
    }

private:
    // A press on another window of the program while the field has the focus: that window is
    // activated first, as the window system does on the press (perhaps only later), so the field
    // is left and its check runs before the press acts; the press waits behind the check.
    bool pressOnAnotherWindow(QWidget* widget, QEvent* event)
    {
        if (!event->spontaneous() || owner_.replaying_)
            return false;
        QWidget* top = widget->window();
        QWidget* own = owner_.window_->window();
        if (top == own || IsDialogOrPopup(top) || QApplication::activePopupWidget()
            || QApplication::activeWindow() != own || !IsIn(QApplication::focusWidget(), owner_.window_))
            return false;
        QApplication::setActiveWindow(top);
        top->activateWindow();
        return owner_.take(widget, event);
    }

    LeaveCheck& owner_;
};

LeaveCheck::LeaveCheck(QWidget* window)
    : QObject(window)
    , window_(window)
{
    if (window)
        window->installEventFilter(new CloseWatch(*this));
    focusWatch_ = new FocusWatch(*this);
    // A check that found the line busy tries again when an exchange has ended, and now and then
    // (a run may hold the line without exchanges of its own).
    lineRetry_.setSingleShot(true);
    lineRetry_.setInterval(100);
    connect(&lineRetry_, &QTimer::timeout, this, [this] { runChecks(); });
    WhenLineFree(this, [this] { return lineWait_.isValid(); }, [this] {
        if (lineWait_.isValid())
            runChecks();
    });
}

LeaveCheck::~LeaveCheck()
{
    delete focusWatch_;  // sees no more input once its owner goes
    hold(false);
}

bool LeaveCheck::leavesField(const QEvent* focusOut)
{
    // A field whose entry the user cancelled with Escape, left as Escape put it back: nothing to
    // check, whatever mark of a change its window keeps.
    if (EscapeRule::leavesCancelledEntry(focusOut))
        return false;
    const Qt::FocusReason reason = static_cast<const QFocusEvent*>(focusOut)->reason();
    // The window deactivated with no window of the program active: another application has
    // the focus (the program's own windows hand it on from one to the other).
    if (reason == Qt::ActiveWindowFocusReason && !QApplication::activeWindow())
        return false;
    return reason != Qt::PopupFocusReason && reason != Qt::MenuBarFocusReason;
}

void LeaveCheck::leaveAwayField()
{
    away_ = false;
    QWidget* field = window_ ? window_->focusWidget() : nullptr;
    if (!field || !window_->isVisible() || field->hasFocus())
        return;
    // The focus-out the field had when another application took the focus, now that it leaves.
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(field, &out);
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
    if (!checks_.empty() && LineBusy()) {
        // Left inside another exchange's wait: the check writes when that exchange has ended.
        if (!lineWait_.isValid())
            lineWait_.start();
        lineRetry_.start();
        if (!lineWaitOver_ && lineWait_.elapsed() >= kLineWaitMs) {
            // The line stays busy (a long run holds it): the input that followed is handed on
            // and the program takes input again; the entry is written when the line is free.
            lineWaitOver_ = true;
            StatusSink::instance().setPanelText(1, kLineBusyText);
            release(false);
        }
        return;
    }
    lineWait_.invalidate();
    lineWaitOver_ = false;
    QPointer<LeaveCheck> self(this);
    running_ = true;
    while (self && !checks_.empty()) {
        if (LineBusy()) {
            // An exchange started between two checks: the rest wait for it.
            running_ = false;
            lineWait_.start();
            lineRetry_.start();
            return;
        }
        std::function<bool()> check = std::move(checks_.front());
        checks_.pop_front();
        if (check())
            refused_ = true;
    }
    if (!self)
        return;
    running_ = false;
    const bool refused = std::exchange(refused_, false);
    release(refused);
    if (!self)
        return;
    if (closeAfterChecks_ && !busy() && window_) {
        // Closed while the check waited for the unit: the close takes place now.
        closeAfterChecks_ = false;
        const QPointer<QWidget> window = window_;
        const bool goes = window->testAttribute(Qt::WA_DeleteOnClose);
        if (window->close() && window)
            SetClosing(window, goes);  // closed; a window deleted with its close is going
    }
}

void LeaveCheck::hold(bool on)
{
    if (on == filtering_ || !QCoreApplication::instance())
        return;
    filtering_ = on;
    // One of the application-wide rules (docs/application-wide-rules.md).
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
        // Back in front of the program's other windows; never in front of another application.
        // Refused while another application has the focus, the field is left again when the
        // user comes back to another window of the program.
        if (window_ && window_->isVisible() && !window_->isActiveWindow()) {
            if (QApplication::activeWindow())
                window_->activateWindow();
            else
                away_ = true;
        }
    }
    if (replaying_)
        return;  // the hand-over under way goes on once its event has been handled
    QPointer<LeaveCheck> self(this);
    replaying_ = true;
    // A check posted by what is handed over holds the rest behind it, in order.
    while (!held_.empty() && !holdsInput()) {
        Held h = std::move(held_.front());
        held_.pop_front();
        auto* widget = qobject_cast<QWidget*>(h.receiver.data());
        if (widget && IsTyping(h.event->type())) {
            // Typing goes where its window's focus is when its turn comes, as it would have gone
            // without the wait: a Tab or Shift+Tab handed on before it has moved the focus, and
            // the keys after it belong to the row it went to. (A key that came while the window
            // held the focus for a greyed control, GreyedFocus, goes to that control, enabled
            // again.) Keys typed before a click on another window stay with their own window.
            if (QWidget* focus = widget->window()->focusWidget(); focus && focus != widget && focus->isEnabled()) {
                widget = focus;
                h.enabled = true;
            }
        }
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
    if (!holdsInput() && held_.empty())
        hold(false);
}

bool LeaveCheck::windowClosing()
{
    if (running_ || closeAfterChecks_) {
        // The field's check waits for the unit, or for the line: the window stays until it has
        // ended.
        closeAfterChecks_ = true;
        SetClosing(window_, true);
        return false;
    }
    QPointer<LeaveCheck> self(this);
    // Closing leaves the field that has the focus: the window's own leave handling posts its
    // check, which runs now, before the window goes. A field left while another application had
    // the focus is left now.
    if (QWidget* focus = QApplication::focusWidget(); focus && focus->window() == window_)
        focus->clearFocus();
    else if (away_)
        leaveAwayField();
    if (!self)
        return false;
    // The checks run before the window goes, when the line is free: a close that comes while
    // an exchange is under way (another window's read, a keep-alive) waits for it to end, as a
    // field left then does, rather than failing a write it never tried.
    if (!checks_.empty())
        runChecks();
    if (!self)
        return false;
    if (busy()) {
        // The window goes from sight now, as a window whose own work runs does, and closes once
        // its checks have run.
        closeAfterChecks_ = true;
        SetClosing(window_, true);
        if (window_)
            window_->hide();
        return false;
    }
    return !closeAfterChecks_;
}

bool LeaveCheck::eventFilter(QObject* watched, QEvent* event)
{
    return take(watched, event);
}

bool LeaveCheck::pressHeldOn(const QObject* widget) const
{
    for (auto it = held_.rbegin(); it != held_.rend(); ++it) {
        const QEvent::Type type = it->event->type();
        if (it->receiver != widget
            || (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease
                && type != QEvent::MouseButtonDblClick))
            continue;
        return type != QEvent::MouseButtonRelease && it->enabled;
    }
    return false;
}

bool LeaveCheck::take(QObject* watched, QEvent* event)
{
    if (event == replayed_ || !IsUserInput(event->type()) || !watched->isWidgetType())
        return false;
    if (!holdsInput() && !replaying_)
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
    // The release of a press held on the enabled control ends that click: it is held with it,
    // though the check has greyed the control meanwhile.
    const bool enabled = widget->isEnabled()
        || (event->type() == QEvent::MouseButtonRelease && pressHeldOn(widget));
    if (!enabled && event->type() != QEvent::MouseButtonDblClick)
        return true;
    held_.push_back({QPointer<QObject>(watched), std::unique_ptr<QEvent>(event->clone()), enabled});
    return true;
}

}  // namespace vz
