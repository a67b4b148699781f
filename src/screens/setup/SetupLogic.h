#pragma once

// What the set-up screens (Info, Tracking, Pump Control) and the bit-switch editors decide
// without widgets: which register blocks a model reads, the transducer check, the firmware
// advice, the restart command and its wait, the key filter of the screens and the switch
// lists of the bit words; for the Factory screen its row build, Read All plan, lock rules and
// reset panel. The windows (frmInfo, frmTrack, frmPumpCtrl, frmFactory, BitSwitchEditor) apply
// these to their rows.
//
// One header for the screens' rules; their code is split by screen beside it: SetupLogic.cpp
// (the shared state and key filter), InfoLogic.cpp, TrackLogic.cpp, BitWords.cpp,
// TxSetupLogic.cpp, FactoryLogic.cpp and FactoryResetPanel.cpp.

#include "shell/Identification.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vz {

// Run state the set-up screens share with the rest of the program.
struct SetupState {
    bool gbFormBusy = false;        // a set-up window is busy; every row change, Read All and Write All ends it
    int16_t giAdvFilterParent = 0;  // menu of the screen that opened the bit-switch editor (3 Tracking, 4 Factory)
    int32_t glTypeValue = 0;        // the unit's type word, from the Info screen's block read
    float SensorSoftVersion = -1.0f; // the sensor's software version x 100; -1 while none was read

    static SetupState& instance();
    static void reset();
};
inline SetupState& setupState() { return SetupState::instance(); }

// Menu numbers of the screens.
inline constexpr int kMenuTracking = 3;
inline constexpr int kMenuInfo = 10;
inline constexpr int kInfoDeviceIdRow = 3;  // the Info screen's device-ID row (a write moves the unit)
inline constexpr int kMenuPumpCtrl = 12;

// Registers the screens use directly.
inline constexpr int32_t kRegCommand = 100;
inline constexpr int32_t kRegMapCommand = 517;
inline constexpr int32_t kRegSensorNo = 103;
inline constexpr int32_t kRegSensorKind = 405;
inline constexpr int32_t kRegTransducerIdBase = 73;  // + sensor number: 74 sensor 1, 75 sensor 2
inline constexpr int32_t kCmdPause = 256;
inline constexpr int32_t kCmdRunning = 0;

// The status text of a failed block or row read on the set-up screens.
inline const QString kUnableToRead = QStringLiteral("Unable to read successfully...");

bool IsSwitchModel(int32_t modelCode);  // 20 to 26

// ---- Info screen

// Where the Info screen reads its identity blocks.
struct InfoBlockPlan {
    int32_t ampStart = 0;     // 1 for model 0 below version 3.90, else 0
    int32_t sensorStart = 0;  // 256 on the old map, else 401
    int sensorCount = 4;      // 6 for the switch family
};
InfoBlockPlan InfoBlockPlanFor(int32_t modelCode, float softVersion, bool oldAmpSoftVer);

// Whether the transducer does not fit the amplifier: a model-4 unit whose sensor kind is not 4
// (also when register 405 could not be read), a model-0 unit whose sensor kind is 4.
bool TransducerMismatch(int32_t modelCode, std::optional<int32_t> sensorKind);

// The latest version x 100 of a firmware-table entry; 0 for an empty or missing entry.
float LatestFirmwareVersion(int index);

// The text of the "Old Firmware" box, empty when nothing is to be advised.
// latestAmp: the table's version for the remote switch amplifier (index 20); latestModel: for
// the model code.
QString FirmwareAdviceText(bool remoteSwitch, float softVersion, float sensorSoftVersion, float latestAmp,
                           float latestModel);

// The restart command of a button of the Info screen and the wait that follows it.
struct RestartPlan {
    int32_t address = kRegCommand;
    int32_t value = 0;
    int cycles = 0;           // cycles of one-second waits, each ended by a read of 5 registers from 1
    int secondsPerCycle = 0;
};
RestartPlan RestartPlanFor(int index, const QString& buttonTag, bool button1Hidden, int32_t modelCode, bool smartTdr);

