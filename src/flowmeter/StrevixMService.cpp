#include "flowmeter/StrevixMService.h"

#include "flowmeter/frmStrevix.h"
#include "flowmeter/frmStrevixM.h"

namespace vz {

StrevixMService::StrevixMService()
    : previous_(FlowTransmitterWindows::setInstance(this))
    , previousForms_(FormServices::setInstance(this))
{
}

StrevixMService::~StrevixMService()
{
    delete table_.data();
    for (const QPointer<frmStrevix>& w : closingTables_)
        delete w.data();
    delete window_.data();
    for (const QPointer<frmStrevixM>& w : closing_)
        delete w.data();
    FlowTransmitterWindows::setInstance(previous_);
    FormServices::setInstance(previousForms_);
}

frmStrevixM* StrevixMService::window() const
{
    return window_ && !window_->isUnloaded() ? window_.data() : nullptr;
}

void StrevixMService::showStrevixM()
{
    if (!window()) {
        // A closed window goes now unless one of its handlers still waits (it was closed while
        // in use); such a window is left to finish and goes with the service.
        if (window_) {
            if (window_->logic().busy())
                closing_.push_back(window_);
            else
                delete window_.data();
        }
        window_ = new frmStrevixM;
        window_->Form_Load();
        if (!window())
            return;
    }
    frmStrevixM* w = window_;
    w->showNormal();
    w->raise();
    w->activateWindow();
    if (window_)
        window_->Form_Activate();
}

frmStrevix* StrevixMService::tableWindow() const
{
    return table_ && !table_->isUnloaded() ? table_.data() : nullptr;
}

void StrevixMService::showStrevix()
{
    if (!tableWindow()) {
        // A closed window goes now unless a transfer of it still waits; such a window ends
        // after the exchange in flight and goes with the service.
        if (table_) {
            if (table_->logic().busy())
                closingTables_.push_back(table_);
            else
                delete table_.data();
        }
        table_ = new frmStrevix;
        table_->Form_Load();
        if (!tableWindow())
            return;
    }
    frmStrevix* w = table_;
    w->showNormal();
    w->raise();
    w->activateWindow();
    if (table_)
        table_->Form_Activate();
}

void StrevixMService::unloadForm(int windowNumber)
{
    if (windowNumber == StrevixMLogic::kWindowNumber) {
        if (window())
            window_->close();
        return;
    }
    if (windowNumber == StrevixTableLogic::kWindowNumber) {
        if (tableWindow())
            table_->close();
        return;
    }
    // The other windows as before: the service installed earlier, or the default.
    FormServices::setInstance(previousForms_);
    FormServices::instance().unloadForm(windowNumber);
    FormServices::setInstance(this);
}

}  // namespace vz
