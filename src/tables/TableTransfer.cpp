/*
 * Writes a 32-point volume or flow table to the unit and reads one back into the shared
 * VesselState, with a TableVariant steering what differs. A write rounds the table to words,
 * refuses one that does not fit, then pauses and unlocks the unit, sends, compares, stores and
 * writes the settings that go with the table. A read fills the points, the level span, the saved
 * shape and the unit, in that order. An empty Step means go on; a filled one ends the transfer
 * with its value. Until the store, a write that breaks off leaves through fail(), which locks the
 * table and lets the unit run, unless a restart was sent.
 */
#include "tables/TableTransfer.h"

#include "core/CoreState.h"
#include "core/Frames.h"
#include "core/Neighbours.h"
#include "core/NumberFormat.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "core/UnitUndo.h"
#include "params/OffsetProgFlag.h"
#include "params/RegisterMap.h"
#include "platform/windows/Prompts.h"
#include "platform/system/Waiter.h"
#include "shell/Identification.h"
#include "shell/LaterServices.h"
#include "shell/ProgressBarView.h"

#include <cmath>

namespace vz::tables {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Both tables share one transfer, so codes, flags and wording that differ are gathered here. Only
// the "%1" is replaced by the word: "Write %1% Failed; " becomes "Write Volume% Failed; " with its
// percent sign kept.
TableVariant MakeVariant(const QString& word, bool flow)
{
    TableVariant v;
    v.pauseCode = flow ? CmdPause : CmdPauseForTable;
    v.displayMode = flow ? 0 : 1;
    v.setCachedModeAfterRow = flow;
    v.offsetTableByShape = !flow;
    v.recordType = flow ? kFlowRecordType : kVolumeRecordType;
    v.notReadyBox = QStringLiteral("Device is Not Ready to Write %1 Table.").arg(word);
    v.notReadyStatus = QStringLiteral("Device is Not Ready to Write %1 Table; ").arg(word);
    v.writing = QStringLiteral("Writing %1 Table...").arg(word);
    v.percentFailed = QStringLiteral("Write %1% Failed; ").arg(word);
    v.readBackFailed = QStringLiteral("Read %1 Table after Writing Failed; ").arg(word);
    v.retryRewrite = QStringLiteral("Select 'Retry' to Re-Write %1, 'Cancel' to Stop Writting.").arg(word);
    // Empty for a flow table: storeTable() then leaves the storing text on the panel while the
    // unit index is written.
    v.writingUnit = flow ? QString() : QStringLiteral("Writing Volume Unit...");
    v.unitFailed = QStringLiteral("Write %1 Unit Failed; ").arg(word);
    v.changingMode = QStringLiteral("Changing Display Mode to %1...").arg(word);
    v.writeSucceeded = QStringLiteral("Write %1 Table Successfully").arg(word);
    v.writeFailed = QStringLiteral("Write %1 Table Failed.").arg(word);
    // One arg() call fills both "%1" places with the same word.
    v.unverified = QStringLiteral("Write %1 Table Successfully, but Not Verified: Read %1 Table after Writing Failed.")
                       .arg(word);
    v.reading = flow ? QStringLiteral("Read Flow Table") : QStringLiteral("Reading Volume Table...");
    v.readFailed = QStringLiteral("Read %1 Table Failed; ").arg(word);
    v.readUnitFailed = QStringLiteral("Read %1 Unit Failed; ").arg(word);
    v.readSucceeded = QStringLiteral("Read %1 Table Successfully").arg(word);
    return v;
}

// Asked again at each register access, so the device number is the one in force at that moment,
// not one held since the transfer began.
int32_t TransferDevice()
{
    return shell().glDeviceID;
}

QString Num(int64_t n)
{
    return QString::number(n);
}

}  // namespace

// Of the ten words read, the first two are used, so the high level lies in the register after the
// low one. On failure the two parameters become 0 while LowLevel and HiLevel keep their former
// values; callers must go by the result.
bool ReadLevelSpan(VesselState& s)
{
    if (ReadRegisters(TransferDevice(), RegLowLevel, 10)) {
        s.LowLevel = ReplyWord(0);
        s.HiLevel = ReplyWord(1);
        s.ParamValue[0] = s.LowLevel;
        s.ParamValue[1] = s.HiLevel;
        return true;
    }
    s.ParamValue[0] = 0;
    s.ParamValue[1] = 0;
    return false;
}

