#pragma once

// The probe logger window as the main window reaches it: "SD Card" shows it modeless, loading it
// first when needed. The program creates one service for its run; it installs itself in place of
// the stand-in and closes an open window (with its Unload) when it goes.

#include "shell/LaterServices.h"

#include <QObject>
#include <QPointer>

namespace vz::logger {

class frmRdDataFromSDCard;

class LoggerService final : public ProbeLoggerWindow {
public:
    LoggerService();
    ~LoggerService() override;

    void cmdSDCard_Click() override;
    // Closes the window as its close box does.
    void unloadWindow() override;
    // The window while it is loaded; nullptr otherwise.
    frmRdDataFromSDCard* window() const;

private:
    QPointer<frmRdDataFromSDCard> window_;
    QObject quitWatch_;
    ProbeLoggerWindow* previous_ = nullptr;
};

} // namespace vz::logger
