// The sensor programming: at the sensor port settings, identity (registers 0 to 6), the flash
// marker, the question, the file loop with its checks, the record sender, the re-test and the
// report, one pass per sensor; the early and the full stop put back what it changed.

#include "flash/AmpFlashFiles.h"
#include "flash/FlashProgramming.h"
#include "flash/ProgrammingSteps.h"
#include "flash/RecordSender.h"
#include "flash/SensorFlashFiles.h"

#include "core/Names.h"
#include "core/Neighbours.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/RegisterAccess.h"
#include "core/Status.h"
#include "params/DeviceList.h"
#include "params/RegisterMap.h"
#include "platform/windows/Prompts.h"
#include "platform/windows/StatusSink.h"
#include "platform/system/Waiter.h"
#include "shell/MainShell.h"

#include <exception>

namespace vz::flash {

using detail::kCrLf;

namespace {

// The re-test reads the identity with a single attempt and no retries, so this pause has to cover
// the sensor's restart. If it is too short, the report falls back to the form without serial
// number and version.
constexpr int32_t kSensorProgrammingRestartWaitMs = 2500;
// Registers 0 to 6. The last one is needed because kinds 21 to 26 keep their model number in
// register 6.
constexpr int kIdentityRegisters = 7;

// The default kind is the silent sensor. When the identity read fails, nobody fills the struct,
// and that default then steers the file name, the dialog filter, the file check and the stop text.
struct SensorIdentity {
    int32_t SensorKind = kSilentSensor;
    int32_t SerialNo = 0;
    int32_t ModelNo = 0;
    int32_t SoftVersion = 0;
};

// Kinds 20 to 26, both ends included. Kind 26 belongs here for the question and the report,
// although its default file name is built differently from that of 20 to 25.
bool isSwitchSensor(int32_t kind)
{
    return kind >= 20 && kind <= 26;
}

void sensorPanel(const QString& text)
{
    StatusSink::instance().setPanelText(kPanelStatus, text);
}

// Decodes the reply of the last read, so it must follow a successful read that began at register
// 0, before another read replaces that reply. The second argument of each call is the register the
// read began at.
SensorIdentity sensorIdentityFromReply()
{
    SensorIdentity id;
    id.SensorKind = detail::RegisterOfReply(5, 0);
    id.SerialNo = detail::RegisterOfReply(1, 0);
    // Kinds 21 to 26 give their model in register 6, all others, kind 20 included, in register 2.
    // The kind must therefore be decoded before this line.
    id.ModelNo = detail::RegisterOfReply(id.SensorKind >= 21 && id.SensorKind <= 26 ? 6 : 2, 0);
    id.SoftVersion = detail::RegisterOfReply(3, 0);
    return id;
}

QString sensorVersionText(const SensorIdentity& id)
{
    // The register holds hundredths: 215 is shown as 2.15.
    return FormatPicture(id.SoftVersion / 100.0, QStringLiteral("0.00"));
}

// The dialog's default name for the sensor.
QString defaultFileName(const SensorIdentity& id, bool convertToSmartTdr)
{
    // Tested first because a silent sensor has no model number; its zero would otherwise end in
    // the catch-all "*.pgt" below.
    if (id.SensorKind == kSilentSensor)
        return QStringLiteral("Rep*.pgt");
    if (id.SensorKind == kTdrProbe)
        return convertToSmartTdr ? QStringLiteral("TDS*.pgt") : QStringLiteral("TDP*.pgt");
    if (id.SensorKind >= 20 && id.SensorKind <= 25)
        return QStringLiteral("CSP*.pgt");
    // The frequency is padded to three digits, so model 75 gives "CSP075*.pgt".
    if (id.SensorKind == kFrequencySwitchSensor)
        return QStringLiteral("CSP") + QString::number(id.ModelNo).rightJustified(3, QLatin1Char('0')) + QStringLiteral("*.pgt");
    // Without a usable model number no prefix can be formed, so the dialog offers every .pgt file
    // and the file check has to decide.
    if (id.ModelNo <= 0)
        return QStringLiteral("*.pgt");
    // Padded to at least two digits: 7 gives "Tx07*.pgt", 75 gives "Tx75*.pgt", and 120 stays
    // "Tx120*.pgt".
    return QStringLiteral("Tx") + QString::number(id.ModelNo).rightJustified(2, QLatin1Char('0')) + QStringLiteral("*.pgt");
}

const QString kErrorTitle = QStringLiteral("Sensor - Programming Error");

// One object serves a whole run, which may cover several sensors. A pass that returns End has
// already gone through earlyStop or fullStop, whereas NextPass leaves the sensor port settings and
// the raised timeout in place for the following sensor.
class SensorCommand {
public:
    void run();

private:
    enum class PassEnd { NextPass, End };
    PassEnd pass();
    // The stages of a pass. Those that give nothing, or false, have ended the sequence.
    std::optional<QString> askIdentity(int32_t deviceId, SensorIdentity& id);
    bool carriesFlashMarker(int32_t deviceId, const SensorIdentity& id);
    void askSmartTdr();
    std::optional<QString> chooseFile(const SensorIdentity& id);
    QString retestReport(int32_t deviceId, const QString& path);
    // Steps 6 to 9 end the sequence through one of these.
    void earlyStop(const QString& text);
    void fullStop(const QString& text);

