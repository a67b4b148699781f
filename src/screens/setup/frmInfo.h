#pragma once

// The Info screen (window 10): identifies the unit again, reads the amplifier and sensor
// identity blocks, decodes the type word, checks the transducer against the amplifier,
// advises on old switch firmware, restarts the amplifier or the sensor and changes the
// editable identity rows (serial number, device ID, transducer ID).

#include "core/UnitUndo.h"
#include "screens/setup/SetupScreenFrame.h"

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vz {

class frmInfo : public SetupScreenFrame {
    Q_OBJECT
public:
    static constexpr int kRows = 13;

    explicit frmInfo(QWidget* parent = nullptr);
    ~frmInfo() override;

    // 0: identification (when due) and the full read.
    void cmdFunction_Click(int index) override;
    void blockReadInfo(bool blRdAmp);
    void loadParameters(int32_t lModelNo) override;
    // True: the caller has just identified the unit, so the next read does not identify it
    // again but applies that model to the main window as its own identification would.
    void setModelRdFlag(bool blFlag) { identifiedByCaller_ = blFlag; }
    // The restart buttons (0 amplifier or unit, 1 sensor or probe).
    void cmdAdvFunctions_Click(int index);

    QPushButton* cmdAdvFunctions(int index) const;
    QGroupBox* frmAdvance() const { return frmAdvance_; }
    QPlainTextEdit* txtType() const { return txtType_; }
    QLabel* labType() const { return labType_; }
    // The type box as a restore of saved settings fills it: shown, light yellow.
    void showRestoredType(const QString& text);

protected:
    void readRows() override;
    void rowChange(int index) override;
    void onActivate() override;
    // Row 8 shows the transducer that is not selected, which only the block read of the
    // second transducer reaches; a single read would show the selected one's value there.
    bool doubleClickReads(int index) const override { return index != 8; }
    // The Info rows are the unit's identity, read by the Info screen's own read (its transducer
    // rows stay empty for a transducer that does not match): a save does not read them apart.
    bool readRowBeforeSaving(int /*index*/) override { return false; }
    void afterDoubleClickRead(int, bool) override {}

private:
    void setTypeVisible(bool visible);
    void setAdvEnabled(bool enabled);
    void queryLinkModem();
    void firmwareAdvice();
    void readAmpBlock(const struct InfoBlockPlan& plan, int32_t model, bool old);
    void showTdrKind(int32_t typeValue);
    void readSensorBlock(const struct InfoBlockPlan& plan, int32_t model, bool old);
    void readSecondTransducer(const struct InfoBlockPlan& plan);
    // A changed row's write (rowChange).
    bool refusedDeviceId(int index);
    bool pauseForTransducerId(int index, bool old, int32_t unit, int32_t& sensor);
    bool writeFollowingTheUnit(int index, bool old);
    bool finishTransducerId(int index, bool old, int32_t unit, int32_t sensor);
    void afterRowWritten(int index, bool old);
    void unpauseAfterFailure(int index);
    void failEnd(int index);
    void applyIdentifiedModel();

    QLabel* labType_ = nullptr;
    QPlainTextEdit* txtType_ = nullptr;
    QGroupBox* frmAdvance_ = nullptr;
    QPushButton* restart_[2] = {nullptr, nullptr};
    bool identifiedByCaller_ = false;
    // The run a way out owes the unit while the transducer ID is written with it paused.
    RegisteredUndo pauseOwed_;
};

}  // namespace vz
