#pragma once

// The factory's identity functions of the main window without widgets: "Fix Error" (model code
// 8), "Initialise Sonar" (1) and "Initialise Gantorel" (7) on register 5 of the current device,
// "Ini Serial No." (vendor function 200 to register 2 of unit 1), "Change Type" (a message
// only) and "Change Liquid Model" (the model-change file sent by ChangeModelFromFile). The
// window offers them with the service switch at access level 8.
//
// Two service passwords guard them: one for "Fix Error", one that reveals the serial-number box
// with "Change Type" and "Change Liquid Model". They are built in as salted hashes (the entry
// form of shell/AccessPasswords.h); the system-wide access table that an administrator owns may
// replace them (keys "ServiceFixError" and "ServiceIdentity" of its section "AccessPasswords").
// A typed password is compared with its entry only; it is never shown, stored or logged.
//
// Identity writes ask first, naming the unit and the value.

#include "shell/AccessPasswords.h"

#include <QString>

#include <cstdint>

namespace vz {
class SettingsStore;
}

namespace vz::service {

inline constexpr uint8_t kFnSerialNoWrite = 200;
inline constexpr int32_t kSerialNoRegister = 2;
inline constexpr int32_t kSerialNoUnit = 1;
inline constexpr int32_t kModelFlowTransmitter = 8;
inline constexpr int32_t kModelGantorel = 7;
inline constexpr int32_t kModelSonar = 1;
// The model-change file's name, in the folder of the setting "LiquidModelFolder".
inline constexpr const char* kLiquidModelFileName = "Liquid4Delquin";

enum class ServicePassword { FixError, Identity };

// The key of a service password in the system-wide access table.
QString ServicePasswordKey(ServicePassword which);
// Its entry: the table's when it names one, else the built-in one.
QString ServicePasswordEntry(ServicePassword which, const AccessEntries& systemEntries);

// Settings of section "Properties": the folder of the model-change file ("LiquidModelFolder",
// the user's data folder when not set) and the two serial numbers that "Change Type" names
// ("ServiceSerialNo1", "ServiceSerialNo2", empty when not set).
struct IdentitySettings {
    QString liquidModelFolder;
    QString allowedSerialNo1;
    QString allowedSerialNo2;
    QString liquidModelPath() const;
};
IdentitySettings ReadIdentitySettings(const SettingsStore& settings);

// The identity controls of the main window.
class IdentityView {
public:
    virtual ~IdentityView();
    virtual QString passwordText() const = 0;  // txtPassword
    virtual QString serialNoText() const = 0;  // txtSerialNo
    virtual QString modelNoText() const = 0;   // txtModelNo
    // lblSerialNo, txtSerialNo, cmdChangeType and cmdFlashLiquid.
    virtual void setIdentityControlsVisible(bool visible) = 0;
    // cmdChangeType and cmdFlashLiquid.
    virtual void setChangeButtonsEnabled(bool enabled) = 0;
};

class IdentityFunctions {
public:
    IdentityFunctions(IdentityView& view, IdentitySettings settings, AccessEntries systemEntries = {});

    // A key in the password box: panel 1 is cleared (the box itself moves on at Enter).
    void txtPassword_KeyPress();
    // Leaving the password box: the identity password reveals the serial-number controls.
    void txtPassword_Validate();
    void cmdFixError_Click();
    void cmdChangeType_Click();
    void cmdFlashLiquid_Click();
    void cmdWrModelNo_Click();
    void mnuFileInitialiseSonar_Click();
    void mnuFileInitialiseGantorel_Click();

private:
    bool passwordIs(ServicePassword which) const;
    void initialiseModel(int32_t model, const QString& name);
    // The serial number the Info screen read last, as a 32-bit integer; false (with panel 1
    // saying why) when there is none or it does not fit.
    bool detectedSerialNo(int32_t* serial) const;

    IdentityView& view_;
    IdentitySettings settings_;
    AccessEntries systemEntries_;
};

}  // namespace vz::service
