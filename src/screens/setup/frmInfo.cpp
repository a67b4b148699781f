#include "screens/setup/frmInfo.h"

#include "core/UnitUndo.h"

#include "core/CoreState.h"
#include "core/DeviceId.h"
#include "core/Exchange.h"
#include "core/Frames.h"
#include "core/Names.h"
#include "core/NumberFormat.h"
#include "core/RegisterAccess.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "params/MemoryMaps.h"
#include "params/ParamState.h"
#include "params/ParameterIO.h"
#include "params/Pause.h"
#include "params/RegisterMap.h"
#include "params/TypeWord.h"
#include "platform/windows/Prompts.h"
#include "platform/windows/StatusSink.h"
#include "platform/system/Waiter.h"
#include "screens/setup/SetupLogic.h"
#include "screens/setup/SetupServices.h"
#include "shell/LaterServices.h"
#include "shell/ScreenRefresh.h"
#include "core/ShellState.h"
#include "platform/input/GreyedFocus.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

#include <utility>

namespace vz {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

int32_t ReplyWord(int k)
{
    const QByteArray& rx = core().gbyRxBuf;
    if (rx.size() < 5 + 2 * k)
        return 0;
    return MakeWord(uint8_t(rx[3 + 2 * k]), uint8_t(rx[4 + 2 * k]));
}

double Cell(int row, ParamColumn column)
{
    return params().gvParamTable.at(kMenuInfo, row, column).toNumber();
}

QString PanelText()
{
    return StatusSink::instance().panelText(kPanelStatus);
}

}  // namespace

frmInfo::frmInfo(QWidget* parent)
    : SetupScreenFrame({kMenuInfo, kRows, QStringLiteral("Info"), FormId::Info, kMenuInfo, kMenuInfo, false},
                       {true, false}, parent)
{
    labType_ = new QLabel(QStringLiteral("Type"));
    txtType_ = new QPlainTextEdit;
    txtType_->setReadOnly(true);
    QFont bold(QStringLiteral("Arial"));
    bold.setPointSizeF(9.75);
    bold.setBold(true);
    txtType_->setFont(bold);
    labType_->setVisible(false);
    txtType_->setVisible(false);

    frmAdvance_ = new QGroupBox;
    auto* advLayout = new QVBoxLayout(frmAdvance_);
    const char* const tags[2] = {"32768", "1"};
    const char* const captions[2] = {"Restart Amp", "Restart Sensor"};
    for (int i = 0; i < 2; ++i) {
        restart_[i] = new QPushButton(QString::fromLatin1(captions[i]));
        restart_[i]->setProperty("Tag", QString::fromLatin1(tags[i]));
        restart_[i]->setVisible(false);
        advLayout->addWidget(restart_[i]);
        connect(restart_[i], &QPushButton::clicked, this, [this, i] { cmdAdvFunctions_Click(i); });
    }

    if (auto* outer = qobject_cast<QVBoxLayout*>(layout())) {
        outer->insertWidget(1, labType_);
        outer->insertWidget(2, txtType_);
        outer->insertWidget(3, frmAdvance_);
    }
    shell().ActiveFrmNo = uint8_t(kMenuInfo);
    resize(480, 560);
    // Loaded for a restore of saved settings: the type is shown with the restored rows.
    if (SavedSettingsLoadMark()) {
        if (ParamButton* b = cmdFunction(0))
            b->setEnabled(true);
        setTypeVisible(true);
    }
}

void frmInfo::showRestoredType(const QString& text)
{
    setTypeVisible(true);
    QPalette palette = txtType_->palette();
    palette.setColor(QPalette::Base, QColor(0xFF, 0xFF, 0x80));
    txtType_->setPalette(palette);
    txtType_->setPlainText(text);
}

frmInfo::~frmInfo() = default;

QPushButton* frmInfo::cmdAdvFunctions(int index) const
{
    return index == 0 || index == 1 ? restart_[index] : nullptr;
}

void frmInfo::cmdFunction_Click(int index)
{
    if (index == 0)
        ParameterScreenWidget::cmdFunction_Click(0);
}

void frmInfo::setTypeVisible(bool visible)
{
    labType_->setVisible(visible);
    txtType_->setVisible(visible);
}

