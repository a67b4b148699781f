// The Output Adjustment window's writes: the validation of a changed row the user leaves and
// the row writer with its rules (speed and protocol, relay modes and the order of their set
// points, pump number, analog mode) and follow-ups.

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
#include "params/ParameterIO.h"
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

constexpr int32_t kRegCommand = 100;
constexpr int32_t kRestartAmp = 32768;
constexpr int kDiagnosticsWindow = 5;

}  // namespace

bool OutputAdjust::cboParameter_Validate(int index)
{
    if (index < 0 || index >= kOutputAdjustRows || busy())
        return false;
    if (row(index).Text() == kNotApplicable)
        return false;
    const int32_t m = model();
    if (index == 5 && (m == 20 || m == 22 || m == 23 || m == 24 || m == 25))
        return false;
    ScreenInUse use(screen_);
    const double old12 = cellNum(12, int(ParamColumn::ConfirmedValue));
    EnableCommandButtons(false);
    const BusyPointer busy;
    bool cancel = false;
    // A row the program does not know is written by no rule of this window, nor followed up.
    if (row(index).Tag() == kTagTrue && !RefuseRowNotKnown(kMenu, index, row(index), oldMap(), RowAccess::Write)) {
        WriteOutputAdjustRow(index, cancel);
        if (switchModel() && index == 11) {
            // The whole screen follows the new span.
            EnableCommandButtons(true);
            cmdFunction_Click(0);
            EnableCommandButtons(false);
        } else if (switchModel() && index == 12) {
            const int li = row(12).ListIndex();
            if (li <= 0 || old12 <= 0) {
                const int32_t value = li != 0 ? 1 : 0;
                if (WriteRegisterRetry(shell().glDeviceID, remote() ? 471 : 71, value, 3, GetRetryWait())) {
                    ShowStatus(0, QStringLiteral("Changing of Probe Type was successful."));
                    if (shell().gFormOpen[kFactoryWindow] != 0)
                        if (auto* factory =
                                dynamic_cast<ParameterScreen*>(FormRegistry::instance().form(FormId::Factory)))
                            if (ParamComboBox* r15 = factory->cboParameter(15))
                                r15->setListIndex(value);
                } else {
                    ShowStatus(0, QStringLiteral("Changing of Probe Type failed."));
                }
            }
        }
    }
    row(index).setTag(kTagFalse);
    EnableCommandButtons(true);
    return cancel;
}

// ---- The row writer

void OutputAdjust::pauseNote(int r)
{
    ShowPausedNoteAfterChange(shell().glDeviceID, newAddress(r), rowLabel(r), deviceText());
}

// The value the row held before the refused entry.
void OutputAdjust::restoreShown(int r)
{
    // The row's value where it holds one, in the row's picture and the locale's mark as the
    // row showed it before; otherwise what it showed before (PutBackRow).
    std::optional<QString> unitText;
    if (cell(r, ParamColumn::WorkingValue).isNumber()) {
        const double v = cellNum(r, int(ParamColumn::WorkingValue)) / cellNum(r, int(ParamColumn::resolution))
                         * cellNum(r, int(ParamColumn::DisplayFactor));
        const QString picture = cell(r, ParamColumn::dataFormat).toText();
        unitText = picture.isEmpty() ? FormatGeneral(v) : FormatPicture(v, picture);
    }
    PutBackRow(row(r), unitText, row(r).ShownText());
}

void OutputAdjust::WriteOutputAdjustRow(int r, bool& cancel)
{
    const int32_t m = model();
    if (m != 5 && !switchModel() && secondSetPointBelowFirst(r)) {
        ShowStatus(0, QStringLiteral("Relay Set Point 2 must be >= Set Point 1."));
        cancel = true;
    }

    // Rows with a write of their own.
    if (m == 8 && r >= 7 && r <= 16) {
        if (writeFlowRelaySetPoint(r, cancel))
            return;
    } else if (switchModel() && (r == 3 || r == 4)) {
        if (WriteSwitchPointPercent(r))
            pauseNote(r);
        return;
    } else if (switchModel() && r == 2) {
        writeSwitchAutoManual();
        return;
    } else if (m == 4 && r == 5) {
        writePumpNumber();
        return;
    }
    writeGeneralRow(r, cancel);
}

// A relay's second set point may not lie below its first.
bool OutputAdjust::secondSetPointBelowFirst(int r)
{
    const bool checked = (r == 8 || r == 10 || r == 12 || ((r == 14 || r == 16) && model() != 1))
                         && relaySetPointRow(r - 1) && relaySetPointRow(r);
    return checked && setPointsOutOfOrder(r - 1, r);
}

