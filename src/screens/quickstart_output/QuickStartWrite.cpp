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
#include "platform/Waiter.h"
#include "core/ShellState.h"
#include "screens/quickstart_output/QuickStartSupport.h"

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

// ---- Write rules

void QuickStart::pauseNote(int32_t address, int r)
{
    ShowPausedNoteAfterChange(shell().glDeviceID, address, label(r), deviceText());
}

bool QuickStart::firmwareRefuses(int index, int p) const
{
    const int32_t v = soft();
    const int32_t m = model();
    const bool disp = index == iDispModeRow;
    if (v < 374)
        return disp && (p <= 1 || p >= 6);
    if (m == 1)
        return (index == 2 && p == 0) || (disp && (p <= 2 || p >= 6)) || (index == 14 && p == 0);
    if (m == 7)
        return disp && (p <= 2 || p >= 6);
    if (v < 394)
        return disp && p == 0;
    return false;
}

void QuickStart::cboParameter_Validate(int index)
{
    if (index < 0 || index >= kQuickStartRows)
        return;
    ParamComboBox& box = row(index);
    ShowStatus(0, QString());
    if (box.Text().trimmed().toUpper() == kNotApplicable)
        return;
    if (!writingAll && busy())
        return;
    if (box.Tag() != kTagTrue)
        return;
    box.setTag(kTagFalse);

    // The pump entry of row 2 is no value of the unit's: it only opens the Pump Control window,
    // which the row's double click (or F5) does. Leaving the row on it writes nothing.
    if (isPumpControlEntry(index)) {
        ShowStatus(0, QStringLiteral("PumpControl opens Pump Control: double-click the row or press F5."));
        return;
    }

    const int32_t dev = shell().glDeviceID;
    const int32_t m = model();
    const int32_t v = soft();
    const int32_t address = int32_t(num(index, ParamColumn::AddressDecNew));
    const QString lab = label(index);

    // The flow transmitter's flow-element rows and the rate rows it derives itself.
    if (m == 8) {
        if (index >= 14) {
            // Flow Max follows the element the unit holds: a refused entry or a failed write
            // changes nothing more, and the refusal stays on panel 1.
            if (WriteFlowElementRow(index, 13) == ElementWrite::Written && RecalcFlowMax())
                pauseNote(address, index);
            return;
        }
        if (index == iAppTypeRow + 1 || index == iAppTypeRow + 3) {
            int32_t w = int32_t(num(index, ParamColumn::WorkingValue));
            ParameterUpdate(index, w, kMenu, screen_);
            ShowStatus(0, QStringLiteral("This value cannot be changed."));
        }
    }

    // Features the firmware lacks.
    if (firmwareRefuses(index, box.ListIndex())) {
        cboParameter_DblClick(index);
        ShowStatus(0, QStringLiteral("Not available in software version ") + versionText(v));
        return;
    }

    // The application type.
    if (index == iAppTypeRow) {
        if (box.Text() == QStringLiteral("Universl")) {
            cboParameter_DblClick(index);
            ShowStatus(0, QStringLiteral("You can only change ") + lab + QStringLiteral(" to Universal via Flow Table."));
            return;
        }
        if ((m == 0 && v >= 577) || m == 11) {
            int a = box.ListIndex();
            if (m == 11 && a > 3)
                ++a;
            const auto& apps = dbState().gvAppTypeTable;
            if (a < 0 || a >= apps.size())
                return;
            const int32_t n = apps[a].value(2).toInt();
            const QString name = apps[a].value(1).toString();
            if (n == int32_t(num(index, ParamColumn::WorkingValue)))
                return;
            if (WriteRegisterRetry(dev, address, n, 3, GetRetryWait())) {
                ShowStatus(0, QStringLiteral("Setting of AppType = ") + name + QStringLiteral(" was successful."));
                box.setBackColor(kRowOk);
                setCell(index, ParamColumn::WorkingValue, ParamCell(n));
                setCell(index, ParamColumn::ConfirmedValue, ParamCell(n));
                iAppTypeIndex = a;
                UpdateControlStatus(index);
                pauseNote(address, index);
            } else {
                ShowStatus(0, QStringLiteral("Setting of AppType = ") + name + QStringLiteral(" failed."));
                box.setBackColor(kRowFailed);
            }
            return;
        }
    }

    const QString entry = box.Text().replace(QLatin1Char(','), QLatin1Char('.'));

    // Percentage levels of model 1 while the second application is "Clarity".
    if (m == 1 && (index == 11 || index == 12) && row(13).ListIndex() == 0) {
        const std::optional<double> typed = NumericText(entry);
        const long e = typed ? std::lround(*typed * 100.0) : -1;
        if (!typed || e < 0 || e > 10000) {
            ShowStatus(0, lab + QStringLiteral(" must be >=0 and <= 100"));
            box.setText(QString::number((10000.0 - num(index, ParamColumn::WorkingValue)) / 100.0, 'f', 2));
            return;
        }
        const int32_t raw = int32_t(10000 - e);
        if (WriteRegisterRetry(dev, address, raw, 2, GetRetryWait())) {
            box.setBackColor(kRowOk);
            ShowStatus(0, QStringLiteral("Changing of ") + lab + QStringLiteral(" was successful."));
            setCell(index, ParamColumn::WorkingValue, ParamCell(raw));
            setCell(index, ParamColumn::ConfirmedValue, ParamCell(raw));
            box.setText(QString::number((10000.0 - raw) / 100.0, 'f', 2));
            pauseNote(address, index);
        } else {
            box.setBackColor(kRowFailed);
            ShowStatus(0, QStringLiteral("Changing of ") + lab + QStringLiteral(" failed."));
        }
        return;
    }

    // Display-mode rows whose register value is offset from the list position.
    if (index == iDispModeRow && (sonarSeries() || m == 2 || blTdrDispList)) {
        const int p = box.ListIndex();
        const int confirmed = int(num(index, ParamColumn::ConfirmedValue));
        if (confirmedAs(index, p))
            return;
        const int value = p + iDispModeOffset;
        const double mn = num(index, ParamColumn::min);
        const double mx = num(index, ParamColumn::max);
        if (value < mn) {
            ShowStatus(0, lab + QStringLiteral(" value must be >= ") + QString::number(mn));
            box.setListIndex(confirmed);
        } else if (value > mx) {
            ShowStatus(0, lab + QStringLiteral(" value must be <= ") + QString::number(mx));
            box.setListIndex(confirmed);
        } else if (WriteRegisterRetry(dev, address, value, 3, GetRetryWait())) {
            box.setBackColor(kRowOk);
            setCell(index, ParamColumn::ConfirmedValue, ParamCell(p));
            setCell(index, ParamColumn::WorkingValue, ParamCell(p));
            ShowStatus(0, QStringLiteral("Changing of ") + lab + QStringLiteral(" was successful."));
            pauseNote(address, index);
        } else {
            box.setBackColor(kRowFailed);
        }
        box.setTag(kTagFalse);
        return;
    }

    // The density row of the sonar series, and GN4 that follows it.
    if (sonarSeries() && index == iDensityRow) {
        const int p = box.ListIndex();
        if (confirmedAs(index, p))
            return;
        if (p >= 0 && p < box.ListCount()) {
            if (!WriteRegisterRetry(dev, address, p + iDensityOffset, 3, GetRetryWait())) {
                box.setBackColor(kRowFailed);
            } else {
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
        return;
    }

    // Every other row.
    if (!ParamWrFormat(index, kMenu, screen_))
        return;
    if (box.Text().trimmed().isEmpty()) {
        box.setBackColor(kRowFailed);
        return;
    }
    if (m == 8 && index == 13) {
        const double factor = num(index, ParamColumn::DisplayFactor);
        // The number the entry check took (the whole entry: "2abc" was refused there).
        const double raw = RoundHalfEven(NumericText(entry).value_or(0) * num(index, ParamColumn::resolution) / (factor != 0 ? factor : 1));
        QString name = screen_.labParameter(13)->Caption();
        name.chop(1);
        if (WriteMultiRegisterValue(address, raw, 2, name)) {
            box.setBackColor(kRowOk);
            setCell(index, ParamColumn::ConfirmedValue, ParamCell(raw));
            setCell(index, ParamColumn::WorkingValue, ParamCell(raw));
            pauseNote(address, index);
        } else {
            box.setBackColor(kRowFailed);
        }
        box.setTag(kTagFalse);
        return;
    }

    const bool sensorRow = m == 0 && (index == 13 || index == 14) && IsDualSensorMode();
    if (sensorRow) {
        // The transducer number is written while the unit is paused; the unit runs again
        // afterwards on every path.
        ScopedPause pause(dev, GetRetryWait(), GetRetryWait(), GetInfoTxFrequency(), GetInfoTypeValue(),
                          GetSoftVersionInt(), m);
        if (!pause.paused())
            return;
        // The number the entry check took (the whole entry: "2abc" was refused there); one the
        // register cannot hold goes as -1, which is refused and never sent.
        const double transducer = NumericText(entry).value_or(-1);
        const int32_t transducerNo = transducer >= 0 && transducer <= 65535 ? int32_t(std::lround(transducer)) : -1;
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
        return;  // the pause ends here
    }

    if (!ParameterWrite(index, index, kMenu, screen_, oldMap())) {
        box.setBackColor(kRowFailed);
        return;
    }
    box.setBackColor(kRowOk);
    afterWrite(index);
}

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
