#pragma once

// The unit refresh of the open parameter windows after the display-unit conversion
// (params/UnitConversion.h): each row takes its label with the new suffix, and its value is
// shown again in the new unit from the raw value the current table holds. No register
// exchange, no wait.

#include <QString>

namespace vz {

// RefreshOpenFormsUnits: nothing while no connection is open or while a link modem (model
// code 5) or a switch (model codes 20 to 26) is connected. Otherwise, for windows 0 to 12 in
// turn that are loaded (window 0 only when it is the Quick Start screen; the tank view, 11,
// passed over), after the window's own step (Quick Start of model 8: loadFlowParameters(13);
// diagnostics: setDistScale with its selected entry), every row of its menu that holds a
// parameter:
// - is relabelled as its screen captions it (ParameterScreen::rowCaption of Label and
//   LabelSuffix; diagnostics rows 14 and above: chooser cboDiag(row - 14));
// - without a value (column 12 empty) shows none when it holds a register of the unit (a text
//   or list entry left in it would be saved and shown as the unit's);
// - keeps its value when labelled "Company", showing "N/A", or of unit code 0 or 9;
// - shows raw / resolution x DisplayFactor with its picture when the raw value lies above
//   2147483647;
// - otherwise is shown again through ParameterUpdate.
// A row that cannot be handled turns red and the refresh goes on. False, with the reason in
// *errorText, when such a row has no value box either: the refresh ends there.
// Precondition: the current table has been converted (RefreshUnitColumns).
bool RefreshOpenFormsUnits(QString* errorText = nullptr);

} // namespace vz
