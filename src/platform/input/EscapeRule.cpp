#include "platform/input/EscapeRule.h"

#include "platform/input/EntryKeys.h"
#include "platform/input/WheelRule.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace vz {

namespace {

constexpr char kOwnEscape[] = "vzOwnEscape";
constexpr char kActsAtOnce[] = "vzChoiceActsAtOnce";

// The value widget that an event to `widget` is aimed at: the widget itself, or the list or spin
// box whose line edit it is; null for any other widget.
QWidget* ValueWidgetOf(QWidget* widget)
{
    QWidget* parent = widget->parentWidget();
    if (qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractSpinBox*>(widget))
        return widget;
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        if (parent && (qobject_cast<QComboBox*>(parent) || qobject_cast<QAbstractSpinBox*>(parent)))
            return parent;
        return edit->isReadOnly() ? nullptr : widget;
    }
    return nullptr;
}

bool KeepsOwnEscape(const QWidget* widget)
{
    return widget->property(kOwnEscape).toBool() || widget->window()->property(kOwnEscape).toBool();
}

// The question heldEvent, with the window's answer.
struct HeldQuestion : QEvent {
    HeldQuestion() : QEvent(EscapeRule::heldEvent()) {}
    bool answered = false;
    bool held = false;
};

// Whether a list's choice has acted already. A window that keeps marks of the user's changes
// answers the question heldEvent: the choice acted at once when the window holds no change of the
// list while the user has changed it. Where no window answers, the list's mark says it
// (EscapeRule::choiceActsAtOnce).
bool ChoiceActed(QWidget* value, bool changing)
{
    const auto* box = qobject_cast<const QComboBox*>(value);
    if (!box || box->isEditable())
        return false;
    HeldQuestion question;
    QCoreApplication::sendEvent(value, &question);
    if (question.answered)
        return changing && !question.held;
    return value->property(kActsAtOnce).toBool();
}

// A key with which the user starts changing a value widget: it types, pastes, cuts, deletes,
// undoes, chooses an entry or opens a list. Left and Right only move in the text.
bool StartsChange(const QKeyEvent* key, const QWidget* value)
{
    return KeyEditOf(key, value).changesValue();
}

// An input method event that changes the text (not one that only shows what is being composed),
// a drop or a context menu.
bool PutsTextIn(const QEvent* event)
{
    if (event->type() != QEvent::InputMethod)
        return true;
    const auto* input = static_cast<const QInputMethodEvent*>(event);
    return !input->commitString().isEmpty() || input->replacementLength() != 0;
}

// A focus-out that leaves its field: not for the field's own list (a popup), the menu bar or
// another application.
bool LeavesField(const QEvent* focusOut)
{
    const Qt::FocusReason reason = static_cast<const QFocusEvent*>(focusOut)->reason();
    if (reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason)
        return false;
    if (reason == Qt::ActiveWindowFocusReason && !QApplication::activeWindow())
        return false;
    return !QApplication::activePopupWidget();
}

// What a value widget shows: its text, and for a list box its entry.
struct Shown {
    QString text;
    int index = -1;
    QVariant value;  // a spin or date box's value

    bool operator==(const Shown& o) const { return text == o.text && index == o.index; }
    bool operator!=(const Shown& o) const { return !(*this == o); }
};

Shown ShownBy(const QWidget* widget)
{
    if (const auto* box = qobject_cast<const QComboBox*>(widget))
        return {box->currentText(), box->currentIndex(), {}};
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget)) {
        const QMetaProperty user = spin->metaObject()->userProperty();
        return {spin->text(), -1, user.isValid() ? user.read(spin) : QVariant()};
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        return {edit->text(), -1, {}};
    return {};
}