namespace {

// After a read: the low level lies in the bottom section when it is below h1, as the table
// computation decides it (shapes with a bottom section only).
bool LowInBottom(const VesselState& s)
{
    // The slot of h1 in ParamValue depends on the shape; -1 marks a shape without a bottom
    // section, which returns before the slot is used as an index.
    int h1Slot = -1;
    if (s.VesselID == kConeBottom)
        h1Slot = 5;
    else if (s.VesselID == kPyramidBottom || s.VesselID == kCutConeBottom)
        h1Slot = 6;
    if (h1Slot < 0)
        return false;
    // With ParamValue[2] = 5000, ParamValue[3] = 0 and a low level of 4800, c is 0.2; an h1 of 500
    // gives 0.5 - 0.2 > 0, so the low level is in the bottom. A level exactly at h1 does not count
    // as below it.
    const double c = (s.ParamValue[2] - (s.LowLevel - s.ParamValue[3])) / 1000;
    return s.ParamValue[std::size_t(h1Slot)] / 1000 - c > 0;
}

}  // namespace

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid for transfers that hold it.
const TableVariant& VolumeTableVariant()
{
    static const TableVariant v = MakeVariant(QStringLiteral("Volume"), false);
    return v;
}

const TableVariant& FlowTableVariant()
{
    static const TableVariant v = MakeVariant(QStringLiteral("Flow"), true);
    return v;
}

// Takes word k of the last reply, whose data starts at byte 3: word 0 needs bytes 3 and 4, hence a
// length of at least 5. A shorter reply gives 0, which looks like a real 0, so the result of the
// read must be checked first. The next exchange may replace the buffer.
uint16_t ReplyWord(int k)
{
    const QByteArray& rx = core().gbyRxBuf;
    if (rx.size() < 5 + 2 * k)
        return 0;
    return uint16_t(MakeWord(uint8_t(rx[3 + 2 * k]), uint8_t(rx[4 + 2 * k])));
}

// Ties go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. The values sent and the values
// compared after reading back both come from this one rounding.
int64_t RoundHalfEven(double v)
{
    return int64_t(std::nearbyint(v));  // the default rounding mode: to nearest, ties to even
}

// -1 stands for a word that matched. Words read are unsigned, so a read value of 0 still counts as
// a difference and the tests must be >= 0, not > 0.
bool VerificationRecord::differs() const
{
    if (fsv >= 0)
        return true;
    for (std::size_t i = 0; i < level.size(); ++i)
        if (level[i] >= 0 || percent[i] >= 0)
            return true;
    return false;
}

// The top point gives only its full-scale value; its level and percentage are not sent, and a read
// rebuilds them from the level span and 10000.
TableWords WordsOf(const LinTable& t)
{
    TableWords w;
    for (int i = 0; i < 31; ++i) {
        w.level[std::size_t(i)] = RoundHalfEven(t(i, 0));
        w.percent[std::size_t(i)] = RoundHalfEven(t(i, 1));
    }
    w.fsv = RoundHalfEven(t(kTopPoint, 2));
    return w;
}

