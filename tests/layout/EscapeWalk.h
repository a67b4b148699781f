#pragma once

// Escape over every entry of every window of the program shown: in each box the user can change
// (a line edit, a list box or one typed into, a spin or date box), a click gives it the focus, the
// user types over it or chooses another entry, presses Escape, and leaves it: by Tab, and again
// after a second change and Escape by a click on another box of the window. Escape puts back what
// the box showed, and leaving it writes nothing to the unit.

#include "WheelWalk.h"
#include "WindowInput.h"

#include "platform/input/EscapeRule.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>

namespace vz::test {

struct EscapeWalkCount {
    int widgets = 0;    // boxes changed and cancelled
    int unchanged = 0;  // boxes that took no change (a filter dropped it, a list of one entry)
    int atOnce = 0;     // lists whose choice acted at once
};

// A box whose value the user changes by typing or choosing: a line edit of its own (not the
// line edit of a list or spin box, which is part of that box), a list box, a spin or date box.
inline bool IsEntryWidget(const QWidget* w)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
        const QWidget* parent = edit->parentWidget();
        return !edit->isReadOnly() && !qobject_cast<const QComboBox*>(parent)
               && !qobject_cast<const QAbstractSpinBox*>(parent);
    }
    if (qobject_cast<const QComboBox*>(w))
        return true;
    const auto* spin = qobject_cast<const QAbstractSpinBox*>(w);
    return spin && !spin->isReadOnly();
}

// A box whose Escape is its own or its window's (EscapeRule::keepsOwnEscape): the Options dialog
// and the bit editors, and a list whose choice acts at once (the toolbar's device-ID list, the
// flow table's, the vessel windows' and the probe logger's unit and scale lists, the diagnostics
// window's lists, a rate preset): marked by their windows (EscapeRule::choiceActsAtOnce) or
// answered for by them, not named here.
inline bool ChoiceActsAtOnce(QWidget* w)
{
    return EscapeRule::keepsOwnEscape(w);
}

// What such a box shows (a box typed into: its text).
inline QString EntryValueOf(const QWidget* w)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(w))
        return edit->text();
    if (const auto* box = qobject_cast<const QComboBox*>(w); box && box->isEditable())
        return box->currentText();
    return WheelValueOf(w);
}

// The user gives `w` the focus with a click and changes it: another entry of a list chosen with
// the arrow keys, a spin box stepped, text typed over a box's whole text. False when nothing took.
// `focused` runs once the click has given the focus, before the change.
inline bool ChangeEntry(QWidget* w, const std::function<void()>& focused = {})
{
    const QString before = EntryValueOf(w);
    QWidget* window = w->window();
    if (!window->isActiveWindow()) {
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window);
        settleWindows();
    }
    auto* box = qobject_cast<QComboBox*>(w);
    if (box && !box->isEditable()) {
        if (box->count() < 2 || !clickListBox(box))
            return false;
        if (focused)
            focused();
        pressKey(box->currentIndex() + 1 < box->count() ? Qt::Key_Down : Qt::Key_Up);
        settleWindows();
        return EntryValueOf(w) != before;
    }
    clickInto(box ? static_cast<QWidget*>(box->lineEdit()) : w);
    if (!w || QApplication::focusWidget() == nullptr || !(QApplication::focusWidget() == w || w->isAncestorOf(QApplication::focusWidget())))
        return false;
    if (focused)
        focused();
    if (qobject_cast<QAbstractSpinBox*>(w)) {
        pressKey(Qt::Key_Up);
        if (EntryValueOf(w) == before)
            pressKey(Qt::Key_Down);
    } else {
        for (const char* text : {"9", "1", "a"}) {
            selectAllAsKeyboard();
            typeKeys(QString::fromLatin1(text));
            settleWindows();
            if (EntryValueOf(w) != before)
                break;
        }
    }
    settleWindows();
    return EntryValueOf(w) != before;
}

// Another box of the window that a click gives the focus without opening a list, else any other
// entry box; null when the window has none.
inline QWidget* AnotherBoxOf(QWidget* w)
{
    QWidget* list = nullptr;
    for (QWidget* other : w->window()->findChildren<QWidget*>()) {
        if (other == w || !IsEntryWidget(other) || ChoiceActsAtOnce(other) || !other->isVisible() || !other->isEnabled()
            || other->window() != w->window())
            continue;
        if (!qobject_cast<QComboBox*>(other))
            return other;
        if (!list)
            list = other;
    }
    return list;
}

