#pragma once

// The vessel window and the head-to-flow window as the main window reaches them: Setup >
// "Volume" and "Flow" open them (loading each once), a mouse press on the main window marks the
// open ones "Clicked", and the window set of a newly applied model closes them (unloadForm(50),
// unloadForm(49)). The program creates one service for its run; it installs itself in place of
// the defaults and puts them back when it goes.

#include "core/Neighbours.h"
#include "shell/LaterServices.h"

#include <QPointer>
#include <QWidget>

namespace vz::tables {

class frmFlow;
class frmVessel;

class VesselService final : public VolumeAndFlowTables, public FormServices {
public:
    VesselService();
    ~VesselService() override;

    // The window while it is loaded and not unloaded; nullptr otherwise.
    frmVessel* window() const;
    // The head-to-flow window, the same way.
    frmFlow* flowWindow() const;

    // ---- VolumeAndFlowTables
    void showVessel() override;
    void showFlow() override;
    void showLinearization() override;
    void markClicked(int windowNumber) override;
    bool holdsEntriesNotWritten(int windowNumber) const override;

    // ---- FormServices: windows 49 and 50 are closed here, the others where they were before.
    void unloadForm(int windowNumber) override;

private:
    QPointer<frmVessel> window_;
    QPointer<frmFlow> flow_;
    QPointer<QWidget> pointEditor_;
    VolumeAndFlowTables* previous_ = nullptr;
    FormServices* previousForms_ = nullptr;
};

}  // namespace vz::tables
