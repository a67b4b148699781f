#pragma once

// The Tracking screen (menu 3; "TDR Setup" on the guided-wave radar): the echo-tracking rows
// of the model, read in blocks by model and map with version-gated single rows, the
// sensor-number row of a dual-sensor unit, and the bit-word rows ("Mode Cntrl", "AdvFilter")
// that open the bit-switch editor.

#include "screens/setup/SetupLogic.h"
#include "screens/setup/SetupScreenFrame.h"

#include <functional>

class QPushButton;

namespace vz {

class BitSwitchEditor;

class frmTrack : public SetupScreenFrame {
    Q_OBJECT
public:
    static constexpr int kRows = 35;

    explicit frmTrack(QWidget* parent = nullptr);
    ~frmTrack() override;

    void loadParameters(int32_t lModelNo) override;

    // What the bit-switch editor reads of its parent.
    int32_t getAdvFilter() const { return advFilter_; }
    int16_t getAdvFilterIndex() const { return advFilterIndex_; }
    bool getIsModeCntrl() const { return isModeCntrl_; }
    const TrackRoles& roles() const { return roles_; }

    // "Map Echo" (guided-wave radar only): the unit takes an echo map; row 10 is read again
    // when the unit reports it done.
    void cmdMapFunctions_Click();
    QPushButton* cmdMapFunctions() const { return map_; }

    // Runs an opened editor instead of showing it modally (tests drive the editor with it).
    std::function<void(BitSwitchEditor&)> editorRunner;

protected:
    void readRows() override;
    void onActivate() override;
    bool handleSpecialRow(int index) override;
    void rowWritten(int row) override;
    void afterDoubleClickRead(int index, bool readOk) override;

private:
    TrackRoles roles_;
    int32_t advFilter_ = 0;
    int16_t advFilterIndex_ = 0;
    bool isModeCntrl_ = false;
    QPushButton* map_ = nullptr;
};

}  // namespace vz
