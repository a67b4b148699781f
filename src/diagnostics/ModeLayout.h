#pragma once

// The two arrangements of the diagnostics window as values: normal mode (chart across the top,
// echo picture under it with distance to the right, rows in a column on the right) and tank
// mode (echo picture standing upright on the left with distance downwards, chart at the upper
// right, rows and selectors packed at the lower right). Places are twips in the window, or in
// the picture that holds the control (scale lines and labels). The window applies a layout;
// tests compare it whole.

#include <QLineF>
#include <QPointF>
#include <QRectF>

#include <array>
#include <optional>
#include <vector>

namespace vz::diag {

struct ModeLayout {
    QRectF picAnalog;
    QRectF picEchoView;
    double picture5Left = 0;          // the mA scale strip
    QRectF picture4;                  // the strip beside the echo picture: amplitude (normal) or distance (tank)
    std::optional<QRectF> picTankVol; // shown in tank mode only
    QRectF hsCurrent;
    bool hScrollDistVisible = true;
    std::optional<QRectF> vScrollDist;  // shown in tank mode only

    // Rows 0 to 13: label and value box top-left.
    std::array<QPointF, 14> rowLabel{};
    std::array<QPointF, 14> rowBox{};
    // The three selectors and their value boxes 14 to 16.
    std::array<QRectF, 3> selector{};
    std::array<QRectF, 3> selectorBox{};

    QPointF label1, chkMapData;       // "MapData:"
    QPointF label2, chkNoOfEchos;     // "20 Echos:"
    QPointF distScaleLabel, cboDistScale;
    QPointF cmdData;
    QPointF togMode;
    std::optional<QPointF> cmdClarifer;  // shown in tank mode only
    QPointF cboEchoDisp;               // inside the echo picture (normal) or the window (tank)
    std::array<double, 2> labmALeft{};
    double labmAFontSize = 8;
    bool labmABold = true;
    bool flowToggles = true;           // the flow toggles may show (normal mode)
    QPointF togStrevix, togTotLog;     // the flow toggles (normal mode)
    QPointF togLog;                    // transmitter view
    QPointF shapeStatus;               // the status lamp

    // Scales, in the units of their picture.
    QLineF echoAxis;                   // Line5, in the echo picture
    std::vector<QLineF> echoTicks;     // Line4, in the echo picture
    // HScaleLab(0..) in echo picture units: the top-left of each label (tank mode), or the point
    // under its tick on which the label's text is centred (normal mode, hScaleCentred).
    std::vector<QPointF> hScaleLab;
    bool hScaleCentred = false;
    QLineF distanceAxis;               // Line6, in Picture4
    std::vector<QLineF> sideTicks;     // Line3, in Picture4
    std::vector<std::pair<int, QPointF>> vScaleLab;  // VScaleLab(n) and its top-left, in Picture4

    double clientWidth = 0;            // the window's inner size for a transmitter
    double clientHeight = 0;
};

ModeLayout ModeLayoutFor(bool tankMode);

// The echo picture's plot units: normal mode one span over 10,000 units with the base line at
// y 2800; tank mode twips of the picture, distance from y 500 downwards.
QRectF EchoPlotRect(bool tankMode);
QRectF Picture4PlotRect(bool tankMode);

// The tank-volume strip's scale: labels "0.4V" to "2.4V" (left, top) and their marks.
struct TankVolumeScale {
    std::array<QPointF, 6> labels{};
    std::array<QLineF, 6> marks{};
};
TankVolumeScale TankVolumeScaleMarks();

}  // namespace vz::diag
