#pragma once

// What the set-up screens ask of the main window and of windows built later: one interface
// with a default that answers from the shell state and does nothing visible where the window
// concerned does not exist yet (docs/standins.md). The main window installs its own.

#include <QString>

#include <cstdint>

namespace vz {

class SetupShellHooks {
public:
    virtual ~SetupShellHooks();

    // The main window's identification (readAmpModel): -1 failure, 0 or 1 identified.
    virtual int16_t readAmpModel(int32_t deviceId);
    virtual void setMainTitle(bool /*blShowModel*/, int32_t /*lModelNo*/) {}
    virtual void setComponentVisibleStatus() {}
    virtual void afterSetAccessPriority() {}
    // The "Factory", "Tracking" and "TxSetup" entries of the set-up button's menu.
    virtual void setSetupEntriesEnabled(bool /*enabled*/) {}
    // The main window as a whole (disabled during the Info screen's Read All).
    virtual void setMainEnabled(bool /*enabled*/) {}
    // The device-ID list: its text, and a new text after the unit's ID was changed.
    virtual QString deviceIdText() const;
    virtual void setDeviceIdText(const QString& /*text*/) {}
    // The main window's sensor selection of a dual-sensor unit, light green.
    virtual void setSensorNo(int32_t /*sensorNo*/) {}
    // Closing the Quick Start variant of the other family.
    virtual void unloadQuickStart();
    virtual void unloadCorvSetup();
    // The Quick Start screen: re-read a row (cboParameter_DblClick), or show a text in a row.
    virtual void quickStartReRead(int row);
    virtual void setQuickStartRowText(int row, const QString& text);

    static SetupShellHooks& instance();
    // Installs hooks (not owned; nullptr puts the default back); returns the previous ones.
    static SetupShellHooks* setInstance(SetupShellHooks* hooks);
};

}  // namespace vz