// The status text of one second of the restart wait.
QString RestartWaitText(int cycle, int count, int secondsPerCycle);

// The row roles of the Info screen: which rows are shown for a model besides the memory map.
bool InfoSensorRowsHidden(int32_t modelCode, bool remoteSwitch);

// ---- Tracking screen

struct TrackRoles {
    int sensorNoRow = 15;
    int rowA = 12;      // needs firmware 3.06
    int rowB = 13;      // needs 3.91, or 3.90 on the maker's own brand
    int pairFirst = 14; // two consecutive registers read together
};
TrackRoles TrackRolesFor(int32_t modelCode);

struct BlockPlan {
    int count = 0;      // registers
    int rows = 0;       // rows from the first row
    int32_t start = 0;  // first register
    int firstRow = 0;
};
// The first block of Read All; nothing for the switch kinds 20 to 25.
std::optional<BlockPlan> TrackFirstBlock(int32_t modelCode, bool oldAmpSoftVer);
bool TrackRowAApplies(float softVersion);
bool TrackRowBApplies(float softVersion, int32_t brandCode);
// The entries of row 3 (the switch choice row).
QStringList TrackRow3List(int32_t modelCode);

// ---- Key filter of the set-up screens and bit editors: Enter moves to the next field, digits,
// Backspace and "." pass, "," becomes ".", every other key is dropped (KeyAscii := 0). A row
// that takes a sign (a temperature row: degrees Celsius go below zero) lets "-" pass too.
void SetupKeyPress(int16_t& KeyAscii, bool takesSign = false);

// ---- Bit words

struct BitSwitch {
    int bit = 0;
    QString label;
    QString entry0;       // bit clear
    QString entry1;       // bit set
    bool locked = false;  // never editable ("Reserved")
    bool hidden = false;  // row not shown; its bit goes back as read
    QString tooltip;
};

struct BitEditorDef {
    QString caption;
    QString statusPrefix;  // "AdvFilter = ", "DirFlags = "
    std::vector<BitSwitch> switches;
};

// Whether the bit editors' switches may be changed at access level `level`.
bool BitEditorUnlocked(int level);

BitEditorDef AdvFilterEditorDef(bool modeCntrl);
BitEditorDef PumpDirFlagsDef();
BitEditorDef PumpAdvCtrlsDef();

// The switches of a word: entry index (0 or 1) per switch, in the definition's order. A word
// outside 0 to 65535 shows every switch clear.
std::vector<int> SwitchStatesOf(const BitEditorDef& def, int64_t word);
// The word the switches give: the sum of 2^bit over the switches set.
int64_t WordOfSwitches(const BitEditorDef& def, const std::vector<int>& states);
// The bits of a word (0 to 65535) that no switch of the editor stands for; 0 outside that range.
int64_t BitsWithoutSwitch(const BitEditorDef& def, int64_t word);

// The bit editor's running word: a change of one switch adds or takes its bit once.
class BitWordEdit {
public:
    BitWordEdit(BitEditorDef def, int64_t word);
    const BitEditorDef& def() const { return def_; }
    int64_t word() const { return word_; }
    int kept(size_t index) const { return kept_[index]; }
    // The user left switch `index` showing `text`: returns the entry the switch shows now (its
    // kept state when the text is neither entry) and updates the word.
    int change(size_t index, const QString& text);
    // The word to write on close: the switches set (hidden rows included), and the bits that no
    // switch stands for as they were read (the editor cannot show or change them).
    int64_t closingWord() const { return WordOfSwitches(def_, kept_) + BitsWithoutSwitch(def_, read_); }

private:
    BitEditorDef def_;
    int64_t read_;
    int64_t word_;
    std::vector<int> kept_;
};

// ---- Factory screen (menu 4)

inline constexpr int kMenuFactory = 4;
inline constexpr int kFactoryRows = 35;
inline constexpr int kFactoryBuiltRows = 27;  // rows 0 to 26 are ever built or shown

