/*
 * Carries out the pause, trim, restart and reset operations of the advanced functions window on a
 * unit. A click disables the buttons, runs one operation through retried register reads and
 * writes, shows the outcome as a coloured message, lists the paused devices and enables the
 * buttons again. Pause states live in the shell's device table, row for row beside the device
 * list, with a separate slot for a device outside it. Button captions are working state too: they
 * choose the trim mode and tell whether the pause state must first be read from the unit.
 */
#include "service/AdvFunctions.h"

#include "core/CoreState.h"
#include "core/Frames.h"
#include "core/Neighbours.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "core/UnitUndo.h"
#include "core/Timing.h"
#include "params/DeviceList.h"
#include "params/DeviceProcedures.h"
#include "params/Pause.h"
#include "params/RegisterMap.h"
#include "platform/windows/Prompts.h"
#include "platform/system/Waiter.h"
#include "shell/Resets.h"

#include <QStringList>

#include <cmath>
#include <utility>

namespace vz::service {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Takes the first data word, high byte first, from the shared receive buffer. It is valid only
// directly after a successful read, because the next exchange replaces the buffer.
int32_t firstRegister()
{
    return MakeWord(uint8_t(core().gbyRxBuf.at(3)), uint8_t(core().gbyRxBuf.at(4)));
}

DeviceIdentity& identity()
{
    return shell().identity;
}

// A single-precision value as text, in its shortest form (3.985, not 3.98499989509583).
QString SingleText(float value)
{
    return QString::number(double(value), 'g', 7);
}

}  // namespace

AdvFunctionsView::~AdvFunctionsView() = default;

// Indexed by the kBtn constants, so the order of rows is fixed: the constructor copies captions by
// position and restart() takes its command code from here. A code of -1 marks a button whose
// operation does not write a code from this table.
const std::array<AdvButtonDef, kAdvButtonCount>& AdvButtonTable()
{
    static const std::array<AdvButtonDef, kAdvButtonCount> table{{
        {"Pause / Unpause Sensor", "Pause Transducer which must be un-pause before exit the application", -1},
        {"4mA Trim 2", "Perform Current Trimming", -1},
        {"AutoTrim", "Perform AutoTrimming", -1},
        {"4mA Trim", "Perform Current Trimming", -1},
        {"Temp Trim", "Perform Temp Trimming", -1},
        {"Restart Amp", "Restart Transmitter by turn off/on power", CmdRestartTransmitter},
        {"Restart Sensor Level 1", "Completely restart Transducer by turn transducer off/on via Transmitter.",
         CmdRestartTransducer},
        {"Restart Sensor Level 2", "Completely restart Transducer without power off/on.", CmdRestartSensorLevel2},
        {"Restart Sensor Level 3", "Partially restart Transducer without power off/on.", CmdRestartSensorLevel3},
        {"Sensor Reset", "Reset factory settings for Transducer", -1},
        {"Search Paused Sensor", "Check Transducer paused status", -1},
        {"Amp Reset", "Reset factory settings for Transmitter", -1},
    }};
    return table;
}

// Several bits may be set at once, and the order of the tests ranks them: hardware, then
// calibration, then the plain paused bit. A register with both the hardware and the paused bit set
// therefore counts as hardware paused, which this program does not lift. 0 means that none of the
// three bits is set.
int32_t DecodePauseStatus(uint16_t reg113)
{
    if (reg113 & (1u << kPauseStatusHardwareBit))
        return kPauseKindHardware;
    if (reg113 & (1u << kPauseStatusCalibrationBit))
        return kPauseKindCalibration;
    if (reg113 & (1u << kPauseStatusPausedBit))
        return kPauseKindPaused;
    return 0;
}

// Each text starts with a space because it is appended straight to "Device " and the number. State
// 0 and unknown states give an empty string.
QString PausedStateText(int32_t state)
{
    switch (state) {
    case kPauseKindSoftware: return QStringLiteral(" is paused by software.");
    case kPauseKindHardware: return QStringLiteral(" is having hardware paused.");
    case kPauseKindCalibration: return QStringLiteral(" is in Cal Mode.");
    case kPauseKindPaused: return QStringLiteral(" is paused.");
    default: return {};
    }
}

// A row holds the register, the accepted entry range as numbers and as prompt text, the target
// window, and the accepted range and default of the stored data. Any mode other than 20 gets the 4
// mA row; the index only decides between the first and second output's register.
CurrentTrimRow CurrentTrimRowFor(int mode, int index)
{
    const bool second = index == kBtnTrim2;
    if (mode == 20)
        return {second ? RegTrim20mA2 : RegTrim20mA, 19.2f, 22.2f, "19.2", "22.2", 20.005f, 20.015, 6000, 65300, 64200};
    return {second ? RegTrim4mA2 : RegTrim4mA, 3.2f, 4.5f, "3.2", "4.5", 3.985f, 3.995, 400, 2000, 1280};
}

// Turns a measured current into trim counts of 0.25 microampere, relative to the middle of the
// window. For the 4 mA row the middle is 3.99, so an entry of 4.1 gives 0.11 mA, or 440 counts,
// and 3.985 gives -20. The sign is positive when the output is too high, which is why mATrim
// subtracts the result.
int32_t CurrentTrimCounts(const CurrentTrimRow& row, float entry)
{
    // The window's low end and the entry are single precision, the rest double.
    const double target = (double(row.windowLow) + row.windowHigh) / 2.0;
    return int32_t(RoundHalfEven((double(entry) - target) * 1000.0 / 0.25));
}

