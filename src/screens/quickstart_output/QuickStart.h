#pragma once

// The Quick Start window's logic (window number 0, menu 0): which rows a model shows and with
// which lists, read all, write all, the single-row read and the write rules of a changed row.
// It works on the parameter-screen interface only; the window (frmQuickStart) adds the
// widgets, the row locks, placement and the events. Tests drive it on a plain screen.

#include "params/ParameterScreen.h"
#include "shell/Identification.h"
#include "shell/SensorNumber.h"
#include "core/FormRegistry.h"
#include "flowmeter/FlowElements.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace vz {

struct QuickStartRowFacts;

inline constexpr int kQuickStartMenu = 0;
inline constexpr int kQuickStartRows = 22;
inline constexpr uint32_t kRowPreset = 0x00FFFFA0;  // back colour of the rate preset rows


// The window-wide key filter: Enter moves to the next control ("{TAB}") and is dropped;
// digits, "." and Backspace pass; "," becomes "."; everything else is dropped.
void QuickStartKeyPress(int16_t& keyAscii);

// Where a row stands: column 0 (rows 0 to 10), 1 (rows 11 to 21) or 2 (preset rows beside
// their rate row), and its line from the top.
struct RowPlace {
    int line = 0;
    int column = 0;
    bool operator==(const RowPlace&) const = default;
};

// What the logic needs of the window beyond the parameter-screen interface.
class QuickStartView {
public:
    virtual ~QuickStartView();
    virtual void setRowLocked(int row, bool locked) = 0;
    virtual bool rowLocked(int row) const = 0;
    virtual void setRowToolTip(int row, const QString& tip) = 0;
    virtual void setWindowCaption(const QString& caption) = 0;
    virtual void setAmpResetVisible(bool visible) = 0;
    virtual void setAmpResetEnabled(bool enabled) = 0;
    // The places of the rows changed (after loadParameters).
    virtual void placesChanged() = 0;
};

class QuickStart {
public:
    QuickStart(ParameterScreen& screen, QuickStartView& view);
    virtual ~QuickStart();

    // ---- Window events
    void formLoad();
    void formActivate();
    // Read all (0) and write all (1) between disabling and enabling the buttons.
    void readAllRows();
    void writeAllRows();
    // The Change event of a row changed by the user (list choice or typed text).
    void rowChanged(int index);
    // Re-reads one row (double click, refused changes, other windows).
    void cboParameter_DblClick(int index);
    // Writes a changed row the user leaves; also run by write all and the rate presets.
    void cboParameter_Validate(int index);

    void loadParameters(int32_t lModelNo);
    // The rows built again for another identity of the unit show what they showed: the locks
    // that follow from the rows shown are set as after a read (a rate row is locked unless its
    // preset says Custom; a dual sensor's row of the sensor not selected is locked).
    void rowsShownAgain();
    // A restore filled the rows: each rate preset shows the preset of the rate restored (the
    // record's preset entry is the preset chosen when it was saved, not that of the rate).
    void rowsRestored();
    // The register value of a row's table value: the display mode and the sonar density lists
    // keep the entry's position, their registers the position plus the list's offset.
    int32_t registerValueOfRow(int index, int32_t tableValue);
    // Runs the window's loadFlowParameters (the unit refresh of open windows calls it).
    void callLoadFlowParameters(int iLastParams) { loadFlowParameters(iLastParams); }
    void setVolumeMode(int16_t mode) { volumeMode_ = mode; }

    // ---- Window variables
    int iAppTypeRow = 2;
    int iFailSafeRow = 7;
    int iDispModeRow = 10;
    int iDispModeOffset = 0;
    int iDensityRow = 7;
    int iDensityOffset = 0;
    bool blTdrDispList = false;
    int iAppTypeIndex = 0;
    int iFillPreset = 0;
    int iEmptyPreset = 0;
    QString formTag = QStringLiteral("Loading");  // "Loading" until the first activation
    bool writingAll = false;                       // cmdFunction(1)'s Tag "Writting"
    bool restoreMode = false;                      // loaded while saved settings are restored

    const std::array<RowPlace, kQuickStartRows>& places() const { return places_; }
    // Row count N of the model's block (rows 0 to N - 1), and its first register and size.
    struct Block {
        int32_t first = 12;
        int registers = 17;
        int rows = 11;
    };
    Block blockFor() const;
    bool sonarFrequency() const;  // frequency 151
    bool sonarSeries() const;     // model 0 at frequency 151

