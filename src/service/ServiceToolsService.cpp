/*
 * Opens the service windows on request, keeps track of them and carries out the main window's
 * service commands. The constructor installs the object as the current ServiceTools and
 * FormServices, and the destructor restores the ones it replaced. Windows are held by guarded
 * pointers, so one that has been deleted reads as null and the next request makes a new one. The
 * toolbar and the register test panel are not held at all: they are found by object name at each
 * use. Requests to unload a window are handled here for the advanced functions window and passed
 * to the previous FormServices for the rest.
 */
#include "service/ServiceToolsService.h"
#include "platform/windows/HeldWindow.h"

#include "service/frmAdvFunctions.h"
#include "service/frmErrFromUnit.h"
#include "service/frmGateway.h"
#include "service/frmIDSearch.h"
#include "service/frmTest.h"
#include "service/ServerLogDownload.h"
#include "core/Neighbours.h"
#include "core/Status.h"
#include "service/RegisterTestPanel.h"
#include "service/frmServiceControls.h"
#include "platform/input/GreyedFocus.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>

namespace vz::service {

namespace {

// The register test panel as the main window holds it (found by its controls' names).
class MainPanelView final : public RegisterTestView {
public:
    // The view does not own the panel. If the panel or a control is missing, reads give empty text
    // or false and writes do nothing.
    explicit MainPanelView(QWidget* panel)
        : panel_(panel)
    {
    }
    QString addrText() const override { return line("txtAddr"); }
    QString countText() const override { return line("txtNoOfRegs"); }
    QString dataText() const override { return line("txtData"); }
    void setDataText(const QString& text) override
    {
        if (auto* e = find<QLineEdit>(QStringLiteral("txtData")))
            e->setText(text);
    }
    QString outputText() const override
    {
        auto* e = find<QPlainTextEdit>(QStringLiteral("txtData2"));
        // The edit box separates lines with LF while the test code works with CR LF. Text set as
        // "A" CR LF "B" is stored with LF alone and read back with CR LF, so repeated appending
        // does not pile up line ends.
        return e ? e->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")) : QString();
    }
    void setOutputText(const QString& text) override
    {
        if (auto* e = find<QPlainTextEdit>(QStringLiteral("txtData2")))
            e->setPlainText(QString(text).remove(QLatin1Char('\r')));
    }
    void setButtonsEnabled(bool enabled) override
    {
        // The buttons are named cmdTest0 to cmdTest4; one that is not found is skipped.
        for (int i = 0; i < 5; ++i) {
            if (auto* b = find<QPushButton>(QStringLiteral("cmdTest%1").arg(i)))
                GreyedFocus::setEnabled(b, enabled);
        }
    }
    bool stopLogChecked() const override
    {
        auto* box = find<QCheckBox>(QStringLiteral("chkStopLog"));
        return box && box->isChecked();
    }
    void setStopLogChecked(bool checked) override
    {
        if (auto* box = find<QCheckBox>(QStringLiteral("chkStopLog")))
            box->setChecked(checked);
    }

private:
    QString line(const char* name) const
    {
        auto* e = find<QLineEdit>(QString::fromLatin1(name));
        return e ? e->text() : QString();
    }
    // Nothing once the main window has gone during an operation.
    template <class W>
    W* find(const QString& name) const
    {
        // Searches all levels below the panel and gives null when the name exists but the type
        // differs.
        return panel_ ? panel_->findChild<W*>(name) : nullptr;
    }
    QPointer<QWidget> panel_;
};

// The main window's toolbar, enabled or not for the length of an operation.
void setToolbarEnabled(bool enabled)
{
    // Any top-level window that has a toolbar of this name is switched, as no pointer to the main
    // window is kept here.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* bar = top->findChild<QToolBar*>(QStringLiteral("tbToolBar")))
            bar->setEnabled(enabled);
    }
}

QWidget* registerTestPanel()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* panel = top->findChild<QWidget*>(QStringLiteral("registerTestPanel")))
            return panel;
    }
    return nullptr;
}

}  // namespace

// setInstance returns the service that was current before, which the destructor needs to put back.
ServiceToolsService::ServiceToolsService()
    : previous_(ServiceTools::setInstance(this))
    , previousForms_(FormServices::setInstance(this))
{
}

ServiceToolsService::~ServiceToolsService()
{
    // The windows go while this object is still installed, so code run by their destructors can
    // still reach it. The ID search is left out because it lives on the stack of showIDSearch, and
    // the service controls because they belong to their parent widget.
    delete adv_.data();
    delete profiBus_.data();
    delete deviceNet_.data();
    delete errFromUnit_.data();
    delete test_.data();
    ServiceTools::setInstance(previous_);
    FormServices::setInstance(previousForms_);
}

