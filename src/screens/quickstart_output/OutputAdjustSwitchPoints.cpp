// The Output Adjustment window's relay set points and switch points: how a relay's mode sets
// its set-point rows, the switch points in percent of the probe, the switch buttons
// "CalMounting" and "Reset LOG", and the flow transmitter's relay set-point routines.

#include "screens/quickstart_output/OutputAdjust.h"

#include "core/CoreState.h"
#include "core/EntryFilters.h"
#include "core/FormRegistry.h"
#include "core/Frames.h"
#include "core/Neighbours.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/RegisterAccess.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "params/DeviceList.h"
#include "params/ParamState.h"
#include "params/Pause.h"
#include "params/SwitchRegisters.h"
#include "platform/system/SettingsStore.h"
#include "platform/windows/StatusSink.h"
#include "platform/system/Waiter.h"
#include "shell/LaterServices.h"
#include "shell/MainShell.h"
#include "core/ShellState.h"
#include "flowmeter/RelaySetPoints.h"
#include "screens/quickstart_output/OutputAdjustSupport.h"

namespace vz {

using namespace output_adjust::detail;

namespace {

constexpr int32_t kRegLowLevel = 12;

}  // namespace

// ---- Relay set points, switch points, switch buttons

void OutputAdjust::setRlySPPty(int iRelayModeIndex, int iParaIndex)
{
    if (model() == 1 && (iParaIndex == 5 || iParaIndex == 6))
        return;
    const int r1 = 2 * iParaIndex + 3, r2 = r1 + 1;
    if (r1 < 7 || r2 > 16)
        return;
    // Rows that the unit's map does not name set points of this relay keep the map's own label,
    // unit and scale, and are enabled as the rows' build left them.
    if (!relaySetPointRow(r1) || !relaySetPointRow(r2))
        return;
    if (iRelayModeIndex >= 8) {
        row(r1).setEnabled(true);
        row(r2).setEnabled(false);
        showText(r2, kNotApplicable);
    } else if (iRelayModeIndex == 0 || iRelayModeIndex == 1) {
        for (int r : {r1, r2}) {
            row(r).setEnabled(false);
            showText(r, kNotApplicable);
            row(r).setBackColor(kRowTakenOver);
        }
    } else {
        row(r1).setEnabled(true);
        row(r2).setEnabled(true);
    }
    if (r1 == 7)
        view_.setRowFontSize(7, row(2).ListIndex() == 9 ? 8 : 10);
    if (!(model() == 4 && iRelayModeIndex == 4))
        SetRelaySetPointProps(iRelayModeIndex, {r1, r2});
    for (int r : {r1, r2})
        lab(r).setCaption(rowLabel(r) + cell(r, ParamColumn::LabelSuffix).toText());
}

bool OutputAdjust::ReadProbeCalAndLevels()
{
    const int32_t dev = shell().glDeviceID;
    if (lProbeCalRaw == -1) {
        if (ReadRegistersRetry(dev, remote() ? 428 : 28, 1, 3, GetRetryWait()))
            lProbeCalRaw = replyWord(0);
        else
            ShowStatus(0, QStringLiteral("Read ProbCal failed."));
    }
    if (lLowLevelRaw == -1 || lHiLevelRaw == -1) {
        if (ReadRegistersRetry(dev, kRegLowLevel, 2, 3, GetRetryWait())) {
            lLowLevelRaw = replyWord(0);
            lHiLevelRaw = replyWord(1);
        } else {
            ShowStatus(0, QStringLiteral("Read Low/Hi level failed."));
        }
    }
    return lProbeCalRaw >= 0 && lLowLevelRaw >= 0 && lHiLevelRaw >= 0;
}

void OutputAdjust::ShowSwitchPointPercent(int iRow1, int iRow2, bool blCrossed)
{
    if (!ReadProbeCalAndLevels())
        return;
    if (lLowLevelRaw - lHiLevelRaw <= 0)
        return;
    for (int r : {iRow1, iRow2})
        lab(r).setCaption(rowLabel(r) + QStringLiteral("(%)") + cell(r, ParamColumn::LabelSuffix).toText());
    // A row without a value (its read failed, or a row the program does not know) shows none.
    const auto percent = [this](int from) {
        return cell(from, ParamColumn::WorkingValue).isNumber()
                   ? switchPointPercentText(cellNum(from, int(ParamColumn::WorkingValue)))
                   : QString();
    };
    row(iRow1).setText(percent(blCrossed ? iRow2 : iRow1));
    row(iRow2).setText(percent(blCrossed ? iRow1 : iRow2));
}

// A raw switch point as a percentage of the span below ProbeCal (the caches are known and the
// span is above 0); a point above ProbeCal shows 0.
QString OutputAdjust::switchPointPercentText(double raw) const
{
    const double p = (double(lProbeCalRaw) - raw) / double(lLowLevelRaw - lHiLevelRaw) * 100.0;
    return FormatPicture(p < 0 ? 0.0 : p, QStringLiteral("0.0"));
}

// Switch row 3 or 4 shows the point the unit last confirmed again: in percent when the span is
// known, otherwise as read; without one, what it showed before the entry (PutBackRow).
void OutputAdjust::showSwitchPointAgain(int r)
{
    const ParamCell confirmed = cell(r, ParamColumn::ConfirmedValue);
    setCell(r, ParamColumn::WorkingValue, confirmed);
    if (!confirmed.isNumber())
        PutBackRow(row(r), std::nullopt, row(r).ShownText());
    else if (ReadProbeCalAndLevels() && lLowLevelRaw - lHiLevelRaw > 0)
        row(r).setText(switchPointPercentText(confirmed.toNumber()));
    else
        restoreShown(r);
}

bool OutputAdjust::WriteSwitchPointPercent(int iRow)
{
    const int32_t a = newAddress(iRow);
    const QString text = row(iRow).Text();
    // An entry that is not a number as a whole is no switch point (taken as 0 it would move the
    // point to ProbeCal, cut to its leading digits it would move it elsewhere): nothing is
    // written and the row shows the unit's point again.
    const std::optional<double> percent = NumericText(text);
    if (!percent) {
        if (text.trimmed().isEmpty())
            row(iRow).setBackColor(kRowFailed);
        else
            ShowStatus(0, ConvertFailedText(text));
        showSwitchPointAgain(iRow);
        return false;
    }
    if (!ReadProbeCalAndLevels())
        return false;
    const double f = *percent / 100.0;
    const double span = double(lLowLevelRaw - lHiLevelRaw);
    double raw = double(lProbeCalRaw) - span * f;
    if (raw < 0)
        raw = 0;
    raw = RoundHalfEven(raw);
    if (raw > 65535) {
        // Beyond the register: refused, never sent cut short.
        ShowStatus(0, QStringLiteral("Change ") + lab(iRow).Caption() + QStringLiteral(" failed."));
        row(iRow).setBackColor(kRowFailed);
        return false;
    }
    if (WriteRegisterRetry(shell().glDeviceID, a, int32_t(raw), 3, GetRetryWait())) {
        row(iRow).setBackColor(kRowOk);
        row(iRow).setText(FormatPicture(f * 100.0, QStringLiteral("0.0")));
        // The unit confirmed the point: a later refused entry shows this one again.
        setCell(iRow, ParamColumn::ConfirmedValue, ParamCell(raw));
        setCell(iRow, ParamColumn::WorkingValue, ParamCell(raw));
        return true;
    }
    ShowStatus(0, QStringLiteral("Change ") + lab(iRow).Caption() + QStringLiteral(" failed."));
    row(iRow).setBackColor(kRowFailed);
    return false;
}

void OutputAdjust::refreshFactory()
{
    if (shell().gFormOpen[kFactoryWindow] == 0)
        return;
    if (auto* factory = dynamic_cast<ParameterScreen*>(FormRegistry::instance().form(FormId::Factory)))
        factory->cmdFunction_Click(0);
}

void OutputAdjust::cmdCorvCalibrat_Click()
{
    ScreenInUse use(screen_);
    EnableCommandButtons(false);
    const bool rem = remote();
    const bool ok = RunCalMounting(shell().glDeviceID, model(), rem ? 500 : 100, rem ? 506 : 106, rem ? 1 : 0);
    if (ok)
        refreshFactory();
    EnableCommandButtons(true);
}

void OutputAdjust::cmdResetLog4Corv_Click()
{
    ScreenInUse use(screen_);
    EnableCommandButtons(false);
    const int32_t dev = shell().glDeviceID;
    const bool rem = remote();
    if (!WriteRegisterRetry(dev, rem ? 446 : 46, 0, 3, GetRetryWait())) {
        ShowStatus(0, QStringLiteral("Resetting of ProbeMax was failed."));
    } else {
        ShowStatus(0, QStringLiteral("Resetting of Probe Max was successful."));
        if (!WriteRegisterRetry(dev, rem ? 445 : 45, 0xFFFF, 3, GetRetryWait())) {
            ShowStatus(0, QStringLiteral("Resetting of ProbeMin was failed."));
        } else {
            cmdFunction_Click(0);
            refreshFactory();
            ShowStatus(0, QStringLiteral("Resetting of ProbeMin and ProbeMin was successful."));
        }
    }
    EnableCommandButtons(true);
}

// ---- The flow transmitter's relay set points (flowmeter/RelaySetPoints.h)

double OutputAdjust::ReadRelaySetPoint(int relayMode, int32_t reg, const QString& name, int paramRow)
{
    return vz::ReadRelaySetPoint(relayMode, reg, name, paramRow);
}

int OutputAdjust::WriteRelaySetPoint(int paramRow, int relayMode, const QString& text)
{
    QString typed = text;
    return vz::WriteRelaySetPoint(paramRow, relayMode, typed);
}

QString OutputAdjust::GetRelayValueText()
{
    return vz::GetRelayValueText();
}

void OutputAdjust::setAnalogMode(int mode)
{
    DiagnosticsWindow::instance().setAnalogMode(int16_t(mode));
}

}  // namespace vz
