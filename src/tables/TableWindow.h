#pragma once

// What the vessel window and the head-to-flow window share above their grid: the controls of the
// two windows' common design (shape frame, parameter and calculation frames, command buttons,
// grid, pictures and space check), their life cycle, the events of the number boxes, the unit
// list and the hooks of the table transfer. Each window keeps its own rules in the overrides:
// which shapes it offers, how a slot or measure entry is taken, what its buttons do.

#include "tables/TableGrid.h"
#include "tables/TableTransfer.h"
#include "tables/VesselEntry.h"
#include "tables/VesselRecords.h"
#include "tables/VesselTable.h"
#include "tables/VolumeUnits.h"

#include <QWidget>

#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vz {
class LeaveCheck;
}

namespace vz::tables {

class TableWindow : public QWidget, private TableTransferWindow {
public:
    ~TableWindow() override;

    // Activation as the window system reports it; also run by the service after showing it.
    virtual void Form_Activate() = 0;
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
    QPushButton* cmdAdv() const { return spaceCheck_.cmdAdv; }
    QLineEdit* txtAdv(int i) const { return spaceCheck_.txtAdv[std::size_t(i)]; }
    QTableWidget* grid() const { return grid_; }
    QLineEdit* txtEditPara() const { return grid_->editor(); }
    VolumeCurveBox* picCal() const { return pictures_.picCal; }
    QLabel* picShape() const { return pictures_.picShape; }
    QLabel* labPic(int i) const { return pictures_.labPic[std::size_t(i)]; }
    // Text of grid cell (row 0 to 32, column 0 to 3); row 0 holds the headings.
    QString cellText(int row, int column) const { return grid_->cellText(row, column); }
    bool rowHidden(int row) const { return grid_->rowHidden(row); }
    // The cell editor is shown over a cell (not parked or hidden).
    bool editorShown() const { return grid_->editorShown(); }
    int editorRow() const { return grid_->editRow(); }
    int editorColumn() const { return grid_->editColumn(); }
    // A table write or read is running.
    bool transferring() const { return transferring_; }
    // Entries the user made that the unit has not got: a box typed and not left, a cell being
    // typed, points taken into the table since it was last written to the unit or read from it.
    bool holdsEntriesNotWritten() const;

protected:
    // Places in twips shared by both windows: the client area without the engineering strip,
    // the middle column of frames, the slot boxes and the calculation boxes.
    static constexpr double kClientWidth = 10560;
    static constexpr double kClientHeight = 6780;
    static constexpr double kMiddleLeft = 4080;
    static constexpr double kMiddleWidth = 3240;
    static constexpr double kSlotLabelWidth = 1740;
    static constexpr double kSlotBoxLeft = 1860;
    static constexpr double kSlotBoxWidth = 1260;
    static constexpr double kBoxHeight = 300;
    // The boxes start left of the old 1725 twips so that a full-scale value of eight digits fits;
    // the labels end just before them, right-aligned.
    static constexpr double kMeasureBoxLeft = 1275;
    static constexpr double kMeasureLabelLeft = 15;

    TableWindow(QWidget* parent, Qt::WindowFlags flags, const QString& name, const QString& title, int windowNumber);

    // The derived constructor, once its controls are built: the window's event filter on its
    // widgets, then the opening. The derived destructor: the filter removed and the window unloaded.
    void open();
    void closeDown();

    bool event(QEvent* e) override;
    // The events of the window and of each of its widgets (not of the other windows).
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

    // ---- Building, in the order of the window's tab chain
    // The shape frame, and one shape button in it (checkable, framed when chosen).
    void buildShapeFrame(const QString& title);
    QToolButton* addShapeButton(int16_t id, const QString& padding);
    // Required (slots 0, 1, 4, 5, 6) and optional (2, 3) frames, with "Enabled".
    void buildParameterFrames();
    // The slots' captions whole: where a shown caption is wider than its label, every slot's
    // label widens to the right by the same amount and its box narrows from the left, keeping
    // its right edge and room for a value; captions that fit leave the slots where they were
    // built. Called whenever the captions change.
    void fitSlotCaptions();
    // "Calculation": the unit list and the three number boxes at their tops.
    void buildCalculationFrame(double height, const QString& unitText, const std::array<double, 4>& tops,
                               const std::vector<VolumeUnit>& units);
    // The seven command buttons; 4 and 2 above, 3 below are placed here.
    void buildCommandButtons(const std::array<const char*, 7>& captions);
    void buildGrid(TableGrid::CellCommit commit);
    void buildSpaceCheck();

