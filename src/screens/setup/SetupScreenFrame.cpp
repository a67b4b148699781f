#include "screens/setup/SetupScreenFrame.h"

#include "platform/input/LeaveCheck.h"

#include "core/EntryFilters.h"
#include "core/NumberReader.h"
#include "core/Status.h"
#include "params/ParamState.h"
#include "params/ParameterIO.h"
#include "screens/setup/SetupLogic.h"
#include "shell/SensorNumber.h"
#include "core/ShellState.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShowEvent>

namespace vz {

SetupScreenFrame::SetupScreenFrame(const Setup& setup, const Options& options, QWidget* parent)
    : ParameterScreenWidget(setup, parent)
    , options_(options)
{
    // Write All is reached only through cmdFunction_Click(1); its button stays hidden.
    if (QPushButton* writeAll = button(1))
        writeAll->setVisible(false);
    for (int r = 0; r < rowCount(); ++r) {
        valueBox(r)->setVisible(false);
        labelWidget(r)->setVisible(false);
    }
}

SetupScreenFrame::~SetupScreenFrame()
{
    if (!replaced())
        setOpenFlag(false);
}

void SetupScreenFrame::setOpenFlag(bool open)
{
    const int menu = menuNo();
    if (menu >= 0 && menu < ShellState::kWindowCount)
        shell().gFormOpen[size_t(menu)] = open ? uint8_t(menu) : 0;
}

void SetupScreenFrame::ShowUnableToRead()
{
    ShowStatus(0, kUnableToRead);
}

bool SetupScreenFrame::oldMapInUse() const
{
    return shell().identity.oldAmpSoftVer;
}

void SetupScreenFrame::showRowsByAddress(int first, int last)
{
    const ParamTable& table = params().gvParamTable;
    const int menu = menuNo();
    for (int r = first; r <= last; ++r) {
        ParamComboBox* box = cboParameter(r);
        ParamLabel* label = labParameter(r);
        if (!box || !label)
            continue;
        const bool shown = table.at(menu, r, ParamColumn::AddressDec).toNumber() > 0;
        if (shown) {
            label->setCaption(table.at(menu, r, ParamColumn::Label).toText()
                              + table.at(menu, r, ParamColumn::LabelSuffix).toText());
            const bool list = int(table.at(menu, r, ParamColumn::Type).toNumber()) == 1;
            box->setShowDropButtonWhen(list ? kDropButtonFocus : kDropButtonNever);
        }
        label->setVisible(shown);
        box->setVisible(shown);
        box->setTag(kTagFalse);
    }
}

void SetupScreenFrame::setRowLocked(int row, bool locked)
{
    lockRow(row, locked);
}

void SetupScreenFrame::Form_Activate()
{
    shell().ActiveFrmNo = uint8_t(menuNo());
    setOpenFlag(true);
    onActivate();
}

bool SetupScreenFrame::event(QEvent* e)
{
    // An activation that reaches a window already closed (hidden) again is stale.
    if (e->type() == QEvent::WindowActivate && isVisible())
        Form_Activate();
    return ParameterScreenWidget::event(e);
}

void SetupScreenFrame::showEvent(QShowEvent* e)
{
    ParameterScreenWidget::showEvent(e);
    if (!openFlagSet())
        markRowsNotRead();
    setOpenFlag(true);
}

bool SetupScreenFrame::openFlagSet() const
{
    const int menu = menuNo();
    return menu >= 0 && menu < ShellState::kWindowCount && shell().gFormOpen[size_t(menu)] != 0;
}

void SetupScreenFrame::markRowsNotRead()
{
    // A window shown after its unload (or for the first time) has read nothing from the unit
    // yet: what its rows showed before may no longer be what the unit holds, so none keeps it,
    // nor the colour of a value read or written; it starts as a window built afresh. Whoever
    // shows it to be read reads it next (a row its read does not reach stays empty).
    for (int r = 0; r < rowCount(); ++r) {
        ParamComboBox* box = cboParameter(r);
        if (!box)
            continue;
        if (!box->isNumericRow())
            box->setListIndex(-1);
        if (!box->Text().isEmpty())
            box->setText(QString());
        box->setTag(kTagFalse);
        if (box->BackColor() != kRowNotRead)
            box->setBackColor(kRowNotRead);
    }
}

void SetupScreenFrame::closeEvent(QCloseEvent* e)
{
    ParameterScreenWidget::closeEvent(e);
    // A close put off while an operation runs keeps the window counted as open; a window that a
    // new one replaced meanwhile leaves the mark to it.
    if (!e->isAccepted() || replaced())
        return;
    setOpenFlag(false);
}

void SetupScreenFrame::readAllRows()
{
    readRows();
    setupState().gbFormBusy = false;
}

void SetupScreenFrame::writeAllRows()
{
    writeRows();
    setupState().gbFormBusy = false;
}

void SetupScreenFrame::writeRows()
{
    ParameterWrite(0, 9, menuNo(), *this, oldMapInUse());
}

void SetupScreenFrame::cboParameter_DblClick(int index)
{
    ParamButton* read = cmdFunction(0);
    ParamComboBox* box = cboParameter(index);
    if (!read || !read->Enabled() || !box || !doubleClickReads(index))
        return;
    ScreenInUse use(*this);
    const bool ok = ParameterRead(index, index, menuNo(), *this, oldMapInUse());
    afterDoubleClickRead(index, ok);
    if (ParamComboBox* again = cboParameter(index))
        again->setTag(kTagFalse);
}

bool SetupScreenFrame::readRowBeforeSaving(int index)
{
    ParamButton* read = cmdFunction(0);
    ParamComboBox* box = cboParameter(index);
    if (!read || !read->Enabled() || !box || !box->Enabled() || !doubleClickReads(index))
        return false;
    ScreenInUse use(*this);
    return ParameterRead(index, index, menuNo(), *this, oldMapInUse());
}

void SetupScreenFrame::cboParameter_Validate(int index)
{
    // One change at a time: a row left while another row's write waits is handled when it is
    // left again (its Tag stays "True").
    if (changing_)
        return;
    QScopedValueRollback<bool> busy(changing_, true);
    ParamButton* read = cmdFunction(0);
    if (!read || !read->Enabled() || !cboParameter(index))
        return;
    ScreenInUse use(*this);
    rowChange(index);
}

void SetupScreenFrame::rowChange(int index)
{
    ParamComboBox* box = cboParameter(index);
    if (options_.convertCheck) {
        QString text = box->Text();
        if (TextToDecimal(text) == -1.0f) {
            // Refused: the row shows what the unit holds again, as after any refusal.
            ShowStatus(0, ConvertFailedText(box->Text()));
            RevertRow(*box, menuNo(), index);
            box->setTag(kTagFalse);
            setupState().gbFormBusy = false;
            return;
        }
    }
    // A row the program does not know is written by no rule of the window, its own rows' either.
    if (box->Tag() == kTagTrue && box->Text() != kNotApplicable
        && !RefuseRowNotKnown(menuNo(), index, *box, oldMapInUse(), RowAccess::Write) && !handleSpecialRow(index)) {
        const RowWriteResult result = WriteChangedRow(*this, index, menuNo(), oldMapInUse());
        if (result == RowWriteResult::EmptyText)
            return;  // nothing written; the row stays marked so that leaving it again checks it again
        if (result == RowWriteResult::Written) {
            if (options_.updateDiagnostics) {
                UpdateDiagnosticsValue(index, params().gvParamTable.at(menuNo(), index, ParamColumn::Label).toText().trimmed(),
                                       box->Text().trimmed());
            }
            rowWritten(index);
        }
    }
    box->setTag(kTagFalse);
    setupState().gbFormBusy = false;
}

void SetupScreenFrame::rowKeyFilter(int row, int16_t& KeyAscii)
{
    if (options_.mainNumericFilter)
        VellKeyPress(KeyAscii, true);
    else
        SetupKeyPress(KeyAscii, IsTemperatureRow(menuNo(), row));
}

int SetupScreenFrame::rowOfWidget(const QObject* object) const
{
    for (int r = 0; r < rowCount(); ++r) {
        QComboBox* box = valueBox(r);
        if (object == box || object == box->lineEdit())
            return r;
    }
    return -1;
}

bool SetupScreenFrame::eventFilter(QObject* watched, QEvent* e)
{
    const int row = rowOfWidget(watched);
    if (row < 0)
        return ParameterScreenWidget::eventFilter(watched, e);
    if (rowInput(row, e))
        return true;
    switch (e->type()) {
    case QEvent::KeyPress: {
        ParamComboBox* box = cboParameter(row);
        return rowKeyPress(row, static_cast<QKeyEvent*>(e), [box] { box->setTag(kTagTrue); });
    }
    case QEvent::FocusOut:
        if (leavesRow(watched, row, e))
            leaveCheck().post([this, row] {
                cboParameter_Validate(row);
                return false;
            });
        return false;
    case QEvent::MouseButtonPress:
        return rowMousePress(row, static_cast<QMouseEvent*>(e));
    case QEvent::MouseButtonDblClick:
        rowDoubleClick(row, static_cast<QMouseEvent*>(e), [this, row] { cboParameter_DblClick(row); });
        return true;
    default:
        return ParameterScreenWidget::eventFilter(watched, e);
    }
}

}  // namespace vz