frmAdvFunctions* ServiceToolsService::advFunctions() const
{
    // A closed window is deleted a little later, so the pointer can still be set after the unload;
    // such a window counts as not open.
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

frmTest* ServiceToolsService::readingTest() const
{
    return test_ && test_->isVisible() ? test_.data() : nullptr;
}

bool ServiceToolsService::advFunctionsIdle() const
{
    // With no window open there is nothing to wait for, so the answer is true.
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
    HeldOrNew(adv_, [] { return new frmAdvFunctions; });
    Present(adv_);
    // Activating the window runs Form_Activate as well, so it may run twice for one showing and
    // must stand that. The pointer is tested again in case the window went while it was presented.
    if (adv_)
        adv_->logic().Form_Activate();
}

void ServiceToolsService::unitIdentified()
{
    if (advFunctions())
        adv_->logic().unitIdentified();
}

void ServiceToolsService::showIDSearch()
{
    // Keeps a second request, arriving while the modal loop runs, from opening another search.
    if (idSearch_)
        return;
    frmIDSearch dialog;
    // The guarded pointer clears itself when the dialog leaves scope, so no reset is needed after
    // exec.
    idSearch_ = &dialog;
    dialog.exec();
}

void ServiceToolsService::showProfiBus()
{
    // A window whose close waits for its operation goes once it has ended: a new one.
    HeldOrNew(profiBus_, [] { return new frmGateway(GatewayKind::ProfiBus); });
    Present(profiBus_);
}

void ServiceToolsService::showDeviceNet()
{
    HeldOrNew(deviceNet_, [] { return new frmGateway(GatewayKind::DeviceNet); });
    Present(deviceNet_);
}

void ServiceToolsService::unloadGatewayWindows()
{
    for (frmGateway* w : {profiBus_.data(), deviceNet_.data()}) {
        // close() rather than delete, so the window's own close handling decides when it goes.
        if (w)
            w->close();
    }
}

void ServiceToolsService::showErrFromUnit()
{
    // Form_Load runs only when HeldOrNew returns true; otherwise the window is just brought
    // forward and its contents are not loaded again.
    if (!HeldOrNew(errFromUnit_, [] { return new frmErrFromUnit; })) {
        Present(errFromUnit_);
        return;
    }
    frmErrFromUnit* w = errFromUnit_;
    Present(w);
    w->Form_Load();
}

// mnuFileVellLink_Click: the download with the hourglass and the toolbar off.
void ServiceToolsService::vellLinkLogDownload()
{
    // The hourglass lasts until this object leaves scope at the end of the method.
    BusyPointer busy;
    setToolbarEnabled(false);
    SetStatusPanel(QStringLiteral("Downloading, please wait..."));
    // The call can last up to the 120 s deadline, and the disabled toolbar blocks its commands
    // meanwhile. The result is not needed here, because the download shows its own texts.
    DownloadServerLog();
    setToolbarEnabled(true);
}

void ServiceToolsService::showTest()
{
    // A window that is closing (an operation still ending) is not shown again.
    HeldOrNew(test_, [] { return new frmTest; });
    Present(test_);
}

void ServiceToolsService::cmdTest_Click(int index)
{
    QWidget* panel = registerTestPanel();
    if (!panel)
        return;
    // Built anew for each click and alive until RegisterTestClick returns, so that call must not
    // keep a reference to it.
    MainPanelView view(panel);
    RegisterTestClick(view, index);
}

void ServiceToolsService::buildServiceControls(QWidget* parent)
{
    // The controls are built once. If their parent is destroyed the pointer clears, and they can
    // be built again in a new one.
    if (!parent || controls_)
        return;
    auto* layout = parent->layout();
    // A layout the parent already has is used as it is; a new one gets no margins, so the controls
    // fill the parent.
    if (!layout) {
        layout = new QHBoxLayout(parent);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    controls_ = new ServiceControls(parent);
    layout->addWidget(controls_);
}

void ServiceToolsService::mnuFileInitialiseSonar_Click()
{
    // controls_ is passed on even when it is null, that is, before buildServiceControls or after
    // the parent has gone.
    ServiceControls::runIdentity(controls_, &IdentityFunctions::mnuFileInitialiseSonar_Click);
}

void ServiceToolsService::mnuFileInitialiseGantorel_Click()
{
    ServiceControls::runIdentity(controls_, &IdentityFunctions::mnuFileInitialiseGantorel_Click);
}

void ServiceToolsService::unloadForm(int windowNumber)
{
    if (windowNumber == kAdvWindowNumber) {
        if (advFunctions())
            adv_->unload();
        // Returns even when the window is not open, so this number is not handed to the previous
        // service.
        return;
    }
    // The previous service is made current for the length of the call. With this object still
    // installed, instance() would lead back into this method without end. It must be installed
    // again afterwards, or later requests for the advanced functions window would miss it.
    FormServices::setInstance(previousForms_);
    FormServices::instance().unloadForm(windowNumber);
    FormServices::setInstance(this);
}

}  // namespace vz::service
