#pragma once

// The rows of the open parameter screens take the not-read colour after a change of unit (an
// identification, a disconnect, a change of model), until they are read again.

#include "core/FormRegistry.h"

namespace vz {

// idChangeRefresh: when the window is loaded and shown, rows 0 to n of its cboParameter take
// the system colour of rows not read (n: 12 for the Info screen (10), 16 for the diagnostics
// window (5), 21 for the switch set-up window, 19 for any other).
void idChangeRefresh(FormId form, int formId);

// Rows 0 to 9 of the link-modem set-up window take the not-read colour (while it is loaded).
void MarkLinkModemRowsNotRead();

// The open parameter screens, in the order the identification and the disconnect take them:
// Quick Start, switch set-up, link-modem set-up (its rows 0 to 9), Transducer Set-up,
// Tracking, Factory, Info, Output Adjustment; each by its gFormOpen entry.
void RefreshOpenScreens();

} // namespace vz
