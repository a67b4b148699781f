// The Output Adjustment window's reads: Read All (and Write All, which the same button pair
// runs), the pump rows of the pump controller, and the single-row read of a double click.

#include "screens/quickstart_output/OutputAdjust.h"

#include "core/CoreState.h"
#include "core/EntryFilters.h"
#include "core/FormRegistry.h"
#include "core/Frames.h"
#include "core/Neighbours.h"
#include "core/NumberFormat.h"
#include "core/RegisterAccess.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "params/DeviceList.h"
#include "params/ParamState.h"
#include "params/ParameterIO.h"
#include "params/Pause.h"
#include "params/SwitchRegisters.h"
#include "platform/system/SettingsStore.h"
#include "platform/windows/StatusSink.h"
#include "platform/system/Waiter.h"
#include "shell/LaterServices.h"
#include "core/ShellState.h"
#include "flowmeter/RelaySetPoints.h"
#include "screens/quickstart_output/OutputAdjustSupport.h"

namespace vz {

using namespace output_adjust::detail;

// ---- Read All and Write All

void OutputAdjust::cmdFunction_Click(int index)
{
    ScreenInUse use(screen_);
    // An operation the user started: the hourglass for the whole of it.
    const BusyPointer busy;
    EnableCommandButtons(false);
    for (int r = 0; r < kOutputAdjustRows; ++r)
        row(r).setTag(kTagFalse);
    const int n = model() == 1 ? 6 : switchModel() ? 4 : 10;
    if (index == 1) {
        ParameterWrite(0, 16, kMenu, screen_, oldMap());
    } else if (index == 0) {
        readTag = QStringLiteral("Reading");
        readAllBody(n);
    }
    // The common end, also after a relay mode that is no entry of its list.
    for (int r = 7; r <= 7 + n && r < kOutputAdjustRows; ++r)
        view_.setRowTextColour(r, 0);
    EnableCommandButtons(true);
    readTag.clear();
    if (screen_.Visible())
        view_.focusReadButton();
}

bool OutputAdjust::readAllBody(int n)
{
    loadParameters(model());
    const int32_t m = model();
    if (m == 5) {
        ParameterRead(0, 5, kMenu, screen_, oldMap());
        row(4).setEnabled(row(5).ListIndex() != 1);
        return true;
    }
    if (m == 2) {
        for (int r = 17; r <= 19; ++r)
            ParameterRead(r, r, kMenu, screen_, oldMap());
        row(0).setBackColor(row(3).BackColor());
        row(1).setBackColor(row(3).BackColor());
        return true;
    }
    ParameterRead(0, 1, kMenu, screen_, oldMap());
    row(0).setEnabled(row(1).ListIndex() != 1);
    if (m != 8 && !switchModel() && iTypeMode != 1)
        readSetPointBlock(n);
    if (m == 1) {
        readModel1Relays();
        return true;
    }
    if (m == 4) {
        readPumpControllerRelays();
        return true;
    }
    if (switchModel()) {
        readSwitchRows();
        return true;
    }
    if (!oldMap()) {
        if (!readRelayModes(m))
            return false;
    } else if (iTypeMode != 1) {
        ParameterRead(2, 6, kMenu, screen_, oldMap());
        for (int i = 2; i <= 6; ++i)
            setRlySPPty(row(i).ListIndex(), i);
    }
    ParameterRead(17, 17, kMenu, screen_, oldMap());
    if (m == 19) {
        ParameterRead(18, 18, kMenu, screen_, oldMap());
        ShowAnalog2FromReply();
    }
    return true;
}

// The set-point block of n rows from row 7 in one read, then the rows of it that the unit's
// map gives meanings of their own (model 26 keeps the switch map: probe log, logged
// temperatures, hysteresis): each shown number row of them is read by itself.
void OutputAdjust::readSetPointBlock(int n)
{
    for (int r = 7; r <= 7 + n && r < kOutputAdjustRows; ++r)
        view_.setRowTextColour(r, row(r).BackColor());
    if (!BlockRead(n + 1, n, oldMap() ? 50 : 35, 7, kMenu, screen_, oldMap()))
        ShowStatus(0, QStringLiteral("Unable to read successfully..."));
    for (int r = 7; r <= 6 + n && r < kOutputAdjustRows; ++r) {
        if (!relaySetPointRow(r) && row(r).Visible() && row(r).isNumericRow())
            ParameterRead(r, r, kMenu, screen_, oldMap());
    }
}

// Model 1: rows 2 to 6 with the three relays' set points by mode, and the block of rows 13 to 16.
void OutputAdjust::readModel1Relays()
{
    ParameterRead(2, 6, kMenu, screen_, oldMap());
    for (int i = 2; i <= 4; ++i)
        setRlySPPty(row(i).ListIndex(), i);
    if (!BlockRead(4, 4, 45, 13, kMenu, screen_, oldMap()))
        ShowStatus(0, QStringLiteral("Unable to read successfully..."));
}

// The pump controller (model 4): relay 1 and the pump rows it governs, the set points of the
// relays not taken over by pump operation, the analog row.
void OutputAdjust::readPumpControllerRelays()
{
    if (ParameterRead(2, 2, kMenu, screen_, oldMap()))
        showPumpRows();
    for (int i = 2; i <= 4; ++i)
        if (row(i).Text() != kPumpOperation)
            setRlySPPty(row(i).ListIndex(), i);
    ParameterRead(17, 17, kMenu, screen_, oldMap());
}

// A switch's auto or manual row (bit 4 of its register); the switch points are the user's in
// manual only.
void OutputAdjust::readSwitchAutoManual()
{
    if (RefuseRowNotKnown(kMenu, 2, row(2), oldMap(), RowAccess::Read))
        return;
    if (ReadRegisterBit(shell().glDeviceID, newAddress(2), 4, rowLabel(2))) {
        row(2).setBackColor(kRowOk);
        row(2).setListIndex(GetBitRead());
        row(3).setEnabled(GetBitRead() == 1);
        row(4).setEnabled(GetBitRead() == 1);
    } else {
        row(2).setBackColor(kRowFailed);
    }
}

// A switch's rows: auto or manual, the switch points as percentages, the relay block (row 13
// its first word), the span and (where shown) row 12.
void OutputAdjust::readSwitchRows()
{
    readSwitchAutoManual();
    if (BlockRead(2, 2, remote() ? 435 : 35, 3, kMenu, screen_, oldMap()))
        ShowSwitchPointPercent(3, 4, false);
    if (BlockRead(7, 4, remote() ? 444 : 44, 7, kMenu, screen_, oldMap())) {
        int32_t first = replyWord(0);
        ParameterUpdate(13, first, kMenu, screen_);
        row(13).setBackColor(kRowOk);
        ShowSwitchPointPercent(7, 8, true);
    }
    ParameterRead(11, 11, kMenu, screen_, oldMap());
    if (row(12).Visible())
        ParameterRead(12, 12, kMenu, screen_, oldMap());
}

// The five relay modes, one byte each from register kRegRelayModes on, and each relay's set
// points by its mode (the flow transmitter reads its set points again). False when a mode is
// no entry of its row's list: Read All ends there.
bool OutputAdjust::readRelayModes(int32_t m)
{
    const BusyPointer busy;
    if (!ReadRegistersRetry(shell().glDeviceID, 44, 11, 3, lReplyWaitMs)) {
        ShowStatus(0, QStringLiteral("Unable to read successfully..."));
        for (int i = 2; i <= 6; ++i)
            row(i).setBackColor(kRowFailed);
        return true;
    }
    const int32_t w51 = replyWord(kRegRelayModes - 44);
    const int32_t w52 = replyWord(kRegRelayModes + 1 - 44);
    const int32_t w53 = replyWord(kRegRelayModes + 2 - 44);
    const int bytes[5] = {w51 & 0xFF, (w51 >> 8) & 0xFF, w52 & 0xFF, (w52 >> 8) & 0xFF, w53 & 0xFF};
    for (int i = 2; i <= 6; ++i) {
        const int b = bytes[i - 2];
        if (RefuseRowNotKnown(kMenu, i, row(i), oldMap(), RowAccess::Read))
            continue;
        if (!row(i).setListIndex(b)) {
            ShowStatus(0, QStringLiteral("Invalid relay mode %1 of %2.").arg(b).arg(rowLabel(i)));
            return false;
        }
        setCell(i, ParamColumn::ConfirmedValue, ParamCell(b));
        setCell(i, ParamColumn::WorkingValue, ParamCell(b));
        row(i).setBackColor(kRowOk);
    }
    for (int i = 2; i <= 6; ++i) {
        setRlySPPty(row(i).ListIndex(), i);
        if (m == 8)
            for (int sp : {2 * i + 3, 2 * i + 4})
                if (row(sp).Enabled())
                    cboParameter_DblClick(sp);
    }
    return true;
}

// The analog 2 mode (model 19) is the high byte of the register just read into row 18.
void OutputAdjust::ShowAnalog2FromReply()
{
    // The exchange came through when panel 1 reports the read (the whole word may be no index).
    const QByteArray& buf = core().gbyRxBuf;
    const QString read = QStringLiteral("Read from ") + rowLabel(18) + QStringLiteral("- was Successful");
    if (StatusSink::instance().panelText(1) != read || buf.size() < 5)
        return;  // the read failed: the row is red already
    const int hi = uint8_t(buf[3]);
    if (hi < row(18).ListCount()) {
        row(18).setListIndex(hi);
        setCell(18, ParamColumn::ConfirmedValue, ParamCell(hi));
        setCell(18, ParamColumn::WorkingValue, ParamCell(hi));
        row(18).setBackColor(kRowOk);
    } else {
        row(18).setBackColor(kRowFailed);
        ShowStatus(0, QStringLiteral("Reading of Analog 2 failed."));
    }
}

// The pump number of row 5 (model 4) read from the unit, then the take-over of rows 3 and 4.
void OutputAdjust::showPumpRows()
{
    if (row(2).ListIndex() == 4) {
        showRow(5, true);
        readPumpNumber(5);
    } else {
        showRow(5, false);
        row(3).setEnabled(true);
        row(4).setEnabled(true);
        ParameterRead(3, 4, kMenu, screen_, oldMap());
    }
}

void OutputAdjust::readPumpNumber(int r5)
{
    if (RefuseRowNotKnown(kMenu, r5, row(r5), oldMap(), RowAccess::Read))
        return;
    if (!ReadRegistersRetry(shell().glDeviceID, newAddress(r5), 1, 3, GetRetryWait())) {
        ShowStatus(0, QStringLiteral("Reading of pump number failed."));
        row(r5).setBackColor(kRowFailed);
        return;
    }
    ShowStatus(0, QStringLiteral("Reading of pump number was successful."));
    row(r5).setBackColor(kRowOk);
    const int32_t n = replyWord(0);
    if (n >= 1 && n <= 3) {
        setCell(r5, ParamColumn::ConfirmedValue, ParamCell(n - 1));
        setCell(r5, ParamColumn::WorkingValue, ParamCell(n - 1));
        row(r5).setListIndex(n - 1);
    }
    pumpTakeOver(int(cellNum(r5, int(ParamColumn::WorkingValue))));
}

void OutputAdjust::pumpTakeOver(int p)
{
    if (p == 0) {
        row(3).setEnabled(true);
        row(4).setEnabled(true);
        ParameterRead(3, 4, kMenu, screen_, oldMap());
    } else if (p == 1) {
        row(3).setEnabled(false);
        showText(3, kPumpOperation);
        row(3).setBackColor(kRowTakenOver);
        row(4).setEnabled(true);
        ParameterRead(4, 4, kMenu, screen_, oldMap());
    } else if (p == 2) {
        for (int r : {3, 4}) {
            showText(r, kPumpOperation);
            row(r).setEnabled(false);
            row(r).setBackColor(kRowTakenOver);
        }
    }
}

void OutputAdjust::setPointsByOff()
{
    for (int r = 2; r <= 4; ++r) {
        const int a = 2 * r + 3, b = 2 * r + 4;
        if (row(r).Text().toUpper() == QLatin1String("OFF")) {
            for (int sp : {a, b}) {
                row(sp).setEnabled(false);
                showText(sp, kNotApplicable);
            }
        } else {
            for (int sp : {a, b}) {
                int32_t v = int32_t(cellNum(sp, int(ParamColumn::WorkingValue)));
                ParameterUpdate(sp, v, kMenu, screen_);
                row(sp).setEnabled(true);
            }
        }
    }
}

// ---- Row events

void OutputAdjust::rowChanged(int index)
{
    if (readTag != QLatin1String("Reading"))
        row(index).setTag(kTagTrue);
}

void OutputAdjust::cboParameter_DblClick(int index)
{
    if (index < 0 || index >= kOutputAdjustRows)
        return;
    if (readTag != QLatin1String("Reading") && busy())
        return;
    if (!row(index).Enabled())
        return;
    ScreenInUse use(screen_);
    const int32_t m = model();
    bool common = true;
    if (m == 8 && index >= 7 && index <= 16) {
        if (RefuseRowNotKnown(kMenu, index, row(index), oldMap(), RowAccess::Read))
            return;
        const int mode = row(GetRelayModeRow(index)).ListIndex();
        const int32_t address = mode == kRelayTotaliser ? int32_t(RegRelayTotaliserSetPoint) : newAddress(index);
        double value = ReadRelaySetPoint(mode, address, rowLabel(index), index);
        if (value >= 0) {
            if (mode == 8) {
                row(index).setText(GetRelayValueText());
            } else {
                if (mode == 6 || mode == 7)
                    value -= 2732;
                const double shown = value / cellNum(index, int(ParamColumn::resolution))
                                     * cellNum(index, int(ParamColumn::DisplayFactor));
                row(index).setText(FormatPicture(shown, cell(index, ParamColumn::dataFormat).toText()));
                if (mode == 9)
                    dblTotaliserSetPoint = shown;
            }
            row(index).setBackColor(kRowOk);
        } else {
            row(index).setBackColor(kRowFailed);
        }
    } else if (m == 8) {
        ParameterRead(index, index, kMenu, screen_, oldMap());
    } else if (switchModel() && index == 2) {
        readSwitchAutoManual();
    } else if (m == 4 && index == 5) {
        readPumpNumber(5);
    } else {
        ParameterRead(index, index, kMenu, screen_, oldMap());
        if (switchModel() && (index == 7 || index == 8))
            ShowSwitchPointPercent(7, 8, true);
        else if (switchModel() && (index == 3 || index == 4))
            ShowSwitchPointPercent(3, 4, false);
        else if (m == 5 && index == 5)
            row(4).setEnabled(row(5).ListIndex() != 1);
        else if (m == 4 && index == 2) {
            showPumpRows();
            setRlySPPty(row(2).ListIndex(), 2);
        } else if (m == 19 && index == 18) {
            ShowAnalog2FromReply();
        }
    }
    if (common && index == 1 && row(1).BackColor() == kRowOk && m != 5)
        row(0).setEnabled(row(1).ListIndex() != 1);
    row(index).setTag(kTagFalse);
}

}  // namespace vz
