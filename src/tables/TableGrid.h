#pragma once

// The widget parts that the vessel window and the head-to-flow window share: the 32-point grid
// MSFlexGridCal with its cell editor txtEditPara, the curve box picCal with its axis labels in
// the place of the shape picture, and the small helpers of their number boxes. The rules stay in
// the widget-free parts (VesselEntry, FlowTable, FlowWindowRules); these classes hold widgets.

#include "tables/VesselEntry.h"
#include "tables/VesselTable.h"

#include <QTableWidget>
#include <QWidget>

#include <array>
#include <functional>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vz::tables {

// ---- Helpers of the table windows

// Sets a control's place given in twips.
void Place(QWidget* w, double left, double top, double width, double height);
// A label in the windows' navy, bold where asked.
QLabel* TableLabel(QWidget* parent, const QString& text, bool bold = false);
// The style of the windows' frames: a navy caption.
QString TableFrameStyle();
// The numeric boxes of the table windows take digits and "." typed by the user; every other
// typed character stays out. A paste or drop is one number, "," read as ".", taken whole or
// refused whole. Enter is handled by the caller.
void FilterNumericEntry(QLineEdit* box);
bool IsEnter(const QKeyEvent* key);

// Marks a window busy while a handler waits for the unit or the clock.
struct BusyWhile {
    explicit BusyWhile(int& busy) : busy_(busy) { ++busy_; }
    ~BusyWhile() { --busy_; }
    BusyWhile(const BusyWhile&) = delete;
    BusyWhile& operator=(const BusyWhile&) = delete;
    int& busy_;
};

// ---- picCal

// picCal: the curve in its 3800 x 3800 drawing window, mapped onto the box by one transform.
class VolumeCurveBox final : public QWidget {
public:
    explicit VolumeCurveBox(QWidget* parent);
    void setCurve(const VolumeCurve& curve);
    void clear();
    const VolumeCurve& curve() const { return curve_; }
    bool isClear() const { return clear_; }
    void setTraceColour(const QColor& colour);
    // A double-click on the curve (the vessel window opens the curve view).
    std::function<void()> onDoubleClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    VolumeCurve curve_;
    QColor trace_{0, 0, 160};
    bool clear_ = true;
};

// The shape picture picShape and, in the same place, the curve picCal with its five axis labels
// ("Material", "0", "100%", the span, "Vol"). One of the two is shown at a time.
struct TablePictures {
    QLabel* picShape = nullptr;
    VolumeCurveBox* picCal = nullptr;
    std::array<QLabel*, 5> labPic{};

    // Makes them in the window at the table windows' places.
    void build(QWidget* window);
    // Shows a curve and its span label.
    void draw(const VolumeCurve& curve);
    // Shows the curve or the shape picture; the toggle button names the other.
    void showCurve(bool show, QPushButton* toggle);
};

// The engineering check under the window, shown from access level 7: for a space typed into
// "Space: ", "Calculate" gives the volume, the material and the volume percentage.
struct SpaceCheckStrip {
    std::array<QLabel*, 4> Label1{};
    std::array<QLineEdit*, 4> txtAdv{};
    QPushButton* cmdAdv = nullptr;

    // Makes the strip in the window; top in twips.
    void build(QWidget* window, double top);
    void setVisible(bool visible);
    void cmdAdv_Click(const VesselState& s);
};

// ---- MSFlexGridCal and txtEditPara

// The grid of the 32 points in four columns (row 0 holds the headings, row r the point 32 - r),
// coloured by the table's rules, and the cell editor laid over the current cell. Enter and Tab
// walk the cells from point 0 upwards, the arrows move within the table, other keys pass when
// they belong in a number; leaving the editor
// takes its number after a short pause, checked against the limits of the cell's neighbours.
// The window decides which cell a click opens; the grid holds the current cell and the editor.
class TableGrid final : public QTableWidget {
public:
    // Stores the committed number of a cell: CommitCell or CommitFlowCell.
    using CellCommit = QString (*)(VesselState& s, int row, int column, double x, double distFactor);

    // The grid shows and commits into the window's table s; busy is the window's count of
    // handlers waiting for the unit, during which no cell is taken. The editor is made in window.
    TableGrid(VesselState& s, CellCommit commit, int& busy, QWidget* window);

    // A cell's number was taken: the window redraws its curve.
    std::function<void()> onCellTaken;

    // Enter and Tab stop at the last cell of this row (vessel tables keep their top point).
    void setLastRowByEnter(int row) { lastRowByEnter_ = row; }
    // The window is closing: no further cell is taken.
    void setClosed() { closed_ = true; }

    // Headings, colours, texts and whether row 1 shows.
    void fill(const QStringList& headings);
    void refreshCellTexts();

    // Text of a cell (row 0 to 32, column 0 to 3); row 0 holds the headings.
    QString cellText(int row, int column) const;
    bool rowHidden(int row) const;
    bool lockedCell(int row, int column) const;

    QLineEdit* editor() const { return txtEditPara_; }
    // The cell editor is shown over a cell (not parked or hidden).
    bool editorShown() const;
    int editRow() const { return curRow_; }
    int editColumn() const { return curCol_; }
    void setEditCell(int row, int column);
    // Opens the editor on the current cell and gives it the focus.
    void openEditor();
    void parkEditor();
    // A press elsewhere: the edit is left without taking it.
    void abandonCellEdit();
    // The cell left for a button of the window: its number is taken and checked as when Enter
    // leaves it. True when it was refused: the editor stays open with the focus, the reason on
    // panel 1.
    bool commitLeftCell();
    // Whether a press on w keeps the edit (the editor itself or the grid's scroll bar).
    bool pressKeepsEdit(const QWidget* w) const;

protected:
    // The editor's keys.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // A key in the editor; true when it was used or dropped.
    bool editorKeyPress(const QKeyEvent* key);
    void ShowCellEditor();
    bool MoveCellEditor(int key);
    void moveToNextCell(const QString& how);
    void txtEditPara_GotFocus();
    // The commit; false when the number was refused.
    bool txtEditPara_LostFocus();
    void txtEditPara_Change();
    double cellNumber(int row, int column) const;
    void gridScrolled();
    // The headings in the window's font, or a little smaller where one would not fit its column.
    void fitHeadings();

    VesselState& s_;
    CellCommit commit_;
    int& busy_;
    QWidget* window_;
    QLineEdit* txtEditPara_ = nullptr;
    QFont headingFont_;
    int lastRowByEnter_ = 1;
    bool closed_ = false;
    bool scrollingByKeys_ = false;

    // The cell editor: current cell, value when opened, limits, Tag, parked.
    int curRow_ = 0;
    int curCol_ = 0;
    double oldValue_ = 0;
    CellLimits limits_;
    QString editTag_;
    bool parked_ = true;
    bool blSuppressCommit_ = false;
};

}  // namespace vz::tables