// Returns nothing when the whole table can be sent. Otherwise it collects each word that does not
// fit, so the user sees all of them in one box, together with a full-scale value that is out of
// range.
std::optional<WriteRefusal> UnwritableWords(const TableWords& words)
{
    constexpr int64_t kWordMax = 65535;
    // The largest number two words can carry, 4294967295. The table holds ten times the full-scale
    // value, so the message shows it divided by ten, 429496729.5.
    constexpr int64_t kFsvMax = 65536 * kWordMax + kWordMax;
    const auto fits = [](int64_t w) { return w >= 0 && w <= kWordMax; };
    QString points;
    for (std::size_t i = 0; i < 31; ++i) {
        const QString point = QStringLiteral("Point ") + Num(int64_t(i) + 1) + QStringLiteral(" --> ");
        if (!fits(words.level[i]))
            points += point + QStringLiteral("Mat Level is ") + Num(words.level[i]) + QStringLiteral(".") + kCrLf;
        if (!fits(words.percent[i]))
            points += point + QStringLiteral("Vol% is ") + Num(words.percent[i]) + QStringLiteral(".") + kCrLf;
    }
    QString fsv;
    if (words.fsv < 0)
        fsv = QStringLiteral("Full Scale Value must be >= 0") + kCrLf;
    else if (words.fsv > kFsvMax)
        fsv = QStringLiteral("Full Scale Value must be <= ") + FormatGeneral(double(kFsvMax) / 10) + kCrLf;
    if (points.isEmpty() && fsv.isEmpty())
        return std::nullopt;
    WriteRefusal r;
    if (!points.isEmpty())
        r.text = QStringLiteral("Following Point(s) cannot be Written, Values must be >= 0 and <= 65535: ") + kCrLf
            + points + kCrLf;
    r.text += fsv + QStringLiteral("Please change the setting and try again") + kCrLf + kCrLf;
    // When points and full-scale value are both refused, the box takes the title for the points.
    r.title = points.isEmpty() ? QStringLiteral("Invalid Full Scale Value") : kInvalidTableTitle;
    return r;
}

// Expects the 64 words in the order they were sent: level and percentage of point i at 2i and 2i +
// 1, the full-scale value in 62 (high) and 63 (low). High 1 and low 4464 give 65536 + 4464 =
// 70000.
VerificationRecord Verify(const TableWords& written, const std::array<uint16_t, 64>& read)
{
    VerificationRecord r;
    for (std::size_t i = 0; i < 31; ++i) {
        const int64_t level = read[2 * i];
        const int64_t percent = read[2 * i + 1];
        r.level[i] = level != written.level[i] ? level : -1;
        r.percent[i] = percent != written.percent[i] ? percent : -1;
    }
    const int64_t fsv = int64_t(read[62]) * 65536 + read[63];
    r.fsv = fsv != written.fsv ? fsv : -1;
    return r;
}

QString VerificationText(const TableWords& written, const VerificationRecord& record, const TableVariant& v)
{
    QString text = QStringLiteral("Following Point(s) Failed Data Verification, Value Read are: ") + kCrLf;
    for (std::size_t i = 0; i < 31; ++i) {
        const QString point = QStringLiteral("Point ") + Num(int64_t(i) + 1) + QStringLiteral(" --> ");
        // One line per point: a level that differs is reported and the percentage is named only
        // when the level matched.
        if (record.level[i] >= 0)
            text += point + QStringLiteral("Mat Level Written is ") + Num(written.level[i]) +
                    QStringLiteral(", Mat Level Read is ") + Num(record.level[i]) + QStringLiteral(".") + kCrLf;
        else if (record.percent[i] >= 0)
            text += point + QStringLiteral("Vol% Written is ") + Num(written.percent[i]) +
                    QStringLiteral(", Vol% Read is ") + Num(record.percent[i]) + QStringLiteral(".") + kCrLf;
    }
    if (record.fsv >= 0)
        text += QStringLiteral("Point 32 --> ") + QStringLiteral("Vol Written is ") + Num(written.fsv) +
                QStringLiteral(", Vol Read is ") + Num(record.fsv) + QStringLiteral(".") + kCrLf;
    return text + kCrLf + v.retryRewrite + kCrLf;
}

TableTransferWindow::~TableTransferWindow() = default;

// progress may be null, and the bar is then left out.
TableTransfer::TableTransfer(const TableVariant& variant, VesselState& state, TableTransferWindow& window,
                             ProgressBarView* progress)
    : v_(variant), s_(state), w_(window), progress_(progress)
{
}

bool TableTransfer::stopped() const
{
    return w_.closing();
}

// The range is checked here again because the levels and the unit index do not pass through
// UnwritableWords(). A refused value looks to the caller like a failed write.
bool TableTransfer::write(int reg, int64_t value)
{
    if (value < 0 || value > 65535)
        return false;  // never sent as another number
    return WriteRegister(TransferDevice(), reg, int32_t(value));
}

