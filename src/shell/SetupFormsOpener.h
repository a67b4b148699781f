#pragma once

// OpenSetupForms: before a capture of the current settings, every set-up window of the
// connected model is opened in a fixed order and, with blReadData, read from the unit; rows that
// fail are read once more, and rows that still fail lead to a Yes (retry) / No (go on) /
// Cancel (close the windows, give up) question. A Transducer Set-up, Tracking or Factory window
// the user has open with what it read is kept as it is and not read again; every other window is
// closed and shown again, which shows its rows not read, and read. The main window's logic owns
// one and installs it as the SetupFormsLoader; the windows are reached through SetupFormWindows.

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
    // Whether a Transducer Set-up, Tracking or Factory window shows what it read: the rows its
    // Read All leaves light green are so, and no row holds a change of the user's. Such a window
    // is not read again; a window shown after its unload shows its rows not read, so it is.
    static bool ShowsWhatItRead(FormId id, ParameterScreen& screen);

private:
    // Whether the window id is open on the screen and shows what it read.
    static bool keptAsRead(FormId id);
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
