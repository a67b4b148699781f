#pragma once

// The 32-point table written into the instrument and read back from it, for the vessel window
// (a volume table) and the head-to-flow window (a flow table). The two differ only in the
// values of a `TableVariant`: the pause code, the texts that name the table, the offset-flag
// rule, the display mode and the kind of settings record.
//
// The write runs in passes: pause, unlock, ready check (with the main window's progress bar and
// a Retry/Cancel box), the offset flag, 62 point words and the two FSV words, the read-back and
// its exact comparison (a Retry/Cancel box listing the differences), store, unit, display mode,
// the Quick Start display-mode row, span and the settings record. Every exchange is one attempt;
// the user repeats through the boxes. All texts go to panel 1 of the status bar.
//
// No step ever leaves the unit paused: an ending with failure after the pause was sent sends the
// run command (a Cancel in the ready check sends the restart command instead). The window that
// runs a transfer stays alive until the transfer returns; when it is closed meanwhile, the
// transfer stops after the exchange in flight, puts the unit back and no longer touches it.

#include "tables/VesselRecords.h"
#include "tables/VesselTable.h"
#include "core/NumberFormat.h"
#include "core/UnitUndo.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace vz {
class ProgressBarView;
}

namespace vz::tables {

struct TableVariant {
    uint16_t pauseCode = 768;
    int displayMode = 1;          // register 19 after the write; also the Quick Start row's entry
    bool setCachedModeAfterRow = false;  // SetDisplayMode after the Quick Start row (flow)
    bool offsetTableByShape = true;      // shape 300 is the distance-adjustment (offset) table
    int recordType = kVolumeRecordType;

    // Texts of the write.
    QString notReadyBox;     // "Device is Not Ready to Write Volume Table."
    QString notReadyStatus;  // "Device is Not Ready to Write Volume Table; "
    QString writing;         // "Writing Volume Table..."
    QString percentFailed;   // "Write Volume% Failed; "
    QString readBackFailed;  // "Read Volume Table after Writing Failed; "
    QString retryRewrite;    // "Select 'Retry' to Re-Write Volume, 'Cancel' to Stop Writting."
    QString writingUnit;     // "Writing Volume Unit..." (empty: no text)
    QString unitFailed;      // "Write Volume Unit Failed; "
    QString changingMode;    // "Changing Display Mode to Volume..."
    QString writeSucceeded;  // "Write Volume Table Successfully"
    QString writeFailed;     // "Write Volume Table Failed."
    QString unverified;      // the ending of a stored table whose read-back failed

    // Texts of the read.
    QString reading;         // "Reading Volume Table..."
    QString readFailed;      // "Read Volume Table Failed; "
    QString readUnitFailed;  // "Read Volume Unit Failed; "
    QString readSucceeded;   // "Read Volume Table Successfully"
};

const TableVariant& VolumeTableVariant();
const TableVariant& FlowTableVariant();

// Texts shared by both variants.
inline const QString kReadyBoxTitle = QStringLiteral("Error Checking Device Status");
inline const QString kVerifyBoxTitle = QStringLiteral("Data Verification Failed");
inline const QString kReadLowHiTitle = QStringLiteral("Read Low/Hi Failed");
inline const QString kRunFailedText = QStringLiteral("UnPause Transducer Failed; ");
inline const QString kStoppedText = QStringLiteral("Window Closed; ");
// After the read's failure text when the FSV read does not fit a signed 32-bit number.
inline const QString kFsvOutOfRangeText = QStringLiteral("Full Scale Value Read is out of range.");

// Register first + k of the last read's reply in the shared reply buffer; 0 when the reply is
// shorter.
uint16_t ReplyWord(int k);

// A number as it goes into a register: the nearest integer, halves to the even neighbour.
int64_t RoundHalfEven(double v);

// What one read-back of the write area differs in: per point 0 to 30 the level and percent
// read when they differ from the written ones (-1 when equal), and the FSV read (-1 when
// equal).
struct VerificationRecord {
    std::array<int64_t, 31> level{};
    std::array<int64_t, 31> percent{};
    int64_t fsv = -1;
    bool differs() const;
};

// ReadLevelSpan: LowLevel and HiLevel (and slots 0 and 1) from registers 12 and 13, read as a
// block of ten; on failure slots 0 and 1 become 0 and the levels stay.
bool ReadLevelSpan(VesselState& s);

// The written words: rounded levels and percentages of points 0 to 30 and the rounded FSV x 10.
struct TableWords {
    std::array<int64_t, 31> level{};
    std::array<int64_t, 31> percent{};
    int64_t fsv = 0;
};
TableWords WordsOf(const LinTable& t);

// A write that cannot finish does not start: the box that refuses a table with a word that
// does not fit its register (0 to 65535; the FSV x 10 as two such words), or nothing when
// every word fits. The text lists each point's word that does not fit, as the verification box
// does, and names a Full Scale Value below 0 (or above what two words hold).
struct WriteRefusal {
    QString text;
    QString title;
};
inline const QString kInvalidTableTitle = QStringLiteral("Invalid Table Value");
std::optional<WriteRefusal> UnwritableWords(const TableWords& words);

// Compares the 64 registers read from 155 with the written words.
VerificationRecord Verify(const TableWords& written, const std::array<uint16_t, 64>& read);

// The verification box's text.
QString VerificationText(const TableWords& written, const VerificationRecord& record, const TableVariant& v);

// The ready check of a table write (steps of a pass after the unlock), for a table of another
// register layout that runs its own passes: up to five polls of the unlock register with the
// progress bar, then the Retry/Cancel box; Cancel sends the restart command. `stopped` is asked
// after every exchange, wait and box.
// Cancelled: the user chose to stop, and the restart command went out (CancelledRestartFailed: it
// failed).
enum class TableReady { Yes, Cancelled, CancelledRestartFailed, Stopped };
TableReady CheckTableReady(const TableVariant& v, ProgressBarView* progress, const std::function<bool()>& stopped);

// What the transfer needs of the window that runs it. The window keeps its state in the
// VesselState given to the transfer; these calls show it.
class TableTransferWindow {
public:
    virtual ~TableTransferWindow();
    // The window was closed: the transfer stops after the exchange in flight.
    virtual bool closing() const = 0;