// Brings the entry to tenths of a kelvin, the scale on which the raw reading is compared: 20
// degrees C becomes 20 * 10 + 2732 = 2932. With a raw reading of 2912 the difference is 20 tenths,
// which is then multiplied by the gain and rounded.
int32_t TempTrimCorrection(float entryC, int32_t raw)
{
    const float target = entryC * 10.0f + 2732.0f;
    return int32_t(RoundHalfEven((double(target) - raw) * kTempTrimGain));
}

// Only the local state is filled here; the view hears nothing until Form_Activate pushes captions
// and enabling to it. The two current trim captions start at 4 mA and Form_Activate does not
// rewrite them, so a 20 mA choice survives later activations.
AdvFunctions::AdvFunctions(AdvFunctionsView& view)
    : view_(view)
{
    for (int i = 0; i < kAdvButtonCount; ++i)
        captions_[size_t(i)] = QString::fromLatin1(AdvButtonTable()[size_t(i)].caption);
    enabled_.fill(true);
    upDownEnabled_.fill(true);
}

// The added 1 keeps the wait above zero: a response time of 0 gives 100, and 4 gives 500.
int32_t AdvFunctions::operationWait() const
{
    return (int32_t(core().gbyResponseTime) + 1) * 100;
}

// Shows a text in the colour of its code. A code outside the three known ones, such as the -1 from
// enableAdvButtons, changes the text but keeps the colour of the last message.
void AdvFunctions::showAdvMsg(const QString& text, int colourCode)
{
    message_ = text;
    uint32_t colour = 0;
    switch (colourCode) {
    case kMsgSuccess: colour = kAdvSuccessColour; break;
    case kMsgFailure: colour = kAdvFailureColour; break;
    case kMsgNeutral: colour = kAdvNeutralColour; break;
    default: colourCode = messageCode_; break;  // any other code keeps the colour
    }
    messageCode_ = colourCode;
    // A colour of 0 means none was chosen above, so it is taken from the remembered code. Should a
    // known code's own colour be 0, this step arrives at the same value again, so 0 can serve as
    // the marker.
    if (colour == 0) {
        colour = messageCode_ == kMsgSuccess   ? kAdvSuccessColour
                 : messageCode_ == kMsgFailure ? kAdvFailureColour
                                               : kAdvNeutralColour;
    }
    view_.setMessage(message_, colour);
}

// Captions must be changed through here so that the copy and the view agree. The copy is read back
// as state: the click handler compares the trim captions with "4mA Trim" and "4mA Trim 2", and
// pauseOrUnpause looks for a slash. Rewording one of those captions changes what its button does.
void AdvFunctions::setCaption(int button, const QString& text)
{
    captions_[size_t(button)] = text;
    view_.setCaption(button, text);
}

void AdvFunctions::setEnabled(int button, bool flag)
{
    enabled_[size_t(button)] = flag;
    view_.setButtonEnabled(button, flag);
}

void AdvFunctions::setUpDown(int index, bool flag)
{
    upDownEnabled_[size_t(index)] = flag;
    view_.setUpDownEnabled(index, flag);
}

void AdvFunctions::setPauseStatus(const QString& text)
{
    pauseStatus_ = text;
    view_.setPauseStatus(text);
}

void AdvFunctions::appendPauseStatus(const QString& text)
{
    setPauseStatus(pauseStatus_ + text);
}

// Every button first gets the flag, then the ones this unit does not support are switched off
// again, so the exceptions must stay after the loop. They follow the present identity, so a call
// with true also adapts the buttons to a newly identified unit.
void AdvFunctions::enableAdvButtons(bool flag)
{
    for (int i = 0; i < kAdvButtonCount; ++i)
        setEnabled(i, flag);
    setUpDown(0, flag);
    if (identity().oldAmpSoftVer)
        setEnabled(kBtnResetAmp, false);
    if (identity().SoftVersion < 307.0f) {
        setEnabled(kBtnPause, false);
        setEnabled(kBtnAutoTrim, false);
        setEnabled(kBtnSearch, false);
    }
    // Disabling clears the message, enabling leaves it. An operation therefore shows its progress
    // after the buttons are disabled, and its result is still in sight once they are enabled
    // again.
    if (!flag)
        showAdvMsg(QString(), -1);
    // Only models 1 and 19 get the second current output's trim button and arrows.
    const int32_t model = identity().ModelCode;
    const bool secondOutput = model == 1 || model == 19;
    setEnabled(kBtnTrim2, secondOutput && flag);
    setUpDown(1, secondOutput && flag);
    // The buttons carry the state: the window itself stays able to take its close, which
    // Form_QueryUnload refuses while an operation runs; the operation's BusyPointer shows the
    // hourglass.
    formEnabled_ = flag;
}

