#pragma once

// The rules a changed Quick Start row is written by, as plain functions of what the row is:
// which rule takes the row, the firmware gate, and the checks of the rows whose register holds
// another number than the one shown. No widgets and no unit: QuickStart::cboParameter_Validate
// asks these and does the writes.

#include <QString>

#include <cstdint>
#include <optional>

namespace vz {

// How a changed row is written.
enum class QuickStartWrite {
    FlowElement,        // the flow transmitter's element rows (14 on): their table, then Flow Max
    ApplicationNumber,  // the App Type row of units with the application table: its number
    Level2Percent,      // model 1's level-2 rows, in percent while application 2 is "Clarity"
    OffsetListRow,      // display-mode rows whose register holds the list position plus an offset
    SonarDensity,       // the sonar series' density row, then GN4
    FlowMax,            // the flow transmitter's Flow Max: one value in two registers
    TransducerNumber,   // a dual-sensor unit's transducer numbers, written while the unit pauses
    Parameter,          // every other row: the row's own check, its write and its follow-ups
};

// What the rules need to know of a row and its unit.
struct QuickStartRowFacts {
    int32_t model = 0;
    int32_t version = 0;  // software version times 100 (5.77 is 577)
    int row = 0;
    int appTypeRow = 2;
    int dispModeRow = 10;
    int densityRow = 7;
    bool sonarSeries = false;     // model 0 at 151 kHz
    bool tdrDisplayList = false;  // model 11 from 5.78: three display modes from register value 3
    bool dualSensor = false;
    bool clarity = false;  // model 1: row 13 (application 2) shows "Clarity"
};

QuickStartWrite QuickStartWriteFor(const QuickStartRowFacts& f);

// The flow transmitter's rate rows follow its element and are never the user's to change.
bool QuickStartFixedRateRow(const QuickStartRowFacts& f);

// Whether the unit's firmware lacks list entry `position` of the row: display modes older
// software does not have, and model 1's first entries of rows 2 and 14.
bool QuickStartFirmwareRefuses(const QuickStartRowFacts& f, int position);

// Model 1's level-2 rows in percent: the register holds 10000 less hundredths of a percent.
// The register value of a typed percentage; nothing for a text that is no number or a
// percentage outside 0 to 100.
std::optional<int32_t> Level2PercentRaw(const QString& typed);
// The percentage a register value shows ("20.00").
QString Level2PercentText(double raw);

// The register value of list position `position` of a row whose register holds the position
// plus `offset`, checked against the row's limits.
struct OffsetListValue {
    enum Check { Ok, BelowMin, AboveMax };
    Check check = Ok;
    int value = 0;
    bool operator==(const OffsetListValue&) const = default;
};
OffsetListValue OffsetListValueFor(int position, int offset, double min, double max);

// The transducer number of a typed entry, or -1 where the register cannot hold it (refused by
// the write, never sent).
int32_t TransducerNumberFor(const QString& typed);

}  // namespace vz
