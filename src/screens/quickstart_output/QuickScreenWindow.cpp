#include "screens/quickstart_output/QuickScreenWindow.h"

#include "core/EntryFilters.h"
#include "platform/input/LeaveCheck.h"
#include "rows/RowWidgets.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QStyleHints>
#include <QTimer>

namespace vz {

QuickScreenWindow::QuickScreenWindow(const Setup& setup, QWidget* parent)
    : ParameterScreenWidget(setup, parent)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9.75);
    font.setBold(true);
    for (int r = 0; r < setup.rowCount; ++r) {
        QLabel* lab = labelWidget(r);
        lab->setFont(font);
        lab->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lab->setStyleSheet(QStringLiteral("QLabel { color: #404000; background-color: #C0C0C0; }"));
    }
}

void QuickScreenWindow::activate()
{
    if (activating_)
        return;
    if (ParamButton* read = cmdFunction(0); read && !read->Enabled()) {
        // A read or write runs: the activation follows when it has ended.
        if (!activatePending_) {
            activatePending_ = true;
            QTimer::singleShot(50, this, [this] {
                activatePending_ = false;
                activate();
            });
        }
        return;
    }
    // The activation can wait for the instrument: the window stays until it has finished.
    ScreenInUse use(*this);
    QScopedValueRollback<bool> guard(activating_, true);
    runActivation();
}

void QuickScreenWindow::openerActivate()
{
    activatedByOpener_ = !isActiveWindow();
    activate();
}

bool QuickScreenWindow::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate) {
        // The activation event of a window whose opener has just run the activation itself
        // adds nothing.
        if (activatedByOpener_)
            activatedByOpener_ = false;
        else
            QTimer::singleShot(0, this, [this] { activate(); });
    }
    return ParameterScreenWidget::event(e);
}

bool QuickScreenWindow::listSecondPress(int row, QEvent* e)
{
    if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonDblClick)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(e);
    if (mouse->button() != Qt::LeftButton || row != listPress_.row
        || mouse->timestamp() - listPress_.at >= quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval()))
        return false;
    QComboBox* list = valueBox(row);
    // A double click only where Qt takes one: at the place of the first press, within the
    // double-click distance (on the screen), and on the entry that place shows, the one the
    // list opened on (or beside the list, where the row is). Any other press (a quick pick of
    // another entry) is the list's own: it chooses that entry, and the row writes it as any
    // choice.
    const int distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
    const QPointF moved = mouse->globalPosition() - listPress_.where;
    bool doubleClick = qAbs(moved.x()) <= distance && qAbs(moved.y()) <= distance;
    if (doubleClick && list && list->view()) {
        QAbstractItemView* view = list->view();
        const auto entryAt = [view](const QPointF& global) {
            const QPoint at = view->viewport()->mapFromGlobal(global.toPoint());
            return view->viewport()->rect().contains(at) ? view->indexAt(at).row() : -1;
        };
        doubleClick = entryAt(mouse->globalPosition()) == entryAt(listPress_.where);
    }
    listPress_.row = -1;
    if (!doubleClick)
        return false;
    if (list)
        list->hidePopup();
    // The action may wait for the unit: it runs once the list has closed.
    QTimer::singleShot(0, this, [this, row] { rowReRead(row); });
    return true;
}

bool QuickScreenWindow::eventFilter(QObject* watched, QEvent* e)
{
    if (const int listRow = rowOfList(watched); listRow >= 0)
        return listSecondPress(listRow, e) || ParameterScreenWidget::eventFilter(watched, e);
    const int r = rowOfWidget(watched);
    if (r < 0)
        return ParameterScreenWidget::eventFilter(watched, e);
    ParamComboBox* box = cboParameter(r);
    if (rowInput(r, e))
        return true;
    switch (e->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            return false;
        // F5 does what a double click does: the row is read again (or its window opened).
        if (key->key() == Qt::Key_F5 && key->modifiers() == Qt::NoModifier) {
            rowReRead(r);
            return true;
        }
        if (!box->isNumericRow()) {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                SendKeysSafe(QStringLiteral("{TAB}"), false);
                return true;
            }
            return false;
        }
        return rowKeyPress(r, key, [this, r] { rowEdited(r); });
    }
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(e);
        // A press that opens the row's list: a second press within the double-click time at the
        // same place lands in the list, which hands it back as the row's double click.
        if (QComboBox* list = valueBox(r); list && mouse->button() == Qt::LeftButton && !list->lineEdit()) {
            listPress_ = {r, mouse->timestamp(), mouse->globalPosition()};
            list->view()->window()->installEventFilter(this);
            list->view()->viewport()->installEventFilter(this);
        }
        return rowMousePress(r, mouse);
    }
    case QEvent::FocusOut:
        if (leavesRow(watched, r, e))
            leaveCheck().post([this, r] { return rowLeft(r); });
        return false;
    case QEvent::MouseButtonDblClick:
        rowDoubleClick(r, static_cast<QMouseEvent*>(e), [this, r] { rowReRead(r); });
        return true;
    default:
        return false;
    }
}

int QuickScreenWindow::rowOfList(const QObject* object) const
{
    for (int r = 0; r < rowCount(); ++r) {
        const QComboBox* box = valueBox(r);
        if (box && box->view() && (object == box->view()->window() || object == box->view()->viewport()))
            return r;
    }
    return -1;
}

int QuickScreenWindow::rowOfWidget(const QObject* object) const
{
    for (int r = 0; r < rowCount(); ++r) {
        if (IsRowWidget(valueBox(r), object))
            return r;
    }
    return -1;
}

}  // namespace vz
