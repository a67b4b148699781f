/*
 * Gives access to the program's single ParamState, which is created on first use.
 */
#include "params/ParamState.h"

namespace vz {

const ParamTable* ParamState::storedTable(int32_t memMapId) const
{
    const auto it = storedTables.find(memMapId);
    return it == storedTables.end() ? nullptr : &it->second;
}

ParamState& ParamState::instance()
{
    static ParamState state;
    return state;
}

void ParamState::reset()
{
    // Assigns into the same object, so references obtained from params() remain valid.
    instance() = ParamState{};
}

void SetIsRemoteSwitch(bool blRemote)
{
    params().IsRemoteSwitch = blRemote;
}

bool GetIsRemoteSwitch()
{
    return params().IsRemoteSwitch;
}

} // namespace vz
