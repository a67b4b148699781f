#include "flowmeter/StrevixMService.h"

#include "flowmeter/frmStrevix.h"
#include "flowmeter/frmStrevixM.h"
#include "platform/windows/HeldWindow.h"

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
    // A closed window goes now unless one of its handlers still waits (it was closed while in
    // use, or its close waits for the line); such a window is left to finish and goes with the
    // service.
    const QPointer<frmStrevixM> old = window_;
    if (HeldOrNew(window_, [] { return new frmStrevixM; })) {
        if (old) {
            if (old->logic().busy() || !old->isUnloaded())
                closing_.push_back(old);
            else
                delete old.data();
        }
        window_->Form_Load();
        if (!window())
            return;
    }
    Present(window_);
    if (window_)
        window_->Form_Activate();
}

frmStrevix* StrevixMService::tableWindow() const
{
    return table_ && !table_->isUnloaded() ? table_.data() : nullptr;
}

void StrevixMService::showStrevix()
{
    // A closed window goes now unless a transfer of it, or its close, still waits; such a window
    // ends after the exchange in flight and goes with the service.
    const QPointer<frmStrevix> old = table_;
    if (HeldOrNew(table_, [] { return new frmStrevix; })) {
        if (old) {
            if (old->logic().busy() || !old->isUnloaded())
                closingTables_.push_back(old);
            else
                delete old.data();
        }
        table_->Form_Load();
        if (!tableWindow())
            return;
    }
    Present(table_);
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
