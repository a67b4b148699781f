#pragma once

// What the set-up screens (Info, Tracking, Pump Control) and the bit-switch editors decide
// without widgets: which register blocks a model reads, the transducer check, the firmware
// advice, the restart command and its wait, the key filter of the screens and the switch
// lists of the bit words. The windows (frmInfo, frmTrack, frmPumpCtrl, BitSwitchEditor) apply
// these to their rows.

#include "shell/Identification.h"

#include <QString>
#include <QStringList>

#include <cstdint>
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
// Backspace and "." pass, "," becomes ".", every other key is dropped (KeyAscii := 0).
void SetupKeyPress(int16_t& KeyAscii);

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

BitEditorDef AdvFilterEditorDef(bool modeCntrl);
BitEditorDef PumpDirFlagsDef();
BitEditorDef PumpAdvCtrlsDef();

// The switches of a word: entry index (0 or 1) per switch, in the definition's order. A word
// outside 0 to 65535 shows every switch clear.
std::vector<int> SwitchStatesOf(const BitEditorDef& def, int64_t word);
// The word the switches give: the sum of 2^bit over the switches set.
int64_t WordOfSwitches(const BitEditorDef& def, const std::vector<int>& states);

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
    // The word to write on close: the switches set (hidden rows included).
    int64_t closingWord() const { return WordOfSwitches(def_, kept_); }

private:
    BitEditorDef def_;
    int64_t word_;
    std::vector<int> kept_;
};

}  // namespace vz
