/*
 * Opens the tank view on request, closes it by window number and hands all other requests to the
 * services installed before it. The constructor puts the object in both service slots and keeps
 * what was there. Opening and closing views share one counted hold, which decides when the main
 * window's connection timer may run again.
 */
#include "tankview/TankViewService.h"

#include "core/ShellState.h"
#include "platform/windows/HeldWindow.h"
#include "shell/MainShell.h"
#include "shell/Twips.h"
#include "tankview/frmView.h"

#include <QApplication>

namespace vz::tank {

TankViewService::TankViewService()
    : previous_(OptionsAndTankView::setInstance(this))
    , previousForms_(FormServices::setInstance(this))
{
}

TankViewService::~TankViewService()
{
    delete window_.data();
    // Restores a slot only while this object still occupies it, so a service installed later
    // stays.
    if (&OptionsAndTankView::instance() == this)
        OptionsAndTankView::setInstance(previous_);
    if (&FormServices::instance() == this)
        FormServices::setInstance(previousForms_);
}

frmView* TankViewService::window() const
{
    return window_.data();
}

void TankViewService::showOptions()
{
    if (previous_)
        previous_->showOptions();
}

void TankViewService::ShowTankView()
{
    MainShell* main = MainShell::current();
    auto* mainWidget = main ? dynamic_cast<QWidget*>(&main->view()) : nullptr;
    if (!HeldOrNew(window_, [mainWidget] { return new frmView(mainWidget); })) {
        if (main)
            main->tmrChkConnStatus().stop();
        // Restored too when the user minimised it.
        Present(window_);
        return;
    }
    ShellState& sh = shell();
    sh.gbViewActivated = true;
    // The view polls on its own: the main window's connection check waits until the last view
    // has gone, an old one that was still closing included.
    ConnectionCheckHold& hold = *checkHold_;
    // Only the step from 0 to 1 notes the timer's state. A second view, taking the count to 2,
    // would find it already stopped and note false.
    if (hold.views++ == 0)
        hold.wasOn = main && main->tmrChkConnStatus().isActive();
    if (main)
        main->tmrChkConnStatus().stop();
    // The handler owns a share of the hold, and uses main only while it is still the current
    // shell.
    QObject::connect(window_.data(), &QObject::destroyed, [held = checkHold_, main] {
        if (--held->views == 0 && held->wasOn && main && MainShell::current() == main)
            main->tmrChkConnStatus().start();
    });
    window_->logic().Form_Load();
    if (mainWidget)
        window_->move(mainWidget->frameGeometry().topLeft() + QPoint(TwipsToPx(50), TwipsToPx(2000)));
    Present(window_);
}

void TankViewService::unloadForm(int windowNumber)
{
    if (windowNumber == kTankViewWindow) {
        if (window_)
            window_->close();
        // Cleared even when no view is open.
        shell().gFormOpen[size_t(kTankViewWindow)] = 0;
        return;
    }
    // Steps aside for the call: with this object still installed, instance() would lead back here
    // and recurse endlessly.
    FormServices::setInstance(previousForms_);
    FormServices::instance().unloadForm(windowNumber);
    FormServices::setInstance(this);
}

} // namespace vz::tank