// Puts back what the widget held. Text is put back as the user's own edit (textEdited is sent),
// so a window that follows the user's typing in its own model follows this one too. A list's entry
// is put back without `activated`: what a window does at once on the user's choice (a preset row
// writing its rate row) is not done again, and nothing is written.
void PutBack(QWidget* widget, const Shown& kept)
{
    const ProgramSetsText program;
    if (auto* box = qobject_cast<QComboBox*>(widget)) {
        if (QLineEdit* edit = box->lineEdit()) {
            // A box typed into shows its text; its entry follows only where it is that text.
            if (kept.index >= 0 && box->itemText(kept.index) == kept.text && box->currentIndex() != kept.index)
                box->setCurrentIndex(kept.index);
            if (edit->text() != kept.text) {
                edit->setText(kept.text);
                emit edit->textEdited(kept.text);
            }
            edit->selectAll();
        } else if (box->currentIndex() != kept.index) {
            box->setCurrentIndex(kept.index);
        }
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget)) {
        const QMetaProperty user = spin->metaObject()->userProperty();
        if (user.isValid() && kept.value.isValid())
            user.write(spin, kept.value);
        spin->selectAll();
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(kept.text);
        emit edit->textEdited(kept.text);
        edit->selectAll();
    }
}

// A box typed into shows its text: its entry (index) is no part of what it shows.
bool SameShown(const QWidget* widget, const Shown& a, const Shown& b)
{
    const auto* box = qobject_cast<const QComboBox*>(widget);
    if (box && box->isEditable())
        return a.text == b.text;
    return a == b;
}

class EscapeFilter final : public QObject {
public:
    static QPointer<EscapeFilter>& instance()
    {
        static QPointer<EscapeFilter> filter;
        return filter;
    }

    const QEvent* leaving = nullptr;  // the focus-out being delivered that leaves a cancelled entry

    // A list whose choice has acted already: the program took it at once, and no window holds it
    // to check when the list is left. Escape cannot take it back, and goes on to the window.
    bool actedAtOnce(QWidget* value)
    {
        const Entry* e = find(value);
        return ChoiceActed(value, e && e->changing);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The focus-out that left a cancelled entry is judged while it is delivered only: the
        // next event (a later focus-out may come at the same address) no longer is it.
        if (leaving && event != leaving)
            leaving = nullptr;
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
            if (QWidget* value = ValueWidgetOf(widget);
                value && (event->type() != QEvent::Wheel || WheelRule::takesTurn(value)))
                startChange(value);
            return false;
        case QEvent::InputMethod:
        case QEvent::Drop:
        case QEvent::ContextMenu:
            // Text an input method commits (a compose key, an on-screen keyboard) or a drop puts
            // in, and the context menu (opened by the keyboard too: the Menu key, Shift+F10),
            // whose Paste, Delete and Undo change the widget, with no key or press on it: a change
            // as typing is.
            if (QWidget* value = ValueWidgetOf(widget); value && PutsTextIn(event))
                startChange(value);
            return false;
        case QEvent::MouseButtonDblClick:
            if (QWidget* value = ValueWidgetOf(widget))
                forget(value);
            return false;
        case QEvent::ShortcutOverride:
            // Escape in a widget with an entry to put back is the widget's key, not a shortcut of
            // its window.
            if (putsBackOn(widget, static_cast<QKeyEvent*>(event)))
                event->accept();
            return false;
        case QEvent::KeyPress:
            return keyPress(widget, static_cast<QKeyEvent*>(event));
        case QEvent::FocusOut:
            focusOut(widget, event);
            return false;
        case QEvent::Show:
            // A window the program shows (opened, or shown again) starts with nothing kept.
            if (widget->isWindow() && !event->spontaneous())
                forgetWindow(widget);
            return false;
        default:
            return false;
        }
    }

    struct Entry {
        QPointer<QWidget> widget;
        Shown kept;              // what it held before the user's change
        bool changing = false;   // the user has started changing it
        bool cancelled = false;  // Escape put `kept` back, and marked it unchanged
    };

    Entry* find(const QWidget* widget)
    {
        for (Entry& e : entries_) {
            if (e.widget == widget)
                return &e;
        }
        return nullptr;
    }

    void forget(const QWidget* widget)
    {
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                      [widget](const Entry& e) { return !e.widget || e.widget == widget; }),
                       entries_.end());
    }

    void forgetWindow(const QWidget* window)
    {
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                      [window](const Entry& e) { return !e.widget || e.widget->window() == window; }),
                       entries_.end());
    }

    void startChange(QWidget* value)
    {
        Entry* e = find(value);
        if (!e) {
            forget(nullptr);  // entries of widgets gone
            entries_.push_back({value, ShownBy(value), true, false});
            return;
        }
        if (e->changing)
            return;
        // Marked unchanged by an earlier Escape: what it shows now is what a new Escape puts back
        // (the program may have shown another value since).
        const Shown now = ShownBy(value);
        if (!SameShown(value, now, e->kept)) {
            e->kept = now;
            e->cancelled = false;
        }
        e->changing = true;
    }

    static bool isEscape(const QKeyEvent* key)
    {
        return key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
    }

    // Escape on `widget` would put back what it held.
    bool putsBackOn(QWidget* widget, const QKeyEvent* key)
    {
        QWidget* value = isEscape(key) ? ValueWidgetOf(widget) : nullptr;
        const Entry* e = value && !KeepsOwnEscape(value) ? find(value) : nullptr;
        return e && e->changing && !SameShown(value, ShownBy(value), e->kept) && !actedAtOnce(value);
    }

    bool keyPress(QWidget* widget, const QKeyEvent* key)
    {
        QWidget* value = ValueWidgetOf(widget);
        if (!value)
            return false;
        if (!isEscape(key)) {
            if (StartsChange(key, value))
                startChange(value);
            return false;
        }
        if (KeepsOwnEscape(value) || actedAtOnce(value))
            return false;
        Entry* e = find(value);
        if (!e || !e->changing)
            return false;  // nothing to put back: Escape is the window's
        const bool changed = !SameShown(value, ShownBy(value), e->kept);
        e->changing = false;
        e->cancelled = true;
        const Shown kept = e->kept;
        const QPointer<QWidget> alive(value);
        if (changed)
            PutBack(value, kept);
        if (!alive)
            return true;
        if (Entry* again = find(value))
            again->kept = ShownBy(value);  // as shown now (a list box's text follows its entry)
        QEvent cancelled(EscapeRule::cancelledEvent());
        QCoreApplication::sendEvent(value, &cancelled);
        return changed;
    }

    void focusOut(QWidget* widget, const QEvent* event)
    {
        leaving = nullptr;
        QWidget* value = ValueWidgetOf(widget);
        if (!value || !LeavesField(event))
            return;
        Entry* e = find(value);
        const bool unchanged = e && e->cancelled && SameShown(value, ShownBy(value), e->kept);
        leaving = unchanged ? event : nullptr;
        if (unchanged)
            e->changing = false;  // stays marked while it shows what Escape put back
        else if (e)
            forget(value);
    }

    std::vector<Entry> entries_;
};

}  // namespace

