#pragma once

// What the window tests do as user actions: type a value into a box, and let the work run.

#include "SettleWindows.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QLineEdit>
#include <QString>
#include <QClipboard>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <functional>

namespace vz::test {

// Picks the entry `text` of a list box with the mouse: a click on the box opens its list, a
// click on the entry picks it. The list ignores a release that follows its opening within the
// double-click time (that release belongs to the click that opened it), so the second click
// comes later, as a person's does. The focus stays in the box, as it does for a person.
inline bool chooseWithMouse(QComboBox* box, const QString& text)
{
    const int entry = box->findText(text);
    if (entry < 0)
        return false;
    // A list opens from anywhere on its box; a box one can type into, from its arrow.
    QPoint opener = box->rect().center();
    if (box->isEditable()) {
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = true;
        opener = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, box).center();
    }
    QTest::mouseClick(box, Qt::LeftButton, {}, opener);
    QAbstractItemView* list = box->view();
    if (!QTest::qWaitFor([list] { return list->isVisible(); }, 2000))
        return false;
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    // The entry's row, in the middle of the list's visible width.
    const QRect row = list->visualRect(list->model()->index(entry, box->modelColumn()));
    const QPoint at(list->viewport()->width() / 2, row.center().y());
    QTest::mouseMove(list->viewport(), at);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    settleWindows();
    return box->currentText() == text && !list->isVisible();
}

// A value box that looks like a list to the user: no text field, its drop button drawn.
inline bool showsAsList(QComboBox* box)
{
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    option.subControls = QStyle::SC_All;
    const QRect arrow = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, box);
    return !box->isEditable() && arrow.width() > 0;
}

// One click in the middle of a list box that does not have the focus: its list opens, and
// closes again with Escape. True when the list was seen open.
inline bool firstClickOpensList(QComboBox* box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    QAbstractItemView* list = box->view();
    const bool opened = QTest::qWaitFor([list] { return list->isVisible(); }, 1000);
    if (opened && QApplication::focusWidget())
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settleWindows();
    return opened;
}

// A click on a list box, as a person gives it the focus: its list opens and closes again with
// Escape, and the box's window is active again, as the window system leaves it when a list
// closes (the offscreen platform leaves no window active). True when the box has the focus.
inline bool clickListBox(QComboBox* box)
{
    if (!firstClickOpensList(box))
        return false;
    QWidget* window = box->window();
    if (!window->isActiveWindow()) {
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window);
        settleWindows();
    }
    return QApplication::focusWidget() == box;
}

// A key pressed and released on the widget that has the focus, as a keyboard sends it.
inline void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (QWidget* focus = QApplication::focusWidget())
        QTest::keyClick(focus, key, modifiers);
}

// Characters typed on the widget that has the focus, as a keyboard sends them.
inline void typeKeys(const QString& text)
{
    if (QWidget* focus = QApplication::focusWidget())
        QTest::keyClicks(focus, text);
}

// Wheel notches turned with the pointer resting on the middle of `widget` (negative: towards
// the user, down a list). The window system sends the turn to the widget under the pointer as a
// spontaneous event, which Qt hands on to the widgets behind while none takes it (QTest has no
// wheel of its own). False when `widget` is not under the pointer (out of sight).
inline bool turnWheel(QWidget* widget, int notches = -1)
{
    QWidget* window = widget->window();
    const QPoint inWindow = widget->mapTo(window, widget->rect().center());
    QWidget* under = window->childAt(inWindow);
    if (!under)
        under = window;
    const QPoint local = under->mapFrom(window, inWindow);
    QWheelEvent wheel(QPointF(local), QPointF(under->mapToGlobal(local)), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // As QTest sends keys: through the application's notify, which sendEvent would mark as the
    // program's own event (one Qt hands to no other widget).
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::instance()->notify(under, &wheel);
    settleWindows();
    return under == widget || widget->isAncestorOf(under);
}

// One wheel notch over a list box towards another entry: down the list, or up from its last
// entry. False when `box` is not under the pointer.
inline bool turnWheelToAnotherEntry(QComboBox* box)
{
    return turnWheel(box, box->currentIndex() + 1 < box->count() ? -1 : 1);
}

// `text` pasted over the whole text of the focused widget: Ctrl+A and Ctrl+V as a keyboard
// sends them, with `text` on the clipboard.
inline void pasteOverFocused(const QString& text)
{
    QApplication::clipboard()->setText(text);
    pressKey(Qt::Key_A, Qt::ControlModifier);
    pressKey(Qt::Key_V, Qt::ControlModifier);
}

// Ctrl+A on the focused widget as a keyboard sends it: with its control character as the key's
// text, which a box that takes digits only lets through as it lets any control key.
inline void selectAllAsKeyboard()
{
    if (QWidget* focus = QApplication::focusWidget())
        QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_A, QString(QChar(0x01)), Qt::ControlModifier);
}

