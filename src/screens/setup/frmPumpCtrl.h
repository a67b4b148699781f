#pragma once

// The Pump Control screen (menu 12): pump rows 0 to 17, the block of registers 8 to 11, and the
// bit words of row 7 (advanced controls) and row 10 (direction flags) with their editors.

#include "screens/setup/SetupScreenFrame.h"

#include <functional>

namespace vz {

class BitSwitchEditor;

class frmPumpCtrl : public SetupScreenFrame {
    Q_OBJECT
public:
    static constexpr int kRows = 18;
    static constexpr int kAdvCtrlsRow = 7;
    static constexpr int kDirFlagsRow = 10;

    explicit frmPumpCtrl(QWidget* parent = nullptr);
    ~frmPumpCtrl() override;

    void loadParameters(int32_t lModelNo) override;

    // Runs an opened editor instead of showing it modally (tests drive the editor with it).
    std::function<void(BitSwitchEditor&)> editorRunner;

protected:
    void readRows() override;
    void onActivate() override;
    void afterDoubleClickRead(int index, bool readOk) override;

private:
    void openEditor(int row);
};

}  // namespace vz
