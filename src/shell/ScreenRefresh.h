#pragma once

// The rows of the open parameter screens take the not-read colour after a change of unit (an
// identification, a disconnect, a change of model), until they are read again.

#include "core/FormRegistry.h"
#include "core/ShellState.h"
#include "params/ParamTable.h"

#include <utility>
#include <vector>

namespace vz {

// idChangeRefresh: when the window is loaded and shown, rows 0 to n of its cboParameter take
// the system colour of rows not read (n: 12 for the Info screen (10), 16 for the diagnostics
// window (5), 21 for the switch set-up window, 19 for any other).
void idChangeRefresh(FormId form, int formId);

// Rows 0 to 9 of the link-modem set-up window take the not-read colour (while it is loaded).
void MarkLinkModemRowsNotRead();

// Panel 1 when an identity change left rows of an open window empty (their definition changed):
// "<caption>: <n> rows show no value for the unit as now identified; Read All shows the unit's
// values."
QString RowsEmptiedText(const QString& caption, int rows);

// The identity the rows of a window opened now are built for; the sensor's version as the Info
// screen read it.
RowsIdentity RowsIdentityNow(float sensorSoftVersion);

// The row table of a unit of this identity, made in one place: the model's map (the remote
// table of a remote switch amplifier, the model-0 map for the old register map), the sonar-series
// layout for a level transmitter from 5.80 with a 151 kHz transducer, the radar's cable-type
// register, and the limits x 4 of a long-range unit. No values.
ParamTable RowsTableFor(const RowsIdentity& who);
// The current table becomes RowsTableFor(who): every value read is dropped.
void SelectRowsTableFor(const RowsIdentity& who);

// The rows of the open windows follow a change of the unit's identity (model, firmware, map,
// remote or not, long range, the transducer's frequency, the sensor's version): the menus the
// sonar-series layout rearranges take the definitions `target` gives them, every open window
// applies its row definition again, and a row whose definition changed from `builtOn` (the table
// the open windows built their rows on) loses the value read for the row it was: it shows
// nothing, in the not-read colour, until read; so does every list row of the open windows.
// Nothing is written. `builtOn` is a copy: it may be the current table itself.
void RebuildRowsForUnit(ParamTable builtOn, const RowsIdentity& target);

// The end of the Info screen's read: when the identity the open windows' rows were built for is
// not the unit's now (the transducer or the sensor read differ, or the identification found other
// firmware), the rows are built again (RebuildRowsForUnit).
void RowsFollowUnit(float sensorSoftVersion);

// The rows the loaded parameter screens (the set-up windows and the diagnostics window, whose
// slots hold the parameters chosen) have built into the current table (their menus, every
// column, the values read included), with the identity they were built for; kept when an
// identification begins, also after a disconnect. At its end they go back into the table, which
// the identification may have selected afresh: they are what the screens' definitions and their
// reads (a switch's cleaning rows, its sensitivity row) made of them, and a row shows the value
// its cell holds. Where the identification found another identity (firmware, map, remote or not,
// long range) the rows are then built again for it (RebuildRowsForUnit). The transducer and the
// sensor stay as the rows were built for them until the Info screen reads them (RowsFollowUnit).
class OpenScreenRows {
public:
    static OpenScreenRows keep();
    // At the end of the identification; tableSelected: it selected the model's table afresh.
    void afterIdentification(bool tableSelected) const;
    // After the table of the unit's identity was selected again without an identification (a
    // capture): the open windows' rows are put back, definitions and values, so that no row
    // shows a text whose value the new table does not hold.
    void afterTableSelectedAgain() const;

private:
    // The kept rows put back into `table`, definitions and values.
    void putBack(ParamTable& table) const;

    bool kept_ = false;
    RowsIdentity built_;
    std::vector<std::pair<int, std::vector<ParamCell>>> menus_;  // menu number and its cells
};

// The open parameter screens, in the order the identification and the disconnect take them:
// Quick Start, switch set-up, link-modem set-up (its rows 0 to 9), Transducer Set-up,
// Tracking, Factory, Info, Output Adjustment; each by its gFormOpen entry.
void RefreshOpenScreens();

} // namespace vz