// Refreshes the window for the present unit. The open mark is set and the own-prompt flag is taken
// before the busy test, so both happen even when a running operation makes the activation return
// early.
void AdvFunctions::Form_Activate()
{
    ShellState& sh = shell();
    sh.gFormOpen[kAdvWindowNumber] = kAdvWindowNumber;
    // The window active again when its own message or input box has closed: what the answer led
    // to ("4mA Trim is cancelled") stays in sight.
    const bool afterOwnBox = std::exchange(afterOwnPrompt_, false);
    // An activation while an operation runs (its waits let events through) changes nothing:
    // the operation enables the buttons again when it ends.
    if (!formEnabled_)
        return;
    if (!afterOwnBox) {
        setPauseStatus(QString());
        showAdvMsg(QString(), -1);
    }
    enableAdvButtons(true);
    const int32_t model = identity().ModelCode;
    const float version = identity().SoftVersion;
    setCaption(kBtnRestartAmp, model == 2 ? QStringLiteral("Restart Unit") : QStringLiteral("Restart Amp"));
    setCaption(kBtnResetAmp, model == 2 ? QStringLiteral("Reset Unit") : QStringLiteral("Amp Reset"));
    // The reset button depends on model and version: model 2 has it at any version, models 0, 1
    // and 4 from 572, 573 and 726 on, and model 11 only when it is not a smart TDR.
    const bool showResetAmp = (model == 0 && version >= 572.0f) || model == 2 || (model == 1 && version >= 573.0f)
                              || (model == 4 && version >= 726.0f) || (model == 11 && !identity().gbSmartTdr);
    resetAmpVisible_ = showResetAmp;
    view_.setResetAmpVisible(showResetAmp);
    const QString w = (model == 11 || model == 21 || model == 22 || model == 23) ? QStringLiteral("Probe")
                                                                                 : QStringLiteral("Sensor");
    // The slash marks the pause state as not yet established, so the first click after an
    // activation asks the unit before acting. Pausing, unpausing and searching replace this
    // caption with one without a slash.
    setCaption(kBtnPause, QStringLiteral("Pause / Unpause ") + w);
    setCaption(kBtnRestart1, QStringLiteral("Restart ") + w + QStringLiteral(" Level1"));
    setCaption(kBtnRestart2, QStringLiteral("Restart ") + w + QStringLiteral(" Level2"));
    setCaption(kBtnRestart3, QStringLiteral("Restart ") + w + QStringLiteral(" Level3"));
    setCaption(kBtnSensorReset, w + QStringLiteral(" Reset"));
    setCaption(kBtnSearch, QStringLiteral("Search Paused ") + w);
}

void AdvFunctions::unitIdentified()
{
    // Another unit: nothing said about the one before stays.
    afterOwnPrompt_ = false;
    Form_Activate();
}

// Returning true refuses the close. When idle, the question about paused devices is settled first
// and the window may then close whatever the answer; during an operation the close is refused and
// the status text says so.
bool AdvFunctions::Form_QueryUnload()
{
    if (idle()) {
        PauseStatusB4CloseForm();
        return false;
    }
    appendPauseStatus(QStringLiteral(". You cannot close the form now."));
    return true;
}

void AdvFunctions::Form_Unload()
{
    shell().gFormOpen[kAdvWindowNumber] = 0;
    core().glDiagFlags = -1;
}

// The device table runs parallel to the device list, so the list's selection is also the table
// row. The result is -1 when nothing is selected or the table has no such row, for example before
// a search has filled it.
int AdvFunctions::currentRow() const
{
    const int row = DeviceIdList::instance().ListIndex();
    return row >= 0 && row < shell().glDeviceIdTable.size() ? row : -1;
}

int32_t AdvFunctions::currentState() const
{
    const int row = currentRow();
    return row >= 0 ? shell().glDeviceIdTable[row][1] : unlistedState_;
}

// Column 1 of a table row holds the pause state, column 0 the device number. Without a row the
// state goes to the single unlisted slot together with the device number, so that closing the
// window can still unpause that device.
void AdvFunctions::setCurrentState(int32_t state)
{
    const int row = currentRow();
    if (row >= 0) {
        shell().glDeviceIdTable[row][1] = state;
    } else {
        unlistedState_ = state;
        unlistedDevice_ = shell().glDeviceID;
    }
}

// Entry point for the buttons except the amplifier reset, which has its own handler. With an
// unrecognised model, a negative code, it explains and returns before anything is sent, since
// register choice and limits depend on the model.
void AdvFunctions::cmdAdvFunctions_Click(int index)
{
    if (identity().ModelCode < 0) {
        Prompts::instance().message(QStringLiteral("Model detected was un-recognised.") + kCrLf
                                        + QStringLiteral("System will not proceed ") + captions_[size_t(index)]
                                        + QStringLiteral(" function.") + kCrLf + kCrLf,
                                    Prompts::OKOnly, Prompts::Information, QStringLiteral("Invalid Model"));
        afterOwnPrompt_ = true;
        showAdvMsg(QString(), kMsgNeutral);
        return;
    }
    SetStatusPanel(QString());
    setPauseStatus(QString());
    enableAdvButtons(false);
    {
        // The busy pointer lasts until the end of this block, so it covers the operation and the
        // rebuilt pause list and is gone before the buttons are enabled.
        BusyPointer busy;
        switch (index) {
        case kBtnPause: pauseOrUnpause(); break;
        case kBtnTrim2:
            // The caption set by the up and down arrows is the only record of the chosen mode; any
            // text other than the 4 mA caption selects 20 mA.
            mATrim(captions_[kBtnTrim2] == QLatin1String("4mA Trim 2") ? 4 : 20, kBtnTrim2);
            break;
        case kBtnAutoTrim: autoTrim(); break;
        case kBtnTrim:
            mATrim(captions_[kBtnTrim] == QLatin1String("4mA Trim") ? 4 : 20, kBtnTrim);
            break;
        case kBtnTempTrim:
            if (identity().ModelCode == 11) {
                if (DoTempTrimTenths(RegTemperature, RegTdrTempTrim, kAskTemperature))
                    showAdvMsg(QStringLiteral("TDR - ") + captions_[kBtnTempTrim] + QStringLiteral(" was successful"),
                               kMsgSuccess);
            } else if (TempTrim(kBtnTempTrim)) {
                showAdvMsg(captions_[kBtnTempTrim] + QStringLiteral(" was successful"), kMsgSuccess);
            }
            break;
        case kBtnRestartAmp:
        case kBtnRestart1:
        case kBtnRestart2:
        case kBtnRestart3: restart(index); break;
        case kBtnSensorReset:
            ResetSensor(shell().glDeviceID, identity().ModelCode, identity().oldAmpSoftVer, true);
            break;
        case kBtnSearch:
            if (!searchPausedDevices())
                showAdvMsg(QStringLiteral("Check for device paused status failed"), kMsgFailure);
            break;
        default: break;
        }
        // The list is built from the remembered states without asking the units again, so it
        // reflects what the operation above has just stored.
        const QString list = pausedDeviceMsg();
        setPauseStatus(list.isEmpty() ? QStringLiteral("No paused devices found.") : list);
    }
    enableAdvButtons(true);
}

