#pragma once

// The flow transmitter's flow table window "Flow Table" (window 47) without its widgets: the
// 32-point head-to-flow table, its flow unit, time unit and flow maximum, the eight "Required
// Parameters" fields, the shape toggles, the grid's texts, colours and cell rules, the curve, the
// stored settings in the Info database and the table's read and write in the unit.
//
// The table keeps the layout of the vessel window's (tables::LinTable): column 0 the head in mm,
// column 1 the flow percentage in hundredths, column 2 the flow in 0.0001 m3/s; the flow of
// point 31 is the flow maximum, which is also the raw 32-bit value of registers 2015 and 2016.
//
// The window shows `controls()` after every `changed()` and hands the user's events to the
// handlers named after them. The cell editor's placing and focus stay in the window; its rules
// (which cell may be edited, the neighbour bounds, the store) are here.

#include "flowmeter/FlowElements.h"
#include "tables/VesselEntry.h"
#include "tables/VesselTable.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vz {

class ProgressBarView;

inline constexpr int16_t kStrevixUniversal = 200;

// ---- Units ----------------------------------------------------------------------------------

struct StrevixFlowUnit {
    QString entry;       // the list's text
    QString letters;     // sVolUnit
    float factor = 1;    // sngVolFactor: units per cubic metre
    QString format;      // sFlowFormat
};
// The flow-unit list: five entries for the flow transmitter (model 8), six for other models
// ("KLitre (kL)" fourth, with the factor the head-to-flow window gives it, 1).
std::vector<StrevixFlowUnit> StrevixFlowUnits(int32_t modelCode);

struct StrevixTimeUnit {
    QString entry;
    QString letter;
    int32_t factor = 1;  // seconds per unit
};
const std::array<StrevixTimeUnit, 4>& StrevixTimeUnits();

// ---- The table ------------------------------------------------------------------------------

struct StrevixTableState {
    tables::LinTable FlowTable;
    int32_t lLowLevel = -1;
    int32_t lHiLevel = -1;
    int16_t iFlowId = kStrevixUniversal;
    int16_t iSavedFlowId = kStrevixUniversal;
    int32_t lAmpSerialNo = 0;
    QString sVolUnit;
    QString sTimeUnit;
    QString sFlowFormat = QStringLiteral("0.0000");
    QString sDistUnit = QStringLiteral("m");
    float sngVolFactor = 1000;
    int32_t lTimeFactor = 1;
    int32_t lPrevTimeFactor = 1;
    double dFlowMax = 100000;
    int byFlowUnitIndex = 0;
    int flowUnitIndex = -1;  // cboMeasure(0)'s ListIndex
    int timeUnitIndex = -1;  // cboMeasure(1)'s ListIndex
    bool blAbsolute = true;
    std::array<double, 8> dParamValue{};
    double dParamLimit = 200;
};

inline const QString kLowHiSpanText = QStringLiteral("Low - Hi must be > 0.");

// RecomputeFlowTablePoints: heads evenly spaced over LowLevel - HiLevel, percentages i / 31,
// flows from them; empty, or "Low - Hi must be > 0." with the table unchanged.
QString RecomputeFlowTablePoints(StrevixTableState& s);
// InitUniversalFlowTable: point 0 all zero, points 1 to 30 copies of the top point.
void InitUniversalFlowTable(StrevixTableState& s);
// Flow(i) := FlowPercent(i) / 10000 x Flow(31) for points 0 to 30.
void FlowsFromPercent(StrevixTableState& s);

// The shape's formula at head h (metres) with the fields' numbers X (metres for lengths):
// 1 power law (K = X3, n = X2), 2 V-notch (X2, X3, X4), 3 rectangular weir (X2, X3, X4),
// 4 flume (X2 to X5). A failed formula of shapes 2 to 4 gives -1, as the formulas do; the power
// law's failure (no finite result) gives nullopt, for the caller's error text.
std::optional<double> ShapeFlow(int16_t shape, const std::array<double, 8>& X, double h, double hMax,
                                double qMax, bool absolute);

// Applying a new flow maximum v (m3/s) or the parameter fields to the table of a shape: Flow(31),
// dFlowMax (replaced by the formula's flow at the top head when Absolute is set) and every point.
// Empty, or the text of the fault that stopped it (the values set before it stay).
QString ApplyShapeFlows(StrevixTableState& s, const std::array<double, 8>& X, double hMax);

// The two words of the flow maximum: m rounded (halves to even), then m / 65536 and m % 65536.
struct FlowMaxWords {
    int64_t rounded = 0;
    int64_t high = 0;
    int64_t low = 0;
};
FlowMaxWords SplitFlowMax(double flow31);

// The "Invalid Full Scale Value" refusal of a write, or nullopt when Flow(31) may be written.
std::optional<QString> FlowMaxRefusal(const StrevixTableState& s);

// ---- Grid -----------------------------------------------------------------------------------

// The grid's four headings.
QStringList StrevixGridHeadings(const StrevixTableState& s);
// The text of data cell (row 1 to 32, column 0 to 3): row r shows point 32 - r.
QString StrevixCellText(const StrevixTableState& s, int row, int column, double distFactor);
// Colour (0x00BBGGRR) of the data cells of row r: banded, the top and zero rows red for a shape.
uint32_t StrevixRowColour(int row, int16_t flowId);

// allowInput2FMTbl: whether grid cell (row, column) may be edited for the shape; when not, the
// reason for panel 1 (empty for the heading row and the number column).
struct CellPermission {
    bool allowed = false;
    QString status;
};
CellPermission allowInput2FMTbl(int row, int column, int16_t flowId);

