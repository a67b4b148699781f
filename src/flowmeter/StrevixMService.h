#pragma once

// The flow transmitter window as the main window reaches it: "Flow" on a flow transmitter opens
// it (loading and reading it once), its "Show FlowTable" opens the flow table window, and the
// window set of another model closes both (unloadForm(46), unloadForm(47)). The program creates one service for its run; it installs itself in place
// of the defaults and puts them back when it goes.

#include "core/Neighbours.h"
#include "shell/LaterServices.h"

#include <QPointer>

#include <vector>

namespace vz {

class frmStrevix;
class frmStrevixM;

class StrevixMService final : public FlowTransmitterWindows, public FormServices {
public:
    StrevixMService();
    ~StrevixMService() override;

    // The window while it is loaded and not unloaded; nullptr otherwise.
    frmStrevixM* window() const;

    // The flow table window while it is loaded and not unloaded; nullptr otherwise.
    frmStrevix* tableWindow() const;

    // ---- FlowTransmitterWindows
    void showStrevixM() override;
    void showStrevix() override;

    // ---- FormServices: windows 46 and 47 are closed here, the others where they were before.
    void unloadForm(int windowNumber) override;

private:
    QPointer<frmStrevixM> window_;
    std::vector<QPointer<frmStrevixM>> closing_;
    QPointer<frmStrevix> table_;
    std::vector<QPointer<frmStrevix>> closingTables_;
    FlowTransmitterWindows* previous_ = nullptr;
    FormServices* previousForms_ = nullptr;
};

}  // namespace vz