    bool convertToSmartTdr_ = false;
    // The reply timeout from before the first programming of the run. It stays empty until a pass
    // reaches the sending step and is not overwritten by later passes.
    std::optional<uint8_t> rememberedTimeout_;
    SensorFlashFileCheck check_;
};

// The way out before a file has been asked for. It still restores the reply timeout, because an
// earlier pass of the same run may have raised it. An empty text leaves the panel as it is.
void SensorCommand::earlyStop(const QString& text)
{
    detail::SetPortSettings(shell().gsCommSettings);
    detail::RestoreReplyTimeout(rememberedTimeout_);
    if (!text.isEmpty())
        sensorPanel(text);
}

// The way out from the file choice onwards, and after an exception. Besides the port settings and
// the timeout it resets the current directory, when there is a main shell to do it.
void SensorCommand::fullStop(const QString& text)
{
    if (!text.isEmpty())
        sensorPanel(text);
    detail::RestoreReplyTimeout(rememberedTimeout_);
    detail::SetPortSettings(shell().gsCommSettings);
    if (MainShell* main = MainShell::current())
        main->ResetCurDir();
}

// Both refusals return directly, without a stop, because no port setting or timeout has been
// changed yet. From the loop onwards every end has to restore them.
void SensorCommand::run()
{
    // Entry test: the device-ID box must hold a number.
    const QString idBox = DeviceIdList::instance().Text();
    // The text of the box is only tested here; the ID that is talked to comes from glDeviceID in
    // pass().
    if (!NumericText(idBox)) {
        sensorPanel(QStringLiteral("You cannot flash this sensor: ") + idBox + QStringLiteral("."));
        return;
    }
    const QString refusal = ProgrammingPathRefusal(shell().gbyCommType);
    if (!refusal.isEmpty()) {
        sensorPanel(refusal);
        Prompts::instance().message(refusal, Prompts::OKOnly, Prompts::Exclamation,
                                    QStringLiteral("Sensor - Programming Error"));
        return;
    }
    try {
        // The body is empty because each pass does one sensor completely, including its own
        // clean-up when it returns End.
        while (pass() == PassEnd::NextPass) {
        }
    } catch (const std::exception& e) {
        ShowUnexpectedError(QString::fromLocal8Bit(e.what()), 0, QString::fromLocal8Bit(e.what()));
        // An exception leaves a pass halfway, before its own stop, so the settings are put back
        // here. The empty text keeps what the panel shows.
        fullStop(QString());
    }
}

// Takes one sensor from identity to report. The port settings are applied at the start of each
// pass, and the stages hand back an empty optional once they have ended the sequence themselves.
SensorCommand::PassEnd SensorCommand::pass()
{
    ShellState& sh = shell();
    // Read once per pass, so that the identity, the flash marker and the re-test address the same
    // device. The next pass reads it again and so picks up a newly selected ID.
    const int32_t deviceId = sh.glDeviceID;

    // 2 to 6. At the sensor's speed, the identity and the question for the user.
    detail::SetPortSettings(sh.gsSensorPortSettings);
    SensorIdentity id;
    // A silent sensor also yields a question, with id left at its defaults. Only a failed marker
    // check gives nothing.
    const std::optional<QString> question = askIdentity(deviceId, id);
    if (!question)
        return PassEnd::End;
    // 7. The user's go.
    if (Prompts::instance().message(*question + kCrLf + kCrLf, Prompts::YesNo, Prompts::Question,
                                    QStringLiteral("Sensor - Programming?"))
        != Prompts::Yes) {
        // Only the silent sensor gets a closing text; for a sensor that answered, the panel keeps
        // its last message.
        earlyStop(id.SensorKind == kSilentSensor ? QStringLiteral("Flash stopped because of communication problem.")
                                                 : QString());
        return PassEnd::End;
    }
    // 8. A remote TDR probe may become a smart one. 9. The file.
    if (id.SensorKind == kTdrProbe)
        askSmartTdr();
    const std::optional<QString> path = chooseFile(id);
    if (!path)
        return PassEnd::End;

    // 10. Programming with at least 100 ms for each acknowledgement.
    if (!rememberedTimeout_)
        rememberedTimeout_ = core().gbyResponseTime;
    // Must come after the old value is saved above, or the raised timeout would be remembered as
    // the original. It is not lowered here but by whichever stop ends the run.
    detail::RaiseReplyTimeout();
    const FlashResult sent = flashFile(*path);
    if (sent.nothingSent) {
        detail::ReportNothingSent(Prompts::instance(), *path, QStringLiteral("transducer"));
        fullStop(QString());
        return PassEnd::End;
    }

    // 11 to 13. The re-test and the report; from access level 4 another sensor may follow.
    const bool success = sent.outcome == true;
    // After a failure the sensor is not read again, so the report shows the identity from before
    // programming. For a silent sensor those figures are all 0.
    const QString report = success ? retestReport(deviceId, *path)
                                   : detail::UnsuccessfulReport(id.SerialNo, id.ModelNo, id.SoftVersion, *path,
                                                                QStringLiteral("Please report the above info to Factory"));
    // Going on to another sensor skips fullStop on purpose: the remembered timeout must survive
    // until the run really ends.
    if (detail::ReportAndAskAnother(Prompts::instance(), report, success, QStringLiteral("Transducer")))
        return PassEnd::NextPass;
    fullStop(QString());
    return PassEnd::End;
}

// Returns the question to put to the user and fills id only if the sensor answered. An empty
// result means the marker check has already called earlyStop.
std::optional<QString> SensorCommand::askIdentity(int32_t deviceId, SensorIdentity& id)
{
    const QString idText = QString::number(deviceId);
    sensorPanel(QStringLiteral("Talking to ID: ") + idText + QStringLiteral("..."));
    if (!ReadRegistersRetry(deviceId, 0, kIdentityRegisters, 3, GetRetryWait())) {
        // 4. A silent sensor: only a repair file can go on.
        Prompts::instance().message(QStringLiteral("Unuable to Communicate with the transducer.") + kCrLf + kCrLf
                                        + QStringLiteral("Please check wiring, make sure power supply is on,") + kCrLf
                                        + QStringLiteral("the amplifier is on Cal mode and set to Unlock 01,") + kCrLf
                                        + QStringLiteral("and the Device ID selected matches the Sensor ID.") + kCrLf,
                                    Prompts::OKOnly, Prompts::Critical, kErrorTitle);
        sensorPanel(QStringLiteral("Communicate with sensor failed."));
        // No reply is not an end: a sensor left silent by a failed flash can still be repaired.
        // Its flash marker cannot be read either, so that check is skipped.
        return QStringLiteral("If a previous flash of this transducer failed,") + kCrLf
               + QStringLiteral("then please select YES to continue flashing,") + kCrLf
               + QStringLiteral("otherwise select No to abort flashing.");
    }
    // 5. The sensor answered.
    sensorPanel(QStringLiteral("Communicating with ID: ") + idText + QStringLiteral(" was Successful"));
    // Copied out at once, because the marker read further down replaces the reply.
    id = sensorIdentityFromReply();
    // Switch sensors return from this branch, so they are not asked for the flash marker.
    if (isSwitchSensor(id.SensorKind)) {
        QString question = QStringLiteral("Do you want to Flash the Sensor ? ") + kCrLf + kCrLf
                           + ModelNameFromCode(id.SensorKind) + QStringLiteral(" Switch") + kCrLf + kCrLf
                           + QStringLiteral("Serial No: ") + QString::number(id.SerialNo) + kCrLf
                           + QStringLiteral("Software Version: ") + sensorVersionText(id);
        if (id.SensorKind == kFrequencySwitchSensor)
            question += kCrLf + QStringLiteral("ModelNo: ") + QString::number(id.ModelNo) + QStringLiteral("KHz");
        return question;
    }
    // Both the model and the kind must be 11 for the probe text; a probe with another model number
    // shows that number instead.
    const QString typeLine = id.ModelNo == kTdrProbe && id.SensorKind == kTdrProbe
                                 ? QStringLiteral("Type: TDR Probe")
                                 : QStringLiteral("Model No: ") + QString::number(id.ModelNo);
    const QString question = QStringLiteral("Do you want to Flash the Sensor ? ") + kCrLf + QStringLiteral("Serial No: ")
                             + QString::number(id.SerialNo) + kCrLf + typeLine + kCrLf
                             + QStringLiteral("Software Version: ") + sensorVersionText(id);
    // Checked before the question is returned, so the user is not asked about a sensor that cannot
    // be programmed.
    if (!carriesFlashMarker(deviceId, id))
        return std::nullopt;
    return question;
}

// 6. Only a sensor that carries the flash marker can be programmed; otherwise the sequence
// stops here.
bool SensorCommand::carriesFlashMarker(int32_t deviceId, const SensorIdentity& id)
{
    Prompts& prompts = Prompts::instance();
    if (!ReadRegistersRetry(deviceId, RegSensorFlashMark, 1, 3, GetRetryWait())) {
        prompts.message(QStringLiteral("Communication was Unsuccessful please try again"), Prompts::OKOnly,
                        Prompts::Critical, kErrorTitle);
        earlyStop(QStringLiteral("Flash stopped because PNII doesn't know if the sensor is able to be flashed."));
        return false;
    }
    // This reply begins at the marker register itself, not at 0, hence the same register for both
    // arguments.
    const int32_t mark = detail::RegisterOfReply(RegSensorFlashMark, RegSensorFlashMark);
    if (mark == kSensorFlashMarker)
        return true;
    // The value found in place of the marker is shown as the error number, and the version appears
    // as the raw register value, 215 rather than 2.15.
    prompts.message(QStringLiteral("This sensor cannot be Flashed") + kCrLf + QStringLiteral("Serial No: ")
                        + QString::number(id.SerialNo) + kCrLf + QStringLiteral("Model No: ")
                        + QString::number(id.ModelNo) + kCrLf + QStringLiteral("Software Version: ")
                        + QString::number(id.SoftVersion) + kCrLf + kCrLf + QStringLiteral("Flash Error No: ")
                        + QString::number(mark) + kCrLf + kCrLf
                        + QStringLiteral("Please report the above info to Factory"),
                    Prompts::OKOnly, Prompts::Critical, kErrorTitle);
    earlyStop(QStringLiteral("Flash stopped because the sensor cannot be flashed."));
    return false;
}

// 8. A remote TDR probe becomes a smart one when the user says so (access level 5 only).
void SensorCommand::askSmartTdr()
{
    // Cleared first, so that a Yes given for a probe in an earlier pass does not carry over to
    // this one.
    convertToSmartTdr_ = false;
    if (shell().gbyAccessPriority != 5)
        return;
    convertToSmartTdr_ =
        Prompts::instance().message(
            QStringLiteral("This is a Remote TDR probe. Do you want to convert it to a Smart TDR") + kCrLf + kCrLf
                + QStringLiteral("Select Yes to convert the Remote TDR probe to Smart TDR, No to flash the Remote TDR "
                                 "probe ONLY")
                + kCrLf + kCrLf,
            Prompts::YesNo, Prompts::NoIcon, QStringLiteral("Sensor - Programming?"), 2)
        == Prompts::Yes;
}

// 9. The file, until one passes the check; nothing when the user stops.
std::optional<QString> SensorCommand::chooseFile(const SensorIdentity& id)
{
    // Depends on the smart TDR answer, so askSmartTdr must have run before: Yes offers "TDS*.pgt",
    // No "TDP*.pgt".
    const QString defaultName = defaultFileName(id, convertToSmartTdr_);
    const QString filter = GetEditionMakerName()
                           + (id.SensorKind == kSilentSensor ? QStringLiteral(" Repair ") : QStringLiteral(" Program "))
                           + QStringLiteral("Files (*.PGT)|*.pgt");
    // Left only with an accepted path or through fullStop; callers must not stop the sequence a
    // second time on an empty result.
    for (;;) {
        const QString path = OpenProgrammingFile(filter, defaultName);
        const QString fileTitle = FileNameOfPath(path).trimmed();
        if (path.isEmpty() || fileTitle.isEmpty()) {
            fullStop(QStringLiteral("Flash stopped because user did not select a flash file."));
            return std::nullopt;
        }
        if (check_.CheckSensorFlashFile(path, fileTitle, id.SensorKind, id.ModelNo, convertToSmartTdr_))
            return path;
        const QString message = check_.GetFlashCheckMessage();
        // An empty message means the user already answered a question inside the check, so the
        // dialog opens again without asking anything more.
        if (message.isEmpty())
            continue;
        const QString text = QStringLiteral("Flash file is : ") + path + kCrLf + kCrLf + message + kCrLf + kCrLf + kCrLf
                             + QStringLiteral("Do you want to re-select flash file?") + kCrLf + kCrLf
                             + QStringLiteral("Press 'OK' to Re-select flash file, 'Cancel' to Stop flash.") + kCrLf + kCrLf;
        if (Prompts::instance().message(text, Prompts::OKCancel, Prompts::NoIcon, check_.GetFlashCheckTitle())
            != Prompts::OK) {
            fullStop(QStringLiteral("Flash stopped by user."));
            return std::nullopt;
        }
    }
}

// 11, 12. The re-test after the sensor's restart, and the report of a programmed sensor.
QString SensorCommand::retestReport(int32_t deviceId, const QString& path)
{
    const QString idText = QString::number(deviceId);
    WaitMs(kSensorProgrammingRestartWaitMs);
    sensorPanel(QStringLiteral("Testing ID: ") + idText + QStringLiteral(" after flash..."));
    // No answer here does not turn the result into a failure: the records were sent successfully,
    // so only the identity lines are left out.
    if (!ReadRegisters(deviceId, 0, kIdentityRegisters))
        return QStringLiteral("Flashing was successful.") + kCrLf + QStringLiteral("Flash File: ") + path;
    sensorPanel(QStringLiteral("Testing ID: ") + idText + QStringLiteral(" after flash was Successful"));
    sensorPanel(QStringLiteral("Testing ID: ") + idText + QStringLiteral(" was Successful"));
    // The identity is decoded afresh because programming can change the kind or model; the report
    // follows what the sensor says now.
    const SensorIdentity now = sensorIdentityFromReply();
    QString report;
    if (isSwitchSensor(now.SensorKind)) {
        report = QStringLiteral("Flashing ") + ModelNameFromCode(now.SensorKind) + QStringLiteral(" sensor was successful.")
                 + kCrLf + QStringLiteral("Serial No: ") + QString::number(now.SerialNo) + kCrLf
                 + QStringLiteral("Software Version: ") + sensorVersionText(now);
        if (now.SensorKind == kFrequencySwitchSensor)
            report += kCrLf + QStringLiteral("ModelNo: ") + QString::number(now.ModelNo) + QStringLiteral("KHz");
    } else {
        report = QStringLiteral("Flashing transducer (Tx) was successful.") + kCrLf + QStringLiteral("Serial No: ")
                 + QString::number(now.SerialNo) + kCrLf + QStringLiteral("Model No: ") + QString::number(now.ModelNo)
                 + kCrLf + QStringLiteral("Software Version: ") + sensorVersionText(now);
    }
    return report + kCrLf + kCrLf + QStringLiteral("Flash File: ") + path;
}

}  // namespace

// Each call starts with a new command, so no remembered timeout or smart TDR answer is left from
// an earlier run.
void FlashSensor()
{
    SensorCommand command;
    command.run();
}

}  // namespace vz::flash
