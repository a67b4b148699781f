#pragma once

// The vessel window "Volume" (window 50): a vessel's shape and dimensions, the 32-point
// level-to-volume table computed from them, shown as a grid that can be edited cell by cell and
// as a curve, and the volume unit, density and full-scale value. The rules live in the
// widget-free parts of this folder (VesselTable, VolumeUnits, VesselEntry, VesselRecords); this
// class holds the controls, places them in twips and runs the rules on their events.

#include "tables/TableGrid.h"
#include "tables/TableTransfer.h"
#include "tables/VesselEntry.h"
#include "tables/VesselRecords.h"
#include "tables/VesselTable.h"

#include <QPointer>
#include <QWidget>

#include <array>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vz::tables {

class frmVessel final : public QWidget, private TableTransferWindow {
public:
    static constexpr int kWindowNumber = 50;

    explicit frmVessel(QWidget* parent = nullptr);
    ~frmVessel() override;

    // Activation as the window system reports it; also run by the service after showing it.
    void Form_Activate();
    void Form_Deactivate();
    bool isUnloaded() const { return unloaded_; }

    // The main window was clicked while this window is open: the window's Tag becomes "Clicked",
    // after which a unit change only relabels the boxes.
    void markClicked() { tag_ = QStringLiteral("Clicked"); }
    QString tag() const { return tag_; }

    // A copy of the table, point first (the curve view's getPoints).
    LinTable getPoints() const { return s_.table; }
    const VesselState& state() const { return s_; }

    // ---- Controls, for the service and tests
    QToolButton* togVessel(int16_t id) const;
    QLineEdit* txtParameter(int i) const { return txtParameter_[std::size_t(i)]; }
    QLabel* labParameter(int i) const { return labParameter_[std::size_t(i)]; }
    QCheckBox* chkEnabled() const { return chkEnabled_; }
    QComboBox* cboMeasure(int i) const { return cboMeasure_[std::size_t(i)]; }
    QLabel* labMeasure(int i) const { return labMeasure_[std::size_t(i)]; }
    QPushButton* cmdFunction(int i) const { return cmdFunction_[std::size_t(i)]; }
    QTableWidget* grid() const { return grid_; }
    QLineEdit* txtEditPara() const { return grid_->editor(); }
    VolumeCurveBox* picCal() const { return pictures_.picCal; }
    QLabel* picShape() const { return pictures_.picShape; }
    QLabel* labPic(int i) const { return pictures_.labPic[std::size_t(i)]; }
    QGroupBox* frame(int i) const;  // 0 required, 1 optional, 2 calculation
    // Text of grid cell (row 0 to 32, column 0 to 3); row 0 holds the headings.
    QString cellText(int row, int column) const { return grid_->cellText(row, column); }
    bool rowHidden(int row) const { return grid_->rowHidden(row); }
    // The cell editor is shown over a cell (not parked or hidden).
    bool editorShown() const { return grid_->editorShown(); }
    int editorRow() const { return grid_->editRow(); }
    int editorColumn() const { return grid_->editColumn(); }
    // Times the curve was drawn since the window loaded.
    int curveDraws() const { return curveDraws_; }
    // The engineering register panel.
    QPushButton* cmdTest(int i) const { return cmdTest_[std::size_t(i)]; }
    QLineEdit* txtTest() const { return txtTest_; }
    // A table write or read is running.
    bool transferring() const { return transferring_; }
    // The curve view opened last by a double-click on the curve; nullptr when none is open.
    QWidget* curveView() const { return curveView_; }

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void build();
    void placeControls();
    void Form_Load();
    void Form_Unload();

    // Shapes, buttons and slots
    void togVessel_MouseUp(int16_t index);
    void cmdFunction_Click(int index);
    void calculate();
    void enableButtons();
    void chkEnabled_Click();
    void applyShapeSlots();
    void showSlot(int i);
    void setSlotCaptions();
    bool ReadLevelSpan();
    void selectUnitAtOpening();

    // Parameter boxes
    void txtParameter_KeyPress(int index, QKeyEvent* key, bool& drop);
    void txtParameter_Change(int index);
    void txtParameter_Validate(int index);

    // Calculation boxes
    void cboMeasure_Change(int index);
    void cboMeasure_Validate(int index);
    void showMaxVolumeAndFsv();
    void measureCommonEnd(int index);
    void cmdTest_Click(int index);
    void runTransfer(bool write);
    void showCurveView();
    void arrangePanelsFor(int16_t index);

    // ---- TableTransferWindow
    bool closing() const override { return unloaded_; }
    int unitListIndex() const override;
    bool saveSettings(int recordType) override;
    void showFsv() override;
    void showLevelBoxes(bool read) override;
    VesselSettingsRead loadSettings(int recordType) override;
    void disableShapeEntries() override;
    void takeSavedShape(int16_t savedVesselId) override;
    void arrangePanels() override;
    void refreshTable() override;
    int unitCount() const override;
    void selectUnit(int index) override;
    void showDensity() override;
    void enableShapeInputs() override;
    std::array<bool, 7> usedSlots() const;

    // Grid and curve
    void FillVolumeGrid();
    void DrawVolumeCurve();
    void MSFlexGridCal_Click(int row, int column);

    VesselState s_;
    int16_t SavedVesselID_ = 0;
    ShapeSlots slots_;
    int32_t AmpSerialNo_ = 0;
    QString DistUnitText_ = QStringLiteral("m");
    QString UnitText_;
    double ParamLimit_ = 200;
    int32_t RetryWait_ = 100;
    QString tag_;
    std::array<QString, 7> paramTag_{};
    std::array<QString, 4> measureTag_{};
    QString readTag_;   // cmdFunction(3): "Read" while a table read runs
    QString curveTag_;  // cmdFunction(4): "Shown" while the curve is shown
    bool unloaded_ = false;
    bool loading_ = true;
    int busy_ = 0;  // a slot write or a cell commit is waiting
    int curveDraws_ = 0;
    bool transferring_ = false;
    bool deleteAfterTransfer_ = false;
    QPointer<QWidget> curveView_;
    QPointer<QWidget> assistant_;

    std::array<QToolButton*, 7> togVessel_{};
    QGroupBox* Frame1_ = nullptr;
    TablePictures pictures_;
    std::array<QGroupBox*, 2> fraParameter_{};
    std::array<QLabel*, 7> labParameter_{};
    std::array<QLineEdit*, 7> txtParameter_{};
    QCheckBox* chkEnabled_ = nullptr;
    QLabel* Label2_ = nullptr;
    QGroupBox* Frame2_ = nullptr;
    std::array<QLabel*, 4> labMeasure_{};
    std::array<QComboBox*, 4> cboMeasure_{};
    TableGrid* grid_ = nullptr;
    std::array<QPushButton*, 7> cmdFunction_{};
    SpaceCheckStrip spaceCheck_;
    std::array<QPushButton*, 2> cmdTest_{};
    QLabel* lblTest_ = nullptr;
    QLineEdit* txtTest_ = nullptr;
};

}  // namespace vz::tables
