#include "platform/GreyedFocus.h"

#include "platform/UserFocus.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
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
    bool users = false;         // the user had given it the focus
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
        UserFocus::giveBack(control);
    // The field as it was when the control was greyed, where the write has left its text alone.
    if (QLineEdit* field = FieldOf(control); field && field->text() == held.text) {
        if (held.selectionStart >= 0)
            field->setSelection(held.selectionStart, held.selectionLength);
        else
            field->setCursorPosition(held.cursor);
    }
}

}  // namespace

void GreyedFocus::setEnabled(QWidget* control, bool enabled)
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
        Held held;
        held.window = window;
        held.control = focus;
        held.users = UserFocus::has(focus);
        if (const QLineEdit* field = FieldOf(focus)) {
            held.text = field->text();
            held.selectionStart = field->selectionStart();
            held.selectionLength = int(field->selectedText().size());
            held.cursor = field->cursorPosition();
        }
        const auto it = HeldOf(window);
        if (it != HeldFocus().end())
            HeldFocus().erase(it);
        HeldFocus().push_back(held);
        // A window greyed whole drops its focus (no control of it can hold it, none takes it);
        // holding the focus itself, it would pass it on to its next control while greying.
        if (control != window)
            window->setFocus(Qt::OtherFocusReason);
    }
    control->setEnabled(false);
}

QWidget* GreyedFocus::heldFor(const QWidget* window)
{
    const auto it = HeldOf(window);
    return it == HeldFocus().end() ? nullptr : it->control.data();
}

}  // namespace vz