// Works in two steps: while the caption still holds a slash, the state is read from the unit, then
// the stored state decides between pausing and unpausing. After a successful change the caption
// has no slash, so the next click relies on the stored state alone.
void AdvFunctions::pauseOrUnpause()
{
    const int32_t device = shell().glDeviceID;
    const int32_t wait = operationWait();
    if (captions_[kBtnPause].contains(QLatin1Char('/'))) {
        showAdvMsg(QStringLiteral("Checking Sensor paused status, please wait ..."), kMsgNeutral);
        QString status;
        // Only versions from 514 on are asked for the pause status register; for older ones the
        // command register below is the sole source.
        if (GetSoftVersionInt() >= 514) {
            if (ReadRegistersRetry(device, RegPauseStatus, 1, 3, wait)) {
                const int32_t state = DecodePauseStatus(uint16_t(firstRegister()));
                setCurrentState(state);
                if (state == kPauseKindHardware)
                    status = QStringLiteral("Sensor is paused by Vellware.");
                else if (state == kPauseKindCalibration)
                    status = QStringLiteral("Sensor is paused as it is in Cal mode.");
                else if (state == kPauseKindPaused)
                    status = QStringLiteral("Sensor is paused.");
            } else {
                status = QStringLiteral("Read Sensor paused status failed.");
            }
        }
        const int32_t state = currentState();
        // A hardware or calibration pause must not be overwritten here. In the other cases a pause
        // command still standing in the command register shows that the pause came by software,
        // which is the one kind the switch below will lift.
        if (state != kPauseKindHardware && state != kPauseKindCalibration) {
            if (ReadRegistersRetry(device, RegCommand, 1, 3, wait) && firstRegister() == CmdPause) {
                setCurrentState(kPauseKindSoftware);
                status = QStringLiteral("Sensor is paused by Software.");
            }
        }
        if (!status.isEmpty())
            ShowStatus(0, status);
    }
    const int32_t freq = GetInfoTxFrequency();
    const int32_t type = GetInfoTypeValue();
    const int32_t version = GetSoftVersionInt();
    const int32_t model = identity().ModelCode;
    const QString id = QString::number(device);
    switch (currentState()) {
    case kPauseKindSoftware:
        showAdvMsg(QStringLiteral("Unpausing device ") + id + QStringLiteral("..."), kMsgNeutral);
        if (UnPauseTransducer(device, wait, wait, freq, type, version, model)) {
            setCaption(kBtnPause, QStringLiteral("Pause Sensor"));
            setCurrentState(0);
            showAdvMsg(StatusPanel(), kMsgSuccess);
        } else {
            showAdvMsg(StatusPanel(), kMsgFailure);
        }
        break;
    case 0:
        showAdvMsg(QStringLiteral("Pausing device ") + id + QStringLiteral("..."), kMsgNeutral);
        if (PauseTransducer(device, wait, wait, freq, type, version, model)) {
            // The user's own pause: closing this window asks whether to keep it; Hangup, a lost
            // link or the program's end put it back as every pause.
            setCaption(kBtnPause, QStringLiteral("UnPause Sensor"));
            setCurrentState(kPauseKindSoftware);
            showAdvMsg(StatusPanel(), kMsgSuccess);
        } else {
            showAdvMsg(StatusPanel(), kMsgFailure);
        }
        break;
    default:
        // A pause this program did not make is never lifted here.
        break;
    }
}

