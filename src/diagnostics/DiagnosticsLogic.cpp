#include "diagnostics/DiagnosticsLogic.h"

#include "core/UnitUndo.h"
#include "diagnostics/DiagLogicSupport.h"
#include "params/RegisterMap.h"
#include "platform/system/SettingsStore.h"
#include "shell/AccessLevels.h"
#include "shell/Identification.h"
#include "shell/SensorNumber.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>

namespace vz::diag {

using namespace detail;

DiagView::~DiagView() = default;

DiagnosticsLogic::DiagnosticsLogic(DiagView& view, QObject* parent)
    : QObject(parent)
    , view_(view)
{
    DiagTimer_.setSingleShot(false);
    connect(&DiagTimer_, &ClockTimer::timeout, this, &DiagnosticsLogic::DiagTimer_Timer);
}

DiagnosticsLogic::~DiagnosticsLogic() = default;

ParameterScreen& DiagnosticsLogic::logScreen()
{
    return view_.screen();
}

// ---- Small helpers

void DiagnosticsLogic::changed()
{
    view_.controlsChanged();
}

QString DiagnosticsLogic::now() const
{
    const QDateTime when = Main() ? Main()->logNow() : QDateTime::currentDateTime();
    return ProgramLog::generalDate(when);
}

TraceFields DiagnosticsLogic::traceFields() const
{
    const ShellState& sh = shell();
    return {sh.ActiveFrmNo,          sh.gFormOpen[kDiagWindow], core().gbTimeOut,  sh.blDiagActivated,
            DiagTimer_.isActive(),   DiagTimer_.interval(),     DiagTimerWait};
}

void DiagnosticsLogic::trace(const QString& label)
{
    ProgramLogSink* log = shell().programLog;
    if (log && log->isOpen())
        log->printLine(TraceLine(now(), label, traceFields()));
}

void DiagnosticsLogic::stage(const char* name)
{
    if (stageTrace)
        stageTrace(name);
}

bool DiagnosticsLogic::twoChannel() const
{
    return TwoChannelUnit(Model(), Soft(), AppType2);
}

bool DiagnosticsLogic::rowZeroNotRead()
{
    ParamComboBox* row0 = view_.screen().cboParameter(0);
    return row0 && row0->BackColor() == kRowNotRead;
}

// ---- Lifecycle

void DiagnosticsLogic::Form_Load()
{
    trace(kTraceLoadStarted);
    DiagTimer_.stop();
    DiagTimer_.setInterval(0);
    log_.setRecording(false);
    blRefillDiagLists = true;
    byTankMode = 0;

    // Below the main window, at its left edge.
    if (MainShell* main = Main()) {
        const QRect g = main->view().geometryTwips();
        controls_.positionTw = QPoint(g.left(), g.top() + g.height() + 50);
    }

    EchoBaseRegister = EchoBase(shell().gbyVer2Mode == 1);
    EchoThreshold = 400;
    switch_.setPicture2Clicked(false);
    controls_.tankMode = 0;
    controls_.modeTag = QStringLiteral("Normal");
    controls_.modeCaption = QStringLiteral("Tank Mode");
    switch_.resetCounts();
    // The percent boxes: 0% (bottom only), 5% to 500%, 600% (top only).
    QStringList percents;
    for (int i = 1; i <= 2; ++i)
        percents << QString::number(5 * i) + QLatin1Char('%');
    for (int i = 2; i <= 4; ++i)
        percents << QString::number(10 * i) + QLatin1Char('%');
    for (int i = 3; i <= 5; ++i)
        percents << QString::number(20 * i) + QLatin1Char('%');
    for (int i = 2; i <= 5; ++i)
        percents << QString::number(100 * i) + QLatin1Char('%');
    controls_.percentEntries1 = QStringList{QStringLiteral("0%")} + percents;
    controls_.percentEntries2 = percents + QStringList{QStringLiteral("600%")};
    controls_.amplitudeLabels = AmplitudeLabels();
    applyModeLayout();
    ++controls_.layoutVersion;
    setDistScale(2);
    resetPlotIndex();
    HideDataFrames(controls_.frames);
    gridsChanged();

    Low2 = Hi2 = -1;
    AppType2 = FlowMargin = MapUsed = AnalogMode = DispMode = -1;
    trace(kTraceLoadEnd);

    controls_.cycleTimes = CycleTimeEntries();
    if (Model() == 11)
        controls_.echoCountTag = QStringLiteral("3");
    changed();
    cboCycleTime_Click(core().gbyCycleTime);
}

void DiagnosticsLogic::Form_Activate()
{
    if (activated_)
        return;
    trace(kTraceActivateStarted);
    ShellState& sh = shell();
    const int32_t model = Model();
    controls_.echoCountLabel = model == 11 ? QStringLiteral("16 Echos:") : QStringLiteral("20 Echos:");
    FirstReadDone = false;
    ThreeEchoLimit = model == 11 && sh.gbyCommType == 4 && (sh.identity.TypeWord & 0x40) != 0;
    SizeDivisor = model == 2 ? 102.0 : 102.4;
    GainDivisor = model == 2 ? 2.55 : 7.5;
    const int32_t interval = DiagInterval(core().glPollInterval, core().glReplyTimeout);
    if (unloaded_)
        return;
    activated_ = true;
    const bool refill = blRefillDiagLists;

    setModelChanged(false);
    sh.ActiveFrmNo = uint8_t(kDiagWindow);
    sh.gFormOpen[kDiagWindow] = uint8_t(kDiagWindow);
    controls_.lampColour = kBlack;
    if (IsSwitchModel(model)) {
        byTankMode = 0;
        controls_.tankMode = 0;
        controls_.modeTag = QStringLiteral("Normal");
        controls_.modeCaption = QStringLiteral("Tank Mode");
    }

    slots_.build(blRefillDiagLists);
    DiagTimer_.start(interval);
    showRows();
    controls_.valueBoxesLocked = !SlotBoxesUnlockedAt(sh.gbyAccessPriority);
    // As a locked row of the set-up windows says: the level that unlocks the boxes.
    controls_.valueBoxesLockedText = controls_.valueBoxesLocked
        ? LockedRowText(LevelThatUnlocks(sh.gbyAccessPriority, SlotBoxesUnlockedAt))
        : QString();
    if (model == 1) {
        view_.screen().cboParameter(13)->setVisible(false);
        view_.screen().labParameter(13)->setVisible(false);
    }
    // The map grid starts from its designed five columns; the headers give it its shape.
    controls_.mapGrid.setShape(controls_.mapGrid.Rows(), 5);
    gridsChanged();
    controls_.readout2Visible = false;
    controls_.mapControlsVisible = true;
    controls_.mapEnabled = true;

    const EchoDisplayList display = EchoDisplayFor(model, sh.identity.TxFrequency);
    controls_.echoDisplay = display.entries;
    controls_.mapControlsVisible = display.mapControls;
    controls_.echoDisplayIndex = display.selected;
    // A list without a selection (the sonar series) runs no Change: the echo layer alone.
    if (display.selected >= 0)
        cboEchoDisp_Change(display.selected);
    layers_.echo = true;
    controls_.flowTogglesVisible = sh.gbyCommType < 4 && model == 8;
    setDeviceTypeView();

    VolPctHi = VolPctLow = VolPct = FullScale = FlowMax = FlowNow = -1;
    ReadoutMode = -1;
    LowPoint = HighPoint = -1;
    switch_.forgetSwitchPoints();
    controls_.switchLineLabels = {};
    controls_.scrollEnabled = model < 20;
    DiagTimerWait = false;
    core().gbTimeOut = false;
    controls_.cycleVisible = sh.gbyAccessPriority >= 7;
    if (controls_.logPressed)
        log_.setRecording(true);
    else
        controls_.logCaption = QStringLiteral("Log");
    sh.blDiagActivated = true;
    // The first choices of the refilled lists are picked, which asks for their values.
    if (refill)
        slots_.selectInitialChoices();
    changed();
    trace(kTraceActivateEnd);
}

void DiagnosticsLogic::showRows()
{
    ParamTable& t = Table();
    ParameterScreen& screen = view_.screen();
    const int32_t model = Model();
    const bool compactSwitch = IsSwitchModel(model) && !switch_.picture2Clicked();
    for (int r = 0; r < kLiveRows; ++r) {
        // The compact switch view shows row 0 only; its own set-up adds its rows.
        if (compactSwitch && r > 0)
            t.set(kDiagMenu, r, ParamColumn::AddressDec, ParamCell(-1));
        else
            t.set(kDiagMenu, r, ParamColumn::AddressDec, t.at(kDiagMenu, r, ParamColumn::AddressDecNew));
    }
    if (model == 0 && !compactSwitch) {
        if (IsDualSensorMode()) {
            t.set(kDiagMenu, kSensorRow, ParamColumn::AddressDec, ParamCell(int(RegSensorNo)));
            if (ParamComboBox* box = screen.cboParameter(kSensorRow)) {
                box->setShowDropButtonWhen(kDropButtonFocus);
                box->Clear();
                box->AddItem(QStringLiteral("1"));
                box->AddItem(QStringLiteral("2"));
            }
            sensorNoRequested_ = true;
        } else {
            t.set(kDiagMenu, kSensorRow, ParamColumn::AddressDec, ParamCell(0));
        }
    }
    for (int r = 0; r < kLiveRows; ++r) {
        ParamComboBox* box = screen.cboParameter(r);
        ParamLabel* label = screen.labParameter(r);
        if (!box || !label)
            continue;
        const bool shown = t.at(kDiagMenu, r, ParamColumn::AddressDec).toNumber() > 0;
        if (shown) {
            label->setCaption(t.at(kDiagMenu, r, ParamColumn::Label).toText()
                              + t.at(kDiagMenu, r, ParamColumn::LabelSuffix).toText());
            const bool list = int(t.at(kDiagMenu, r, ParamColumn::Type).toNumber()) == 1;
            if (list != !box->isNumericRow())
                box->setShowDropButtonWhen(list ? kDropButtonFocus : kDropButtonNever);
        }
        box->setVisible(shown);
        label->setVisible(shown);
    }
}

void DiagnosticsLogic::Form_Deactivate()
{
    if (!activated_)
        return;
    QPointer<DiagnosticsLogic> self(this);
    trace(kTraceDeactivateStarted);
    activated_ = false;
    shell().blDiagActivated = false;
    blRefillDiagLists = false;
    // While a log is written (or its file dialog is up) the poll and the logging go on.
    if (controls_.logTag != QLatin1String("log")) {
        // No tick from now on: a command of the window the user went to can run inside the wait
        // below, and a tick would take the line from under its exchanges.
        DiagTimer_.stop();
        DiagTimerWait = true;
        // Events run meanwhile, so an exchange in progress can finish.
        WaitMs((core().gbyResponseTime + 1) * 100);
        if (self.isNull())
            return;
        // Activated again during the wait: the activation has started the poll again.
        if (activated_)
            return;
        core().gbTimeOut = true;
        log_.setRecording(false);
    }
    // "MapData:" unticked. A request still waiting for its first write is dropped, and the box
    // takes the mouse again (it would otherwise stay disabled with nothing under way).
    map_.deactivate();
    if (MainShell* main = Main()) {
        main->view().setDeviceIdEnabled(true);
        main->view().hideProgressBar();
    }
    SetStatusPanel(QString());
    changed();
    trace(kTraceDeactivateEnd);
}

void DiagnosticsLogic::Form_GotFocus()
{
    trace(kTraceGotFocus);
}

void DiagnosticsLogic::windowMinimised(bool minimised)
{
    if (unloaded_)
        return;
    if (MainShell* main = Main())
        main->view().controls().setButtonEnabled(QStringLiteral("Diagnostic"), minimised);
}

void DiagnosticsLogic::Form_Unload()
{
    if (unloaded_)
        return;
    trace(kTraceUnloadStarted);
    QPointer<DiagnosticsLogic> self(this);
    // Both flow toggles go up: the log is closed and the rows go back to the level view.
    flow_.unload();
    log_.unload();
    unloaded_ = true;
    activated_ = false;
    shell().blDiagActivated = false;
    // A unit left in mapped-data mode goes back to normal; with an exchange in flight the stage
    // that waits for it does so when it ends.
    if (map_.underWay()) {
        map_.abandon();
        map_.putUnitBack();
        if (self.isNull())
            return;
        // With the request still in flight, the window may be gone before its stage ends: the
        // request is stopped and the unit put back once it has returned.
        UnitUndo::instance().leave({}, &map_);
    }
    QCoreApplication::processEvents();
    if (self.isNull())
        return;
    DiagTimer_.stop();
    DiagTimer_.setInterval(0);
    core().gbTimeOut = true;
    if (MainShell* main = Main()) {
        main->view().controls().setButtonEnabled(QStringLiteral("Diagnostic"), true);
        main->view().setButtonToolTip(QStringLiteral("Diagnostic"), QStringLiteral("Play Back Diagnostic"));
    }
    QCoreApplication::processEvents();
    if (self.isNull())
        return;
    ShellState& sh = shell();
    sh.gFormOpen[kDiagWindow] = 0;
    sh.ActiveFrmNo = 0;
    switch_.setPicture2Clicked(false);
    if (MainShell* main = Main()) {
        main->view().setDeviceIdEnabled(true);
        main->tmrChkConnStatus().start();
        if (sh.gbyAccessPriority >= 7)
            main->settings().save(QStringLiteral("Properties"), QStringLiteral("CycleTime"),
                                  QString::number(core().gbyCycleTime));
    }
    SetStatusPanel(QString());
    trace(kTraceUnloadEnd);
}

}  // namespace vz::diag
