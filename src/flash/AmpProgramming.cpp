// The amplifier programming: identity, question, speed change, file choice and checks, the
// record sender, the re-test and the report, one pass per unit.

#include "flash/AmpFlashFiles.h"
#include "flash/FlashProgramming.h"
#include "flash/ProgrammingSteps.h"
#include "flash/RecordSender.h"

#include "core/CoreState.h"
#include "core/Names.h"
#include "core/Neighbours.h"
#include "core/NumberFormat.h"
#include "core/RegisterAccess.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "core/UnitUndo.h"
#include "params/CommSpeed.h"
#include "params/ParamState.h"
#include "params/RegisterMap.h"
#include "params/TypeWord.h"
#include "platform/windows/Prompts.h"
#include "platform/windows/StatusSink.h"
#include "platform/system/Waiter.h"
#include "shell/MainShell.h"

#include <exception>

namespace vz::flash {

using detail::kCrLf;

namespace {

constexpr int32_t kRestartWaitMs = 8100;
constexpr int32_t kFallbackWaitMs = 100;
constexpr int32_t kNoDowngradeFrom = 578;  // a model-0 unit from 5.78 on takes no older file
const QString kProgrammingSpeed = QStringLiteral("19200,n,8,1");

// What one identity read found.
struct AmpIdentity {
    int32_t serial = 0;
    int32_t model = -1;
    bool oldFirmware = false;
    int32_t typeValue = 0;
    int32_t version = 0;
};

void panel(const QString& text)
{
    StatusSink::instance().setPanelText(kPanelStatus, text);
}

// The identity from the five registers from register 1 now in the reply buffer; then the brand
// from register 0 and, on a remote switch, the switch kind from register 6.
AmpIdentity identityFromReply()
{
    AmpIdentity id;
    id.serial = detail::RegisterOfReply(RegSerialNo, kIdentityFirst);
    id.model = detail::RegisterOfReply(RegModelCode, kIdentityFirst);
    const int32_t reg3 = detail::RegisterOfReply(RegSoftVersion, kIdentityFirst);
    const int32_t v = reg3 & 0x7FFF;
    const bool switchKind = id.model >= 21 && id.model <= 26;
    DeviceIdentity& shared = shell().identity;
    if ((v < 350 || v > 999) && !switchKind && id.model != 2 && id.model != 5 && id.model != 11) {
        id.oldFirmware = true;
        id.model = 0;
        id.typeValue = reg3;
        id.version = detail::RegisterOfReply(RegOldSoftVersion, kIdentityFirst);
        shared.BrandName.clear();
        return id;
    }
    id.typeValue = detail::RegisterOfReply(RegTypeWord, kIdentityFirst);
    id.version = reg3;
    shared.BrandName = QStringLiteral("N/A");
    if (ReadRegistersRetry(shell().glDeviceID, RegBrandCode, 7, 2, GetRetryWait())) {
        shared.BrandName = GetBrandName(int16_t(detail::RegisterOfReply(RegBrandCode, RegBrandCode) >> 8));
        if (GetIsRemoteSwitch())
            id.model = detail::RegisterOfReply(RegSubModel, RegBrandCode);
    }
    return id;
}

QString versionText(const AmpIdentity& id)
{
    return id.model == 2 ? FormatPicture(id.version / 1000.0, QStringLiteral("0.000"))
                         : FormatPicture(id.version / 100.0, QStringLiteral("0.00"));
}

QString modelText(const AmpIdentity& id)
{
    if (GetIsRemoteSwitch())
        return QStringLiteral("Remote ") + ModelNameFromCode(id.model) + QStringLiteral(" Switch");
    return GetTypeDesc(id.typeValue, int16_t(id.oldFirmware ? 1 : 0), 1, id.model);
}

// The settings text's speed: the number in its first five characters.
int32_t portSpeed()
{
    const QString head = detail::PortSettings().left(5);
    qsizetype end = 0;
    while (end < head.size() && head[end].isDigit())
        ++end;
    return head.left(end).toInt();
}

// Everything a command keeps across its passes, and its end steps.
class AmpCommand {
public:
    ~AmpCommand()
    {
        if (MainShell* main = MainShell::current())
            main->ResetCurDir();
        detail::RestoreReplyTimeout(raisedFrom_);
    }

