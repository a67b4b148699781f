/*
 * Passes the set-up screens' requests on to the shell's own services: the default methods look up
 * the service concerned at each call and keep no copy of its answer. instance() hands out the
 * installed hooks or, with none installed, the built-in default object, so callers need no null
 * test.
 */
#include "screens/setup/SetupServices.h"

#include "core/CoreState.h"
#include "core/Frames.h"
#include "core/RegisterAccess.h"
#include "core/Timing.h"
#include "params/DeviceList.h"
#include "screens/setup/SetupLogic.h"
#include "shell/LaterServices.h"
#include "core/ShellState.h"

namespace vz {

SetupShellHooks::~SetupShellHooks() = default;

int16_t SetupShellHooks::readAmpModel(int32_t deviceId)
{
    return UnitIdentification::instance().readAmpModel(deviceId);
}

QString SetupShellHooks::deviceIdText() const
{
    return DeviceIdList::instance().Text();
}

void SetupShellHooks::unloadQuickStart()
{
    QuickStartScreens::instance().unloadQuickStart();
}

void SetupShellHooks::unloadCorvSetup()
{
    SwitchSetupWindow::instance().unloadCorvSetup();
}

void SetupShellHooks::quickStartReRead(int row)
{
    QuickStartScreens::instance().reReadRow(row);
}

void SetupShellHooks::setQuickStartRowText(int row, const QString& text)
{
    QuickStartScreens::instance().setRowText(row, text);
}

namespace {
SetupShellHooks g_defaultHooks;
SetupShellHooks* g_hooks = nullptr;
}  // namespace

SetupShellHooks& SetupShellHooks::instance()
{
    return g_hooks ? *g_hooks : g_defaultHooks;
}

// A null result means the default was in use; handing that null back later restores exactly that
// state.
SetupShellHooks* SetupShellHooks::setInstance(SetupShellHooks* hooks)
{
    SetupShellHooks* previous = g_hooks;
    g_hooks = hooks;
    return previous;
}

}  // namespace vz
