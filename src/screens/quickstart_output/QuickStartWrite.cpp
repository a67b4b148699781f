// The Quick Start window's writes: a changed row the user leaves goes through the firmware
// write all runs every marked row through the same.

#include "screens/quickstart_output/QuickStart.h"

#include "core/CoreState.h"
#include "core/EntryFilters.h"
#include "core/Frames.h"
#include "core/Names.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/RegisterAccess.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "core/UnitTables.h"
#include "db/ReferenceData.h"
#include "params/DeviceList.h"
#include "params/ParamState.h"
#include "params/ParameterIO.h"
#include "params/Pause.h"
#include "params/RegisterMap.h"
#include "platform/system/Waiter.h"
#include "core/ShellState.h"
#include "screens/quickstart_output/QuickStartSupport.h"
#include "screens/quickstart_output/QuickStartWriteRules.h"

#include <cmath>

namespace vz {

using namespace quickstart::detail;

// ---- Write all

void QuickStart::writeAllRows()
{
    writingAll = true;
    const int N = blockFor().rows;
    for (int r = 0; r < N; ++r) {
        cboParameter_Validate(r);
        if (row(r).BackColor() == kRowOk)
            row(r).setBackColor(kRowWritten);
        WaitMs(200);
    }
    if (model() == 0)
        SetDisplayMode(int16_t(row(iDispModeRow).ListIndex()));
    writingAll = false;
}

// ---- A changed row: the guards, the rule that takes it, the firmware gate

void QuickStart::pauseNote(int32_t address, int r)
{
    ShowPausedNoteAfterChange(shell().glDeviceID, address, label(r), deviceText());
}

QuickStartRowFacts QuickStart::rowFacts(int index)
{
    QuickStartRowFacts f;
    f.model = model();
    f.version = soft();
    f.row = index;
    f.appTypeRow = iAppTypeRow;
    f.dispModeRow = iDispModeRow;
    f.densityRow = iDensityRow;
    f.sonarSeries = sonarSeries();
    f.tdrDisplayList = blTdrDispList;
    f.dualSensor = IsDualSensorMode();
    f.clarity = f.model == 1 && row(13).ListIndex() == 0;
    return f;
}

bool QuickStart::takeChangedRow(int index)
{
    if (index < 0 || index >= kQuickStartRows)
        return false;
    ParamComboBox& box = row(index);
    ShowStatus(0, QString());
    if (box.Text().trimmed().toUpper() == kNotApplicable)
        return false;
    if (!writingAll && busy())
        return false;
    if (box.Tag() != kTagTrue)
        return false;
    box.setTag(kTagFalse);
    // No row is written, nor any follow-up, while the unit is not identified.
    if (const QString why = RowWriteRefusal(); !why.isEmpty()) {
        ShowStatus(0, QStringLiteral("Failed Writing to ") + label(index) + QStringLiteral(" - ") + why);
        RevertRow(box, kMenu, index);
        box.setBackColor(kRowFailed);
        return false;
    }
    // Nor a row the program does not know, by any rule of this window.
    if (RefuseRowNotKnown(kMenu, index, box, oldMap(), RowAccess::Write))
        return false;
    return true;
}

void QuickStart::cboParameter_Validate(int index)
{
    if (!takeChangedRow(index))
        return;

    // The pump entry of row 2 is no value of the unit's: it only opens the Pump Control window,
    // which the row's double click (or F5) does. Leaving the row on it writes nothing.
    if (isPumpControlEntry(index)) {
        ShowStatus(0, QStringLiteral("PumpControl opens Pump Control: double-click the row or press F5."));
        return;
    }

    const QuickStartRowFacts facts = rowFacts(index);
    const QuickStartWrite rule = QuickStartWriteFor(facts);
    if (rule == QuickStartWrite::FlowElement) {
        writeFlowElementEntry(index);
        return;
    }
    if (QuickStartFixedRateRow(facts))
        keepFixedRate(index);
    if (refusedByFirmware(facts))
        return;
    if (index == iAppTypeRow && refusedUniversal(index))
        return;

    switch (rule) {
    case QuickStartWrite::ApplicationNumber:
        writeApplicationNumber(index);
        return;
    case QuickStartWrite::Level2Percent:
        writeLevel2Percent(index);
        return;
    case QuickStartWrite::OffsetListRow:
        writeOffsetListRow(index);
        return;
    case QuickStartWrite::SonarDensity:
        writeSonarDensity(index);
        return;
    default:
        break;
    }

    // The rows left take the row's own check (format and limits) first, which shows the entry
    // in the row's picture; the rules below read the entry as typed ("," or "." as the decimal
    // mark, as every reader of numbers takes it).
    ParamComboBox& box = row(index);
    const QString typed = box.Text();
    if (!ParamWrFormat(index, kMenu, screen_))
        return;
    if (box.Text().trimmed().isEmpty()) {
        box.setBackColor(kRowFailed);
        return;
    }
    if (rule == QuickStartWrite::FlowMax)
        writeFlowMax(index, typed);
    else if (rule == QuickStartWrite::TransducerNumber)
        writeTransducerNumber(index, typed);
    else
        writeParameter(index);
}

// ---- The firmware gate

bool QuickStart::refusedByFirmware(const QuickStartRowFacts& facts)
{
    if (!QuickStartFirmwareRefuses(facts, row(facts.row).ListIndex()))
        return false;
    cboParameter_DblClick(facts.row);
    ShowStatus(0, QStringLiteral("Not available in software version ") + versionText(facts.version));
    return true;
}

// ---- Each rule's write

// The flow transmitter's element rows: Flow Max follows the element the unit holds; a refused
// entry or a failed write changes nothing more, and the refusal stays on panel 1.
void QuickStart::writeFlowElementEntry(int index)
{
    const int32_t address = int32_t(num(index, ParamColumn::AddressDecNew));
    if (WriteFlowElementRow(index, 13) == ElementWrite::Written && RecalcFlowMax())
        pauseNote(address, index);
}

// The flow transmitter's rate rows show the value they hold again.
void QuickStart::keepFixedRate(int index)
{
    int32_t w = int32_t(num(index, ParamColumn::WorkingValue));
    ParameterUpdate(index, w, kMenu, screen_);
    ShowStatus(0, QStringLiteral("This value cannot be changed."));
}

// The universal element is set through the flow table only.
bool QuickStart::refusedUniversal(int index)
{
    if (row(index).Text() != QStringLiteral("Universl"))
        return false;
    cboParameter_DblClick(index);
    ShowStatus(0, QStringLiteral("You can only change ") + label(index) + QStringLiteral(" to Universal via Flow Table."));
    return true;
}

// The application type: the number of the chosen application-table entry (model 11 leaves out
// entry 4), then the control-status word.
void QuickStart::writeApplicationNumber(int index)
{
    ParamComboBox& box = row(index);
    const int32_t address = int32_t(num(index, ParamColumn::AddressDecNew));
    int a = box.ListIndex();
    if (model() == 11 && a > 3)
        ++a;
    const auto& apps = dbState().gvAppTypeTable;
    if (a < 0 || a >= apps.size())
        return;
    const int32_t n = apps[a].value(2).toInt();
    const QString name = apps[a].value(1).toString();
    if (n == int32_t(num(index, ParamColumn::WorkingValue)))
        return;
    if (WriteRegisterRetry(shell().glDeviceID, address, n, 3, GetRetryWait())) {
        ShowStatus(0, QStringLiteral("Setting of AppType = ") + name + QStringLiteral(" was successful."));
        box.setBackColor(kRowOk);
        setCell(index, ParamColumn::WorkingValue, ParamCell(n));
        setCell(index, ParamColumn::ConfirmedValue, ParamCell(n));
        iAppTypeIndex = a;
        UpdateControlStatus(index);
        pauseNote(address, index);
    } else {
        // The list shows the application the unit holds, never the choice it did not take.
        ShowWhatTheUnitHolds(index, kMenu, screen_, address, false);
        ShowStatus(0, QStringLiteral("Setting of AppType = ") + name + QStringLiteral(" failed."));
        box.setBackColor(kRowFailed);
    }
}

// Model 1's level-2 rows while application 2 is "Clarity": a percentage, written as 10000 less
// hundredths.
void QuickStart::writeLevel2Percent(int index)
{
    ParamComboBox& box = row(index);
    const QString lab = label(index);
    const std::optional<int32_t> raw = Level2PercentRaw(box.Text());
    if (!raw) {
        ShowStatus(0, lab + QStringLiteral(" must be >=0 and <= 100"));
        box.setText(Level2PercentText(num(index, ParamColumn::WorkingValue)));
        return;
    }
    const int32_t address = int32_t(num(index, ParamColumn::AddressDecNew));
    if (WriteRegisterRetry(shell().glDeviceID, address, *raw, 2, GetRetryWait())) {
        box.setBackColor(kRowOk);
        ShowStatus(0, QStringLiteral("Changing of ") + lab + QStringLiteral(" was successful."));
        setCell(index, ParamColumn::WorkingValue, ParamCell(*raw));
        setCell(index, ParamColumn::ConfirmedValue, ParamCell(*raw));
        box.setText(Level2PercentText(*raw));
        pauseNote(address, index);
    } else {
        // The row shows the percentage the unit holds (none where that is not known).
        ShowWhatTheUnitHolds(index, kMenu, screen_, address, false);
        const ParamCell held = cell(index, ParamColumn::WorkingValue);
        box.setText(held.isNumber() ? Level2PercentText(held.toNumber()) : QString());
        box.setBackColor(kRowFailed);
        ShowStatus(0, QStringLiteral("Changing of ") + lab + QStringLiteral(" failed."));
    }
}

int32_t QuickStart::registerValueOfRow(int index, int32_t tableValue)
{
    switch (QuickStartWriteFor(rowFacts(index))) {
    case QuickStartWrite::OffsetListRow:
        return tableValue + iDispModeOffset;
    case QuickStartWrite::SonarDensity:
        return tableValue + iDensityOffset;
    default:
        return tableValue;
    }
}

// Display-mode rows whose register value is offset from the list position.
void QuickStart::writeOffsetListRow(int index)
{
    ParamComboBox& box = row(index);
    const int p = box.ListIndex();
    const int confirmed = int(num(index, ParamColumn::ConfirmedValue));
    if (confirmedAs(index, p))
        return;
    const QString lab = label(index);
    const double mn = num(index, ParamColumn::min);
    const double mx = num(index, ParamColumn::max);
    const OffsetListValue v = OffsetListValueFor(p, iDispModeOffset, mn, mx);
    const int32_t address = int32_t(num(index, ParamColumn::AddressDecNew));
    if (v.check == OffsetListValue::BelowMin) {
        ShowStatus(0, lab + QStringLiteral(" value must be >= ") + QString::number(mn));
        box.setListIndex(confirmed);
    } else if (v.check == OffsetListValue::AboveMax) {
        ShowStatus(0, lab + QStringLiteral(" value must be <= ") + QString::number(mx));
        box.setListIndex(confirmed);
    } else if (WriteRegisterRetry(shell().glDeviceID, address, v.value, 3, GetRetryWait())) {
        box.setBackColor(kRowOk);
        setCell(index, ParamColumn::ConfirmedValue, ParamCell(p));
        setCell(index, ParamColumn::WorkingValue, ParamCell(p));
        ShowStatus(0, QStringLiteral("Changing of ") + lab + QStringLiteral(" was successful."));
        pauseNote(address, index);
    } else {
        showHeldAfterFailedWrite(index, iDispModeOffset);
    }
    box.setTag(kTagFalse);
}

// A list row whose write was refused or got no reply shows what the unit holds, read again (no
// value when that read fails too), in red, as a number row does.
void QuickStart::showHeldAfterFailedWrite(int index, int offset)
{
    readOffsetRow(index, offset);
    row(index).setBackColor(kRowFailed);
    ShowStatus(0, QStringLiteral("Changing of ") + label(index) + QStringLiteral(" failed."));
}

// The density row of the sonar series, and GN4 that follows it.
void QuickStart::writeSonarDensity(int index)
{
    ParamComboBox& box = row(index);
    const int32_t dev = shell().glDeviceID;
    const int p = box.ListIndex();
    if (confirmedAs(index, p))
        return;
    if (p >= 0 && p < box.ListCount()) {
        const int32_t address = int32_t(num(index, ParamColumn::AddressDecNew));
        if (!WriteRegisterRetry(dev, address, p + iDensityOffset, 3, GetRetryWait())) {
            showHeldAfterFailedWrite(index, iDensityOffset);
        } else {
            const QString lab = label(index);
            box.setBackColor(kRowOk);
            setCell(index, ParamColumn::ConfirmedValue, ParamCell(p));
            setCell(index, ParamColumn::WorkingValue, ParamCell(p));
            int32_t gn4 = GetGn4Value(int16_t(p));
            if (gn4 < 0) {
                ShowStatus(0, QStringLiteral("Incorrect ") + lab + QStringLiteral(", GN4 hasn't been changed."));
            } else if (!WriteRegisterRetry(dev, kRegGn4, gn4, 3, GetRetryWait())) {
                ShowStatus(0, QStringLiteral("Changing of GN4 failed."));
            } else {
                ShowStatus(0, QStringLiteral("GN4 had been changed according to selection of ") + lab);
                showRegisterValue(kRegGn4, gn4);
            }
            pauseNote(kRegGn4, index);
        }
    }
    box.setTag(kTagFalse);
}

// The flow transmitter's Flow Max: one value in two registers.
void QuickStart::writeFlowMax(int index, const QString& typed)
{
    ParamComboBox& box = row(index);
    const double factor = num(index, ParamColumn::DisplayFactor);
    // The number the entry check took (the whole entry: "2abc" was refused there).
    const double raw = RoundHalfEven(NumericText(typed).value_or(0) * num(index, ParamColumn::resolution) / (factor != 0 ? factor : 1));
    QString name = screen_.labParameter(13)->Caption();
    name.chop(1);
    const int32_t address = int32_t(num(index, ParamColumn::AddressDecNew));
    if (WriteMultiRegisterValue(address, raw, 2, name)) {
        box.setBackColor(kRowOk);
        setCell(index, ParamColumn::ConfirmedValue, ParamCell(raw));
        setCell(index, ParamColumn::WorkingValue, ParamCell(raw));
        pauseNote(address, index);
    } else {
        // The row shows the Flow Max the unit holds, read again (none when that read fails);
        // panel 1 keeps why the write failed.
        const QString why = StatusPanel();
        if (!ReadFlowMaxRow(index))
            ShowNoValue(kMenu, index, box);
        SetStatusPanel(why);
        box.setBackColor(kRowFailed);
    }
    box.setTag(kTagFalse);
}

// A dual-sensor unit's transducer number is written while the unit is paused; the unit runs
// again afterwards on every path.
void QuickStart::writeTransducerNumber(int index, const QString& typed)
{
    ParamComboBox& box = row(index);
    const int32_t dev = shell().glDeviceID;
    ScopedPause pause(dev, GetRetryWait(), GetRetryWait(), GetInfoTxFrequency(), GetInfoTypeValue(),
                      GetSoftVersionInt(), model());
    if (!pause.paused())
        return;
    // The number the entry check took (the whole entry: "2abc" was refused there).
    const int32_t transducerNo = TransducerNumberFor(typed);
    if (!WriteRegisterRetry(dev, kRegTransducerNo, transducerNo, 3, GetRetryWait())) {
        ShowStatus(0, QStringLiteral("Change Transducer Id failed."));
        box.setBackColor(kRowFailed);
        int32_t back = int32_t(num(index, ParamColumn::ConfirmedValue));
        ParameterUpdate(index, back, kMenu, screen_);
        return;
    }
    if (!ParameterWrite(index, index, kMenu, screen_, oldMap())) {
        box.setBackColor(kRowFailed);
        return;
    }
    box.setBackColor(kRowOk);
    if (shell().gFormOpen[10] != 0)
        if (auto* info = dynamic_cast<ParameterScreen*>(FormRegistry::instance().form(FormId::Info))) {
            if (ParamComboBox* seven = info->cboParameter(7)) {
                seven->setText(box.Text());
                seven->setTag(kTagFalse);
            }
        }
}  // the pause ends here

// Every other row: the parameter write, then its follow-ups.
void QuickStart::writeParameter(int index)
{
    ParamComboBox& box = row(index);
    if (!ParameterWrite(index, index, kMenu, screen_, oldMap())) {
        box.setBackColor(kRowFailed);
        return;
    }
    box.setBackColor(kRowOk);
    afterWrite(index);
}

// ---- The follow-ups of a written row

void QuickStart::afterWrite(int index)
{
    const int32_t m = model();
    if (m == 1) {
        if (index == 2 || index == 13) {
            WriteOutputType2AndAppSel(row(2).ListIndex(), row(13).ListIndex());
            if (index == 13) {
                RelabelLevel2Rows();
                diagnosticsSetter("setAppType2", row(13).ListIndex());
            }
        } else if (index == 11 || index == 12) {
            diagnosticsSetter(index == 11 ? "setLow2" : "setHi2", row(index).ListIndex());
        } else if (index == 14) {
            AutoSetGainThresholdEWidth(row(14).ListIndex());
        } else if (index == 15) {
            AutoSetGainThresholdEWidth2(row(15).ListIndex());
        }
        return;
    }
    if (index == iAppTypeRow + 1 || index == iAppTypeRow + 3) {
        if ((m == 0 && soft() >= 577) || m == 11)
            UpdateControlStatus(index);
        else
            WriteRateDerivedRows();
    }
    if (index == iDispModeRow) {
        SetDisplayMode(int16_t(row(index).ListIndex()));
        diagnosticsSetter("setDispMode", row(index).ListIndex());
    }
    if (m == 8) {
        if (index == 2 || (index == 12 && row(2).ListIndex() == 1)) {
            loadFlowParameters(13);
            for (int r = 14; r <= 21; ++r)
                ReadFlowElementRow(r, 13);
        }
        if (index == 12 || index < 3)
            RecalcFlowMax();
    }
    if (m == 0 && shell().identity.TxFrequency == 151 && int32_t(num(index, ParamColumn::AddressDecNew)) == RegLowLevel) {
        int32_t empty = int32_t(std::lround(1.25 * num(index, ParamColumn::WorkingValue)));
        if (!WriteRegisterRetry(shell().glDeviceID, kRegEmptyDist, empty, 3, GetRetryWait())) {
            ShowStatus(0, QStringLiteral("Changing of Empty Dist failed."));
        } else {
            ShowStatus(0, QStringLiteral("Empty Dist had been changed according to changing of ") + label(index));
            showRegisterValue(kRegEmptyDist, empty);
        }
    }
}

// A register written beside the row the user changed: every shown row of this window and of
// an open Transducer Set-up window that reads that register shows the value written. The rows
// are found by their register, since the sonar-series layout moves Empty Dist from the
// Transducer Set-up window (its row 4) to this window and moves the rows after it up by one.
void QuickStart::showRegisterValue(int32_t address, int32_t value)
{
    const auto show = [&](ParameterScreen& screen, int menuNo) {
        for (int r = 0; ParamComboBox* box = screen.cboParameter(r); ++r) {
            if (box->Visible() && RowAddress(menuNo, r, oldMap()) == address) {
                int32_t shown = value;
                ParameterUpdate(r, shown, menuNo, screen);
            }
        }
    };
    show(screen_, kMenu);
    if (ParameterScreen* tx = openScreen(kTxSetupMenu, 0, FormId::TxSetup))
        show(*tx, kTxSetupMenu);
}

}  // namespace vz
