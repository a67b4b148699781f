#include "screens/quickstart_output/QuickStartService.h"

#include "screens/quickstart_output/frmAdvSonar.h"
#include "screens/quickstart_output/frmOutputAdjust.h"
#include "screens/quickstart_output/frmQuickStart.h"
#include "core/CoreState.h"
#include "platform/Waiter.h"
#include "core/ShellState.h"

#include <QApplication>
#include <QPushButton>

namespace vz {

namespace {
constexpr int kTwipsPerPixel = 15;
}

QuickStartScreensService::QuickStartScreensService()
{
    previous_ = QuickStartScreens::setInstance(this);
}

QuickStartScreensService::~QuickStartScreensService()
{
    delete window_.data();
    delete outputAdjust_.data();
    delete advSonar_.data();
    QuickStartScreens::setInstance(previous_);
}

frmQuickStart* QuickStartScreensService::window() const
{
    return window_.data();
}

void QuickStartScreensService::showQuickStart()
{
    const int32_t model = shell().identity.ModelCode;
    if (model == 5 || (model >= 20 && model <= 26))
        return;  // those units have set-up windows of their own
    if (!window_) {
        // The main window: the visible main window among the top-level windows.
        QWidget* main = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->inherits("QMainWindow")) {
                main = w;
                break;
            }
        }
        window_ = new frmQuickStart;
        window_->setAttribute(Qt::WA_DeleteOnClose);
        if (main)
            window_->move(main->x() + 400 / kTwipsPerPixel, main->y() + 2400 / kTwipsPerPixel);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
    window_->openerActivate();
    // The activation waits for the instrument; a window closed meanwhile reads nothing.
    if (!window_ || !window_->isVisible())
        return;
    window_->cmdFunction_Click(0);
}

void QuickStartScreensService::unloadQuickStart()
{
    if (!window_)
        return;
    // A window whose read still waits hides now and goes when the read has ended; either way it
    // no longer counts as open.
    window_->close();
    if (shell().gFormOpen[0] == 1)
        shell().gFormOpen[0] = 0;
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

void QuickStartScreensService::showOutputAdjust()
{
    if (!outputAdjust_) {
        QWidget* main = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->inherits("QMainWindow")) {
                main = w;
                break;
            }
        }
        outputAdjust_ = new frmOutputAdjust;
        outputAdjust_->setAttribute(Qt::WA_DeleteOnClose);
        if (main)
            outputAdjust_->move(main->x() + 400 / kTwipsPerPixel, main->y() + 2400 / kTwipsPerPixel);
    }
    outputAdjust_->show();
    outputAdjust_->setWindowState(outputAdjust_->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    outputAdjust_->raise();
    outputAdjust_->activateWindow();
    outputAdjust_->openerActivate();
    // The unit gets the reply time-out and 200 ms before the read.
    WaitMs(int(core().gbyResponseTime) * 100 + 200);
    if (!outputAdjust_ || !outputAdjust_->isVisible())
        return;
    outputAdjust_->cmdFunction_Click(0);
}

frmAdvSonar* QuickStartScreensService::advSonarWindow() const
{
    return advSonar_.data();
}

void QuickStartScreensService::showAdvSonar()
{
    // Modeless, in its normal state; one window at a time.
    if (!advSonar_) {
        advSonar_ = new frmAdvSonar;
        advSonar_->setAttribute(Qt::WA_DeleteOnClose);
    }
    advSonar_->setWindowState(advSonar_->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    advSonar_->show();
    advSonar_->raise();
    advSonar_->activateWindow();
}

}  // namespace vz
