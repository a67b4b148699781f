/*
 * Pauses and resumes a transducer by writing its command register, confirms the change, and
 * composes the note shown when a parameter is changed on a paused unit. Both directions run
 * through changeState, steered by the Direction passed in. A pause is registered with UnitUndo
 * before its command goes out, and pausesOwed keeps the registration per device until a run
 * command is accepted or the debt is withdrawn. ScopedPause wraps the pair for one procedure.
 * ChkSensorIsPaused works separately, from a cached status word, and leaves its text in PauseState
 * for GetPauseAdvice.
 */
#include "params/Pause.h"

#include "core/CoreState.h"
#include "core/Frames.h"
#include "core/NumberFormat.h"
#include "core/RegisterAccess.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "core/UnitUndo.h"
#include "params/DeviceList.h"
#include "params/ParamState.h"
#include "params/RegisterMap.h"
#include "platform/windows/Prompts.h"
#include "platform/windows/StatusSink.h"
#include "core/ShellState.h"

#include <algorithm>
#include <map>

namespace vz {

namespace {

constexpr int16_t kPauseTries = 3;
constexpr int32_t kStatusFromRegister113 = 514;  // software version x 100
// On the same scale as above: 551 counts down seconds, 552 polls the pause status register.
constexpr int32_t kPollFromVersion = 552;
constexpr int kPausePolls = 30;
constexpr int kSecondMs = 1000;
constexpr int kSettleMs = 200;

const QString kCrLf = QStringLiteral("\r\n");
const QString kStorageSentences =
    QStringLiteral("Parameter changed is stored in RAM and NVROM if the unit is in Run mode. ") + kCrLf
    + QStringLiteral("If the unit is paused, new value is stored in RAM only, which is stored in NVROM when the unit "
                     "resumes pulsing before power off.")
    + kCrLf + QStringLiteral("If user cycles power before unit goes in Run mode,  the value stored in RAM is lost.");



// Bits count from 0, so bit(5, 2) is true and bit(5, 1) is false.
bool bit(int32_t word, int b)
{
    return ((word >> b) & 1) != 0;
}

// The register just read with ReadRegisters.
int32_t pauseRegisterRead()
{
    // The value sits in bytes 3 and 4 of the shared receive buffer, so it must be taken before
    // another exchange overwrites them. A reply shorter than five bytes gives 0, which reads as no
    // status bit set.
    const QByteArray& rx = core().gbyRxBuf;
    return rx.size() >= 5 ? MakeWord(uint8_t(rx[3]), uint8_t(rx[4])) : 0;
}

// Models 11, 20 to 26 and 2021 to 2026 are confirmed by reading the command register back; the
// others, 27 for instance, go through WaitPauseStatus.
bool confirmsByReadBack(int32_t modelCode)
{
    return modelCode == 11 || (modelCode >= 20 && modelCode <= 26) || (modelCode >= 2021 && modelCode <= 2026);
}

// The texts of a pause and of an unpause.
struct Direction {
    bool pause;
    uint16_t command;
    QString start;
    QString writeFailed;
    QString readFailed;
    QString succeeded;
    QString otherValue;
    QString waited;
    // Begins with a space because it is appended to the message WaitPauseStatus left on the panel.
    QString waitFailed;
};

const Direction& pauseTexts()
{
    static const Direction d{true,
                             CmdPause,
                             QStringLiteral("Pausing transducer..."),
                             QStringLiteral("Pause unit failed."),
                             QStringLiteral("Reading of unit paused  status failed."),
                             QStringLiteral("Pausing of unit was successful."),
                             QStringLiteral("Pausing data read is = "),
                             QStringLiteral("Pause transducer was successful."),
                             QStringLiteral(" Pause transducer failed.")};
    return d;
}

const Direction& unpauseTexts()
{
    static const Direction d{false,
                             CmdRun,
                             QStringLiteral("UnPausing transducer..."),
                             QStringLiteral("Un-pause transducer failed."),
                             QStringLiteral("Reading of unit unpaused  status failed."),
                             QStringLiteral("UnPausing of unit was successful."),
                             QStringLiteral("Unpausing data read is = "),
                             QStringLiteral("UnPause transducer was successful."),
                             QStringLiteral(" UnPause transducer failed.")};
    return d;
}

// The pause each unit owes a run command for, registered with the connection when the pause
// goes out, so that a way out that cuts the operation short makes the unit run again.
std::map<int32_t, UnitUndo::Id>& pausesOwed()
{
    static std::map<int32_t, UnitUndo::Id> owed;
    return owed;
}

// Keeps one live registration per device: a second pause while the first is still registered
// leaves the first in place with its parameters. An entry whose registration UnitUndo no longer
// knows is replaced.
void registerPause(int32_t deviceId, int32_t writeWaitMs, int32_t readWaitMs, int32_t txFrequency, int32_t typeValue,
                   int32_t softVersion, int32_t modelCode)
{
    auto& owed = pausesOwed();
    if (auto it = owed.find(deviceId); it != owed.end() && UnitUndo::instance().registered(it->second))
        return;
    // Captures by value, since the action can run long after the caller has returned.
    UndoAction run([=] {
        if (!UnPauseTransducer(deviceId, writeWaitMs, readWaitMs, txFrequency, typeValue, softVersion, modelCode))
            return false;
        // The device list no longer counts it paused by this program.
        for (auto& row : shell().glDeviceIdTable) {
            // Only a software pause is cleared; a row recorded as hardware or calibration paused
            // keeps its kind.
            if (row[0] == deviceId && row[1] == kPauseKindSoftware)
                row[1] = 0;
        }
        return true;
    });
    // In a later run of the program the run command alone puts it back.
    run.address = RegCommand;
    run.value = CmdRun;
    owed[deviceId] =
        UnitUndo::instance().add(deviceId, QStringLiteral("the pause of device ") + QString::number(deviceId), std::move(run));
}

// The unit took the run command (or the user keeps it paused): no run is owed any more.
void pauseNoLongerOwed(int32_t deviceId)
{
    // Does nothing for a device without an entry, so callers need not check first. The
    // registration is dropped before the entry that holds its id is erased.
    auto& owed = pausesOwed();
    if (auto it = owed.find(deviceId); it != owed.end()) {
        UnitUndo::instance().drop(it->second);
        owed.erase(it);
    }
}

// The pause or run command failed and the unit may still be paused: the operation will not put
// it back, so the run it owes waits for a way out or the unit's next identification, as what an
// ended operation left. (A line the program never finds gone, a socket opened at each request,
// has no disconnect that would make it owed.)
bool pauseLeftToItsUnit(int32_t deviceId)
{
    if (auto it = pausesOwed().find(deviceId); it != pausesOwed().end())
        UnitUndo::orphan(it->second);
    return false;
}

// Registers, writes, settles, then confirms. The result is true, and gbTxPaused changes, only when
// the new state was confirmed. A pause that fails at the write or at the confirmation is answered
// with a run command.
bool changeState(const Direction& dir, int32_t deviceId, int32_t writeWaitMs, int32_t readWaitMs, int32_t txFrequency,
                 int32_t typeValue, int32_t softVersion, int32_t modelCode)
{
    SetStatusPanel(dir.start);
    // Done before the write, so that an interruption during the write or the wait finds the run
    // command already registered.
    if (dir.pause)
        registerPause(deviceId, writeWaitMs, readWaitMs, txFrequency, typeValue, softVersion, modelCode);
    if (!WriteRegisterRetry(deviceId, RegCommand, dir.command, kPauseTries, writeWaitMs)) {
        SetStatusPanel(dir.writeFailed);
        // The unit may have taken the pause and only its reply was lost: the run command goes
        // out anyway, best effort. The failure text stays on the panel.
        if (dir.pause && WriteRegisterRetry(deviceId, RegCommand, CmdRun, kPauseTries, writeWaitMs))
            pauseNoLongerOwed(deviceId);
        return pauseLeftToItsUnit(deviceId);
    }
    // The unit took the run command: whether it is seen running or not, no run is owed.
    if (!dir.pause)
        pauseNoLongerOwed(deviceId);
    WaitMs(kSettleMs);

    bool confirmed = false;
    if (confirmsByReadBack(modelCode)) {
        if (!ReadRegistersRetry(deviceId, RegCommand, 1, kPauseTries, GetRetryWait())) {
            SetStatusPanel(dir.readFailed);
        } else if (const int32_t v = pauseRegisterRead(); v == dir.command) {
            SetStatusPanel(dir.succeeded);
            confirmed = true;
        } else {
            SetStatusPanel(dir.otherValue + QString::number(v) + QStringLiteral("."));
        }
    } else if (WaitPauseStatus(deviceId, dir.pause, readWaitMs, txFrequency, typeValue, softVersion)) {
        SetStatusPanel(dir.waited);
        confirmed = true;
    } else {
        SetStatusPanel(StatusPanel() + dir.waitFailed);
    }

    if (!confirmed) {
        // A pause that could not be confirmed must not leave the unit paused: the run command
        // goes out again. The failure text stays on the panel.
        if (dir.pause && WriteRegisterRetry(deviceId, RegCommand, CmdRun, kPauseTries, writeWaitMs))
            pauseNoLongerOwed(deviceId);
        // For an unpause nothing is owed at this point, so this just returns false.
        return pauseLeftToItsUnit(deviceId);
    }
    PauseState::instance().gbTxPaused = dir.pause;
    return true;
}

// The row of glDeviceIdTable of the list's selection, or -1.
int selectedDeviceRow()
{
    const int row = DeviceIdList::instance().ListIndex();
    return row >= 0 && row < shell().glDeviceIdTable.size() ? row : -1;
}

}  // namespace

PauseState& PauseState::instance()
{
    static PauseState state;
    return state;
}

void PauseState::reset()
{
    // Replaces the whole state, so the paused flag and the advice text go back to their initial
    // values together.
    instance() = PauseState{};
    ForgetOwedPauses();
}

int32_t GetInfoTypeValue()
{
    return shell().identity.TypeWord;
}

int32_t GetInfoTxFrequency()
{
    // A negative frequency becomes 0, which GetPauseWaitSeconds treats as below 20.
    return std::max(0, shell().identity.TxFrequency);
}

int32_t GetAmpSerialNo()
{
    return shell().identity.SerialNo.trimmed().toInt();
}

int32_t GetSoftVersionInt()
{
    // A version that cannot be rounded gives 0 and so takes the paths for old software: countdown
    // instead of polling, command register instead of status register.
    return RoundToLong(double(shell().identity.SoftVersion)).value_or(0);
}

int16_t GetPauseWaitSeconds(int32_t txFrequency, int32_t typeValue, int32_t /*softVersion*/)
{
    // Bit 0 of the type word decides first: with it clear the wait is 3 s at any frequency. With
    // it set, frequency 20 waits 16 s and 19 waits 30 s.
    if (!bit(typeValue, 0))
        return 3;
    return txFrequency >= 20 ? 16 : 30;
}

bool WaitPauseStatus(int32_t deviceId, bool paused, int32_t readWaitMs, int32_t txFrequency, int32_t typeValue,
                     int32_t softVersion)
{
    const QString prefix = paused ? QString() : QStringLiteral("Un");
    // Older software is not asked: the countdown runs to its end and the result is true by elapsed
    // time alone.
    if (softVersion < kPollFromVersion) {
        for (int k = GetPauseWaitSeconds(txFrequency, typeValue, softVersion); k >= 1; --k) {
            SetStatusPanel(prefix + QStringLiteral("Pausing transducer, time remaining: ") + QString::number(k)
                   + QStringLiteral("s"));
            WaitMs(kSecondMs);
        }
        return true;
    }

    bool reached = false;
    // Makes up to 30 polls, a second apart. A match ends the loop with true and a failed read ends
    // it with false, while a mismatch keeps polling until the count runs out.
    for (int poll = 0; poll < kPausePolls; ++poll) {
        SetStatusPanel(prefix + QStringLiteral("Pausing transducer, time remaining: ") + QString::number(kPausePolls - poll)
               + QStringLiteral("s"));
        bool last = false;
        if (!ReadRegistersRetry(deviceId, RegPauseStatus, 1, kPauseTries, readWaitMs)) {
            SetStatusPanel(QStringLiteral("Check Tx ") + prefix + QStringLiteral("Pause status failed."));
            last = true;
        } else if (const bool pausedBit = bit(pauseRegisterRead(), kPauseStatusPausedBit); pausedBit == paused) {
            SetStatusPanel(QStringLiteral("Transducer is ") + prefix + QStringLiteral("Paused."));
            reached = true;
            last = true;
        } else if (poll == kPausePolls - 1) {
            SetStatusPanel(QStringLiteral("Transducer should be ") + prefix + QStringLiteral("Paused, but bit F = ")
                   + QString::number(pausedBit ? 1 : 0) + QStringLiteral("."));
        }
        // The second also passes after a final message, before changeState can write over it.
        WaitMs(kSecondMs);
        if (last)
            break;
    }
    return reached;
}

bool PauseTransducer(int32_t deviceId, int32_t writeWaitMs, int32_t readWaitMs, int32_t txFrequency,
                     int32_t typeValue, int32_t softVersion, int32_t modelCode)
{
    return changeState(pauseTexts(), deviceId, writeWaitMs, readWaitMs, txFrequency, typeValue, softVersion,
                       modelCode);
}

bool UnPauseTransducer(int32_t deviceId, int32_t writeWaitMs, int32_t readWaitMs, int32_t txFrequency,
                       int32_t typeValue, int32_t softVersion, int32_t modelCode)
{
    return changeState(unpauseTexts(), deviceId, writeWaitMs, readWaitMs, txFrequency, typeValue, softVersion,
                       modelCode);
}

bool GetTransducerPausedFlag()
{
    // One flag for the program, not one per device: changeState sets it to the direction of the
    // last change it confirmed.
    return PauseState::instance().gbTxPaused;
}

// The result tells whether the check went through, not whether the unit is paused: it is false
// only when the status read fails, and true for running and paused units alike. The finding itself
// is the advice text, which stays empty when no pause was found.
bool ChkSensorIsPaused(int32_t deviceId)
{
    QString& advice = PauseState::instance().gsPauseAdvice;
    advice.clear();
    if (shell().giCheckIsPaused == 0)
        return true;

    const int32_t version = GetSoftVersionInt();
    const bool from113 = version >= kStatusFromRegister113;
    const uint16_t statusRegister = from113 ? RegPauseStatus : RegCommand;
    int32_t& cached = core().glDiagFlags;
    // A negative value means no status word is held; a word once read is reused by later calls
    // until the cache is made negative again.
    if (cached < 0) {
        if (!ReadRegistersRetry(deviceId, statusRegister, 1, kPauseTries, GetRetryWait())) {
            SetStatusPanel(from113 ? QStringLiteral("Reading of Diag Flag failed.")
                           : QStringLiteral("Reading of Paused data failed."));
            ShowStatusWithPrefix(QStringLiteral("ChkSensorIsPaused Err - "), 0, StatusPanel());
            // With advice set here, ShowPausedNoteAfterChange shows its note after a failed read
            // as well.
            advice = advice + kCrLf + StatusPanel() + kCrLf + kCrLf + kCrLf + kStorageSentences;
            return false;
        }
        cached = pauseRegisterRead();
    }
    const int32_t word = cached;

    // The kind goes to the row of the list's selection. Without a selection the kind found here
    // still decides the note.
    const int row = selectedDeviceRow();
    int32_t localKind = 0;
    auto record = [&](int32_t kind) {
        localKind = kind;
        if (row >= 0)
            shell().glDeviceIdTable[row][1] = kind;
    };
    auto recordedKind = [&] { return row >= 0 ? shell().glDeviceIdTable[row][1] : localKind; };

    const QString id = QString::number(deviceId);
    QString headline;
    QString text;
    auto softwarePause = [&] {
        text = QStringLiteral("Please Un-Pause the sensor via PNII.");
        headline = QStringLiteral("Device ") + id + QStringLiteral(" is having software paused.");
        record(kPauseKindSoftware);
    };

    if (from113) {
        // Hardware is tested before calibration and both before the general paused bit, so the
        // most specific remedy wins when several bits are set.
        if (bit(word, kPauseStatusHardwareBit)) {
            text = QStringLiteral("Please Un-Pause the sensor by removing the Test wire from Ground.");
            headline = QStringLiteral("Device ") + id + QStringLiteral(" is having hardware paused.");
            record(kPauseKindHardware);
        } else if (bit(word, kPauseStatusCalibrationBit)) {
            text = QStringLiteral("Please Un-Pause the sensor by press the Cal button till the unit goes in Run mode.");
            headline = QStringLiteral("Device ") + id + QStringLiteral(" is in Cal Mode.");
            record(kPauseKindCalibration);
        } else if (bit(word, kPauseStatusPausedBit)) {
            text = QStringLiteral("Please check if the unit is in Cal mode, or is having hardware paused.");
            headline = QStringLiteral("Device ") + id + QStringLiteral(" is paused.");
            record(kPauseKindPaused);
        }
        const int32_t kind = recordedKind();
        // The bits above do not name a software pause, so the command register is read as well.
        // The read must come before pauseRegisterRead, which takes whatever the shared buffer
        // holds; if it fails, the text chosen above stands.
        if (kind != kPauseKindHardware && kind != kPauseKindCalibration
            && ReadRegistersRetry(deviceId, RegCommand, 1, kPauseTries, GetRetryWait()) && pauseRegisterRead() == CmdPause)
            softwarePause();
    } else if (word == CmdPause) {
        softwarePause();
    }

    if (!text.isEmpty()) {
        const QString note = headline + kCrLf + kCrLf + kStorageSentences + kCrLf + kCrLf;
        // The text for the general kind asks the user to look further, so it stands alone; the
        // others complete the sentence that begins with "Before recycle power".
        if (recordedKind() == kPauseKindPaused)
            advice = note + text;
        else
            advice = note + QStringLiteral("To make sure new value is stored in both RAM and NRAM : ")
                + QStringLiteral("Before recycle power, ") + text + kCrLf + kCrLf;
    }
    return true;
}

QString GetPauseAdvice()
{
    return PauseState::instance().gsPauseAdvice;
}

void ShowPausedNoteAfterChange(int32_t deviceId, int32_t address, const QString& label, const QString& deviceText)
{
    if (address == RegCommand || address == RegPauseStatus)
        return;
    ChkSensorIsPaused(deviceId);
    const QString advice = GetPauseAdvice();
    if (advice.isEmpty())
        return;
    Prompts::instance().message(QStringLiteral("Changing of ") + label + QStringLiteral(" was successful.") + kCrLf
                                    + kCrLf + QStringLiteral("Note: ") + advice,
                                Prompts::OKOnly, Prompts::NoIcon,
                                QStringLiteral("Device ") + deviceText + QStringLiteral(" is Paused"));
}

ScopedPause::ScopedPause(int32_t deviceId, int32_t writeWaitMs, int32_t readWaitMs, int32_t txFrequency,
                         int32_t typeValue, int32_t softVersion, int32_t modelCode)
    : deviceId_(deviceId)
    , writeWaitMs_(writeWaitMs)
    , readWaitMs_(readWaitMs)
    , txFrequency_(txFrequency)
    , typeValue_(typeValue)
    , softVersion_(softVersion)
    , modelCode_(modelCode)
{
    // A failed pause leaves paused_ false, so the destructor sends nothing; changeState has
    // already tried the run command.
    paused_ = PauseTransducer(deviceId, writeWaitMs, readWaitMs, txFrequency, typeValue, softVersion, modelCode);
}

void KeepTransducerPaused(int32_t deviceId)
{
    // Sends nothing to the unit and leaves gbTxPaused as it is; just the owed run command is
    // withdrawn.
    pauseNoLongerOwed(deviceId);
}

bool RunCommandOwed(int32_t deviceId)
{
    const auto& owed = pausesOwed();
    const auto it = owed.find(deviceId);
    // An entry alone is not enough, since UnitUndo can have finished with the id while the map
    // still holds it.
    return it != owed.end() && UnitUndo::instance().registered(it->second);
}

void PauseEndedByUnit(int32_t deviceId)
{
    pauseNoLongerOwed(deviceId);
}

void ForgetOwedPauses()
{
    // Empties the map alone: no run command is sent and no registration is dropped from UnitUndo
    // here.
    pausesOwed().clear();
}

// Runs the whole unpause including its wait, so leaving the scope can take half a minute or more.
// With keep_ set the unit stays paused and the debt is cancelled instead.
ScopedPause::~ScopedPause()
{
    if (paused_ && keep_)
        KeepTransducerPaused(deviceId_);
    if (paused_ && !keep_
        && !UnPauseTransducer(deviceId_, writeWaitMs_, readWaitMs_, txFrequency_, typeValue_, softVersion_, modelCode_)) {
        // The procedure has ended with the unit still paused: the run command waits for a way out
        // or the unit's next identification.
        if (auto it = pausesOwed().find(deviceId_); it != pausesOwed().end())
            UnitUndo::orphan(it->second);
    }
}

}  // namespace vz
