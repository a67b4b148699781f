#include "screens/quickstart_output/QuickScreenWindow.h"

#include "core/EntryFilters.h"
#include "platform/LeaveCheck.h"
#include "screens/common/RowWidgets.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScopedValueRollback>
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

bool QuickScreenWindow::eventFilter(QObject* watched, QEvent* e)
{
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
        if (!box->isNumericRow()) {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                SendKeysSafe(QStringLiteral("{TAB}"), false);
                return true;
            }
            return false;
        }
        return rowKeyPress(r, key, [this, r] { rowEdited(r); });
    }
    case QEvent::MouseButtonPress:
        return rowMousePress(r, static_cast<QMouseEvent*>(e));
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

int QuickScreenWindow::rowOfWidget(const QObject* object) const
{
    for (int r = 0; r < rowCount(); ++r) {
        if (IsRowWidget(valueBox(r), object))
            return r;
    }
    return -1;
}

}  // namespace vz