void frmInfo::setAdvEnabled(bool enabled)
{
    for (QPushButton* b : restart_)
        GreyedFocus::setEnabled(b, enabled);
    GreyedFocus::setEnabled(frmAdvance_, enabled);
}

void frmInfo::onActivate()
{
    const uint8_t level = shell().gbyAccessPriority;
    frmAdvance_->setVisible(level >= 2 && shell().identity.ModelCode != 5);
    const int edition = shell().gbyEditionCode;
    for (int r : {0, 2, 3, 4, 5, 6, 7})
        lockRowByLevel(r, [r, edition](int l) { return InfoRowUnlocked(r, l, edition); });
}

// The main window follows the model just identified: the set-up window of the other family
// closes, the toolbar, menus and title fit the model.
void frmInfo::applyIdentifiedModel()
{
    SetupShellHooks& hooks = SetupShellHooks::instance();
    const int32_t model = shell().identity.ModelCode;
    if (IsSwitchModel(model)) {
        if (shell().gFormOpen[0] == 1)
            hooks.unloadQuickStart();
    } else if (shell().gFormOpen[0] == 2) {
        hooks.unloadCorvSetup();
    }
    hooks.setComponentVisibleStatus();
    hooks.afterSetAccessPriority();
    hooks.setMainTitle(true, model);
}

void frmInfo::loadParameters(int32_t lModelNo)
{
    restart_[0]->setVisible(false);
    restart_[1]->setVisible(false);
    ParamTable& table = params().gvParamTable;
    const bool remote = GetIsRemoteSwitch();
    if (remote) {
        for (int r = 8; r <= 11; ++r)
            table.set(kMenuInfo, r, ParamColumn::AddressDec, ParamCell(0));
    }
    if (lModelNo == 26) {
        table.set(kMenuInfo, 5, ParamColumn::AddressDecNew, ParamCell(406));
        table.set(kMenuInfo, 9, ParamColumn::AddressDecNew, ParamCell(406));
        for (int r = 8; r <= 11; ++r)
            table.set(kMenuInfo, r, ParamColumn::AddressDec, table.at(kMenuInfo, r, ParamColumn::AddressDecNew));
    }
    showRowsByAddress(0, kRows - 1);
    // Row 1 is the type word, shown decoded in the type text only.
    labParameter(1)->setVisible(false);
    cboParameter(1)->setVisible(false);
    if (InfoSensorRowsHidden(lModelNo, remote)) {
        for (int r = 4; r <= 7; ++r) {
            labParameter(r)->setVisible(false);
            cboParameter(r)->setVisible(false);
        }
    }
    if (IsSwitchModel(lModelNo)) {
        if (remote) {
            restart_[0]->setText(QStringLiteral(" Restart Amp"));
            restart_[0]->setVisible(true);
        }
        restart_[1]->setText(QStringLiteral(" Restart Sensor"));
        restart_[1]->setVisible(true);
    } else if (lModelNo == 2) {
        restart_[0]->setText(QStringLiteral(" Restart Unit"));
        restart_[0]->setVisible(true);
    } else if (lModelNo != 11) {
        restart_[0]->setText(QStringLiteral(" Restart Amp"));
        restart_[1]->setText(QStringLiteral(" Restart Sensor"));
        restart_[0]->setVisible(true);
        restart_[1]->setVisible(true);
    }
    // The restart frame needs the access level of the activation as well.
    frmAdvance_->setVisible(lModelNo != 5 && shell().gbyAccessPriority >= 2);
    txtType_->setFixedHeight(lModelNo == 26 || lModelNo == 19 ? 1150 / 15 : 2300 / 15);
}

