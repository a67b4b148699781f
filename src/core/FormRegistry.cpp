/*
 * Finds the window that serves a menu number and model code through one program-wide table.
 * FormIdByIndex turns the two numbers into an id, and the table gives the pointer the window
 * registered under that id, or null. The table doesn't own the windows, so each slot must be
 * cleared before its window is gone.
 */
#include "core/FormRegistry.h"

namespace vz {

FormObject::~FormObject()
{
    // A window that goes away without unregistering must not stay reachable.
    FormRegistry& registry = FormRegistry::instance();
    // A window doesn't know its own id, so every id is tried; only slots still holding this
    // pointer are cleared.
    for (int i = 0; i < kFormIdCount; ++i)
        registry.unregisterForm(static_cast<FormId>(i), this);
}

std::optional<FormId> FormIdByIndex(int16_t menuNo, int32_t modelCode)
{
    switch (menuNo) {
    case 0:
        // Only menu 0 looks at the model: 23 gives CorvSetup, 27 falls through to QuickStart.
        if (modelCode == 5)
            return FormId::QuickSVellLink;
        if (modelCode >= 20 && modelCode <= 26)
            return FormId::CorvSetup;
        return FormId::QuickStart;
    case 1: return FormId::OutputAdjust;
    case 2: return FormId::TxSetup;
    case 3: return FormId::Track;
    case 4: return FormId::Factory;
    case 10: return FormId::Info;
    default: return std::nullopt;
    }
}

void FormRegistry::registerForm(FormId id, FormObject* form)
{
    forms_[static_cast<size_t>(id)] = form;
}

void FormRegistry::unregisterForm(FormId id, const FormObject* form)
{
    FormObject*& slot = forms_[static_cast<size_t>(id)];
    if (slot == form)
        slot = nullptr;
}

FormObject* FormRegistry::form(FormId id) const
{
    return forms_[static_cast<size_t>(id)];
}

FormRegistry& FormRegistry::instance()
{
    static FormRegistry registry;
    return registry;
}

void FormRegistry::reset()
{
    instance() = FormRegistry{};
}

FormObject* GetFormByIndex(int16_t menuNo, int32_t modelCode)
{
    const std::optional<FormId> id = FormIdByIndex(menuNo, modelCode);
    return id ? FormRegistry::instance().form(*id) : nullptr;
}

} // namespace vz