void EscapeRule::install()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || installed())
        return;
    auto* filter = new EscapeFilter;
    filter->setParent(QCoreApplication::instance());  // gone with the application
    EscapeFilter::instance() = filter;
    // One of the application-wide rules (docs/application-wide-rules.md).
    QCoreApplication::instance()->installEventFilter(filter);
}

bool EscapeRule::installed()
{
    return !EscapeFilter::instance().isNull();
}

void EscapeRule::keepOwnEscape(QWidget* widget)
{
    if (widget)
        widget->setProperty(kOwnEscape, true);
}

void EscapeRule::choiceActsAtOnce(QWidget* list)
{
    if (list)
        list->setProperty(kActsAtOnce, true);
}

bool EscapeRule::keepsOwnEscape(QWidget* widget)
{
    const QPointer<EscapeFilter>& filter = EscapeFilter::instance();
    QWidget* value = widget ? ValueWidgetOf(widget) : nullptr;
    if (!value)
        return false;
    return KeepsOwnEscape(value) || (filter && filter->actedAtOnce(value));
}

QEvent::Type EscapeRule::heldEvent()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void EscapeRule::answerHeld(QEvent* question, bool held)
{
    if (question && question->type() == heldEvent()) {
        auto* q = static_cast<HeldQuestion*>(question);
        q->answered = true;
        q->held = q->held || held;
    }
}

bool EscapeRule::leavesCancelledEntry(const QEvent* focusOut)
{
    const QPointer<EscapeFilter>& filter = EscapeFilter::instance();
    return filter && focusOut && filter->leaving == focusOut;
}

QEvent::Type EscapeRule::cancelledEvent()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

}  // namespace vz
