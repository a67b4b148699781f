#pragma once

// The Quick Start window (window number 0): the rows of menu 0 in two columns, "Read All
// Parameters" and the hidden "Write All Parameters", "Amp Reset" by model and access level.
// Its logic lives in QuickStart (no widgets); this class gives it the widgets, the row locks,
// the places of the rows, the window-wide key filter and the events.

#include "screens/quickstart_output/QuickScreenWindow.h"
#include "screens/quickstart_output/QuickStart.h"

#include <vector>

class QPushButton;

namespace vz {

class frmQuickStart : public QuickScreenWindow, private QuickStartView {
    Q_OBJECT
public:
    explicit frmQuickStart(QWidget* parent = nullptr);
    ~frmQuickStart() override;

    void loadParameters(int32_t lModelNo) override;
    // Every row's list emptied, then the rows built for the unit as at opening.
    void applyRowDefinition(int32_t lModelNo) override;
    void rowsShownAgain() override;
    void rowsRestored() override;
    int32_t registerValueOfRow(int row, int32_t tableValue) override;
    // Read All also while the amplifier reset offers to read this window again.
    void cmdFunction_Click(int index) override;
    void cboParameter_DblClick(int index);
    void cboParameter_Validate(int index);
    void setVolumeMode(int16_t mode) { logic_->setVolumeMode(mode); }

    QuickStart& logic() { return *logic_; }
    QPushButton* ampResetButton() const { return ampReset_; }
    // Row 2 showing "PumpControl" double-clicked: the main window goes to the top of the screen,
    // this window right below it, and the Pump Control screen opens below both and reads.
    void openPumpControl();

protected:
    void readAllRows() override;
    void writeAllRows() override;
    void rowKeyFilter(int row, int16_t& KeyAscii) override;
    void rowEdited(int row) override;
    bool rowLeft(int row) override;
    void rowReRead(int row) override;
    void runActivation() override;
    void closeEvent(QCloseEvent* event) override;

private:
    // ---- QuickStartView
    void setRowLocked(int row, bool locked) override;
    bool rowLocked(int row) const override;
    void setRowToolTip(int row, const QString& tip) override;
    void setWindowCaption(const QString& caption) override;
    void setAmpResetVisible(bool visible) override;
    void setAmpResetEnabled(bool enabled) override;
    void placesChanged() override;

    std::unique_ptr<QuickStart> logic_;
    QPushButton* ampReset_ = nullptr;
};

}  // namespace vz
