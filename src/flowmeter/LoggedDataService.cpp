/*
 * Handles closing of the logged-data window itself and passes other window numbers to the service
 * installed before it.
 */
#include "flowmeter/LoggedDataService.h"

#include "core/ShellState.h"
#include "flowmeter/frmStrevixLoggedData.h"

namespace vz {

LoggedDataService::LoggedDataService()
    : previous_(FormServices::setInstance(this))
{
}

LoggedDataService::~LoggedDataService()
{
    frmStrevixLoggedData::destroyWindow();
    FormServices::setInstance(previous_);
}

void LoggedDataService::unloadForm(int windowNumber)
{
    if (windowNumber == kLoggedDataWindow) {
        frmStrevixLoggedData::unloadWindow();
        shell().gFormOpen[size_t(kLoggedDataWindow)] = 0;
        return;
    }
    // The earlier service must be the installed one during this call, or instance() would lead
    // back here without end.
    FormServices::setInstance(previous_);
    FormServices::instance().unloadForm(windowNumber);
    FormServices::setInstance(this);
}

}  // namespace vz
