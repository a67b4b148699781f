/*
 * Opens, finds, marks and closes the table windows on behalf of the rest of the program. The
 * constructor installs the object as both service instances and the destructor puts the former
 * ones back. Windows are held by QPointer, which turns null when a window is destroyed, so the
 * methods test the pointer, and mostly the unloaded state too, before use.
 */
#include "tables/VesselService.h"

#include "platform/windows/HeldWindow.h"
#include "tables/TableCompanions.h"
#include "tables/frmFlow.h"
#include "tables/frmVessel.h"

namespace vz::tables {

// setInstance hands back the service it replaces; both are kept for the destructor, and
// previousForms_ also for unloadForm.
VesselService::VesselService()
    : previous_(VolumeAndFlowTables::setInstance(this))
    , previousForms_(FormServices::setInstance(this))
{
}

VesselService::~VesselService()
{
    // The windows go first, while this service is still installed. Deleting is harmless for one
    // already gone, as its QPointer is then null.
    delete window_.data();
    delete flow_.data();
    delete pointEditor_.data();
    VolumeAndFlowTables::setInstance(previous_);
    FormServices::setInstance(previousForms_);
}

frmVessel* VesselService::window() const
{
    // A window that is unloaded but not yet destroyed counts as absent.
    return window_ && !window_->isUnloaded() ? window_.data() : nullptr;
}

void VesselService::showVessel()
{
    // A window whose close waits (for the line, or for a table transfer) goes once it has closed.
    HeldOrNew(window_, [] { return new frmVessel; });
    Present(window_);
    // Tested again because the QPointer is cleared if the window is destroyed while being
    // presented.
    if (window_)
        window_->Form_Activate();
}

frmFlow* VesselService::flowWindow() const
{
    return flow_ && !flow_->isUnloaded() ? flow_.data() : nullptr;
}

void VesselService::showFlow()
{
    HeldOrNew(flow_, [] { return new frmFlow; });
    Present(flow_);
    if (flow_)
        flow_->Form_Activate();
}

void VesselService::showLinearization()
{
    HeldOrNew(pointEditor_, [] { return new frmLinearization; });
    Present(pointEditor_);
}

void VesselService::markClicked(int windowNumber)
{
    if (windowNumber == frmVessel::kWindowNumber && window())
        window_->markClicked();
    if (windowNumber == frmFlow::kWindowNumber && flowWindow())
        flow_->markClicked();
}

bool VesselService::holdsEntriesNotWritten(int windowNumber) const
{
    if (windowNumber == frmVessel::kWindowNumber)
        return window() && window()->holdsEntriesNotWritten();
    if (windowNumber == frmFlow::kWindowNumber)
        return flowWindow() && flowWindow()->holdsEntriesNotWritten();
    return false;
}

void VesselService::unloadForm(int windowNumber)
{
    if (windowNumber == frmVessel::kWindowNumber) {
        if (window())
            window_->close();
        return;
    }
    if (windowNumber == frmFlow::kWindowNumber) {
        if (flowWindow())
            flow_->close();
        return;
    }
    // The other windows as before: the service installed earlier, or the default.
    FormServices::setInstance(previousForms_);
    // instance() now gives the earlier service; with this one still installed the call would come
    // back here without end.
    FormServices::instance().unloadForm(windowNumber);
    FormServices::setInstance(this);
}

}  // namespace vz::tables