    // ---- Helpers
    // Puts the window's filter on widget and every widget inside it that is no window of its
    // own (on: true), or takes it off.
    void watch(QWidget* widget, bool on);
    static inline const QString kChanged = QStringLiteral("Changed");
    static QString Fmt(double v, const char* picture);
    static double DistFactor();
    static int32_t DeviceId();
    static QString InfoDb();

    // ---- Shared steps
    virtual void Form_Load() = 0;
    void Form_Unload();
    // The common part of an activation; true at the engineering access level.
    bool activateCommon();
    // Serial number, distance unit and slot limit from the parameter table.
    void takeDistanceSettings();
    // The window under the main window, and the tooltips both windows give their boxes.
    void placeUnderMainWindow();
    void setCommonTips();

    void showSlot(int i);
    void chkEnabled_Click();
    void enableShapeInputs() override;
    // The captions of the shown slots; a hidden slot's stale caption does not count.
    QStringList shownCaptions() const;
    void txtParameter_Change(int index);
    virtual void txtParameter_Validate(int index) = 0;
    // The slot entry after the window's own guard: written, shown, and the table follows.
    void takeSlotEntry(int index);
    // The slot box left with a level its register cannot hold keeps the focus: true (once) when
    // box `index` was so refused, with its text selected for a new entry.
    bool keepsRefusedSlot(int index);
    // The parts of eventFilter.
    void answerEscape(QObject* watched, QEvent* e);
    bool filterParameterBox(int i, QEvent* e);
    bool filterMeasureBox(int i, QEvent* e);
    void cboMeasure_Change(int index);
    virtual void cboMeasure_Validate(int index) = 0;
    void measureCommonEnd(int index);
    void showMaxAndFsv();
    void setMeasureLabels(const MeasureLabels& labels);
    void FillGrid();
    void DrawCurve();
    void MSFlexGridCal_Click(int row, int column);
    void runTransfer(const TableVariant& variant, bool write);
    virtual void cmdFunction_Click(int index) = 0;
    // The start of a command button's press: false while the window is closing or waiting;
    // else the entries are enabled, the buttons disabled until the command ends, the panel cleared.
    bool startCommand();
    // "Read": the table read through the transfer; false when the window closed meanwhile.
    bool readTable(const TableVariant& variant);
    // The picture of a vessel shape from the start folder.
    void showShapePicture(int16_t id);
    virtual void togVessel_MouseUp(int16_t index) = 0;

    // ---- The windows' own rules
    // The shape record written when the window is left or closed.
    virtual QString saveShapeRecord() = 0;
    virtual SlotEntryResult enterSlot(int index, double newMm, const RegisterWriter& write) = 0;
    // A slot entry was taken while a vessel shape is in force.
    virtual void shapeSlotTaken() = 0;
    // The unit at index chosen: the state follows (values rescaled when asked) and the labels.
    virtual void applyUnit(int index, bool rescale) = 0;
    virtual QStringList gridHeadings() const = 0;
    virtual bool cellRefused(int /*row*/, int /*column*/) const { return false; }
    virtual void arrangePanelsFor(int16_t index) = 0;
    virtual std::array<bool, 7> usedSlots() const = 0;

    // ---- TableTransferWindow
    bool closing() const override { return unloaded_; }
    int unitListIndex() const override;
    bool saveSettings(int recordType) override;
    void showFsv() override;
    void showLevelBoxes(bool read) override;
    VesselSettingsRead loadSettings(int recordType) override;
    void disableShapeEntries() override;
    void arrangePanels() override;
    void refreshTable() override;
    int unitCount() const override;
    void selectUnit(int index) override;
    void showDensity() override;

    const int windowNumber_;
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
    QString curveTag_;  // cmdFunction(4): "Shown" while the curve is shown
    bool unloaded_ = false;
    bool loading_ = true;
    int busy_ = 0;  // a slot write, a cell commit's wait or a transfer is running
    int curveDraws_ = 0;
    bool transferring_ = false;
    bool deleteAfterTransfer_ = false;
    bool pointsNotWritten_ = false;  // a cell taken since the last table write or read

    std::vector<int16_t> shapeIds_;
    std::vector<QToolButton*> togVessel_;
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
    LeaveCheck* leaveCheck_ = nullptr;  // boxes left: checked before the window acts on more input
    bool cellCheckDue_ = false;         // the cell left for a button: its check is posted
    int refusedSlot_ = -1;              // the slot box whose level cannot be sent, until it has the focus again
};

}  // namespace vz::tables
