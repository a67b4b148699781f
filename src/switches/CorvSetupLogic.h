#pragma once

// The switch set-up window (frmCorvSetup, caption "Quick Start", menu 0) without widgets: its
// controls as data (row places, frames, lamps, buttons), the rows built by switch kind, remote
// or smart unit and firmware (loadParameters), the relay-2 cleaning rows (setRly2Params,
// ApplyRelay2Function), the one-pass block read and its display pass (blockRdData, PlotData,
// ApplyAppType), the activation, the two layouts and the row events. The window (frmCorvSetup)
// owns the widgets and paints CorvControls; tests drive this class on a screen in plain C++.
//
// Row n is cboParameter(n) / labParameter(n) of the screen and row n of menu 0 of the current
// parameter table. Places and sizes are twips, relative to the frame a row lies in.
//
// One stage a file:
//   CorvControls     the controls as data, their design places and the two layouts' frames
//   CorvBlocks       the address numbering of the amplifier and sensor blocks
//   CorvRowNames     the rows by name (SwitchRow), from the loaded map
//   CorvSetupLogic   cells and rows, load, activation, unload, layouts, row events
//   CorvCommands     Read All, Write All and the command buttons
//   CorvRowsByModel  the rows by model (loadParameters) and the relay-2 cleaning rows
//   CorvSingleRead   a row read on its own (readAParameter) and the span and ProbeCal read
//   CorvWrite        a row write (ChangeParameter) and what follows it
//   CorvBlockRead    the one-pass block read (blockRdData)
//   CorvDisplay      the display pass (PlotData) and the application type (ApplyAppType)
//   CorvCommon.h     what these files share: columns, colours, number pictures

#include "params/ParameterScreen.h"
#include "switches/CorvBlocks.h"
#include "switches/CorvControls.h"
#include "switches/CorvRowNames.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace vz::sw {

// ---- What the logic needs of its window

class CorvSetupView {
public:
    virtual ~CorvSetupView() = default;
    virtual ParameterScreen& screen() = 0;
    // CorvControls changed: the window paints them.
    virtual void controlsChanged() = 0;
    // Rows 8 and 9: a drop-down combo where a value can be typed (true) or a drop-down list.
    virtual void setComboTyped(int row, bool typed) = 0;
    // Window state normal (activation).
    virtual void showNormalState() = 0;
    // Moves the focus to the row's value box (a list row's MouseUp).
    virtual void focusRow(int /*row*/) {}
};

class CorvSetupLogic {
public:
    explicit CorvSetupLogic(CorvSetupView& view);

    const CorvControls& controls() const { return c_; }

    // ---- Window events
    void Form_Load();
    void Form_Activate();
    void Form_Unload();
    bool isUnloaded() const { return unloaded_; }

    // ---- Public methods (other windows call them by name)
    void setSw4Smart(const QString& strData);
    void loadParameters(int32_t lModelNo);
    void readAParameter(int iIndex);
    void cmdFunction_Click(int index);
    void ImageShow_Click();
    void ImageHide_Click();
    void setBlReadStatus(bool blReadStat) { blReadStatus_ = blReadStat; }
    void setRly2Params(int32_t lModelNo);

    // ---- Row events (n the row)
    // KeyPress: changes key in place, 0 swallows it.
    void cboParameter_KeyPress(int n, int16_t& key);
    void cboParameter_Change(int n);
    void cboParameter_MouseUp(int n);
    void cboParameter_Validate(int n);
    void cboParameter_DblClick(int n);

    // ---- Command buttons
    void cmdAutoset_Click();
    void cmdReCalAppParams_Click();
    void cmdCorvCalibrat_Click();
    void cmdLoadDefaults_Click();
    void cmdResetLog_Click();

    bool busy() const { return !c_.cmdRead.enabled; }

    // ---- Procedures of the window, public for the tests
    bool blockRdData();
    bool PlotData();
    void ApplyAppType(int iRow);
    void ApplyRelay2Function(int iIndex);
    void ReadAutoManualBit();
    void ShowFailSafeMode(int32_t iValue);
    void EnableCommands(bool blEnable);
    // Reads the span (registers 12 and 13) and the ProbeCal values; true when all were read.
    bool ReadSpanAndProbeCal();
    // The name of row n in the loaded table (SwitchRow::None for a row no rule names).
    SwitchRow rowName(int n) const;
    // Row n of the loaded table is the named row (the relay-2 function and the multipliers
    // only while the table shows them).
    bool rowIs(int n, SwitchRow row) const;
    // The row that holds the named row, -1 where the loaded table has none.
    int rowOf(SwitchRow row) const;
    // Rows 5, 8 and 9 hold the relay-2 cleaning parameters and row 23 chooses what they do:
    // the only units the relay-2 follow-up acts on.
    bool relay2Cleans() const;