// What the Factory screen's build and reads depend on besides the table.
struct FactoryContext {
    int32_t model = -1;       // the current ModelCode
    float softVersion = 0.0f; // SoftVersion
    bool oldMap = false;      // oldAmpSoftVer
    bool remote = false;      // GetIsRemoteSwitch
    bool dual = false;        // IsDualSensorMode
    int access = 0;           // gbyAccessPriority
};
FactoryContext FactoryContextNow();

// The sensor-number row: 16 for model 0 from version 5.78, else 15.
int FactorySensorNoRow(int32_t model, float softVersion);

// A list the build gives a row (an empty list clears it).
struct FactoryRowList {
    int row = 0;
    QStringList entries;
    bool onlyWhenEmpty = false;  // filled only when the row's list is empty
};

struct FactoryBuild {
    int sensorNoRow = 15;
    std::vector<FactoryRowList> lists;
    std::vector<std::pair<int, int>> moved;  // (row, row whose place it takes)
    bool row13Disabled = false;
    int shownCount = 0;           // rows shown by the row pass
    bool slopeMinHidden = false;  // a "SLOPE MIN" row was hidden (model 0 below 5.78)
};

// Patches menu 4 of the current table for model lModelNo (rows shown and hidden, labels,
// registers, scaling, limits) and runs the row pass over rows 0 to 26 for the current model
// (ctx.model): the "SLOPE MIN" gate and model 26's row 4 register. The window applies the
// returned lists, moves and counts to its rows.
FactoryBuild PatchFactoryTable(int32_t lModelNo, const FactoryContext& ctx);

// The caption of a shown row: Label + suffix; "Slope Max" + suffix for the "SLOPE DIST" row of
// model 0 from version 5.78.
QString FactoryCaption(int32_t model, float softVersion, const QString& label, const QString& suffix);

// Whether a shown row is editable: the first rule that matches its caption decides.
bool FactoryRowUnlocked(int32_t model, const QString& caption, int access);

// Info screen: whether row r is editable at access level `level` in edition `edition`; rows that
// the level does not lock (1, 8 to 12) are.
bool InfoRowUnlocked(int row, int level, int edition);

// Model 0: the new tops (twips) of the rows that move up, (row, top).
std::vector<std::pair<int, int>> FactoryRespacedTops(int32_t model, int shownCount, bool slopeMinHidden);

// One step of the Factory screen's Read All.
struct FactoryReadStep {
    enum Kind {
        Rows,          // ParameterRead(first, last)
        Block,         // BlockRead(count, last - first + 1, start, first)
        FromReply,     // row `first` from the reply of the last block (red when it failed)
        Wait,          // WaitMs(100)
        SensorNo,      // ReadSensorNo into row `first`
        Enable,        // rows first and last enabled
        NotApplicable  // rows first and last disabled, showing "N/A"
    };
    Kind kind = Rows;
    int first = 0;
    int last = 0;
    int count = 0;
    int32_t start = 0;
    bool operator==(const FactoryReadStep&) const = default;
};
// The reads of Read All for the current model, after the build (rows "when shown" are those
// the build left with a register, AddressDec > 0).
std::vector<FactoryReadStep> FactoryReadAllPlan(const FactoryContext& ctx, int sensorNoRow);
// Model 26 ends with rows 0, 4 and 9 showing "N/A".
inline constexpr int kFactoryModel26NaRows[3] = {0, 4, 9};

// ---- Factory reset and calibration panel

struct ResetPanelLayout {
    int frameTop = 6480;      // twips
    int frameHeight = 1080;
    int tops[4] = {120, 600, 1080, 1560};
    QString captions[4];
    bool visible[4] = {true, true, true, true};
    bool enabled[4] = {false, false, false, false};
};
// The panel as loaded (before any arrangement).
ResetPanelLayout ResetPanelAsLoaded();
// The arrangement made on every activation of the Factory screen.
ResetPanelLayout ArrangeResetPanel(int32_t model, int access, bool oldMap, bool remote, bool smartTdr);
// Which reset buttons are usable when the screen's buttons are enabled again: all four, or only
// the sensor reset (button 1) on the old map.
bool ResetButtonUsable(int index, bool oldMap);
// A button can be seen: shown and lying wholly inside the frame's height.
inline constexpr int kResetButtonHeight = 405;
bool ResetButtonSeen(const ResetPanelLayout& layout, int index);