void TableTransfer::putBack()
{
    // The unit is never left paused: the run command after a pause that went out (its reply may
    // have been lost), unless the restart command was sent instead.
    if (!pauseSent_ || restartSent_)
        return;
    // The debt is cleared only when the run command succeeded; otherwise it stays pending.
    // pauseSent_ is still set after the store, so a failure in a later step sends the run command
    // once more.
    if (!WriteRegister(TransferDevice(), RegCommand, CmdRun))
        AppendStatusPanel(kRunFailedText);
    else
        pauseOwed_.done();
}

// The common way out of a broken write. It returns false so that a step can hand it straight on as
// a filled Step. An empty text keeps the message already on the panel, and the closing words are
// appended to it.
bool TableTransfer::fail(const QString& text)
{
    if (progress_)
        progress_->hideProgressBar();
    if (!text.isEmpty())
        SetStatusPanel(text);
    // The table is locked again before the unit runs (the restart the user chose does both).
    if (!restartSent_)
        unlockOwed_.undoNow();
    putBack();
    AppendStatusPanel(v_.writeFailed);
    return false;
}

// Polls the unlock register until it shows the ready value, up to five times a round, and after a
// failed round lets the user start another or restart the transmitter. Rounds are not limited. The
// stop test follows each read, wait and box, since the window may close during them.
TableReady CheckTableReady(const TableVariant& v, ProgressBarView* progress, const std::function<bool()>& stopped)
{
    // The pause between polls grows with the response time setting: a setting of 3 gives 3 * 100 +
    // 200 = 500 ms. Five polls have four such waits between them.
    const int32_t pollWait = int32_t(core().gbyResponseTime) * 100 + 200;
    for (;;) {
        int value = 0;
        if (progress)
            progress->showProgressBar(0, 20000);
        QString boxText;
        QString status;
        for (int poll = 1; poll <= 5; ++poll) {
            SetStatusPanel(QStringLiteral("Checking Device Status..."));
            value += 1000;
            if (progress)
                progress->setProgressValue(value);
            const bool read = ReadRegisters(TransferDevice(), RegUnlock, 1);
            if (stopped())
                return TableReady::Stopped;
            if (read && ReplyWord(0) == kUnlockReadyValue) {
                if (progress)
                    progress->hideProgressBar();
                return TableReady::Yes;
            }
            // Only the fifth poll chooses the message: if it was answered, the unit is reported as
            // not ready; if not, the status check itself failed, whatever the earlier polls gave.
            if (poll < 5) {
                WaitMs(pollWait);
                if (stopped())
                    return TableReady::Stopped;
            } else if (read) {
                boxText = v.notReadyBox + kCrLf + QStringLiteral("Please Make Sure Device is on RUN Mode.") + kCrLf + kCrLf;
                status = v.notReadyStatus;
            } else {
                boxText = QStringLiteral("Check Device Status Failed.") + kCrLf + kCrLf;
                status = QStringLiteral("Check Device Status Failed; ");
            }
        }
        SetStatusPanel(status);
        const Prompts::Result answer = Prompts::instance().message(
            boxText + QStringLiteral("Select 'Retry' to Continue, 'Cancel' to Stop Writting and Re-Start Transmitter.") + kCrLf,
            Prompts::RetryCancel, Prompts::Critical, kReadyBoxTitle);
        if (stopped())
            return TableReady::Stopped;
        if (answer == Prompts::Retry)
            continue;
        if (progress)
            progress->hideProgressBar();
        // The caller needs to know whether the restart went through, because only then may it
        // forget the pause and the unlock it owes.
        if (!WriteRegister(TransferDevice(), RegCommand, CmdRestartTransmitter)) {
            AppendStatusPanel(QStringLiteral("Restart Transmitter Failed; "));
            return TableReady::CancelledRestartFailed;
        }
        return TableReady::Cancelled;
    }
}

