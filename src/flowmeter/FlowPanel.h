#pragma once

// The flow transmitter's panel in the diagnostics window (model code 8): "View Flow" turns five
// diagnostics rows (menu 5 of the current parameter table) from the level view ("Dist",
// "Confirm", "Hold", "WinFw", "WinBk") into the flow view ("Head", "Clock", "Flow", "Tot",
// "Tot M"), and while the flow view is on every poll reads the unit's clock and its RTC RAM
// record for rows 8 to 11. Widget-free: the window applies the captions, texts and colours.

#include "flowmeter/FlowRegisters.h"

#include <QString>

namespace vz {

inline constexpr int kFlowPanelMenu = 5;  // the diagnostics rows
inline constexpr int kFlowPanelHeadRow = 0;
inline constexpr int kFlowPanelClockRow = 8;
inline constexpr int kFlowPanelFlowRow = 9;
inline constexpr int kFlowPanelTotalRow = 10;
inline constexpr int kFlowPanelMasterTotalRow = 11;

// Rewrites rows 0 and 8 to 11 of menu 5 for the flow view (true) or the level view: labels,
// and for rows 9 to 11 the unit code, resolution, format, display factor and label suffix.
// The flow view takes its units from the volume, time and totaliser units in force; the level
// view's window rows take the length unit ("ft" when gdDistFactor is above 1, else "m").
void ApplyFlowPanelView(bool flowView);

// Label followed by label suffix of a row of menu 5: the caption of its label.
QString FlowPanelRowCaption(int row);

// A decoded value as row `row` of menu 5 shows it: value x display factor / resolution in the
// row's display format.
QString FlowPanelValueText(int row, double value);

// One poll of the flow view: the clock's time, and the record's second flow (NewFlow) and
// two totalisers for rows 9 to 11. Each part is read once, without retry.
struct FlowPanelReading {
    bool clockRead = false;
    QString clockText;      // row 8: "hh:mm:ss"
    bool recordRead = false;
    RtcRamRecord record;    // as read: newFlow is the read-outs' current flow
    QString flowText;       // rows 9, 10, 11 in their row formats
    QString totalText;
    QString masterTotalText;
};

// Reads 4 registers from 2531 (on failure panel 1 "Reading of current time failed.") and 16
// from 2563 (on failure "Reading of flow and totaliser failed."), from the device in use.
FlowPanelReading ReadFlowPanel();

}  // namespace vz