    // ---- Window variables
    int32_t lSpan() const { return lSpan_; }
    int32_t lEmptyDist() const { return lEmptyDist_; }
    int32_t lProbeCalRaw() const { return lProbeCalRaw_; }
    int32_t lGain() const { return lGain_; }
    int32_t lSensitivityMax() const { return lSensitivityMax_; }
    bool blStatusLo() const { return blStatusLo_; }
    bool blReadStatus() const { return blReadStatus_; }
    int iAppTypeRow() const { return iAppTypeRow_; }
    int iSensRow() const { return iSensRow_; }
    const std::array<int32_t, kRawRows>& lRawValue() const { return lRawValue_; }
    // What a saved record keeps for row n (ParameterScreen::recordValueOfRow): the switch points
    // and the logged probe levels, shown and kept as percentages of the span, give the value
    // their register holds (none while it is not known); a temperature row, whose cells keep the
    // register's tenths of a kelvin, its tenths of a degree, as every window's record holds them.
    std::optional<ParamCell> recordValue(int n) const;
    // Where a restore writes a record's value of row n (ParameterScreen::recordRegisterOfRow):
    // the row under the application type to the sensitivity register of the unit's model.
    std::optional<int32_t> recordRegister(int n) const;
    // Whether records keep row n (ParameterScreen::rowKeptInRecords): not the row under the
    // application type while it is HiSpan.
    bool keptInRecords(int n) const;
    const std::array<int32_t, 3>& lCleanValue() const { return lCleanValue_; }

    // The sensor's software version x 100 (-1 while none was read); the window hands it in.
    std::function<double()> sensorSoftVersion = [] { return -1.0; };

private:
    ParameterScreen& s() { return view_.screen(); }
    ParamComboBox& combo(int n);
    ParamLabel& label(int n);
    bool shown(int n);
    void showRow(int n, bool visible);
    bool isRemote() const;
    float ampVersion() const;
    double sensorVersion() const { return sensorSoftVersion(); }
    void changed() { view_.controlsChanged(); }

    // Cells of menu 0.
    double num(int row, int column) const;
    QString text(int row, int column) const;
    void set(int row, int column, const QVariant& value);
    void hideInTable(int row);
    void openInTable(int row);
    int32_t rowAddress(int row) const;  // AddressDecNew, checked
    double rowResolution(int row) const;
    QString rowFormat(int row) const { return text(row, 10); }
    // Temperature rows (units code 9) hold tenths of a kelvin in the register and in columns 11
    // and 12, and take, show and limit degrees Celsius; every other row shows raw / resolution.
    bool temperatureRow(int row) const;
    double shownOfRaw(int row, double raw) const;
    double rawOfShown(int row, double shown) const;
    // A limit of the row (column kMin or kMax) as the row shows values, and as the status text
    // names it.
    double shownLimit(int row, int column) const;
    QString shownLimitText(int row, int column) const;
    void setValues(int row, double working, double confirmed);

    void setComboWidth(int row, int width) { c_.rows[size_t(row)].combo.width = width; }
    void setRowTop(int row, int top);
    void resetPlaces();
    // The steps of loadParameters, in order.
    void startLayout(int32_t lModelNo, bool remote, float amp);
    void patchRemoteRows(int32_t lModelNo, float amp, double sensor);
    void patchSmartRows(int32_t lModelNo, float amp);
    void placeGainMaxRows();
    void patchModelRows(int32_t lModelNo);
    void showTableRows();
    void setEditingRights(bool remote, uint8_t access);
    void fillRows12And13(int32_t lModelNo, bool remote, float amp);
    void fillMultiplierRows(int32_t lModelNo, bool remote, float amp, double sensor);
    void fillTypeRow(int32_t lModelNo, uint8_t access);
    void setList(int row, const QStringList& entries);
    void setLampFill(uint32_t colour);
    void plotRow(int n, bool& skipNext);  // the display pass (CorvDisplay)
    void plotFollowUps(int n);
    void plotModeRows(bool remote);
    void enableManualRows(bool manual);  // rows 2 to 4 by Auto (false) or Manual (true)
    void plotPointRows(int32_t model, bool remote);
    void plotLaterRows();
    void writeAppEmptyDist(const QString& appText);  // ApplyAppType's steps (CorvDisplay)
    void loadSensitivityRow(int dep, int32_t model);
    void loadHiSpanRow(int dep);
    void showAppTypeRow(int dep, const ParamComboBox& row);