void frmInfo::readRows()
{
    SetupShellHooks& hooks = SetupShellHooks::instance();
    DeviceIdentity& id = shell().identity;
    setAdvEnabled(false);
    hooks.setMainEnabled(false);
    for (int r = 0; r < kRows; ++r) {
        cboParameter(r)->setTag(kTagFalse);
        cboParameter(r)->setBackColor(kRowNotRead);
    }

    bool identified = true;
    // The identification's result, said again when the reads after it end without a text.
    QString identificationText;
    // Every read identifies the unit first (the firmware or the map may have changed behind the
    // program), unless the caller has just identified it.
    if (!identifiedByCaller_ || id.ModelCode < 0) {
        hooks.setMainTitle(false, id.ModelCode);
        int16_t result = hooks.readAmpModel(shell().glDeviceID);
        if (result == -1) {
            WaitMs(5000);
            result = hooks.readAmpModel(shell().glDeviceID);
        }
        if (result == -1) {
            identified = false;
            for (int r = 0; r < kRows; ++r)
                cboParameter(r)->setBackColor(kRowFailed);
            setTypeVisible(false);
            queryLinkModem();
        } else {
            identificationText = StatusPanel();
            applyIdentifiedModel();
        }
    } else if (identifiedByCaller_) {
        applyIdentifiedModel();
    }
    identifiedByCaller_ = false;

    if (identified) {
        const int32_t model = id.ModelCode;
        loadParameters(model);
        blockReadInfo(true);
        // The sonar series: a 151 kHz transducer (the rows follow below).
        if (id.TxFrequency == 151 && cboParameter(6)->Visible()) {
            if (model == 0) {
                txtType_->setPlainText(id.BrandName + kCrLf + QStringLiteral("Sonar Series"));
                hooks.setMainTitle(true, model);
            } else if (model == 1) {
                id.TxFrequency = 150;
                params().gvParamTable.set(kMenuInfo, 5, ParamColumn::WorkingValue, ParamCell(150));
                params().gvParamTable.set(kMenuInfo, 5, ParamColumn::ConfirmedValue, ParamCell(150));
            }
        }
        if (IsSwitchModel(model) && !shell().gbOldFwMsgShown)
            firmwareAdvice();
    }
    // The open windows' rows follow what this read found of the unit (the transducer's
    // frequency, the sensor's version).
    if (identified) {
        RowsFollowUnit(setupState().SensorSoftVersion);
        // The transducer read joins the identity: the titles that name it follow at once.
        DiagnosticsWindow::instance().identityLearnt();
    }
    // The block reads empty panel 1 as each row shows its value: the unit identified stays said
    // ("*Reading ID: 1 was Successful. Model is ..."), unless a read left a text of its own.
    if (!identificationText.isEmpty() && StatusPanel().isEmpty())
        SetStatusPanel(identificationText);

    setAdvEnabled(true);
    hooks.setMainEnabled(true);
}

void frmInfo::queryLinkModem()
{
    if (shell().gbyCommType != 5)
        return;
    bool numeric = false;
    SetupShellHooks::instance().deviceIdText().trimmed().toInt(&numeric);
    if (!numeric)
        return;
    WaitMs(GetRetryWait());
    // The link modem is addressed only while its request is packed: a request a timer or click
    // starts during the waits here addresses the units as usual.
    constexpr int16_t kModemWords = 6;
    bool ok = false;
    for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
        if (attempt > 0)
            WaitMs(GetRetryWait());
        const int16_t protocol = shell().giProtocolID;
        shell().giProtocolID = 1;
        const bool packed = CMD3PackData(1, 1, kModemWords);
        shell().giProtocolID = protocol;
        if (!packed)
            break;
        ok = QueryModBus(core().gbyTxBuf, int16_t(kModemWords * 2 + 5)) == kQueryValid;
        if (!ok && core().lastFailure == ExchangeFailure::Busy)
            break;
    }
    QString text;
    if (ok) {
        text = QStringLiteral("Reading of data from Modem was successfully:") + kCrLf + QStringLiteral("Serial Number: ")
               + QString::number(ReplyWord(0)) + kCrLf + QStringLiteral("Software Version: ")
               + QString::number(ReplyWord(2) / 100.0, 'f', 2) + kCrLf + kCrLf
               + QStringLiteral("Unable to read model number, from ID: ") + QString::number(shell().glDeviceID) + kCrLf
               + kCrLf + QStringLiteral("Please check wiring, and make sure correct ID is selected.");
    } else {
        text = QStringLiteral("Unable to read from Modem.") + kCrLf + kCrLf
               + QStringLiteral("Please check modem settings and communications...");
    }
    Prompts::instance().message(text, Prompts::OKOnly);
}

