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

// The identity the rows of a window opened now are built for; the sensor's version as the Info
// screen read it.
RowsIdentity RowsIdentityNow(float sensorSoftVersion);

// The rows of the open windows follow a change of the unit's identity (model, firmware, map,
// remote or not, long range, the transducer's frequency, the sensor's version): the sonar-series
// layout is taken out of the table where the unit no longer has it (those menus go back to the
// model's map, with the long-range limits) and put in where it has it, every open window applies
// its row definition again, and a row whose definition changed loses the value read for the row
// it was (it shows nothing, in the not-read colour, until read). Nothing is written.
void RebuildRowsForUnit();

// The end of the Info screen's read: when the identity the open windows' rows were built for is
// not the unit's now (the transducer or the sensor read differ, or the identification found other
// firmware), the rows are built again (RebuildRowsForUnit).
void RowsFollowUnit(float sensorSoftVersion);

// The rows the loaded parameter screens (the set-up windows and the diagnostics window, whose
// slots hold the parameters chosen) have built into the current table (their menus, every
// column but the values), with the identity they were built for. Kept when an identification
// begins; at its end, where the identification found the unit they were built for (model,
// versions, map, remote or not, long range) and selected the table afresh, the rows go back:
// they are what the screens' definitions and their reads (a switch's cleaning rows, its
// sensitivity row) made of them, and applying the definitions again would give the same rows
// without what the reads added. For another identity the rows are built again for it. The
// transducer and the sensor are known once the Info screen has read the unit (RowsFollowUnit).
class OpenScreenRows {
public:
    static OpenScreenRows keep();
    // At the end of the identification; tableSelected: it selected the model's table afresh.
    void afterIdentification(bool tableSelected) const;

private:
    bool kept_ = false;
    RowsIdentity built_;
    std::vector<std::pair<int, std::vector<ParamCell>>> menus_;  // menu number and its cells
};

// The open parameter screens, in the order the identification and the disconnect take them:
// Quick Start, switch set-up, link-modem set-up (its rows 0 to 9), Transducer Set-up,
// Tracking, Factory, Info, Output Adjustment; each by its gFormOpen entry.
void RefreshOpenScreens();

} // namespace vz
