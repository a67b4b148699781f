/*
 * Installs itself as the current options and tank view service for its lifetime, and builds the
 * Options dialog on the running shell.
 */
#include "options/OptionsDialogService.h"

#include "options/frmProperties.h"
#include "shell/MainShell.h"

#include <QWidget>

namespace vz {

OptionsDialogService::OptionsDialogService()
{
    previous_ = OptionsAndTankView::setInstance(this);
}

OptionsDialogService::~OptionsDialogService()
{
    // If another service was installed later, it stays: putting previous_ back would displace it.
    if (&OptionsAndTankView::instance() == this)
        OptionsAndTankView::setInstance(previous_);
}

void OptionsDialogService::showOptions()
{
    MainShell* main = MainShell::current();
    if (!main)
        return;
    // If the view is no QWidget, the cast gives nullptr and the dialog opens without a parent.
    frmProperties dialog(*main, dynamic_cast<QWidget*>(&main->view()));
    dialog.exec();
}

void OptionsDialogService::ShowTankView()
{
    if (previous_)
        previous_->ShowTankView();
    else
        NotAvailableYet(QStringLiteral("The network tank view"));
}

}  // namespace vz
