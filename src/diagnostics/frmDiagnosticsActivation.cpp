// The diagnostics window among the program's windows: its activation and deactivation as the
// focus moves between windows, closing (at once, or once its tick or a parameter routine has
// ended), and the key filter of its value boxes.

#include "diagnostics/frmDiagnostics.h"
#include "diagnostics/frmDiagnosticsParts.h"

#include "core/ShellState.h"
#include "core/NumberFormat.h"
#include "core/Status.h"
#include "diagnostics/ModeLayout.h"
#include "diagnostics/PlotCanvas.h"
#include "platform/windows/HeldWindow.h"
#include "platform/windows/Colours.h"
#include "platform/input/EntryKeys.h"
#include "platform/input/RowInput.h"
#include "rows/RowWidgets.h"
#include "screens/common/ParameterScreenWidget.h"
#include "screens/setup/SetupLogic.h"
#include "shell/LaterServices.h"
#include "shell/Twips.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QWindow>

namespace vz::diag {

using namespace window;

bool IsPromptWindow(const QWidget* top)
{
    return qobject_cast<const QMessageBox*>(top) || qobject_cast<const QInputDialog*>(top)
        || qobject_cast<const QFileDialog*>(top) || qobject_cast<const QProgressDialog*>(top);
}

void frmDiagnostics::closeWindow()
{
    close();
}

void frmDiagnostics::activateNow()
{
    if (!logic_->isActivated() && !logic_->isUnloaded())
        logic_->Form_Activate();
}

void frmDiagnostics::deactivateNow()
{
    logic_->Form_Deactivate();
}

void frmDiagnostics::focusWindowChanged(QWindow* window)
{
    // Another program: nothing.
    if (!window || logic_->isUnloaded())
        return;
    QWidget* top = nullptr;
    for (QWidget* candidate : QApplication::topLevelWidgets()) {
        if (candidate->windowHandle() == window) {
            top = candidate;
            break;
        }
    }
    if (!top)
        return;
    if (top == this) {
        activateNow();
        return;
    }
    const Qt::WindowType type = top->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || isAncestorOf(top)
        || IsPromptWindow(top))
        return;
    if (logic_->isActivated())
        QMetaObject::invokeMethod(this, [this] { deactivateNow(); }, Qt::QueuedConnection);
}

bool frmDiagnostics::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate && isVisible())
        activateNow();
    else if (e->type() == QEvent::WindowStateChange && isVisible())
        logic_->windowMinimised(isMinimized());
    return QWidget::event(e);
}

void frmDiagnostics::closeEvent(QCloseEvent* e)
{
    // The window goes from sight at the click: its unload lets events run, and another window's
    // work started then (a read waiting for the unit) may keep the unload from returning for as
    // long as that wait lasts. Until it returns the window system's further closes are ignored.
    hide();
    if (!logic_->isUnloaded())
        logic_->Form_Unload();
    SetClosing(this, true);  // unloaded: never shown again
    if (useCount_ > 0) {
        // The tick or a read on the rows is waiting: hidden now, gone when it has ended.
        e->ignore();
        hide();
        closePending_ = true;
        return;
    }
    e->accept();
    deleteLater();
}

bool frmDiagnostics::eventFilter(QObject* watched, QEvent* e)
{
    // A slot's value box while the access level locks it: it takes no entry, and an input that
    // would change it says which level unlocks it, as a locked row does.
    if (logic_ && logic_->controls().valueBoxesLocked) {
        const DiagControls& c = logic_->controls();
        for (int k = 0; k < 3; ++k) {
            QComboBox* box = valueBox(kFirstValueBox + k);
            if (!IsRowWidget(box, watched))
                continue;
            const RowInput::Row row{box, true, [text = c.valueBoxesLockedText] { SetStatusPanel(text); }, {}};
            if (RowInput::filter(row, e))
                return true;
        }
    }
    if (e->type() == QEvent::MouseButtonDblClick) {
        // A double-click on a slot's value box reads its value again.
        for (int k = 0; k < 3; ++k) {
            QComboBox* box = valueBox(kFirstValueBox + k);
            if (IsRowWidget(box, watched))
                logic_->cboParameter_DblClick(kFirstValueBox + k);
        }
        return QWidget::eventFilter(watched, e);
    }
    if (e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, e);
    const auto* key = static_cast<QKeyEvent*>(e);
    int16_t ascii = 0;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        ascii = 13;
    else if (key->key() == Qt::Key_Backspace)
        ascii = 8;
    else if (TypesCharacter(key))
        ascii = int16_t(key->text().at(0).unicode());
    else if (key->key() == Qt::Key_Escape)
        ascii = 27;
    if (ascii == 0)
        return QWidget::eventFilter(watched, e);  // cursor, function and shortcut keys
    const KeyOutcome outcome = DiagKeyPress(ascii);
    if (outcome.moveNext) {
        focusNextChild();
        return true;
    }
    if (outcome.key == 0)
        return true;
    if (outcome.key != ascii) {
        // "," typed: the box receives "." instead. The key reaches the focused combo box, or a
        // line edit when it is sent there.
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (auto* box = qobject_cast<QComboBox*>(watched))
            edit = box->lineEdit();
        if (edit) {
            if (!edit->isReadOnly() && edit->isEnabled()) {
                edit->insert(QStringLiteral("."));
                edit->setModified(true);
            }
        }
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

}  // namespace vz::diag