void AdvFunctions::autoTrim()
{
    const int32_t device = shell().glDeviceID;
    // Model 11 is driven directly: write the command, then poll the same register until its
    // content changes. The undo is registered before the write so that an interruption between the
    // two is covered as well.
    if (identity().ModelCode == 11) {
        // Until the unit ends AutoTrim itself, a way out clears the command.
        RegisteredUndo command(device, QStringLiteral("the AutoTrim command of device ") + QString::number(device),
                               RegisterWriteBack(device, RegMapCommand.newMap, 0));
        if (!WriteRegisterRetry(device, RegMapCommand.newMap, kMapCmdAutoTrim, 3, GetRetryWait())) {
            ShowStatus(0, QStringLiteral("Setting of AutoTrim failed."));
            return;
        }
        // Up to 30 polls with two seconds before each, so about a minute plus the time of the
        // reads. A failed read uses up one poll and is reported only if it is the last.
        for (int n = 0; n < 30; ++n) {
            WaitMs(2000);
            ShowStatus(0, QStringLiteral("Reading AutoTrim status...Time used: ") + QString::number(2 * n)
                              + QStringLiteral("seconds."));
            if (!ReadRegistersRetry(device, RegMapCommand.newMap, 1, 3, GetRetryWait())) {
                if (n == 29)
                    ShowStatus(0, QStringLiteral("Reading of AutoTrim status failed."));
                continue;
            }
            const int32_t value = firstRegister();
            // A value other than the command means the unit has finished and replaced it, so the
            // undo is withdrawn; clearing the register now would wipe the unit's own result.
            if (value != kMapCmdAutoTrim) {
                command.done();
                // Bit D is counted in hexadecimal: D is 13, so the mask is 0x2000.
                if ((value & (1 << 13)) == 0)
                    ShowStatus(0, QStringLiteral("Bit D is 0; "));
                return;
            }
            if (n == 29)
                ShowStatus(0, QStringLiteral("AutoTrim Data = ") + QString::number(value));
        }
        return;
    }
    const bool old = identity().oldAmpSoftVer;
    const int32_t wait = operationWait();
    const int16_t result = DoAutoTrim(device, RegMapCommand.on(old), RegMapStatus.on(old), wait, wait,
                                      GetInfoTxFrequency(), GetInfoTypeValue(), GetSoftVersionInt(),
                                      identity().ModelCode);
    const QString caption = captions_[kBtnAutoTrim];
    // -1 is the success value of DoAutoTrim. For other results the bit D case gets its own
    // wording, and the rest repeat the text in the status panel.
    if (result == -1)
        showAdvMsg(caption + QStringLiteral(" was successful"), kMsgSuccess);
    else if (GetAutoTrimBitDZero())
        showAdvMsg(caption + QStringLiteral(" - Bit D is 0"), kMsgFailure);
    else
        showAdvMsg(caption + QStringLiteral(" - ") + StatusPanel(), kMsgFailure);
}

// Writes the button's code from the table to the register that fits button and unit. The index
// must be one of the four restart buttons, because the other rows hold -1, which would be sent as
// a command. A failed write at level 2 or 3 is reported neutrally as finished, not as a failure.
void AdvFunctions::restart(int index)
{
    int32_t reg = RegCommand;
    if (index == kBtnRestartAmp && identity().ModelCode == 11 && identity().gbSmartTdr)
        reg = RegMapCommand.newMap;
    if (index == kBtnRestart2 || index == kBtnRestart3)
        reg = RegRestartLevel.on(identity().oldAmpSoftVer);
    const int32_t code = AdvButtonTable()[size_t(index)].code;
    const QString caption = captions_[size_t(index)];
    if (WriteRegisterRetry(shell().glDeviceID, reg, code, 3, operationWait()))
        showAdvMsg(caption + QStringLiteral(" was successful"), kMsgSuccess);
    else if (index == kBtnRestart2 || index == kBtnRestart3)
        showAdvMsg(caption + QStringLiteral(" Finished"), kMsgNeutral);
    else
        showAdvMsg(caption + QStringLiteral(" Failed"), kMsgFailure);
}

void AdvFunctions::cmdResetAmp_Click()
{
    showAdvMsg(QString(), kMsgNeutral);
    enableAdvButtons(false);
    // The reset shows the hourglass while it writes; its question waits for the user.
    const bool ok = ResetUnit(shell().glDeviceID, identity().ModelCode, identity().oldAmpSoftVer, true);
    showAdvMsg(StatusPanel(), ok ? kMsgSuccess : kMsgFailure);
    enableAdvButtons(true);
}

// Rebuilds the device table from the device list and asks each numbered entry for its state. The
// reads let events through and the table may be rebuilt meanwhile, so the entry texts are copied
// first and the row is checked against the table size again after a read.
bool AdvFunctions::searchPausedDevices()
{
    bool result = true;
    BusyPointer busy;
    ShellState& sh = shell();
    const DeviceIdList& list = DeviceIdList::instance();
    QStringList entries;
    for (int i = 0; i < list.EntryCount(); ++i)
        entries << list.EntryText(i);
    const int count = int(entries.size());
    sh.glDeviceIdTable.clear();
    // The rows are laid out before the first read, so row and list position match from the start
    // and a device that does not answer simply keeps state 0.
    for (int i = 0; i < count; ++i)
        sh.glDeviceIdTable.append({0, 0});
    const int32_t wait = GetRetryWait();
    for (int i = 0; i < count && i < sh.glDeviceIdTable.size(); ++i) {
        const std::optional<double> number = NumericText(entries.at(i));
        if (!number) {
            // An entry that is not a number still occupies its row, otherwise the later rows would
            // slip against the list. State 0 keeps it out of the paused list.
            sh.glDeviceIdTable[i] = {1, 0};
            continue;
        }
        const int32_t id = int32_t(RoundHalfEven(*number));
        sh.glDeviceIdTable[i][0] = id;
        showAdvMsg(QStringLiteral("Checking devices ") + QString::number(id)
                       + QStringLiteral(" paused status, please wait ..."),
                   kMsgNeutral);
        if (ReadRegistersRetry(id, RegPauseStatus, 1, 3, wait) && i < sh.glDeviceIdTable.size())
            sh.glDeviceIdTable[i][1] = DecodePauseStatus(uint16_t(firstRegister()));
        if (i >= sh.glDeviceIdTable.size()) {
            result = false;  // the list was rebuilt meanwhile
            break;
        }
        const int32_t state = sh.glDeviceIdTable[i][1];
        // The command register is asked only if neither hardware nor calibration holds the device;
        // a successful read then settles whether this is a software pause.
        if (state != kPauseKindHardware && state != kPauseKindCalibration
            && ReadRegistersRetry(id, RegCommand, 1, 3, wait) && i < sh.glDeviceIdTable.size())
            sh.glDeviceIdTable[i][1] = firstRegister() == CmdPause ? kPauseKindSoftware : 0;
    }
    showAdvMsg(QString(), kMsgNeutral);
    // The caption loses its slash because the state of the selected device has just been read, so
    // the next pause click acts on it without asking again.
    setCaption(kBtnPause, currentState() == kPauseKindSoftware ? QStringLiteral("Un-Pause Sensor")
                                                               : QStringLiteral("Pause Sensor"));
    return result;
}

