#pragma once

// The network tank view as the main window reaches it: the toolbar's "TankView" opens it (one
// window at a time), and the window closing services close it (unloadForm(11)). The program
// creates one for its run before the Options dialog's service, which hands the tank view on
// to it; it installs itself and puts the services before it back when it goes.

#include "core/Neighbours.h"
#include "shell/LaterServices.h"

#include <QPointer>

namespace vz::tank {

class frmView;

class TankViewService final : public OptionsAndTankView, public FormServices {
public:
    TankViewService();
    ~TankViewService() override;

    // The window while it is open; nullptr otherwise.
    frmView* window() const;

    void showOptions() override;
    void ShowTankView() override;
    void unloadForm(int windowNumber) override;

private:
    QPointer<frmView> window_;
    OptionsAndTankView* previous_ = nullptr;
    FormServices* previousForms_ = nullptr;
    bool connectionCheckWasOn_ = false;
};

} // namespace vz::tank
