// The Quick Start window's reads: read all (the model's block, then the rows it does not reach)
// and the single-row read of a double click, with the rows whose register holds another number
// than the one shown.

#include "screens/quickstart_output/QuickStart.h"

#include "core/CoreState.h"
#include "core/Frames.h"
#include "core/NumberFormat.h"
#include "core/RegisterAccess.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "params/DeviceList.h"
#include "params/ParameterIO.h"
#include "params/RegisterMap.h"
#include "platform/system/Waiter.h"
#include "core/ShellState.h"
#include "screens/quickstart_output/QuickStartSupport.h"
#include "screens/quickstart_output/QuickStartWriteRules.h"

#include <algorithm>

namespace vz {

using namespace quickstart::detail;

// ---- Read all

QuickStart::Block QuickStart::blockFor() const
{
    if (IsDualSensorMode() || (model() == 1 && soft() >= 374))
        return {10, 17, 13};
    if (blTdrDispList)
        return {12, 17, iDispModeRow};
    if (sonarFrequency())
        return {12, 46, 6};
    if (model() == 100)
        return {12, 3, 3};
    return {12, 17, 11};
}

void QuickStart::decodeOffsetRow(int r, int rawWord, int offset)
{
    const int v = rawWord - offset;
    ParamComboBox& box = row(r);
    if (RefuseRowNotKnown(kMenu, r, box, oldMap(), RowAccess::Read))
        return;
    if (rawWord >= 0 && v >= 0 && v < box.ListCount()) {
        box.setListIndex(v);
        setCell(r, ParamColumn::ConfirmedValue, ParamCell(v));
        setCell(r, ParamColumn::WorkingValue, ParamCell(v));
        box.setBackColor(kRowOk);
    } else {
        ShowStatus(0, QStringLiteral("Incorrect ") + label(r) + QStringLiteral(" index which is = ") + QString::number(v));
        ShowNoValue(kMenu, r, box);
        box.setBackColor(kRowFailed);
    }
}

bool QuickStart::inBlock(int r, const Block& block) const
{
    const int32_t address = int32_t(num(r, ParamColumn::AddressDecNew));
    return address >= block.first && address < block.first + block.registers;
}

// A list row whose register holds its list position plus an offset, taken from the block's
// reply at the row's own register; a register the block does not reach is read on its own.
void QuickStart::decodeBlockRow(int r, int offset, const Block& block)
{
    if (!inBlock(r, block)) {
        readOffsetRow(r, offset);
        return;
    }
    const int p = (int(num(r, ParamColumn::AddressDecNew)) - block.first) * 2 + 3;
    decodeOffsetRow(r, replyWordAt(p), offset);
}

// The shown rows of the block's range whose register lies outside the block (on the new map;
// the old map's rows carry their place in the reply). The rows decoded with an offset are left
// to their decoding.
QList<int> QuickStart::rowsOutsideBlock(const Block& block)
{
    QList<int> rows;
    if (oldMap())
        return rows;
    const bool offsetRows = model() == 2 || sonarFrequency();
    for (int r = 0; r < block.rows && r < kQuickStartRows; ++r) {
        if (offsetRows && (r == iDispModeRow || (sonarFrequency() && r == iDensityRow)))
            continue;
        if (row(r).Visible() && !inBlock(r, block))
            rows.append(r);
    }
    return rows;
}

// The display mode and the lock code of the list-type display, read together from their two
// registers; the mode's register holds its list position plus the display offset for 3 to 5.
void QuickStart::readTdrDisplayModeAndLock()
{
    const int d = iDispModeRow;
    if (ReadRegistersRetry(shell().glDeviceID, RegDisplayMode, 2, 2, GetRetryWait())) {
        int32_t mode = replyWordAt(3);
        int32_t lock = replyWordAt(5);
        if (mode >= 3 && mode <= 5)
            mode -= iDispModeOffset;
        setCell(d, ParamColumn::WorkingValue, ParamCell(mode));
        setCell(d + 1, ParamColumn::WorkingValue, ParamCell(lock));
        ParameterUpdate(d, mode, kMenu, screen_);
        ParameterUpdate(d + 1, lock, kMenu, screen_);
        row(d).setBackColor(kRowOk);
        row(d + 1).setBackColor(kRowOk);
    } else {
        ShowStatus(0, QStringLiteral("Reading a Display Mode and Lock Code failed."));
        for (int r : {d, d + 1}) {
            ShowNoValue(kMenu, r, row(r));
            row(r).setBackColor(kRowFailed);
        }
    }
}

// The sonar series after its block: the display mode and density rows decoded from the block,
// then row 2, the rows the block does not reach and row 8, each read on its own.
void QuickStart::readSonarRowsAfterBlock(const Block& block, const QList<int>& outside)
{
    const bool old = oldMap();
    // The density row has its own register in the block (the sonar-series layout moves it
    // there).
    decodeBlockRow(iDispModeRow, iDispModeOffset, block);
    decodeBlockRow(iDensityRow, iDensityOffset, block);
    // Row 2 is read on its own, with the other rows the block does not reach.
    QList<int> single = outside;
    if (!single.contains(2))
        single.append(2);
    std::sort(single.begin(), single.end());
    for (int r : single)
        ParameterRead(r, r, kMenu, screen_, old);
    ParameterRead(8, 8, kMenu, screen_, old);
}

// The rows past the block that a model's firmware (3.74 on) shows, read or brought in line by
// model; N is the number of rows the block held.
void QuickStart::readModelRowsAfterBlock(int N)
{
    const bool old = oldMap();
    const int32_t m = model();
    if (m == 1) {
        ParameterRead(N, 21, kMenu, screen_, old);
        if (row(13).ListIndex() == 0)
            RelabelLevel2Rows();
    } else if (m == 8) {
        ParameterRead(N, N + 1, kMenu, screen_, old);
        ReadFlowMaxRow(N + 2);
        loadFlowParameters(N + 2);
        for (int r = N + 3; r <= 21; ++r)
            ReadFlowElementRow(r, N + 2);
    } else if (m == 19) {
        ParameterRead(7, 7, kMenu, screen_, old);
        ParameterRead(N, 17, kMenu, screen_, old);
    } else if ((m == 0 && soft() >= 577) || m == 11) {
        SyncRatePreset(iAppTypeRow + 1);
        SyncRatePreset(iAppTypeRow + 3);
    }
}

void QuickStart::readAllRows()
{
    const bool old = oldMap();
    const int32_t dev = shell().glDeviceID;
    for (int r = 0; r < kQuickStartRows; ++r)
        row(r).setTag(kTagFalse);
    WaitMs(200);
    const Block block = blockFor();
    const int N = block.rows;
    const QList<int> outside = rowsOutsideBlock(block);
    if (!BlockRead(block.registers, N, block.first, 0, kMenu, screen_, old)) {
        ShowStatus(0, QStringLiteral("Unable to read successfully..."));
    } else {
        ShowStatus(0, QStringLiteral("Reading a block of data was successful."));
        if (old) {
            if (ParameterRead(2, 2, kMenu, screen_, old)) {
                ShowStatus(0, QStringLiteral("Reading of ") + label(2) + QStringLiteral(" was successful. "));
                ParameterRead(7, 7, kMenu, screen_, old);
            }
        } else if (blTdrDispList) {
            readTdrDisplayModeAndLock();
        } else if (model() == 2) {
            decodeBlockRow(iDispModeRow, iDispModeOffset, block);
        } else if (sonarFrequency()) {
            readSonarRowsAfterBlock(block, outside);
            return;
        }
    }
    // Rows the block does not reach are read one by one, so that none stays empty.
    for (int r : outside)
        ParameterRead(r, r, kMenu, screen_, old);

    if (model() == 100)
        return;
    iAppTypeIndex = row(iAppTypeRow).ListIndex();
    if (model() == 11 && iAppTypeIndex > 3)
        ++iAppTypeIndex;
    if (soft() >= 374)
        readModelRowsAfterBlock(N);
    if (N < 10)
        ParameterRead(10, 10, kMenu, screen_, old);
    if (IsDualSensorMode() && model() == 0) {
        if (GetSelectedSensorNo() == -1 && ReadRegistersRetry(dev, kRegSensorNo, 1, 3, GetRetryWait()))
            SetSelectedSensorNo(replyWordAt(3));
        lockSensorRows();
        ParameterRead(N, N + 1, kMenu, screen_, old);
    }
}

bool QuickStart::isPumpControlEntry(int index)
{
    return index == 2 && row(index).Text().trimmed().toUpper() == QStringLiteral("PUMPCONTROL");
}

void QuickStart::cboParameter_DblClick(int index)
{
    if (busy() || index < 0 || index >= kQuickStartRows)
        return;
    const bool old = oldMap();
    const int32_t m = model();
    ParamComboBox& box = row(index);
    if (m == 8 && index >= 14) {
        ReadFlowElementRow(index, 13);
    } else if (m == 8 && index == 13) {
        ReadFlowMaxRow(13);
    } else if (m == 8) {
        ParameterRead(index, index, kMenu, screen_, old);
    } else if (isPumpControlEntry(index)) {
        // The pump entry opens a window and is no value of the unit's: the row shows the App
        // Type the unit holds again before the window opens.
        showUnitValue(index);
        openPumpControl();
    } else if (m == 1 && index == 13) {
        RelabelLevel2Rows();
    } else if (index == iDispModeRow && blTdrDispList) {
        readTdrDisplayMode(index);
    } else if (sonarSeries() && index == iDispModeRow) {
        readOffsetRow(index, iDispModeOffset);
    } else if (sonarSeries() && index == iDensityRow) {
        readOffsetRow(index, iDensityOffset);
    } else if (ParameterRead(index, index, kMenu, screen_, old)) {
        if (m == 1 && (index == 11 || index == 12))
            RelabelLevel2Rows();
        else if (((m == 0 && soft() >= 577) || m == 11) && (index == iAppTypeRow + 1 || index == iAppTypeRow + 3))
            SyncRatePreset(index);
    }
    box.setTag(kTagFalse);
}

void QuickStart::showUnitValue(int r)
{
    const ParamCell confirmed = cell(r, ParamColumn::ConfirmedValue);
    if (confirmed.isNumber()) {
        setCell(r, ParamColumn::WorkingValue, confirmed);
        int32_t value = int32_t(confirmed.toNumber());
        ParameterUpdate(r, value, kMenu, screen_);
    } else {
        // Never read: nothing of the unit's to show.
        row(r).setListIndex(-1);
        row(r).setBackColor(kRowNotRead);
    }
    row(r).setTag(kTagFalse);
}

void QuickStart::readTdrDisplayMode(int r)
{
    if (ReadRegistersRetry(shell().glDeviceID, RegDisplayMode, 1, 2, GetRetryWait())) {
        int32_t raw = replyWordAt(3);
        if (raw >= 3 && raw <= 5)
            raw -= iDispModeOffset;
        setCell(r, ParamColumn::WorkingValue, ParamCell(raw));
        ParameterUpdate(r, raw, kMenu, screen_);
        row(r).setBackColor(kRowOk);
        ShowStatus(0, QStringLiteral("Reading of ") + label(r) + QStringLiteral(" was successful."));
    } else {
        ShowStatus(0, QStringLiteral("Reading of ") + label(r) + QStringLiteral(" failed."));
        ShowNoValue(kMenu, r, row(r));
        row(r).setBackColor(kRowFailed);
    }
}

void QuickStart::readOffsetRow(int r, int offset)
{
    if (RefuseRowNotKnown(kMenu, r, row(r), oldMap(), RowAccess::Read))
        return;
    const int32_t address = int32_t(num(r, ParamColumn::AddressDecNew));
    if (!ReadRegistersRetry(shell().glDeviceID, address, 1, 3, GetRetryWait())) {
        ShowStatus(0, QStringLiteral("Reading of ") + label(r) + QStringLiteral(" failed."));
        ShowNoValue(kMenu, r, row(r));
        row(r).setBackColor(kRowFailed);
        return;
    }
    const int n = replyWordAt(3) - offset;
    if (n < 0 || n >= row(r).ListCount()) {
        ShowStatus(0, QStringLiteral("Incorrect ") + label(r) + QStringLiteral(" index which is = ") + QString::number(n));
        ShowNoValue(kMenu, r, row(r));
        row(r).setBackColor(kRowFailed);
        return;
    }
    row(r).setListIndex(n);
    setCell(r, ParamColumn::ConfirmedValue, ParamCell(n));
    setCell(r, ParamColumn::WorkingValue, ParamCell(n));
    row(r).setBackColor(kRowOk);
    ShowStatus(0, QStringLiteral("Reading of ") + label(r) + QStringLiteral(" was successful."));
}

void QuickStart::RelabelLevel2Rows()
{
    if (row(13).ListIndex() == 0) {
        setCell(11, ParamColumn::Label, ParamCell(QStringLiteral("LowLevel2 (%)")));
        setCell(12, ParamColumn::Label, ParamCell(QStringLiteral("HiLevel2 (%)")));
        for (int r : {11, 12}) {
            screen_.labParameter(r)->setCaption(label(r) + QStringLiteral(":"));
            if (RefuseRowNotKnown(kMenu, r, row(r), oldMap(), RowAccess::Read))
                continue;
            // A row without a value shows none, never the percentage of an empty cell.
            const ParamCell held = cell(r, ParamColumn::WorkingValue);
            row(r).setText(held.isNumber() ? Level2PercentText(std::clamp(held.toNumber(), 0.0, 10000.0)) : QString());
        }
        return;
    }
    setCell(11, ParamColumn::Label, ParamCell(QStringLiteral("Low Level 2")));
    setCell(12, ParamColumn::Label, ParamCell(QStringLiteral("Hi Level 2")));
    for (int r : {11, 12}) {
        screen_.labParameter(r)->setCaption(label(r) + cell(r, ParamColumn::LabelSuffix).toText());
        if (row(r).BackColor() == kRowOk) {
            int32_t v = int32_t(num(r, ParamColumn::WorkingValue));
            ParameterUpdate(r, v, kMenu, screen_);
        } else {
            ParameterRead(r, r, kMenu, screen_, oldMap());
        }
    }
}

bool QuickStart::ReadFlowMaxRow(int r)
{
    if (RefuseRowNotKnown(kMenu, r, row(r), oldMap(), RowAccess::Read))
        return false;
    const double value = ReadMultiRegisterValue(int32_t(num(r, ParamColumn::AddressDecNew)), 2, QStringLiteral("Max Flow"));
    if (value < 0) {
        row(r).setBackColor(kRowFailed);
        return false;
    }
    setCell(r, ParamColumn::ConfirmedValue, ParamCell(value));
    setCell(r, ParamColumn::WorkingValue, ParamCell(value));
    const double res = num(r, ParamColumn::resolution);
    const double shown = res != 0 ? value / res * num(r, ParamColumn::DisplayFactor) : value;
    // The row's picture in the locale's form, as every other row shows its number.
    const QString fmt = cell(r, ParamColumn::dataFormat).toText();
    row(r).setText(fmt.isEmpty() ? FormatGeneral(shown) : FormatPicture(shown, fmt));
    row(r).setBackColor(kRowOk);
    return true;
}

}  // namespace vz
