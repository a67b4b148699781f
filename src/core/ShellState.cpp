/*
 * Builds the one shell state on first use; reset assigns defaults in place, so references stay
 * valid.
 */
#include "core/ShellState.h"

namespace vz {

ShellState& ShellState::instance()
{
    static ShellState state;
    return state;
}

void ShellState::reset()
{
    instance() = ShellState{};
}

} // namespace vz
