#include "tables/VesselService.h"

#include "tables/TableCompanions.h"
#include "tables/frmFlow.h"
#include "tables/frmVessel.h"

namespace vz::tables {

VesselService::VesselService()
    : previous_(VolumeAndFlowTables::setInstance(this))
    , previousForms_(FormServices::setInstance(this))
{
}

VesselService::~VesselService()
{
    delete window_.data();
    delete flow_.data();
    delete pointEditor_.data();
    VolumeAndFlowTables::setInstance(previous_);
    FormServices::setInstance(previousForms_);
}

frmVessel* VesselService::window() const
{
    return window_ && !window_->isUnloaded() ? window_.data() : nullptr;
}

void VesselService::showVessel()
{
    if (!window()) {
        // A window that is still going (closed while in use) is left to go.
        window_ = new frmVessel;
    }
    frmVessel* w = window_;
    w->showNormal();
    w->raise();
    w->activateWindow();
    if (window_)
        window_->Form_Activate();
}

frmFlow* VesselService::flowWindow() const
{
    return flow_ && !flow_->isUnloaded() ? flow_.data() : nullptr;
}

void VesselService::showFlow()
{
    if (!flowWindow())
        flow_ = new frmFlow;  // one still going (closed while in use) is left to go
    frmFlow* w = flow_;
    w->showNormal();
    w->raise();
    w->activateWindow();
    if (flow_)
        flow_->Form_Activate();
}

void VesselService::showLinearization()
{
    if (!pointEditor_)
        pointEditor_ = new frmLinearization;
    pointEditor_->show();
    pointEditor_->raise();
    pointEditor_->activateWindow();
}

void VesselService::markClicked(int windowNumber)
{
    if (windowNumber == frmVessel::kWindowNumber && window())
        window_->markClicked();
    if (windowNumber == frmFlow::kWindowNumber && flowWindow())
        flow_->markClicked();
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
    FormServices::instance().unloadForm(windowNumber);
    FormServices::setInstance(this);
}

}  // namespace vz::tables
