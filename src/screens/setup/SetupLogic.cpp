// What the set-up screens share: their run state, the switch family's model codes, and the key
// filter of their rows and of the bit editors. Each screen's own rules are in a file of their
// own beside this one: InfoLogic, TrackLogic, TxSetupLogic, FactoryLogic, FactoryResetPanel,
// and BitWords for the bit editors.

#include "screens/setup/SetupLogic.h"

#include "core/EntryFilters.h"

namespace vz {

namespace {
SetupState g_setupState;
}

SetupState& SetupState::instance()
{
    return g_setupState;
}

void SetupState::reset()
{
    g_setupState = SetupState{};
}

bool IsSwitchModel(int32_t modelCode)
{
    return modelCode >= 20 && modelCode <= 26;
}

void SetupKeyPress(int16_t& KeyAscii, bool takesSign)
{
    NumberKeyPress(KeyAscii, takesSign);
}

}  // namespace vz
