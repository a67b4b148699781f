#pragma once

// Closes the logged-data window for the main window (unloadForm(48)) and destroys it at the end
// of the run. The program creates one; it installs itself and puts the service before it back
// when it goes.

#include "core/Neighbours.h"

namespace vz {

class LoggedDataService final : public FormServices {
public:
    LoggedDataService();
    ~LoggedDataService() override;
    LoggedDataService(const LoggedDataService&) = delete;
    LoggedDataService& operator=(const LoggedDataService&) = delete;

    void unloadForm(int windowNumber) override;

private:
    FormServices* previous_ = nullptr;
};

}  // namespace vz
