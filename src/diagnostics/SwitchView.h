#pragma once

// A switch unit's view in the diagnostics window (models 20 to 26): the compact and the
// engineering layouts with the model's diagnostics rows, the switch points read from the unit
// and drawn as lines on the chart, the percent bar with its range from the percent boxes, and
// the switch's part of the tick (its block values, the relay trace and the engineering traces,
// the rows' texts).
//
// The tick hands in this tick's readings; what the view needs of the window goes through
// SwitchViewHost. The chart, the echo picture and the chart's history are the window's.

#include "diagnostics/DiagControls.h"
#include "diagnostics/DiagRules.h"
#include "diagnostics/PlotScene.h"
#include "diagnostics/ReadingsHistory.h"
#include "diagnostics/SwitchRules.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

namespace vz::diag {

// The tick's readings of the live block that the switch view draws.
struct SwitchReadings {
    double lowPoint = -1;
    double highPoint = -1;
    bool relayOn = false;
};

// What the switch view asks of the window.
class SwitchViewHost {
public:
    virtual ~SwitchViewHost();
    virtual ParameterScreen& switchScreen() = 0;
    virtual void switchChanged() = 0;
    // The window has been unloaded (a wait let the user close it).
    virtual bool switchHostUnloaded() const = 0;
    // The sensor's software version x 100 (-1 when none was read).
    virtual double switchSensorSoftVersion() const = 0;
};

class DiagSwitchView final : public QObject {
public:
    DiagSwitchView(DiagControls& controls, PlotScene& chart, PlotScene& echo, ReadingsHistory& history,
                   SwitchViewHost& host);

    // The window arranged for a switch: its rows in the parameter table, the compact or (after
    // a click on the main window's logo) the engineering layout.
    void arrange();
    // The switch's rows in the parameter table (menu 5): its labels, conversions and registers.
    void applyRowEdits();
    // The engineering view (access level 7 and above).
    void corvEngView();
    // The window's load and activation start again from nothing known.
    void resetCounts();
    void forgetSwitchPoints() { SwOnRaw = SwOffRaw = -1; }

    // The percent boxes' texts as the user left them.
    void setPercentTexts(const QString& bottom, const QString& top);
    // The bar scale from the percent boxes.
    void setSwitchPercentScale();
    // Reads the switch points when none are known, draws them and fills their rows; false when
    // the span is 0 or the read failed.
    bool setSwOnOff(const SwitchReadings& in);
    // The percent bar.
    void DrawSwitchBar();
    // The first row the live block refreshes: 1 while row 0 shows the percent.
    int firstSwitchRow() const;

    // ---- The tick
    // The switch's values of the live block: state, percent, change and measure counts.
    void decode(const LiveBlockPlan& plan);
    // The engineering traces and the relay trace at chart position x, one step on.
    void traces(int32_t step, const SwitchReadings& in);
    // The rows' texts after the traces.
    void rowsAfterTraces(const SwitchReadings& in);
    // No percent in this tick yet.
    void clearPercent() { SwitchPercent = -1; }

    // The main window's logo was clicked for the engineering view ("Clicked"), or the tag cleared.
    void setPicture2Clicked(bool clicked) { picture2Clicked_ = clicked; }
    bool picture2Clicked() const { return picture2Clicked_; }
    PlotScene& barScene() { return barScene_; }
    int32_t switchSpan() const { return SwitchSpan; }
    void setSwitchSpan(int32_t span) { SwitchSpan = span; }
    int32_t swOnRaw() const { return SwOnRaw; }
    int32_t swOffRaw() const { return SwOffRaw; }
    double swOnPercent() const { return SwOnPercent; }
    double swOffPercent() const { return SwOffPercent; }
    double switchPercent() const { return SwitchPercent; }
    const PercentScale& percentScale() const { return scale_; }
    int32_t changeCount() const { return ChangeCount; }
    int32_t measureCount() const { return MeasureCount; }

private:
    // The steps of `arrange`: what both layouts share (the value chooser, the bar's scale, the
    // rows' columns), then the engineering layout or the compact one.
    void arrangeCommon(int32_t model, ParameterScreen& screen);
    void arrangeEngineering(ParameterScreen& screen);
    void arrangeCompact(int32_t model, ParameterScreen& screen);
    void drawSwitchLines(uint32_t onColour, uint32_t offColour);
    void eraseSwitchLines();
    void changed() { host_.switchChanged(); }

    DiagControls& controls_;
    PlotScene& chartScene_;
    PlotScene& echoScene_;
    ReadingsHistory& history_;
    SwitchViewHost& host_;

    PlotScene barScene_;             // picAnalogBar
    PercentScale scale_;             // the bar scale last taken from the percent boxes
    bool scaleTaken_ = false;        // the bar range is known (above 0)
    bool picture2Clicked_ = false;   // the main window's Picture2 Tag "Clicked"
    int32_t SwitchSpan = 0;
    int32_t SwOnRaw = -1;
    int32_t SwOffRaw = -1;
    double SwOnPercent = 0;
    double SwOffPercent = 0;
    double SwitchPercent = -1;
    int32_t ChangeCount = 0;
    int32_t MeasureCount = 0;
    bool RelayOnPrev = false;
    std::array<double, 6> SwitchTracePrevY{};
    // The switch-point lines drawn last on the chart (y of SwOn and SwOff), with the chart's
    // clear count then; a line already standing there is not drawn again.
    std::optional<std::pair<double, double>> drawnLines_;
    int drawnLinesClears_ = -1;
};

}  // namespace vz::diag
