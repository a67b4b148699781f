#include "tables/VesselService.h"

#include "tables/TableCompanions.h"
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

void VesselService::showFlow()
{
    NotAvailableYet(QStringLiteral("The head-to-flow table window"));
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
}

void VesselService::unloadForm(int windowNumber)
{
    if (windowNumber == frmVessel::kWindowNumber) {
        if (window())
            window_->close();
        return;
    }
    // The other windows as before: the service installed earlier, or the default.
    FormServices::setInstance(previousForms_);
    FormServices::instance().unloadForm(windowNumber);
    FormServices::setInstance(this);
}

}  // namespace vz::tables
