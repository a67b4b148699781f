#include "platform/input/UserFocus.h"

#include "platform/input/EntryKeys.h"
#include "platform/input/EscapeRule.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace vz {

namespace {

// A key that edits the focused widget: one that changes its text, chooses an entry or moves the
// cursor in its text. Escape, Enter, the function keys (F4 too), a modifier alone and the like
// are aimed at the window or at nothing.
bool EditsWidget(const QKeyEvent* key, const QWidget* widget)
{
    const KeyEdit edit = KeyEditOf(key, widget);
    return edit.changesText || edit.choosesEntry || edit.movesCursor;
}

// A key that opens a list's drop-down (F4, Alt+Up/Down, Space on a list without a line): a
// choice there, Down and Enter, acts like a key that chooses.
bool OpensList(const QKeyEvent* key, const QWidget* widget)
{
    return KeyEditOf(key, widget).opensList;
}

// A focus change that leaves the focus where it was within its window: to or from another
// window, a popup or the menu bar.
bool KeepsMark(Qt::FocusReason reason)
{
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason
           || reason == Qt::MenuBarFocusReason;
}

// The focus is in a popup (a list's drop-down).
bool FocusInPopup()
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && focus->window()->windowType() == Qt::Popup;
}

// The widget that takes the focus for `widget` (its focus proxy, followed to the end).
const QWidget* FocusTaker(const QWidget* widget)
{
    while (widget->focusProxy())
        widget = widget->focusProxy();
    return widget;
}

constexpr const char* kUsersInputOnly = "vzUsersInputOnly";
constexpr const char* kRestoresOnActivation = "vzRestoresUsersFocusOnActivation";
constexpr const char* kMovesOnByEnter = "vzMovesOnByEnter";

// The widget, or the one it belongs to (a combo box's line edit), whose change acts at once on the
// connection, or null.
const QWidget* UsersInputOnly(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (w->property(kUsersInputOnly).toBool())
            return w;
        if (w != widget)
            break;  // a part of a widget: its parent only
    }
    return nullptr;
}

// The focused widget of a window that the user gave the focus, and how.
struct Mark {
    QPointer<QWidget> widget;
    bool byTabOnly = false;  // Tab or Shift+Tab onto it, no press on it or key in it since
};

class Watcher final : public QObject {
public:
    static Watcher& instance()
    {
        static Watcher* watcher = nullptr;
        if (!watcher) {
            // Lives as long as the application: a child of it, gone with it.
            watcher = new Watcher;
            watcher->setParent(QCoreApplication::instance());
            // One of the application-wide rules (docs/application-wide-rules.md).
            QCoreApplication::instance()->installEventFilter(watcher);
            QObject::connect(watcher, &QObject::destroyed, [] { watcher = nullptr; });
        }
        return *watcher;
    }

    const Mark* markOf(const QWidget* widget) const
    {
        const auto it = std::find_if(marks_.begin(), marks_.end(), [widget](const Mark& m) { return m.widget == widget; });
        return it == marks_.end() ? nullptr : &*it;
    }

    void giveBack(QWidget* widget, bool byTabOnly)
    {
        // A control acting at once on the connection is the user's again only by the user's own
        // click or Tab: the program giving it back after greying or hiding is not.
        if (UsersInputOnly(widget)) {
            unmark(widget);
            return;
        }
        if (QApplication::focusWidget() == widget || widget->window()->focusWidget() == widget)
            mark(widget, byTabOnly);
    }

    void forget(const QWidget* widget) { unmark(widget); }

    // Whether the user's own Enter is being delivered (see usersEnter).
    bool deliversUsersEnter() const { return enter_ != 0; }

