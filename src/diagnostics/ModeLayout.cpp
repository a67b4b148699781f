#include "diagnostics/ModeLayout.h"

namespace vz::diag {

namespace {

constexpr double kRowHeight = 330;
constexpr double kButtonWidth = 1150;

ModeLayout Normal()
{
    ModeLayout l;
    l.picAnalog = QRectF(645.408, 0, 7811.964, 2595);
    l.picEchoView = QRectF(606.967, 2760, 7842.312, 3315);
    l.picture5Left = 0;
    l.picture4 = QRectF(0, 2760, 647.431, 3315);
    l.hsCurrent = QRectF(0, 2580, 8470.224, 180);
    l.hScrollDistVisible = true;
    for (int i = 0; i < 14; ++i) {
        l.rowLabel[size_t(i)] = QPointF(8480.34, 15 + 345.0 * i);
        // The boxes a little right of the design, so that the widest caption ("20mA Dist(m):")
        // shows whole; the window widened to match, with room for the flow view's wider boxes.
        l.rowBox[size_t(i)] = QPointF(9695.601, 15 + 345.0 * i);
    }
    // The selectors wide enough for their longest entry ("Empty Rate(m/min) :"), across the
    // window's width; the buttons of the bottom row in a row of their own under them, the flow
    // toggles clear of the echo picture.
    for (int k = 0; k < 3; ++k) {
        const double left = 30.348 + 3480.0 * k;
        l.selector[size_t(k)] = QRectF(left, 6330, 2250, kRowHeight);
        l.selectorBox[size_t(k)] = QRectF(left + 2265, 6330, 895.276, kRowHeight);
    }
    // The check boxes' captions end at their boxes, wide enough for "20 Echos:" and "MapData:".
    // "Show Data", the lamp and the check boxes a little lower, under the cycle-time list.
    l.label1 = QPointF(9362.2, 5760);
    l.chkMapData = QPointF(10212.2, 5760);
    l.label2 = QPointF(9362.2, 5535);
    l.chkNoOfEchos = QPointF(10212.2, 5535);
    l.distScaleLabel = QPointF(8816, 5985);
    l.cboDistScale = QPointF(9362.5, 5985);
    l.cmdData = QPointF(9256, 5205);
    l.togMode = QPointF(9256, 6675);
    l.cboEchoDisp = QPointF(8612, 0);
    l.labmALeft = {1300, 6500};
    l.labmAFontSize = 8;
    l.labmABold = true;
    l.flowToggles = true;
    l.togLog = QPointF(8050, 6675);
    l.togStrevix = QPointF(6844, 6675);
    l.togTotLog = QPointF(5638, 6675);
    l.shapeStatus = QPointF(8480.34, 5250);

    l.echoAxis = QLineF(0, 2800, 10579.92, 2800);
    for (int i = 13; i <= 22; ++i)
        l.echoTicks.emplace_back((i - 12) * 1003.788, 2820, (i - 12) * 1003.788, 2925);
    // Each distance label centred under its tick, "0" under the origin.
    l.hScaleLab.emplace_back(0, 2910);
    for (const QLineF& tick : l.echoTicks)
        l.hScaleLab.emplace_back(tick.x1(), 2910);
    l.hScaleCentred = true;
    l.distanceAxis = QLineF(600, 120, 600, 2800);
    for (int i = 8; i <= 13; ++i) {
        l.sideTicks.emplace_back(480, 5740.0 - 420 * i, 600, 5740.0 - 420 * i);
        l.vScaleLab.emplace_back(i - 7, QPointF(60, 5640.0 - 420 * i));
    }
    l.clientWidth = 10740;
    l.clientHeight = 7125;
    return l;
}

ModeLayout Tank()
{
    ModeLayout l;
    l.picAnalog = QRectF(4708.473, 0, 5700.397, 2595);
    l.picEchoView = QRectF(600.897, 0, 3292.796, 5650);
    l.picture5Left = 4055.983;
    l.picture4 = QRectF(0, 0, 647.431, 5650);
    l.picTankVol = QRectF(0, 0, 4000, 480);
    l.hsCurrent = QRectF(4005.983, 2520, 6400.433, 180);
    l.hScrollDistVisible = false;
    l.vScrollDist = QRectF(3884.589, 0, 180, 5650);
    for (int i = 0; i < 14; ++i) {
        double label = 0, box = 0, top = 0;
        // The boxes 60 twips right of the design, so that "20mA Dist(m):" shows whole.
        if (i <= 3) {
            label = 4224.641, box = 5430, top = 2900 + 360.0 * i;
        } else if (i <= 7) {
            label = 6330.329, box = 7544, top = 1460 + 360.0 * i;
        } else if (i <= 11) {
            label = 8440.329, box = 9655, top = 20 + 360.0 * i;
        } else if (i == 12) {
            label = 4224.641, box = 5430, top = 4340;
        } else {
            label = 6330.329, box = 7544, top = 4340;
        }
        l.rowLabel[size_t(i)] = QPointF(label, top);
        l.rowBox[size_t(i)] = QPointF(box, top);
    }
    const double lefts[] = {4224.641, 6358.329, 8460.329};
    for (int k = 0; k < 3; ++k) {
        l.selector[size_t(k)] = QRectF(lefts[k], 4950, 1950, kRowHeight);
        l.selectorBox[size_t(k)] = QRectF(lefts[k], 5310, 1950, kRowHeight);
    }
    l.label1 = QPointF(3020, 5820);
    l.chkMapData = QPointF(3870, 5820);
    l.label2 = QPointF(1920, 5820);
    l.chkNoOfEchos = QPointF(2770, 5820);
    l.distScaleLabel = QPointF(50, 5820);
    l.cboDistScale = QPointF(600, 5820);
    l.cmdClarifer = QPointF(4400, 5820);
    l.cmdData = QPointF(7600, 5820);
    l.togMode = QPointF(9200, 5820);
    l.cboEchoDisp = QPointF(2500, 5300);
    l.labmALeft = {200, 4000};
    l.labmAFontSize = 7.8;
    l.labmABold = false;
    l.flowToggles = false;
    l.togLog = QPointF(6000, 5820);
    l.shapeStatus = QPointF(4140, 5865);  // clear of "MapData:"'s box

    l.echoAxis = QLineF(0, 500, 4230, 500);
    for (int i = 17; i <= 22; ++i) {
        const double x = (1200.0 * i - 19200) / 2;
        l.echoTicks.emplace_back(x, 500, x, 395);
    }
    for (double left : {105.0, 350.0, 950.0, 1550.0, 2150.0, 2750.0, 3300.0})
        l.hScaleLab.emplace_back(left, 200);
    l.distanceAxis = QLineF(600, 500, 600, 5600);
    for (int i = 5; i <= 14; ++i) {
        const double y = 500 + (i - 4) * 501.894;
        l.sideTicks.emplace_back(480, y, 600, y);
        l.vScaleLab.emplace_back(i - 4, QPointF(60, y - 150));
    }
    l.clientWidth = 10500;
    l.clientHeight = 6290;
    return l;
}

}  // namespace

ModeLayout ModeLayoutFor(bool tankMode)
{
    return tankMode ? Tank() : Normal();
}

QRectF EchoPlotRect(bool tankMode)
{
    return tankMode ? QRectF(0, 0, 3292.796, 5650) : QRectF(0, 0, 10600, 3315);
}

QRectF Picture4PlotRect(bool tankMode)
{
    return tankMode ? QRectF(0, 0, 647.431, 5650) : QRectF(0, 0, 647.431, 3315);
}

TankVolumeScale TankVolumeScaleMarks()
{
    TankVolumeScale s;
    for (int j = 0; j < 6; ++j) {
        s.labels[size_t(j)] = QPointF(225 + 450.0 * j, 150);
        s.marks[size_t(j)] = QLineF(450 + 450.0 * j, 380, 450 + 450.0 * j, 500);
    }
    return s;
}

}  // namespace vz::diag
