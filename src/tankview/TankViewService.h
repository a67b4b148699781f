#pragma once

// The network tank view as the main window reaches it: the toolbar's "TankView" opens it (one
// window at a time), and the window closing services close it (unloadForm(11)). The program
// creates one for its run before the Options dialog's service, which hands the tank view on
// to it; it installs itself and puts the services before it back when it goes.

#include "core/Neighbours.h"
#include "shell/LaterServices.h"

#include <QPointer>

#include <memory>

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
    // The main window's connection check stops while a tank view is open; an old view still
    // closing (its tick waits for a unit) and the new one count alike. Whether the check ran is
    // noted as the first view opens and given back as the last one goes, whichever goes last.
    // Held apart from the service so that a view that goes after it still counts itself out.
    struct ConnectionCheckHold {
        int views = 0;
        bool wasOn = false;
    };

    QPointer<frmView> window_;
    OptionsAndTankView* previous_ = nullptr;
    FormServices* previousForms_ = nullptr;
    std::shared_ptr<ConnectionCheckHold> checkHold_ = std::make_shared<ConnectionCheckHold>();
};

} // namespace vz::tank
