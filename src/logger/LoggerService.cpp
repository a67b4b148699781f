#include "logger/LoggerService.h"

#include "logger/frmRdDataFromSDCard.h"
#include "platform/windows/HeldWindow.h"
#include "shell/MainShell.h"

#include <QCoreApplication>

namespace vz::logger {

LoggerService::LoggerService() : previous_(ProbeLoggerWindow::setInstance(this))
{
    // The window's Unload runs while the main window and its settings still exist.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &quitWatch_, [this] { delete window_.data(); });
}

LoggerService::~LoggerService()
{
    // Program exit: the window's Unload still restores the exchange mode and saves its settings.
    delete window_.data();
    ProbeLoggerWindow::setInstance(previous_);
}

frmRdDataFromSDCard* LoggerService::window() const
{
    return window_.data();
}

void LoggerService::unloadWindow()
{
    if (window_)
        window_->close();
}

void LoggerService::cmdSDCard_Click()
{
    MainShell* main = MainShell::current();
    if (!main)
        return;
    // A window whose close is under way (it goes with it) is never shown again: a new one.
    HeldOrNew(window_, [main] {
        auto* w = new frmRdDataFromSDCard(main->settings(), main->view().geometryTwips());
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    });
    Present(window_);
    window_->logic().Form_Activate();
}

} // namespace vz::logger