void frmInfo::blockReadInfo(bool blRdAmp)
{
    ScreenInUse use(*this);
    DeviceIdentity& id = shell().identity;
    const int32_t model = id.ModelCode;
    const bool old = oldMapInUse();
    const InfoBlockPlan plan = InfoBlockPlanFor(model, id.SoftVersion, old);
    id.BrandCode = 0;
    if (blRdAmp)
        readAmpBlock(plan, model, old);
    setupState().SensorSoftVersion = -1.0f;
    if (!cboParameter(4)->Visible()) {
        setupState().SensorSoftVersion = id.SoftVersion;
        return;
    }
    readSensorBlock(plan, model, old);
    // The transducer's frequency joins the unit's identity as read; a row not read leaves it
    // unknown.
    if (cboParameter(5)->BackColor() == kRowOk) {
        if (const std::optional<int32_t> khz = RoundToLong(Cell(5, ParamColumn::WorkingValue)))
            id.TxFrequency = int32_t(*khz);
    }
    if (cboParameter(6)->BackColor() == kRowOk)
        setupState().SensorSoftVersion = float(Cell(6, ParamColumn::WorkingValue));
}

// The amplifier's block: the brand (new map), type word and serial number taken into the unit's
// identity, the type described; the set-up entries enabled whatever the read gave.
void frmInfo::readAmpBlock(const InfoBlockPlan& plan, int32_t model, bool old)
{
    SetupShellHooks& hooks = SetupShellHooks::instance();
    DeviceIdentity& id = shell().identity;
    ShowStatus(0, QStringLiteral("Reading amp parameters for Info ..."));
    if (!BlockRead(8, 4, plan.ampStart, 0, kMenuInfo, *this, old)) {
        ShowStatus(0, kUnableToRead);
        setTypeVisible(false);
    } else {
        if (!old) {
            id.BrandCode = int32_t(uint8_t(core().gbyRxBuf[3]));
            id.BrandName = GetBrandName(int16_t(id.BrandCode));
        }
        const int32_t typeValue = int32_t(std::lround(cboParameter(1)->Text().toDouble()));
        setupState().glTypeValue = typeValue;
        id.TypeWord = uint16_t(typeValue);
        id.SerialNo = QString::number(std::lround(cboParameter(0)->Text().toDouble()));
        setTypeVisible(true);
        QPalette palette = txtType_->palette();
        palette.setColor(QPalette::Base, QColor(0xC0, 0xFF, 0xC0));
        txtType_->setPalette(palette);
        txtType_->setPlainText(GetTypeDesc(typeValue, old ? 1 : 0, 0, model).trimmed());
        if (model == 5)
            cboParameter(3)->setText(hooks.deviceIdText());
        if (model == 11)
            showTdrKind(typeValue);
    }
    hooks.setSetupEntriesEnabled(true);
}

// Model 11 by its type word's bit 6: a TDR with a probe of its own shows the sensor rows and
// restarts amplifier and probe apart; a Smart TDR restarts as one unit.
void frmInfo::showTdrKind(int32_t typeValue)
{
    const QString bits = Dec2Bin16(typeValue);
    if (bits.mid(9, 1) == QStringLiteral("0")) {
        for (int r = 4; r <= 7; ++r) {
            labParameter(r)->setVisible(true);
            cboParameter(r)->setVisible(true);
        }
        setRowLocked(5, true);
        restart_[0]->setText(QStringLiteral(" Restart Amp"));
        restart_[1]->setText(QStringLiteral(" Restart Probe"));
        restart_[0]->setVisible(true);
        restart_[1]->setVisible(true);
    } else {
        ShowStatus(0, QStringLiteral("This is a Smart TDR unit."));
        restart_[0]->setText(QStringLiteral(" Restart Unit"));
        restart_[0]->setVisible(true);
    }
}

