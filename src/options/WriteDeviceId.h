#pragma once

// "Write ID" of the device record editor: gives the connected unit that
// answers at an address the user types a new address, the device ID of the
// record shown. Every text goes to panel 1 of the main window's status bar;
// the input box and the confirmation go through Prompts.

#include <QString>

#include <cstdint>
#include <functional>

namespace vz {

class MainShell;

// The click of "Write ID". newIdText is the record's device ID box. busy is
// called with true before the first exchange and with false at the end, on
// every path. Both IDs are whole numbers from 1 to 255: anything else is
// refused before anything is sent. True when the unit confirmed its new
// address; the main window's device list then selects that address when it
// lists it, and otherwise, when the unit changed was the one in use, the
// program addresses it there.
// After "No", or a change that failed, the identity of the device in use is
// read again, so that the program does not keep the other unit's.
bool cmdAddWr_Click(MainShell& main, const QString& newIdText, const std::function<void(bool)>& busy = {});

// The old register map: reads register 260 (the transducer's ID), writes
// the new ID to 260 and then to 4, all at currentId, one attempt each. When
// the write of 4 fails after 260 was confirmed, 260 gets its old value back.
// True when both writes were confirmed.
bool WriteDeviceIdOldMap(int32_t currentId, int32_t newId, const QString& newIdText);

} // namespace vz
