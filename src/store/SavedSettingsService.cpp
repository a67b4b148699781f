#include "store/SavedSettingsService.h"

#include "store/frmExport.h"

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
    // The main window closed a dialog that was open; a fresh one serves the new mode.
    if (window_) {
        if (window_->isVisible())
            window_->close();
        window_ = nullptr;
    }
    window_ = new frmExport;
    window_->show();
    window_->raise();
    window_->activateWindow();
}

// The stored-settings report belongs to the report engine; until it is installed its
// stand-in answers.
void SavedSettingsService::previewStoredSetup()
{
    SavedSettingsAndReports::setInstance(previous_);
    SavedSettingsAndReports::instance().previewStoredSetup();
    SavedSettingsAndReports::setInstance(this);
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
