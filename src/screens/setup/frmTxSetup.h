#pragma once

// The Transducer Set-up screen (menu 2; "Advanced Setup Menu", "Sensor Setup Menu" or
// "Transducer Setup Menu" by model): the transducer, sensor and probe rows of the model, read
// in one block by model and map (model 26 in its own blocks), the radar's percentage rows and
// temperature trim, the sensor-number row of a dual-sensor unit, the amplifier and sensor
// resets, the radar's cal mounting and digitising, and echo mapping.

#include "platform/system/Waiter.h"
#include "screens/setup/SetupLogic.h"
#include "screens/setup/SetupScreenFrame.h"

class QGridLayout;
class QPushButton;

namespace vz {

class frmTxSetup : public SetupScreenFrame {
    Q_OBJECT
public:
    static constexpr int kRows = kTxSetupRows;

    explicit frmTxSetup(QWidget* parent = nullptr);
    ~frmTxSetup() override;

    // Read All and Write All. Outside callers (toolbar, resets, sensor-number change) always get
    // a Read All, also while the screen's own buttons are disabled by a reset or cal mounting;
    // only a running Read All or Write All turns them away.
    void cmdFunction_Click(int index) override;
    // Read All keeps the rows as they are (cal mounting leaves rows 0 and 1 editable).
    void loadParameters(int32_t lModelNo) override;
    // Patches window 2 of the current table for the model and builds the rows.
    void loadMoreParameters(int32_t lModelNo);
    // The rows' registers as the unit's model, version and sensors give them, and the sensor
    // number's list: what loadMoreParameters builds on, applied again after an identification.
    void applyRowDefinition(int32_t lModelNo) override;
    // "THRESHOLD 2" reads "EchoSize(V):" on model 0 from 5.78 (TxRowCaption).
    QString rowCaption(const QString& label, const QString& suffix) const override;
    // The rows, caption, buttons and size for the unit's identity.
    void applyLayout();

    // Leaving a changed row and the one-row re-read; on a radar unit rows 0 and 1 act also
    // while the buttons are disabled (cal mounting).
    void cboParameter_Validate(int index);
    void cboParameter_DblClick(int index);

    // The buttons.
    void cmdAmpReset_Click();
    void cmdSensorReset_Click();
    void cmdCalMount_Click();
    void cmdTDRDigitizing_Click();
    void cmdMapFunctions_Click();

    // The mapping-progress timer and its tick (no button starts it).
    ClockTimer& mapTimer() { return mapTimer_; }
    void mapTimer_Timer();

    QPushButton* cmdAmpReset() const { return ampReset_; }
    QPushButton* cmdSensorReset() const { return sensorReset_; }
    QPushButton* cmdCalMount() const { return calMount_; }
    QPushButton* cmdTDRDigitizing() const { return digitize_; }
    QPushButton* cmdMapFunctions() const { return map_; }
    QString calMountTag() const { return calMountTag_; }
    int iVisibleRows() const { return iVisibleRows_; }
    int iTempTrimRow() const { return iTempTrimRow_; }

protected:
    void onActivate() override;
    void readAllRows() override;
    void writeAllRows() override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void patchRows(int32_t lModelNo);
    void setButtonsEnabled(bool flag);
    void rowChanged(int row);
    void wireRowChanges();
    void readRows();
    void blockReadModel26();
    // Rows 2 to 10 of a radar unit from the reply of its block; false when a row's register
    // lies outside the block.
    bool decodeTdrRows();
    bool isPercentRow(int row) const;
    bool isSensorNoRow(int row) const;
    bool actsWhileDisabled(int row) const;
    void validateRow(int row);
    void pausedNote(int row);
    void endCalMounting();
    void layoutButtons(const TxSetupLayout& layout);
    void resetProgressDisplay();

    QPushButton* ampReset_ = nullptr;
    QPushButton* sensorReset_ = nullptr;
    QPushButton* calMount_ = nullptr;
    QPushButton* digitize_ = nullptr;
    QPushButton* map_ = nullptr;
    QGridLayout* buttonGrid_ = nullptr;
    ClockTimer mapTimer_;

    int iTempTrimRow_ = 6;
    int iPercentRow1_ = 0;
    int iPercentRow2_ = 0;
    int iVisibleRows_ = 0;
    QString calMountTag_;
    bool operating_ = false;  // Read All or Write All running
    bool validating_ = false;
};

}  // namespace vz
