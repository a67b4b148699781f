#pragma once

// The Output Adjustment window's logic (window number 1, menu 1): which rows a model shows and
// with which lists and places, read all, write all, the single-row read, the validation of a
// changed row and its write rules (speed and protocol, relay modes and set points, pump number,
// switch points in percent, analog mode), the switch buttons "CalMounting" and "Reset LOG".
// It works on the parameter-screen interface and a small view interface; the window
// (frmOutputAdjust) adds the widgets. Tests drive it on the real window against the simulator.

#include "params/ParameterScreen.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>

namespace vz {

inline constexpr int kOutputAdjustMenu = 1;
inline constexpr int kOutputAdjustRows = 20;
inline constexpr uint32_t kRowTakenOver = 0x8000000C;  // pump take-over and unused set points

// The window-wide key filter: Enter moves to the next control ("{TAB}") and is dropped; digits,
// "." and Backspace pass; "," becomes "."; ":" passes on the flow transmitter (model 8);
// everything else is dropped.
void OutputAdjustKeyPress(int16_t& keyAscii, int32_t modelCode);

// The mode row of a relay set-point row (7 and 8: 2, ..., 15 and 16: 6); 255 for other rows.
int GetRelayModeRow(int row);

// Whether a map's name of a row (its AddressName) is a relay set point's ("Relay1SP1",
// "Relay3SetPoint2"). Only such a row among rows 7 to 16 follows its relay's mode (label, unit,
// scale, enabling, order of the two points). The switch map that model 26 always uses (31)
// names these rows otherwise (probe log, logged temperatures, span, operating mode,
// hysteresis): they keep what the map says, a temperature row in degrees Celsius.
bool IsRelaySetPointName(const QString& addressName);

// Where a row stands, in twips: the label's left, the value box's left and the top.
struct RowGeometry {
    int labelLeft = 0;
    int comboLeft = 0;
    int top = 0;
    bool operator==(const RowGeometry&) const = default;
};

// What the logic needs of the window beyond the parameter-screen interface.
class OutputAdjustView {
public:
    virtual ~OutputAdjustView();
    virtual void setRowLocked(int row, bool locked) = 0;
    // Locks the row unless `unlockedAt` holds at the user's access level; the row then names the
    // level that unlocks it.
    virtual void lockRowByLevel(int row, const std::function<bool(int level)>& unlockedAt) = 0;
    virtual bool rowLocked(int row) const = 0;
    virtual void setRowFontSize(int row, int points) = 0;
    // The text colour of a row (0x00BBGGRR).
    virtual void setRowTextColour(int row, uint32_t colour) = 0;
    virtual void setWindowCaption(const QString& caption) = 0;
    // "Reset LOG" and "CalMounting".
    virtual void setSwitchButtonsVisible(bool visible) = 0;
    virtual void setSwitchButtonsEnabled(bool enabled) = 0;
    // The flow transmitter's "Temp Log Data" ... "Start Log Data" and "View Logged Data".
    virtual void setLoggedDataControlsVisible(bool visible) = 0;
    // Width of the window and of the read button, in twips.
    virtual void setWidths(int windowTw, int readButtonTw) = 0;
    // The places of the rows changed (after loadParameters).
    virtual void placesChanged() = 0;
    virtual void focusReadButton() = 0;
    virtual void focusRow(int row) = 0;
};

class OutputAdjust {
public:
    OutputAdjust(ParameterScreen& screen, OutputAdjustView& view);
    virtual ~OutputAdjust();

    // ---- Window events
    void formLoad();
    void formActivate();
    void formUnload();
    void loadParameters(int32_t lModelNo);
    // 0: Read All, 1: Write All (rows 0 to 16); the buttons are enabled again afterwards.
    void cmdFunction_Click(int index);
    // The Change event of a row: marks it changed unless Read All fills it.
    void rowChanged(int index);
    // Re-reads one row.
    void cboParameter_DblClick(int index);
    // Writes a changed row the user leaves; true when the entry was refused (Cancel), which
    // keeps the focus in the row.
    bool cboParameter_Validate(int index);
    void setRlySPPty(int iRelayModeIndex, int iParaIndex);
    void EnableCommandButtons(bool blEnabled);
    void cmdCorvCalibrat_Click();
    void cmdResetLog4Corv_Click();

