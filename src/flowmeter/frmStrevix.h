#pragma once

// The flow table window "Flow Table" (window 47): the shape toggles, the element picture or the
// curve, the "Required Parameters" fields, the units and flow maximum, the buttons, the grid
// with its cell editor and the register test panel below the visible area. The rules live in
// StrevixTableLogic; this class holds the controls, shows the logic's controls after every
// change and hands the user's events to it.

#include "flowmeter/StrevixTable.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace vz::tables {
class VolumeCurveBox;
}

namespace vz {

class LeaveCheck;

class frmStrevix final : public QWidget {
public:
    explicit frmStrevix(QWidget* parent = nullptr);
    ~frmStrevix() override;

    // Places the window below the main window and loads it (before it is shown).
    void Form_Load();
    void Form_Activate();
    void Form_Deactivate();

    StrevixTableLogic& logic() { return *logic_; }
    bool isUnloaded() const { return logic_->isUnloaded(); }

    // ---- Controls, for the service and tests
    QToolButton* togVessel(int16_t id) const;
    QLineEdit* txtParameter(int i) const { return txtParameter_[std::size_t(i)]; }
    QLabel* labParameter(int i) const { return labParameter_[std::size_t(i)]; }
    QComboBox* cboUnit(int i) const { return cboUnit_[std::size_t(i)]; }  // cboMeasure(0), (1)
    QLineEdit* cboFlowMax() const { return cboFlowMax_; }                  // cboMeasure(2)
    QLabel* labMeasure(int i) const { return labMeasure_[std::size_t(i)]; }
    QCheckBox* chkAbsolute() const { return chkAbsolute_; }
    QPushButton* cmdFunction(int i) const { return cmdFunction_[std::size_t(i)]; }
    QTableWidget* grid() const { return grid_; }
    QLineEdit* txtEditPara() const { return txtEditPara_; }
    tables::VolumeCurveBox* picCal() const { return picCal_; }
    QLabel* picShape() const { return picShape_; }
    QLabel* labPic(int i) const { return labPic_[std::size_t(i)]; }
    QLineEdit* txtAddr() const { return txtAddr_; }
    QPushButton* cmdRead() const { return cmdRead_; }
    QLineEdit* txtData(int i) const { return txtData_[std::size_t(i)]; }  // 0 hi, 1 low, 2 data
    // Text of grid cell (row 0 to 32, column 0 to 3); row 0 holds the headings.
    QString cellText(int row, int column) const;
    bool editorShown() const;
    int editorRow() const { return editRow_; }
    int editorColumn() const { return editCol_; }

    // The user clicks grid cell (row 1 to 32, column 0 to 3).
    void MSFlexGridCal_Click(int row, int column);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // The parts of eventFilter.
    bool filterField(int field, QEvent* e);
    bool filterFlowMax(QEvent* e);
    bool filterCellEditor(QEvent* e);

    void build();
    void buildShapeToggles();
    void buildCurveArea();
    void buildParameterFrame();
    void buildCalculationFrame();
    void buildFunctionButtons();
    void buildGrid();
    void buildRegisterTestPanel();
    void fitShapeToggles();
    void fitMeasureCaptions();
    void apply();
    void FillFlowGrid();
    void DrawFlowCurve();
    int fieldOf(QObject* watched) const;
    // The field's entry taken once the held input and the line allow (left, or Enter in it:
    // then the focus moves on unless the entry was refused).
    void postFieldCheck(int field, bool enter);

    // The cell editor.
    void openEditor(int row, int column);
    // Commits the editor's number; false when it was refused (the editor stays open).
    bool commitEditor();
    // The check of the cell left: true when its number was refused.
    bool cellLeft();
    void moveEditor(int key);
    void hideEditor();

    StrevixTableLogic* logic_ = nullptr;
    LeaveCheck* leaveCheck_ = nullptr;  // the cell left: taken before the window acts on more input
    std::array<QToolButton*, 5> togVessel_{};
    std::array<QLabel*, 8> labParameter_{};
    std::array<QLineEdit*, 8> txtParameter_{};
    std::array<QComboBox*, 2> cboUnit_{};
    QLineEdit* cboFlowMax_ = nullptr;
    std::array<QLabel*, 3> labMeasure_{};
    QCheckBox* chkAbsolute_ = nullptr;
    QLabel* labAbsolute_ = nullptr;
    std::array<QPushButton*, 4> cmdFunction_{};
    QTableWidget* grid_ = nullptr;
    QLineEdit* txtEditPara_ = nullptr;
    tables::VolumeCurveBox* picCal_ = nullptr;
    std::array<QLabel*, 5> labPic_{};
    QLabel* picShape_ = nullptr;
    QGroupBox* fraParameter_ = nullptr;
    QGroupBox* fraCalculation_ = nullptr;
    QLineEdit* txtAddr_ = nullptr;
    QPushButton* cmdRead_ = nullptr;
    std::array<QLineEdit*, 3> txtData_{};
    QLineEdit* txtBytesRead_ = nullptr;
    QString shownPicture_;
    bool applying_ = false;
    bool enterLeaves_ = false;  // Enter has handled a field's entry and moves the focus on
    bool active_ = false;
    bool flowMaxKey_ = false;  // a key that marks the flow maximum changed was typed
    int editRow_ = 0;
    int editCol_ = 0;
    float editValue_ = 0;
    bool editChanged_ = false;
};

}  // namespace vz
