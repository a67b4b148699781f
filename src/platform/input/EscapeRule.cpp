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
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace vz {

namespace {

constexpr char kOwnEscape[] = "vzOwnEscape";
constexpr char kCheckedOnLeaving[] = "vzCheckedOnLeaving";  // its window asked LeaveCheck about leaving it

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

// A list (no line to type into) whose choice the program takes as it is made: a receiver of its
// choice (activated, or its entry or text changed).
bool TakesChoiceAtOnce(const QWidget* widget)
{
    const auto* box = qobject_cast<const QComboBox*>(widget);
    if (!box || box->isEditable())
        return false;
    // Whether a signal of any object has a receiver (QObject asks it of its own signals only).
    struct Connections : QObject {
        static bool has(const QObject* object, const QMetaMethod& signal)
        {
            return (object->*(&Connections::isSignalConnected))(signal);
        }
    };
    static const QMetaMethod choice[] = {
        QMetaMethod::fromSignal(&QComboBox::activated),
        QMetaMethod::fromSignal(&QComboBox::textActivated),
        QMetaMethod::fromSignal(&QComboBox::currentIndexChanged),
        QMetaMethod::fromSignal(&QComboBox::currentTextChanged),
    };
    return std::any_of(std::begin(choice), std::end(choice),
                       [box](const QMetaMethod& signal) { return Connections::has(box, signal); });
}

// The question heldEvent, with the window's answer.
struct HeldQuestion : QEvent {
    HeldQuestion() : QEvent(EscapeRule::heldEvent()) {}
    bool answered = false;
    bool held = false;
};

// The rule's question whether a window checks a widget when it is left: a focus-out for the
// widget's own list (which leaves no field) handed to the widget alone.
struct LeaveQuestion {
    const QEvent* event = nullptr;
    QPointer<QWidget> widget;
    bool reachedWidget = false;  // the application's filters have had it; the widget's own have it now
    bool asked = false;          // a filter of the widget's own asked LeaveCheck about it
};

LeaveQuestion& Question()
{
    static LeaveQuestion question;
    return question;
}

// Installed on the widget last while the question is handed to it, so its filters' turn starts here
// (the application's filters, which ask about every focus-out of their window, come before).
class WidgetsTurn final : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event == Question().event)
            Question().reachedWidget = true;
        return false;
    }
};

// Whether a window holds the user's change of `value` to check when it is left. A window that
// keeps marks of the user's changes answers the question (heldEvent): it holds one, or, while the
// user has not changed the widget, it would hold the change. Where no window answers, a window
// whose filter on the widget asks LeaveCheck about leaving it checks it then: the widget is handed
// a focus-out for its own list (LeaveCheck::leavesField says it leaves nothing), and the rule notes
// whether a filter of the widget asked about it.
bool ChangeHeld(QWidget* value, bool changing)
{
    HeldQuestion heldQuestion;
    QCoreApplication::sendEvent(value, &heldQuestion);
    if (heldQuestion.answered)
        return heldQuestion.held || !changing;
    if (value->property(kCheckedOnLeaving).toBool())
        return true;
    QFocusEvent leave(QEvent::FocusOut, Qt::PopupFocusReason);
    const LeaveQuestion before = Question();
    Question() = LeaveQuestion{&leave, value, false, false};
    {
        WidgetsTurn turn;
        value->installEventFilter(&turn);
        QCoreApplication::sendEvent(value, &leave);
    }
    const bool asked = Question().asked;
    Question() = before;
    if (asked)
        value->setProperty(kCheckedOnLeaving, true);
    return asked;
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

class Filter final : public QObject {
public:
    static QPointer<Filter>& instance()
    {
        static QPointer<Filter> filter;
        return filter;
    }

    const QEvent* leaving = nullptr;  // the focus-out being delivered that leaves a cancelled entry

    // A list whose choice has acted already: the program took it at once, and no window holds it
    // to check when the list is left. Escape cannot take it back, and goes on to the window.
    bool actedAtOnce(QWidget* value)
    {
        if (!TakesChoiceAtOnce(value))
            return false;
        const Entry* e = find(value);
        return !ChangeHeld(value, e && e->changing);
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
            if (event != Question().event)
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
    auto* filter = new Filter;
    filter->setParent(QCoreApplication::instance());  // gone with the application
    Filter::instance() = filter;
    QCoreApplication::instance()->installEventFilter(filter);
}

bool EscapeRule::installed()
{
    return !Filter::instance().isNull();
}

void EscapeRule::keepOwnEscape(QWidget* widget)
{
    if (widget)
        widget->setProperty(kOwnEscape, true);
}

bool EscapeRule::keepsOwnEscape(QWidget* widget)
{
    const QPointer<Filter>& filter = Filter::instance();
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
    const QPointer<Filter>& filter = Filter::instance();
    if (focusOut && focusOut == Question().event) {
        // The rule's own question (ChangeHeld): a filter of the widget asked; nothing to check.
        if (Question().reachedWidget)
            Question().asked = true;
        return true;
    }
    return filter && focusOut && filter->leaving == focusOut;
}

QEvent::Type EscapeRule::cancelledEvent()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

}  // namespace vz
