#pragma once

// The Output Adjustment window (window number 1): twenty rows of menu 1 in three columns at the
// places its logic gives, "Read All Parameters", and on the switches "Reset LOG" and
// "CalMounting". "Write All Parameters" stays hidden. Its logic lives in OutputAdjust (no
// widgets); this class gives it the widgets, the row locks, places and fonts, the window-wide
// key filter and the events.

#include "screens/quickstart_output/QuickScreenWindow.h"
#include "screens/quickstart_output/OutputAdjust.h"

#include <array>
#include <memory>
#include <vector>

class QCheckBox;
class QPushButton;

namespace vz {

class frmOutputAdjust : public QuickScreenWindow, private OutputAdjustView {
    Q_OBJECT
public:
    explicit frmOutputAdjust(QWidget* parent = nullptr);
    ~frmOutputAdjust() override;

    void loadParameters(int32_t lModelNo) override;
    void cmdFunction_Click(int index) override;
    void cboParameter_DblClick(int index);
    // Writes the row when it was changed; true when the entry was refused.
    bool cboParameter_Validate(int index);
    void setRlySPPty(int iRelayModeIndex, int iParaIndex) { logic_->setRlySPPty(iRelayModeIndex, iParaIndex); }

    OutputAdjust& logic() { return *logic_; }
    QPushButton* resetLogButton() const { return resetLog_; }
    QPushButton* calMountingButton() const { return calMounting_; }
    // The flow transmitter's logged-data opener: "Temp Log Data", "Flow Log Data", "Total Log
    // Data", "Start Log Data" (chkTempLogData .. chkStartLogData) and "View Logged Data".
    QCheckBox* logDataBox(int i) const { return logData_[size_t(i)]; }
    QPushButton* viewLoggedDataButton() const { return viewLoggedData_; }
    // Passes the four boxes to the logged-data window's setters and shows it, without waiting.
    void cmdViewLoggedData_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void rowKeyFilter(int row, int16_t& KeyAscii) override;
    bool rowTakesEntry(int row, const QString& text) const override;
    void rowEdited(int row) override;
    bool rowLeft(int row) override;
    void rowReRead(int row) override;
    void runActivation() override;
    void closeEvent(QCloseEvent* event) override;

private:
    // ---- OutputAdjustView
    void setRowLocked(int row, bool locked) override;
    void lockRowByLevel(int row, const std::function<bool(int level)>& unlockedAt) override;
    bool rowLocked(int row) const override;
    void setRowFontSize(int row, int points) override;
    void setRowTextColour(int row, uint32_t colour) override;
    void setWindowCaption(const QString& caption) override;
    void setSwitchButtonsVisible(bool visible) override;
    void setSwitchButtonsEnabled(bool enabled) override;
    void setLoggedDataControlsVisible(bool visible) override;
    void setWidths(int windowTw, int readButtonTw) override;
    void placesChanged() override;
    void focusReadButton() override;
    void focusRow(int row) override;

    std::unique_ptr<OutputAdjust> logic_;
    QPushButton* resetLog_ = nullptr;
    QPushButton* calMounting_ = nullptr;
    std::array<QCheckBox*, 4> logData_{};
    QPushButton* viewLoggedData_ = nullptr;
};

}  // namespace vz