// Builds one line per paused device and sizes the window to fit; an empty result means nothing is
// known to be paused. Heights restart from their base on each call and grow one step from the
// second listed row on, so three rows add two steps. It also changes state: an unlisted software
// pause no longer owed is dropped.
QString AdvFunctions::pausedDeviceMsg()
{
    formHeight_ = kAdvFormHeight;
    statusHeight_ = kAdvStatusHeight;
    QString text;
    int listed = 0;
    for (const auto& row : shell().glDeviceIdTable) {
        if (row[1] <= 0)
            continue;
        text += QStringLiteral("Device ") + QString::number(row[0]) + PausedStateText(row[1]) + kCrLf;
        if (++listed >= 2) {
            formHeight_ += kAdvHeightStep;
            statusHeight_ += kAdvHeightStep;
        }
    }
    // A device no list entry names, paused here, is asked about too.
    // (A pause of this program's that a way out has since put back is not.)
    if (unlistedState_ == kPauseKindSoftware && !RunCommandOwed(unlistedDevice_))
        unlistedState_ = 0;
    if (unlistedState_ > 0)
        text += QStringLiteral("Device ") + QString::number(unlistedDevice_) + PausedStateText(unlistedState_) + kCrLf;
    view_.setHeights(formHeight_, statusHeight_);
    return text.trimmed();
}

// Asks about paused devices before the window closes. Buttons stay disabled while the question is
// open, which also makes an activation in that time return early. The result is true on every
// path, so the answer decides what happens to the devices, not whether the window closes.
bool AdvFunctions::PauseStatusB4CloseForm()
{
    enableAdvButtons(false);
    const QString list = pausedDeviceMsg();
    if (list.isEmpty()) {
        enableAdvButtons(true);
        return true;
    }
    const Prompts::Result answer = Prompts::instance().message(
        list + kCrLf + kCrLf + QStringLiteral("PNII can only Unpause the unit which is paused by software.") + kCrLf
            + kCrLf + QStringLiteral("Do you want to Un-Pause the device(s) before close form Advance Function?")
            + kCrLf + kCrLf + QStringLiteral("Select Yes to Un-Pause device(s), No to remain device(s) Paused"),
        Prompts::YesNo, Prompts::Question, QStringLiteral("Device Paused Status"));
    afterOwnPrompt_ = true;
    if (answer == Prompts::Yes) {
        ShellState& sh = shell();
        const DeviceIdList& entries = DeviceIdList::instance();
        const int32_t wait = operationWait();
        {
            BusyPointer busy;
            for (int i = 0; i < sh.glDeviceIdTable.size(); ++i) {
                // Hardware and calibration pauses are listed in the question but skipped here,
                // since only a software pause can be lifted by this program.
                if (sh.glDeviceIdTable[i][1] != kPauseKindSoftware)
                    continue;
                ShowStatus(0, QStringLiteral("Unpausing device ") + entries.EntryText(i));
                const int32_t id = sh.glDeviceIdTable[i][0];
                if (UnPauseTransducer(id, wait, wait, GetInfoTxFrequency(), GetInfoTypeValue(), GetSoftVersionInt(),
                                      identity().ModelCode)
                    && i < sh.glDeviceIdTable.size())
                    sh.glDeviceIdTable[i][1] = 0;
            }
            if (unlistedState_ == kPauseKindSoftware) {
                ShowStatus(0, QStringLiteral("Unpausing device ") + QString::number(unlistedDevice_));
                if (UnPauseTransducer(unlistedDevice_, wait, wait, GetInfoTxFrequency(), GetInfoTypeValue(),
                                      GetSoftVersionInt(), identity().ModelCode))
                    unlistedState_ = 0;
            }
        }
        // The list is rebuilt after the attempts, so it names devices whose unpausing failed as
        // well as those paused by other means.
        const QString still = pausedDeviceMsg();
        if (!still.isEmpty())
            Prompts::instance().message(still + kCrLf + QStringLiteral("Please check the device(s)"), Prompts::OKOnly,
                                        Prompts::Information, QStringLiteral("Device Paused Status"));
        afterOwnPrompt_ = true;
        SetStatusPanel(QString());
    } else {
        // The user keeps the units paused: no way out puts them back.
        for (const auto& row : shell().glDeviceIdTable) {
            if (row[1] == kPauseKindSoftware)
                KeepTransducerPaused(row[0]);
        }
        if (unlistedState_ == kPauseKindSoftware)
            KeepTransducerPaused(unlistedDevice_);
    }
    enableAdvButtons(true);
    return true;
}

