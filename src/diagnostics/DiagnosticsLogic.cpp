#include "diagnostics/DiagnosticsLogic.h"

#include "core/CoreState.h"
#include "core/DataLogFile.h"
#include "core/EntryFilters.h"
#include "core/FormRegistry.h"
#include "core/Exchange.h"
#include "core/Frames.h"
#include "core/LeadingNumber.h"
#include "core/Names.h"
#include "core/NumberFormat.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "core/UnitTables.h"
#include "db/ReferenceData.h"
#include "diagnostics/MapStore.h"
#include "flowmeter/FlowPanel.h"
#include "params/DeviceList.h"
#include "params/Pause.h"
#include "params/ParamState.h"
#include "params/ParameterIO.h"
#include "params/ParameterScreen.h"
#include "params/RegisterMap.h"
#include "params/SwitchRegisters.h"
#include "platform/Prompts.h"
#include "platform/SettingsStore.h"
#include "platform/StatusSink.h"
#include "shell/Identification.h"
#include "shell/MainControls.h"
#include "shell/MainShell.h"
#include "shell/ProgramLog.h"
#include "shell/SensorNumber.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cmath>

#include <exception>

namespace vz::diag {

namespace {

// The flow view's value boxes: wide enough for a master totaliser such as "2535.3128".
constexpr double kFlowViewBoxWidth = 1020;

constexpr int kTries = 3;
constexpr int kTxFrequencyRow = 5;     // Info screen (menu 10): the transducer frequency
constexpr int kInfoMenu = 10;
constexpr int kTypeWordRow = 1;        // Info screen: the unit type word
// The second echo set's size and gain are logged with fixed divisors.
constexpr double kSecondSetSizeDivisor = 102.0;
constexpr double kSecondSetGainDivisor = 7.5;

uint8_t RxByte(int at)
{
    const QByteArray& rx = core().gbyRxBuf;
    return at >= 0 && at < rx.size() ? uint8_t(rx[at]) : 0;
}

// Register k of a read reply (data from byte 3).
int32_t ReplyRegister(int k)
{
    return MakeWord(RxByte(3 + 2 * k), RxByte(4 + 2 * k));
}

int32_t Model()
{
    return shell().identity.ModelCode;
}

double Soft()
{
    return shell().identity.SoftVersion;
}

bool OldMap()
{
    return shell().identity.oldAmpSoftVer;
}

ParamTable& Table()
{
    return params().gvParamTable;
}

MainShell* Main()
{
    return MainShell::current();
}

void EnableDiagnosticButton()
{
    if (MainShell* main = Main())
        main->view().controls().setButtonEnabled(QStringLiteral("Diagnostic"), true);
}

bool Gone(const QPointer<DiagnosticsLogic>& self)
{
    return self.isNull() || self->isUnloaded();
}

// Reads a value the window does not know yet (-1) from one register of the unit, with retries,
// under the status texts "Reading of <what>..." and "Reading of <what> failed.". False when the
// window went away during the read: the caller stops at once and `value` is left alone.
template <typename T>
bool ReadWhileUnknown(const QPointer<DiagnosticsLogic>& self, int32_t unit, T& value, uint16_t address,
                      const QString& what)
{
    if (value != -1)
        return true;
    SetStatusPanel(QStringLiteral("Reading of %1...").arg(what));
    const bool ok = ReadRegistersRetry(unit, address, 1, kTries, GetRetryWait());
    if (Gone(self))
        return false;
    if (ok)
        value = ReplyRegister(0);
    else
        SetStatusPanel(QStringLiteral("Reading of %1 failed.").arg(what));
    return true;
}

// A sensitivity slot's value in percent, read or written: in the row's picture as its working
// value, the percent as its confirmed value, and in its box, marked good.
void ShowSensitivity(ParamTable& t, int row, ParamComboBox& box, double percent)
{
    const QString text = FormatPicture(percent, t.at(kDiagMenu, row, ParamColumn::dataFormat).toText());
    t.set(kDiagMenu, row, ParamColumn::WorkingValue, ParamCell(text));
    t.set(kDiagMenu, row, ParamColumn::ConfirmedValue, ParamCell(percent));
    box.setText(text);
    box.setBackColor(kRowOk);
}

}  // namespace

DiagView::~DiagView() = default;

DiagnosticsLogic::DiagnosticsLogic(DiagView& view, QObject* parent)
    : QObject(parent)
    , view_(view)
{
    DiagTimer_.setSingleShot(false);
    connect(&DiagTimer_, &ClockTimer::timeout, this, &DiagnosticsLogic::DiagTimer_Timer);
    tmrFileSaved_.setSingleShot(false);
    tmrFileSaved_.setInterval(60000);
    connect(&tmrFileSaved_, &ClockTimer::timeout, this, &DiagnosticsLogic::tmrFileSaved_Timer);
}

DiagnosticsLogic::~DiagnosticsLogic() = default;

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
    blLogRecords = false;
    blRefillDiagLists = true;
    byTankMode = 0;

    // Below the main window, at its left edge.
    if (MainShell* main = Main()) {
        const QRect g = main->view().geometryTwips();
        controls_.positionTw = QPoint(g.left(), g.top() + g.height() + 50);
    }

    EchoBaseRegister = EchoBase(shell().gbyVer2Mode == 1);
    EchoThreshold = 400;
    picture2Clicked_ = false;
    controls_.tankMode = 0;
    controls_.modeTag = QStringLiteral("Normal");
    controls_.modeCaption = QStringLiteral("Tank Mode");
    SwitchSpan = -1;
    ChangeCount = MeasureCount = 0;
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

    buildSelectors();
    DiagTimer_.start(interval);
    showRows();
    controls_.valueBoxesLocked = sh.gbyAccessPriority == 0;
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
    SwOnRaw = SwOffRaw = -1;
    controls_.switchLineLabels = {};
    controls_.scrollEnabled = model < 20;
    DiagTimerWait = false;
    core().gbTimeOut = false;
    controls_.cycleVisible = sh.gbyAccessPriority >= 7;
    if (controls_.logPressed)
        blLogRecords = true;
    else
        controls_.logCaption = QStringLiteral("Log");
    sh.blDiagActivated = true;
    // The first choices of the refilled lists are picked, which asks for their values.
    if (refill)
        selectInitialChoices();
    changed();
    trace(kTraceActivateEnd);
}

void DiagnosticsLogic::buildSelectors()
{
    const ParamTable& t = Table();
    for (int k = 0; k < 3; ++k) {
        SelectorState& s = controls_.selectors[size_t(k)];
        std::array<QString, 6> entries;
        for (int row = 0; row < 6; ++row) {
            const int menu = 6 + k;
            if (t.at(menu, row, ParamColumn::AddressDec).toNumber() > 0
                && t.at(menu, row, ParamColumn::Protection).toNumber() > 0)
                entries[size_t(row)] = t.at(menu, row, ParamColumn::Label).toText() + QStringLiteral(" :");
        }
        // The lists and their first choices are set once per load; later activations keep the
        // user's choices.
        if (blRefillDiagLists) {
            s.entries = entries;
            s.index = Model() < 20 ? 2 - k : 0;
        }
        s.visible = true;
    }
}

void DiagnosticsLogic::showRows()
{
    ParamTable& t = Table();
    ParameterScreen& screen = view_.screen();
    const int32_t model = Model();
    const bool compactSwitch = IsSwitchModel(model) && !picture2Clicked_;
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
        // Events run meanwhile, so an exchange in progress can finish.
        WaitMs((core().gbyResponseTime + 1) * 100);
        if (self.isNull())
            return;
        core().gbTimeOut = true;
        DiagTimer_.stop();
        DiagTimerWait = true;
        blLogRecords = false;
    }
    // "MapData:" unticked. A request still waiting for its first write is dropped, and the box
    // takes the mouse again (it would otherwise stay disabled with nothing under way).
    if (controls_.mapChecked && MapStage == 0 && !mapUnit_ && !MapDataReady)
        controls_.mapEnabled = true;
    controls_.mapChecked = false;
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

