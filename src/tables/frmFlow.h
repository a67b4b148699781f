#pragma once

// The head-to-flow window "Flow" (window 49): a second instance of the vessel window's design
// for the 32-point head-to-flow table of a level transmitter. It opens on the universal table
// (head and flow percentage entered point by point), with the six flow units, the full-scale
// value (the flow at the high level), the grid with its cell editor and the curve; "Write Flow"
// and "Read Flow" move the table through the transfer's flow variant. A vessel shape (0 to 4)
// comes in only through the unit's stored settings record after a read. The rules live in the
// widget-free parts of this folder (FlowTable, FlowWindowRules, VesselEntry, TableTransfer);
// this class holds the controls and runs the rules on their events.

#include "tables/TableGrid.h"
#include "tables/TableTransfer.h"
#include "tables/VesselEntry.h"
#include "tables/VesselRecords.h"
#include "tables/VesselTable.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vz::tables {

class frmFlow final : public QWidget, private TableTransferWindow {
public:
    static constexpr int kWindowNumber = 49;

    explicit frmFlow(QWidget* parent = nullptr);
    ~frmFlow() override;

    // Activation as the window system reports it; also run by the service after showing it.
    void Form_Activate();
    void Form_Deactivate();
    bool isUnloaded() const { return unloaded_; }

    // The main window was clicked while this window is open: the window's Tag becomes "Clicked",
    // after which a unit change only relabels the boxes.
    void markClicked() { tag_ = QStringLiteral("Clicked"); }
    QString tag() const { return tag_; }

    // A copy of the table, point first.
    LinTable getPoints() const { return s_.table; }
    const VesselState& state() const { return s_; }

    // ---- Controls, for the service and tests
    QToolButton* togVessel(int16_t id) const;
    QLineEdit* txtParameter(int i) const { return txtParameter_[std::size_t(i)]; }
    QLabel* labParameter(int i) const { return labParameter_[std::size_t(i)]; }
    QComboBox* cboMeasure(int i) const { return cboMeasure_[std::size_t(i)]; }
    QLabel* labMeasure(int i) const { return labMeasure_[std::size_t(i)]; }
    QPushButton* cmdFunction(int i) const { return cmdFunction_[std::size_t(i)]; }
    QPushButton* cmdAdv() const { return spaceCheck_.cmdAdv; }
    QTableWidget* grid() const { return grid_; }
    QLineEdit* txtEditPara() const { return grid_->editor(); }
    VolumeCurveBox* picCal() const { return pictures_.picCal; }
    QLabel* picShape() const { return pictures_.picShape; }
    QLabel* labPic(int i) const { return pictures_.labPic[std::size_t(i)]; }
    QGroupBox* frame(int i) const;  // 0 required, 1 optional, 2 calculation, 3 flow type
    // Text of grid cell (row 0 to 32, column 0 to 3); row 0 holds the headings.
    QString cellText(int row, int column) const { return grid_->cellText(row, column); }
    bool rowHidden(int row) const { return grid_->rowHidden(row); }
    // The cell editor is shown over a cell (not parked or hidden).
    bool editorShown() const { return grid_->editorShown(); }
    int editorRow() const { return grid_->editRow(); }
    int editorColumn() const { return grid_->editColumn(); }
    // A table write or read is running.
    bool transferring() const { return transferring_; }

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void build();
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
    void selectUnitAtOpening();
    void showGraph(bool show);
    QString shapeRecord(const QString& mode);

    // Parameter boxes
    void txtParameter_Change(int index);
    void txtParameter_Validate(int index);

    // Calculation boxes
    void cboMeasure_Change(int index);
    void cboMeasure_Validate(int index);
    void showMeasureLabels();
    void showMaxFlowAndFsv();
    void runTransfer(bool write);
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

    // Grid and graph
    void FillFlowGrid();
    void DrawFlowGraph();
    void MSFlexGridCal_Click(int row, int column);

    VesselState s_;
    ShapeSlots slots_;
    int32_t AmpSerialNo_ = 0;
    QString DistUnitText_ = QStringLiteral("m");
    QString UnitText_;
    double ParamLimit_ = 200;
    QString tag_;
    std::array<QString, 7> paramTag_{};
    std::array<QString, 4> measureTag_{};
    QString readTag_;   // cmdFunction(3): "Read" while a table read runs
    QString curveTag_;  // cmdFunction(4): "Shown" while the graph is shown
    bool unloaded_ = false;
    bool loading_ = true;
    // The levels were read at opening: without them there is no table to write or read into.
    bool spanRead_ = false;
    int busy_ = 0;  // a level write, a cell commit's wait or a transfer is running
    bool transferring_ = false;
    bool deleteAfterTransfer_ = false;

    std::array<QToolButton*, 6> togVessel_{};
    QGroupBox* Frame1_ = nullptr;
    TablePictures pictures_;
    std::array<QGroupBox*, 2> fraParameter_{};
    std::array<QLabel*, 7> labParameter_{};
    std::array<QLineEdit*, 7> txtParameter_{};
    QCheckBox* chkEnabled_ = nullptr;
    QGroupBox* Frame2_ = nullptr;
    std::array<QLabel*, 4> labMeasure_{};
    std::array<QComboBox*, 4> cboMeasure_{};
    TableGrid* grid_ = nullptr;
    std::array<QPushButton*, 7> cmdFunction_{};
    SpaceCheckStrip spaceCheck_;
};

}  // namespace vz::tables