// Changing the caption is what selects 20 mA; nothing is sent to the unit until the trim button is
// clicked. Index 0 is the first output, any other the second.
void AdvFunctions::udCurrentTrim_UpClick(int index)
{
    if (index == 0) {
        setCaption(kBtnTrim, QStringLiteral("20mA Trim"));
        view_.setUpDownToolTip(0, QStringLiteral("Click Down Arrow to select 4mA Trim"));
    } else {
        setCaption(kBtnTrim2, QStringLiteral("20mA Trim 2"));
        view_.setUpDownToolTip(1, QStringLiteral("Click Down Arrow to select 4mA Trim 2"));
    }
}

void AdvFunctions::udCurrentTrim_DownClick(int index)
{
    if (index == 0) {
        setCaption(kBtnTrim, QStringLiteral("4mA Trim"));
        view_.setUpDownToolTip(0, QStringLiteral("Click Up Arrow to select 20mA Trim"));
    } else {
        setCaption(kBtnTrim2, QStringLiteral("4mA Trim 2"));
        view_.setUpDownToolTip(1, QStringLiteral("Click Up Arrow to select 20mA Trim 2"));
    }
}

// Shows the input box up to three times. An empty entry cancels, and text that is still not a
// number after the third box is refused with a message. A number outside the range is returned
// after the third box, so the caller must test the range itself.
std::optional<float> AdvFunctions::inputTrimValue(float low, float high, const QString& defaultText, int index,
                                                  const QString& prompt)
{
    QString entry;
    std::optional<double> value;
    for (int shown = 1;; ++shown) {
        entry = Prompts::instance().input(prompt, captions_[size_t(index)], defaultText);
        afterOwnPrompt_ = true;
        value = NumericText(entry);
        // The entry is compared in single precision, like the limits. A typed 3.2 as a double lies
        // just under the single-precision 3.2, about 3.20000005, and would be refused at the very
        // limit the prompt names.
        if (entry.trimmed().isEmpty() || (value && float(*value) >= low && float(*value) <= high) || shown >= 3)
            break;
    }
    if (entry.trimmed().isEmpty()) {
        showAdvMsg(captions_[size_t(index)] + QStringLiteral(" is cancelled"), kMsgNeutral);
        return std::nullopt;
    }
    if (!value) {
        showAdvMsg(captions_[size_t(index)] + QStringLiteral(" - ") + entry.trimmed()
                       + QStringLiteral(" is not a number. Nothing was written."),
                   kMsgFailure);
        return std::nullopt;
    }
    return float(*value);
}

// Reads the stored trim data, shifts it by the counts computed from the measured current and
// writes it back. It returns true only after the final write has succeeded.
bool AdvFunctions::mATrim(int mode, int index)
{
    const CurrentTrimRow row = CurrentTrimRowFor(mode, index);
    const QString caption = captions_[size_t(index)];
    const QString low = QString::fromLatin1(row.entryLowText);
    const QString high = QString::fromLatin1(row.entryHighText);
    const std::optional<float> typed =
        inputTrimValue(row.entryLow, row.entryHigh, SingleText(row.windowLow), index,
                       QStringLiteral("Please enter your device mA (between ") + low + QStringLiteral(" and ") + high
                           + QStringLiteral(")"));
    if (!typed || *typed == 0.0f)
        return false;
    const float entry = *typed;
    // An entry still outside the prompt's range after the third box is refused.
    if (entry < row.entryLow || entry > row.entryHigh) {
        showAdvMsg(QStringLiteral("mA entered must be >= ") + low + QStringLiteral(" and <= ") + high
                       + QStringLiteral("."),
                   kMsgFailure);
        return false;
    }
    const int32_t counts = CurrentTrimCounts(row, entry);
    const QString entryText = SingleText(entry);
    // Zero counts means the output is already at the middle of the window, for instance 3.99 on
    // the 4 mA row, so the unit is not touched.
    if (counts == 0) {
        showAdvMsg(QStringLiteral("mA entered is the same as default value - ") + entryText + QStringLiteral("."),
                   kMsgNeutral);
        return false;
    }
    const int32_t device = shell().glDeviceID;
    showAdvMsg(caption + QStringLiteral(" - ") + QStringLiteral("Reading mA data, please wait..."), kMsgNeutral);
    if (!ReadRegistersRetry(device, row.reg, 1, 3, operationWait())) {
        showAdvMsg(caption + QStringLiteral(" - ") + QStringLiteral("Read mA data failed."), kMsgFailure);
        return false;
    }
    int32_t data = firstRegister();
    // Stored data outside its range cannot serve as a base, so the default is written and the trim
    // continues from it. That default stays in the unit even if the trim is refused further down.
    if (data < row.dataLow || data > row.dataHigh) {
        if (!WriteRegisterRetry(device, row.reg, row.dataDefault, 3, GetRetryWait())) {
            showAdvMsg(caption + QStringLiteral(" - ") + QStringLiteral("Write default data to unit failed."),
                       kMsgFailure);
            return false;
        }
        data = row.dataDefault;
    }
    // From data 1280 an entry of 4.1 mA gives 1280 - 440 = 840. The entry range is wider than the
    // data can follow: 3.2 mA would need 1280 + 3160 = 4440, above 2000, so the result is tested
    // before writing. Plain 32-bit arithmetic lets a 20 mA result above 65535 be seen as too high
    // instead of wrapping.
    const int32_t newData = data - counts;
    if (newData > row.dataHigh) {
        showAdvMsg(QStringLiteral("mA data written = ") + QString::number(newData) + QStringLiteral(" which is > ")
                       + QString::number(row.dataHigh) + QStringLiteral("."),
                   kMsgFailure);
        return false;
    }
    if (newData < row.dataLow) {
        showAdvMsg(QStringLiteral("mA data written = ") + QString::number(newData) + QStringLiteral(" which is < ")
                       + QString::number(row.dataLow) + QStringLiteral("."),
                   kMsgFailure);
        return false;
    }
    showAdvMsg(caption + QStringLiteral(" - ") + QStringLiteral("Trimming, please wait..."), kMsgNeutral);
    if (WriteRegisterRetry(device, row.reg, newData, 3, operationWait())) {
        showAdvMsg(caption + QStringLiteral(" is successful."), kMsgSuccess);
        return true;
    }
    showAdvMsg(caption + QStringLiteral(" - ") + QStringLiteral("Write mA trim data failed."), kMsgFailure);
    return false;
}

