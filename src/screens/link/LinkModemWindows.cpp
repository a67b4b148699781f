/*
 * Opens the two modem windows on request and keeps at most a weak hold on each. Both delete
 * themselves on close, which clears the pointer, so the next request builds a new window. The
 * constructor puts this object in the place of the current service and the destructor hands that
 * place back.
 */
#include "screens/link/LinkModemWindows.h"

#include "link/frmGsmProgrammer.h"
#include "screens/link/frmQuickSVellLink.h"
#include "platform/windows/HeldWindow.h"

namespace vz {

LinkModemWindows::LinkModemWindows()
{
    previous_ = ModemTools::setInstance(this);
}

LinkModemWindows::~LinkModemWindows()
{
    // Restores the earlier service only while this one is still installed, so a service installed
    // later is not displaced.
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
    HeldOrNew(gsm_, [] {
        auto* w = new frmGsmProgrammer;
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    });
    Present(gsm_);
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
    HeldOrNew(setup_, [] {
        auto* w = new frmQuickSVellLink;
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    });
    Present(setup_);
}

void LinkModemWindows::unloadLinkModemSetup()
{
    if (setup_)
        setup_->close();
}

}  // namespace vz