TableTransfer::Ready TableTransfer::readyCheck()
{
    // The restart command counts as sent from the moment the user cancels.
    switch (CheckTableReady(v_, progress_, [this] { return stopped(); })) {
    case TableReady::Yes:
        return Ready::Yes;
    case TableReady::Stopped:
        return Ready::Stopped;
    case TableReady::Cancelled:
        // The restart the user chose ends the pause and the unlock.
        pauseOwed_.done();
        unlockOwed_.done();
        break;
    case TableReady::CancelledRestartFailed:
        // The restart may not have reached the unit: a way out still puts it back.
        break;
    }
    // Reached by both cancelled outcomes. From here fail() neither locks the table nor sends the
    // run command itself; after a failed restart the two debts stay pending instead.
    restartSent_ = true;
    return Ready::Cancelled;
}

// Returns true only for a table that was stored, read back equal and saved with its settings. The
// words are made once, before the loop, so a repeated pass sends the same numbers and is compared
// with the same numbers.
bool TableTransfer::WriteVolumeTable()
{
    // The table's transfer, an operation the user started: the hourglass for the whole of it.
    const BusyPointer busy;
    pauseSent_ = false;
    restartSent_ = false;
    unverified_ = false;
    const TableWords words = WordsOf(s_.table);
    // Every word is checked before the pause: a table that cannot be written whole is refused
    // and nothing is sent.
    if (const auto refused = UnwritableWords(words)) {
        Prompts::instance().message(refused->text, Prompts::OKOnly, Prompts::Critical, refused->title);
        return false;
    }
    // Only a volume transfer of the distance shape is an offset table. It sets its flag after the
    // store and leaves the display mode alone; other tables clear the flag before their words and
    // write the mode.
    const bool offsetTable = v_.offsetTableByShape && s_.VesselID == kDistanceTable;

    for (;;) {
        ReadBack found = ReadBack::Matches;
        // The condition tests whether the Step is filled, not the bool inside it: a Step holding
        // false still ends the write.
        if (const Step end = pauseAndUnlock())
            return *end;
        if (!offsetTable) {
            if (const Step end = clearOffsetFlag())
                return *end;
        }
        if (const Step end = writeTableWords(words))
            return *end;
        if (const Step end = confirmTable(words, found))
            return *end;
        if (found == ReadBack::WriteAgain)
            continue;  // a new pass, from the pause
        if (const Step end = storeTable())
            return *end;
        if (const Step end = offsetTable ? setOffsetFlag() : writeDisplayMode())
            return *end;
        if (const Step end = saveLevels())
            return *end;
        return finishWrite(found == ReadBack::NotRead);
    }
}

// Writes one register and then looks at the window, so closing it ends the transfer between two
// registers. A failed write is reported first, even if the window is closing too.
TableTransfer::Step TableTransfer::written(int reg, int64_t value, const QString& failText)
{
    if (!write(reg, value))
        return fail(failText);
    if (stopped())
        return fail(kStoppedText);
    return std::nullopt;
}

// The pause and the unlock, each owed back on a way out until the store, then the wait and
// the unit's ready check.
TableTransfer::Step TableTransfer::pauseAndUnlock()
{
    SetStatusPanel(QStringLiteral("Pausing Transducer..."));
    // Set before the command goes out, so that a pause whose reply was lost is still followed by a
    // run command.
    pauseSent_ = true;
    const int32_t unit = TransferDevice();
    // The debt is registered before the write for the same reason. When the user asks for a second
    // pass, the first pass's debt is still pending and is kept rather than registered twice. It
    // names the device as it is now.
    if (!pauseOwed_.pending())
        pauseOwed_ = RegisteredUndo(unit, QStringLiteral("the table-write pause of device ") + QString::number(unit),
                                    RegisterWriteBack(unit, RegCommand, CmdRun));
    if (const Step end = written(RegCommand, v_.pauseCode, QStringLiteral("Pause Transducer Failed; ")))
        return end;
    SetStatusPanel(QStringLiteral("UnLocking Data..."));
    if (!unlockOwed_.pending())
        unlockOwed_ = RegisteredUndo(unit, QStringLiteral("the unlocked table of device ") + QString::number(unit),
                                     RegisterWriteBack(unit, RegUnlock, 0));
    if (const Step end = written(RegUnlock, kUnlockTableCode, QStringLiteral("UnLock Data Failed; ")))
        return end;
    WaitMs(400);
    if (stopped())
        return fail(kStoppedText);

    switch (readyCheck()) {
    case Ready::Yes:
        return std::nullopt;
    case Ready::Cancelled:
        // readyCheck() has already put its text on the panel, so none is given here.
        return fail(QString());
    case Ready::Stopped:
        return fail(kStoppedText);
    }
    return std::nullopt;
}

