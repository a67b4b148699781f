/*
 * Holds the program's one shared link state and works out when a session ends.
 */
#include "link/LinkState.h"

#include "core/NumberFormat.h"

#include <QLocale>

namespace vz {

LinkState& LinkState::instance()
{
    static LinkState state;
    return state;
}

void LinkState::reset()
{
    instance() = LinkState{};
}

SessionEnd ComputeSessionEnd(const QDateTime& start, double hours)
{
    constexpr double kDay = 86400.0;
    double end = start.time().msecsSinceStartOfDay() / 1000.0 + hours * 3600.0;
    int days = 0;
    // 23:00 plus 2.5 hours is 82800 + 9000 = 91800: one day carried, 5400 left.
    while (end >= kDay) {
        ++days;
        end -= kDay;
    }
    return {FormatGeneral(end, QLocale::c()), start.date().addDays(days)};
}

} // namespace vz
