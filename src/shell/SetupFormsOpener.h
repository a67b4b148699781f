#pragma once

// OpenSetupForms: before a capture of the current settings, every set-up window of the
// connected model is opened in a fixed order and, with blReadData, read from the unit; rows that
// fail are read once more, and rows that still fail lead to a Yes (retry) / No (go on) /
// Cancel (close the windows, give up) question. The main window's logic owns one and installs it
// as the SetupFormsLoader; the windows are reached through SetupFormWindows.

#include "shell/LaterServices.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace vz {

class ProgressBarView;
class ParameterScreen;
enum class FormId;

class SetupFormsOpener final : public SetupFormsLoader {
public:
    // progress: the main window's progress bar.
    explicit SetupFormsOpener(ProgressBarView& progress);
    ~SetupFormsOpener() override;

    bool OpenSetupForms(bool blReadData) override;

    // The window a slot's number opens for a model and access level; nothing when none.
    static std::optional<FormId> WindowOfSlot(int menuNo, int32_t modelCode, uint8_t accessLevel);
    // The last row checked on that window.
    static int LastCheckedRow(FormId id);
    // The retry question.
    static QString RetryQuestion();

private:
    void closeOpenSetupWindows();
    void closeAfterCancel();
    void readWindow(FormId id, ParameterScreen& screen);
    void repairRows(FormId id, int menuNo, ParameterScreen& screen, bool retryPass);
    bool hasFailedRows(FormId id, ParameterScreen& screen) const;
    void readSwitchProbeRow(ParameterScreen& screen);

    ProgressBarView& view_;
    SetupFormsLoader* previous_ = nullptr;
};

} // namespace vz
