#include "platform/input/GreyedFocus.h"

#include "platform/input/UserFocus.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace vz {

namespace {

// The text field of a control that has the focus: a line edit, or the one of a list one types into.
QLineEdit* FieldOf(QWidget* control)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit;
    if (auto* box = qobject_cast<QComboBox*>(control))
        return box->lineEdit();
    return nullptr;
}

// A window holding its focus for a greyed control.
struct Held {
    QPointer<QWidget> window;
    QPointer<QWidget> control;  // the widget that had the focus
    bool users = false;         // the user had given it the focus, and it gets it back as the user's
    bool byTabOnly = false;     // by Tab alone (UserFocus::aimed)
    // Its field's text, selection and cursor: what Tab selected is selected again, so that what
    // the user types next replaces it as after any Tab.
    QString text;
    int selectionStart = -1;
    int selectionLength = 0;
    int cursor = 0;
};

std::vector<Held>& HeldFocus()
{
    static std::vector<Held> held;
    return held;
}

std::vector<Held>::iterator HeldOf(const QWidget* window)
{
    std::vector<Held>& held = HeldFocus();
    held.erase(std::remove_if(held.begin(), held.end(), [](const Held& h) { return !h.window || !h.control; }),
               held.end());
    return std::find_if(held.begin(), held.end(), [window](const Held& h) { return h.window == window; });
}

// Gives `window`'s focus back to the control it holds it for, once that control can take it and
// while the window still holds it; forgets the control where the focus has gone elsewhere.
void GiveBack(QWidget* window)
{
    const auto it = HeldOf(window);
    if (it == HeldFocus().end())
        return;
    if (QWidget* now = window->focusWidget(); now && now != window) {
        // The user or the program has put the focus elsewhere: it stays there. (A window greyed
        // whole has no focus widget until it is enabled again.)
        HeldFocus().erase(it);
        return;
    }
    QWidget* control = it->control;
    if (!control->isEnabled() || !control->isVisibleTo(window))
        return;
    const Held held = *it;
    HeldFocus().erase(it);
    control->setFocus(Qt::OtherFocusReason);
    if (held.users)
        UserFocus::giveBack(control, held.byTabOnly);
    else
        UserFocus::forget(control);
    // The field as it was when the control was greyed, where the write has left its text alone.
    if (QLineEdit* field = FieldOf(control); field && field->text() == held.text) {
        if (held.selectionStart >= 0)
            field->setSelection(held.selectionStart, held.selectionLength);
        else
            field->setCursorPosition(held.cursor);
    }
}

// A widget whose value a key changes: a line edit, a list or spin box, a slider (or a part of one).
bool HoldsValue(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
            return true;
        if (qobject_cast<const QAbstractSlider*>(w) && !qobject_cast<const QScrollBar*>(w))
            return true;
        if (const auto* edit = qobject_cast<const QLineEdit*>(w); edit && !edit->isReadOnly())
            return true;
        if (w != widget)
            break;  // a part of a widget: its parent only
    }
    return false;
}

void Hold(QWidget* window, QWidget* control, bool users)
{
    Held held;
    held.window = window;
    held.control = control;
    // The user's focus as the window holds it, active or not (an inactive window sends no focus
    // events, and its focus widget is not the application's).
    bool byTabOnly = false;
    held.users = users && UserFocus::given(control, &byTabOnly);
    held.byTabOnly = held.users && byTabOnly;
    if (const QLineEdit* field = FieldOf(control)) {
        held.text = field->text();
        held.selectionStart = field->selectionStart();
        held.selectionLength = int(field->selectedText().size());
        held.cursor = field->cursorPosition();
    }
    const auto it = HeldOf(window);
    if (it != HeldFocus().end())
        HeldFocus().erase(it);
    HeldFocus().push_back(held);
}

