#pragma once

// The service tools as the main window reaches them: "AdvFunctions" opens the advanced
// functions window (window 29, which the main window's close asks first and the window set
// without a unit closes), "ID Search" the modal search, File > "ProfiBus", "DeviceNet" and
// "Error Detected" their windows; the main window's register test panel runs here on its
// controls, and so do the service controls and identity functions (frmServiceControls.h);
// File > "VellLink" downloads the link server's log and File > "Test" opens the reading test
// window. The program creates one service for its run; it installs itself and puts the
// previous services back when it goes.

#include "core/Neighbours.h"
#include "shell/LaterServices.h"

#include <QPointer>

namespace vz::service {

class frmAdvFunctions;
class frmErrFromUnit;
class frmGateway;
class frmIDSearch;
class ServiceControls;
class frmTest;

class ServiceToolsService final : public ServiceTools, public FormServices {
public:
    ServiceToolsService();
    ~ServiceToolsService() override;

    frmAdvFunctions* advFunctions() const;
    frmGateway* profiBus() const;
    frmGateway* deviceNet() const;
    frmErrFromUnit* errFromUnit() const;
    // The ID search while it is shown (its modal loop runs).
    frmIDSearch* idSearch() const;
    // The reading test window while it is open.
    frmTest* readingTest() const;

    // ---- ServiceTools
    bool advFunctionsIdle() const override;
    void PauseStatusB4CloseForm() override;
    void appendPauseStatus(const QString& text) override;
    void showAdvFunctions() override;
    void showIDSearch() override;
    void showProfiBus() override;
    void showDeviceNet() override;
    void showErrFromUnit() override;
    void vellLinkLogDownload() override;
    void cmdTest_Click(int index) override;
    void buildServiceControls(QWidget* parent) override;
    void mnuFileInitialiseSonar_Click() override;
    void mnuFileInitialiseGantorel_Click() override;
    void showTest() override;
    void unloadGatewayWindows() override;
    void unitIdentified() override;

    // ---- FormServices: window 29 here, the others where they were before.
    void unloadForm(int windowNumber) override;

private:
    QPointer<frmAdvFunctions> adv_;
    QPointer<frmGateway> profiBus_;
    QPointer<frmGateway> deviceNet_;
    QPointer<frmErrFromUnit> errFromUnit_;
    QPointer<frmIDSearch> idSearch_;
    QPointer<ServiceControls> controls_;
    QPointer<frmTest> test_;
    ServiceTools* previous_ = nullptr;
    FormServices* previousForms_ = nullptr;
};

}  // namespace vz::service