// Trims the temperature of models other than 11: it reads the stored trim value, reads the
// temperature, and corrects the first by the gap between the entry and the second. The order
// matters, because replacing an unusable trim value must come before the temperature reading used
// for the correction.
bool AdvFunctions::TempTrim(int index)
{
    const QString caption = captions_[size_t(index)];
    const std::optional<float> typed = inputTrimValue(kTempEntryLow, kTempEntryHigh, QStringLiteral("20"), index,
                                                      QStringLiteral("Please enter Temperature in Centigrade (between ")
                                                          + QStringLiteral("-55") + QStringLiteral(" and ")
                                                          + QStringLiteral("125") + QStringLiteral(")"));
    // An empty entry or one that is not a number ends the trim; 0 degrees C typed is a
    // temperature like any other.
    if (!typed)
        return false;
    const float entry = *typed;
    if (entry > kTempEntryHigh || entry < kTempEntryLow) {
        showAdvMsg(QStringLiteral("Temp trimmed must be >= ") + QStringLiteral("-55") + QStringLiteral(" and <= ")
                       + QStringLiteral("125") + QStringLiteral("."),
                   kMsgFailure);
        return false;
    }
    const int32_t device = shell().glDeviceID;
    const int32_t wait = operationWait();
    const int32_t trimReg = RegTxTempTrim.on(identity().oldAmpSoftVer);
    showAdvMsg(QStringLiteral("TempTrim - Reading temperature data, please wait..."), kMsgNeutral);
    if (!ReadRegistersRetry(device, trimReg, 1, 3, wait)) {
        showAdvMsg(QStringLiteral("Read Temperature data from device failed."), kMsgFailure);
        return false;
    }
    int32_t data = firstRegister();
    if (data < kTempDataLow || data > kTempDataHigh) {
        if (!WriteRegisterRetry(device, trimReg, kTempDataDefault, 3, wait)) {
            showAdvMsg(QStringLiteral("Write default temp data failed."), kMsgFailure);
            return false;
        }
        // The pause separates writing the default from reading the temperature, since the new
        // value is computed from that default and that reading together.
        WaitMs(700);
        data = kTempDataDefault;
    }
    showAdvMsg(QStringLiteral("TempTrim - Reading temperature, please wait..."), kMsgNeutral);
    if (!ReadRegistersRetry(device, RegTemperature, 1, 3, wait)) {
        showAdvMsg(QStringLiteral("Read Temperature from device failed."), kMsgFailure);
        return false;
    }
    const int32_t raw = firstRegister();
    const int32_t newData = data - TempTrimCorrection(entry, raw);
    if (newData < kTempDataLow || newData > kTempDataHigh) {
        // A result outside the range leaves the unit on the default, not on its earlier value. The
        // write is skipped when the base already was the default, as the unit then holds it.
        if (data != kTempDataDefault && !WriteRegisterRetry(device, trimReg, kTempDataDefault, 3, wait)) {
            showAdvMsg(QStringLiteral("Write default temp data failed."), kMsgFailure);
            return false;
        }
        showAdvMsg(QStringLiteral("Temp data written = ") + QString::number(newData)
                       + QStringLiteral(" which is not between ") + QStringLiteral("3200") + QStringLiteral(" and ")
                       + QStringLiteral("3500") + QStringLiteral("."),
                   kMsgFailure);
        return false;
    }
    showAdvMsg(QStringLiteral("TempTrim - Trimming, please wait..."), kMsgNeutral);
    if (WriteRegisterRetry(device, trimReg, newData, 3, wait)) {
        showAdvMsg(caption + QStringLiteral(" is successful."), kMsgSuccess);
        return true;
    }
    showAdvMsg(caption + QStringLiteral(" failed."), kMsgFailure);
    return false;
}

}  // namespace vz::service
