// The window's handlers outside the tick: distance scale and scroll bars, cycle time, echo
// display and its grids, echo count, mouse on the pictures, the selectors' texts for other
// windows, and a new unit.

#include "diagnostics/DiagnosticsLogic.h"

#include "core/NumberFormat.h"
#include "diagnostics/DiagLogicSupport.h"
#include "flowmeter/FlowPanel.h"
#include "params/RegisterMap.h"
#include "shell/SensorNumber.h"

#include <QPointer>

#include <algorithm>

namespace vz::diag {

using namespace detail;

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

void DiagnosticsLogic::resetForNewDevice()
{
    // A request for the unit chosen before ends here; that unit goes back to normal now, or at
    // the next tick when an exchange is in flight.
    if (map_.underWay()) {
        QPointer<DiagnosticsLogic> self(this);
        map_.abandon();
        map_.putUnitBack();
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

void DiagnosticsLogic::applyRowDefinition()
{
    const int32_t model = Model();
    if (IsSwitchModel(model))
        switch_.applyRowEdits();
    if (model == 8 && flow_.pressed())
        ApplyFlowPanelView(true);
    slots_.applyChoices();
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
        EchoRecord& e = LiveEchoes[size_t(i)];
        e.start = e.peak = e.size = e.gain = 0;
    }
    map_.clearEchoes();
    changed();
}

void DiagnosticsLogic::clearAnalogPlot()
{
    chartScene_.clear();
}

void DiagnosticsLogic::cboParameter_Validate(int index)
{
    if (index != kSensorRow) {
        slots_.validate(index);
        return;
    }
    ParameterScreen& screen = view_.screen();
    ParamComboBox* box = screen.cboParameter(index);
    if (!box)
        return;
    // The sensor of a dual-sensor unit; on the old map the row changes nothing.
    if (Model() != 0 || OldMap() || sensorNoRequested_)
        return;
    QPointer<DiagnosticsLogic> self(this);
    DiagTimerWait = true;
    const bool ok = ChangeSensorNo(screen, kDiagMenu, kSensorRow, box->ListIndex());
    if (self.isNull())
        return;
    if (ok)
        slots_.readAllAgain();
    else
        sensorNoRequested_ = true;
    DiagTimerWait = false;
    changed();
}

}  // namespace vz::diag
