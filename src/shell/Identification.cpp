#include "shell/Identification.h"

#include "core/UnitUndo.h"
#include "core/CoreState.h"
#include "core/Exchange.h"
#include "core/Frames.h"
#include "core/Names.h"
#include "core/Neighbours.h"
#include "core/RegisterAccess.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "core/UnitUndo.h"
#include "params/MemoryMaps.h"
#include "params/ParameterIO.h"
#include "params/ParamState.h"
#include "params/RegisterMap.h"
#include "platform/windows/StatusSink.h"
#include "shell/LaterServices.h"
#include "shell/MainControls.h"
#include "shell/MainShell.h"
#include "shell/ScreenRefresh.h"
#include "core/ShellState.h"

namespace vz {

namespace {

constexpr int kSettleMs = 500;
constexpr int kIdentityReplyBytes = 17;
constexpr uint8_t kLongRangeBit = 0x02;  // status byte bit 1
constexpr uint8_t kSmartTdrBit = 0x40;   // status byte bit 6 (model 11)
constexpr int kModelZeroMap = 11;        // the stored table of model 0
constexpr int kRadarModel = 11;
constexpr int kDualSensorModel = 19;
const QString kSetupButton = QStringLiteral("Parameters");  // the toolbar's set-up button

// The set-up button opens nothing while the unit is being identified (no model is known until
// it ends): it is greyed for that time, an identification begun inside another's wait included,
// and enabled again when the outermost one ends. Nothing else greys it.
class SetupGreyed {
public:
    SetupGreyed()
    {
        if (depth_++ == 0)
            set(false);
    }
    ~SetupGreyed()
    {
        if (--depth_ == 0)
            set(true);
    }
    SetupGreyed(const SetupGreyed&) = delete;
    SetupGreyed& operator=(const SetupGreyed&) = delete;

private:
    static void set(bool enabled)
    {
        if (MainShell* main = MainShell::current())
            main->view().controls().setButtonEnabled(kSetupButton, enabled);
    }
    static inline int depth_ = 0;  // identifications under way
};

// Register n of the identity reply in gbyRxBuf (registers 1 to 6).
int32_t identityRegister(int n)
{
    const QByteArray& rx = core().gbyRxBuf;
    const int at = 3 + 2 * (n - 1);
    if (rx.size() < at + 2)
        return 0;
    return MakeWord(uint8_t(rx[at]), uint8_t(rx[at + 1]));
}

// The current table becomes a fresh copy: its limits carry no long-range factor.
void tableReplaced()
{
    shell().identity.maxScaledForLongRange = false;
}

} // namespace

bool checkLongRange()
{
    return shell().identity.LongRange;
}

void setLongRange(bool value)
{
    shell().identity.LongRange = value;
}

void setModelChanged(bool blStatus)
{
    shell().identity.modelChanged = blStatus;
}

bool getModelChanged()
{
    return shell().identity.modelChanged;
}

void ApplyLongRangeLimits(bool longRange)
{
    DeviceIdentity& id = shell().identity;
    if (longRange == id.maxScaledForLongRange)
        return;
    ParamTable& table = params().gvParamTable;
    const double factor = longRange ? 4.0 : 0.25;
    for (int m = 0; m <= kLastLongRangeMenu; ++m) {
        for (int r = 0; r <= kLastLongRangeRow; ++r) {
            const ParamCell& cell = table.at(m, r, ParamColumn::max);
            if (cell.isNumber())
                table.set(m, r, ParamColumn::max, ParamCell(cell.toNumber() * factor));
        }
    }
    id.maxScaledForLongRange = longRange;
}

void SetDisplayMode(int16_t iMode)
{
    DeviceIdentity& id = shell().identity;
    id.DisplayMode = iMode;
    id.DualSensorMode = id.ModelCode == 0 && id.SoftVersion >= 390.0f && (iMode == 6 || iMode == 7);
}

std::optional<bool> ReadDisplayMode()
{
    DeviceIdentity& id = shell().identity;
    if (id.ModelCode != 0)
        return std::nullopt;
    id.DisplayMode = -1;
    id.DualSensorMode = false;
    if (!ReadRegistersRetry(shell().glDeviceID, RegDisplayMode, 1, 3, GetRetryWait())) {
        SetStatusPanel(QStringLiteral("Read display mode from unit failed."));
        return false;
    }
    const QByteArray& rx = core().gbyRxBuf;
    const int32_t value = MakeWord(uint8_t(rx[3]), uint8_t(rx[4]));
    if (value > 32767) {
        // A mode the 16-bit field cannot hold: the read counts as failed.
        SetStatusPanel(QStringLiteral("Read display mode from unit failed!"));
        return false;
    }
    const int16_t mode = int16_t(value);
    id.DisplayMode = mode;
    id.DualSensorMode = id.SoftVersion >= 390.0f && (mode == 6 || mode == 7);
    return true;
}

void SetDualSensorMode(bool blOn)
{
    shell().identity.DualSensorMode = blOn;
}

bool IsDualSensorMode()
{
    return shell().identity.DualSensorMode;
}

void SetSmartTdrFlag(bool value)
{
    shell().identity.gbSmartTdr = value;
}

namespace {

// Step 3: nothing known of the unit.
void ClearIdentity()
{
    ShellState& sh = shell();
    DeviceIdentity& id = sh.identity;
    id.oldAmpSoftVer = false;
    id.SoftVersion = 350.0f;
    id.ModelCode = -1;
    sh.ProbeCal = -1;
    sh.FactProbeCal = -1;
    core().glDiagFlags = -1;
    id.TxFrequency = -1;
    id.SensorKind = -1;
    id.SensorNo = 0;
    id.SerialNo.clear();
    id.BrandName.clear();
    id.CableTypeText.clear();
}

// What steps 10 and 11 found: the status byte, and whether a table was selected afresh (the open
// screens are then refreshed).
struct RegisterMapChoice {
    uint8_t statusByte = 0;
    bool tableSelected = false;
};

// Steps 10 and 11: the firmware version and status byte by the unit's register map, and the
// model's table selected when the model or the map asks for it.
RegisterMapChoice SelectRegisterMap(int32_t previousModel, int32_t reg2, int32_t reg3, int32_t reg4, int32_t reg5)
{
    DeviceIdentity& id = shell().identity;
    RegisterMapChoice choice;
    if (UsesNewRegisterMap(uint16_t(reg3), uint16_t(reg5))) {
        id.oldAmpSoftVer = false;
        id.SoftVersion = float(reg3);
        choice.statusByte = uint8_t(reg2 & 0xFF);
        const int32_t model = id.ModelCode;
        if ((id.SoftVersion >= 580.0f && model == 0) || model != previousModel || (model >= 20 && model <= 26)) {
            SelectModelParamTable(model);
            tableReplaced();
            choice.tableSelected = true;
            if (model == kRemoteSwitchModelCode)
                id.ModelCode = id.SubModel;
        }
    } else {
        id.oldAmpSoftVer = true;
        id.SoftVersion = float(reg4);
        choice.statusByte = uint8_t(reg3 & 0xFF);
        const ParamTable* modelZero = params().storedTable(kModelZeroMap);
        params().gvParamTable = modelZero ? *modelZero : ParamTable{};
        tableReplaced();
        choice.tableSelected = true;
        id.ModelCode = 0;
    }
    return choice;
}

// Step 13: a radar unit's cable type, from the register its kind has; false when it could not
// be read. A direct or network line polls at least every second.
bool ReadRadarCableType(int32_t ID, uint8_t statusByte)
{
    ShellState& sh = shell();
    CoreState& co = core();
    bool read = true;
    const bool smart = (statusByte & kSmartTdrBit) != 0;
    const uint16_t reg = CableTypeRegister(smart);
    SetSmartTdrFlag(smart);
    if (!ReadRegistersRetry(ID, reg, 1, 3, GetRetryWait())) {
        read = false;
        AppendStatusPanel(QStringLiteral(". Reading of cable Type failed."));
    } else {
        const QByteArray& rx = co.gbyRxBuf;
        const int32_t cable = MakeWord(uint8_t(rx[3]), uint8_t(rx[4]));
        if (cable == kCable4mm)
            sh.identity.CableTypeText = QStringLiteral("Cable diameter is 4mm");
        else if (cable == kCable8mm)
            sh.identity.CableTypeText = QStringLiteral("Cable diameter is 8mm");
        // The Factory screen's cable-type row uses the register this unit has.
        params().gvParamTable.set(4, 1, ParamColumn::AddressDecNew, ParamCell(int(reg)));
    }
    if ((sh.gbyCommType == 0 || sh.gbyCommType == 4) && co.gbyCycleTime == 0) {
        co.gbyCycleTime = 1;
        UpdatePollInterval();
    }
    return read;
}

// What the identity reply gave: readAmpModel's result, the serial number, whether the open
// screens are refreshed and whether a table was selected afresh.
struct IdentityTaken {
    int16_t result = -1;
    int32_t serialNo = -1;
    bool refresh = false;
    bool tableSelected = false;
};

// 8 to 16: a valid identity reply of the unit at ID decoded into the identity, the table of its
// model selected, its long range, a radar unit's cable type, the model's name on panel 1.
IdentityTaken takeIdentityReply(int32_t ID, int32_t previousModel)
{
    ShellState& sh = shell();
    DeviceIdentity& id = sh.identity;
    CoreState& co = core();
    IdentityTaken taken;

    // 8.
    taken.serialNo = identityRegister(RegSerialNo);
    const int32_t reg2 = identityRegister(RegTypeWord);
    const int32_t reg3 = identityRegister(RegSoftVersion);
    const int32_t reg4 = identityRegister(RegOldSoftVersion);
    const int32_t reg5 = identityRegister(RegModelCode);
    id.ModelCode = reg5;
    SetIsRemoteSwitch(reg5 == kRemoteSwitchModelCode);
    id.SubModel = identityRegister(RegSubModel);

    // 9. The second transmitter series on a direct line needs the longer retry wait.
    if (sh.gbyCommType == 0 && id.ModelCode == 2 && co.gbyResponseTime == 0)
        SetReplyTimeoutChoice(1);

    // 10, 11.
    const RegisterMapChoice map = SelectRegisterMap(previousModel, reg2, reg3, reg4, reg5);
    const uint8_t statusByte = map.statusByte;
    taken.tableSelected = map.tableSelected;
    taken.refresh = map.tableSelected;

    // 12. The limits carry the x 4 exactly when the unit is long range, on a fresh table too.
    const bool longRange = (statusByte & kLongRangeBit) != 0;
    setLongRange(longRange);
    ApplyLongRangeLimits(longRange);
    taken.result = longRange ? 1 : 0;

    // 13. A radar unit: its cable type.
    if (id.ModelCode == kRadarModel && !ReadRadarCableType(ID, statusByte))
        taken.result = -1;

    // 14.
    if (id.ModelCode == kDualSensorModel)
        SetDualSensorMode(true);

    // 15, 16.
    const QString name = ModelNameFromCode(id.ModelCode);
    if (name.trimmed() == QLatin1String("Unknown")) {
        setLongRange(false);
        taken.result = -1;
        taken.refresh = true;
        AppendStatusPanel(QStringLiteral(". However, Model is ") + name + QStringLiteral("."));
    } else {
        AppendStatusPanel(QStringLiteral(". Model is ") + name + QStringLiteral("."));
    }
    return taken;
}

} // namespace

int16_t Identification::readAmpModel(int32_t ID)
{
    ShellState& sh = shell();
    DeviceIdentity& id = sh.identity;
    CoreState& co = core();
    StatusSink& status = StatusSink::instance();

    // 1.
    const BusyPointer pointer;
    const SetupGreyed setupGreyed;
    const bool linkModem = sh.giProtocolID == 1;
    const QString failedId = linkModem ? QStringLiteral(": YQID") : QStringLiteral(" ") + QString::number(ID);

    // 2. With a sonar-series sensor the table is selected anew.
    const int32_t previousModel = id.TxFrequency == 151 ? -1 : id.ModelCode;
    // The rows the open windows built, for a table selected afresh below.
    const OpenScreenRows openRows = OpenScreenRows::keep();

    // 3.
    ClearIdentity();

    // 4.
    WaitMs(kSettleMs);

    IdentityTaken taken;
    if (!CMD3PackData(ID, kIdentityFirst, kIdentityCount)) {
        // 5.
        status.setPanelText(kPanelStatus, QStringLiteral("Reading Model number unsuccesfull A2, Device ID") + failedId);
        setLongRange(false);
        taken.refresh = true;
    } else if (QueryModBus(co.gbyTxBuf, kIdentityReplyBytes) != kQueryValid) {
        // 6.
        status.setPanelText(kPanelStatus, QStringLiteral("Reading Model number unsuccesfull A1, Device ID") + failedId);
        setLongRange(false);
        taken.refresh = true;
    } else {
        // 7.
        status.setPanelText(kPanelStatus, QStringLiteral("*Reading ID: ")
                                              + (linkModem ? QStringLiteral("YQID") : QString::number(ID))
                                              + QStringLiteral(" was Successful"));

        taken = takeIdentityReply(ID, previousModel);
    }

    // What a way out could not put back in this unit (on an earlier connection, or before the
    // program last ended) is put back now, before anything else is written to it.
    if (taken.result != -1)
        UnitUndo::instance().unitIdentified(ID, taken.serialNo, id.ModelCode);
    else
        UnitUndo::instance().identificationFailed(ID);

    // 17. The screens still open on this model put their own rows back into the fresh table, or
    // build them for the unit found, first: a row keeps writing the register it shows.
    openRows.afterIdentification(taken.tableSelected);
    if (taken.refresh) {
        setModelChanged(true);
        RefreshOpenScreens();
    }
    // Every title names the unit identified at once, not only when its window next polls.
    if (taken.result != -1)
        DiagnosticsWindow::instance().identityLearnt();
    // 18.
    return taken.result;
}

} // namespace vz