// `text` pasted over the whole text of the focused widget, Ctrl+A and Ctrl+V with their control
// characters as a keyboard sends them: a paste reaches a box whose key filter takes digits only.
inline void pasteAsKeyboard(const QString& text)
{
    QApplication::clipboard()->setText(text);
    selectAllAsKeyboard();
    if (QWidget* focus = QApplication::focusWidget())
        QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
}

// A click in the middle of a box: it takes the focus as a person's click gives it (an editable
// combo box takes it itself, its line edit handing it on).
inline void clickInto(QWidget* box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    settleWindows();
}

// Tab pressed onto `widget`, as a person moves to it with the keyboard: the focus is put in the
// control before it in the tab order, and Tab is pressed there. True when `widget` then has the
// focus.
inline bool tabInto(QWidget* widget)
{
    QWidget* before = widget->previousInFocusChain();
    while (before != widget
           && (!(before->focusPolicy() & Qt::TabFocus) || !before->isVisible() || !before->isEnabled()
               || before->focusProxy() || widget->isAncestorOf(before)))
        before = before->previousInFocusChain();
    before->setFocus(Qt::OtherFocusReason);
    settleWindows();
    pressKey(Qt::Key_Tab);
    settleWindows();
    QWidget* focus = QApplication::focusWidget();
    return focus && (focus == widget || widget->isAncestorOf(focus));
}

// Types `text` over what the box holds, presses Enter and lets the work run: a click gives the
// box the focus, and Ctrl+A, the characters and Enter go to the widget that then has the focus,
// as a keyboard's do (an editable list box takes them itself and hands them to its line).
inline void enterText(QWidget* box, const QString& text)
{
    clickInto(box);
    pressKey(Qt::Key_A, Qt::ControlModifier);
    typeKeys(text);
    pressKey(Qt::Key_Return);
    settleWindows();
}

// Runs `work` in the modal window of type W once it is up, while `start` opens it (a modal
// window's own event loop holds `start` until it closes); a window `work` left open is closed.
// False when no such window came up.
template <typename W>
bool inModal(const std::function<void()>& start, const std::function<void(W&)>& work)
{
    bool ran = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
        if (!w || ran)
            return;
        poll.stop();
        ran = true;
        settleWindows();
        work(*w);
        if (w->isVisible())
            w->close();
    });
    poll.start();
    start();
    settleWindows();
    return ran;
}

// The ways a person leaves a row: Tab or Enter on the focused widget, or a click on a button
// of the window.
enum class LeaveBy { Tab, Enter, Click };

inline void leaveRow(LeaveBy how, QWidget* button)
{
    if (how == LeaveBy::Tab)
        pressKey(Qt::Key_Tab);
    else if (how == LeaveBy::Enter)
        pressKey(Qt::Key_Return);
    else
        QTest::mouseClick(button, Qt::LeftButton);
}

// Whether `w` lies whole inside every widget it is in, up to its window: the user sees it.
inline bool InSight(const QWidget* w)
{
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (!p->rect().contains(QRect(w->mapTo(p, QPoint(0, 0)), w->size())))
            return false;
        if (p->isWindow())
            break;
    }
    return true;
}

}  // namespace vz::test
