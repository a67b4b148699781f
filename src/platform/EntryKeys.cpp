/*
 * Filters what a user types or pastes into a line edit and tells user changes from the program's
 * own. EntryCharacters sits on the edit as its validator, compares each proposed text with the one
 * last shown and passes just the inserted part through the rule. OnUserChange picks up that
 * validator when it connects, so FilterEntry has to be called first.
 */
#include "platform/EntryKeys.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace vz {

QWidget* KeyReceiver(QLineEdit* edit)
{
    // The lineEdit() test excludes a line edit that merely has a combo box as its parent.
    if (auto* box = qobject_cast<QComboBox*>(edit->parentWidget()); box && box->lineEdit() == edit)
        return box;
    return edit;
}

bool TypesCharacter(const QKeyEvent* key)
{
    const QString text = key->text();
    // The modifiers are compared whole, so Ctrl+Alt, which AltGr may report, still types; the
    // keypad flag is dropped so that Ctrl with a keypad key still counts as plain Ctrl.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    return !text.isEmpty() && text.at(0).category() != QChar::Other_Control && text.at(0) != QChar(0x7f)
           && mods != Qt::ControlModifier && mods != (Qt::ControlModifier | Qt::ShiftModifier);
}

bool IsEnterKey(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

EntryCharacters::EntryCharacters(QLineEdit* edit, TextRule keep)
    : QValidator(edit)
    , edit_(edit)
    , keep_(std::move(keep))
    , shown_(edit->text())
{
    // The text before a change is the one the edit last showed.
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { shown_ = text; });
}

QValidator::State EntryCharacters::validate(QString& input, int& pos) const
{
    if (input == shown_)
        return Acceptable;
    // Without a programText_ callback, an edit with no undo step is taken to be receiving program
    // text, which is not filtered.
    const bool program = programText_ ? programText_() : !edit_->isUndoAvailable();
    if (program)
        return Acceptable;
    if (edit_->isReadOnly()) {
        input = shown_;
        pos = int(std::min<qsizetype>(pos, input.size()));
        return Acceptable;
    }
    // What the change put in lies between the text kept in front and the text kept behind.
    const qsizetype common = std::min(input.size(), shown_.size());
    qsizetype front = 0;
    while (front < common && input.at(front) == shown_.at(front))
        ++front;
    // Stopping at common - front keeps the two kept parts from overlapping: "11" becoming "111"
    // gives front 2, back 0 and the entered text "1".
    qsizetype back = 0;
    while (back < common - front && input.at(input.size() - 1 - back) == shown_.at(shown_.size() - 1 - back))
        ++back;
    const QString entered = input.mid(front, input.size() - front - back);
    // A pure deletion puts nothing in, so there is nothing to filter.
    if (entered.isEmpty())
        return Acceptable;
    const QString kept = keep_(entered);
    if (kept != entered) {
        // With "120" shown and "12x0" proposed, front is 2, back is 1 and "x" was entered; a
        // digits-only rule keeps nothing, so the text returns to "120" with the cursor at 2.
        input = input.left(front) + kept + input.right(back);
        pos = int(front + kept.size());
    }
    return Acceptable;
}

EntryCharacters* FilterEntry(QLineEdit* edit, EntryCharacters::TextRule keep)
{
    auto* check = new EntryCharacters(edit, std::move(keep));
    edit->setValidator(check);
    return check;
}

void OnUserChange(QLineEdit* edit, QObject* context, std::function<void()> changed)
{
    const auto* check = dynamic_cast<const EntryCharacters*>(edit->validator());
    QObject::connect(edit, &QLineEdit::textEdited, context, [check, changed = std::move(changed)](const QString& text) {
        // Qt emits textEdited before textChanged, so shownText() is still the former text here; an
        // entry filtered away entirely is therefore not reported. Without an EntryCharacters
        // validator every edit is.
        if (!check || text != check->shownText())
            changed();
    });
}

}  // namespace vz
