#pragma once

// The flow transmitter window as the main window reaches it: "Flow" on a flow transmitter opens
// it (loading and reading it once), and the window set of another model closes it
// (unloadForm(46)). The program creates one service for its run; it installs itself in place
// of the defaults and puts them back when it goes.

#include "core/Neighbours.h"
#include "shell/LaterServices.h"

#include <QPointer>

#include <vector>

namespace vz {

class frmStrevixM;

class StrevixMService final : public FlowTransmitterWindows, public FormServices {
public:
    StrevixMService();
    ~StrevixMService() override;

    // The window while it is loaded and not unloaded; nullptr otherwise.
    frmStrevixM* window() const;

    // ---- FlowTransmitterWindows
    void showStrevixM() override;

    // ---- FormServices: window 46 is closed here, the others where they were before.
    void unloadForm(int windowNumber) override;

private:
    QPointer<frmStrevixM> window_;
    std::vector<QPointer<frmStrevixM>> closing_;
    FlowTransmitterWindows* previous_ = nullptr;
    FormServices* previousForms_ = nullptr;
};

}  // namespace vz