// The flow transmitter's set points of the temperature, time and totaliser modes (6 and over)
// have a write of their own; a refused entry shows the set point the unit holds again. False
// where the row is left to the general write.
bool OutputAdjust::writeFlowRelaySetPoint(int r, bool& cancel)
{
    const int mode = row(GetRelayModeRow(r)).ListIndex();
    if (!cancel && mode >= 6) {
        const int result = WriteRelaySetPoint(r, mode, row(r).Text());
        if (result == 1) {
            ShowStatus(0, QStringLiteral("Change of ") + rowLabel(r) + QStringLiteral(" was successful."));
            row(r).setBackColor(kRowOk);
            pauseNote(r);
            // The row shows the number the write took from it.
            const double written = NumericText(row(r).Text()).value_or(0.0);
            if (mode != 8)
                row(r).setText(FormatPicture(written, cell(r, ParamColumn::dataFormat).toText()));
            // A later refused entry shows the value the unit now holds.
            if (mode == kRelayTotaliser)
                dblTotaliserSetPoint = written;
            cascade(r);
            return true;
        }
        if (result == 2)
            return true;
        if (result == -1000) {
            row(r).setBackColor(kRowFailed);
            return true;
        }
        cancel = true;
    }
    if (!cancel)
        return false;
    if (mode == 8) {
        row(r).setText(GetRelayValueText());
    } else if (mode == 9) {
        row(r).setText(FormatPicture(dblTotaliserSetPoint, QStringLiteral("0.0000")));
    } else {
        const double v = cellNum(r, int(ParamColumn::WorkingValue)) / cellNum(r, int(ParamColumn::resolution))
                         * cellNum(r, int(ParamColumn::DisplayFactor));
        row(r).setText(FormatPicture(v, cell(r, ParamColumn::dataFormat).toText()));
    }
    return true;
}

// A switch's auto or manual row: bit 4 of its register, then the relay mode; the switch points
// are the user's in manual only.
void OutputAdjust::writeSwitchAutoManual()
{
    const int32_t dev = shell().glDeviceID;
    const int li = row(2).ListIndex();
    if (!WriteRegisterBit(dev, newAddress(2), int16_t(li), 4, rowLabel(2), -1, 0)) {
        row(2).setBackColor(kRowFailed);
        return;
    }
    row(2).setBackColor(kRowOk);
    if (WriteRegisterRetry(dev, kRegRelayModes, li, 3, GetRetryWait()))
        pauseNote(2);
    else
        ShowStatus(0, QStringLiteral("Change relay mode failed."));
    row(3).setEnabled(li == 1);
    row(4).setEnabled(li == 1);
}

// The pump controller's pump number (1 to 3, the row's entry + 1), then the relays it takes over.
void OutputAdjust::writePumpNumber()
{
    const int n = row(5).ListIndex() + 1;
    if (n < 1 || n > 3) {
        ShowStatus(0, QStringLiteral("Pump number must between 1 and 3."));
    } else if (WriteRegisterRetry(shell().glDeviceID, newAddress(5), n, 3, GetRetryWait())) {
        ShowStatus(0, QStringLiteral("Changing of Pump Number was successful."));
        row(5).setBackColor(kRowOk);
        setCell(5, ParamColumn::ConfirmedValue, ParamCell(n - 1));
        setCell(5, ParamColumn::WorkingValue, ParamCell(n - 1));
        pumpTakeOver(row(5).ListIndex());
        pauseNote(5);
    } else {
        ShowStatus(0, QStringLiteral("Changing of Pump Number failed."));
        row(5).setBackColor(kRowFailed);
        const int back = int(cellNum(5, int(ParamColumn::WorkingValue)));
        if (back >= 0 && back <= 2)
            row(5).setListIndex(back);
    }
    setPointsByOff();
}

// Every other row: the row's own check (format and limits), the write, what follows it; a
// refused set point shows the row's value again.
void OutputAdjust::writeGeneralRow(int r, bool cancel)
{
    if (cancel) {
        restoreShown(r);
        return;
    }
    if (!ParamWrFormat(r, kMenu, screen_))
        return;
    if (row(r).Text().isEmpty()) {
        row(r).setBackColor(kRowFailed);
        // The error report appended to what panel 1 shows.
        const QString current = StatusSink::instance().panelText(1);
        ShowStatus(0, current + QStringLiteral("Number - 13\r\nType mismatch"));
        return;
    }
    if (!ParameterWrite(r, r, kMenu, screen_, oldMap())) {
        row(r).setBackColor(kRowFailed);
        return;
    }
    row(r).setBackColor(kRowOk);
    afterWrite(r);
}

