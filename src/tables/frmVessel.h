#pragma once

// The vessel window "Volume" (window 50): a vessel's shape and dimensions, the 32-point
// level-to-volume table computed from them, shown as a grid that can be edited cell by cell and
// as a curve, and the volume unit, density and full-scale value. The rules live in the
// widget-free parts of this folder (VesselTable, VolumeUnits, VesselEntry, VesselRecords); this
// class holds the controls, places them in twips and runs the rules on their events.

#include "tables/TableWindow.h"

#include <QPointer>

#include <array>

namespace vz::tables {

class frmVessel final : public TableWindow {
public:
    static constexpr int kWindowNumber = 50;

    explicit frmVessel(QWidget* parent = nullptr);
    ~frmVessel() override;

    void Form_Activate() override;

    QGroupBox* frame(int i) const;  // 0 required, 1 optional, 2 calculation
    // Times the curve was drawn since the window loaded.
    int curveDraws() const { return curveDraws_; }
    // The engineering register panel.
    QPushButton* cmdTest(int i) const { return cmdTest_[std::size_t(i)]; }
    QLineEdit* txtTest() const { return txtTest_; }
    // The curve view opened last by a double-click on the curve; nullptr when none is open.
    QWidget* curveView() const { return curveView_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    void Form_Load() override;

    // Shapes, buttons and slots
    void togVessel_MouseUp(int16_t index) override;
    void cmdFunction_Click(int index) override;
    void calculate();
    void enableButtons();
    void applyShapeSlots();
    void setSlotCaptions();
    bool ReadLevelSpan();
    void selectUnitAtOpening();

    // Parameter and calculation boxes
    void txtParameter_Validate(int index) override;
    void cboMeasure_Validate(int index) override;
    void cmdTest_Click(int index);
    void showCurveView();

    // ---- The window's own rules
    QString saveShapeRecord() override;
    SlotEntryResult enterSlot(int index, double newMm, const RegisterWriter& write) override;
    void shapeSlotTaken() override;
    void applyUnit(int index, bool rescale) override;
    QStringList gridHeadings() const override;
    bool cellRefused(int row, int column) const override;
    void arrangePanelsFor(int16_t index) override;
    std::array<bool, 7> usedSlots() const override;
    void takeSavedShape(int16_t savedVesselId) override;

    int16_t SavedVesselID_ = 0;
    int32_t RetryWait_ = 100;
    QPointer<QWidget> curveView_;
    QPointer<QWidget> assistant_;

    std::array<QPushButton*, 2> cmdTest_{};
    QLabel* lblTest_ = nullptr;
    QLineEdit* txtTest_ = nullptr;
};

}  // namespace vz::tables