// Every entry box of every shown window changed, cancelled with Escape and left; `step` names the
// moment, `letWorkEnd` lets what a leave starts end.
inline EscapeWalkCount EscapeEveryEntry(const char* step, const sim::RequestLog& log,
                                        const std::function<void()>& letWorkEnd)
{
    EscapeWalkCount count;
    for (QWidget* top : WheelWalkWindows()) {
        const QPointer<QWidget> window(top);
        std::vector<QPointer<QWidget>> boxes;
        for (QWidget* w : top->findChildren<QWidget*>()) {
            if (IsEntryWidget(w) && !ChoiceActsAtOnce(w) && w->isVisible() && w->isEnabled() && w->window() == top)
                boxes.emplace_back(w);
        }
        for (const QPointer<QWidget>& w : boxes) {
            if (!window || !window->isVisible())
                break;  // what the box's change did closed it: its failure is seen on that box
            if (!w || !w->isVisible() || !w->isEnabled())
                continue;
            for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
                if (auto* area = qobject_cast<QScrollArea*>(p))
                    area->ensureWidgetVisible(w);
            }
            settleWindows();
            const QString name = QStringLiteral("%1: %2 %3 (%4)")
                                     .arg(QString::fromLatin1(step), window->windowTitle(),
                                          w->objectName().isEmpty() ? QStringLiteral("<unnamed>") : w->objectName(),
                                          QString::fromLatin1(w->metaObject()->className()));
            const QString before = EntryValueOf(w);
            // Left by Tab, then by a click on another box of the window.
            for (const bool byClick : {false, true}) {
                if (!w || !window || !window->isVisible())
                    break;
                QWidget* other = byClick ? AnotherBoxOf(w) : nullptr;
                if (byClick && !other)
                    break;
                // Writes are counted from the change (once the click has given the box the
                // focus): a change that writes at once is a write too.
                qsizetype logged = log.entries().size();
                if (!ChangeEntry(w, [&] {
                        letWorkEnd();
                        logged = log.entries().size();
                    })) {
                    if (!byClick)
                        ++count.unchanged;
                    pressKey(Qt::Key_Tab);
                    letWorkEnd();
                    break;
                }
                letWorkEnd();
                if (w && ChoiceActsAtOnce(w)) {
                    // A list whose choice acted at once (a rate preset written as it is chosen):
                    // Escape leaves the entry in force shown.
                    const QString chosen = EntryValueOf(w);
                    pressKey(Qt::Key_Escape);
                    settleWindows();
                    if (w && window && window->isVisible()) {
                        EXPECT_EQ(EntryValueOf(w), chosen) << name.toStdString() << ": Escape showed an entry not in force";
                    }
                    ++count.atOnce;
                    break;
                }
                if (!byClick)
                    ++count.widgets;
                pressKey(Qt::Key_Escape);
                settleWindows();
                if (!w || !window || !window->isVisible()) {
                    // The window's own Escape closed it without taking anything.
                    for (qsizetype i = logged; i < log.entries().size(); ++i) {
                        if (IsWriteRequest(log.entries().at(i)))
                            ADD_FAILURE() << name.toStdString() << ": closed by Escape, it wrote "
                                          << log.entries().at(i).toString().toStdString();
                    }
                    break;
                }
                const QString shown = EntryValueOf(w);
                EXPECT_EQ(shown, before) << name.toStdString() << ": Escape did not put back what it showed";
                if (byClick) {
                    clickInto(other);
                    // A list that the click opened closes again.
                    if (auto* list = qobject_cast<QComboBox*>(other); list && list->view()->isVisible())
                        pressKey(Qt::Key_Escape);
                } else {
                    pressKey(Qt::Key_Tab);
                }
                letWorkEnd();
                for (qsizetype i = logged; i < log.entries().size(); ++i) {
                    if (IsWriteRequest(log.entries().at(i)))
                        ADD_FAILURE() << name.toStdString() << ": left by " << (byClick ? "a click" : "Tab")
                                      << " after Escape, it wrote " << log.entries().at(i).toString().toStdString();
                }
                if (w && shown == before) {
                    EXPECT_EQ(EntryValueOf(w), before) << name.toStdString() << ": leaving it changed what it showed";
                }
                if (shown != before)
                    break;  // one failure for the box is enough
            }
        }
    }
    return count;
}

// The walk as the window opened, and after a click on its "Read All" (where it shows one) and the
// read; the window is the one titled `title` (empty: the main window).
inline void EscapeEveryEntryAndRecord(const char* name, const char* title, const sim::RequestLog& log)
{
    const auto letWorkEnd = [] {
        settleWindows();
        for (int i = 0; i < 200 && IsExchangeBusy(); ++i)
            QTest::qWait(10);
        settleWindows();
    };
    EscapeWalkCount total = EscapeEveryEntry("as opened", log, letWorkEnd);
    if (QPushButton* read = ReadAllButton(QString::fromLatin1(title))) {
        read->window()->activateWindow();
        QTest::mouseClick(read, Qt::LeftButton);
        letWorkEnd();
        const EscapeWalkCount c = EscapeEveryEntry("after Read All", log, letWorkEnd);
        total.widgets += c.widgets;
        total.unchanged += c.unchanged;
        total.atOnce += c.atOnce;
    }
    ::testing::Test::RecordProperty("boxes_cancelled", total.widgets);
    std::cout << "[ escape   ] " << name << ": " << total.widgets << " boxes changed and cancelled, "
              << total.unchanged << " took no change, " << total.atOnce << " lists acted at once" << std::endl;
    EXPECT_GT(total.widgets + total.unchanged, 0) << name << ": no box to change";
}

}  // namespace vz::test
