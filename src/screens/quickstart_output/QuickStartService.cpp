#include "screens/quickstart_output/QuickStartService.h"

#include "screens/quickstart_output/frmAdvSonar.h"
#include "screens/quickstart_output/frmOutputAdjust.h"
#include "screens/quickstart_output/frmQuickStart.h"
#include "core/CoreState.h"
#include "platform/windows/HeldWindow.h"
#include "platform/system/Waiter.h"
#include "core/ShellState.h"
#include "shell/Twips.h"

#include <QApplication>
#include <QPushButton>

namespace vz {

namespace {

constexpr size_t kQuickStartWindow = 0;
constexpr uint8_t kQuickStartMark = 1;
constexpr size_t kOutputAdjustWindow = 1;
constexpr uint8_t kOutputAdjustMark = 1;

// The main window: the visible main window among the top-level windows.
QWidget* visibleMainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->inherits("QMainWindow"))
            return w;
    }
    return nullptr;
}

// `fresh` took the place of `old`, whose unload and destruction may still come and clear the
// window's open flag: while the fresh window is shown, the flag stays.
void keepOpenFlagAfter(QWidget* old, QWidget* fresh, size_t windowNumber, uint8_t mark)
{
    if (!old)
        return;
    QObject::connect(old, &QObject::destroyed, fresh, [fresh, windowNumber, mark] {
        if (fresh->isVisible())
            shell().gFormOpen[windowNumber] = mark;
    });
}

}  // namespace

QuickStartScreensService::QuickStartScreensService()
    : previous_(QuickStartScreens::setInstance(this))
    , previousForms_(SetupFormWindows::setInstance(this))
{
}

QuickStartScreensService::~QuickStartScreensService()
{
    delete window_.data();
    delete outputAdjust_.data();
    delete advSonar_.data();
    QuickStartScreens::setInstance(previous_);
    SetupFormWindows::setInstance(previousForms_);
}

frmQuickStart* QuickStartScreensService::window() const
{
    return window_.data();
}

frmQuickStart* QuickStartScreensService::openQuickStart()
{
    const int32_t model = shell().identity.ModelCode;
    if (model == 5 || (model >= 20 && model <= 26))
        return nullptr;  // those units have set-up windows of their own
    const QPointer<frmQuickStart> old = window_;
    if (HeldOrNew(window_, [] { return new frmQuickStart; })) {
        QWidget* main = visibleMainWindow();
        window_->setAttribute(Qt::WA_DeleteOnClose);
        keepOpenFlagAfter(old, window_, kQuickStartWindow, kQuickStartMark);
        if (main)
            window_->move(main->x() + 400 / kTwipsPerPixel, main->y() + 2400 / kTwipsPerPixel);
    }
    // Restored when the user minimised it: its activation reads the unit into a mapped window.
    Present(window_);
    shell().gFormOpen[kQuickStartWindow] = kQuickStartMark;
    window_->openerActivate();
    // The activation waits for the instrument; a window closed meanwhile is not open.
    if (!window_ || !window_->isVisible())
        return nullptr;
    return window_;
}

void QuickStartScreensService::showQuickStart()
{
    if (frmQuickStart* w = openQuickStart())
        w->cmdFunction_Click(0);
}

void QuickStartScreensService::unloadQuickStart()
{
    if (!window_)
        return;
    // A window whose read still waits hides now and goes when the read has ended; either way it
    // no longer counts as open.
    window_->close();
    if (shell().gFormOpen[kQuickStartWindow] == kQuickStartMark)
        shell().gFormOpen[kQuickStartWindow] = 0;
}

void QuickStartScreensService::reReadRow(int row)
{
    if (window_ && window_->isVisible())
        window_->cboParameter_DblClick(row);
}

void QuickStartScreensService::setRowText(int row, const QString& text)
{
    if (!window_)
        return;
    if (ParamComboBox* box = window_->cboParameter(row))
        box->setText(text);
}

