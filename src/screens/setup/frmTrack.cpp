/*
 * Runs the echo-tracking screen: it adapts the shared parameter table to the unit's model and
 * software version, shows the rows that result, and reads them. loadParameters comes first in
 * readRows, because it sets roles_, the model's row numbers, and the register addresses that the
 * reads and the row visibility rely on. A double click on a bit-word row leaves its value in
 * advFilter_, advFilterIndex_ and isModeCntrl_ for the editor. The mapping button starts an echo
 * map and reads row 10 again afterwards.
 */
#include "screens/setup/frmTrack.h"

#include "core/CoreState.h"
#include "core/Names.h"
#include "core/Timing.h"
#include "params/DeviceProcedures.h"
#include "core/Status.h"
#include "params/ParamState.h"
#include "params/ParameterIO.h"
#include "params/Pause.h"
#include "platform/input/GreyedFocus.h"
#include "platform/system/Waiter.h"
#include "screens/setup/BitSwitchEditor.h"
#include "screens/setup/SetupServices.h"
#include "shell/SensorNumber.h"
#include "core/ShellState.h"

#include <QBoxLayout>
#include <QPushButton>

#include <cmath>

namespace vz {

namespace {

ParamCell TrackCell(int row, ParamColumn column)
{
    return params().gvParamTable.at(kMenuTracking, row, column);
}

void SetTrackCell(int row, ParamColumn column, const ParamCell& value)
{
    params().gvParamTable.set(kMenuTracking, row, column, value);
}

}  // namespace

frmTrack::frmTrack(QWidget* parent)
    : SetupScreenFrame({kMenuTracking, kRows, QStringLiteral("Tracking Menu"), FormId::Track, kMenuTracking,
                        kMenuTracking, true},
                       {false, true, true}, parent)
{
    resize(480, 720);
    map_ = new QPushButton(QStringLiteral("Map Echo"));
    map_->setVisible(false);
    connect(map_, &QPushButton::clicked, this, [this] { cmdMapFunctions_Click(); });
    // Beside Read All.
    if (auto* outer = qobject_cast<QBoxLayout*>(layout())) {
        for (int i = 0; i < outer->count(); ++i) {
            if (auto* row = qobject_cast<QBoxLayout*>(outer->itemAt(i)->layout()))
                row->addWidget(map_);
        }
    }
}

frmTrack::~frmTrack() = default;

void frmTrack::onActivate()
{
    const int32_t model = shell().identity.ModelCode;
    setWindowTitle(GetFormTitle(kMenuTracking, ModelNameFromCode(model)));
    map_->setVisible(model == 11);
    loadParameters(model);
}

void frmTrack::loadParameters(int32_t lModelNo)
{
    roles_ = TrackRolesFor(lModelNo);
    const bool dual = IsDualSensorMode();
    // Row 15 of model 0 holds the sensor number. Its address is written on both paths, because the
    // shared table could still hold the setting made for a unit in the other mode.
    if (dual && lModelNo == 0) {
        SetTrackCell(15, ParamColumn::AddressDec, ParamCell(kRegSensorNo));
    } else if (lModelNo == 0) {
        SetTrackCell(15, ParamColumn::AddressDec, ParamCell(0));
    }
    // The pair needs a version above 560 and oldAmpSoftVer not set. At 561 both rows take their
    // address from AddressDecNew; at exactly 560 they get 0. showRowsByAddress below works from
    // these addresses, so they are set first.
    if ((lModelNo >= 1 && lModelNo <= 19) || lModelNo > 25) {
        const DeviceIdentity& id = shell().identity;
        for (int r : {roles_.pairFirst, roles_.pairFirst + 1}) {
            if (id.SoftVersion > 560.0f && !id.oldAmpSoftVer)
                SetTrackCell(r, ParamColumn::AddressDec, TrackCell(r, ParamColumn::AddressDecNew));
            else
                SetTrackCell(r, ParamColumn::AddressDec, ParamCell(0));
        }
    }
    showRowsByAddress(0, 24);
    // Rows 25 to 34 are hidden whatever their address, and their tags are cleared so that none
    // counts as edited.
    for (int r = 25; r < kRows; ++r) {
        labParameter(r)->setVisible(false);
        cboParameter(r)->setVisible(false);
        cboParameter(r)->setTag(kTagFalse);
    }
    for (int r = 0; r <= 24; ++r)
        lockRowByLevel(r, [](int level) { return level >= 1; });
    if (dual && lModelNo == 0)
        setRowList(15, {QStringLiteral("1"), QStringLiteral("2")});
    if (cboParameter(3)->isNumericRow() == false)
        setRowList(3, TrackRow3List(lModelNo));
    for (int r : {4, 5})
        setRowLocked(r, lModelNo >= 20);
}

void frmTrack::readRows()
{
    const int32_t model = shell().identity.ModelCode;
    const DeviceIdentity& id = shell().identity;
    const bool old = oldMapInUse();
    loadParameters(model);
    // Without a block plan, rows 0 to 5 are the whole read.
    const std::optional<BlockPlan> first = TrackFirstBlock(model, old);
    if (!first) {
        ParameterRead(0, 5, kMenuTracking, *this, old);
        return;
    }
    if (!BlockRead(first->count, first->rows, first->start, first->firstRow, kMenuTracking, *this, old))
        ShowUnableToRead();
    if (model == 11)
        return;
    // Registers 32 and 33 fill rows 14 and 15, then the 35 registers 421 to 455 serve the eight
    // rows 16 to 23. BlockRead takes the register count and the row count separately.
    if (model == 19) {
        if (!BlockRead(2, 2, 32, 14, kMenuTracking, *this, old))
            ShowUnableToRead();
        if (!BlockRead(35, 8, 421, 16, kMenuTracking, *this, old))
            ShowUnableToRead();
        return;
    }
    ParamComboBox* rowA = cboParameter(roles_.rowA);
    if (TrackRowAApplies(id.SoftVersion)) {
        rowA->setEnabled(true);
        ParameterRead(roles_.rowA, roles_.rowA, kMenuTracking, *this, old);
        WaitMs(100);
    } else {
        rowA->setEnabled(false);
        if (rowA->isNumericRow()) {
            rowA->setText(kNotApplicable);
        } else {
            rowA->AddItem(kNotApplicable);
            rowA->setListIndex(0);
        }
        rowA->setBackColor(kRowBusy);
    }
    ParamComboBox* rowB = cboParameter(roles_.rowB);
    // A unit without this row shows the not-applicable text, disabled, in place of a value from an
    // earlier read.
    if (!TrackRowBApplies(id.SoftVersion, id.BrandCode)) {
        rowB->setEnabled(false);
        rowB->setText(kNotApplicable);
        rowB->setBackColor(kRowBusy);
    } else {
        ParameterRead(roles_.rowB, roles_.rowB, kMenuTracking, *this, old);
        rowB->setEnabled(true);
    }
    if (model == 0) {
        // Model 0 ends with the sensor number on a dual-sensor unit, else with 14 registers from
        // 310 on the old map or 432 on the new one, for the three rows after roles_.rowA.
        if (IsDualSensorMode()) {
            ReadSensorNo(*this, kMenuTracking, 15);
        } else if (!BlockRead(14, 3, old ? 310 : 432, roles_.rowA + 1, kMenuTracking, *this, old)) {
            ShowUnableToRead();
        }
    } else if (cboParameter(roles_.pairFirst)->Visible()) {
        // One request of two registers covers the pair, starting at the AddressDecNew of its first
        // row.
        const int32_t start = int32_t(TrackCell(roles_.pairFirst, ParamColumn::AddressDecNew).toNumber());
        if (!BlockRead(2, 2, start, roles_.pairFirst, kMenuTracking, *this, old))
            ShowUnableToRead();
    }
}

bool frmTrack::handleSpecialRow(int index)
{
    if (index != roles_.sensorNoRow || !IsDualSensorMode() || shell().identity.ModelCode != 0)
        return false;
    // The change reads this screen again, the other open screens first.
    if (ChangeSensorNo(*this, kMenuTracking, index, cboParameter(index)->ListIndex())) {
        ShowPausedNoteAfterChange(shell().glDeviceID, int32_t(TrackCell(index, ParamColumn::AddressDecNew).toNumber()),
                                  TrackCell(index, ParamColumn::Label).toText(),
                                  SetupShellHooks::instance().deviceIdText());
    }
    // True also after a failed change, so the row counts as handled here either way.
    return true;
}

void frmTrack::rowWritten(int row)
{
    // While slot 0 of gFormOpen is 1, a write of row 1 on model 0 also asks the shell for a
    // quick-start re-read.
    if (row == 1 && shell().identity.ModelCode == 0 && shell().gFormOpen[0] == 1)
        SetupShellHooks::instance().quickStartReRead(6);
}

void frmTrack::afterDoubleClickRead(int index, bool /*readOk*/)
{
    const QString label = TrackCell(index, ParamColumn::Label).toText().trimmed();
    if (!isVisible() || (label != QStringLiteral("Mode Cntrl") && label != QStringLiteral("AdvFilter")))
        return;
    ParamComboBox* box = cboParameter(index);
    // The row's colour tells whether the read worked; the editor is not opened on a value the unit
    // did not confirm.
    if (box->BackColor() != kRowOk) {
        ShowStatus(0, QStringLiteral("Cannot show Switches table because reading from ") + label
                          + QStringLiteral(" failed."));
        return;
    }
    // The parent menu and the three fields are set before the editor is built, as it reads them
    // from its parent.
    setupState().giAdvFilterParent = int16_t(kMenuTracking);
    advFilter_ = int32_t(std::llround(TrackCell(index, ParamColumn::WorkingValue).toNumber()));
    advFilterIndex_ = int16_t(index);
    isModeCntrl_ = label == QStringLiteral("Mode Cntrl");
    BitSwitchEditor editor(AdvFilterEditorDef(isModeCntrl_), *this, kMenuTracking, advFilterIndex_, advFilter_, this);
    editor.runAt(geometry().topRight(), editorRunner);
}

void frmTrack::cmdMapFunctions_Click()
{
    ScreenInUse use(*this);
    for (int i : {0, 1}) {
        if (ParamButton* b = cmdFunction(i))
            b->setEnabled(false);
    }
    GreyedFocus::setEnabled(map_, false);
    const DeviceIdentity& id = shell().identity;
    const MapRegisters regs = MapRegistersFor(id.oldAmpSoftVer);
    const int32_t wait = GetRetryWait();
    // Row 10 is read again only after DoMapData reports success. The same retry wait serves for
    // both of its wait arguments.
    if (DoMapData(shell().glDeviceID, id.ModelCode, regs.command, regs.status, wait, wait, GetInfoTxFrequency(),
                  GetInfoTypeValue(), GetSoftVersionInt(), TrackMapPauseAndPulse(id.ModelCode)))
        ParameterRead(10, 10, kMenuTracking, *this, id.oldAmpSoftVer);
    for (int i : {0, 1}) {
        if (ParamButton* b = cmdFunction(i))
            b->setEnabled(true);
    }
    // The mapping button also depends on the software version, unlike the two buttons above.
    GreyedFocus::setEnabled(map_, MapButtonEnabled(true, shell().identity.SoftVersion));
}

}  // namespace vz