// A level table clears the offset-programming flag before its words.
TableTransfer::Step TableTransfer::clearOffsetFlag()
{
    const bool cleared = ClearOffsetProgFlag();
    if (stopped())
        return fail(kStoppedText);
    if (!cleared)
        return fail(QString());
    return std::nullopt;
}

// The 31 level and percent pairs, then the full-scale value's two words.
TableTransfer::Step TableTransfer::writeTableWords(const TableWords& words)
{
    // Together with the full-scale value this makes 64 words, the same block that confirmTable()
    // reads back.
    SetStatusPanel(v_.writing);
    for (int i = 0; i < 31; ++i) {
        if (const Step end =
                written(TableWriteLevelRegister(i), words.level[std::size_t(i)], QStringLiteral("Write Level% Failed; ")))
            return end;
        if (const Step end = written(TableWriteVolumeRegister(i), words.percent[std::size_t(i)], v_.percentFailed))
            return end;
    }
    // Split over two registers, high word first: 70000 goes out as 1 and 4464. UnwritableWords()
    // has already made sure that both parts fit.
    const int64_t fsvHigh = words.fsv / 65536;
    const int64_t fsvLow = words.fsv % 65536;
    if (const Step end = written(RegTableFsv, fsvHigh, QStringLiteral("Write FSV Higher Bytes Failed; ")))
        return end;
    return written(RegTableFsv + 1, fsvLow, QStringLiteral("Write FSV Lower Bytes Failed; "));
}

// The table read back and compared. A read that fails goes on unverified; a difference asks
// the user whether to write the table again.
TableTransfer::Step TableTransfer::confirmTable(const TableWords& words, ReadBack& found)
{
    SetStatusPanel(QStringLiteral("Confirming Data..."));
    // The registers just written are read, before the store, so a difference can still be answered
    // with a new pass or by giving up.
    const bool read = ReadRegisters(TransferDevice(), RegTableWrite, 64);
    if (stopped())
        return fail(kStoppedText);
    if (!read) {
        // The write goes on to the store, but finishWrite() then reports the table as unverified
        // and the transfer returns false.
        SetStatusPanel(v_.readBackFailed);
        found = ReadBack::NotRead;
        return std::nullopt;
    }
    std::array<uint16_t, 64> words64{};
    for (int k = 0; k < 64; ++k)
        words64[std::size_t(k)] = ReplyWord(k);
    const VerificationRecord record = Verify(words, words64);
    if (!record.differs()) {
        found = ReadBack::Matches;
        return std::nullopt;
    }
    const Prompts::Result answer = Prompts::instance().message(VerificationText(words, record, v_),
                                                               Prompts::RetryCancel, Prompts::Critical, kVerifyBoxTitle);
    if (stopped())
        return fail(kStoppedText);
    if (answer == Prompts::Retry) {
        found = ReadBack::WriteAgain;
        return std::nullopt;
    }
    // The user gave up: nothing has been stored in this pass, and fail() locks the table and lets
    // the unit run.
    return fail(QString());
}

// The store, which locks the table and lets the unit run, then the table's unit.
TableTransfer::Step TableTransfer::storeTable()
{
    SetStatusPanel(QStringLiteral("Storing Data..."));
    if (!write(RegCommand, CmdStoreTable))
        return fail(QStringLiteral("Store Data Failed; "));
    // Cleared only after the store succeeded. Clearing earlier would leave a unit whose store
    // failed without its lock and run command.
    pauseOwed_.done();
    unlockOwed_.done();
    if (stopped())
        return fail(kStoppedText);

    if (!v_.writingUnit.isEmpty())
        SetStatusPanel(v_.writingUnit);
    return written(RegUnitIndex, w_.unitListIndex(), v_.unitFailed);
}

