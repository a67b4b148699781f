/*
 * Keeps the current switch set-up window and routes two service interfaces to it: calls for
 * FormId::CorvSetup reach that window, calls for other set-up windows go to the implementation
 * installed before this one. The constructor installs this object and remembers its predecessors;
 * the destructor puts them back, so nested services have to end in reverse order of creation. A
 * closed window deletes itself, which is why window_ is a QPointer and the calls test it before
 * use.
 */
#include "switches/SwitchSetupService.h"

#include "platform/windows/HeldWindow.h"

#include "core/ShellState.h"
#include "platform/system/Waiter.h"
#include "switches/frmCorvSetup.h"

namespace vz {

namespace {
constexpr uint8_t kCorvSetupOpen = 2;
}

SwitchSetupService::SwitchSetupService()
    : previous_(SwitchSetupWindow::setInstance(this))
    , previousForms_(SetupFormWindows::setInstance(this))
{
}

SwitchSetupService::~SwitchSetupService()
{
    // The window goes while this service is still installed. If it has already deleted itself, the
    // pointer is null and the delete does nothing.
    delete window_.data();
    SwitchSetupWindow::setInstance(previous_);
    SetupFormWindows::setInstance(previousForms_);
}

frmCorvSetup* SwitchSetupService::window() const
{
    return window_.data();
}

frmCorvSetup* SwitchSetupService::open()
{
    // A window whose close is under way is never shown again (HeldWindow): a new one takes its
    // place.
    if (HeldOrNew(window_, [] { return new frmCorvSetup; }))
        window_->placeBelowMainWindow();
    // Shown first, activated second: openerActivate() checks whether the window is active yet to
    // decide if an activation event is still to come.
    Present(window_);
    window_->openerActivate();
    return window_;
}

void SwitchSetupService::showCorvSetup()
{
    open();
    WaitMs(10);
    // A window closed during the activation or the wait reads nothing.
    if (window_ && window_->isVisible())
        window_->cmdFunction_Click(0);
}

void SwitchSetupService::unloadCorvSetup()
{
    if (window_)
        window_->close();
}

void SwitchSetupService::readAParameter(int16_t iIndex)
{
    if (window_ && shell().gFormOpen[0] == kCorvSetupOpen) {
        // Holds the window during the read: a close that arrives meanwhile only hides it, and its
        // deletion waits until this scope ends.
        const ScreenInUse use(*window_);
        window_->logic().readAParameter(iIndex);
    }
}

QString SwitchSetupService::rowText(int row) const
{
    if (!window_)
        return {};
    ParamComboBox* box = window_->cboParameter(row);
    return box ? box->Text() : QString();
}

void SwitchSetupService::setRowListIndex(int row, int index)
{
    if (!window_)
        return;
    if (ParamComboBox* box = window_->cboParameter(row))
        box->setListIndex(index);
}

ParameterScreen* SwitchSetupService::openSetupForm(FormId id)
{
    if (id != FormId::CorvSetup)
        return otherForms().openSetupForm(id);
    return open();
}

void SwitchSetupService::unloadSetupForm(FormId id)
{
    if (id != FormId::CorvSetup) {
        otherForms().unloadSetupForm(id);
        return;
    }
    unloadCorvSetup();
}

void SwitchSetupService::loadInfoParameters(int32_t lModelNo)
{
    otherForms().loadInfoParameters(lModelNo);
}

void SwitchSetupService::blockReadInfo(bool blRdAmp)
{
    otherForms().blockReadInfo(blRdAmp);
}

void SwitchSetupService::ImageShow_Click()
{
    if (window_)
        window_->logic().ImageShow_Click();
}

void SwitchSetupService::setSw4Smart(const QString& bits)
{
    if (window_)
        window_->logic().setSw4Smart(bits);
}

void SwitchSetupService::showRestoredInfoType(const QString& text)
{
    otherForms().showRestoredInfoType(text);
}

SetupFormWindows& SwitchSetupService::otherForms()
{
    // The implementation installed before this service (or the stand-in) serves the other windows.
    return SetupFormWindows::before(previousForms_);
}

}  // namespace vz