// The sensor's block, unless the transducer does not match the unit (models 0 and 4 ask its
// kind once); model 11 names its TDR kind, models 19 and 26 read their second transducer.
void frmInfo::readSensorBlock(const InfoBlockPlan& plan, int32_t model, bool old)
{
    // The kind belongs to the unit's identity: read once per identification, whichever window
    // asks, so a unit answering at the address after another is judged by its own kind.
    DeviceIdentity& id = shell().identity;
    if ((model == 0 || model == 4) && id.SensorKind < 0) {
        if (ReadRegistersRetry(shell().glDeviceID, kRegSensorKind, 1, 3, GetRetryWait()))
            id.SensorKind = ReplyWord(0);
    }
    const std::optional<int32_t> kind = id.SensorKind >= 0 ? std::optional<int32_t>(id.SensorKind) : std::nullopt;
    if (TransducerMismatch(model, kind)) {
        // The transducer rows show nothing of another unit's transducer.
        for (int r = 4; r <= 7; ++r) {
            ShowNoValue(kMenuInfo, r, *cboParameter(r));
            cboParameter(r)->setBackColor(kRowFailed);
        }
        Prompts::instance().message(QStringLiteral("Transducer mismatched.") + kCrLf + kCrLf
                                        + QStringLiteral("Please make sure correct transducer are used.") + kCrLf + kCrLf,
                                    Prompts::OKOnly, Prompts::NoIcon, QStringLiteral("Error No 08"));
        SetupShellHooks::instance().setSetupEntriesEnabled(false);
    } else if (model == 0 || model == 4) {
        BlockRead(plan.sensorCount, 4, plan.sensorStart, 4, kMenuInfo, *this, old);
    } else {
        ShowStatus(0, QStringLiteral("Reading sensor parameters for Info ..."));
        BlockRead(plan.sensorCount, 4, plan.sensorStart, 4, kMenuInfo, *this, old);
        if (model == 11 && cboParameter(5)->BackColor() == kRowOk) {
            const QString bits = Dec2Bin16(setupState().glTypeValue);
            cboParameter(5)->setText(bits.mid(10, 1) == QStringLiteral("0") ? QStringLiteral("Remote TDR")
                                                                             : QStringLiteral("Integral TDR"));
        }
        if (model == 19 || model == 26)
            readSecondTransducer(plan);
    }
}

void frmInfo::readSecondTransducer(const InfoBlockPlan& plan)
{
    DeviceIdentity& id = shell().identity;
    const int32_t unit = shell().glDeviceID;
    id.SensorNo = 0;
    bool read = false;
    if (ReadRegistersRetry(unit, kRegSensorNo, 1, 3, GetRetryWait())) {
        id.SensorNo = ReplyWord(0);
        const int32_t other = id.SensorNo == 1 ? 2 : 1;
        SetupShellHooks::instance().setSensorNo(id.SensorNo);
        if (WriteRegisterRetry(unit, kRegSensorNo, other, 3, GetRetryWait()))
            read = BlockRead(plan.sensorCount, 4, plan.sensorStart, 8, kMenuInfo, *this, oldMapInUse());
        // The unit goes back to the sensor selected before, whatever happened.
        WriteRegisterRetry(unit, kRegSensorNo, id.SensorNo, 3, GetRetryWait());
    }
    if (!read) {
        for (int r = 8; r <= 11; ++r)
            cboParameter(r)->setBackColor(kRowFailed);
        ShowStatus(0, QStringLiteral("Reading data from second transducer failed."));
    }
}

void frmInfo::firmwareAdvice()
{
    const DeviceIdentity& id = shell().identity;
    const QString text = FirmwareAdviceText(GetIsRemoteSwitch(), id.SoftVersion, setupState().SensorSoftVersion,
                                            LatestFirmwareVersion(20), LatestFirmwareVersion(id.ModelCode));
    if (text.isEmpty())
        return;
    Prompts::instance().message(text, Prompts::OKOnly, Prompts::Information, QStringLiteral("Old Firmware"));
    shell().gbOldFwMsgShown = true;
}