// An offset table sets the offset-programming flag after the store.
TableTransfer::Step TableTransfer::setOffsetFlag()
{
    const bool set = SetOffsetProgFlag();
    if (stopped())
        return fail(kStoppedText);
    if (!set)
        return fail(QString());
    return std::nullopt;
}

// A level table puts the unit in the table's display mode; the Quick Start screen's
// display-mode row follows the mode just written.
TableTransfer::Step TableTransfer::writeDisplayMode()
{
    // The volume table updates the cached mode as soon as the register is written. The flow table
    // does so only together with the Quick Start row, so its cached mode stays as it was when that
    // screen is not open or the model or software version does not qualify.
    SetStatusPanel(v_.changingMode);
    if (const Step end = written(RegDisplayMode, v_.displayMode, QStringLiteral("Write Display Mode Failed; ")))
        return end;
    if (!v_.setCachedModeAfterRow)
        SetDisplayMode(int16_t(v_.displayMode));
    const ShellState& sh = shell();
    if (sh.gFormOpen[0] == 1 && sh.identity.ModelCode == 0 && sh.identity.SoftVersion >= 393) {
        QuickStartScreens::instance().setRowListIndex(10, v_.displayMode);
        if (v_.setCachedModeAfterRow)
            SetDisplayMode(int16_t(v_.displayMode));
    }
    return std::nullopt;
}

// Comes after the store, so a level outside 0 to 65535 makes the write report failure although the
// table is already in the unit.
TableTransfer::Step TableTransfer::saveLevels()
{
    SetStatusPanel(QStringLiteral("Saving Low Level and Hi Level..."));
    if (const Step end = written(RegLowLevel, s_.LowLevel, QStringLiteral("Save Low level Failed; ")))
        return end;
    return written(RegHiLevel, s_.HiLevel, QStringLiteral("Save Hi level Failed; "));
}

// The settings record saved; a table whose read-back failed is stored but not counted written.
bool TableTransfer::finishWrite(bool readBackFailed)
{
    bool result = true;
    // If the settings cannot be saved, the transfer returns false and unverified_ stays false,
    // even when the read-back had failed; no text is set here.
    if (w_.saveSettings(v_.recordType)) {
        unverified_ = readBackFailed;
        SetStatusPanel(readBackFailed ? v_.unverified : v_.writeSucceeded);
    } else {
        result = false;
    }
    if (progress_)
        progress_->hideProgressBar();
    return result && !readBackFailed;
}

// A failed table read, a cancelled span or a closing window ends the read at once. An unusable
// full-scale value, missing settings or an unread unit only turn the result to false, so the
// window still shows what could be read.
bool TableTransfer::ReadVolumeTable()
{
    // The table's transfer, an operation the user started: the hourglass for the whole of it.
    const BusyPointer busy;
    SetStatusPanel(v_.reading);
    w_.enableShapeInputs();
    bool fsvFits = true;
    if (const Step end = readTablePoints(fsvFits))
        return *end;
    if (const Step end = readLevelSpanUntilCancelled())
        return *end;
    bool result = fsvFits;
    if (!takeSavedSettings())
        result = false;
    if (const Step end = readUnit(result))
        return *end;
    return finishRead(result, fsvFits);
}

TableTransfer::Step TableTransfer::readTablePoints(bool& fsvFits)
{
    const bool read = ReadRegisters(TransferDevice(), RegTableReadBack, 64);
    if (stopped())
        return false;
    if (!read) {
        SetStatusPanel(v_.readFailed);
        return false;
    }
    LinTable& t = s_.table;
    // FSV x 10 is a signed 32-bit number: a high word of 32768 or more does not fit, so that step
    // fails, the FSV in force stays and the read goes on.
    fsvFits = ReplyWord(62) < 32768;
    // The top point must be set before the loop below, which derives each point's volume from it.
    if (fsvFits) {
        t(kTopPoint, 2) = double(ReplyWord(62)) * 65536 + ReplyWord(63);
        w_.showFsv();
    }
    for (int i = 0; i < 31; ++i) {
        t(i, 0) = ReplyWord(2 * i);
        t(i, 1) = ReplyWord(2 * i + 1);
        // Percentages are in hundredths, so 10000 is the full scale: a word of 2500 with a
        // full-scale value of 8000 gives 2000.
        t(i, 2) = t(i, 1) / 10000 * t(kTopPoint, 2);
    }
    return std::nullopt;
}

