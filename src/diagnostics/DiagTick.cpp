// The poll: the timer's tick and its stages in order, the once-per-window readings, the live
// block, and the tick's ways out (error path, stop and unload).

#include "diagnostics/DiagnosticsLogic.h"

#include "core/Exchange.h"
#include "core/Neighbours.h"
#include "core/NumberFormat.h"
#include "core/Names.h"
#include "db/ReferenceData.h"
#include "diagnostics/DiagLogicSupport.h"
#include "params/ParameterIO.h"
#include "params/RegisterMap.h"
#include "platform/system/LocalTime.h"
#include "shell/Identification.h"
#include "shell/SensorNumber.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>

#include <algorithm>
#include <exception>

namespace vz::diag {

using namespace detail;

// ---- The tick

void DiagnosticsLogic::DiagTimer_Timer()
{
    // A tick never overlaps another; a timer event while another exchange waits is skipped.
    if (ticking_ || unloaded_ || IsExchangeBusy())
        return;
    QPointer<DiagnosticsLogic> self(this);
    // The poll is not the user's operation: its accesses leave the pointer alone.
    const QuietPointer quiet;
    ticking_ = true;
    view_.beginTick();
    try {
        runTick(self);
    } catch (const std::exception& e) {
        if (!self.isNull())
            errorPath(self, QString::fromLocal8Bit(e.what()));
    }
    if (self.isNull())
        return;
    ticking_ = false;
    view_.endTick();
}

void DiagnosticsLogic::updateCaption()
{
    const DbState& db = dbState();
    const QString site = db.gvSiteInfo[1].toString();
    const int32_t khz = shell().identity.TxFrequency;
    const QString frequency = khz > 0 ? QString::number(khz) : QString();
    const QDateTime when = LocalNow();
    controls_.caption = DiagCaption(site, shell().glDeviceID, ModelNameFromCode(Model()), Model(), frequency,
                                    when.toString(QStringLiteral("dd/MM/yy")) + QLatin1Char(' ')
                                        + when.toString(QStringLiteral("hh:mm:ss")));
    changed();
}

void DiagnosticsLogic::runTick(const QPointer<DiagnosticsLogic>& self)
{
    const auto ends = [&self] { return Gone(self) || self->DiagTimerWait; };
    if (ends())
        return;
    stage("caption");
    updateCaption();
    if (!shell().connected) {
        // A request cannot go on without the link; the unit is put back when the link returns.
        if (controls_.mapChecked || map_.stage() != 0)
            map_.abandon();
        return;
    }
    ShellState& sh = shell();
    const int32_t model = Model();
    DistScale = CycleDistScale(params().gdDistFactor, checkLongRange(), model);

    if (!mapRequestStage(self))
        return;
    EchoCount = controls_.echoCountTag.toInt();
    if (ThreeEchoLimit && sh.gbyAccessPriority < 7)
        EchoCount = 3;
    log_.beginRecord();
    glFirstDevId = sh.glDeviceID;

    if (map_.stage() != 0) {
        stage("map read");
        if (!map_.readStage())
            return;
    }

    stage("slots");
    if (!slots_.stage())
        return;

    stage("settings");
    if (!onceReadings(self))
        return;

    stage("readouts");
    if (!readoutsStage(self, model))
        return;

    stage("switch");
    setSwOnOff();
    if (ends())
        return;

    stage("block");
    if (!blockStage(self))
        return;
    // The record's rows and output: this tick's values, or the last ones after a failed read.
    log_.addRowsAndOutput(OutputValue, RelayOn, switch_.switchSpan());

    stage("echoes");
    if (!echoStage(self))
        return;

    stage("log");
    if (sh.ActiveFrmNo != kDiagWindow)
        return;
    log_.writeRecord();
    // The head of the totaliser record from the register value of the low point.
    if (Model() == 8 && !flow_.logPoll(LowPoint / DistScale))
        return;

    stage("end");
    FirstReadDone = true;
    if (view_.windowVisible() || sh.blDiagActivated)
        return;
    // Hidden and deactivated during the tick: the window goes.
    stopAndUnload(self);
}

// The map's stages before the record: a unit left mapped put back, then the next step of a map
// request.
bool DiagnosticsLogic::mapRequestStage(const QPointer<DiagnosticsLogic>& self)
{
    const auto ends = [&self] { return Gone(self) || self->DiagTimerWait; };
    if (map_.unitToPutBack()) {
        stage("map");
        map_.putUnitBack();
        if (ends())
            return false;
    }
    if (controls_.mapChecked) {
        stage("map");
        if (!map_.requestStage())
            return false;
    }
    return !ends();
}

// The readouts: the display mode, a flow unit's panel flow while its button is down, the volume
// and flow values.
bool DiagnosticsLogic::readoutsStage(const QPointer<DiagnosticsLogic>& self, int32_t model)
{
    const auto ends = [&self] { return Gone(self) || self->DiagTimerWait; };
    ReadDisplayModeForReadout(self);
    if (ends())
        return false;
    if (flow_.pressed() && model == 8) {
        if (const std::optional<double> flow = flow_.readPanel())
            FlowNow = *flow;
        if (ends())
            return false;
    }
    ReadVolumeFlowValues(self);
    return !ends();
}

// Each while not yet known, for the units with a second pair of points (the first series from
// software 374, model 19): Low 2 and Hi 2, App Type 2 and the second readout it shows, the flow
// margin.
bool DiagnosticsLogic::secondPointReadings(const QPointer<DiagnosticsLogic>& self)
{
    const int32_t model = Model();
    const int32_t unit = shell().glDeviceID;
    if (Low2 == -1 || HighPoint == -1) {
        SetStatusPanel(QStringLiteral("Requesting Low 2 & Hi 2..."));
        const bool ok = ReadRegisters(unit, RegLow2, 2);
        if (Gone(self))
            return false;
        if (ok) {
            Low2 = ReplyRegister(0) * DistScale;
            Hi2 = ReplyRegister(1) * DistScale;
        }
    }
    if (AppType2 == -1) {
        SetStatusPanel(QStringLiteral("Requesting App Type 2..."));
        const bool ok = ReadRegisters(unit, RegAppType2, 1);
        if (Gone(self))
            return false;
        if (ok)
            AppType2 = ReplyRegister(0);
    }
    if (AppType2 >= 0 && AppType2 <= 3) {
        const bool row13 = Soft() >= 392 && model != 19;
        view_.screen().cboParameter(13)->setVisible(row13);
        view_.screen().labParameter(13)->setVisible(row13);
        controls_.readout2Visible = true;
        changed();
    }
    if (FlowMargin == -1) {
        const bool ok = ReadRegistersRetry(unit, RegFlowMargin, 1, 2, GetRetryWait());
        if (Gone(self))
            return false;
        if (ok)
            FlowMargin = ReplyRegister(0);
    }
    return true;
}

bool DiagnosticsLogic::onceReadings(const QPointer<DiagnosticsLogic>& self)
{
    const auto ends = [&self] { return Gone(self) || self->DiagTimerWait; };
    const int32_t model = Model();
    const int32_t unit = shell().glDeviceID;
    if (((model == 1 && Soft() >= 374) || model == 19) && !secondPointReadings(self))
        return false;
    if (ends())
        return false;

    if (MapUsed == -1 && model != 1 && !IsSwitchModel(model)) {
        SetStatusPanel(QStringLiteral("Requesting MapUsed Dist..."));
        const bool ok = ReadRegisters(unit, RegMapUsed.on(OldMap()), 1);
        if (Gone(self))
            return false;
        if (ok)
            MapUsed = ReplyRegister(0);
    }
    if (ends())
        return false;

    if (sensorNoRequested_) {
        SetStatusPanel(QStringLiteral("Requesting Sensor Number..."));
        const bool ok = ReadSensorNo(view_.screen(), kDiagMenu, kSensorRow);
        if (Gone(self))
            return false;
        if (ok) {
            sensorNoRequested_ = false;
            view_.screen().cboParameter(kSensorRow)->setEnabled(true);
        }
    }
    if (ends())
        return false;

    if (AnalogMode == -1 && !IsSwitchModel(model)) {
        SetStatusPanel(QStringLiteral("Reading analog output mode..."));
        const bool ok = ReadRegistersRetry(unit, RegAnalogMode.on(OldMap()), 1, kTries, GetRetryWait());
        if (Gone(self))
            return false;
        if (ok) {
            SetStatusPanel(QStringLiteral("Reading of analog output mode was successful."));
            AnalogMode = ReplyRegister(0);
        } else {
            SetStatusPanel(QStringLiteral("Reading of analog output mode failed."));
        }
    }
    return !ends();
}

void DiagnosticsLogic::ReadDisplayModeForReadout(const QPointer<DiagnosticsLogic>& self)
{
    const int32_t model = Model();
    if (model >= 20) {
        DispMode = 3;
        ReadoutMode = 0;
        return;
    }
    if (model == 0 && shell().identity.TxFrequency == 151) {
        ReadoutMode = 0;
        return;
    }
    if (!ReadWhileUnknown(self, shell().glDeviceID, DispMode, RegDisplayMode, QStringLiteral("Display Mode")))
        return;
    if (DispMode < 0)
        return;
    ReadoutMode = ReadoutModeFor(model, Soft(), DispMode, shell().gbyCommType);
}

void DiagnosticsLogic::ReadVolumeFlowValues(const QPointer<DiagnosticsLogic>& self)
{
    const int32_t unit = shell().glDeviceID;
    if (ReadoutMode == 1) {
        if (!ReadWhileUnknown(self, unit, VolPctHi, RegVolPctHi, QStringLiteral("volume percentage at Hi level")))
            return;
        if (!ReadWhileUnknown(self, unit, VolPctLow, RegVolPctLow, QStringLiteral("volume percentage at Low level")))
            return;
        if (VolPctHi >= 0 && VolPctLow >= 0 && VolPctHi < VolPctLow)
            std::swap(VolPctHi, VolPctLow);
        SetStatusPanel(QStringLiteral("Reading volume percentage..."));
        const bool ok = ReadRegistersRetry(unit, RegVolPct, 1, kTries, GetRetryWait());
        if (Gone(self))
            return;
        if (ok) {
            SetStatusPanel(QStringLiteral("Reading of volume percentage was successful."));
            VolPct = ReplyRegister(0);
            FullScale = ReadMultiRegisterValue(RegTableReadBackFsv, 2, QStringLiteral("Full Scale Value"));
        } else {
            SetStatusPanel(QStringLiteral("Reading of volume percentage failed."));
        }
    } else if (ReadoutMode == 2) {
        if (FlowMax == -1) {
            FlowMax = ReadMultiRegisterValue(RegFlowMax, 2, QStringLiteral("Flow Max"));
            if (Gone(self))
                return;
        }
        // The flow panel reads the same record itself and sets the flow.
        if (flow_.pressed())
            return;
        SetStatusPanel(QStringLiteral("Reading Flow..."));
        const bool ok = ReadRegisters(unit, RegRtcRamRecord, kRtcRamRecordCount);
        if (Gone(self))
            return;
        if (ok)
            FlowNow = RxByte(16) * 16777216.0 + RxByte(13) * 65536.0 + RxByte(18) * 256.0 + RxByte(15);
        else
            SetStatusPanel(QStringLiteral("Reading of Flow failed."));
    }
}

bool DiagnosticsLogic::blockStage(const QPointer<DiagnosticsLogic>& self)
{
    ShellState& sh = shell();
    const bool flowView = flow_.pressed() && Model() == 8;
    LiveBlockPlan plan = LiveBlockFor(Model(), Soft(), AppType2, flowView);
    plan.firstRow = switch_.firstSwitchRow();
    switch_.clearPercent();
    if (sh.ActiveFrmNo != kDiagWindow)
        return false;
    controls_.lampColour = kBlack;
    changed();
    SetStatusPanel(QStringLiteral("Requesting data..."));
    const bool read = BlockRead(plan.count, plan.rows, plan.first, plan.firstRow, kDiagMenu, view_.screen(), OldMap());
    if (Gone(self))
        return false;
    // A reply that came after the user chose another unit is not this tick's any more.
    if (sh.glDeviceID != glFirstDevId)
        return false;
    if (read) {
        SetStatusPanel(QStringLiteral("Requesting Data was successful."));
        if (IsSwitchModel(Model()))
            switch_.decode(plan);
        decodeBlock(plan);
        if (flowView)
            flow_.showHead(plan);
        traceSample();
        if (IsSwitchModel(Model()))
            switch_.rowsAfterTraces(switchReadings());
    }
    return true;
}

void DiagnosticsLogic::decodeBlock(const LiveBlockPlan& plan)
{
    // Register r of the live set, wherever the block starts (register 123 lies at plan.offset).
    const auto reg = [&plan](uint16_t r) { return ReplyRegister(plan.offset / 2 + (r - RegLowPoint)); };
    LowPoint = reg(RegLowPoint) * DistScale;
    HighPoint = reg(RegHighPoint) * DistScale;
    LiveDistance = reg(RegLiveDistance) * DistScale;
    RelayOn = (reg(RegRelayBits) >> kRelayOnBit) & 1;
    LiveDistance2 = ReplyRegister(1) * DistScale;
    BlockFirstRaw = ReplyRegister(0);

    if (LiveDistance > LowPoint)
        LiveDistance = LowPoint;
    if (LiveDistance < HighPoint)
        LiveDistance = HighPoint;
    if (LiveDistance2 > Low2)
        LiveDistance2 = Low2;
    if (LiveDistance2 < Hi2)
        LiveDistance2 = Hi2;

    // The echo window's edges: distances like the echoes', placed on the current span.
    const auto place = [this](int32_t raw) {
        if (byTankMode == 1)
            return RoundHalfEven((raw * DistScale - tankOffset_) * tankScale_ / 2);
        return RoundHalfEven((raw * DistScale - plotOffset_) * plotScale_);
    };
    Marker1X = place(reg(RegWindowStart));
    Marker2X = place(reg(RegWindowEnd));
}

// ---- Ending the window from the tick

void DiagnosticsLogic::errorPath(const QPointer<DiagnosticsLogic>& self, const QString& description)
{
    ProgramLogSink* log = shell().programLog;
    if (log && log->isOpen())
        log->printLine(ErrorTraceLine(now(), traceFields(), description));
    EnableDiagnosticButton();
    stopAndUnload(self);
}

void DiagnosticsLogic::stopAndUnload(const QPointer<DiagnosticsLogic>& self)
{
    bool waitAtUnload = DiagTimerWait;
    try {
        trace(kTraceTimerExit);
        EnableDiagnosticButton();
        DiagTimer_.setInterval(0);
        DiagTimer_.stop();
        core().gbTimeOut = true;
        QCoreApplication::processEvents();
        if (self.isNull())
            return;
        waitAtUnload = DiagTimerWait;
        view_.closeWindow();
        if (self.isNull())
            return;
        // The window is gone: the line names the state the stop left, not the window.
        TraceFields f = traceFields();
        f.timerEnabled = false;
        f.timerInterval = 0;
        f.diagTimerWait = waitAtUnload;
        ProgramLogSink* log = shell().programLog;
        if (log && log->isOpen())
            log->printLine(TraceLine(now(), kTraceTimerAfterExit, f));
    } catch (const std::exception& e) {
        if (self.isNull())
            return;
        ProgramLogSink* log = shell().programLog;
        if (log && log->isOpen())
            log->printLine(Error1TraceLine(now(), traceFields(), QString::fromLocal8Bit(e.what())));
        EnableDiagnosticButton();
        view_.closeWindow();
    }
}

}  // namespace vz::diag
