#pragma once

// The flow transmitter's flow table window "Flow Table" (window 47) without its widgets: the
// handlers of the user's events and of the window's life, over the table (StrevixFlowTable.h),
// its grid (StrevixGrid.h), the controls it shows (StrevixTableControls.h), its records in the
// Info database (StrevixTableStore.h) and its exchanges with the unit (StrevixTableDevice.h).
//
// The window shows `controls()` after every `changed()` and hands the user's events to the
// handlers named after them. The cell editor's placing and focus stay in the window; its rules
// (which cell may be edited, the neighbour bounds, the store) are here.

#include "flowmeter/FlowElements.h"
#include "flowmeter/StrevixFlowTable.h"
#include "flowmeter/StrevixGrid.h"
#include "flowmeter/StrevixTableControls.h"
#include "tables/VesselTable.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vz {

inline const QString kReadLowHiFailedText = QStringLiteral("Read Low/Hi Failed");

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
    // Escape put back `text`, what the field showed before the user's change: unchanged again.
    void txtParameter_Cancelled(int index, const QString& text);
    // True (once) when field `index` was refused a level its register cannot hold: nothing was
    // sent, and the field keeps the focus so that the click that left it does not act.
    bool takeRefusedLevel(int index);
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

    void update() { emit changed(); }
    // The rules of txtParameter_Validate: each refusal puts the last good value back.
    void refuseText(int index);
    bool refusedElement(int index, const FlowElementParam* e, double shown);
    bool refusedLevel(int index, double v);
    void writeField(int index, double v, double factor, const FlowElementParam* e, bool length);
    // The steps of Form_Load.
    void loadInitialState();
    bool loadFlowUnits(const std::function<bool()>& gone);
    void SetFlowTableControlsEnabled(bool enabled);
    void showFlowMax();
    void unitTail();
    void applyFlowMaxEntry();
    void ReadWriteShapeParams(const QString& mode);
    bool ReadWriteFlowSettings(const QString& mode);
    bool ReadFlowTableFromDevice();
    // The stages of ReadFlowTableFromDevice. A stage's Step is nothing when the read goes on, or
    // the result the read ends with; gone: the window was closed during a wait.
    using Step = std::optional<bool>;
    Step readFlowUnits(const std::function<bool()>& gone);
    Step readFlowTablePoints(const std::function<bool()>& gone, bool& result);
    Step readLevelsUntilCancelled(const std::function<bool()>& gone);
    bool takeStoredFlowSettings(bool result);
    void takeSavedShape();

    StrevixTableState s_;
    StrevixTableControls c_;
    FlowElementTable elements_;
    std::vector<StrevixFlowUnit> flowUnits_;
    int busy_ = 0;
    int refusedLevel_ = -1;  // the level field refused as too large for its register
    bool unloaded_ = false;
    bool lastWrite_ = false;
};

}  // namespace vz
