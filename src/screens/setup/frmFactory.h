#pragma once

// The Factory screen (menu 4, "Factory Menu"): the factory calibration and service rows of the
// connected unit, patched per model and firmware on every build, read in register blocks and
// row by row, the bit-word rows that open the bit-switch editor, and the reset and calibration
// panel (unit reset, sensor reset, Reset LOG or the cable calibration, temperature trim).

#include "screens/setup/SetupLogic.h"
#include "screens/setup/SetupScreenFrame.h"

#include <array>
#include <functional>

class QGroupBox;
class QPushButton;

namespace vz {

class BitSwitchEditor;

class frmFactory : public SetupScreenFrame {
    Q_OBJECT
public:
    static constexpr int kRows = kFactoryRows;

    explicit frmFactory(QWidget* parent = nullptr);
    ~frmFactory() override;

    // Builds the rows for a model (the saved-settings window calls it by name too).
    void loadParameters(int32_t lModelNo) override;
    // Read All (0) and Write All (1). Also runs while a panel action holds the buttons, so
    // that the resets and Reset LOG can read the screen again.
    void cmdFunction_Click(int index) override;
    // The reset and calibration panel's buttons.
    void cmdResetFunction_Click(int index);
    // A click on a row's label: a "DistStep1" row becomes editable above access level 0.
    void labParameter_Click(int index);
    // A new unit: shown rows 1 to 13 go to the "not read" colour and show 0.
    void idChangeRefresh();

    // What the bit-switch editor reads of its parent.
    int32_t getAdvFilter() const { return advFilter_; }
    int16_t getAdvFilterIndex() const { return advFilterIndex_; }
    bool getIsModeCntrl() const { return isModeCntrl_; }

    int sensorNoRow() const { return sensorNoRow_; }
    bool rowLocked(int row) const;
    QPushButton* resetButton(int index) const;
    QGroupBox* resetFrame() const { return frame1_; }

    // Runs an opened editor instead of showing it modally (tests drive the editor with it).
    std::function<void(BitSwitchEditor&)> editorRunner;

protected:
    void readAllRows() override;
    void writeAllRows() override;
    void readRows() override;
    void onActivate() override;
    bool handleSpecialRow(int index) override;
    void rowWritten(int row) override;
    void afterDoubleClickRead(int index, bool readOk) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void EnableFunctionButtons(bool blEnabled);
    void applyPanel(const ResetPanelLayout& layout);
    void placeRow(int row, int topTw);
    void placeRowsAtHome();
    void showNotApplicable(int row);
    void resetLog();

    std::array<QPushButton*, 4> resetButtons_{};
    QGroupBox* frame1_ = nullptr;
    int sensorNoRow_ = 15;
    int32_t advFilter_ = 0;
    int16_t advFilterIndex_ = 0;
    bool isModeCntrl_ = false;
    bool actionRunning_ = false;
};

}  // namespace vz
