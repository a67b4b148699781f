#include "store/SavedSettingsService.h"

#include "store/frmExport.h"

#include "core/ShellState.h"
#include "db/SavedSettings.h"
#include "platform/windows/HeldWindow.h"
#include "platform/system/Waiter.h"

namespace vz {

SavedSettingsService::SavedSettingsService()
    : previous_(SavedSettingsAndReports::setInstance(this))
    , previousForms_(FormServices::setInstance(this))
{
}

SavedSettingsService::~SavedSettingsService()
{
    delete window_.data();
    SavedSettingsAndReports::setInstance(previous_);
    FormServices::setInstance(previousForms_);
}

frmExport* SavedSettingsService::window() const
{
    return window_.data();
}

void SavedSettingsService::showExport()
{
    // A fresh dialog serves the new mode: one still open closes first.
    if (window_ && !Closing(window_))
        window_->close();
    HeldOrNew(window_, [] { return new frmExport; });
    Present(window_);
}

// The "Report" item "Preview Stored Setup": the dialog afresh in its report mode, only when
// saved settings of real clients exist (otherwise the test has said so on panel 1).
void SavedSettingsService::previewStoredSetup()
{
    if (shell().gFormOpen[40] != 0) {
        unloadForm(40);
        WaitMs(50);
    }
    if (!SettingsExist(false))
        return;
    shell().mainTag = QStringLiteral("View Report");
    showExport();
}

void SavedSettingsService::unloadForm(int windowNumber)
{
    if (windowNumber == 40) {
        if (window_)
            window_->close();
        return;
    }
    FormServices::setInstance(previousForms_);
    FormServices::instance().unloadForm(windowNumber);
    FormServices::setInstance(this);
}

}  // namespace vz
