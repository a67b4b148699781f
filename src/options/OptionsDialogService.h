#pragma once

// View > "&Options..." as the main window reaches it: a fresh Options dialog, modal, for each
// showing. Constructing the service installs it; the network tank view goes on to the service
// installed before it (its stand-in until the tank view is built).

#include "shell/LaterServices.h"

namespace vz {

class OptionsDialogService final : public OptionsAndTankView {
public:
    OptionsDialogService();
    ~OptionsDialogService() override;

    void showOptions() override;
    void ShowTankView() override;

private:
    OptionsAndTankView* previous_ = nullptr;
};

}  // namespace vz