    // Write: the list index of the chosen unit (cboMeasure(0)); the settings record of that
    // type saved (rwVesselSettings("W")), true on success.
    virtual int unitListIndex() const = 0;
    virtual bool saveSettings(int recordType) = 0;

    // Read, in the order the read calls them.
    virtual void enableShapeInputs() = 0;
    virtual void showFsv() = 0;                        // cboMeasure(3) := Value[31] / 10
    virtual void showLevelBoxes(bool read) = 0;        // txtParameter(0), (1) shown or emptied
    virtual VesselSettingsRead loadSettings(int recordType) = 0;  // rwVesselSettings("R"), its boxes
    virtual void disableShapeEntries() = 0;            // after a failed settings load
    virtual void takeSavedShape(int16_t savedVesselId) = 0;
    virtual void arrangePanels() = 0;                  // the panels of the shape in force
    virtual void refreshTable() = 0;                   // FillVolumeGrid, DrawVolumeCurve
    virtual int unitCount() const = 0;
    virtual void selectUnit(int index) = 0;            // with the unit change; UnitIndex follows
    virtual void showDensity() = 0;                    // cboMeasure(2) := Density / 1000
};

class TableTransfer {
public:
    TableTransfer(const TableVariant& variant, VesselState& state, TableTransferWindow& window,
                  ProgressBarView* progress);

    // True when the table was written, verified, stored and the settings record saved.
    bool WriteVolumeTable();
    // True when the table, the span and the unit were read and the settings record loaded.
    bool ReadVolumeTable();

    // Whether the last write stored a table whose read-back failed.
    bool storedUnverified() const { return unverified_; }

private:
    enum class Ready { Yes, Cancelled, Stopped };
    Ready readyCheck();
    bool fail(const QString& text);
    void putBack();
    bool stopped() const;
    bool write(int reg, int64_t value);

    // The stages of WriteVolumeTable. A stage's Step is nothing when the write goes on, or the
    // result the write ends with (after fail()).
    using Step = std::optional<bool>;
    enum class ReadBack { Matches, NotRead, WriteAgain };
    Step written(int reg, int64_t value, const QString& failText);
    Step pauseAndUnlock();
    Step clearOffsetFlag();
    Step writeTableWords(const TableWords& words);
    Step confirmTable(const TableWords& words, ReadBack& found);
    Step storeTable();
    Step setOffsetFlag();
    Step writeDisplayMode();
    Step saveLevels();
    bool finishWrite(bool readBackFailed);

    // The stages of ReadVolumeTable, Steps as the write's; fsvFits: the full-scale value read
    // fits its signed number; takeSavedSettings: whether the saved settings record was read.
    Step readTablePoints(bool& fsvFits);
    Step readLevelSpanUntilCancelled();
    bool takeSavedSettings();
    Step readUnit(bool& result);
    bool finishRead(bool result, bool fsvFits);

    const TableVariant& v_;
    VesselState& s_;
    TableTransferWindow& w_;
    ProgressBarView* progress_;
    bool pauseSent_ = false;
    bool restartSent_ = false;
    // The run and the lock a way out owes the unit while the write has it paused and unlocked.
    RegisteredUndo pauseOwed_;
    RegisteredUndo unlockOwed_;
    bool unverified_ = false;
};

}  // namespace vz::tables
