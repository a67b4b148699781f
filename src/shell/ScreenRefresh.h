#pragma once

// The rows of the open parameter screens take the not-read colour after a change of unit (an
// identification, a disconnect, a change of model), until they are read again.

#include "core/FormRegistry.h"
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

// After an identification that selected the model's rows afresh: every loaded parameter screen
// of the model identified (the set-up windows and the diagnostics window) applies its row definition again (registers, conversions, lists), and
// each row shows again what it showed before (a list row its entry, where the list still has it).
// Screens of another model are left to the model rules, which close them.
void ApplyRowDefinitionsAgain();

// The rows the loaded parameter screens (the set-up windows and the diagnostics window, whose
// slots hold the parameters chosen) have built into the current table (their menus, every
// column but the values), with the model and the identity they were built for. Kept when an
// identification begins; when it has selected the model's table afresh, the rows go back where
// the unit is the same (model, versions, map, remote or not, long range): they are what the
// screens' definitions and their reads (a switch's cleaning rows, its sensitivity row) made of
// them, and applying the definitions again would give the same rows without what the reads
// added. For another unit of the model, the screens apply their definitions again instead, and
// once more when the Info screen has read the unit (rowDefinitionsDue).
class OpenScreenRows {
public:
    static OpenScreenRows keep();
    // At the end of the identification that selected the table afresh.
    void putBack() const;

private:
    struct Built {
        int32_t model = -1;
        int32_t subModel = 0;
        float softVersion = 0.0f;
        bool oldMap = false;
        bool remote = false;
        bool longRange = false;
        bool operator==(const Built&) const = default;
    };
    static Built builtNow();

    Built built_;
    std::vector<std::pair<int, std::vector<ParamCell>>> menus_;  // menu number and its cells
};

// The open parameter screens, in the order the identification and the disconnect take them:
// Quick Start, switch set-up, link-modem set-up (its rows 0 to 9), Transducer Set-up,
// Tracking, Factory, Info, Output Adjustment; each by its gFormOpen entry.
void RefreshOpenScreens();

} // namespace vz
