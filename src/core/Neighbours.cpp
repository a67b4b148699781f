#include "core/Neighbours.h"

#include "core/CoreState.h"
#include "platform/windows/Prompts.h"
#include "platform/windows/StatusSink.h"
#include "core/ShellState.h"

#include <QDebug>

namespace vz {

namespace {

ConnectionServices* installedConnection = nullptr;
FormServices* installedForms = nullptr;
UiHooks* installedUi = nullptr;

bool isSerialType(uint8_t commType)
{
    return commType == 0 || commType == 1 || commType == 4;
}

}  // namespace

ConnectionServices::~ConnectionServices()
{
    // Clears the entry only if this object is still the installed one, so destroying a replaced
    // object leaves its successor in place.
    if (installedConnection == this)
        installedConnection = nullptr;
}

ConnectionServices& ConnectionServices::instance()
{
    if (installedConnection)
        return *installedConnection;
    static StandInConnectionServices standIn;
    return standIn;
}

ConnectionServices* ConnectionServices::setInstance(ConnectionServices* services)
{
    // The previous object is no longer tracked once replaced, so a caller that wants to put it
    // back must know that it still exists.
    ConnectionServices* previous = installedConnection;
    installedConnection = services;
    return previous;
}

FormServices::~FormServices()
{
    if (installedForms == this)
        installedForms = nullptr;
}

FormServices& FormServices::instance()
{
    if (installedForms)
        return *installedForms;
    static StandInFormServices standIn;
    return standIn;
}

FormServices* FormServices::setInstance(FormServices* services)
{
    FormServices* previous = installedForms;
    installedForms = services;
    return previous;
}

UiHooks::~UiHooks()
{
    if (installedUi == this)
        installedUi = nullptr;
}

UiHooks& UiHooks::instance()
{
    if (installedUi)
        return *installedUi;
    static StandInUiHooks standIn;
    return standIn;
}

UiHooks* UiHooks::setInstance(UiHooks* hooks)
{
    UiHooks* previous = installedUi;
    installedUi = hooks;
    return previous;
}

namespace {

// A question, message or input box waits for the user, not for the unit: while one is shown the
// pointer is the default one, whatever operation asks; the hourglass comes back when it has
// been answered and the operation goes on.
void pointerForUserTurn(bool waiting)
{
    if (core().busyPointerScopes > 0)
        UiHooks::instance().setMousePointer(waiting ? UiHooks::Default : UiHooks::Hourglass);
}

// The comma expression registers the hook while this constant is initialised; the constant itself
// is not read.
[[maybe_unused]] const bool kPointerFollowsPrompts = (Prompts::setUserTurnHook(&pointerForUserTurn), true);

}  // namespace

BusyPointer::BusyPointer(bool show)
{
    CoreState& c = core();
    if (!show) {
        quiet_ = true;
        ++c.quietPointerScopes;
        return;
    }
    // counted_ stays false, so the destructor leaves the busy count alone even if the quiet scope
    // has ended by then.
    if (c.quietPointerScopes > 0)
        return;
    counted_ = true;
    // The count rises even while a prompt is waiting, so that the hook finds it above zero and
    // shows the hourglass after the answer.
    if (c.busyPointerScopes++ == 0 && !Prompts::waitingForUser())
        UiHooks::instance().setMousePointer(UiHooks::Hourglass);
}

BusyPointer::~BusyPointer()
{
    CoreState& c = core();
    // A count reset meanwhile (a test's fresh state) is not taken below zero.
    if (quiet_) {
        if (c.quietPointerScopes > 0)
            --c.quietPointerScopes;
        return;
    }
    // With two nested scopes the count goes 1, 2, 1, 0, and only the last step restores the
    // pointer. During a prompt the pointer is already the default one.
    if (counted_ && c.busyPointerScopes > 0 && --c.busyPointerScopes == 0 && !Prompts::waitingForUser())
        UiHooks::instance().setMousePointer(UiHooks::Default);
}

QuietPointer::QuietPointer()
{
    ++core().quietPointerScopes;
}

QuietPointer::~QuietPointer()
{
    CoreState& c = core();
    if (c.quietPointerScopes > 0)
        --c.quietPointerScopes;
}

// ---- Stand-ins

void StandInConnectionServices::mnuDisConnect_Click()
{
    CoreState& state = core();
    if (isSerialType(shell().gbyCommType)) {
        if (state.MSComm1)
            state.MSComm1->close();
    } else if (state.Winsock1) {
        state.Winsock1->close();
    }
    // The shell state is reset even when there was no port or socket to close.
    shell().connected = false;
    shell().identity.ModelCode = -1;
    StatusSink::instance().setPanelText(kPanelConnection, QStringLiteral("DisConnected"));
}

int16_t StandInConnectionServices::ReconnectLinkServer()
{
    StatusSink::instance().setPanelText(kPanelStatus,
                                        QStringLiteral("Re-connecting to the link server is not available yet."));
    return kNotConnected;
}

void StandInConnectionServices::CheckConnectionTime()
{
    const uint8_t type = shell().gbyCommType;
    if ((type == 1 || type == 5) && !toldTimeLimit_) {
        toldTimeLimit_ = true;
        StatusSink::instance().setPanelText(kPanelStatus,
                                            QStringLiteral("The connect-time limit is not available yet."));
    }
}

void StandInFormServices::unloadForm(int windowNumber)
{
    // Checked before the cast, so a number outside the window range touches no flag.
    if (windowNumber >= 0 && windowNumber < ShellState::kWindowCount)
        shell().gFormOpen[size_t(windowNumber)] = 0;
    qWarning() << "Closing window" << windowNumber << "is not available yet; its open flag was cleared.";
}

}  // namespace vz
