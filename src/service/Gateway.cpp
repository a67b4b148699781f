/*
 * Sets up and checks a fieldbus gateway module through registers of the current device, with a
 * view showing each result. A row table built at construction supplies the register and the wanted
 * value for each step. Initialise pauses the unit, writes the table's values, sends the run
 * command, resets the amplifier and then runs the verification, which reads the rows back and
 * judges them. Single rows can also be read or written by hand, with a flag for each row recording
 * unsent typing. The two port speeds make the order matter: the port must be set for a row or
 * command before its exchange.
 */
#include "service/Gateway.h"

#include "core/CoreState.h"
#include "core/Frames.h"
#include "core/LeadingNumber.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "params/RegisterMap.h"
#include "platform/system/Waiter.h"

namespace vz::service {

namespace {

const QString kGatewayCrLf = QStringLiteral("\r\n");

// Takes the value from the shared receive buffer, so it must be called straight after a successful
// read, before another exchange replaces the bytes.
int32_t gatewayFirstRegister()
{
    return MakeWord(uint8_t(core().gbyRxBuf.at(3)), uint8_t(core().gbyRxBuf.at(4)));
}

}  // namespace

GatewayView::~GatewayView() = default;

std::array<GatewayRow, kGatewayRows> LoadRegisterTable(GatewayKind kind, bool oldAmpSoftVer)
{
    const int32_t commType = kind == GatewayKind::ProfiBus ? kCommTypeProfiBus : kCommTypeDeviceNet;
    // The position in this list must equal the row number: the class indexes the table with
    // kCommTypeRow and with loop counters, and the loops treat the rows before kCommTypeRow as the
    // module's own.
    return {{
        {0, QStringLiteral("Speed:"), QStringLiteral(" SCI Speed "), RegGwSciSpeed, kGwSciSpeedValue},
        {1, QStringLiteral("FB In SSC Size:"), QStringLiteral(" FB In SSC Size "), RegGwFbInSscSize,
         kGwFbInSscSizeValue},
        {2, QStringLiteral("FB In SCI Size:"), QStringLiteral(" FB In SCI Size "), RegGwFbInSciSize,
         kGwFbInSciSizeValue},
        {3, QStringLiteral("SCI In Config:"), QStringLiteral(" SCI In Config "), RegGwSciInConfig,
         kGwSciInConfigValue},
        {4, QStringLiteral("Comm Type:"), QStringLiteral(" Comm Type "), RegCommType.on(oldAmpSoftVer), commType},
        {5, QStringLiteral("Module Mode:"), QStringLiteral(" Module Mode "), RegGwModuleMode, kGwModuleModeValue},
    }};
}

QString GatewayCaption(GatewayKind kind)
{
    return kind == GatewayKind::ProfiBus ? QStringLiteral("ProfiBus") : QStringLiteral("DeviceNet");
}

QString RowResultText(const GatewayRow& row, bool ok)
{
    return row.name + (ok ? QStringLiteral("successful") : QStringLiteral("failed")) + kGatewayCrLf;
}

QString RowPortSettings(int row)
{
    return row == kCommTypeRow ? kCommTypePortSettings : kModulePortSettings;
}

bool RowEditable(int row, int accessLevel)
{
    return row >= 0 && row < kModuleModeRow && accessLevel >= 7;
}

// The table is built once, so the comm type register follows oldAmpSoftVer as it stands at
// construction; a later change of that flag does not reach an existing object.
Gateway::Gateway(GatewayKind kind, GatewayView& view)
    : kind_(kind)
    , view_(view)
    , table_(LoadRegisterTable(kind, shell().identity.oldAmpSoftVer))
{
}

void Gateway::setPort(const QString& settings)
{
    userPortSettings_.replace(core().MSComm1, settings);
}

// The module's speeds are the window's own: the user's settings go back, so that the main
// window stores those and not the last speed used here.
void Gateway::Form_Unload()
{
    userPortSettings_.restore();
}

// Starts a new message and drops the old one. Initialise and the verification append to message_
// afterwards and show it again, so the member and the view must be set together.
void Gateway::showInitMsg(const QString& text, bool ok)
{
    message_ = text;
    view_.setMessage(text, ok ? kGwOkColour : kGwFailColour);
}

// Serves both as the value Initialise writes and as the one the verification expects, which keeps
// the two in step.
uint16_t Gateway::commTypeValue() const
{
    return uint16_t(table_[kCommTypeRow].value);
}

QString Gateway::commTypeMessage(bool ok) const
{
    return QStringLiteral("Change Comm Type to ") + GatewayCaption(kind_)
           + (ok ? QStringLiteral(" successful") : QStringLiteral(" failed"));
}

// ProfiBus disables only the button that runs; DeviceNet both.
void Gateway::setButtons(bool enabled, bool initialising)
{
    if (kind_ == GatewayKind::DeviceNet || initialising)
        view_.setInitialiseEnabled(enabled);
    if (kind_ == GatewayKind::DeviceNet || !initialising)
        view_.setVerifyEnabled(enabled);
}

// A value read from the unit replaces whatever was typed into the row.
void Gateway::showRowValue(int row, int32_t value)
{
    // The list index is the register value itself: 2 selects entry 2, while a value above 3 has no
    // entry and clears the selection with -1.
    if (row == kCommTypeRow)
        view_.setCommTypeIndex(value <= 3 ? value : -1);
    else
        view_.setRowText(row, QString::number(value));
    // Cleared after the view is updated, so that if the update itself reports a change, the row
    // still does not count as edited by the user.
    edited_[size_t(row)] = false;
}

// The caller must have set the port speed for this row. On failure *value keeps what the caller
// put there.
bool Gateway::readRow(int row, int32_t* value)
{
    if (!ReadRegisters(shell().glDeviceID, table_[size_t(row)].reg, 1))
        return false;
    *value = gatewayFirstRegister();
    return true;
}

void Gateway::cboParameter_DblClick(int row)
{
    if (row < 0 || row >= kGatewayRows)
        return;
    setPort(RowPortSettings(row));
    int32_t value = 0;
    const bool ok = readRow(row, &value);
    // After a failed read the row keeps its text and its edited flag, so unsent typing is not
    // lost.
    if (ok)
        showRowValue(row, value);
    showInitMsg(QStringLiteral("Read for ") + RowResultText(table_[size_t(row)], ok), ok);
}

void Gateway::cboParameter_Change(int row)
{
    if (row >= 0 && row < kGatewayRows)
        edited_[size_t(row)] = true;
}

// Only a row the user has edited and may change is written: tabbing through the rows, or
// through rows locked at the user's access level, sends nothing.
void Gateway::cboParameter_Validate(int row)
{
    if (!RowEditable(row, shell().gbyAccessPriority) || !edited_[size_t(row)])
        return;
    setPort(RowPortSettings(row));
    WaitMs(500);
    // The entry is taken now; typing from here on is a new edit. An entry that cannot be
    // written, or whose write fails, stays edited, so leaving the row again tries again.
    edited_[size_t(row)] = false;
    int32_t value = 0;
    if (row == kCommTypeRow) {
        // The selected index is written as the register value, and a negative index means there is
        // nothing to write.
        value = view_.commTypeIndex();
        if (value < 0) {
            edited_[size_t(row)] = true;
            showInitMsg(QStringLiteral("Please select Comm Type"), false);
            return;
        }
    } else {
        const std::optional<double> number = NumericText(view_.rowText(row));
        if (!number) {
            edited_[size_t(row)] = true;
            showInitMsg(QStringLiteral("Input must be digit"), false);
            return;
        }
        // The bounds make the number fit an int32_t before the cast: 1e12 becomes 1000000000 and
        // -7 becomes -1. Halves go to the even neighbour, so 2.5 is written as 2 and 3.5 as 4.
        value = int32_t(RoundHalfEven(qBound(-1.0, *number, 1.0e9)));
    }
    const bool ok = WriteRegister(shell().glDeviceID, table_[size_t(row)].reg, value);
    if (!ok)
        edited_[size_t(row)] = true;
    showInitMsg(QStringLiteral("Write to") + RowResultText(table_[size_t(row)], ok), ok);
}

// Writes the table's values to rows 0 to 3, not what is typed in the window. A failed row does not
// stop the loop: the remaining rows are still tried, so the message lists the outcome of all four,
// and one failure makes the result false.
bool Gateway::writeModuleRows()
{
    setPort(kModulePortSettings);
    WaitMs(50);
    bool result = true;
    QString text;
    for (int row = 0; row < kCommTypeRow; ++row) {
        const bool ok = WriteRegister(shell().glDeviceID, table_[size_t(row)].reg, table_[size_t(row)].value);
        text += QStringLiteral("Initialise") + RowResultText(table_[size_t(row)], ok);
        result = result && ok;
        WaitMs(20);
    }
    if (!result)
        text += kGatewayCrLf + QStringLiteral("Please check if wiring is correct") + kGatewayCrLf
                + QStringLiteral(" Then Re-Set and Re-Initialise the unit") + kGatewayCrLf;
    showInitMsg(text, result);
    return result;
}

// Reads the module's rows first and the comm type last, so the port changes speed only once
// between them. Reading goes on after a failure, and the text gathers one line a row.
bool Gateway::readAllRows()
{
    setPort(kModulePortSettings);
    bool result = true;
    QString text;
    for (int row = 0; row < kGatewayRows; ++row) {
        WaitMs(200);
        if (row == kCommTypeRow)
            continue;
        int32_t value = 0;
        const bool ok = readRow(row, &value);
        text += QStringLiteral("Read for ") + RowResultText(table_[size_t(row)], ok);
        if (ok) {
            showRowValue(row, value);
        } else {
            // Emptied so that an earlier entry is not mistaken for a value just read from the
            // unit.
            view_.setRowText(row, QString());
            edited_[size_t(row)] = false;
            result = false;
        }
    }
    setPort(kCommTypePortSettings);
    WaitMs(200);
    int32_t value = 0;
    const bool ok = readRow(kCommTypeRow, &value);
    text += QStringLiteral("Read for ") + RowResultText(table_[kCommTypeRow], ok);
    if (ok)
        showRowValue(kCommTypeRow, value);
    else
        result = false;
    showInitMsg(text, result);
    return result;
}

// Expects the port at the speed for transmitter commands. The outcome is known at once but shown
// only after the nine seconds, which pass even when the write failed; until then the "Resetting
// unit..." message stays.
bool Gateway::resetAmplifier()
{
    showInitMsg(QStringLiteral("Resetting unit..."), true);
    const bool ok = WriteRegister(shell().glDeviceID, RegCommand, CmdRestartTransmitter);
    const QString text = ok ? QStringLiteral("Reset AMP successful") + kGatewayCrLf + kGatewayCrLf
                            : QStringLiteral("Reset AMP failed") + kGatewayCrLf;
    WaitMs(9000);
    showInitMsg(text, ok);
    return ok;
}

void Gateway::cmdInitialise_Click()
{
    // A count and not a flag, because the verification called below counts itself too: 1, 2, back
    // to 1. running() thus stays true until Initialise ends, and each way out must take its own
    // step back.
    ++running_;
    const int32_t device = shell().glDeviceID;
    view_.setResult(false, false);
    setButtons(false, true);
    showInitMsg(QStringLiteral("Initialising, please wait ..."), true);
    setPort(kCommTypePortSettings);
    // A failed pause skips the register writes, but the reset and the verification further down
    // still run.
    if (!WriteRegister(device, RegCommand, CmdPause)) {
        message_ += QStringLiteral("Pause Dut failed");
        view_.setMessage(message_, kGwFailColour);
    } else {
        WaitMs(1000);
        // A failed module row ends Initialise here: the comm type is not written, and there is no
        // reset or verification.
        if (!writeModuleRows()) {
            // The unit is not left paused: the run command goes out before Initialise ends.
            setPort(kCommTypePortSettings);
            WaitMs(50);
            if (!WriteRegister(device, RegCommand, CmdRun)) {
                message_ += QStringLiteral("Unpause Dut failed");
                view_.setMessage(message_, kGwFailColour);
            }
            view_.beep();
            setButtons(true, true);
            --running_;
            return;
        }
        setPort(kCommTypePortSettings);
        WaitMs(50);
        const bool typeOk = WriteRegister(device, table_[kCommTypeRow].reg, commTypeValue());
        showInitMsg(commTypeMessage(typeOk) + kGatewayCrLf + kGatewayCrLf, typeOk);
        WaitMs(20);
        if (!WriteRegister(device, RegCommand, CmdRun)) {
            message_ += QStringLiteral("Unpause Dut failed");
            view_.setMessage(message_, kGwOkColour);
        }
    }
    WaitMs(2000);
    if (!resetAmplifier())
        view_.beep();
    cmdVarify_Click();
    setButtons(true, true);
    --running_;
}

void Gateway::cmdVarify_Click()
{
    ++running_;
    const int32_t device = shell().glDeviceID;
    setButtons(false, false);
    bool result = true;
    setPort(kCommTypePortSettings);
    WaitMs(200);
    bool paused = false;
    // Up to five tries, each followed by 700 ms, the successful one included; a unit that never
    // answers costs at least 3.5 seconds of waiting.
    for (int attempt = 0; attempt < 5 && !paused; ++attempt) {
        paused = WriteRegister(device, RegCommand, CmdPause);
        WaitMs(700);
    }
    // Without a pause nothing is read. The two checks below then look at what the window already
    // shows, but the result is false by now and cannot become a pass.
    if (!paused) {
        showInitMsg(QStringLiteral("Pause Dut failed"), false);
        result = false;
    } else {
        showInitMsg(QStringLiteral("Pause Dut passed") + kGatewayCrLf + QStringLiteral("Reading, please wait ..."), true);
        WaitMs(200);
        if (!readAllRows())
            result = false;
        setPort(kCommTypePortSettings);
        WaitMs(50);
        if (!WriteRegister(device, RegCommand, CmdRun)) {
            message_ += QStringLiteral("Unpause Dut failed");
            view_.setMessage(message_, kGwFailColour);
            result = false;
        }
    }
    // Beyond the exchanges succeeding, only module mode and comm type are compared with wanted
    // values; rows 0 to 3 are read and shown without a comparison.
    if (LeadingNumber(view_.rowText(kModuleModeRow)) != 1.0) {
        message_ += kGatewayCrLf + QStringLiteral(" Incorrect Module Mode") + kGatewayCrLf;
        view_.setMessage(message_, kGwFailColour);
        result = false;
    }
    // An unlisted comm type was shown as index -1, which never equals the unsigned wanted value,
    // so it fails here too.
    if (view_.commTypeIndex() != int(commTypeValue())) {
        message_ += kGatewayCrLf + QStringLiteral(" Incorrect Comm Type") + kGatewayCrLf;
        view_.setMessage(message_, kGwFailColour);
        result = false;
    }
    if (result)
        view_.beep();
    view_.setResult(true, result);
    setButtons(true, false);
    --running_;
}

}  // namespace vz::service
