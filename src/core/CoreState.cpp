#include "core/CoreState.h"

#include "core/UnitUndo.h"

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
    // What the last test's operations registered for its unit is not owed to the next test's.
    UnitUndo::reset();
}

}  // namespace vz