// Greying done with a plain setEnabled (a row locked by a rule, a button greyed by code that does
// not go through GreyedFocus): Qt hands the focus of the greyed control to the next enabled control
// in the tab order, whatever it is. When that is a value widget, the next key (an arrow) or a
// notch would change a setting the user never went to; the window takes the focus instead, and
// gives it back to the greyed control once it is enabled, not as the user's.
class GreyedWatcher final : public QObject {
public:
    static void install()
    {
        static QPointer<GreyedWatcher> watcher;
        if (watcher || !QCoreApplication::instance())
            return;
        watcher = new GreyedWatcher;
        watcher->setParent(QCoreApplication::instance());
        // One of the application-wide rules (docs/application-wide-rules.md).
        QCoreApplication::instance()->installEventFilter(watcher);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
            QWidget* window = widget->window();
            QWidget* had = lastFocusOf(window);
            // Qt moving on from a control being greyed (disabled by then) to the next one.
            const bool movedOffGreyed = (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && had
                                        && had != widget && (!had->isEnabled() || !had->isVisible())
                                        && !widget->isWindow();
            if (movedOffGreyed && HoldsValue(widget)) {
                // The window takes the focus at once; the value widget never has it (neither its
                // focus-in nor the focus-out that follows reach it or its window's filters).
                Hold(window, had, false);
                swapping_ = widget;
                window->setFocus(Qt::OtherFocusReason);
                swapping_ = nullptr;
                return true;
            }
            if (!widget->isWindow() && !movedOffGreyed)
                noteFocus(widget);
            break;
        }
        case QEvent::FocusOut:
            if (widget == swapping_)
                return true;
            break;
        case QEvent::WindowDeactivate:
            // An inactive window gets no focus events: Qt moving its focus on from a control
            // greyed meanwhile is told from the control that had it when the window lost the
            // activation.
            if (widget->isWindow()) {
                if (QWidget* focus = widget->focusWidget(); focus && focus != widget)
                    noteFocus(focus);
            }
            break;
        case QEvent::Show:
            if (!widget->isWindow())
                GiveBack(widget->window());
            break;
        case QEvent::Hide:
            // A control hidden in an inactive window keeps its window's focus, and the window's
            // activation would hand it to the next control in the tab order: the window takes it.
            if (!widget->isWindow() && !event->spontaneous())
                hidden(widget);
            break;
        case QEvent::EnabledChange:
            if (widget->isEnabled()) {
                if (!widget->isWindow())
                    GiveBack(widget->window());
            } else {
                greyed(widget);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    // The last control of each window that had the focus as far as the focus events tell.
    void noteFocus(QWidget* widget)
    {
        QWidget* window = widget->window();
        last_.erase(std::remove_if(last_.begin(), last_.end(),
                                   [window](const std::pair<QPointer<QWidget>, QPointer<QWidget>>& p) {
                                       return !p.first || !p.second || p.first == window;
                                   }),
                    last_.end());
        last_.emplace_back(window, widget);
    }

    QWidget* lastFocusOf(const QWidget* window) const
    {
        for (const auto& [w, control] : last_) {
            if (w == window)
                return control;
        }
        return nullptr;
    }

    void greyed(QWidget* control)
    {
        if (control->isWindow())
            return;
        QWidget* window = control->window();
        QWidget* focus = window->focusWidget();
        QWidget* had = lastFocusOf(window);
        // Qt has just moved the focus on from the greyed control (or a widget inside it).
        if (!had || !focus || focus == window || (had != control && !control->isAncestorOf(had))
            || focus == had || control->isAncestorOf(focus) || !HoldsValue(focus))
            return;
        Hold(window, had, false);
        window->setFocus(Qt::OtherFocusReason);
        noteFocus(window);
    }

    void hidden(QWidget* control)
    {
        QWidget* window = control->window();
        QWidget* focus = window->focusWidget();
        // Not for a window that is itself being hidden: it keeps its focus for when it is shown.
        if (window->isActiveWindow() || !window->isVisible() || !focus || focus == window
            || (focus != control && !control->isAncestorOf(focus)))
            return;
        Hold(window, focus, false);
        window->setFocus(Qt::OtherFocusReason);
    }

    std::vector<std::pair<QPointer<QWidget>, QPointer<QWidget>>> last_;
    QWidget* swapping_ = nullptr;  // the value widget the window takes the focus from
};

}  // namespace

void GreyedFocus::install()
{
    GreyedWatcher::install();
}

void GreyedFocus::setEnabled(QWidget* control, bool enabled, Back back)
{
    if (!control)
        return;
    QWidget* window = control->window();
    if (enabled) {
        control->setEnabled(true);
        GiveBack(window);
        return;
    }
    QWidget* focus = window->focusWidget();
    if (control->isEnabled() && focus && focus != window && (focus == control || control->isAncestorOf(focus))) {
        // The window takes the focus while the control is greyed: Qt would hand it to the next
        // enabled control, wherever that lies, and a scroll area would scroll to it.
        Hold(window, focus, back == Back::AsItWas);
        // A window greyed whole drops its focus (no control of it can hold it, none takes it);
        // holding the focus itself, it would pass it on to its next control while greying.
        if (control != window)
            window->setFocus(Qt::OtherFocusReason);
    }
    control->setEnabled(false);
}

void GreyedFocus::setVisible(QWidget* control, bool visible, Back back)
{
    if (!control)
        return;
    QWidget* window = control->window();
    if (visible) {
        control->setVisible(true);
        GiveBack(window);
        return;
    }
    QWidget* focus = window->focusWidget();
    if (control != window && !control->isHidden() && focus && focus != window
        && (focus == control || control->isAncestorOf(focus))) {
        // The window takes the focus while the control is hidden: Qt would hand it to the next
        // control in the tab order (in an inactive window, when the window is activated).
        Hold(window, focus, back == Back::AsItWas);
        window->setFocus(Qt::OtherFocusReason);
    }
    control->setVisible(false);
}

QWidget* GreyedFocus::heldFor(const QWidget* window)
{
    const auto it = HeldOf(window);
    return it == HeldFocus().end() ? nullptr : it->control.data();
}

}  // namespace vz