void OutputAdjust::afterWrite(int r)
{
    const int32_t m = model();
    if (m == 5) {
        if (r == 1) {
            const int li = row(1).ListIndex();
            shell().glTCPServerPortNo = li == 0 ? 25 : li == 1 ? 2000 : 1000;
        } else if (r == 5) {
            row(4).setEnabled(row(5).ListIndex() != 1);
        }
        return;
    }
    if (r == 0)
        RestartAmpAfterSpeedChange(0);
    // The PC's serial port follows the unit's protocol only where it is the line to the unit.
    // On a network, modem or link-server connection the unit's port is on the far side: the
    // connection keeps its type, port settings and time-out, and stays usable.
    if (r == 1 && row(1).ListIndex() == 1) {
        speedBeforeHart_ = row(0).Text().trimmed();
        if (pcPortIsTheLine()) {
            setPortSettings(QStringLiteral("1200,o,8,1"));
            shell().gbyCommType = 4;
            SetReplyTimeoutChoice(10);
        }
        readTag = QStringLiteral("Reading");
        cboParameter_DblClick(0);
        row(0).setEnabled(false);
        readTag.clear();
    } else if (r == 1) {
        if (pcPortIsTheLine()) {
            const QString speed = row(0).Text().trimmed().isEmpty() ? speedBeforeHart_ : row(0).Text();
            setPortSettings(speed + QStringLiteral(",n,8,1"));
            shell().gbyCommType = 0;
            const int li = row(0).ListIndex();
            SetReplyTimeoutChoice(li == 0 ? 3 : li == 1 ? 1 : 0);
        }
        row(0).setEnabled(true);
    }
    if (r == 0 || r == 1)
        if (MainShell* main = MainShell::current())
            main->setMainTitle(!oldMap(), m);
    if (r == 2 && m == 4) {
        showPumpRows();
        setPointsByOff();
    } else if (r >= 2 && r <= 6 && !switchModel()) {
        const int li = row(r).ListIndex();
        setRlySPPty(li, r);
        if (li >= 1) {
            // The single-row read runs only while the buttons are enabled.
            if (ParamButton* b = screen_.cmdFunction(0))
                b->setEnabled(true);
            if (ParamButton* b = screen_.cmdFunction(1))
                b->setEnabled(true);
            cboParameter_DblClick(2 * r + 3);
            cboParameter_DblClick(2 * r + 4);
        }
    }
    if (!switchModel())
        cascade(r);
    if (rowLabel(r).trimmed().toLower() == QLatin1String("analog")) {
        const int li = row(r).ListIndex();
        if ((li == 0 || li == 1) && shell().gFormOpen[kDiagnosticsWindow] == kDiagnosticsWindow)
            setAnalogMode(li);
    }
}

// Whether the first set point's row holds a number above the second's. Both rows are read
// whole, whatever decimal mark they show; a row that holds no number is left to its own write,
// which refuses it.
bool OutputAdjust::setPointsOutOfOrder(int first, int second)
{
    const std::optional<double> low = NumericText(row(first).Text());
    const std::optional<double> high = NumericText(row(second).Text());
    return low && high && *low > *high;
}

// A first set point written above its relay's enabled second set point takes the second along.
void OutputAdjust::cascade(int r)
{
    const int32_t m = model();
    if (m == 5 || switchModel())
        return;
    const bool first = (r == 7 || r == 9 || r == 11 || ((r == 13 || r == 15) && m != 1)) && relaySetPointRow(r)
                       && relaySetPointRow(r + 1);
    if (!first || !row(r + 1).Enabled())
        return;
    if (setPointsOutOfOrder(r, r + 1)) {
        row(r + 1).setText(row(r).Text());
        bool cancel = false;
        WriteOutputAdjustRow(r + 1, cancel);
    }
}

void OutputAdjust::RestartAmpAfterSpeedChange(int r)
{
    if (ParamButton* b = screen_.cmdFunction(0))
        b->setEnabled(false);
    if (ParamButton* b = screen_.cmdFunction(1))
        b->setEnabled(false);
    ShowStatus(0, QStringLiteral("Restart Amp after changing Comm Speed, please wait..."));
    WaitMs(700);
    if (WriteRegisterRetry(shell().glDeviceID, kRegCommand, kRestartAmp, 3, lReplyWaitMs)) {
        const BusyPointer busy;
        WaitMs(5000);
        if (pcPortIsTheLine()) {
            setPortSettings(row(r).Text() + QStringLiteral(",n,8,1"));
            const int li = row(r).ListIndex();
            SetReplyTimeoutChoice(li == 0 ? 3 : li == 1 ? 1 : 0);
        }
        ShowStatus(0, QStringLiteral("Restart Amp Successfully after changing Comm Speed"));
    } else {
        ShowStatus(0, QStringLiteral("Restart Amp Failed after changing Comm Speed"));
        row(r).setBackColor(kRowFailed);
    }
}

bool OutputAdjust::pcPortIsTheLine() const
{
    const uint8_t type = shell().gbyCommType;
    return type == 0 || type == 4;
}

void OutputAdjust::setPortSettings(const QString& text)
{
    shell().gsCommSettings = text;
    if (MainShell* main = MainShell::current())
        main->MSComm1().setSettings(text);
}

}  // namespace vz