// The neighbour check of a typed value v in display units: above (sngNeighbour(0)) and below
// (sngNeighbour(1)) as shown in the grid. Empty when it passes, else the message.
QString CheckStrevixCell(int16_t flowId, int row, int column, float v, float above, float below);

// Stores the committed number v of cell (row, column) and what follows from it (the universal
// table's fill-ups, a shape's flow of that point). X: the fields' numbers. Empty, or the text of
// the fault that stopped it ("Unexpected error occured. Please report to factory.").
QString CommitStrevixCell(StrevixTableState& s, int row, int column, double v, double distFactor,
                          const std::array<double, 8>& X);

// The curve: the vessel window's drawing of the same table.
tables::VolumeCurve StrevixCurve(const StrevixTableState& s, double distFactor);

// ---- Controls -------------------------------------------------------------------------------

struct StrevixField {
    QString caption;
    QString text;
    bool visible = true;
    QString tag;
};

struct StrevixTableControls {
    std::array<StrevixField, 8> fields;
    QStringList flowUnits;
    QStringList timeUnits;
    int flowUnitIndex = -1;
    int timeUnitIndex = -1;
    QString flowMaxText = QStringLiteral("100");
    QString flowMaxCaption = QStringLiteral("Flow Max: ");
    QString flowMaxTag;
    bool absoluteChecked = true;
    bool absoluteEnabled = false;
    // cmdFunction(0..3): caption, tag, enabled.
    std::array<QString, 4> commandCaption{QStringLiteral("Write Flow"), QStringLiteral("Read Flow"),
                                          QStringLiteral("Show Graph"), QStringLiteral("Show Flow Assistant")};
    std::array<QString, 4> commandToolTip{QStringLiteral("Write Volume to the Device."),
                                          QStringLiteral("Read Volume from the Device."),
                                          QStringLiteral("Show Linearization."),
                                          QStringLiteral("Show Volume Assistant")};
    std::array<QString, 4> commandTag;
    std::array<bool, 4> commandEnabled{false, false, false, false};
    bool inputsEnabled = true;  // fields, unit boxes (SetFlowTableControlsEnabled)
    bool curveShown = false;    // picCal and labPic shown, picShape hidden
    QString picture;            // file name in the start folder; empty: the box is cleared
    // The register test panel.
    QString dataHi, dataLo, data;
};

inline const QString kReadLowHiFailedText = QStringLiteral("Read Low/Hi Failed");
inline const QString kStrevixUnexpectedText = QStringLiteral("Unexpected error occured. Please report to factory.");

// The pictures of shapes 2 to 4 ("FlowShape_2.jpg" ...); empty for the others.
QString FlowShapePictureFile(int16_t shape);

// ---- The window's logic ---------------------------------------------------------------------

class StrevixTableLogic final : public QObject {
    Q_OBJECT
public:
    static constexpr int kWindowNumber = 47;

    explicit StrevixTableLogic(QObject* parent = nullptr);
    ~StrevixTableLogic() override;

    const StrevixTableControls& controls() const { return c_; }
    const StrevixTableState& state() const { return s_; }
    const FlowElementTable& elements() const { return elements_; }
    bool isUnloaded() const { return unloaded_; }
    // A handler is running (its exchanges and waits included).
    bool busy() const { return busy_ > 0; }
    // Whether the last "Write Flow" wrote, verified and stored the table and saved its settings.
    bool lastWriteSucceeded() const { return lastWrite_; }
    // getPoints: a copy of the table.
    tables::LinTable getPoints() const { return s_.FlowTable; }

    // ---- Life
    void Form_Load();
    void Form_Activate();
    void Form_Deactivate();
    void Form_Unload();

    // ---- Units and flow maximum
    void cboMeasure_Change(int index, int listIndex);   // the user chose list entry listIndex
    // The flow-maximum box's text changed by a key; `mark`: a key other than Backspace and ".".
    void cboMeasure2_Edit(const QString& text, bool mark);
    void cboMeasure_Validate(int index);
    void chkAbsolute_Click(bool checked);

    // ---- Buttons
    void cmdFunction_Click(int index);
    void cmdRead_Click(const QString& address);

    // ---- Fields and toggles
    void txtParameter_Change(int index, const QString& text);
    void txtParameter_Validate(int index);
    void togVessel_MouseUp(int16_t index);

    // ---- Grid: the cell editor's commit of typed text on (row, column); empty when stored,
    // else the message (already on panel 1). above, below: the neighbours as shown.
    QString commitCell(int row, int column, const QString& text, float above, float below);

    // The fields' numbers (X): visible fields, lengths in metres, hidden ones 0.
    std::array<double, 8> fieldNumbers() const;

signals:
    void changed();

private:
    class Busy;
    friend class StrevixTableTransfer;

    void update() { emit changed(); }
    void SetFlowTableControlsEnabled(bool enabled);
    bool ReadLowHiLevels();
    void showLevelFields();
    void showFlowMax();
    void unitTail();
    void applyFlowMaxEntry();
    void showShapeFields(int16_t shape);
    void showCurve(bool shown);
    QString fieldDisplay(int index, double paramValue) const;
    void ReadWriteShapeParams(const QString& mode);
    bool ReadWriteFlowSettings(const QString& mode);
    bool ReadFlowTableFromDevice();
    bool WriteFlowTableToDevice();
    void takeSavedShape();

    StrevixTableState s_;
    StrevixTableControls c_;
    FlowElementTable elements_;
    std::vector<StrevixFlowUnit> flowUnits_;
    int busy_ = 0;
    bool unloaded_ = false;
    bool lastWrite_ = false;
};

}  // namespace vz
