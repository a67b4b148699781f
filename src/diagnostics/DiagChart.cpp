// The 4-20 mA chart: one sample per tick, its history shifted when the chart is full, and the
// read-outs above it.

#include "diagnostics/DiagnosticsLogic.h"

#include "core/NumberFormat.h"
#include "core/UnitTables.h"
#include "diagnostics/DiagLogicSupport.h"
#include "platform/system/LocalTime.h"

#include <QTime>

#include <algorithm>

namespace vz::diag {

using namespace detail;

// Works out the heights first, then makes room if the chart is full, then draws and records the
// segment from the previous height to the new one. The previous heights are replaced only after
// they have gone into the history, and the x position moves on last.
void DiagnosticsLogic::traceSample()
{
    ShellState& sh = shell();
    const int32_t model = Model();

    // Heights; a switch places its percent on the bar scale.
    if (IsSwitchModel(model)) {
        switch_.setSwitchPercentScale();
        TraceY = SwitchChartY(switch_.switchPercent(), switch_.percentScale().top, switch_.percentScale().range);
    } else if (ReadoutMode == 1) {
        // A negative percentage or limit leaves TraceY as it was, so the trace runs on level
        // instead of jumping.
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
            // LiveDistance2 gets the clamped raw value, so the second read-out stays within the
            // limits; the height is worked out from the unclamped one.
            LiveDistance2 = std::clamp(double(BlockFirstRaw), limits.lower, limits.upper);
            Trace2Y = PercentTraceY(BlockFirstRaw, limits);
        } else {
            // The qualifier is needed: inside the class the plain name finds the member Trace2Y,
            // which hides the function.
            Trace2Y = diag::Trace2Y(LiveDistance2, Low2, Hi2);
        }
    }

    // Step and the output-1 segment.
    if (sh.glChartX >= kChartWidth) {
        // Both scenes are emptied before shiftHistory, which draws the remaining samples again and
        // puts glChartX where the next one belongs, replacing the 0 set here.
        chartScene_.clear();
        echoScene_.clear();
        sh.glChartX = 0;
        shiftHistory();
    }
    const int32_t step = ChartStep(sh.giChartStep, core().gbyResponseTime, model);
    // At x = 0 there is no earlier point to join, so the first sample is only recorded.
    if (sh.glChartX > 0)
        chartScene_.line({double(sh.glChartX - step), double(sh.glChartLastY)}, {double(sh.glChartX), TraceY}, kGreen);
    // Slots 0 to 3 hold x, step, old height and new height, which is all the segment needs to be
    // drawn again after a shift.
    history_.beginSample();
    history_.set(0, sh.glChartX);
    history_.set(1, step);
    history_.set(2, sh.glChartLastY);
    history_.set(3, TraceY);
    history_.setTime(LocalNow().time().toString(QStringLiteral("hh:mm:ss")));
    // While a point is held the tag is not empty, and the read-outs keep that point's values
    // instead of following the live ones.
    if (controls_.chartTag.isEmpty())
        ShowAnalogReadout(0);
    if (IsSwitchModel(model))
        switch_.traces(step, switchReadings());

    if (secondChannel) {
        // Recorded before Trace2PrevY moves on; otherwise slots 4 and 5 would be equal and a
        // redraw would show a flat line.
        history_.set(4, Trace2PrevY);
        history_.set(5, Trace2Y);
        history_.set(6, 0);
        history_.set(7, 0);
        // For other AppType2 values the heights are still recorded, but no line is drawn and
        // Trace2PrevY stays put.
        if (AppType2 >= 0 && AppType2 <= 3) {
            if (sh.glChartX > 0)
                chartScene_.line({double(sh.glChartX - step), Trace2PrevY}, {double(sh.glChartX), Trace2Y}, kLightGrey);
            Trace2PrevY = Trace2Y;
        }
    }
    // The next segment starts from a whole number, with halves going to the even side: 812.5
    // becomes 812 and 813.5 becomes 814.
    sh.glChartLastY = int32_t(RoundHalfEven(TraceY));
    history_.endSample();
    sh.glChartX += step;
}

// Shifts the history and redraws what is left. The caller must have cleared both scenes, or the
// old traces would remain under the new ones.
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
    // A colour of 0 means the row has no colour of its own, so its trace is drawn in kBlack.
    for (int k = 0; k < 6; ++k)
        colours[size_t(k)] = controls_.engineeringColours[size_t(k)] ? controls_.engineeringColours[size_t(k)] : kBlack;
    RedrawSwitchHistory(history_, echoScene_, chartScene_, colours);
    // With no sample left there is no time to show, and the label keeps its text.
    if (history_.index() > 0)
        controls_.distanceLabels[0] = history_.timeAt(0);
}

// Copies the current values into one ReadoutInputs, lets ComputeReadouts derive the lines from it,
// and writes the results back to the controls, VolPct and OutputValue. From traceSample the tag is
// empty, so clicked is false and y is 0.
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
    // Model 20 is outside this range and goes through ComputeReadouts.
    if (model >= 21 && model <= 26) {
        // A switch shows its percent and its reading, once it has a percent.
        const double percent = switch_.switchPercent();
        // A negative percent means there is none yet; the read-out and OutputValue then keep their
        // last values.
        if (percent >= 0) {
            controls_.readouts[0] = FormatPicture(percent, QStringLiteral("0.0")) + QStringLiteral("% ")
                + FormatGeneral(LiveDistance);
            // For these models OutputValue holds a percent, while the other path below stores
            // milliamperes in it.
            OutputValue = percent;
            changed();
        }
        return;
    }
    const Readouts r = ComputeReadouts(in);
    controls_.readouts[0] = r.line1;
    // Without a second line, the old text and colour of the second read-out stay.
    if (r.line2) {
        controls_.readouts[1] = *r.line2;
        controls_.readout2Colour = r.line2Colour;
    }
    // traceSample has already fixed its height when it calls this, so a new VolPct affects the
    // trace from the next sample at the earliest.
    if (r.volPct)
        VolPct = *r.volPct;
    OutputValue = r.output1mA;
    changed();
}

}  // namespace vz::diag