void frmInfo::cmdAdvFunctions_Click(int index)
{
    QPushButton* clicked = cmdAdvFunctions(index);
    if (!clicked || !clicked->isEnabled())
        return;
    ScreenInUse use(*this);
    GreyedFocus::setEnabled(frmAdvance_, false);
    const RestartPlan plan = RestartPlanFor(index, clicked->property("Tag").toString(), restart_[1]->isHidden(),
                                            shell().identity.ModelCode, shell().identity.gbSmartTdr);
    const QString caption = clicked->text();
    const bool sent = WriteRegister(shell().glDeviceID, plan.address, plan.value);
    ShowStatus(0, caption + (sent ? QStringLiteral(" was successful") : QStringLiteral(" Failed")));
    if (index == 0) {
        for (int r = 0; r < kRows; ++r)
            cboParameter(r)->setBackColor(kRowNotRead);
        ShowStatus(0, QStringLiteral("Waiting for the unit to restart..."));
        bool back = false;
        for (int cycle = 0; cycle < plan.cycles && !back; ++cycle) {
            for (int count = 1; count <= plan.secondsPerCycle; ++count) {
                WaitMs(1000);
                ShowStatus(0, RestartWaitText(cycle, count, plan.secondsPerCycle));
            }
            back = ReadRegisters(shell().glDeviceID, 1, 5);
        }
        ShowStatus(0, QStringLiteral("Reading parameters..."));
        GreyedFocus::setEnabled(frmAdvance_, true);
        cmdFunction_Click(0);
    }
    GreyedFocus::setEnabled(frmAdvance_, true);
}

void frmInfo::failEnd(int index)
{
    setupState().gbFormBusy = false;
    cboParameter(index)->setBackColor(kRowFailed);
    // Still marked as changed: leaving the row again tries the change again.
    cboParameter(index)->setTag(kTagTrue);
}

void frmInfo::unpauseAfterFailure(int index)
{
    const int32_t unit = shell().glDeviceID;
    if (!WriteRegister(unit, kRegCommand, kCmdRunning) && !WriteRegister(unit, kRegCommand, kCmdRunning))
        ShowStatus(0, PanelText() + QStringLiteral(", and Failed Pausing Tx"));
    else
        pauseOwed_.done();
    failEnd(index);
}

void frmInfo::rowChange(int index)
{
    if (index == 8)
        return;
    ParamComboBox* box = cboParameter(index);
    const bool old = oldMapInUse();
    const int32_t unit = shell().glDeviceID;
    if (index == kInfoDeviceIdRow && refusedDeviceId(index))
        return;
    if (box->Tag() == kTagTrue && box->Text() != kNotApplicable && ParamWrFormat(index, kMenuInfo, *this)) {
        if (box->Text().isEmpty()) {
            box->setBackColor(kRowFailed);  // the Tag stays "True"
            return;
        }
        int32_t sensor = 0;
        if (index == 7 && !pauseForTransducerId(index, old, unit, sensor))
            return;
        if (!writeFollowingTheUnit(index, old)) {
            box->setBackColor(kRowFailed);
            if (index == 7) {
                unpauseAfterFailure(index);
                return;
            }
        } else {
            if (index == 7) {
                if (!finishTransducerId(index, old, unit, sensor))
                    return;
            } else {
                box->setBackColor(kRowOk);
            }
            afterRowWritten(index, old);
        }
    }
    box->setTag(kTagFalse);
    setupState().gbFormBusy = false;
}

// The one device-ID rule, as "Write ID" has it: "2.5" or 300 is refused, never rounded or
// clamped into an address nobody typed. The row shows the unit's ID again.
bool frmInfo::refusedDeviceId(int index)
{
    ParamComboBox* box = cboParameter(index);
    if (box->Tag() != kTagTrue || box->Text() == kNotApplicable || box->Text().trimmed().isEmpty())
        return false;
    const DeviceIdEntry id = ReadDeviceId(box->Text());
    if (id.id)
        return false;
    ShowStatus(0, DeviceIdRefusalText(id.fault));
    const ParamCell confirmed = params().gvParamTable.at(kMenuInfo, index, ParamColumn::ConfirmedValue);
    params().gvParamTable.set(kMenuInfo, index, ParamColumn::WorkingValue, confirmed);
    if (confirmed.isNumber()) {
        int32_t shown = int32_t(confirmed.toNumber());
        ParameterUpdate(index, shown, kMenuInfo, *this);
    }
    box->setTag(kTagFalse);
    setupState().gbFormBusy = false;
    return true;
}