    // ---- Command buttons, amplifier reset, rate presets and control status
    // Enables or disables "Read All Parameters", "Write All Parameters" and "Amp Reset".
    void EnableCommandButtons(bool blEnabled);
    // "Amp Reset": the shared amplifier reset, with the buttons disabled meanwhile.
    void cmdAmpReset_Click();
    // True while the amplifier reset runs (its re-read offer may read this window then).
    bool ampResetRunning() const { return ampResetRunning_; }
    void SyncRatePreset(int iRow);
    void showHeldAfterFailedWrite(int index, int offset);
    bool UpdateControlStatus(int iRow);
    bool WriteRateDerivedRows();
    // The window unloads: changes are ignored from now on.
    void formUnload();

    // ---- The sonar transmitter's density and application rows
    bool AutoSetGainThresholdEWidth(int iDensityIndex);
    bool AutoSetGainThresholdEWidth2(int iDensityIndex);
    bool WriteOutputType2AndAppSel(int iApp1Index, int iApp2Index);

    // ---- The flow transmitter's element rows and Flow Max
    void InitFlowElementTable();
    void loadFlowParameters(int iLastParams);
    void ReadFlowElementRow(int iRow, int iLastParams);
    // What became of an element row's entry: written, refused (nothing sent, the refusal on
    // panel 1), or its write failed. Flow Max follows only a written entry.
    enum class ElementWrite { Written, Refused, Failed };
    ElementWrite WriteFlowElementRow(int iRow, int iLastParams);
    bool RecalcFlowMax();
    const FlowElementTable& flowElements() const { return gvPrimElemTable_; }

protected:
    // ---- What the window adds; nothing here.
    virtual void openPumpControl() {}
    virtual void diagnosticsSetter(const char* /*name*/, int /*value*/) {}

private:
    ParamComboBox& row(int r) { return *screen_.cboParameter(r); }
    // Row 2 shows "PumpControl", the entry that opens the Pump Control window.
    bool isPumpControlEntry(int index);
    // Row r shows the value the unit holds (column 11) again, unchanged; a row never read
    // shows nothing, in the not-read colour.
    void showUnitValue(int r);
    bool busy();
    int32_t model() const;
    int32_t soft() const;
    bool oldMap() const;
    void setList(int r, const QStringList& entries);
    // Rows by model (loadParameters).
    void chooseKeyRows(int32_t lModelNo, bool f151);
    void resetRows();
    void loadListsByModel(int32_t lModelNo, int32_t v, bool f151);
    void loadLevelLists(int32_t lModelNo, int32_t v, bool f151);
    void loadApplicationList(int32_t lModelNo);
    void loadSwitchRows();
    void showRows();
    void applyModel11Places();
    bool inBlock(int r, const Block& block) const;
    void decodeBlockRow(int r, int offset, const Block& block);
    void decodeOffsetRow(int r, int rawWord, int offset);
    QList<int> rowsOutsideBlock(const Block& block);
    // Steps of readAllRows after the block.
    void readTdrDisplayModeAndLock();
    void readSonarRowsAfterBlock(const Block& block, const QList<int>& outside);
    void readModelRowsAfterBlock(int N);
    void readOffsetRow(int r, int offset);
    void readTdrDisplayMode(int r);
    void RelabelLevel2Rows();
    bool ReadFlowMaxRow(int r);
    void pauseNote(int32_t address, int r);
    void presetChanged(int index);
    // A changed row, one rule at a time (QuickStartWrite.cpp; the rules in QuickStartWriteRules.h).
    bool takeChangedRow(int index);
    QuickStartRowFacts rowFacts(int index);
    bool refusedByFirmware(const QuickStartRowFacts& facts);
    bool refusedUniversal(int index);
    void keepFixedRate(int index);
    void writeFlowElementEntry(int index);
    void writeApplicationNumber(int index);
    void writeLevel2Percent(int index);
    void writeOffsetListRow(int index);
    void writeSonarDensity(int index);
    void writeFlowMax(int index, const QString& typed);
    void writeTransducerNumber(int index, const QString& typed);
    void writeParameter(int index);
    void afterWrite(int index);
    void showRegisterValue(int32_t address, int32_t value);
    void lockSensorRows();
    void flowRowShows(int r, const FlowElementParam& p, double raw);
    ParameterScreen* openScreen(int element, uint8_t mark, FormId id) const;

    ParameterScreen& screen_;
    QuickStartView& view_;
    std::array<RowPlace, kQuickStartRows> places_{};
    int16_t volumeMode_ = 0;
    bool presetRows_ = false;
    bool ampResetRunning_ = false;
    FlowElementTable gvPrimElemTable_;
};

}  // namespace vz
