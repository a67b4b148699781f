#include "screens/setup/SetupScreensService.h"

#include "core/FormRegistry.h"
#include "params/ParameterScreen.h"
#include "platform/windows/HeldWindow.h"
#include "screens/setup/frmFactory.h"
#include "screens/setup/frmInfo.h"
#include "screens/setup/frmPumpCtrl.h"
#include "screens/setup/frmTrack.h"
#include "screens/setup/frmTxSetup.h"
#include "shell/MainControls.h"
#include "shell/MainShell.h"
#include "core/ShellState.h"
#include "shell/Twips.h"
#include "platform/input/GreyedFocus.h"

#include <QRect>
#include <QApplication>
#include <QWidget>

namespace vz {

namespace {

// The main window's left and top in twips; (0, 0) without one.
QPoint MainTopLeftTw()
{
    if (MainShell* main = MainShell::current()) {
        const QRect g = main->view().geometryTwips();
        return g.topLeft();
    }
    return {};
}

void ShowAt(QWidget& window, int dxTw, int dyTw)
{
    const QPoint origin = MainTopLeftTw();
    window.move(TwipsToPx(origin.x() + dxTw), TwipsToPx(origin.y() + dyTw));
    Present(&window);
}

// The window held in `window`, to be shown again; a new one in its place when a close of it is
// under way (HeldWindow). True when the window is new.
template <typename W>
bool heldOrNew(QPointer<W>& window)
{
    return HeldOrNew(window, [] { return new W; });
}

}  // namespace

SetupScreensService::SetupScreensService()
    : previous_(SetupScreens::setInstance(this))
    , previousPump_(PumpControlScreen::setInstance(this))
    , previousHooks_(SetupShellHooks::setInstance(this))
    , previousForms_(SetupFormWindows::setInstance(this))
{
}

SetupScreensService::~SetupScreensService()
{
    delete info_.data();
    delete track_.data();
    delete factory_.data();
    delete txSetup_.data();
    delete pump_.data();
    SetupScreens::setInstance(previous_);
    PumpControlScreen::setInstance(previousPump_);
    SetupShellHooks::setInstance(previousHooks_);
    SetupFormWindows::setInstance(previousForms_);
}

frmInfo* SetupScreensService::info() const
{
    return info_.data();
}

frmTrack* SetupScreensService::track() const
{
    return track_.data();
}

frmPumpCtrl* SetupScreensService::pumpControl() const
{
    return pump_.data();
}

SetupScreens* SetupScreensService::standIn()
{
    // The stand-in answers while this service is taken out for a moment.
    SetupScreens::setInstance(previous_);
    SetupScreens* standIn = &SetupScreens::instance();
    SetupScreens::setInstance(this);
    return standIn;
}

frmInfo* SetupScreensService::openInfo()
{
    if (heldOrNew(info_)) {
        info_->setModelRdFlag(infoModelRead_);
        infoModelRead_ = false;
    }
    // Read again (a reconnect, a new identification) while the user works in another of the
    // program's windows: the Info screen stays where it is, behind that window.
    const QWidget* active = QApplication::activeWindow();
    MainShell* main = MainShell::current();
    const QWidget* mainWindow = main ? dynamic_cast<const QWidget*>(&main->view()) : nullptr;
    if (info_->isVisible() && !info_->isMinimized() && active && active != info_ && active != mainWindow)
        return info_;
    ShowAt(*info_, 0, 2000);
    return info_;
}

void SetupScreensService::showInfoScreen()
{
    openInfo()->cmdFunction_Click(0);
}

void SetupScreensService::setModelRdFlag(bool blFlag)
{
    if (info_)
        info_->setModelRdFlag(blFlag);
    else
        infoModelRead_ = blFlag;
}

frmTxSetup* SetupScreensService::openTxSetup()
{
    heldOrNew(txSetup_);
    ShowAt(*txSetup_, 800, 2800);
    return txSetup_;
}

void SetupScreensService::showTxSetup()
{
    openTxSetup()->cmdFunction_Click(0);
}

frmTxSetup* SetupScreensService::txSetup() const
{
    return txSetup_.data();
}

frmTrack* SetupScreensService::openTracking()
{
    heldOrNew(track_);
    ShowAt(*track_, 1200, 3200);
    return track_;
}

void SetupScreensService::showTracking()
{
    openTracking()->cmdFunction_Click(0);
}

frmFactory* SetupScreensService::openFactory()
{
    heldOrNew(factory_);
    ShowAt(*factory_, 1600, 3600);
    return factory_;
}

void SetupScreensService::showFactory()
{
    openFactory()->cmdFunction_Click(0);
}

ParameterScreen* SetupScreensService::openSetupForm(FormId id)
{
    switch (id) {
    case FormId::Info: return openInfo();
    case FormId::TxSetup: return openTxSetup();
    case FormId::Track: return openTracking();
    case FormId::Factory: return openFactory();
    default: return otherForms().openSetupForm(id);
    }
}

void SetupScreensService::unloadSetupForm(FormId id)
{
    QWidget* window = nullptr;
    switch (id) {
    case FormId::Info: window = info_; break;
    case FormId::TxSetup: window = txSetup_; break;
    case FormId::Track: window = track_; break;
    case FormId::Factory: window = factory_; break;
    default:
        otherForms().unloadSetupForm(id);
        return;
    }
    // A window whose code still waits hides now and closes when that code has ended.
    if (window)
        window->close();
}

void SetupScreensService::loadInfoParameters(int32_t lModelNo)
{
    if (info_)
        info_->loadParameters(lModelNo);
}

void SetupScreensService::blockReadInfo(bool blRdAmp)
{
    if (info_)
        info_->blockReadInfo(blRdAmp);
}

void SetupScreensService::ImageShow_Click()
{
    otherForms().ImageShow_Click();
}

void SetupScreensService::setSw4Smart(const QString& bits)
{
    otherForms().setSw4Smart(bits);
}

void SetupScreensService::showRestoredInfoType(const QString& text)
{
    if (info_)
        info_->showRestoredType(text);
}

SetupFormWindows& SetupScreensService::otherForms()
{
    // The implementation installed before this service (or the stand-in) serves the windows of
    // other services.
    SetupFormWindows::setInstance(previousForms_);
    SetupFormWindows& other = SetupFormWindows::instance();
    SetupFormWindows::setInstance(this);
    return other;
}

frmFactory* SetupScreensService::factory() const
{
    return factory_.data();
}

ParameterScreen* SetupScreensService::pumpControlScreen()
{
    return pumpControl();
}

void SetupScreensService::showPumpControl(int topTw)
{
    heldOrNew(pump_);
    pump_->move(0, TwipsToPx(topTw));
    Present(pump_);
    pump_->cmdFunction_Click(0);
}

void SetupScreensService::restoreInfoScreen(int topTw)
{
    if (!ShowAgain(info_))
        return;
    info_->showNormal();
    info_->move(info_->x(), TwipsToPx(topTw));
}

void SetupScreensService::rereadInfoBlocks()
{
    if (info_)
        info_->blockReadInfo(false);
}

void SetupScreensService::showOpenSetupWindowsAgain()
{
    // Not over a window of the program the user works in (the Info screen stayed behind it).
    const QWidget* active = QApplication::activeWindow();
    MainShell* main = MainShell::current();
    const QWidget* mainWindow = main ? dynamic_cast<const QWidget*>(&main->view()) : nullptr;
    if (active && active != info_ && active != mainWindow)
        return;
    // Bottom to top: Quick Start, where a unit is set up first, on top.
    static constexpr FormId kOrder[] = {FormId::Factory,        FormId::Track,     FormId::TxSetup,   FormId::OutputAdjust,
                                        FormId::QuickSVellLink, FormId::CorvSetup, FormId::QuickStart};
    QWidget* top = nullptr;
    for (const FormId id : kOrder) {
        auto* w = dynamic_cast<QWidget*>(FormRegistry::instance().form(id));
        if (!w || !w->isVisible() || w->isMinimized())
            continue;
        w->raise();
        top = w;
    }
    if (top)
        top->activateWindow();
}

void SetupScreensService::setMainTitle(bool blShowModel, int32_t lModelNo)
{
    if (MainShell* main = MainShell::current())
        main->setMainTitle(blShowModel, lModelNo);
}

void SetupScreensService::setComponentVisibleStatus()
{
    if (MainShell* main = MainShell::current())
        main->view().setComponentVisibleStatus();
}

void SetupScreensService::afterSetAccessPriority()
{
    if (MainShell* main = MainShell::current())
        main->view().afterSetAccessPriority();
}

void SetupScreensService::setSetupEntriesEnabled(bool enabled)
{
    // The set-up button of the toolbar and the entries of its menu that need a fitting transducer.
    static const QString kSetupButton = QStringLiteral("Parameters");
    if (MainShell* main = MainShell::current()) {
        MainControls& controls = main->view().controls();
        for (const QString& item : {QStringLiteral("Factory"), QStringLiteral("Tracking"), QStringLiteral("TxSetup")})
            controls.setItemEnabled(kSetupButton, item, enabled);
    }
}

void SetupScreensService::setMainEnabled(bool enabled)
{
    if (MainShell* main = MainShell::current()) {
        if (auto* window = dynamic_cast<QWidget*>(&main->view()))
            GreyedFocus::setEnabled(window, enabled);
    }
}

QString SetupScreensService::deviceIdText() const
{
    if (MainShell* main = MainShell::current())
        return main->view().deviceIdText();
    return SetupShellHooks::deviceIdText();
}

void SetupScreensService::setSensorNo(int32_t sensorNo)
{
    if (MainShell* main = MainShell::current())
        main->view().setSensorSelection(sensorNo, kRowOk);
}

void SetupScreensService::setDeviceIdText(const QString& text)
{
    MainShell* main = MainShell::current();
    if (!main)
        return;
    // Selecting the entry raises the list's Click, which takes the new address and, with
    // gbSkipIdChange set, does not identify the unit again.
    DeviceIdEntries& list = main->view().deviceIdList();
    for (int i = 0; i < list.count(); ++i) {
        if (list.itemText(i) == text) {
            main->selectDeviceIndex(i);
            return;
        }
    }
    // The list has no entry for the new address: the unit answers there now all the same, so
    // the address is taken without changing the list.
    bool numeric = false;
    const int32_t id = text.trimmed().toInt(&numeric);
    if (numeric)
        shell().glDeviceID = id;
    shell().gbSkipIdChange = false;
}

}  // namespace vz
