#pragma once

// The main window against the simulator with the services that open the set-up windows (Quick
// Start, the switch window, the set-up screens, the flow transmitter, the link modem, Volume and
// Flow), as the program installs them.

#include "MainWindowE2E.h"

#include "flowmeter/StrevixMService.h"
#include "screens/link/LinkModemWindows.h"
#include "screens/quickstart_output/QuickStartService.h"
#include "screens/setup/SetupScreensService.h"
#include "switches/SwitchSetupService.h"
#include "tables/VesselService.h"

#include <memory>

namespace vz::test {

class SetupWindowsE2E : public MainWindowE2E {
protected:
    void SetUp() override
    {
        MainWindowE2E::SetUp();
        if (HasFatalFailure())
            return;
        quickStart = std::make_unique<QuickStartScreensService>();
        switchSetup = std::make_unique<SwitchSetupService>();
        setupScreens = std::make_unique<SetupScreensService>();
        strevixM = std::make_unique<StrevixMService>();
        linkModem = std::make_unique<LinkModemWindows>();
        vessel = std::make_unique<tables::VesselService>();
    }
    void TearDown() override
    {
        vessel.reset();
        linkModem.reset();
        strevixM.reset();
        setupScreens.reset();
        switchSetup.reset();
        quickStart.reset();
        MainWindowE2E::TearDown();
    }

    std::unique_ptr<QuickStartScreensService> quickStart;
    std::unique_ptr<SwitchSetupService> switchSetup;
    std::unique_ptr<StrevixMService> strevixM;
    std::unique_ptr<LinkModemWindows> linkModem;
    std::unique_ptr<tables::VesselService> vessel;
};

}  // namespace vz::test