    // ---- Window variables
    int32_t lReplyWaitMs = 100;
    int iTypeMode = 0;
    int32_t lLowLevelRaw = -1;
    int32_t lHiLevelRaw = -1;
    int32_t lProbeCalRaw = -1;
    double dblTotaliserSetPoint = 0;
    QString readTag;  // the Tag of cmdFunction(0): "Reading" while Read All fills the rows
    // The line speed row's text when HART was chosen: the speed ModBus goes back to where the
    // row shows none (its read over the HART line failed).
    QString speedBeforeHart_;

    const std::array<RowGeometry, kOutputAdjustRows>& places() const { return places_; }

protected:
    // The flow transmitter's relay set-point routines (values in their register form; see
    // flowmeter/RelaySetPoints.h).
    virtual double ReadRelaySetPoint(int relayMode, int32_t reg, const QString& name, int paramRow);
    virtual int WriteRelaySetPoint(int paramRow, int relayMode, const QString& text);
    virtual QString GetRelayValueText();
    // The diagnostics window's analog mode (while it is open).
    virtual void setAnalogMode(int mode);
    // The open Factory screen re-reads (after CalMounting and Reset LOG).
    virtual void refreshFactory();

private:
    ParamComboBox& row(int r) { return *screen_.cboParameter(r); }
    ParamLabel& lab(int r) { return *screen_.labParameter(r); }
    int32_t model() const;
    int32_t soft() const;
    bool oldMap() const;
    bool switchModel() const;  // models 20 to 25
    // Row r is a relay set point on the unit's map (IsRelaySetPointName).
    bool relaySetPointRow(int r) const;
    bool remote() const;
    bool busy();
    bool readingOrIdle();
    void setList(int r, const QStringList& entries);
    void showRow(int r, bool visible);
    void showText(int r, const QString& text);
    // Rows by model (loadParameters).
    void loadProtocolList(int32_t lModelNo);
    void showAddressedRows();
    void applyTypeMode(int32_t lModelNo);
    void loadListsByModel(int32_t lModelNo);
    void loadSwitchLists(int32_t lModelNo);
    void placeRelayAndAnalogRows(int32_t lModelNo);
    void FillAnalogModeLists();
    bool readAllBody(int n);
    void readSetPointBlock(int n);
    void readModel1Relays();
    void readPumpControllerRelays();
    void readSwitchAutoManual();
    void readSwitchRows();
    bool readRelayModes(int32_t m);
    void readPumpNumber(int r5);
    // Pump controller (model 4): with relay 1 in pump operation (entry 4) row 5 shows and reads
    // the pump number; otherwise row 5 hides and rows 3 and 4 are read.
    void showPumpRows();
    void ShowAnalog2FromReply();
    void pumpTakeOver(int p);
    void setPointsByOff();
    bool ReadProbeCalAndLevels();
    void ShowSwitchPointPercent(int iRow1, int iRow2, bool blCrossed);
    bool WriteSwitchPointPercent(int iRow);
    QString switchPointPercentText(double raw) const;
    void showSwitchPointAgain(int r);
    void WriteOutputAdjustRow(int r, bool& cancel);
    bool secondSetPointBelowFirst(int r);
    bool writeFlowRelaySetPoint(int r, bool& cancel);
    void writeSwitchAutoManual();
    void writePumpNumber();
    void writeGeneralRow(int r, bool cancel);
    void afterWrite(int r);
    void cascade(int r);
    bool setPointsOutOfOrder(int first, int second);
    void RestartAmpAfterSpeedChange(int r);
    void pauseNote(int r);
    void restoreShown(int r);
    void setPortSettings(const QString& text);
    // Whether the PC's serial port is the line to the unit (direct serial or HART connection).
    bool pcPortIsTheLine() const;
    double cellNum(int r, int column) const;
    int32_t newAddress(int r) const;
    QString rowLabel(int r) const;

    ParameterScreen& screen_;
    OutputAdjustView& view_;
    std::array<RowGeometry, kOutputAdjustRows> places_{};
};

}  // namespace vz