void QuickStartScreensService::setRowListIndex(int row, int listIndex)
{
    if (!window_)
        return;
    ParamComboBox* box = window_->cboParameter(row);
    if (!box || !box->setListIndex(listIndex))
        return;
    // A change the user still has to write: only once the window has loaded and while its
    // Read All button is enabled. Nothing goes to the unit here.
    ParamButton* readAll = window_->cmdFunction(0);
    if (window_->logic().formTag.isEmpty() && readAll && readAll->Enabled())
        box->setTag(kTagTrue);
}

void QuickStartScreensService::loadFlowParameters(int16_t iLastParams)
{
    if (window_)
        window_->logic().callLoadFlowParameters(iLastParams);
}

frmOutputAdjust* QuickStartScreensService::outputAdjustWindow() const
{
    return outputAdjust_.data();
}

frmOutputAdjust* QuickStartScreensService::openOutputAdjust()
{
    const QPointer<frmOutputAdjust> old = outputAdjust_;
    if (HeldOrNew(outputAdjust_, [] { return new frmOutputAdjust; })) {
        QWidget* main = visibleMainWindow();
        outputAdjust_->setAttribute(Qt::WA_DeleteOnClose);
        keepOpenFlagAfter(old, outputAdjust_, kOutputAdjustWindow, kOutputAdjustMark);
        if (main)
            outputAdjust_->move(main->x() + 400 / kTwipsPerPixel, main->y() + 2400 / kTwipsPerPixel);
    }
    Present(outputAdjust_);
    shell().gFormOpen[kOutputAdjustWindow] = kOutputAdjustMark;
    outputAdjust_->openerActivate();
    if (!outputAdjust_ || !outputAdjust_->isVisible())
        return nullptr;
    return outputAdjust_;
}

void QuickStartScreensService::showOutputAdjust()
{
    if (!openOutputAdjust())
        return;
    // The unit gets the reply time-out and 200 ms before the read.
    WaitMs(int(core().gbyResponseTime) * 100 + 200);
    if (!outputAdjust_ || !outputAdjust_->isVisible())
        return;
    outputAdjust_->cmdFunction_Click(0);
}

ParameterScreen* QuickStartScreensService::openSetupForm(FormId id)
{
    switch (id) {
    case FormId::QuickStart: return openQuickStart();
    case FormId::OutputAdjust: return openOutputAdjust();
    default: return otherForms().openSetupForm(id);
    }
}

void QuickStartScreensService::unloadSetupForm(FormId id)
{
    switch (id) {
    case FormId::QuickStart: unloadQuickStart(); return;
    case FormId::OutputAdjust:
        // As the Quick Start window: it hides now and no longer counts as open.
        if (outputAdjust_)
            outputAdjust_->close();
        shell().gFormOpen[kOutputAdjustWindow] = 0;
        return;
    default: otherForms().unloadSetupForm(id); return;
    }
}

void QuickStartScreensService::loadInfoParameters(int32_t lModelNo)
{
    otherForms().loadInfoParameters(lModelNo);
}

void QuickStartScreensService::blockReadInfo(bool blRdAmp)
{
    otherForms().blockReadInfo(blRdAmp);
}

void QuickStartScreensService::ImageShow_Click()
{
    otherForms().ImageShow_Click();
}

void QuickStartScreensService::setSw4Smart(const QString& bits)
{
    otherForms().setSw4Smart(bits);
}

void QuickStartScreensService::showRestoredInfoType(const QString& text)
{
    otherForms().showRestoredInfoType(text);
}

SetupFormWindows& QuickStartScreensService::otherForms()
{
    // The implementation installed before this service (or the stand-in) serves the other windows.
    return SetupFormWindows::before(previousForms_);
}

frmAdvSonar* QuickStartScreensService::advSonarWindow() const
{
    return advSonar_.data();
}

void QuickStartScreensService::showAdvSonar()
{
    // Modeless, in its normal state; one window at a time.
    HeldOrNew(advSonar_, [] {
        auto* w = new frmAdvSonar;
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    });
    Present(advSonar_);
}

}  // namespace vz
