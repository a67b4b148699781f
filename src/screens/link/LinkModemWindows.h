#pragma once

// The link-modem set-up window and the GSM modem programmer as the main window opens them.
// Constructing the service installs it; the link modem's status lamps, built elsewhere, go on
// to the service installed before this one.

#include "shell/LaterServices.h"

#include <QPointer>

namespace vz {

class frmGsmProgrammer;
class frmQuickSVellLink;

class LinkModemWindows final : public ModemTools {
public:
    LinkModemWindows();
    ~LinkModemWindows() override;

    void showGsmProgrammer() override;
    void showLinkModemStatus() override;
    void showLinkModemSetup() override;
    void unloadLinkModemSetup() override;

    frmQuickSVellLink* setupWindow() const;
    frmGsmProgrammer* gsmProgrammer() const;

private:
    ModemTools* previous_ = nullptr;
    QPointer<frmQuickSVellLink> setup_;
    QPointer<frmGsmProgrammer> gsm_;
};

}  // namespace vz
