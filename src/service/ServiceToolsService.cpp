#include "service/ServiceToolsService.h"

#include "service/frmAdvFunctions.h"
#include "service/frmErrFromUnit.h"
#include "service/frmGateway.h"
#include "service/frmIDSearch.h"

namespace vz::service {

namespace {

template <class W>
void bringUp(W* w)
{
    w->showNormal();
    w->raise();
    w->activateWindow();
}

}  // namespace

ServiceToolsService::ServiceToolsService()
    : previous_(ServiceTools::setInstance(this))
    , previousForms_(FormServices::setInstance(this))
{
}

ServiceToolsService::~ServiceToolsService()
{
    delete adv_.data();
    delete profiBus_.data();
    delete deviceNet_.data();
    delete errFromUnit_.data();
    ServiceTools::setInstance(previous_);
    FormServices::setInstance(previousForms_);
}

frmAdvFunctions* ServiceToolsService::advFunctions() const
{
    return adv_ && !adv_->isUnloaded() ? adv_.data() : nullptr;
}

frmGateway* ServiceToolsService::profiBus() const
{
    return profiBus_;
}

frmGateway* ServiceToolsService::deviceNet() const
{
    return deviceNet_;
}

frmErrFromUnit* ServiceToolsService::errFromUnit() const
{
    return errFromUnit_;
}

frmIDSearch* ServiceToolsService::idSearch() const
{
    return idSearch_;
}

bool ServiceToolsService::advFunctionsIdle() const
{
    return !advFunctions() || adv_->logic().idle();
}

void ServiceToolsService::PauseStatusB4CloseForm()
{
    if (advFunctions())
        adv_->logic().PauseStatusB4CloseForm();
}

void ServiceToolsService::appendPauseStatus(const QString& text)
{
    if (advFunctions())
        adv_->logic().appendPauseStatus(text);
}

void ServiceToolsService::showAdvFunctions()
{
    if (!advFunctions())
        adv_ = new frmAdvFunctions;
    frmAdvFunctions* w = adv_;
    bringUp(w);
    if (adv_)
        adv_->logic().Form_Activate();
}

void ServiceToolsService::showIDSearch()
{
    if (idSearch_)
        return;
    frmIDSearch dialog;
    idSearch_ = &dialog;
    dialog.exec();
}

void ServiceToolsService::showProfiBus()
{
    if (!profiBus_)
        profiBus_ = new frmGateway(GatewayKind::ProfiBus);
    bringUp(profiBus_.data());
}

void ServiceToolsService::showDeviceNet()
{
    if (!deviceNet_)
        deviceNet_ = new frmGateway(GatewayKind::DeviceNet);
    bringUp(deviceNet_.data());
}

void ServiceToolsService::showErrFromUnit()
{
    if (errFromUnit_) {
        bringUp(errFromUnit_.data());
        return;
    }
    errFromUnit_ = new frmErrFromUnit;
    frmErrFromUnit* w = errFromUnit_;
    bringUp(w);
    w->Form_Load();
}

// The register test panel and the log download: the service installed before, or the default.
void ServiceToolsService::vellLinkLogDownload()
{
    ServiceTools::setInstance(previous_);
    ServiceTools::instance().vellLinkLogDownload();
    ServiceTools::setInstance(this);
}

void ServiceToolsService::cmdTest_Click(int index)
{
    ServiceTools::setInstance(previous_);
    ServiceTools::instance().cmdTest_Click(index);
    ServiceTools::setInstance(this);
}

void ServiceToolsService::unloadForm(int windowNumber)
{
    if (windowNumber == kAdvWindowNumber) {
        if (advFunctions())
            adv_->unload();
        return;
    }
    FormServices::setInstance(previousForms_);
    FormServices::instance().unloadForm(windowNumber);
    FormServices::setInstance(this);
}

}  // namespace vz::service
