#pragma once

// The offset-programming flag, bit 0 of the control flags (register 2024), which the volume and flow table windows
// raise while they write their tables. The other bits are written back as read.

namespace vz {

// True when bit 0 is set afterwards (nothing is written when it already was).
bool SetOffsetProgFlag();
// True when bit 0 is clear afterwards (nothing is written when it already was).
bool ClearOffsetProgFlag();

}  // namespace vz
