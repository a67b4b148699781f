#pragma once

// The local date and time for what a window shows at every tick (a caption's clock, a chart's
// time), without asking the system for its time zone at each call: the zone's offset from UTC
// is looked up again at the first call of each new minute of UTC time. Zones change their offset
// (summer time) at whole minutes, so the time is the one the system gives; a new zone set on the
// machine is seen within a minute.

#include <QDateTime>

namespace vz {

// Now, in local time (a QDateTime at the zone's offset from UTC).
QDateTime LocalNow();

}  // namespace vz
