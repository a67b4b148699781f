#include "core/CoreState.h"

#include <QTime>

namespace vz {

namespace {

int32_t wallClockSecondsSinceMidnight()
{
    return QTime::currentTime().msecsSinceStartOfDay() / 1000;
}

CoreState freshState()
{
    CoreState state;
    state.secondsSinceMidnight = wallClockSecondsSinceMidnight;
    return state;
}

}  // namespace

CoreState& CoreState::instance()
{
    static CoreState state = freshState();
    return state;
}

void CoreState::reset()
{
    instance() = freshState();
}

}  // namespace vz