void DiagnosticsLogic::Form_Unload()
{
    if (unloaded_)
        return;
    trace(kTraceUnloadStarted);
    QPointer<DiagnosticsLogic> self(this);
    // Both flow toggles go up: the log is closed and the rows go back to the level view.
    if (controls_.totLogPressed || totLog_.isLogging()) {
        SetStatusPanel(QString());
        releaseTotLog();
    }
    if (viewFlow_ || Model() == 8)
        togStrevix_Click(false);
    if (controls_.logTag == QLatin1String("log") || logFile_.isOpen())
        stopLog();
    unloaded_ = true;
    activated_ = false;
    shell().blDiagActivated = false;
    // A unit left in mapped-data mode goes back to normal; with an exchange in flight the stage
    // that waits for it does so when it ends.
    if (controls_.mapChecked || MapStage != 0 || mapUnit_) {
        abandonMapRequest();
        putUnitBack();
        if (self.isNull())
            return;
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
    picture2Clicked_ = false;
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

// ---- Public methods

void DiagnosticsLogic::setDiagTimerWait(bool blTimeWait)
{
    DiagTimerWait = blTimeWait;
}

void DiagnosticsLogic::setAppType2(int32_t lApp2Passed)
{
    // The cache is a 16-bit value; a value that does not fit leaves it as it is.
    if (lApp2Passed < INT16_MIN || lApp2Passed > INT16_MAX)
        return;
    AppType2 = lApp2Passed;
}

void DiagnosticsLogic::resetPlotIndex()
{
    history_.reset();
    shell().glChartX = 0;
}

void DiagnosticsLogic::setDistScale(int16_t iListIndex)
{
    controls_.distScales = DistScaleEntries(params().gdDistFactor);
    const int index = iListIndex >= 0 && iListIndex < controls_.distScales.size() ? iListIndex : -1;
    controls_.distScaleIndex = index;
    if (index >= 0)
        cboDistScale_Click(index);
    else
        changed();
}

void DiagnosticsLogic::cboDistScale_Click(int index)
{
    if (index < 0 || index >= controls_.distScales.size())
        return;
    controls_.distScaleIndex = index;
    const double span = SpanOf(controls_.distScales[index]);
    if (byTankMode == 1) {
        tankScale_ = span > 0 ? 10.0 / span : 1.0;
        controls_.vScrollLargeChange = DistLargeChange(index, span);
        vScrollDist_Change(0);
        return;
    }
    plotScale_ = span > 0 ? 10.0 / span : 1.0;
    controls_.scrollLargeChange = DistLargeChange(index, span);
    HScrollDist_Change(0);
}

void DiagnosticsLogic::HScrollDist_Change(int value)
{
    controls_.scrollValue = std::clamp(value, 0, controls_.scrollMax);
    const double span = controls_.distScaleIndex >= 0 ? SpanOf(controls_.distScales[controls_.distScaleIndex]) : 0;
    // A switch's first label shows the time of the chart's oldest sample.
    for (int i = IsSwitchModel(Model()) ? 1 : 0; i <= 10; ++i)
        controls_.distanceLabels[size_t(i)] = DistanceLabel(span, i, controls_.scrollValue);
    plotOffset_ = controls_.scrollValue * 1000.0;
    changed();
}

void DiagnosticsLogic::vScrollDist_Change(int value)
{
    controls_.vScrollValue = std::clamp(value, 0, controls_.scrollMax);
    const double span = controls_.distScaleIndex >= 0 ? SpanOf(controls_.distScales[controls_.distScaleIndex]) : 0;
    controls_.distanceLabels[0] = QString::number(controls_.vScrollValue);
    for (int i = 1; i <= 10; ++i)
        controls_.tankDistanceLabels[size_t(i)] = DistanceLabel(span, i, controls_.vScrollValue);
    tankOffset_ = controls_.vScrollValue * 1000.0;
    // The echo display list's Click changes nothing for its entries; the next poll draws the
    // echoes with the new offset.
    changed();
}

void DiagnosticsLogic::cboCycleTime_Click(int index)
{
    if (index < 0 || index >= controls_.cycleTimes.size())
        return;
    controls_.cycleIndex = index;
    core().gbyCycleTime = uint8_t(index);
    UpdatePollInterval();
    changed();
}

void DiagnosticsLogic::cboEchoDisp_Change(int index)
{
    HideDataFrames(controls_.frames);
    gridsChanged();
    controls_.echoDisplayIndex = index;
    // Amplitude labels, then the distance labels for the current span and scroll position.
    controls_.amplitudeLabels = AmplitudeLabelsFor(index, Model(), byTankMode == 1, LowPoint, HighPoint);
    layers_ = EchoLayersFor(Model(), index);
    // In tank mode the amplitude labels stand along the top (HScaleLab(1..6)) and the distance
    // labels down the side.
    if (byTankMode == 1) {
        for (int i = 1; i <= 6; ++i)
            controls_.distanceLabels[size_t(i)] = controls_.amplitudeLabels[size_t(i - 1)];
        if (index == 3)
            controls_.smallAxisLabels = true;
        for (int i = 7; i <= 10; ++i)
            controls_.distanceLabels[size_t(i)].clear();
        vScrollDist_Change(controls_.vScrollValue);
        return;
    }
    HScrollDist_Change(controls_.scrollValue);
}

MapGridShape DiagnosticsLogic::mapGridShape() const
{
    return MapGridShapeFor(Model(), Soft(), AppType2);
}

void DiagnosticsLogic::cmdData_Click()
{
    const MapGridShape shape = mapGridShape();
    const DataClick click = cmdDataClick(controls_.frames, controls_.echoDisplayIndex, byTankMode == 1, shape.confirm);
    controls_.frames = click.frames;
    if (click.mapHeader)
        SetMapGridHeader(controls_.mapGrid, shape);
    if (click.echoHeader)
        SetEchoGridHeader(controls_.echoGrid);
    gridsChanged();
    changed();
}

void DiagnosticsLogic::cboPercent1_Change()
{
    controls_.percent2Tag = QStringLiteral("Changed");
    changed();
}

void DiagnosticsLogic::cboPercent2_Change()
{
    controls_.percent2Tag = QStringLiteral("Changed");
    changed();
}

void DiagnosticsLogic::cboParameter2_Change(int index, const QString& text)
{
    if (index != 0)
        return;
    if (ParamLabel* label = view_.screen().labParameter(0))
        label->setCaption(text + QLatin1Char(':'));
}

void DiagnosticsLogic::chkNoOfEchos_Click(bool checked)
{
    controls_.echoCountChecked = checked;
    if (Model() == 11)
        controls_.echoCountTag = checked ? QStringLiteral("16") : QStringLiteral("3");
    else
        controls_.echoCountTag = checked ? QStringLiteral("20") : QStringLiteral("10");
    changed();
    // The tick holds while the count is written, and is released on every way out.
    QPointer<DiagnosticsLogic> self(this);
    DiagTimerWait = true;
    struct Release {
        QPointer<DiagnosticsLogic>& logic;
        ~Release()
        {
            if (!logic.isNull())
                logic->DiagTimerWait = false;
        }
    } release{self};
    const DeviceIdentity& id = shell().identity;
    const bool writes = id.SoftVersion >= (id.BrandCode == 0 ? 390 : 391);
    if (!writes)
        return;
    const QString tag = controls_.echoCountTag;
    if (WriteRegisterRetry(shell().glDeviceID, RegEchoCount, tag.toInt(), kTries, GetRetryWait())) {
        if (self.isNull())
            return;
        if (shell().gFormOpen[3] != 0) {
            Table().set(3, 13, ParamColumn::WorkingValue, ParamCell(tag));
            if (auto* track = dynamic_cast<ParameterScreen*>(FormRegistry::instance().form(FormId::Track)))
                if (ParamComboBox* row = track->cboParameter(13))
                    row->setText(tag);
        }
    } else if (!self.isNull()) {
        WaitMs(700);
    }
}

void DiagnosticsLogic::picEchoView_MouseDown(QPointF at)
{
    controls_.sizeLabelVisible = true;
    controls_.sizeLabelAt = QPointF(at.x() + 350, at.y() + 100);
    // The amplitude at the pointer's height; the upright picture has no such height.
    if (byTankMode == 0)
        controls_.sizeLabel = FormatPicture((2800 - at.y()) / 1000, QStringLiteral("0.00")) + QLatin1Char('V');
    changed();
}

void DiagnosticsLogic::picEchoView_MouseUp()
{
    controls_.sizeLabelVisible = false;
    changed();
}

void DiagnosticsLogic::picAnalog_MouseDown(double y)
{
    if (IsSwitchModel(Model()))
        return;
    controls_.chartTag = QStringLiteral("Click");
    ShowAnalogReadout(y);
    changed();
}

void DiagnosticsLogic::picAnalog_MouseUp()
{
    controls_.chartTag.clear();
    changed();
}

int DiagnosticsLogic::extraValueSelection(int k) const
{
    if (k < 0 || k > 2)
        return -1;
    const SelectorState& s = controls_.selectors[size_t(k)];
    return s.index >= 0 && !s.entries[size_t(s.index)].isEmpty() ? s.index : -1;
}

QString DiagnosticsLogic::extraValueChooserText(int k) const
{
    const int index = extraValueSelection(k);
    return index >= 0 ? controls_.selectors[size_t(k)].entries[size_t(index)] : QString();
}

bool DiagnosticsLogic::setExtraValueChooserText(int k, const QString& text)
{
    if (k < 0 || k > 2)
        return false;
    SelectorState& s = controls_.selectors[size_t(k)];
    if (s.index >= 0)
        s.entries[size_t(s.index)] = text;
    changed();
    return true;
}

void DiagnosticsLogic::resetForNewDevice()
{
    // A request for the unit chosen before ends here; that unit goes back to normal now, or at
    // the next tick when an exchange is in flight.
    if (controls_.mapChecked || MapStage != 0 || mapUnit_) {
        QPointer<DiagnosticsLogic> self(this);
        abandonMapRequest();
        putUnitBack();
        if (self.isNull())
            return;
    }
    for (int r = 0; r < kRows; ++r) {
        if (ParamComboBox* box = view_.screen().cboParameter(r))
            box->setBackColor(kRowNotRead);
    }
    idChangeRefresh();
    for (SelectorState& s : controls_.selectors)
        s.tag = QStringLiteral("read");
    DiagTimer_.stop();
    DiagTimer_.setInterval(0);
    shell().blDiagActivated = false;
    changed();
}

void DiagnosticsLogic::idChangeRefresh()
{
    echoScene_.clear();
    if (!controls_.echoDisplay.isEmpty()) {
        controls_.echoDisplayIndex = 0;
        cboEchoDisp_Change(0);
    }
    // The ends stay, as do echo 20 and the second set.
    for (int i = 0; i < 20; ++i) {
        for (EchoRecord* e : {&MapEchoes[size_t(i)], &LiveEchoes[size_t(i)]})
            e->start = e->peak = e->size = e->gain = 0;
    }
    changed();
}

void DiagnosticsLogic::clearAnalogPlot()
{
    chartScene_.clear();
}

// ---- The tick

void DiagnosticsLogic::DiagTimer_Timer()
{
    // A tick never overlaps another; a timer event while another exchange waits is skipped.
    if (ticking_ || unloaded_ || IsExchangeBusy())
        return;
    QPointer<DiagnosticsLogic> self(this);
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
    const QString frequency = Table().at(kInfoMenu, kTxFrequencyRow, ParamColumn::WorkingValue).toText();
    const QDateTime when = QDateTime::currentDateTime();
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
        if (controls_.mapChecked || MapStage != 0)
            abandonMapRequest();
        return;
    }
    ShellState& sh = shell();
    const int32_t model = Model();
    DistScale = CycleDistScale(params().gdDistFactor, checkLongRange(), model);

    if (mapUnit_ && !controls_.mapChecked && MapStage == 0) {
        stage("map");
        putUnitBack();
        if (ends())
            return;
    }
    if (controls_.mapChecked) {
        stage("map");
        if (!mapRequestStage(self))
            return;
    }
    if (ends())
        return;
    EchoCount = controls_.echoCountTag.toInt();
    if (ThreeEchoLimit && sh.gbyAccessPriority < 7)
        EchoCount = 3;
    gsLogRecord = recordStart();
    echoItems_.clear();
    glFirstDevId = sh.glDeviceID;

    if (MapStage != 0) {
        stage("map read");
        if (!mapReadStage(self))
            return;
    }

    stage("slots");
    if (!slotStage(self))
        return;

    stage("settings");
    if (!onceReadings(self))
        return;

    stage("readouts");
    ReadDisplayModeForReadout(self);
    if (ends())
        return;
    if (viewFlow_ && model == 8) {
        flowPanelRead(self);
        if (ends())
            return;
    }
    ReadVolumeFlowValues(self);
    if (ends())
        return;

    stage("switch");
    setSwOnOff();
    if (ends())
        return;

    stage("block");
    if (!blockStage(self))
        return;
    // The record's rows and output: this tick's values, or the last ones after a failed read.
    appendRowsToRecord();

    stage("echoes");
    if (!echoStage(self))
        return;

    stage("log");
    if (sh.ActiveFrmNo != kDiagWindow)
        return;
    if (logging()) {
        gsLogRecord += echoItems_;
        writeLogLine(gsLogRecord);
    }
    if (Model() == 8 && totLog_.isLogging()) {
        // The head of the record from the register value of the low point.
        const bool written = totLog_.logPollRecord(LowPoint / DistScale);
        if (Gone(self))
            return;
        if (!written)
            releaseTotLog();
    }

    stage("end");
    FirstReadDone = true;
    if (view_.windowVisible() || sh.blDiagActivated)
        return;
    // Hidden and deactivated during the tick: the window goes.
    stopAndUnload(self);
}

bool DiagnosticsLogic::onceReadings(const QPointer<DiagnosticsLogic>& self)
{
    const auto ends = [&self] { return Gone(self) || self->DiagTimerWait; };
    const int32_t model = Model();
    const int32_t unit = shell().glDeviceID;
    if ((model == 1 && Soft() >= 374) || model == 19) {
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
    }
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
        if (viewFlow_)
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
    const bool flowView = viewFlow_ && Model() == 8;
    LiveBlockPlan plan = LiveBlockFor(Model(), Soft(), AppType2, flowView);
    plan.firstRow = firstSwitchRow();
    SwitchPercent = -1;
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
            decodeSwitch(plan);
        decodeBlock(plan);
        if (flowView)
            showHead(plan);
        traceSample();
        if (IsSwitchModel(Model()))
            switchRowsAfterTraces();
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

void DiagnosticsLogic::showHead(const LiveBlockPlan& plan)
{
    // Head = low point - distance, both as the unit sends them, then shown through the row's own
    // factor and resolution like any distance of the row.
    ParamComboBox* row0 = view_.screen().cboParameter(kFlowPanelHeadRow);
    if (!row0)
        return;
    const int32_t lowRaw = ReplyRegister(plan.offset / 2);
    const double distRaw = Table().at(kDiagMenu, kFlowPanelHeadRow, ParamColumn::WorkingValue).toNumber();
    int32_t head = lowRaw - int32_t(distRaw);
    if (head >= 0 && ParameterUpdate(kFlowPanelHeadRow, head, kDiagMenu, view_.screen())) {
        row0->setBackColor(kRowOk);
        return;
    }
    SetStatusPanel(QStringLiteral("Invalid Head."));
    row0->setBackColor(kRowFailed);
}

void DiagnosticsLogic::flowPanelRead(const QPointer<DiagnosticsLogic>& self)
{
    const FlowPanelReading r = ReadFlowPanel();
    if (Gone(self))
        return;
    ParameterScreen& s = view_.screen();
    if (ParamComboBox* box = s.cboParameter(kFlowPanelClockRow)) {
        if (r.clockRead)
            box->setText(r.clockText);
        box->setBackColor(r.clockRead ? kRowOk : kRowFailed);
    }
    const std::array<std::pair<int, QString>, 3> rows{{{kFlowPanelFlowRow, r.flowText},
                                                       {kFlowPanelTotalRow, r.totalText},
                                                       {kFlowPanelMasterTotalRow, r.masterTotalText}}};
    for (const auto& [row, text] : rows) {
        ParamComboBox* box = s.cboParameter(row);
        if (!box)
            continue;
        if (r.recordRead)
            box->setText(text);
        box->setBackColor(r.recordRead ? kRowOk : kRowFailed);
    }
    if (r.recordRead)
        FlowNow = r.record.newFlow;
}

void DiagnosticsLogic::togStrevix_Click(bool pressed)
{
    viewFlow_ = pressed;
    // Only a flow transmitter's table has these rows.
    if (Model() == 8)
        ApplyFlowPanelView(pressed);
    controls_.viewFlowPressed = pressed;
    controls_.viewFlowCaption = pressed ? QStringLiteral("Hide Flow") : QStringLiteral("Show Flow");
    // The rows keep the window's 8-point font in both views; the flow view widens the boxes.
    if (!controls_.switchView) {
        for (int i = 0; i < kLiveRows; ++i)
            controls_.rowPlaces[size_t(i)].boxWidth = pressed ? kFlowViewBoxWidth : 822.44;
        ++controls_.layoutVersion;
    }
    if (Model() == 8) {
        for (int row : {kFlowPanelHeadRow, kFlowPanelClockRow, kFlowPanelFlowRow, kFlowPanelTotalRow,
                        kFlowPanelMasterTotalRow}) {
            if (ParamLabel* label = view_.screen().labParameter(row))
                label->setCaption(FlowPanelRowCaption(row));
        }
    }
    changed();
}

void DiagnosticsLogic::togTotLog_Click(bool pressed)
{
    SetStatusPanel(QString());
    if (!pressed) {
        releaseTotLog();
        return;
    }
    controls_.totLogPressed = true;
    controls_.totLogCaption = QStringLiteral("Logging ...");
    changed();
    QPointer<DiagnosticsLogic> self(this);
    const bool started = totLog_.start(Prompts::instance());
    if (self.isNull())
        return;
    // A start that failed, or one that ended after the window was closed, lets the toggle go.
    if (!started || unloaded_)
        releaseTotLog();
}

void DiagnosticsLogic::releaseTotLog()
{
    totLog_.stop();
    controls_.totLogPressed = false;
    controls_.totLogCaption = QStringLiteral("Tot Log");
    changed();
}

void DiagnosticsLogic::traceSample()
{
    ShellState& sh = shell();
    const int32_t model = Model();

    // Heights; a switch places its percent on the bar scale.
    if (IsSwitchModel(model)) {
        setSwitchPercentScale();
        TraceY = SwitchChartY(SwitchPercent, scale_.top, scale_.range);
    } else if (ReadoutMode == 1) {
        if (VolPct >= 0 && VolPctHi >= 0 && VolPctLow >= 0)
            TraceY = ChartYFromLevel(VolPct, VolPctLow, VolPctHi, AnalogMode);
    } else if (ReadoutMode == 2) {
        TraceY = ChartYFromLevel(FlowNow, 0, FlowMax, AnalogMode);
    } else {
        TraceY = ChartYFromLevel(LiveDistance, LowPoint, HighPoint, AnalogMode);
    }
    const bool secondChannel = SecondChannelModel(model, Soft());
    if (secondChannel) {
        if (model == 1 && AppType2 == 0) {
            const Trace2Limits limits = PercentTraceLimits(Low2, Hi2);
            LiveDistance2 = std::clamp(double(BlockFirstRaw), limits.lower, limits.upper);
            Trace2Y = PercentTraceY(BlockFirstRaw, limits);
        } else {
            Trace2Y = diag::Trace2Y(LiveDistance2, Low2, Hi2);
        }
    }

    // Step and the output-1 segment.
    if (sh.glChartX >= kChartWidth) {
        chartScene_.clear();
        echoScene_.clear();
        sh.glChartX = 0;
        shiftHistory();
    }
    const int32_t step = ChartStep(sh.giChartStep, core().gbyResponseTime, model);
    if (sh.glChartX > 0)
        chartScene_.line({double(sh.glChartX - step), double(sh.glChartLastY)}, {double(sh.glChartX), TraceY}, kGreen);
    history_.beginSample();
    history_.set(0, sh.glChartX);
    history_.set(1, step);
    history_.set(2, sh.glChartLastY);
    history_.set(3, TraceY);
    history_.setTime(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
    if (controls_.chartTag.isEmpty())
        ShowAnalogReadout(0);
    if (IsSwitchModel(model))
        switchTraces(step);

    if (secondChannel) {
        history_.set(4, Trace2PrevY);
        history_.set(5, Trace2Y);
        history_.set(6, 0);
        history_.set(7, 0);
        if (AppType2 >= 0 && AppType2 <= 3) {
            if (sh.glChartX > 0)
                chartScene_.line({double(sh.glChartX - step), Trace2PrevY}, {double(sh.glChartX), Trace2Y}, kLightGrey);
            Trace2PrevY = Trace2Y;
        }
    }
    sh.glChartLastY = int32_t(RoundHalfEven(TraceY));
    history_.endSample();
    sh.glChartX += step;
}

void DiagnosticsLogic::shiftHistory()
{
    history_.shift();
    const bool second = TwoChannelUnit(Model(), Soft(), AppType2);
    shell().glChartX = int32_t(RedrawHistory(history_, chartScene_, second));
    if (!IsSwitchModel(Model()))
        return;
    // A switch's engineering traces on the echo picture and its relay trace on the chart; the
    // first scale label shows the time of the oldest sample.
    std::array<uint32_t, 6> colours{};
    for (int k = 0; k < 6; ++k)
        colours[size_t(k)] = controls_.engineeringColours[size_t(k)] ? controls_.engineeringColours[size_t(k)] : kBlack;
    RedrawSwitchHistory(history_, echoScene_, chartScene_, colours);
    if (history_.index() > 0)
        controls_.distanceLabels[0] = history_.timeAt(0);
}

void DiagnosticsLogic::ShowAnalogReadout(double y)
{
    ReadoutInputs in;
    in.low1 = LowPoint;
    in.hi1 = HighPoint;
    in.reading1 = LiveDistance;
    in.low2 = Low2;
    in.hi2 = Hi2;
    in.reading2 = LiveDistance2;
    in.analogMode = AnalogMode;
    in.readoutMode = ReadoutMode;
    in.dispMode = DispMode;
    in.volPctLow = VolPctLow;
    in.volPctHi = VolPctHi;
    in.volPct = VolPct;
    in.fullScale = FullScale;
    in.flowMax = FlowMax;
    in.flowNow = FlowNow;
    in.distFactor = params().gdDistFactor;
    in.volumeAbbr = GetVolumeUnitAbbr();
    in.volumeFactor = GetVolumeUnitFactor();
    in.model = Model();
    in.softVersion = Soft();
    in.appType2 = AppType2;
    in.percentRowText = Table().at(kDiagMenu, kSensorRow, ParamColumn::WorkingValue).toText();
    in.clicked = controls_.chartTag == QLatin1String("Click");
    in.y = y;
    const int32_t model = Model();
    if (model >= 21 && model <= 26) {
        // A switch shows its percent and its reading, once it has a percent.
        if (SwitchPercent >= 0) {
            controls_.readouts[0] = FormatPicture(SwitchPercent, QStringLiteral("0.0")) + QStringLiteral("% ")
                + FormatGeneral(LiveDistance);
            OutputValue = SwitchPercent;
            changed();
        }
        return;
    }
    const Readouts r = ComputeReadouts(in);
    controls_.readouts[0] = r.line1;
    if (r.line2) {
        controls_.readouts[1] = *r.line2;
        controls_.readout2Colour = r.line2Colour;
    }
    if (r.volPct)
        VolPct = *r.volPct;
    OutputValue = r.output1mA;
    changed();
}

bool DiagnosticsLogic::echoStage(const QPointer<DiagnosticsLogic>& self)
{
    ShellState& sh = shell();
    if (sh.ActiveFrmNo != kDiagWindow)
        return false;
    if (IsSwitchModel(Model()))
        return true;
    const bool dual = twoChannel();

    SetStatusPanel(QStringLiteral("Requesting Echo data..."));
    const int count = std::clamp(EchoCount, 0, kEchoSetSize);
    if (CMD3PackData(sh.glDeviceID, EchoBaseRegister, int16_t(count * kEchoRegisters))) {
        const bool ok = QueryModBus(core().gbyTxBuf, int16_t(count * 10 + 5)) == kQueryValid;
        if (Gone(self))
            return false;
        if (sh.glDeviceID != glFirstDevId)
            return false;
        if (ok) {
            SetStatusPanel(QString());
            MaxEchoEnd = 0;
            const std::optional<std::vector<EchoRecord>> echoes = DecodeEchoes(core().gbyRxBuf, count, DistScale);
            if (echoes) {
                for (int k = 0; k < count; ++k) {
                    LiveEchoes[size_t(k)] = (*echoes)[size_t(k)];
                    MaxEchoEnd = std::max(MaxEchoEnd, LiveEchoes[size_t(k)].end);
                    echoItems_ += DiagLogEchoItem(false, k + 1, LiveEchoes[size_t(k)], DistScale, SizeDivisor,
                                                  GainDivisor);
                }
            }
            ++sh.glOkCount;
            StatusSink::instance().setPanelText(kPanelCount, QString::number(sh.glOkCount));
            if (!dual && !rowZeroNotRead())
                PlotEchos();
        }
    }

    if (!dual)
        return true;
    if (sh.ActiveFrmNo != kDiagWindow)
        return false;
    SetStatusPanel(QStringLiteral("Requesting Echo data 2..."));
    if (!CMD3PackData(sh.glDeviceID, EchoBaseRegister + kEchoSecondPartOffset, int16_t(kEchoSecondPartCount)))
        return true;
    const bool ok = QueryModBus(core().gbyTxBuf, int16_t(kEchoSecondPartCount * 2 + 5)) == kQueryValid;
    if (Gone(self))
        return false;
    if (sh.glDeviceID != glFirstDevId)
        return false;
    if (!ok)
        return true;
    if (const auto echoes = DecodeEchoes(core().gbyRxBuf, kSecondSetSize, DistScale)) {
        for (int k = 0; k < kSecondSetSize; ++k) {
            LiveEchoes2[size_t(k)] = (*echoes)[size_t(k)];
            echoItems_ += DiagLogEchoItem(true, k + 1, LiveEchoes2[size_t(k)], DistScale, kSecondSetSizeDivisor,
                                          kSecondSetGainDivisor);
        }
        secondSetRead_ = true;
    }
    if (!rowZeroNotRead())
        PlotEchos();
    return true;
}

void DiagnosticsLogic::PlotEchos()
{
    EchoPicture picture;
    picture.tankMode = byTankMode == 1;
    picture.scale = picture.tankMode ? tankScale_ / 2 : plotScale_;
    picture.offset = picture.tankMode ? tankOffset_ : plotOffset_;
    picture.threshold = EchoThreshold;
    picture.echoLayer = layers_.echo;
    picture.echo2Layer = layers_.echo2 && SecondChannelModel(Model(), Soft());
    picture.echoCount = EchoCount;
    picture.sizeDivisor = SizeDivisor;
    picture.gainDivisor = GainDivisor;
    picture.window1 = Marker1X;
    picture.window2 = Marker2X;
    picture.mapLayer = layers_.map;
    picture.gainMap = layers_.gainMap;
    picture.mapUsed = MapUsed;
    picture.distScale = DistScale;
    const PlotResult drawn = PlotEchoPicture(echoScene_, picture, LiveEchoes,
                                             secondSetRead_ ? &LiveEchoes2 : nullptr, &MapEchoes);
    // Each listing rewrites its grid; a grid whose layer is off keeps its last rows. A row or a
    // column the grid does not have is left out.
    const auto write = [](DataGrid& grid, const GridRows& rows) {
        for (const auto& [row, cells] : rows) {
            for (int c = 0; c < cells.cells.size(); ++c)
                grid.setText(row, c, cells.cells[c]);
            grid.setRowColour(row, cells.colour);
        }
    };
    if (drawn.mapRows) {
        controls_.mapGrid.Clear();
        SetMapGridHeader(controls_.mapGrid, mapGridShape());
        write(controls_.mapGrid, *drawn.mapRows);
    }
    if (drawn.echoRows) {
        controls_.echoGrid.Clear();
        SetEchoGridHeader(controls_.echoGrid);
        write(controls_.echoGrid, *drawn.echoRows);
    }
    if (drawn.secondRows)
        write(controls_.mapGrid, *drawn.secondRows);
    gridsChanged();
    changed();
    if (layers_.map && MapDataReady && !controls_.mapEnabled)
        finishMapRequest(drawn.mapListed);
}

// ---- The mapped-data request

void DiagnosticsLogic::chkMapData_MouseUp()
{
    if (!controls_.mapEnabled || !controls_.mapControlsVisible)
        return;
    if (controls_.echoDisplayIndex != 2 && controls_.echoDisplay.size() > 2) {
        controls_.echoDisplayIndex = 2;
        cboEchoDisp_Change(2);
    }
    controls_.mapChecked = true;
    controls_.mapEnabled = false;
    progressMax_ = 200;
    progressValue_ = 20;
    if (MainShell* main = Main()) {
        main->view().setDeviceIdEnabled(false);
        main->view().showProgressBar(progressValue_, progressMax_);
    }
    SetStatusPanel(QStringLiteral("Requesting Data..."));
    ++progressValue_;
    if (MainShell* main = Main())
        main->view().setProgressValue(progressValue_);
    changed();
}

void DiagnosticsLogic::mapFinalWait()
{
    const uint8_t type = shell().gbyCommType;
    WaitMs(type != 0 && type != 4 ? core().gbyResponseTime * 100 + 1000 : 1000);
}

bool DiagnosticsLogic::mapRequestStage(const QPointer<DiagnosticsLogic>& self)
{
    ShellState& sh = shell();
    const ParamTable& t = Table();
    const int wait = GetPauseWaitSeconds(int32_t(t.at(kInfoMenu, kTxFrequencyRow, ParamColumn::WorkingValue).toNumber()),
                                         int32_t(t.at(kInfoMenu, kTypeWordRow, ParamColumn::WorkingValue).toNumber()),
                                         int32_t(std::lround(Soft())));
    SetStatusPanel(QStringLiteral("Requesting mapped data..."));
    const int32_t unit = sh.glDeviceID;
    if (!CMD6PackData(unit, 6, RegCommand, CmdMappedData))
        return true;
    // From the moment the request leaves, the unit may be in mapped-data mode: every way out
    // puts it back.
    mapUnit_ = unit;
    const quint32 run = mapRequestRun_;
    const bool ok = QueryModBus(core().gbyTxBuf, 8) == kQueryValid;
    if (Gone(self)) {
        if (!self.isNull())
            self->putUnitBack();
        return false;
    }
    if (!ok || run != mapRequestRun_)
        return true;
    for (int i = 1; i <= wait; ++i) {
        WaitMs(1000);
        if (Gone(self)) {
            if (!self.isNull())
                self->putUnitBack();
            return false;
        }
        if (run != mapRequestRun_)
            return false;
        if (!sh.connected) {
            abandonMapRequest();
            return false;
        }
        if (progressMax_ > progressValue_) {
            ++progressValue_;
            if (MainShell* main = Main())
                main->view().setProgressValue(progressValue_);
        }
        SetStatusPanel(QStringLiteral("Requesting data, time remaining ") + QString::number(wait - i)
                       + QStringLiteral("s."));
    }
    MapStage = 1;
    controls_.mapChecked = false;
    changed();
    mapFinalWait();
    if (!self.isNull() && self->isUnloaded())
        self->putUnitBack();
    return false;
}

bool DiagnosticsLogic::mapReadStage(const QPointer<DiagnosticsLogic>& self)
{
    ShellState& sh = shell();
    SetStatusPanel(QStringLiteral("Requesting mapped echo..."));
    const int count = std::clamp(EchoCount, 0, kEchoSetSize);
    const int32_t unit = sh.glDeviceID;
    if (!CMD3PackData(unit, EchoBaseRegister, int16_t(count * kEchoRegisters)))
        return true;
    const bool ok = QueryModBus(core().gbyTxBuf, int16_t(count * 10 + 5)) == kQueryValid;
    if (Gone(self)) {
        if (!self.isNull())
            self->putUnitBack();
        return false;
    }
    if (MapStage == 0 || sh.glDeviceID != unit)
        return false;
    if (!ok)
        return true;
    SetStatusPanel(QString());
    const std::optional<std::vector<EchoRecord>> echoes = DecodeEchoes(core().gbyRxBuf, count, DistScale);
    if (!echoes)
        return true;
    MapEchoes = {};
    mapText_.clear();
    for (int i = 0; i < count; ++i) {
        const EchoRecord& e = (*echoes)[size_t(i)];
        MapEchoes[size_t(i)] = e;
        const double toUnits = DistScale * 1000.0;
        mapText_ += QStringLiteral(",M") + QString::number(i + 1) + QLatin1Char(';')
            + FormatPicture(e.start / toUnits, QStringLiteral("0.000")) + QLatin1Char(';')
            + FormatPicture(e.peak / toUnits, QStringLiteral("0.000")) + QLatin1Char(';')
            + FormatPicture(e.size / SizeDivisor, QStringLiteral("0.00")) + QLatin1Char(';')
            + FormatPicture(e.gain / GainDivisor, QStringLiteral("0.00")) + QLatin1Char(';')
            + FormatPicture(e.end / toUnits, QStringLiteral("0.000"));
    }
    if (logging()) {
        std::array<QString, 11> boxes;
        for (int r = 0; r < 11; ++r)
            if (ParamComboBox* box = view_.screen().cboParameter(r))
                boxes[size_t(r)] = box->Text();
        writeLogLine(DiagLogMapLine(gsLogRecord, boxes, mapText_));
        gsLogRecord = recordStart();
    }
    ++MapStage;
    const bool back = CMD6PackData(unit, 6, RegCommand, 0) && QueryModBus(core().gbyTxBuf, 8) == kQueryValid;
    if (Gone(self)) {
        if (!self.isNull() && !back)
            self->putUnitBack();
        else if (!self.isNull())
            self->mapUnit_.reset();
        return false;
    }
    if (back) {
        mapUnit_.reset();
        MapStage = 0;
        controls_.mapChecked = false;
        MapDataReady = true;
        changed();
        mapFinalWait();
        return false;
    }
    if (!rowZeroNotRead())
        PlotEchos();
    return true;
}

void DiagnosticsLogic::abandonMapRequest()
{
    ++mapRequestRun_;
    MapStage = 0;
    MapDataReady = false;
    controls_.mapChecked = false;
    controls_.mapEnabled = true;
    if (MainShell* main = Main()) {
        main->view().setDeviceIdEnabled(true);
        main->view().hideProgressBar();
    }
    changed();
}

bool DiagnosticsLogic::putUnitBack()
{
    if (!mapUnit_)
        return true;
    if (!shell().connected || IsExchangeBusy())
        return false;
    const int32_t unit = *mapUnit_;
    QPointer<DiagnosticsLogic> self(this);
    const bool ok = CMD6PackData(unit, 6, RegCommand, 0) && QueryModBus(core().gbyTxBuf, 8) == kQueryValid;
    if (self.isNull())
        return ok;
    if (ok)
        mapUnit_.reset();
    return ok;
}

void DiagnosticsLogic::finishMapRequest(int listed)
{
    controls_.caption = QStringLiteral("Diagnostics - Request Mapped Data finished.");
    changed();
    MainShell* main = Main();
    if (main)
        main->view().hideProgressBar();
    QPointer<DiagnosticsLogic> self(this);
    const QString memo =
        Prompts::instance().input(QStringLiteral("Memo for this map"), QStringLiteral("Save Current Map Data"), QString());
    if (self.isNull())
        return;
    QList<MapEchoRecord> records;
    for (const EchoRecord& e : MapEchoes)
        records << MapEchoRecord{double(e.start), double(e.peak), double(e.size), double(e.gain), double(e.end)};
    const QList<ListedMapEcho> shown = ListedMapEchoes(records, EchoCount, MapUsed, DistScale).mid(0, listed);

    ShellState& sh = shell();
    StoredMap map;
    map.when = QDateTime::currentDateTime();
    map.CustomerId = sh.glClientID;
    map.siteId = sh.glSiteID;
    main = Main();
    const int row = main ? main->view().deviceIdIndex() : -1;
    if (row >= 0 && row < sh.gvListRows.size()) {
        const QVariantList& r = sh.gvListRows[row];
        map.DeviceID = r.value(0).toDouble();
        map.DeviceNo = r.value(1).toString();
    } else {
        map.DeviceID = QVariant(QMetaType(QMetaType::Double));
    }
    map.settings = MapSettingsFrom(Table());
    map.Memo = memo;
    map.details = ListedMapDetailRows(shown, GainDivisor, SizeDivisor);
    const MapStoreResult stored = SaveCurrentMap(map, main ? &main->view() : nullptr);
    if (stored.stored)
        iMapDataId = stored.MapDataId;

    MapDataReady = false;
    controls_.mapEnabled = true;
    controls_.caption = QStringLiteral("Diagnostics");
    changed();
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

// ---- Mode and device-type view

void DiagnosticsLogic::togMode_Click(bool pressed)
{
    controls_.modeTag = pressed ? QStringLiteral("Tank") : QStringLiteral("Normal");
    controls_.modeCaption = pressed ? QStringLiteral("Normal Mode") : QStringLiteral("Tank Mode");
    byTankMode = pressed ? 1 : 0;
    controls_.tankMode = byTankMode;
    setDeviceTypeView();
    cboDistScale_Click(controls_.distScaleIndex);
    if (controls_.echoDisplayIndex >= 0)
        cboEchoDisp_Change(controls_.echoDisplayIndex);
    // The picture is drawn anew in the mode's geometry.
    echoScene_.clear();
    changed();
}

void DiagnosticsLogic::applyModeLayout()
{
    const ModeLayout layout = ModeLayoutFor(byTankMode == 1);
    for (int i = 0; i < kLiveRows; ++i) {
        controls_.rowPlaces[size_t(i)].label = layout.rowLabel[size_t(i)];
        controls_.rowPlaces[size_t(i)].box = layout.rowBox[size_t(i)];
    }
    controls_.clientSizeTw = QSizeF(layout.clientWidth, layout.clientHeight);
    controls_.togLogAt = layout.togLog;
}

void DiagnosticsLogic::setDeviceTypeView()
{
    const int32_t model = Model();
    applyModeLayout();
    controls_.analogScaleTops[0] = 2160;
    controls_.analogScaleTops[4] = 400;
    ParameterScreen& screen = view_.screen();
    ParamTable& t = Table();

    if (!IsSwitchModel(model)) {
        controls_.switchView = false;
        controls_.engineeringView = false;
        controls_.echoControlsVisible = true;
        controls_.echoViewVisible = true;
        controls_.thirdSelectorVisible = true;
        controls_.analogMidScale = true;
        controls_.analogLabel1Colour = kWhite;
        controls_.analogScaleLabels = {QStringLiteral("4mA"), QStringLiteral("8mA"), QStringLiteral("12mA"),
                                       QStringLiteral("16mA"), QStringLiteral("20mA")};
        controls_.analogScaleTops[1] = 1740;
        for (int i = 0; i < kLiveRows; ++i) {
            controls_.rowPlaces[size_t(i)].boxWidth = viewFlow_ ? kFlowViewBoxWidth : 822.44;
            controls_.rowPlaces[size_t(i)].height = 330;
        }
        // Undo the engineering view's colours.
        controls_.engineeringColours = {};
        ++controls_.layoutVersion;
        changed();
        return;
    }

    controls_.switchView = true;
    controls_.echoControlsVisible = false;
    controls_.mapControlsVisible = false;

    // The model's diagnostics rows in the parameter table.
    for (const SwitchRowEdit& e : SwitchRowEdits(model)) {
        t.set(kDiagMenu, e.row, ParamColumn::Label, ParamCell(e.label));
        if (e.resolution) {
            if (const auto* whole = std::get_if<int32_t>(&*e.resolution))
                t.set(kDiagMenu, e.row, ParamColumn::resolution, ParamCell(int(*whole)));
            else
                t.set(kDiagMenu, e.row, ParamColumn::resolution, ParamCell(std::get<double>(*e.resolution)));
        }
        if (e.format)
            t.set(kDiagMenu, e.row, ParamColumn::dataFormat, ParamCell(*e.format));
        if (e.addressNew)
            t.set(kDiagMenu, e.row, ParamColumn::AddressDecNew, ParamCell(int(*e.addressNew)));
    }
    if (model == 26) {
        const double factor = params().gdDistFactor;
        const bool feet = factor > 1.0;
        for (int r : {1, 6, 11})
            t.set(kDiagMenu, r, ParamColumn::LabelSuffix, ParamCell(feet ? QStringLiteral("(ft):") : QStringLiteral("(m):")));
        // In metres the factor is written as 1 too, so that a switch back from feet shows metres.
        for (int r : {0, 1, 6, 11})
            t.set(kDiagMenu, r, ParamColumn::DisplayFactor, ParamCell(feet ? factor : 1.0));
    }

    controls_.valueKinds = ValueKindEntries(model);
    controls_.valueKindIndex = 0;
    controls_.thirdSelectorVisible = false;
    controls_.analogMidScale = false;
    controls_.analogLabel1Colour = kRelayColour;
    controls_.analogLabel1Tag.clear();
    controls_.analogScaleLabels[1] = QStringLiteral("Relay");
    controls_.analogScaleLabels[0] = QStringLiteral("0%");
    controls_.analogScaleTops[0] = 2120;
    controls_.analogScaleLabels[4] = QStringLiteral("100%");
    controls_.analogScaleTops[4] = 400;
    eraseSwitchLines();
    if (ParamLabel* label = screen.labParameter(0))
        label->setCaption(controls_.valueKinds[0] + QStringLiteral(": "));

    for (int i = 0; i < kLiveRows; ++i) {
        controls_.rowPlaces[size_t(i)].label.setX(9400);
        controls_.rowPlaces[size_t(i)].box.setX(10550);
        controls_.rowPlaces[size_t(i)].boxWidth = 1300;
        controls_.rowPlaces[size_t(i)].height = 330;
    }
    controls_.percentBoxWidth = 1100;
    for (int k = 0; k < 3; ++k) {
        controls_.switchRowPlaces[size_t(k)].label.setX(9400);
        controls_.switchRowPlaces[size_t(k)].box.setX(10550);
        controls_.switchRowPlaces[size_t(k)].boxWidth = 1300;
    }

    if (picture2Clicked_) {
        // Engineering layout: the switch rows below the visible rows.
        controls_.engineeringView = true;
        int n = 0;
        for (int i = 0; i < kLiveRows; ++i)
            if (ParamComboBox* box = screen.cboParameter(i); box && box->Visible())
                ++n;
        for (int k = 0; k < 3; ++k) {
            const double top = (n + k) * 345.0 + 15;
            controls_.switchRowPlaces[size_t(k)].label.setY(top);
            controls_.switchRowPlaces[size_t(k)].box.setY(top);
        }
        controls_.percentBoxesAt = QPointF(9400, (n + 3) * 345.0 + 15);
        controls_.togLogAt = QPointF(10620, 6330);
        controls_.echoViewVisible = true;
        controls_.clientSizeTw = QSizeF(11900, 6770);
        ++controls_.layoutVersion;
        changed();
        return;
    }

    // Compact switch view.
    controls_.engineeringView = false;
    controls_.togLogAt = model >= 24 ? QPointF(10640, 3450) : QPointF(10620, 2170);
    controls_.echoViewVisible = false;
    controls_.clientSizeTw = QSizeF(11900, CompactSwitchHeight(model, Soft()) - 462);
    // Labels of the stack are 255 high, their boxes 270, so that the stack ends above the "Log"
    // toggle's place.
    constexpr double kLabelHeight = 255;
    for (int k = 0; k < 3; ++k) {
        const double top = k * 345.0 + 360;
        controls_.switchRowPlaces[size_t(k)].label.setY(top);
        controls_.switchRowPlaces[size_t(k)].box.setY(top);
    }
    double top = controls_.switchRowPlaces[2].label.y() + controls_.switchRowPlaces[2].height + 10;
    const std::vector<int> rows = CompactSwitchRows(model, Soft());
    std::array<bool, kLiveRows> shown{};
    for (int r : rows) {
        shown[size_t(r)] = true;
        controls_.rowPlaces[size_t(r)].label.setY(top);
        controls_.rowPlaces[size_t(r)].box.setY(top - 10);
        controls_.rowPlaces[size_t(r)].height = 270;
        top += kLabelHeight + 20;
    }
    // The percent boxes under the stack, or, where the stack reaches the "Log" toggle's line,
    // narrower on that line left of it.
    if (top + 270 > controls_.togLogAt.y()) {
        controls_.percentBoxesAt = QPointF(9400, controls_.togLogAt.y());
        controls_.percentBoxWidth = 600;
    } else {
        controls_.percentBoxesAt = QPointF(9400, top);
    }
    for (int r = 1; r < kLiveRows; ++r) {
        ParamComboBox* box = screen.cboParameter(r);
        ParamLabel* label = screen.labParameter(r);
        if (!box || !label)
            continue;
        box->setVisible(shown[size_t(r)]);
        label->setVisible(shown[size_t(r)]);
        if (!shown[size_t(r)])
            continue;
        label->setCaption(t.at(kDiagMenu, r, ParamColumn::Label).toText()
                          + t.at(kDiagMenu, r, ParamColumn::LabelSuffix).toText());
        t.set(kDiagMenu, r, ParamColumn::AddressDec, t.at(kDiagMenu, r, ParamColumn::AddressDecNew));
    }
    ++controls_.layoutVersion;
    changed();
}

void DiagnosticsLogic::cboValueKind_Click(int listIndex)
{
    if (listIndex < 0 || listIndex >= controls_.valueKinds.size())
        return;
    controls_.valueKindIndex = listIndex;
    cboParameter2_Change(0, controls_.valueKinds[listIndex]);
    changed();
}

void DiagnosticsLogic::setPercentTexts(const QString& bottom, const QString& top)
{
    if (bottom != controls_.percent1Text || top != controls_.percent2Text)
        controls_.percent2Tag = QStringLiteral("Changed");
    controls_.percent1Text = bottom;
    controls_.percent2Text = top;
    changed();
}

int DiagnosticsLogic::firstSwitchRow() const
{
    return IsSwitchModel(Model()) && controls_.valueKindIndex == 0 ? 1 : 0;
}

// ---- Switch points and the bar

void DiagnosticsLogic::eraseSwitchLines()
{
    if (!scaleTaken_ || !drawnLines_)
        return;
    // The lines drawn last, drawn again in the chart's back colour.
    const double on = SwitchChartY(SwOnPercent, scale_.top, scale_.range);
    const double off = SwitchChartY(SwOffPercent, scale_.top, scale_.range);
    chartScene_.line({0, on}, {kChartWidth, on}, kBlack);
    chartScene_.line({0, off}, {kChartWidth, off}, kBlack);
    drawnLines_.reset();
}

void DiagnosticsLogic::drawSwitchLines(uint32_t onColour, uint32_t offColour)
{
    if (!scaleTaken_)
        setSwitchPercentScale();
    const double on = SwitchChartY(SwOnPercent, scale_.top, scale_.range);
    const double off = SwitchChartY(SwOffPercent, scale_.top, scale_.range);
    // A line already standing at its place is not drawn again.
    const bool standing = drawnLines_ && drawnLinesClears_ == chartScene_.clearCount() && drawnLines_->first == on
        && drawnLines_->second == off;
    if (!standing) {
        chartScene_.line({0, on}, {kChartWidth, on}, onColour);
        chartScene_.line({0, off}, {kChartWidth, off}, offColour);
        drawnLines_ = std::make_pair(on, off);
        drawnLinesClears_ = chartScene_.clearCount();
    }
    controls_.switchLineLabels = {QStringLiteral("SwOn"), QStringLiteral("SwOff")};
    controls_.switchLineTops = {on - 200, off};
}

bool DiagnosticsLogic::setSwOnOff()
{
    SwitchSpan = int32_t(RoundHalfEven(std::abs(HighPoint - LowPoint)));
    if (SwitchSpan <= 0)
        return false;
    const int32_t model = Model();
    if (!IsSwitchModel(model))
        return true;
    QPointer<DiagnosticsLogic> self(this);
    bool result = true;
    if (SwOnRaw < 0 || SwOffRaw < 0) {
        const uint16_t address = SwitchSensorRegister(RegSwitchOnPoint, GetIsRemoteSwitch() && model != 26);
        const bool ok = ReadRegisters(shell().glDeviceID, address, 2);
        if (self.isNull() || unloaded_)
            return false;
        if (ok) {
            SwOnRaw = ReplyRegister(0);
            SwOffRaw = ReplyRegister(1);
        } else {
            SetStatusPanel(QStringLiteral("Reading of Sw On/Off failed."));
            result = false;
        }
    }

    ShellState& sh = shell();
    double probeCal = sh.ProbeCal;
    if (sensorSoftVersion() > 127 && model != 21) {
        if (probeCal < 1)
            probeCal = SwitchSpan;
    } else {
        ReadProbeCal();
        if (self.isNull() || unloaded_)
            return false;
        sh.ProbeCal = GetProbeCal();
        probeCal = sh.ProbeCal;
    }
    SwOnPercent = (probeCal - SwOnRaw) / SwitchSpan * 100;
    SwOffPercent = float((probeCal - SwOffRaw) / SwitchSpan * 100);

    drawSwitchLines(kSwOnColour, kSwOffColour);
    controls_.switchPointBack = result ? kBlack : kRowFailed;
    const int kind = controls_.valueKindIndex;
    controls_.switchPointTexts = {SwitchPointText(kind, model, SwOnRaw, SwOnPercent),
                                  SwitchPointText(kind, model, SwOffRaw, SwOffPercent)};
    changed();
    return result;
}

void DiagnosticsLogic::setSwitchPercentScale()
{
    if (!IsSwitchModel(Model()))
        return;
    if (scaleTaken_ && controls_.percent2Tag == QLatin1String("Changed")) {
        eraseSwitchLines();
        controls_.percent2Tag.clear();
    }
    scale_ = SwitchPercentScale(controls_.percent1Text, controls_.percent2Text);
    scaleTaken_ = true;
    // The scale labels show the boxes as they were; rewritten boxes show from the next call.
    controls_.analogScaleLabels[0] = scale_.bottomLabel;
    controls_.analogScaleLabels[4] = scale_.topLabel;
    controls_.percent1Text = scale_.bottomText;
    controls_.percent2Text = scale_.topText;
    changed();
}

void DiagnosticsLogic::DrawSwitchBar()
{
    // The bar's picture shows the bar range over 1850 units, top at 0.
    barScene_.clear();
    const double range = scale_.range;
    const double unit = 1850.0 / range;
    const double level = std::clamp(range - (SwitchPercent - scale_.bottom), 0.0, range);
    barScene_.box({0, level * unit}, {kBarWidth, kBarHeight}, kGreen);
    const auto line = [&](const QString& text, uint32_t colour) {
        const double v = LeadingNumber(text);
        const double y = (range - (v - scale_.bottom)) * unit;
        barScene_.line({0, y}, {kBarWidth, y}, colour);
    };
    line(controls_.switchPointTexts[0], kSwOnColour);
    line(controls_.switchPointTexts[1], kSwOffColour);
}

void DiagnosticsLogic::corvEngView()
{
    ShellState& sh = shell();
    if (sh.gbyAccessPriority < 7)
        return;
    ParameterScreen& screen = view_.screen();
    ParamTable& t = Table();
    for (int i = 0; i < kLiveRows; ++i) {
        ParamComboBox* box = screen.cboParameter(i);
        ParamLabel* label = screen.labParameter(i);
        if (!box || !label)
            continue;
        box->setVisible(true);
        label->setVisible(true);
        label->setCaption(t.at(kDiagMenu, i, ParamColumn::Label).toText()
                          + t.at(kDiagMenu, i, ParamColumn::LabelSuffix).toText());
        const bool list = int(t.at(kDiagMenu, i, ParamColumn::Type).toNumber()) == 1;
        box->setShowDropButtonWhen(list ? kDropButtonFocus : kDropButtonNever);
        // Every row is read at its new-map address from now on.
        t.set(kDiagMenu, i, ParamColumn::AddressDec, t.at(kDiagMenu, i, ParamColumn::AddressDecNew));
        controls_.rowPlaces[size_t(i)].label.setX(9400);
        controls_.rowPlaces[size_t(i)].box.setX(10550);
        controls_.rowPlaces[size_t(i)].boxWidth = 1300;
    }
    for (int k = 0; k < 3; ++k) {
        controls_.switchRowPlaces[size_t(k)].label = QPointF(9400, k * 345.0 + 4845);
        controls_.switchRowPlaces[size_t(k)].box = QPointF(10550, k * 345.0 + 4845);
        controls_.switchRowPlaces[size_t(k)].boxWidth = 1300;
    }
    controls_.percentBoxesAt = QPointF(9400, 3 * 345.0 + 4845);
    controls_.togLogAt = QPointF(10620, 6330);
    controls_.clientSizeTw = QSizeF(11900, 6770);
    controls_.echoViewVisible = true;
    controls_.engineeringView = true;
    for (int r = 1; r <= 6; ++r)
        controls_.engineeringColours[size_t(r - 1)] = kEngineeringColours[r - 1];
    controls_.mapControlsVisible = false;
    ++controls_.layoutVersion;
    changed();
}

// ---- The switch's part of the tick

void DiagnosticsLogic::decodeSwitch(const LiveBlockPlan& plan)
{
    const auto reg = [&plan](uint16_t r) { return ReplyRegister(plan.offset / 2 + (r - RegLowPoint)); };
    ParameterScreen& screen = view_.screen();
    if (ParamComboBox* box = screen.cboParameter(kFirstValueBox)) {
        box->setText(QString::number(reg(RegSwitchState)));
        box->setBackColor(kRowOk);
    }
    SwitchPercent = reg(RegSwitchPercent) / 10.0;
    if (ParamComboBox* box = screen.cboParameter(kFirstValueBox + 1)) {
        box->setText(FormatPicture(SwitchPercent, QStringLiteral("0.00")));
        box->setBackColor(kRowOk);
    }
    if (controls_.valueKindIndex == 0) {
        if (ParamComboBox* row0 = screen.cboParameter(0)) {
            row0->setText(FormatGeneral(SwitchPercent));
            row0->setBackColor(kRowOk);
        }
    }
    // A change of the switch points in the unit: they are read again.
    const int32_t changes = reg(RegSwitchChangeCount);
    if (changes != ChangeCount)
        SwOnRaw = -1;
    ChangeCount = changes;
    const int32_t measures = reg(RegSwitchMeasureCount);
    if (measures > MeasureCount)
        controls_.lampColour = kGreen;
    MeasureCount = measures;
    changed();
}

void DiagnosticsLogic::switchTraces(int32_t step)
{
    ShellState& sh = shell();
    const double x = sh.glChartX;
    // Engineering traces of rows 1 to 6 on the echo picture, while the span is valid.
    if (LowPoint > HighPoint) {
        const double top = kEngineeringTraceTop;
        for (int r = 1; r <= 6; ++r) {
            const double raw = Table().at(kDiagMenu, r, ParamColumn::WorkingValue).toNumber();
            const double y = SwitchTraceY(raw, LowPoint, HighPoint, top);
            const uint32_t colour = controls_.engineeringColours[size_t(r - 1)] ? controls_.engineeringColours[size_t(r - 1)]
                                                                               : kBlack;
            echoScene_.line({x - step, SwitchTracePrevY[size_t(r - 1)]}, {x, y}, colour);
            history_.set(2 * r + 2, SwitchTracePrevY[size_t(r - 1)]);
            history_.set(2 * r + 3, y);
            SwitchTracePrevY[size_t(r - 1)] = y;
        }
    }
    // The relay trace, its label and its edges.
    const double level = RelayOn ? kRelayOnLevel : kRelayOffLevel;
    chartScene_.line({x - step, level}, {x, level}, kRelayColour);
    if (controls_.analogLabel1Tag.isEmpty() || RelayOn != RelayOnPrev) {
        controls_.analogScaleTops[1] = RelayOn ? controls_.analogScaleTops[4] - 200 : controls_.analogScaleTops[0] + 200;
        controls_.analogLabel1Tag = QStringLiteral("Set");
    }
    if (RelayOn != RelayOnPrev) {
        if (RelayOn)
            chartScene_.line({x - step, kRelayOffLevel}, {x - step, kRelayOnLevel}, kRelayColour);
        else
            chartScene_.line({x - step, kRelayOnLevel}, {x - step, kRelayOffLevel}, kRelayColour);
    }
    history_.set(16, level);
    RelayOnPrev = RelayOn;
    if (history_.index() == 0)
        controls_.distanceLabels[0] = QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
}

void DiagnosticsLogic::switchRowsAfterTraces()
{
    const int32_t model = Model();
    ParameterScreen& screen = view_.screen();
    const ParamTable& t = Table();
    const auto raw = [&t](int row) { return int32_t(t.at(kDiagMenu, row, ParamColumn::WorkingValue).toNumber()); };
    const auto show = [&screen](int row, const QString& text) {
        if (ParamComboBox* box = screen.cboParameter(row))
            box->setText(text);
    };
    if (LowPoint > HighPoint) {
        DrawSwitchBar();
        ParamComboBox* row0 = screen.cboParameter(0);
        if (row0 && row0->BackColor() == kRowOk && controls_.valueKindIndex == 1) {
            show(0, SwitchRowZeroText(model, raw(0)));
            if (model == 21)
                for (int r = 1; r <= 6; ++r)
                    show(r, SwitchFrequencyText(raw(r)));
        }
    }
    for (int r = 1; r <= 6; ++r)
        if (const std::optional<QString> text = SwitchRowText(model, r, raw(r)))
            show(r, *text);
    if (picture2Clicked_ && shell().gbyAccessPriority > 1) {
        for (int r = 1; r <= 6; ++r)
            if (ParamComboBox* box = screen.cboParameter(r))
                box->setBackColor(kBlack);
        if (model == 22 || model == 23) {
            show(6, QStringLiteral("N/A"));
            show(11, QStringLiteral("N/A"));
        } else if (model == 21) {
            show(11, QStringLiteral("N/A"));
        }
    }
    changed();
}

// ---- The parameter slots

QString DiagnosticsLogic::choiceText(int k) const
{
    const SelectorState& s = controls_.selectors[size_t(k)];
    return s.index >= 0 && s.index < int(s.entries.size()) ? s.entries[size_t(s.index)] : QString();
}

void DiagnosticsLogic::selectInitialChoices()
{
    for (int k = 0; k < kSlotCount; ++k) {
        const int index = controls_.selectors[size_t(k)].index;
        if (index >= 0)
            cboDiag_Change(k, index);
    }
}

void DiagnosticsLogic::cboDiag_Change(int index, int listIndex)
{
    if (index < 0 || index >= kSlotCount || listIndex < 0 || listIndex >= 6)
        return;
    SelectorState& s = controls_.selectors[size_t(index)];
    // A locked list takes no new choice.
    if (s.locked) {
        changed();
        return;
    }
    s.index = listIndex;
    // A read still due keeps the row's old definition until it is done.
    if (s.tag == QLatin1String("read")) {
        changed();
        return;
    }
    ParamTable& t = Table();
    const int row = kFirstValueBox + index;
    for (int c = 0; c <= int(ParamColumn::LabelSuffix); ++c) {
        const auto column = ParamColumn(c);
        if (column == ParamColumn::StringPos || column == ParamColumn::Type)
            continue;
        t.set(kDiagMenu, row, column, t.at(6 + index, listIndex, column));
    }
    if (!IsSwitchModel(Model()) && (getModelChanged() || shell().blDiagActivated)) {
        s.tag = QStringLiteral("read");
        if (ParamComboBox* box = view_.screen().cboParameter(row))
            box->setEnabled(false);
    }
    changed();
    // The focus leaves the list.
    SendKeysSafe(QStringLiteral("{TAB}"), false);
}

void DiagnosticsLogic::cboParameter_DblClick(int index)
{
    if (index < kFirstValueBox || index >= kFirstValueBox + kSlotCount)
        return;
    DiagTimerWait = true;
    if (ParamComboBox* box = view_.screen().cboParameter(index))
        box->setBackColor(kRowBusy);
    SelectorState& s = controls_.selectors[size_t(index - kFirstValueBox)];
    s.locked = true;
    s.tag = QStringLiteral("read");
    DiagTimerWait = false;
    changed();
}

void DiagnosticsLogic::cboParameter_Validate(int index)
{
    ParameterScreen& screen = view_.screen();
    ParamComboBox* box = screen.cboParameter(index);
    if (!box)
        return;
    if (index == kSensorRow) {
        // The sensor of a dual-sensor unit; on the old map the row changes nothing.
        if (Model() != 0 || OldMap() || sensorNoRequested_)
            return;
        QPointer<DiagnosticsLogic> self(this);
        DiagTimerWait = true;
        const bool ok = ChangeSensorNo(screen, kDiagMenu, kSensorRow, box->ListIndex());
        if (self.isNull())
            return;
        if (ok) {
            for (int k = 0; k < kSlotCount; ++k) {
                controls_.selectors[size_t(k)].tag = QStringLiteral("read");
                if (ParamComboBox* value = screen.cboParameter(kFirstValueBox + k))
                    value->setEnabled(false);
            }
        } else {
            sensorNoRequested_ = true;
        }
        DiagTimerWait = false;
        changed();
        return;
    }
    if (index < kFirstValueBox || index >= kFirstValueBox + kSlotCount)
        return;
    const int k = index - kFirstValueBox;
    SelectorState& s = controls_.selectors[size_t(k)];
    // The box only records the request: the tick writes it when no other exchange waits.
    if (box->Text().trimmed().isEmpty()) {
        box->setBackColor(kRowFailed);
        DiagTimerWait = false;
        changed();
        return;
    }
    bool accepted = ParamWrFormat(index, kDiagMenu, screen);
    if (accepted && IsSensitivitySlot(k, Model(), choiceText(k))) {
        const std::optional<double> percent = NumericText(box->Text());
        if (!percent || !SensitivityRaw(*percent)) {
            SetStatusPanel(QStringLiteral("The sensitivity must be from 0 to 100 percent."));
            accepted = false;
        }
    }
    if (accepted) {
        if (box->Enabled()) {
            s.valueTag = QStringLiteral("write");
            box->setBackColor(kRowNotRead);
        }
    } else {
        // Refused or unchanged: the unit's value is read back.
        s.locked = false;
        s.tag = QStringLiteral("read");
    }
    DiagTimerWait = false;
    changed();
}

bool DiagnosticsLogic::slotStage(const QPointer<DiagnosticsLogic>& self)
{
    const auto ends = [&self] { return Gone(self) || self->DiagTimerWait; };
    if (IsSwitchModel(Model()))
        return !ends();
    for (int k = 0; k < kSlotCount; ++k) {
        if (k > 0 && ends())
            return false;
        if (!slotRead(self, k))
            return false;
        if (k > 0 && ends())
            return false;
        if (!slotWrite(self, k))
            return false;
    }
    return !ends();
}

bool DiagnosticsLogic::slotRead(const QPointer<DiagnosticsLogic>& self, int k)
{
    if (controls_.selectors[size_t(k)].tag != QLatin1String("read"))
        return true;
    const int row = kFirstValueBox + k;
    ParamComboBox* box = view_.screen().cboParameter(row);
    if (!box)
        return true;
    const QString choice = choiceText(k);
    const int32_t unit = shell().glDeviceID;
    SetStatusPanel(SlotReadText(choice));
    ParamTable& t = Table();
    if (IsSensitivitySlot(k, Model(), choice)) {
        const int32_t address = int32_t(t.at(kDiagMenu, row, ParamColumn::AddressDecNew).toNumber());
        const bool ok = ReadRegistersRetry(unit, address, 1, kTries, GetRetryWait());
        if (Gone(self) || shell().glDeviceID != glFirstDevId)
            return false;
        if (!ok)
            return true;
        ShowSensitivity(t, row, *box, SensitivityPercent(ReplyRegister(0)));
        box->setEnabled(true);
        controls_.selectors[size_t(k)].tag.clear();
        changed();
        return true;
    }
    const bool ok = ParameterRead(row, row, kDiagMenu, view_.screen(), OldMap());
    if (Gone(self) || shell().glDeviceID != glFirstDevId)
        return false;
    if (!ok)
        return true;
    controls_.selectors[size_t(k)].tag.clear();
    box->setEnabled(true);
    if (k == 0 && IsThresholdChoice(choice)) {
        if (const std::optional<int32_t> threshold = ThresholdFromValue(box->Text()))
            EchoThreshold = *threshold;
    }
    changed();
    return true;
}

bool DiagnosticsLogic::slotWrite(const QPointer<DiagnosticsLogic>& self, int k)
{
    SelectorState& s = controls_.selectors[size_t(k)];
    if (s.valueTag != QLatin1String("write"))
        return true;
    // Right after the activation no exchange has ended yet: the write waits for the next tick.
    if (!core().gbTimeOut)
        return true;
    const int row = kFirstValueBox + k;
    ParamComboBox* box = view_.screen().cboParameter(row);
    if (!box)
        return true;
    const QString choice = choiceText(k);
    const int32_t unit = shell().glDeviceID;
    SetStatusPanel(SlotWriteText(choice));
    ParamTable& t = Table();
    bool ok = false;
    if (IsSensitivitySlot(k, Model(), choice)) {
        const int32_t address = int32_t(t.at(kDiagMenu, row, ParamColumn::AddressDecNew).toNumber());
        const std::optional<double> percent = NumericText(box->Text());
        const std::optional<int32_t> raw = percent ? SensitivityRaw(*percent) : std::nullopt;
        if (raw) {
            ok = WriteRegisterRetry(unit, address, *raw, kTries, GetRetryWait());
            if (Gone(self))
                return false;
        } else {
            SetStatusPanel(QStringLiteral("The sensitivity must be from 0 to 100 percent."));
        }
        if (ok) {
            ShowSensitivity(t, row, *box, *percent);
            ShowPausedNoteAfterChange(unit, address, t.at(kDiagMenu, row, ParamColumn::Label).toText(),
                                      DeviceIdList::instance().Text());
            if (Gone(self))
                return false;
        } else {
            box->setBackColor(kRowFailed);
        }
    } else {
        ok = ParameterWrite(row, row, kDiagMenu, view_.screen(), OldMap());
        if (Gone(self))
            return false;
        if (ok) {
            box->setBackColor(kRowOk);
            if (k == 0 && IsThresholdChoice(choice)) {
                if (const std::optional<int32_t> threshold = ThresholdFromValue(box->Text()))
                    EchoThreshold = *threshold;
            }
            mirrorSlot(k);
        } else {
            box->setBackColor(kRowFailed);
        }
    }
    s.locked = false;
    s.valueTag.clear();
    changed();
    return true;
}

void DiagnosticsLogic::mirrorSlot(int k)
{
    const std::optional<SlotMirror> mirror = SlotMirrorFor(k, controls_.selectors[size_t(k)].index, Model());
    if (!mirror || shell().gFormOpen[size_t(mirror->menu)] == 0)
        return;
    const FormId id = mirror->menu == 2 ? FormId::TxSetup : mirror->menu == 3 ? FormId::Track : FormId::Factory;
    const int row = kFirstValueBox + k;
    if (auto* screen = dynamic_cast<ParameterScreen*>(FormRegistry::instance().form(id))) {
        if (ParamComboBox* target = screen->cboParameter(mirror->row))
            if (ParamComboBox* box = view_.screen().cboParameter(row))
                target->setText(box->Text());
    }
    Table().set(mirror->menu, mirror->row, ParamColumn::WorkingValue,
                Table().at(kDiagMenu, row, ParamColumn::WorkingValue));
}

// ---- The diagnostics log

QString DiagnosticsLogic::recordStart() const
{
    const QDateTime when = QDateTime::currentDateTime();
    const ShellState& sh = shell();
    // The system's short date and time forms.
    return QLocale().toString(when.date(), QLocale::ShortFormat) + QLatin1Char(';')
        + QLocale().toString(when.time(), QLocale::ShortFormat) + QLatin1Char(';') + QString::number(sh.glDeviceID)
        + QLatin1Char(';') + sh.identity.SerialNo;
}

bool DiagnosticsLogic::logging() const
{
    return shell().gbDataLogOpen && blLogRecords && logFile_.isOpen();
}

std::vector<LogRow> DiagnosticsLogic::logRows()
{
    const ParamTable& t = Table();
    ParameterScreen& screen = view_.screen();
    std::vector<LogRow> rows(kLiveRows);
    for (int r = 0; r < kLiveRows; ++r) {
        LogRow& row = rows[size_t(r)];
        ParamComboBox* box = screen.cboParameter(r);
        ParamLabel* label = screen.labParameter(r);
        row.shown = box && box->Visible();
        row.distance = int(t.at(kDiagMenu, r, ParamColumn::Units).toNumber()) == 2;
        row.tableLabel = t.at(kDiagMenu, r, ParamColumn::Label).toText();
        row.caption = label ? label->Caption() : QString();
        row.text = box ? box->Text() : QString();
    }
    return rows;
}

void DiagnosticsLogic::appendRowsToRecord()
{
    gsLogRecord += DiagLogRowFields(logRows(), Model(), params().gdDistFactor)
        + DiagLogOutputFields(OutputValue, Model(), RelayOn, SwitchSpan);
}

bool DiagnosticsLogic::writeLogLine(const QString& line)
{
    QString why;
    if (logFile_.writeLine(line, &why))
        return true;
    // Logging ends; the window and its poll go on.
    stopLog();
    SetStatusPanel(why);
    changed();
    return false;
}

void DiagnosticsLogic::stopLog()
{
    controls_.logTag.clear();
    tmrFileSaved_.stop();
    logFile_.close();
    shell().gbDataLogOpen = false;
    blLogRecords = false;
    controls_.logPressed = false;
    controls_.logCaption = QStringLiteral("LOG");
}

void DiagnosticsLogic::togLog_Click(bool pressed)
{
    if (!pressed) {
        stopLog();
        changed();
        return;
    }
    QPointer<DiagnosticsLogic> self(this);
    // No tick runs while the dialog is up; the poll resumes on every way out.
    DiagTimerWait = true;
    controls_.logPressed = true;
    controls_.logTag = QStringLiteral("log");
    controls_.logCaption = QStringLiteral("LOG");
    changed();
    const DataLogDialog dialog{QStringLiteral("Open Log File"),
                               QStringLiteral("Log Files (*.TXT)|*.txt|All Files (*.*)|*.*"), false, true};
    const std::optional<DataLogChoice> choice = ChooseDataLogFile(Prompts::instance(), dialog);
    if (self.isNull())
        return;
    DiagTimerWait = false;
    if (!choice) {
        stopLog();
        changed();
        return;
    }
    QString why;
    if (!RemoveChosenLogFile(*choice, &why)) {
        // The toggle stays down with no file; releasing it stops.
        Prompts::instance().message(why, Prompts::OKOnly, Prompts::Exclamation);
        changed();
        return;
    }
    if (!logFile_.open(choice->path, &why)) {
        stopLog();
        SetStatusPanel(why);
        changed();
        return;
    }
    std::vector<LogRow> rows = logRows();
    for (int r = 0; r < kLiveRows; ++r) {
        // The header lists the rows whose labels are shown.
        ParamLabel* label = view_.screen().labParameter(r);
        rows[size_t(r)].shown = label && label->Visible();
    }
    const int groups = controls_.echoCountTag == QLatin1String("20") ? 20 : 10;
    if (!writeLogLine(DiagLogHeader(ModelNameFromCode(Model()), rows, Model(), groups)))
        return;
    tmrFileSaved_.start(60000);
    shell().gbDataLogOpen = true;
    blLogRecords = true;
    controls_.logCaption = QStringLiteral("End Log");
    changed();
}

void DiagnosticsLogic::tmrFileSaved_Timer()
{
    if (!logFile_.minutePassed())
        return;
    // Closed and opened again, so that what was written is on disk.
    const QString path = logFile_.path();
    logFile_.close();
    shell().gbDataLogOpen = false;
    QString why;
    if (!logFile_.open(path, &why)) {
        stopLog();
        SetStatusPanel(why);
    } else {
        shell().gbDataLogOpen = true;
        controls_.logCaption = QStringLiteral("End Log");
    }
    changed();
}

}  // namespace vz::diag
