#include "screens/link/LinkModemWindows.h"

#include "link/frmGsmProgrammer.h"
#include "screens/link/frmQuickSVellLink.h"
#include "platform/HeldWindow.h"

namespace vz {

LinkModemWindows::LinkModemWindows()
{
    previous_ = ModemTools::setInstance(this);
}

LinkModemWindows::~LinkModemWindows()
{
    if (&ModemTools::instance() == this)
        ModemTools::setInstance(previous_);
    delete gsm_.data();
    delete setup_.data();
}

frmQuickSVellLink* LinkModemWindows::setupWindow() const
{
    return setup_.data();
}

frmGsmProgrammer* LinkModemWindows::gsmProgrammer() const
{
    return gsm_.data();
}

void LinkModemWindows::showGsmProgrammer()
{
    if (!ShowAgain(gsm_)) {
        gsm_ = new frmGsmProgrammer;
        gsm_->setAttribute(Qt::WA_DeleteOnClose);
    }
    gsm_->show();
    gsm_->raise();
    gsm_->activateWindow();
}

void LinkModemWindows::showLinkModemStatus()
{
    if (previous_) {
        previous_->showLinkModemStatus();
        return;
    }
    NotAvailableYet(QStringLiteral("The link modem's status"));
}

void LinkModemWindows::showLinkModemSetup()
{
    if (!ShowAgain(setup_)) {
        setup_ = new frmQuickSVellLink;
        setup_->setAttribute(Qt::WA_DeleteOnClose);
    }
    setup_->setWindowState(setup_->windowState() & ~Qt::WindowMinimized);
    setup_->show();
    setup_->raise();
    setup_->activateWindow();
}

void LinkModemWindows::unloadLinkModemSetup()
{
    if (setup_)
        setup_->close();
}

}  // namespace vz