// Repeats until the span is read, the user cancels or the window closes. On the last two the
// points already taken stay in the table, but its top point is not completed.
TableTransfer::Step TableTransfer::readLevelSpanUntilCancelled()
{
    for (;;) {
        const bool span = ReadLevelSpan(s_);
        if (stopped())
            return false;
        if (span) {
            w_.showLevelBoxes(true);
            break;
        }
        w_.showLevelBoxes(false);
        const Prompts::Result answer = Prompts::instance().message(
            QStringLiteral("Read Low/Hi Failed") + kCrLf + kCrLf +
                QStringLiteral("Select 'Retry' to Re-Read Low/Hi Level, 'Cancel' to Stop Reading.") + kCrLf,
            Prompts::RetryCancel, Prompts::Critical, kReadLowHiTitle);
        if (stopped() || answer != Prompts::Retry)
            return false;
    }
    // The top point lies at the full span: a low level of 5000 and a high level of 300 give 4700
    // at 100%.
    s_.table(kTopPoint, 0) = s_.LowLevel - s_.HiLevel;
    s_.table(kTopPoint, 1) = 10000;
    return std::nullopt;
}

// The saved shape is taken first because the steps after it go by s_.VesselID. The panels and the
// table are refreshed even without settings, so the points read are shown.
bool TableTransfer::takeSavedSettings()
{
    const VesselSettingsRead settings = w_.loadSettings(v_.recordType);
    if (!settings.result)
        w_.disableShapeEntries();
    if (settings.result && settings.SavedVesselID != s_.VesselID)
        w_.takeSavedShape(settings.SavedVesselID);

    LinTable& t = s_.table;
    // The test relies on the ids of the bottom shapes lying next to each other; LowInBottom()
    // itself returns false for an id it does not list.
    if (s_.VesselID >= kConeBottom && s_.VesselID <= kCutConeBottom)
        s_.blLowInBottom = LowInBottom(s_);
    // For a distance table the third column holds the difference of the first two, replacing the
    // volume from readTablePoints(): 3000 and 120 give 2880. The first point is left as it is.
    if (s_.VesselID == kDistanceTable)
        for (int i = 1; i < kPointCount; ++i)
            t(i, 2) = t(i, 0) - t(i, 1);

    w_.arrangePanels();
    w_.refreshTable();
    return settings.result;
}

// result is only ever lowered here, never raised, so an earlier failure is kept.
TableTransfer::Step TableTransfer::readUnit(bool& result)
{
    const bool unitRead = ReadRegisters(TransferDevice(), RegUnitIndex, 1);
    if (stopped())
        return false;
    if (!unitRead) {
        result = false;
        SetStatusPanel(v_.readUnitFailed);
    } else {
        const int index = ReplyWord(0);
        // An index beyond the window's list leaves the selection as it was and does not count as a
        // failure.
        if (index <= w_.unitCount() - 1)
            w_.selectUnit(index);
    }
    return std::nullopt;
}

bool TableTransfer::finishRead(bool result, bool fsvFits)
{
    // Set last, so that this reason is what stays on the panel after the later steps; result is
    // false in this case as well.
    if (!fsvFits)
        SetStatusPanel(v_.readFailed + kFsvOutOfRangeText);
    if (!result)
        return false;
    SetStatusPanel(v_.readSucceeded);
    // Guards the division. The stored full-scale value is ten times the real one: 5000 gives 500,
    // and with a MaxVolume of 2000000 the density is 500 / 2000 * 1000 = 250.
    if (s_.MaxVolume > 0) {
        s_.Density = (s_.table(kTopPoint, 2) / 10) / (s_.MaxVolume / 1000) * 1000;
        w_.showDensity();
    }
    return true;
}

}  // namespace vz::tables
