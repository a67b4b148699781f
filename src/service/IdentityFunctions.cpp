/*
 * Checks the service password, the entries and the connection, then writes identity registers or
 * sends the liquid-model file, and reports the outcome on the status panel or in a message box.
 * The view supplies the typed texts at the moment of use, while the connection flag, the current
 * unit, the Modbus buffers and the reply time-out are state shared with the rest of the program.
 * The two change actions take the unit's serial number from the Info screen's cell in the
 * parameter table, so that screen must have been read first.
 */
#include "service/IdentityFunctions.h"

#include "core/CoreState.h"
#include "core/Exchange.h"
#include "core/Frames.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "flash/RecordSender.h"
#include "params/ParamState.h"
#include "params/RegisterMap.h"
#include "platform/windows/Prompts.h"
#include "platform/system/SettingsStore.h"
#include "platform/system/Waiter.h"
#include "shell/LaterServices.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <limits>
#include <optional>

namespace vz::service {

namespace {

const QString kCrLf2 = QStringLiteral("\r\n\r\n");
const QString kProperties = QStringLiteral("Properties");
constexpr int kErrOverflow = 6;
constexpr int kErrInvalidNull = 94;
constexpr int kInfoWindow = 10;
// The liquid-model change runs at this reply time-out index.
constexpr uint8_t kLiquidModelResponseTime = 3;
// Fix Error waits this long after connecting, whatever the outcome.
constexpr int kFixErrorConnectWaitMs = 2000;

// The built-in service passwords, as table entries (salted hashes made once).
const char* const kFixErrorEntry =
    "pbkdf2-sha256$20000$AWb6dgAu1GscWFYcsMrHAQ==$iHXai3JUciMq12MwK5p52XoT64iNIFe6NlPLV6mUwzk=";
const char* const kIdentityEntry =
    "pbkdf2-sha256$20000$y2ZfKwEkpKJpeCcagRy9yw==$hhqDJ6JfjeYcIyJku8hMiZn2RG+wX6Vr6Zj89rVDviA=";

// A number brought to a 32-bit integer, halves to even; nothing when it does not fit.
std::optional<int32_t> toLong(double value)
{
    // Rounding comes before the range check, so a value just past the limit can still fit:
    // 2147483647.4 becomes 2147483647, while 2147483647.5 goes to the even 2147483648 and is
    // refused.
    const double v = RoundHalfEven(value);
    // The test must come before the cast, since converting a double outside the int32_t range is
    // undefined in C++. Both limits are exact as doubles.
    if (v < double(std::numeric_limits<int32_t>::min()) || v > double(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return int32_t(v);
}

bool isConnected()
{
    return shell().connected;
}

// Yes/No question with No as the default.
bool confirmed(const QString& text, const QString& title)
{
    // The 2 selects the second button, No. Whatever result is not Yes counts as a refusal, so
    // callers write only after an explicit Yes.
    return Prompts::instance().message(text, Prompts::YesNo, Prompts::Question, title, 2) == Prompts::Yes;
}

// The unit as the confirmations name it.
QString unitName(int32_t unit)
{
    // Padded with zeros to three places, so unit 7 reads "unit 007"; a longer number is shown
    // whole.
    return QStringLiteral("unit %1").arg(unit, 3, 10, QLatin1Char('0'));
}

}  // namespace

QString ServicePasswordKey(ServicePassword which)
{
    // These names must match the keys in the system-wide table; after a rename here the table's
    // entry would no longer be found and the built-in one would apply again.
    return which == ServicePassword::FixError ? QStringLiteral("ServiceFixError") : QStringLiteral("ServiceIdentity");
}

QString ServicePasswordEntry(ServicePassword which, const AccessEntries& systemEntries)
{
    const QString builtIn = QString::fromLatin1(which == ServicePassword::FixError ? kFixErrorEntry : kIdentityEntry);
    // The built-in entry is only the fallback: once the table has an entry under this key, the
    // built-in password no longer matches.
    return systemEntries.value(ServicePasswordKey(which), builtIn);
}

QString IdentitySettings::liquidModelPath() const
{
    return QDir(liquidModelFolder).filePath(QString::fromLatin1(kLiquidModelFileName));
}

IdentitySettings ReadIdentitySettings(const SettingsStore& settings)
{
    IdentitySettings s;
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The default covers a setting that is absent. The check after it covers one that is present
    // but blank, which would otherwise make the path relative to the working directory.
    s.liquidModelFolder = settings.get(kProperties, QStringLiteral("LiquidModelFolder"), dataFolder).trimmed();
    if (s.liquidModelFolder.isEmpty())
        s.liquidModelFolder = dataFolder;
    // Change Type only quotes these two numbers in its message; they are not compared with the
    // number typed.
    s.allowedSerialNo1 = settings.get(kProperties, QStringLiteral("ServiceSerialNo1")).trimmed();
    s.allowedSerialNo2 = settings.get(kProperties, QStringLiteral("ServiceSerialNo2")).trimmed();
    return s;
}

IdentityView::~IdentityView() = default;

// The view is held by reference and must outlive this object. Settings and access entries are kept
// as members from construction on, so a later change to the stored settings has no effect here.
IdentityFunctions::IdentityFunctions(IdentityView& view, IdentitySettings settings, AccessEntries systemEntries)
    : view_(view)
    , settings_(std::move(settings))
    , systemEntries_(std::move(systemEntries))
{
}

bool IdentityFunctions::passwordIs(ServicePassword which) const
{
    // The typed text is fetched at the time of the call, so an action is judged by what the box
    // holds when it runs, not by an earlier validation.
    return AccessPasswords::matchesEntry(view_.passwordText(), ServicePasswordEntry(which, systemEntries_));
}

void IdentityFunctions::txtPassword_KeyPress()
{
    ShowStatus(0, QString());
}

void IdentityFunctions::txtPassword_Validate()
{
    ShowStatus(0, QString());
    const bool valid = passwordIs(ServicePassword::Identity);
    // A wrong entry also hides controls that an earlier correct one had revealed.
    view_.setIdentityControlsVisible(valid);
    if (!valid)
        ShowStatus(0, QStringLiteral("Password entered is invalid."));
}

void IdentityFunctions::cmdFixError_Click()
{
    // A wrong password ends the click without a message.
    if (!passwordIs(ServicePassword::FixError))
        return;
    if (!isConnected()) {
        ConnectionCommands::instance().mnuConnect_Click(false, true);
        WaitMs(kFixErrorConnectWaitMs);
    }
    // The connected flag is not looked at again: the result of this write decides the message. The
    // device number is read only now, so a number set while connecting is the one used.
    const bool ok = WriteRegisterRetry(shell().glDeviceID, RegModelCode, kModelFlowTransmitter, 3, GetRetryWait());
    ShowStatus(0, ok ? QStringLiteral("Error is fixed, please check your unit display.")
                     : QStringLiteral("Failed. Please try again."));
}

void IdentityFunctions::initialiseModel(int32_t model, const QString& name)
{
    // Taken once, so the unit named in the question is the unit written, even if the current
    // device changes while the dialog is open.
    const int32_t unit = shell().glDeviceID;
    if (!confirmed(QStringLiteral("Write model code %1 (%2) to register %3 of %4?")
                       .arg(model)
                       .arg(name)
                       .arg(RegModelCode)
                       .arg(unitName(unit)),
                   QStringLiteral("Initialise ") + name))
        return;
    const bool ok = WriteRegisterRetry(unit, RegModelCode, model, 3, GetRetryWait());
    ShowStatus(0, QStringLiteral("Write ") + name + QStringLiteral(" Model No. ")
                      + (ok ? QStringLiteral("Successful") : QStringLiteral("Failed")));
}

void IdentityFunctions::mnuFileInitialiseSonar_Click()
{
    initialiseModel(kModelSonar, QStringLiteral("Sonar"));
}

void IdentityFunctions::mnuFileInitialiseGantorel_Click()
{
    initialiseModel(kModelGantorel, QStringLiteral("Gantorel"));
}

void IdentityFunctions::cmdWrModelNo_Click()
{
    // 1.
    const QString text = view_.modelNoText();
    if (text.trimmed().isEmpty()) {
        ShowStatus(0, QStringLiteral("Please enter serial No."));
        return;
    }
    // 2. The whole entry must be a whole number that fits the register; anything else is
    // refused before anything is asked.
    const double value = NumericText(text, NumberRule::Whole).value_or(-1.0);
    // Text that is not a whole number became -1 above, so one test refuses it together with
    // negative entries: "abc" and "12.5" end here, 65535 passes and 65536 does not.
    if (value < 0 || value > 65535) {
        ShowStatus(0, QStringLiteral("Please enter a serial number between 0 and 65535."));
        return;
    }
    // The target is the fixed kSerialNoUnit, not the current device, and the question names that
    // one.
    if (!confirmed(QStringLiteral("Write serial number %1 to %2?").arg(int32_t(value)).arg(unitName(kSerialNoUnit)),
                   QStringLiteral("Ini Serial No.")))
        return;
    // Packs the request into the shared transmit buffer that the query below sends, so nothing
    // else may use that buffer between the two calls. If packing fails, nothing is sent.
    if (!CMD6PackData(kSerialNoUnit, kFnSerialNoWrite, kSerialNoRegister, int32_t(value)))
        return;
    // 3.
    if (QueryModBus(core().gbyTxBuf, 8) == kQueryValid) {
        const QByteArray& rx = core().gbyRxBuf;
        // The value comes high byte first: 0x30 and 0x39 give 48 * 256 + 57 = 12345. The uint8_t
        // casts are needed because QByteArray holds plain char, and 0xE8 would count as -24 where
        // char is signed.
        const int echoed = uint8_t(rx.at(4)) * 256 + uint8_t(rx.at(5));
        // The panel shows the value from the reply, not the typed one; the two are not compared
        // here.
        ShowStatus(0, QStringLiteral("Successful in writing to serial No.") + QStringLiteral(" Value is ")
                          + QString::number(echoed));
    } else {
        ShowStatus(0, QStringLiteral("Failed in writing to serial No."));
    }
}

bool IdentityFunctions::detectedSerialNo(int32_t* serial) const
{
    // No register is read here: the number is as old as the last reading that filled this cell.
    const ParamCell& cell = params().gvParamTable.at(kInfoWindow, 0, ParamColumn::WorkingValue);
    std::optional<double> number;
    // The cell may hold a number or text. An empty or null cell, or text that is no number, leaves
    // the optional unset and ends in the message below.
    if (cell.isNumber())
        number = cell.toNumber();
    else if (!cell.isEmpty() && !cell.isNull())
        number = NumericText(cell.toText());
    if (!number) {
        ShowStatus(kErrInvalidNull, QStringLiteral("No serial number has been read from the unit yet: read the Info "
                                                   "screen first."));
        return false;
    }
    // The output is written only when this conversion succeeds.
    const std::optional<int32_t> v = toLong(*number);
    if (!v) {
        ShowStatus(kErrOverflow, QString());
        return false;
    }
    *serial = *v;
    return true;
}

void IdentityFunctions::cmdChangeType_Click()
{
    if (!passwordIs(ServicePassword::Identity))
        return;
    // 1.
    ShowStatus(0, QString());
    // The branches below have no early return, which would leave the buttons disabled.
    view_.setChangeButtonsEnabled(false);
    const std::optional<double> entry = NumericText(view_.serialNoText());
    if (!isConnected()) {
        // 2.
        ShowStatus(0, QStringLiteral("Please connect the unit first."));
    } else if (!entry) {
        // 3.
        ShowStatus(0, QStringLiteral("Serial number entered must be numeric."));
    } else {
        // 4. Both converted (an error is reported on the way); nothing is written to the unit.
        int32_t detected = 0;
        // The conversions matter only for their errors: a missing detected number, or an entry
        // such as 3000000000 that exceeds 32 bits, replaces the closing message.
        if (detectedSerialNo(&detected)) {
            if (!toLong(*entry))
                ShowStatus(kErrOverflow, QString());
            else
                ShowStatus(0, QStringLiteral("Serial number entered must be = ") + settings_.allowedSerialNo1
                                  + QStringLiteral(" or = ") + settings_.allowedSerialNo2 + QStringLiteral("."));
        }
    }
    // 5.
    view_.setChangeButtonsEnabled(true);
}

void IdentityFunctions::cmdFlashLiquid_Click()
{
    if (!passwordIs(ServicePassword::Identity))
        return;
    // 1.
    CoreState& c = core();
    // The time-out index is shared by the whole program. It is saved here and put back at the end,
    // or later queries would keep the index meant for the model change.
    const uint8_t responseTime = c.gbyResponseTime;
    SetReplyTimeoutChoice(kLiquidModelResponseTime);
    view_.setChangeButtonsEnabled(false);
    ShowStatus(0, QString());

    const QString path = settings_.liquidModelPath();
    Prompts& prompts = Prompts::instance();
    // The steps run in a lambda called on the spot, so that an early return still lands on the
    // restoring lines after it. A return from the method itself would leave the buttons disabled
    // and the time-out changed.
    [&] {
        // 2.
        const QFileInfo file(path);
        if (!file.exists()) {
            prompts.message(QStringLiteral("File ") + path + QStringLiteral(" is not existed.") + kCrLf2,
                            Prompts::OKOnly, Prompts::Critical, QStringLiteral("File Not Found"));
            return;
        }
        // A folder of that name passes the exists test but fails here, as does a file without read
        // permission.
        if (!file.isFile() || !file.isReadable()) {
            prompts.message(QStringLiteral("Error during finding file ") + path + kCrLf2, Prompts::OKOnly,
                            Prompts::Critical, QStringLiteral("File Not Found"));
            return;
        }
        // 3.
        prompts.message(QStringLiteral("Please put unit in Cal mode, select OK when ready.") + kCrLf2,
                        Prompts::OKOnly, Prompts::NoIcon, QStringLiteral("Unit must be at Cal Mode"));
        // 4.
        if (!isConnected()) {
            // The connection is looked at after the Cal-mode prompt, so a link lost while the user
            // was busy with the unit is caught here.
            prompts.message(QStringLiteral("Please connect the unit first.") + kCrLf2, Prompts::OKOnly,
                            Prompts::NoIcon, QStringLiteral("Unit Disconnected"));
            return;
        }
        // 5.
        const std::optional<double> entry = NumericText(view_.serialNoText());
        if (!entry) {
            prompts.message(QStringLiteral("Serial number entered must be numeric.") + kCrLf2, Prompts::OKOnly,
                            Prompts::NoIcon, QStringLiteral("Invalid Serial Number"));
            return;
        }
        // 6.
        int32_t detected = 0;
        // No message is needed: detectedSerialNo has already put its reason on the panel.
        if (!detectedSerialNo(&detected))
            return;
        const std::optional<int32_t> entered = toLong(*entry);
        if (!entered) {
            ShowStatus(kErrOverflow, QString());
            return;
        }
        // Nothing is sent unless the typed number names the unit that was read. Both sides went
        // through the same rounding, so an entry of 1234.5 matches a detected 1234.
        if (detected != *entered) {
            prompts.message(QStringLiteral("Serial number entered doesn't match serial detected.") + kCrLf2,
                            Prompts::OKOnly, Prompts::NoIcon, QStringLiteral("Invalid Serial Number"));
            return;
        }
        // 7.
        const bool changed = flash::ChangeModelFromFile(path) == true;
        ShowStatus(0, changed ? QStringLiteral("Liquid model had been changed successfully.")
                              : QStringLiteral("Changing of Liquid model failed."));
    }();
    // 8.
    view_.setChangeButtonsEnabled(true);
    SetReplyTimeoutChoice(responseTime);
}

}  // namespace vz::service
