#pragma once

// The saved-settings dialog as the main window reaches it: File > "Save Current Setting",
// "Load Specific Setting" and "Application" open frmExport in the mode of the main window's Tag,
// and the "Report" item "Preview Stored Setup" opens it in its report mode; the window-closing
// service closes it (window 40). The program creates one for its run; it installs itself and
// puts the previous services back when it goes.

#include "core/Neighbours.h"
#include "shell/LaterServices.h"

#include <QPointer>

namespace vz {

class frmExport;

class SavedSettingsService final : public SavedSettingsAndReports, public FormServices {
public:
    SavedSettingsService();
    ~SavedSettingsService() override;

    frmExport* window() const;

    void showExport() override;
    void previewStoredSetup() override;

    void unloadForm(int windowNumber) override;

private:
    QPointer<frmExport> window_;
    SavedSettingsAndReports* previous_ = nullptr;
    FormServices* previousForms_ = nullptr;
};

}  // namespace vz