// The transducer ID (row 7) is written with the unit paused; on the new map to the register of
// the selected sensor, whose number is read first. False when that failed (the unit runs again).
bool frmInfo::pauseForTransducerId(int index, bool old, int32_t unit, int32_t& sensor)
{
    ShowStatus(0, QStringLiteral("Pausing Transducer"));
    // Until the unit runs again, a way out makes it run.
    pauseOwed_ = RegisteredUndo(unit, QStringLiteral("the pause of device ") + QString::number(unit),
                                RegisterWriteBack(unit, kRegCommand, kCmdRunning));
    if (!WriteRegisterRetry(unit, kRegCommand, kCmdPause, 3, GetRetryWait())) {
        ShowStatus(0, QStringLiteral("Failed Pausing Transducer"));
        // Only the reply may have been lost while the unit paused: run goes out anyway.
        unpauseAfterFailure(index);
        return false;
    }
    if (old)
        return true;
    ShowStatus(0, QStringLiteral("Getting Sensor ID"));
    if (!ReadRegistersRetry(unit, kRegSensorNo, 1, 3, GetRetryWait())) {
        ShowStatus(0, QStringLiteral("Failed Reading from Sensor ID"));
        unpauseAfterFailure(index);
        return false;
    }
    sensor = ReplyWord(0);
    // The sensor number picks the register written below: only sensors 1 and 2 exist.
    if (sensor != 1 && sensor != 2) {
        ShowStatus(0, QStringLiteral("Failed Reading from Sensor ID"));
        unpauseAfterFailure(index);
        return false;
    }
    ShowStatus(0, QStringLiteral("Changing Transducer ID"));
    return true;
}

// A new device ID moves the unit: the write's own pause check would ask the old address, where
// nothing answers any more, so the check follows the unit to its new one (afterRowWritten).
bool frmInfo::writeFollowingTheUnit(int index, bool old)
{
    const bool movesUnit = index == kInfoDeviceIdRow;
    const int16_t checkIsPaused = shell().giCheckIsPaused;
    if (movesUnit)
        shell().giCheckIsPaused = 0;
    const bool written = ParameterWrite(index, index, kMenuInfo, *this, old);
    shell().giCheckIsPaused = checkIsPaused;
    return written;
}

// The transducer ID written: on the new map to the selected sensor's register too, then the
// unit runs again; Quick Start's row of that sensor shows it. False when a step failed.
bool frmInfo::finishTransducerId(int index, bool old, int32_t unit, int32_t sensor)
{
    ParamComboBox* box = cboParameter(index);
    if (!old) {
        ShowStatus(0, QStringLiteral("Writing to Sensor"));
        const int32_t value = int32_t(std::lround(box->Text().toDouble()));
        if (!WriteRegisterRetry(unit, kRegTransducerIdBase + sensor, value, 3, GetRetryWait())) {
            ShowStatus(0, QStringLiteral("Failed Writing to Sensor"));
            unpauseAfterFailure(index);
            return false;
        }
    }
    ShowStatus(0, QStringLiteral("Un-Pausing Transducer"));
    if (!WriteRegisterRetry(unit, kRegCommand, kCmdRunning, 3, GetRetryWait())) {
        unpauseAfterFailure(index);
        return false;
    }
    pauseOwed_.done();
    box->setBackColor(kRowOk);
    ShowStatus(0, QStringLiteral("Successfully in Writing to ") + labParameter(index)->Caption());
    if (shell().gFormOpen[0] == 1 && IsDualSensorMode() && sensor <= 2)
        SetupShellHooks::instance().setQuickStartRowText(12 + sensor, box->Text());
    return true;
}

// What follows a written row: the serial number names the type anew; a new device ID is where
// the unit answers from now on (its pause check asked there).
void frmInfo::afterRowWritten(int index, bool old)
{
    ParamComboBox* box = cboParameter(index);
    if (index == 0) {
        shell().identity.SerialNo = box->Text().trimmed();
        txtType_->setPlainText(GetTypeDesc(int32_t(std::lround(cboParameter(1)->Text().toDouble())), old ? 1 : 0, 0,
                                           shell().identity.ModelCode));
    } else if (index == kInfoDeviceIdRow) {
        const long newId = std::lround(box->Text().toDouble());
        const QString newText = QStringLiteral("%1").arg(newId, 2, 10, QLatin1Char('0'));
        ShowPausedNoteAfterChange(int32_t(newId), RegOldSoftVersion,
                                  params().gvParamTable.at(kMenuInfo, index, ParamColumn::Label).toText(), newText);
        shell().gbSkipIdChange = true;
        SetupShellHooks::instance().setDeviceIdText(newText);
    }
}

}  // namespace vz
