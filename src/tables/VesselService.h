#pragma once

// The vessel window as the main window reaches it: Setup > "Volume" opens it (loading it once),
// a mouse press on the main window marks it "Clicked", and the window set of a newly applied
// model closes it (unloadForm(50)). The head-to-flow window is built later: "Flow" says so. The
// program creates one service for its run; it installs itself in place of the defaults and puts
// them back when it goes.

#include "core/Neighbours.h"
#include "shell/LaterServices.h"

#include <QPointer>
#include <QWidget>

namespace vz::tables {

class frmVessel;

class VesselService final : public VolumeAndFlowTables, public FormServices {
public:
    VesselService();
    ~VesselService() override;

    // The window while it is loaded and not unloaded; nullptr otherwise.
    frmVessel* window() const;

    // ---- VolumeAndFlowTables
    void showVessel() override;
    void showFlow() override;
    void showLinearization() override;
    void markClicked(int windowNumber) override;

    // ---- FormServices: window 50 is closed here, the others where they were before.
    void unloadForm(int windowNumber) override;

private:
    QPointer<frmVessel> window_;
    QPointer<QWidget> pointEditor_;
    VolumeAndFlowTables* previous_ = nullptr;
    FormServices* previousForms_ = nullptr;
};

}  // namespace vz::tables
