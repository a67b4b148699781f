#pragma once

// The diagnostics window (frmDiagnostics, window 5) without its widgets: its load, activation,
// deactivation and unload, the poll timer DiagTimer and its tick, the caches the tick reads once,
// the live block and its read-outs, the 4-20 mA chart with its history, the echo records and the
// echo picture, the distance scale, the tank mode, and the window's small handlers. The parts
// with state of their own are classes it owns, each seeing the window through a small host
// interface: the mapped-data request (MapRequest), a switch's view (DiagSwitchView), a flow
// transmitter's view (DiagFlowView), the three parameter slots (ParameterSlots) and the
// diagnostics log (DiagLogger). The class's own code is spread over files by stage (see
// docs/decisions/diagnostics.md, "Diagnostics logic in parts").
//
// The window owns one and forwards its events; the logic sets the window's controls through
// DiagControls (a plain description the window applies on controlsChanged) and its rows through
// the ParameterScreen the window is. Tests drive the logic with a view in plain C++.
//
// One thread: the tick waits for the unit with events running, so the window's handlers, other
// windows and the user act between and inside its stages. The tick never overlaps itself, skips a
// timer event while another exchange is in flight, and after every wait checks that the logic
// still exists and that the window has not been unloaded meanwhile.

#include "diagnostics/DiagControls.h"
#include "diagnostics/DiagFlowView.h"
#include "diagnostics/DiagLogger.h"
#include "diagnostics/DiagRules.h"
#include "diagnostics/DiagSlots.h"
#include "diagnostics/EchoPlot.h"
#include "diagnostics/MapRequest.h"
#include "diagnostics/ModeLayout.h"
#include "diagnostics/ParameterSlots.h"
#include "diagnostics/PlotScene.h"
#include "diagnostics/ReadingsHistory.h"
#include "diagnostics/SwitchView.h"
#include "platform/system/Waiter.h"

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vz::diag {

class DiagnosticsLogic final : public QObject,
                               private MapRequestHost,
                               private DiagLogHost,
                               private SlotHost,
                               private FlowViewHost,
                               private SwitchViewHost {
    Q_OBJECT
public:
    explicit DiagnosticsLogic(DiagView& view, QObject* parent = nullptr);
    ~DiagnosticsLogic() override;

    // The title: the site, the address, the unit and its transducer as the identity holds them
    // now, and the time. Each tick sets it; a new identity sets it at once.
    void updateCaption();

    // ---- Lifecycle
    void Form_Load();
    void Form_Activate();
    void Form_Deactivate();
    void Form_GotFocus();
    void Form_Unload();
    // The window minimised (by the user) or restored while open: the main window's "Diag" is
    // enabled while it is minimised, to bring it back, and greyed while it is in sight.
    void windowMinimised(bool minimised);
    bool isUnloaded() const { return unloaded_; }
    bool isActivated() const { return activated_; }

    // ---- The poll
    void DiagTimer_Timer();
    ClockTimer& DiagTimer() { return DiagTimer_; }
    const ClockTimer& DiagTimer() const { return DiagTimer_; }
    // Called with the name of each stage of the tick as it starts ("caption", "slots",
    // "settings", "readouts", "switch", "block", "echoes", "log", "end"): tests record the
    // order, and a throw from it takes the tick's error path.
    std::function<void(const char* stage)> stageTrace;

    // ---- Public methods other windows call
    void setDiagTimerWait(bool blTimeWait);
    void setThreshold(int32_t lThreshold) override { EchoThreshold = lThreshold; }
    void setLow2(int32_t lLow2Passed) { Low2 = lLow2Passed; }
    void setHi2(int32_t lHi2Passed) { Hi2 = lHi2Passed; }
    void setAppType2(int32_t lApp2Passed);
    void setFlowMargin(int32_t lFlowMPassed) { FlowMargin = lFlowMPassed; }
    void setMapUsed(int32_t lMapUsedPassed) { MapUsed = lMapUsedPassed; }
    void setAnalogMode(int32_t lAnalogModePassed) { AnalogMode = lAnalogModePassed; }
    void setDispMode(int32_t lDispModePassed) { DispMode = lDispModePassed; }
    void setProbeCal(int32_t lProbeCalPassed) { ProbeCalCopy = lProbeCalPassed; }
    bool Diag1stRdDone() const { return FirstReadDone; }
    void resetPlotIndex();
    // Refills the distance-scale list in the current length unit and selects entry iListIndex.
    void setDistScale(int16_t iListIndex);
    void PlotEchos();
    // A device-ID change (idChangeDiagnosticRefresh): rows not read, echo display back to its
    // first entry, the live echoes cleared, the selectors to be read again, the poll stopped.
    void resetForNewDevice();
    // An identification selected the model's rows afresh: the window's rows in the table are
    // made again from what it shows (a switch's rows, the flow view, the slots' choices).
    void applyRowDefinition();
    // A new model was applied while the window is open.
    void clearAnalogPlot();

    // ---- Handlers of the window's controls
    void cboCycleTime_Click(int index);
    void cboDistScale_Click(int index);
    void HScrollDist_Change(int value);
    void cboEchoDisp_Change(int index);
    void chkNoOfEchos_Click(bool checked);
    // "Show Data" / "Hide Data": shows, places or hides the grids of the echo display entry.
    void cmdData_Click();
    // The percent range boxes of the analog bar and the value-kind selector of the first row.
    void cboPercent1_Change();
    void cboPercent2_Change();
    void cboParameter2_Change(int index, const QString& text);
    // The window's part of a device-ID change: the echo picture cleared, the first display entry,
    // the first four values of the mapped and live echoes 0 to 19 zeroed.
    void idChangeRefresh();
    // True makes the next activation refill the three selector lists.
    void replotTx(bool blReplot) { blRefillDiagLists = blReplot; }
    bool refillDiagLists() const { return blRefillDiagLists; }
    // The cell index of a grid cell on the grid's current column count.
    int32_t faIndexEcho(int16_t row, int16_t col) const { return controls_.echoGrid.index(row, col); }
    int32_t faIndexMap(int16_t row, int16_t col) const { return controls_.mapGrid.index(row, col); }
    // 1 while the echo picture stands upright (tank mode).
    uint8_t tankMode() const { return byTankMode; }
    // togMode pressed (tank mode) or released (normal mode).
    void togMode_Click(bool pressed);
    // The tank mode's distance scroll bar.
    void vScrollDist_Change(int value);
    // Arranges the window for the model and the mode (and writes a switch's diagnostics rows).
    void setDeviceTypeView();
    // The value-kind selector of a switch: entry chosen.
    void cboValueKind_Click(int listIndex);
    // The percent boxes' texts as the user left them.
    void setPercentTexts(const QString& bottom, const QString& top) { switch_.setPercentTexts(bottom, top); }
    // Reads the switch points when none are known, draws them and fills their rows; false when
    // the span is 0 or the read failed.
    bool setSwOnOff() { return switch_.setSwOnOff(switchReadings()); }
    // The bar scale from the percent boxes (switch models).
    void setSwitchPercentScale() { switch_.setSwitchPercentScale(); }
    // The percent bar of a switch.
    void DrawSwitchBar() { switch_.DrawSwitchBar(); }
    // The engineering view of a switch (access level 7 and above).
    void corvEngView() { switch_.corvEngView(); }
    // The main window's logo was clicked for the engineering view ("Clicked"), or the tag cleared.
    void setPicture2Clicked(bool clicked) { switch_.setPicture2Clicked(clicked); }
    bool picture2Clicked() const { return switch_.picture2Clicked(); }
    // The sensor's software version x 100 (-1 when none was read); the window hands in the one
    // the Info screen keeps.
    std::function<double()> sensorSoftVersion = [] { return -1.0; };
    const EchoLayers& layers() const { return layers_; }
    // The user ticks "MapData:": the next ticks ask the unit for its echo map.
    void chkMapData_MouseUp() { map_.chkMapData_MouseUp(); }
    void picEchoView_MouseDown(QPointF at);
    void picEchoView_MouseUp();
    void picAnalog_MouseDown(double y);
    void picAnalog_MouseUp();
    // The selector k's choice, as the unit refresh and the device-ID change read it.
    int extraValueSelection(int k) const { return slots_.extraValueSelection(k); }
    QString extraValueChooserText(int k) const { return slots_.extraValueChooserText(k); }
    bool setExtraValueChooserText(int k, const QString& text) { return slots_.setExtraValueChooserText(k, text); }

    // The flow transmitter's toggles (model 8): "View Flow" pressed or released from the window,
    // and "Tot Log" pressed (asks for the file and starts the log) or released (stops it).
    void togStrevix_Click(bool pressed) { flow_.togStrevix_Click(pressed); }
    void togTotLog_Click(bool pressed) { flow_.togTotLog_Click(pressed); }
    bool viewFlow() const { return flow_.pressed(); }
    const TotaliserLog& totaliserLog() const { return flow_.totaliserLog(); }

    // ---- The parameter slots: selector k (0 to 2) and its value box, row 14 + k
    // An entry picked in selector `index` (by the user or the activation).
    void cboDiag_Change(int index, int listIndex) { slots_.cboDiag_Change(index, listIndex); }
    // A value box double-clicked: its value is read again.
    void cboParameter_DblClick(int index) { slots_.cboParameter_DblClick(index); }
    // The focus left row `index`: the sensor row (12) changes the sensor, a value box (14 to 16)
    // records the typed value for the tick to write.
    void cboParameter_Validate(int index);

    // ---- The diagnostics log
    // togLog pressed (asks for the file and starts logging) or released (stops it).
    void togLog_Click(bool pressed) { log_.togLog_Click(pressed); }
    void tmrFileSaved_Timer() { log_.tmrFileSaved_Timer(); }
    ClockTimer& tmrFileSaved() { return log_.tmrFileSaved(); }
    bool logRecords() const { return log_.recording(); }
    bool logOpen() const { return log_.isOpen(); }
    QString logPath() const { return log_.path(); }
    int reopenMinutes() const { return log_.reopenMinutes(); }

    // ---- State, for the window and tests
    const DiagControls& controls() const { return controls_; }
    PlotScene& echoScene() { return echoScene_; }
    PlotScene& chartScene() { return chartScene_; }
    const ReadingsHistory& history() const { return history_; }
    PlotScene& barScene() { return switch_.barScene(); }
    const std::array<EchoRecord, kEchoSetSize>& liveEchoes() const { return LiveEchoes; }
    const std::array<EchoRecord, kSecondSetSize>& liveEchoes2() const { return LiveEchoes2; }
    double plotScale() const { return plotScale_; }
    double plotOffset() const { return plotOffset_; }
    double distScale() const { return DistScale; }
    double lowPoint() const { return LowPoint; }
    double highPoint() const { return HighPoint; }
    double liveDistance() const { return LiveDistance; }
    double traceY() const { return TraceY; }
    bool relayOn() const { return RelayOn; }
    double marker1X() const { return Marker1X; }
    double marker2X() const { return Marker2X; }
    int32_t echoThreshold() const { return EchoThreshold; }
    bool diagTimerWait() const { return DiagTimerWait; }
    int32_t low2() const { return int32_t(Low2); }
    int32_t hi2() const { return int32_t(Hi2); }
    int32_t appType2() const { return AppType2; }
    int32_t flowMargin() const { return FlowMargin; }
    int32_t mapUsed() const { return MapUsed; }
    int32_t analogMode() const { return AnalogMode; }
    int32_t dispMode() const { return DispMode; }
    int32_t readoutMode() const { return ReadoutMode; }
    int32_t probeCalCopy() const { return ProbeCalCopy; }
    QString logRecord() const { return log_.record(); }
    int mapStage() const { return map_.stage(); }
    bool mapDataReady() const { return map_.dataReady(); }
    const std::array<EchoRecord, kEchoSetSize>& mapEchoes() const { return map_.echoes(); }
    // The mapped echoes as the diagnostics log records them (",M1;...").
    QString mapText() const { return map_.text(); }
    // The unit put in mapped-data mode and not put back yet.
    std::optional<int32_t> unitInMapMode() const { return map_.unitInMapMode(); }
    // The key of the map stored last, 0 before the first.
    int32_t lastMapDataId() const { return map_.lastMapDataId(); }
    int32_t firstDevId() const { return glFirstDevId; }
    double tankOffset() const { return tankOffset_; }
    double tankScale() const { return tankScale_; }
    int32_t switchSpan() const { return switch_.switchSpan(); }
    int32_t swOnRaw() const { return switch_.swOnRaw(); }
    int32_t swOffRaw() const { return switch_.swOffRaw(); }
    double swOnPercent() const { return switch_.swOnPercent(); }
    double swOffPercent() const { return switch_.swOffPercent(); }
    double switchPercent() const { return switch_.switchPercent(); }
    const PercentScale& percentScale() const { return switch_.percentScale(); }
    int32_t changeCount() const { return switch_.changeCount(); }
    int32_t measureCount() const { return switch_.measureCount(); }

private:
    // ---- The tick and its stages (DiagTick.cpp); each stage returns false when the tick must end
    // there.
    void runTick(const QPointer<DiagnosticsLogic>& self);
    bool mapRequestStage(const QPointer<DiagnosticsLogic>& self);
    bool readoutsStage(const QPointer<DiagnosticsLogic>& self, int32_t model);
    bool onceReadings(const QPointer<DiagnosticsLogic>& self);
    bool secondPointReadings(const QPointer<DiagnosticsLogic>& self);
    void ReadDisplayModeForReadout(const QPointer<DiagnosticsLogic>& self);
    void ReadVolumeFlowValues(const QPointer<DiagnosticsLogic>& self);
    bool blockStage(const QPointer<DiagnosticsLogic>& self);
    void decodeBlock(const LiveBlockPlan& plan);
    void stopAndUnload(const QPointer<DiagnosticsLogic>& self);
    void errorPath(const QPointer<DiagnosticsLogic>& self, const QString& description);
    void stage(const char* name);
    // The chart (DiagChart.cpp) and the echoes (DiagEchoes.cpp).
    void traceSample();
    void shiftHistory();
    void ShowAnalogReadout(double y);
    bool echoStage(const QPointer<DiagnosticsLogic>& self);
    MapGridShape mapGridShape() const;
    void gridsChanged() { ++controls_.gridsVersion; }
    // Layout by mode (DiagLayout.cpp) and the rows shown.
    void applyModeLayout();
    void showRows();

    // ---- What the parts see of the window
    // The mapped-data request.
    MapReadSettings mapReadSettings() const override;
    bool mapHostUnloaded() const override { return unloaded_; }
    void mapControlsChanged() override { changed(); }
    void showEchoDisplay(int index) override { cboEchoDisp_Change(index); }
    void mapEchoesRead(const QString& mapText) override { log_.writeMapLine(mapText); }
    void plotMapEchoes() override;
    // The log.
    ParameterScreen& logScreen() override;
    void logControlsChanged() override { changed(); }
    void holdPoll(bool hold) override { DiagTimerWait = hold; }
    // The slots (and holdPoll).
    ParameterScreen& slotScreen() override { return logScreen(); }
    void slotsChanged() override { changed(); }
    bool slotHostUnloaded() const override { return unloaded_; }
    bool pollHeld() const override { return DiagTimerWait; }
    int32_t tickUnit() const override { return glFirstDevId; }
    // The flow view.
    ParameterScreen& flowScreen() override { return logScreen(); }
    void flowChanged() override { changed(); }
    bool flowHostUnloaded() const override { return unloaded_; }
    // The switch view, and this tick's readings it draws.
    ParameterScreen& switchScreen() override { return logScreen(); }
    void switchChanged() override { changed(); }
    bool switchHostUnloaded() const override { return unloaded_; }
    double switchSensorSoftVersion() const override { return sensorSoftVersion(); }
    SwitchReadings switchReadings() const { return {LowPoint, HighPoint, RelayOn}; }

    // ---- Small helpers
    void changed();
    void trace(const QString& label);
    TraceFields traceFields() const;
    QString now() const;
    bool rowZeroNotRead();
    bool twoChannel() const;

    DiagView& view_;
    DiagControls controls_;
    ClockTimer DiagTimer_;
    PlotScene echoScene_;
    PlotScene chartScene_;
    ReadingsHistory history_;

    // Window fields (names as the rest of the program knows them).
    bool DiagTimerWait = false;
    bool FirstReadDone = false;
    bool blRefillDiagLists = true;
    uint8_t byTankMode = 0;
    bool ThreeEchoLimit = false;
    bool unloaded_ = false;        // the window's Tag reads "Unloaded"
    bool activated_ = false;       // between an activation and the next deactivation
    bool ticking_ = false;
    double DistScale = 1.0;
    int EchoCount = 10;
    uint16_t EchoBaseRegister = 155;
    int32_t EchoThreshold = 400;
    double SizeDivisor = 102.4;
    double GainDivisor = 7.5;
    int32_t glFirstDevId = 0;
    bool sensorNoRequested_ = false;  // the Tag "showSensorNo" of labParameter(12)

    // Caches, -1 until read.
    double Low2 = -1;
    double Hi2 = -1;
    int32_t AppType2 = -1;
    int32_t FlowMargin = -1;
    int32_t MapUsed = -1;
    int32_t AnalogMode = -1;
    int32_t DispMode = -1;
    int32_t ProbeCalCopy = -1;
    int32_t ReadoutMode = -1;
    double VolPctHi = -1;
    double VolPctLow = -1;
    double VolPct = -1;
    double FullScale = -1;
    double FlowMax = -1;
    double FlowNow = -1;

    // Readings of the live block.
    double LowPoint = -1;
    double HighPoint = -1;
    double LiveDistance = -1;
    double LiveDistance2 = -1;
    int32_t BlockFirstRaw = 0;
    bool RelayOn = false;
    double Marker1X = 0;
    double Marker2X = 0;
    double OutputValue = 4;

    // Chart.
    double TraceY = 0;
    double Trace2Y = 0;
    double Trace2PrevY = 0;

    // Echoes.
    std::array<EchoRecord, kEchoSetSize> LiveEchoes{};
    std::array<EchoRecord, kSecondSetSize> LiveEchoes2{};
    bool secondSetRead_ = false;
    int32_t MaxEchoEnd = 0;
    EchoLayers layers_;

    // Mapped-data request.
    MapRequest map_{controls_, *this};

    // Distance scale.
    double plotScale_ = 1.0;
    double plotOffset_ = 0;
    double tankScale_ = 1.0;
    double tankOffset_ = 0;

    // The diagnostics log.
    DiagLogger log_{controls_, *this};
    ParameterSlots slots_{controls_, *this};

    // Flow transmitter.
    DiagFlowView flow_{controls_, *this};

    // Switch units.
    DiagSwitchView switch_{controls_, chartScene_, echoScene_, history_, *this};
};

}  // namespace vz::diag