// The logged extremes Reset LOG writes, in order.
struct LogExtreme {
    QString name;
    int32_t reg = 0;
    int32_t value = 0;
};
std::vector<LogExtreme> ResetLogPlan(int32_t model, bool remote);
// "Reset LOG failed on " + names joined by ";" + ".".
QString ResetLogFailureText(const QStringList& failedNames);

// The temperature trim of button 3: the trim register (434 remote, else 34), and which trim
// the model takes (0 none, 1 DoTempTrim, 2 DoTempTrimTenths).
inline constexpr int32_t kRegTempTrimSource = 134;
int32_t TempTrimRegister(bool remote);
int TempTrimKind(int32_t model);

// ---- Transducer Set-up screen (menu 2)

inline constexpr int kMenuTxSetup = 2;
inline constexpr int kTxSetupRows = 22;
inline constexpr int32_t kSonarSeriesFrequency = 151;  // transducer frequency of a sonar-series sensor
inline constexpr int32_t kRegTdrTempTrim = 427;        // the radar's temperature trim
inline constexpr int32_t kTdrBlockStart = 417;         // the radar's set-up block
inline constexpr int kTdrBlockCount = 12;

// The sensor-number row of a dual-sensor unit: 11 on model 19, 14 otherwise.
int TxSensorNoRow(int32_t modelCode);

// The block of Read All for every model but 26 (which reads its own blocks): first register,
// registers and the rows from row 0 it fills. row12Enabled: the screen's row 12 is enabled.
BlockPlan TxSetupBlock(int32_t modelCode, bool oldAmpSoftVer, bool row12Enabled);

// What activation makes of the screen's caption, buttons and special rows.
struct TxSetupLayout {
    QString caption;
    QString sensorResetCaption = QStringLiteral("Sensor Reset");
    bool calMount = false;
    bool mapFunctions = false;
    bool sensorReset = false;
    bool ampReset = false;
    bool sensorResetLow = false;     // moved down level with Write All (the amplifier reset takes its place)
    bool mapLevelWithRead = false;   // model 2: the map button takes the sensor reset's place
    int heightTw = 6285;
    int tempTrimRow = 6;
    int percentRow1 = 0;
    int percentRow2 = 0;
};
TxSetupLayout TxSetupLayoutFor(int32_t modelCode, float softVersion, uint8_t accessLevel, int32_t txFrequency);

// A row's label: "EchoSize(V):" for a "THRESHOLD 2" row on a model-0 unit from 5.78, else
// the label and its suffix.
QString TxRowCaption(const QString& label, const QString& suffix, int32_t modelCode, float softVersion);

// The mapping registers of the address map in use.
struct MapRegisters {
    int32_t command = 517;
    int32_t status = 516;
};
MapRegisters MapRegistersFor(bool oldAmpSoftVer);
// Echo mapping from the Transducer Set-up screen: waits (ResponseTime + 1) x 100 ms, pauses and
// pulses except on models 11 and 2. From the Tracking screen: GetRetryWait, pause and pulse
// except on model 11.
int32_t TxSetupMapWaitMs(uint8_t responseTime);
bool TxSetupMapPauseAndPulse(int32_t modelCode);
bool TrackMapPauseAndPulse(int32_t modelCode);
// The map button is enabled with the others only from firmware 3.07.
bool MapButtonEnabled(bool flag, float softVersion);
// The mapping-progress timer's interval.
int MapTimerIntervalMs(uint8_t responseTime);

// The question of the second cal-mount click. caption0/1: the labels shown on the screen;
// label0/1: the table labels; both values in the first row's format.
QString CalMountQuestion(const QString& caption0, float start, const QString& caption1, float end,
                         const QString& format, const QString& label0, const QString& label1);

}  // namespace vz
