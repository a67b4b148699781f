#include "platform/input/RowInput.h"

#include "platform/input/EntryKeys.h"
#include "platform/input/EscapeRule.h"
#include "platform/input/UserFocus.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>

namespace vz {

namespace {

// A key that leaves the row: the window's.
bool LeavesRow(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || IsEnterKey(key);
}

// A key that only reads a typed row's text: it acts on a locked row as in a read-only field.
bool ReadsText(const QKeyEvent* key)
{
    return key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll) || key->key() == Qt::Key_Left
           || key->key() == Qt::Key_Right || key->key() == Qt::Key_Home || key->key() == Qt::Key_End;
}

}  // namespace

bool RowInput::hasUserFocus(const QComboBox* box)
{
    return UserFocus::has(box);
}

bool RowInput::filter(const Row& row, QEvent* event)
{
    if (!row.box)
        return false;
    const bool list = row.box->lineEdit() == nullptr;
    if (event->type() == EscapeRule::cancelledEvent()) {
        if (row.entryCancelled)
            row.entryCancelled();
        return true;
    }
    if (event->type() == EscapeRule::heldEvent()) {
        EscapeRule::answerHeld(event, !row.changeHeld || row.changeHeld());
        return true;
    }
    switch (event->type()) {
    case QEvent::Wheel:
        // A turn that reaches a row is aimed at it (WheelRule lets no other through). A locked
        // row takes it, as such a row does, and says why it chooses nothing.
        if (!row.locked)
            return false;
        tellWhyLocked(row);
        event->accept();
        return true;
    case QEvent::MouseButtonPress:
        // A press gives a locked list row the focus (its entry can be copied) but opens no list;
        // it would have opened one, so it says why.
        if (!row.locked || !list)
            return false;
        tellWhyLocked(row);
        return true;
    case QEvent::KeyPress:
        return keyPress(row, static_cast<const QKeyEvent*>(event));
    default:
        return false;
    }
}

void RowInput::tellWhyLocked(const Row& row)
{
    if (row.tellWhyLocked)
        row.tellWhyLocked();
}

bool RowInput::keyPress(const Row& row, const QKeyEvent* key)
{
    if (LeavesRow(key))
        return false;
    const bool list = row.box->lineEdit() == nullptr;
    if (list && key->matches(QKeySequence::Copy)) {
        QGuiApplication::clipboard()->setText(row.box->currentText());
        return true;
    }
    if (row.locked) {
        const bool reads = !list && ReadsText(key);
        const KeyEdit edit = KeyEditOf(key, row.box);
        if (edit.changesText || edit.opensList || (edit.choosesEntry && !reads))
            tellWhyLocked(row);
        return !reads;
    }
    // A list row: the choosing keys act; a typed character chooses nothing.
    return list && TypesCharacter(key);
}

}  // namespace vz
