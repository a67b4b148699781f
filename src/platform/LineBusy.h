#pragma once

// Whether the line to the units carries a register exchange now. The exchange path tells how to
// know (SetLineBusyQuery); what must not act in the middle of an exchange asks (LineBusy): a
// field's check that writes the unit waits for the exchange under way to end.

namespace vz {

using LineBusyQuery = bool (*)();

// Installs the question (nullptr: the line is never busy).
void SetLineBusyQuery(LineBusyQuery query);
bool LineBusy();

}  // namespace vz