    void run();

private:
    enum class PassEnd { NextPass, End };
    PassEnd pass();
    // Steps 7 and 8: the file for this unit; empty to end the command.
    QString chooseFile(const AmpIdentity& id, bool smartTdr, bool converting);
    // The other stages of a pass.
    // Steps 1 to 3: the identity into id (and whether it is a smart TDR); the question to ask.
    QString askIdentity(int32_t deviceId, AmpIdentity& id, bool& smartTdr);
    // Step 5: whether the user turns the smart TDR into a remote one.
    bool askConvertToRemote();
    // Step 6: unit and port at a programming speed on a direct line; false ends the command.
    bool programmingSpeed(int32_t deviceId);
    // Step 9: a file that converts a smart TDR goes on only with the user's word.
    bool conversionAgreed(const AmpIdentity& id, bool smartTdr, const QString& path);
    // Steps 12 and 13: the re-test after the restart and the report of a programmed unit.
    QString retestReport(int32_t deviceId, const QString& path);

    // Step 6's speed change, put back on every end before a record went out.
    void changeSpeed(int32_t deviceId, int32_t fromSpeed);
    // Puts the unit and the port back at the user's speed; the text that says so (empty when the
    // speed was not changed).
    QString putSpeedBack();

    QString path_;
    bool fileChosen_ = false;
    std::optional<uint8_t> raisedFrom_;
    RegisteredUndo speedOwed_;
    int32_t speedFrom_ = 0;
    bool speedChangeFailed_ = false;
};

void AmpCommand::changeSpeed(int32_t deviceId, int32_t fromSpeed)
{
    const int32_t reg = RegCommSpeed.on(shell().identity.oldAmpSoftVer);
    const int16_t fromIndex = SpeedIndexFromBaud(QString::number(fromSpeed));
    const QString fromSettings = detail::PortSettings();
    speedFrom_ = fromSpeed;
    speedChangeFailed_ = false;
    // From the moment the write goes out the unit may answer at 19200 only: the old speed goes
    // back to the unit, at the speed it then listens at, and the port follows it.
    if (fromIndex >= 0) {
        speedOwed_ = RegisteredUndo(
            deviceId,
            QStringLiteral("the line speed of device ") + QString::number(deviceId) + QStringLiteral(" (")
                + QString::number(fromSpeed) + QStringLiteral(", changed to 19200 for programming)"),
            [deviceId, reg, fromIndex, fromSettings] {
                if (!WriteRegisterRetry(deviceId, reg, fromIndex, 3, GetRetryWait()))
                    return false;
                detail::SetPortSettings(fromSettings);
                return true;
            });
    }
}

QString AmpCommand::putSpeedBack()
{
    if (speedFrom_ == 0)
        return {};
    const QString from = QString::number(speedFrom_);
    speedFrom_ = 0;
    if (!speedOwed_.pending() && !speedChangeFailed_)
        return {};
    const bool back = speedOwed_.undoNow();
    const QString text = back
        ? QStringLiteral("The transmitter's line speed, changed to 19200 for programming, was put back to ") + from
            + QStringLiteral(".")
        : QStringLiteral("The transmitter's line speed was changed to 19200 for programming and could not be put back to ")
            + from + QStringLiteral(".");
    AppendStatusPanel(QStringLiteral(" ") + text);
    return text;
}

void AmpCommand::run()
{
    const QString refusal = ProgrammingPathRefusal(shell().gbyCommType);
    if (!refusal.isEmpty()) {
        panel(refusal);
        Prompts::instance().message(refusal, Prompts::OKOnly, Prompts::Exclamation,
                                    QStringLiteral("Amplifier - Programming Error"));
        return;
    }
    detail::SetPortSettings(shell().gsCommSettings);
    panel(QString());
    while (pass() == PassEnd::NextPass) {
    }
}

QString AmpCommand::chooseFile(const AmpIdentity& id, bool smartTdr, bool converting)
{
    Prompts& prompts = Prompts::instance();
    const std::optional<AmpFileBrand> brand = AmpFileBrandForEdition(shell().gbyEditionCode);
    bool fromDialog = !fileChosen_;
    for (;;) {
        if (fromDialog) {
            if (!brand)
                return {};
            const QString chosen = SelectAmpFlashFile(id.version, id.model, *brand, smartTdr, converting);
            if (chosen.isEmpty())
                return {};
            const int32_t fileVersion = GetFileSoftwareVersion(chosen);
            if (id.model == 0 && id.version >= kNoDowngradeFrom && fileVersion < kNoDowngradeFrom) {
                prompts.message(QStringLiteral("Software version installed is : ") + QString::number(id.version) + kCrLf
                                    + QStringLiteral("File selected is : ") + QString::number(fileVersion) + kCrLf + kCrLf
                                    + QStringLiteral("System will stop flashing backwards.") + kCrLf + kCrLf,
                                Prompts::OKOnly, Prompts::NoIcon, QStringLiteral("Flash Amp"));
                return {};
            }
            path_ = chosen;
            fileChosen_ = true;
        }
        if (CheckFlashFilePrefix(path_, id.model, smartTdr, converting))
            return path_;
        QString text = QStringLiteral("Model detected: ") + ModelNameFromCode(id.model) + kCrLf + kCrLf
                       + QStringLiteral("Flash file selected: ") + path_ + kCrLf + kCrLf;
        if (id.model == -1)
            text += QStringLiteral("Note: System cannot talk to your unit. If you want to repair the unit, please "
                                   "re-select a file named 'Rep*.pga'.")
                    + kCrLf + kCrLf;
        else if (shell().gbyAccessPriority > 4)
            text += QStringLiteral("If you want to continue, please re-select a correct flash file.") + kCrLf + kCrLf;
        text += kCrLf + QStringLiteral("Do you want to Re-Select the Flash File?") + kCrLf + kCrLf;
        if (prompts.message(text, Prompts::YesNo, Prompts::NoIcon, QStringLiteral("Unmatched Flash File")) != Prompts::Yes) {
            panel(QStringLiteral("File selected doesn't match model detected."));
            return {};
        }
        fromDialog = true;
    }
}

AmpCommand::PassEnd AmpCommand::pass()
{
    const int32_t deviceId = shell().glDeviceID;

    // 1 to 3. Identity, and the question for the user.
    SetIsRemoteSwitch(false);
    AmpIdentity id;
    bool smartTdr = false;
    const QString question = askIdentity(deviceId, id, smartTdr);

    // 4. The user's go.
    if (Prompts::instance().message(question + kCrLf, Prompts::YesNo, Prompts::Question,
                                    QStringLiteral("Amplifier - Programming?"))
        != Prompts::Yes) {
        if (MainShell* main = MainShell::current())
            main->view().hideProgressBar();
        return PassEnd::End;
    }

    // 5. A smart TDR may become a remote one (access level 5 only).
    const bool converting = shell().gbyAccessPriority == 5 && id.model == 11 && smartTdr && askConvertToRemote();

    // 6. The programming speed: the unit first, then the port.
    if (!programmingSpeed(deviceId))
        return PassEnd::End;

    // 7, 8. The file. 9. A conversion file needs the user's word.
    const QString path = chooseFile(id, smartTdr, converting);
    if (path.isEmpty() || !conversionAgreed(id, smartTdr, path)) {
        putSpeedBack();
        return PassEnd::End;
    }

    // 10, 11. Programming with at least 100 ms for each acknowledgement.
    if (const std::optional<uint8_t> found = detail::RaiseReplyTimeout())
        raisedFrom_ = found;
    const FlashResult sent = flashFile(path);
    if (sent.nothingSent) {
        const QString speedText = putSpeedBack();
        detail::ReportNothingSent(Prompts::instance(), path, QStringLiteral("transmitter"), speedText);
        return PassEnd::End;
    }
    // Records went out: the programming's own steps take the line speed from here.
    speedOwed_.done();
    speedFrom_ = 0;

    // 12, 13. The re-test and the report.
    const bool success = sent.outcome == true;
    const QString report = success ? retestReport(deviceId, path)
                                   : detail::UnsuccessfulReport(id.serial, id.typeValue, id.version, path,
                                                                QStringLiteral("Please report the above information to "
                                                                               "Factory"));
    return detail::ReportAndAskAnother(Prompts::instance(), report, success, QStringLiteral("Transmitter"))
               ? PassEnd::NextPass
               : PassEnd::End;
}

QString AmpCommand::askIdentity(int32_t deviceId, AmpIdentity& id, bool& smartTdr)
{
    const ShellState& sh = shell();
    if (!ReadRegistersRetry(deviceId, kIdentityFirst, 5, 3, GetRetryWait())) {
        // 3. A unit that does not answer: only a repair can go on.
        Prompts::instance().message(QStringLiteral("Unable to Communicate with the Transmitter.") + kCrLf
                                        + QStringLiteral("Please check wiring, make sure power supply is on,") + kCrLf
                                        + QStringLiteral("the amplifier is on Cal mode and set to Unlock 01,") + kCrLf
                                        + QStringLiteral("and the Device ID selected matches the Amplifier ID."),
                                    Prompts::OKOnly, Prompts::Critical, QStringLiteral("Amplifier - Programming Error"));
        return QStringLiteral("If a previous flash of this transmitter failed, ") + kCrLf
               + QStringLiteral("then please select YES to continue flashing,") + kCrLf
               + QStringLiteral("otherwise select No to abort flashing.");
    }
    panel(QStringLiteral("Communicating with ID: ") + QString::number(deviceId) + QStringLiteral(" was Successful"));
    if (detail::RegisterOfReply(RegModelCode, kIdentityFirst) == int32_t(kRemoteSwitchModelCode))
        SetIsRemoteSwitch(true);
    id = identityFromReply();
    // 2. The question for a unit that answered.
    const QString description = modelText(id);
    if (id.model == 11 && !GetIsRemoteSwitch())
        smartTdr = description.toUpper().contains(QLatin1String("SMART"));
    QString question = QStringLiteral("Do you want to Flash the Transmitter ? ") + kCrLf + kCrLf + description + kCrLf
                       + kCrLf + QStringLiteral("Serial No: ") + QString::number(id.serial) + kCrLf
                       + QStringLiteral("Software Version: ") + versionText(id);
    if (!sh.identity.BrandName.isEmpty())
        question += kCrLf + QStringLiteral("Company: ") + sh.identity.BrandName + kCrLf;
    return question;
}

bool AmpCommand::askConvertToRemote()
{
    return Prompts::instance().message(
               QStringLiteral("This is a Smart TDR. Do you want to convert it to a Remote TDR") + kCrLf + kCrLf
                   + QStringLiteral("Select Yes to convert the Smart TDR to Remote TDR, No to flash the Smart TDR ONLY")
                   + kCrLf + kCrLf,
               Prompts::YesNo, Prompts::NoIcon, QStringLiteral("Amplifier - Programming?"), 2)
           == Prompts::Yes;
}

bool AmpCommand::programmingSpeed(int32_t deviceId)
{
    if (shell().gbyCommType != 0)
        return true;
    const int32_t speed = portSpeed();
    if (speed >= 19200 && speed <= 57600)
        return true;
    changeSpeed(deviceId, speed);
    if (!ChangeCommSpeed(SpeedIndexFromBaud(QStringLiteral("19200")))) {
        if (core().lastFailure == ExchangeFailure::DeviceException) {
            // The unit refused the speed: nothing changed.
            speedOwed_.done();
            speedFrom_ = 0;
        } else {
            // Only the reply may have been lost: the old speed goes back to be sure.
            speedChangeFailed_ = true;
            putSpeedBack();
        }
        return false;
    }
    detail::SetPortSettings(kProgrammingSpeed);
    return true;
}

bool AmpCommand::conversionAgreed(const AmpIdentity& id, bool smartTdr, const QString& path)
{
    if (!(id.model == 11 && smartTdr && FileNameOfPath(path).toUpper().contains(QLatin1String("TDP"))))
        return true;
    const QString text = QStringLiteral("You've selected a file to convert the Smart TDR to Remote TDR.") + kCrLf
                         + QStringLiteral("File selected is : ") + path + kCrLf + kCrLf
                         + QStringLiteral("Do you want to continue?") + kCrLf + kCrLf
                         + QStringLiteral("Select Yes to convert the Smart TDR to a Remote TDR, No to Stop programming.")
                         + kCrLf + kCrLf;
    if (Prompts::instance().message(text, Prompts::YesNo, Prompts::NoIcon, QStringLiteral("Amplifier - Programming?"), 2)
        == Prompts::Yes)
        return true;
    panel(QStringLiteral("You've stopped programming."));
    return false;
}

QString AmpCommand::retestReport(int32_t deviceId, const QString& path)
{
    const ShellState& sh = shell();
    WaitMs(kRestartWaitMs);
    if (!ReadRegisters(deviceId, kIdentityFirst, 5)) {
        detail::SetPortSettings(sh.gsCommSettings);
        WaitMs(kFallbackWaitMs);
        if (!ReadRegisters(deviceId, kIdentityFirst, 5)) {
            detail::SetPortSettings(kProgrammingSpeed);
            WaitMs(kFallbackWaitMs);
        }
    }
    if (!ReadRegistersRetry(deviceId, kIdentityFirst, 5, 3, GetRetryWait()))
        return QStringLiteral("Flashing was successful") + kCrLf + QStringLiteral("Flash File: ") + path;
    panel(QStringLiteral("Testing ID: ") + QString::number(deviceId) + QStringLiteral(" was Successful"));
    const AmpIdentity now = identityFromReply();
    // 13. The report.
    QString report = QStringLiteral("Flashing transmitter (Amp) was successful.") + kCrLf + kCrLf + kCrLf
                     + QStringLiteral("Model: ") + modelText(now) + kCrLf + kCrLf + QStringLiteral("Serial No: ")
                     + QString::number(now.serial) + kCrLf + QStringLiteral("Software Version: ") + versionText(now);
    if (!sh.identity.BrandName.isEmpty())
        report += kCrLf + QStringLiteral("Company: ") + sh.identity.BrandName;
    return report + kCrLf + kCrLf + QStringLiteral("Flash File: ") + path;
}

}  // namespace

void FlashTransmitter()
{
    AmpCommand command;
    try {
        command.run();
    } catch (const std::exception& e) {
        ShowStatus(0, QString::fromLocal8Bit(e.what()));
    }
}

}  // namespace vz::flash
