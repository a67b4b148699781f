#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace vz {

// A window that logic may reach by its menu number. The set-up screens derive
// from it (through their parameter-screen interface) and register themselves
// while they are loaded; logic casts to the interface it needs.
class FormObject {
public:
    virtual ~FormObject();
};

// The set-up windows that serve a menu number.
enum class FormId {
    QuickStart,      // frmQuickStart
    CorvSetup,       // frmCorvSetup, the switch set-up window
    QuickSVellLink,  // frmQuickSVellLink, the link-modem set-up window
    OutputAdjust,    // frmOutputAdjust
    TxSetup,         // frmTxSetup
    Track,           // frmTrack
    Factory,         // frmFactory
    Info,            // frmInfo
};
inline constexpr int kFormIdCount = 8;

// Which window serves a menu number for a model code; nothing for a menu
// without a set-up window.
std::optional<FormId> FormIdByIndex(int16_t menuNo, int32_t modelCode);

// The loaded set-up windows. A window registers itself when it loads and
// unregisters when it unloads; one instance for the program, reset by tests.
class FormRegistry {
public:
    void registerForm(FormId id, FormObject* form);
    // Forgets the window only when it is still the one registered under id.
    void unregisterForm(FormId id, const FormObject* form);
    FormObject* form(FormId id) const;

    static FormRegistry& instance();
    static void reset();

private:
    std::array<FormObject*, kFormIdCount> forms_{};
};

// The loaded window that serves a menu number for a model code; nullptr when
// the menu has no set-up window or that window is not loaded.
FormObject* GetFormByIndex(int16_t menuNo, int32_t modelCode);

} // namespace vz