    // Single-row reads (CorvSingleRead).
    bool readWord(int32_t reg, int16_t count);
    int32_t replyWord(int k) const;  // register k of the last reply
    float probeCalPercent(int32_t raw) const;
    void refreshDerivedDelays();
    void readSpanChoice();
    void showProbeCalRow();
    void readSensitivity(const QString& ok, const QString& failed);
    void readRelayModeRow(int n, const QString& ok, const QString& failed);
    void readSwitchPointRow(int n);
    void readSwitchOnOffRow(int n, const QString& ok, const QString& failed);
    void readThresholdRow(int n);

    // The stages of blockRdData (CorvBlockRead).
    enum class BlockRead { Read, Failed, Gone };  // Gone: the window was unloaded meanwhile
    void startBlockRead(bool remote);
    BlockRead readBlocks(bool remote, int32_t model, QString& failText);
    void takeAmpBlock(const QByteArray& amp, int32_t model);
    BlockRead readSensorBlock(int32_t model, bool remote, QString& failText);

    // Row write (CorvWrite).
    // What ChangeParameter knows of the row being left, taken before any of its rules runs.
    struct RowEntry {
        int n = 0;
        QString name;
        QString fmt;  // the row's number picture
        bool list = false;
        SwitchRow row = SwitchRow::None;
        bool percentRow = false;  // switch point, on or off: the value a percentage of the span
        bool unitValue = false;   // a value read or written since the row's table was loaded
        std::optional<QString> shownBefore;
    };
    void ChangeParameter(int n);
    RowEntry rowEntry(int n, const QString& name);
    void putBack(const RowEntry& e);
    bool refusedEmpty(const RowEntry& e);
    bool refusedOnTheUnit(const RowEntry& e);
    bool refusedNotWhole(const RowEntry& e, double typed);
    bool refusedOutsideLimits(const RowEntry& e, double v);
    bool refusedPercent(const RowEntry& e, double v, bool remote);
    int32_t rawValue(const RowEntry& e, double v, int32_t& reg);
    void writeRaw(const RowEntry& e, double v, double typed, int32_t reg, int32_t raw);
    bool invertedSwitchPoint() const;
    int32_t percentRuleValue(double v) const;  // the raw switch point of a percentage
    void showWorking(int n);
    void writeAutoManual(int32_t reg, int16_t raw);
    void writeFollowUp(int n, double v);
    void showDelayQuotient(SwitchRow derivedName, SwitchRow multiplierName);
    void followSwitchPoint(int n, double v);
    void followSpanSelect();
    void followOperatingMode(double v);
    void followCommSpeed(int index);

    // Commands (CorvCommands).
    struct CommandScope;
    void setSpanPoint(int32_t value, const QString& what, int waitMs, bool checkSpan);
    void ResetProbeLog();
    bool inCommand_ = false;

    CorvSetupView& view_;
    CorvControls c_;
    int32_t lSpan_ = -1;
    int32_t lEmptyDist_ = 0;
    int32_t lProbeCalRaw_ = 0;
    bool blReadStatus_ = false;
    int iAppTypeRow_ = 27;
    int iSensRow_ = 29;
    std::array<int32_t, kRawRows> lRawValue_{};
    // The value each row's own register holds, as last read or written (-1: not known).
    std::array<int32_t, kRawRows> registerHeld_{};
    int32_t lSensitivityMax_ = 255;
    int32_t lGain_ = 0;
    bool blStatusLo_ = false;
    std::array<int32_t, 3> lCleanValue_{};
    bool unloaded_ = false;
    QString followUpError_;  // the reason an application-type follow-up of the read ended
};

}  // namespace vz::sw