    int programInput = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (!fromTheProgram(event))
                markFocusOf(widget);
            break;
        case QEvent::KeyPress: {
            if (fromTheProgram(event))
                break;
            const auto* key = static_cast<const QKeyEvent*>(event);
            if (IsEnterKey(key)) {
                usersEnter();
                if (widget->property(kMovesOnByEnter).toBool() && widget->hasFocus()) {
                    // Moves on as the user's own Tab: the next box is the one the user aimed at.
                    QKeyEvent tabPress(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
                    QKeyEvent tabRelease(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
                    QApplication::sendEvent(widget, &tabPress);
                    QApplication::sendEvent(widget, &tabRelease);
                    return true;
                }
            }
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                tabbing();
            } else if (const bool edits = EditsWidget(key, widget); edits || OpensList(key, widget)) {
                // A widget acting at once on the connection, with a focus the user did not give:
                // the key is dropped and gives it none. So is a key that opens its list, where a
                // stray Down and Enter would choose.
                const QWidget* focus = QApplication::focusWidget();
                if (focus && (focus == widget || focus->isAncestorOf(widget)) && UsersInputOnly(focus)
                    && !markOf(focus))
                    return true;
                if (edits)
                    markFocusOf(widget);
            }
            break;
        }
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
            if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && tab_ != 0) {
                tab_ = 0;
                mark(widget, true);
            } else if (!KeepsMark(reason)) {
                unmark(widget);
            }
            break;
        }
        case QEvent::WindowDeactivate:
            // A control acting at once on the connection keeps the user's focus only while its
            // window stays active: back in it, the user clicks or tabs to it again. Greying,
            // hiding and the program's own moves of the inactive window's focus send no focus
            // event, and whatever hands it back then is not the user's aim.
            if (widget->isWindow()) {
                if (const QWidget* focus = widget->focusWidget(); focus && UsersInputOnly(focus))
                    unmark(focus);
            }
            break;
        case QEvent::WindowActivate:
            // Sent before Qt gives the activated window's focus back (to its focus widget, or,
            // where it has none, to the first control in its tab order).
            if (widget->isWindow() && widget->property(kRestoresOnActivation).toBool())
                activated(widget);
            break;
        case QEvent::Show:
            // A window the program shows, opened or shown again, starts without the user's
            // focus: the widget it focuses (the one focused when it was hidden) is not the
            // user's until the user gives it again. A window the window system maps again
            // (restored from an icon) keeps it.
            if (widget->isWindow() && !event->spontaneous())
                unmarkWindow(widget);
            break;
        case QEvent::FocusOut: {
            // A list's drop-down takes the focus twice: with the popup reason, and then for its
            // view with another reason. Another window taking it leaves the mark, but not on a
            // control acting at once on the connection (WindowDeactivate above).
            const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
            if ((!KeepsMark(reason) && !FocusInPopup())
                || (reason == Qt::ActiveWindowFocusReason && UsersInputOnly(widget)))
                unmark(widget);
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    // A press or key on `widget` confirms the focus the user gave: the focused widget is marked
    // when the input is aimed at it.
    void markFocusOf(const QWidget* widget)
    {
        QWidget* focus = QApplication::focusWidget();
        if (focus && (focus == widget || focus->isAncestorOf(widget) || FocusTaker(widget) == focus))
            mark(focus, false);
    }

    // Input sent by the program itself while it types keys (ProgramInput). Only the events it
    // sends: a window system's event is the user's, also when it comes while the program's key is
    // still being handled (a key of the program that opens a dialog, whose event loop then takes
    // the user's keys).
    bool fromTheProgram(const QEvent* event) const { return programInput != 0 && !event->spontaneous(); }

    // A Tab or Shift+Tab is being delivered: the focus change it makes is the user's, until the
    // event loop takes the next event.
    void tabbing() { untilNextEvent(tab_); }

    // The user's Enter is being delivered: a Tab the program sends for it to move on (a window
    // that turns Enter into Tab) moves as the user's Tab does.
    void usersEnter() { untilNextEvent(enter_); }

    // Sets `flag` to a new serial, cleared when the event loop takes the next event.
    void untilNextEvent(int& flag)
    {
        const int serial = ++serial_;
        flag = serial;
        QMetaObject::invokeMethod(
            this,
            [&flag, serial] {
                if (flag == serial)
                    flag = 0;
            },
            Qt::QueuedConnection);
    }

    // Marks `widget` (Tab alone, or a press or a key aimed at it), or confirms its mark: a press or
    // key after the Tab aims at it. It is also its window's control the user gave last.
    void mark(QWidget* widget, bool byTab)
    {
        if (const Mark* m = markOf(widget); m && byTab)
            byTab = m->byTabOnly;
        const QWidget* window = widget->window();
        const auto ofWindow = [window](const Mark& m) { return !m.widget || m.widget->window() == window; };
        marks_.erase(std::remove_if(marks_.begin(), marks_.end(), ofWindow), marks_.end());
        marks_.push_back({widget, byTab});
        givenLast_.erase(std::remove_if(givenLast_.begin(), givenLast_.end(), ofWindow), givenLast_.end());
        givenLast_.push_back({widget, byTab});
    }

    // `window` is being activated: its focus goes where the user last gave it, or stays with the
    // window itself, never where Qt would put it on its own.
    void activated(QWidget* window)
    {
        QWidget* focus = window->focusWidget();
        // The user's own focus, kept while the window was not active.
        if (focus && focus != window && markOf(focus) && focus->isEnabled() && focus->isVisible())
            return;
        const auto it = std::find_if(givenLast_.begin(), givenLast_.end(), [window](const Mark& m) {
            return m.widget && m.widget->window() == window;
        });
        if (it != givenLast_.end()) {
            QWidget* given = it->widget;
            const bool byTab = it->byTabOnly;
            if (given->isEnabled() && given->isVisibleTo(window) && given->focusPolicy() != Qt::NoFocus) {
                given->setFocus(Qt::ActiveWindowFocusReason);
                // A control acting at once on the connection gets the focus back, not the user's
                // aim: a key or a notch there waits for the user's click or Tab.
                if (window->focusWidget() == given && !UsersInputOnly(given))
                    mark(given, byTab);
                return;
            }
        }
        if (focus != window)
            window->setFocus(Qt::ActiveWindowFocusReason);
    }

    void unmark(const QWidget* widget)
    {
        marks_.erase(std::remove_if(marks_.begin(), marks_.end(),
                                    [widget](const Mark& m) { return !m.widget || m.widget == widget; }),
                     marks_.end());
    }

    void unmarkWindow(const QWidget* window)
    {
        const auto ofWindow = [window](const Mark& m) { return !m.widget || m.widget->window() == window; };
        marks_.erase(std::remove_if(marks_.begin(), marks_.end(), ofWindow), marks_.end());
        givenLast_.erase(std::remove_if(givenLast_.begin(), givenLast_.end(), ofWindow), givenLast_.end());
    }

    std::vector<Mark> marks_;  // one focused widget of each window at most
    // The control of each window that the user gave the focus last, kept when it loses the focus
    // (greyed, the window greyed whole, the program's own setFocus) until the user gives another.
    std::vector<Mark> givenLast_;
    int tab_ = 0;    // the serial of the Tab being delivered, 0 when none
    int enter_ = 0;  // the serial of the user's Enter being delivered, 0 when none
    int serial_ = 0;
};

}  // namespace

void UserFocus::watch()
{
    if (QCoreApplication::instance())
        Watcher::instance();
}

bool UserFocus::has(const QWidget* widget)
{
    if (!widget || !QCoreApplication::instance())
        return false;
    const QWidget* focus = QApplication::focusWidget();
    if (!focus || (focus != widget && !widget->isAncestorOf(focus)))
        return false;
    return Watcher::instance().markOf(focus) != nullptr;
}

bool UserFocus::aimed(const QWidget* widget)
{
    if (!has(widget))
        return false;
    const auto* m = Watcher::instance().markOf(QApplication::focusWidget());
    return m && !m->byTabOnly;
}

void UserFocus::giveBack(QWidget* widget, bool byTabOnly)
{
    if (widget && QCoreApplication::instance())
        Watcher::instance().giveBack(widget, byTabOnly);
}

bool UserFocus::given(const QWidget* widget, bool* byTabOnly)
{
    if (!widget || !QCoreApplication::instance())
        return false;
    const QWidget* focus = widget->window()->focusWidget();
    if (!focus || (focus != widget && !widget->isAncestorOf(focus)))
        return false;
    const Mark* m = Watcher::instance().markOf(focus);
    if (m && byTabOnly)
        *byTabOnly = m->byTabOnly;
    return m != nullptr;
}

void UserFocus::forget(const QWidget* widget)
{
    if (widget && QCoreApplication::instance())
        Watcher::instance().forget(widget);
}

void UserFocus::takesOnlyTheUsersInput(QWidget* widget)
{
    if (!widget)
        return;
    watch();
    widget->setProperty(kUsersInputOnly, true);
    EscapeRule::choiceActsAtOnce(widget);
}

bool UserFocus::takesOnlyTheUsersInputOf(const QWidget* widget)
{
    return UsersInputOnly(widget) != nullptr;
}

void UserFocus::movesOnByEnter(QWidget* box)
{
    if (!box)
        return;
    watch();
    box->setProperty(kMovesOnByEnter, true);
}

void UserFocus::restoresTheUsersFocusOnActivation(QWidget* window)
{
    if (!window)
        return;
    watch();
    window->setProperty(kRestoresOnActivation, true);
}

bool UserFocus::deliversTheUsersEnter()
{
    return QCoreApplication::instance() && Watcher::instance().deliversUsersEnter();
}

UserFocus::ProgramInput::ProgramInput()
{
    if (QCoreApplication::instance())
        ++Watcher::instance().programInput;
}

UserFocus::ProgramInput::~ProgramInput()
{
    if (QCoreApplication::instance())
        --Watcher::instance().programInput;
}

}  // namespace vz
