// The Options dialog's save of section "Properties": the port and its line settings, which
// are refused whole when the driver refuses them; the client, site, device and the fields of
// the connection type; the keys; then the units, the poll and reply times and the title.

#include "options/PropertiesLogic.h"

#include "core/CoreState.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "db/ReferenceData.h"
#include "options/PropertiesLogicParts.h"
#include "params/UnitConversion.h"
#include "platform/ports/CommPort.h"
#include "platform/windows/Prompts.h"
#include "platform/ports/SerialPortList.h"
#include "platform/system/SettingsStore.h"
#include "platform/system/Waiter.h"
#include "shell/AccessPasswords.h"
#include "shell/MainSettings.h"
#include "shell/MainShell.h"
#include "shell/SiteLists.h"
#include "shell/UnitRefresh.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace vz {

using namespace properties;

namespace {

const QString kModule = QStringLiteral("Properties");
constexpr int kErrSettingsNotSaved = 75; // path/file access error

// A connection period in hours typed into its box ("," or "." as decimal mark), as the settings
// keep it; an entry that is no number is said and the period stays as it was.
double typedPeriod(const QString& text, double stored)
{
    const std::optional<double> hours = NumericText(text);
    if (!hours || std::fabs(*hours) > double(FLT_MAX)) {
        Prompts::instance().message(QStringLiteral("Converting ") + text.trimmed()
                                        + QStringLiteral(" to decimal value failed."),
                                    Prompts::OKOnly);
        return stored;
    }
    return PeriodText(float(*hours)).toDouble();
}

}  // namespace

void PropertiesLogic::saveError(int step, int errNo, const QString& description)
{
    PrintToProgramLog(FormatErrorLogText(StatusPanel(), kModule, QStringLiteral("cmdOKClick"),
                                         QStringLiteral("in line %1").arg(step), errNo, description));
}

void PropertiesLogic::writeKey(const QString& key, const QString& value)
{
    if (!main_.settings().save(QStringLiteral("Properties"), key, value)) {
        if (!writeFailed_)
            saveError(7, kErrSettingsNotSaved, main_.settings().errorText());
        writeFailed_ = true;
    }
}

bool PropertiesLogic::SavePropertySettings()
{
    ShellState& sh = shell();
    const PortEntry* chosen = portChosen_ ? selectedPort() : nullptr;
    // 1, 2.
    if (!takePort(chosen))
        return false;
    // 3, 4.
    takeRecords(chosen);
    // 5.
    takeTypeFields(f_.cboCommType.index);
    // 6.
    takeAccessLevel();
    sh.gsRemotePortNumber = f_.cboRemotePort.text.trimmed();
    // 7 to 9.
    writeKeys();
    // 10, 11.
    applyUnitsAndTimes();
    // 12. The title's speed.
    main_.msMainTitle = TitleWithSpeed(main_.msMainTitle, main_.MSComm1().settings());
    main_.view().setCaption(main_.msMainTitle);
    return true;
}

// The port chosen and the line settings of the speed and type. A port that cannot be opened,
// or settings the driver refuses, are said in a box; the previous port is put back, open again
// when it was open, and nothing is stored (false).
bool PropertiesLogic::takePort(const PortEntry* chosen)
{
    CommPort& port = main_.MSComm1();
    const QString previousName = port.portName();
    const bool wasOpen = port.isOpen();

    const auto refuse = [&](int step, const CommPort& failed) {
        const int errNo = failed.lastError();
        const QString why = failed.lastErrorText();
        if (!SerialPortList::sameName(port.portName(), previousName) || (wasOpen && !port.isOpen())) {
            port.close();
            port.setPortName(previousName);
            if (wasOpen)
                port.open();
        }
        saveError(step, errNo, why);
        Prompts::instance().message(why, Prompts::OKOnly, Prompts::Exclamation);
        return false;
    };

    // 1. The port.
    if (chosen && f_.cboPort.visible && !SerialPortList::sameName(chosen->name, previousName)) {
        if (wasOpen)
            port.close();
        port.setPortName(chosen->name);
        if (wasOpen && !port.open())
            return refuse(1, port);
    }
    // 2. The line settings.
    const QString speed = f_.cboSpeed.index >= 0 ? f_.cboSpeed.text() : SpeedOfSettings(port.settings());
    if (!port.setSettings(LineSettings(speed, f_.cboCommType.index)))
        return refuse(2, port);
    WaitMs(100);
    return true;
}

// 3. Client, site and device of the lists; 4. the port chosen, by number and name.
void PropertiesLogic::takeRecords(const PortEntry* chosen)
{
    ShellState& sh = shell();
    if (!isEmptyCell(f_.dbcboSiteinfo[0].value()))
        sh.glClientID = wholeOf(f_.dbcboSiteinfo[0].value());
    if (!isEmptyCell(f_.dbcboSiteinfo[1].value()))
        sh.glSiteID = wholeOf(f_.dbcboSiteinfo[1].value());
    if (!isEmptyCell(f_.dbcboSiteinfo[2].value())) {
        // The link modem's row addresses the modem at 1, as the list's own choice does.
        const QString tag = f_.dbcboSiteinfo[2].cell(1).toString();
        sh.glDeviceID = tag == QLatin1String(kLinkModemTag) ? 1 : wholeOf(tag);
    }
    GetASiteInfo(sh.glSiteID);
    if (chosen) {
        sh.giCommPort = int16_t(chosen->number);
        sh.gsCommPortName = chosen->name;
    }
}

// 5. The boxes of the connection type become the settings in force: the host of Modbus TCP
// (padded, never cut), the link server's modem, dial number, wait and period, the modem's
// number to dial, period and redials.
void PropertiesLogic::takeTypeFields(int type)
{
    ShellState& sh = shell();
    switch (type) {
    case kNetworkTcp:
        sh.gsHostName = PadToWidth(f_.txtHostIP.text.trimmed(), 16);
        break;
    case kLinkServer: {
        sh.gsModemNo = f_.txtHostIP.text.trimmed();
        sh.gsModemPW = f_.txtModemPw.text.trimmed();
        sh.gsDialNumber = f_.txtDialNumber.text.trimmed();
        sh.glTCPServerTimeout = TypedWhole(f_.txtConTimeOut.text).value_or(sh.glTCPServerTimeout);
        sh.gdGPRSConPeriod = typedPeriod(f_.txtConPeriod.text, sh.gdGPRSConPeriod);
        break;
    }
    case kModem: {
        sh.gsPhoneNo = PadOrCut(f_.txtHostIP.text.trimmed(), 36);
        sh.gdModemConPeriod = typedPeriod(f_.txtDialNumber.text, sh.gdModemConPeriod);
        if (const std::optional<int32_t> redials = TypedWhole(f_.txtModemPw.text))
            sh.giNoOfReDial = int16_t(std::clamp<int32_t>(*redials, -32768, 32767));
        break;
    }
    default:
        break;
    }
}

// 7 to 9. The keys of section "Properties"; a key that cannot be written is said once, in one
// box at the end, and in the program log.
void PropertiesLogic::writeKeys()
{
    ShellState& sh = shell();
    CommPort& port = main_.MSComm1();
    // 7. Keys 1 to 23, and the port's name beside its number.
    writeFailed_ = false;
    const auto number = [](auto n) { return QString::number(n); };
    writeKey(QStringLiteral("ClientID"), number(sh.glClientID));
    writeKey(QStringLiteral("SiteID"), number(sh.glSiteID));
    writeKey(QStringLiteral("DeviceID"), number(sh.glDeviceID));
    // The type in force: a type the dial-up guard refused is not stored.
    writeKey(QStringLiteral("CommType"), number(sh.gbyCommType));
    writeKey(QStringLiteral("HostName"), PadToWidth(sh.gsHostName, 16));
    writeKey(QStringLiteral("PhoneNo"), PadOrCut(sh.gsPhoneNo, 36));
    writeKey(QStringLiteral("Settings"), port.settings());
    writeKey(QStringLiteral("CommPort"), number(sh.giCommPort));
    writeKey(QStringLiteral("CommPortName"), sh.gsCommPortName);
    writeKey(QStringLiteral("Units"), number(f_.cboUnits.index));
    writeKey(QStringLiteral("CycleTime"), number(f_.cboCycleTime.index));
    writeKey(QStringLiteral("ResponseTime"), number(f_.cboResponseTime.index));
    writeKey(QStringLiteral("DialupFreq"), number(f_.cboDialupFreq.index));
    writeKey(QStringLiteral("DialupDuration"), number(f_.cboDialupDuration.index));
    writeKey(QStringLiteral("Ver2Mode"), number(sh.gbyVer2Mode));
    writeKey(QStringLiteral("TankDBPath"), sh.gsTankDBPath);
    writeKey(QStringLiteral("ComRange"), number(sh.giComRange));
    writeKey(QStringLiteral("ModemNo"), sh.gsModemNo);
    writeKey(QStringLiteral("ModemPW"), sh.gsModemPW);
    writeKey(QStringLiteral("DialNumber"), sh.gsDialNumber);
    writeKey(QStringLiteral("TCPServerTimeout"), f_.txtConTimeOut.text.trimmed());
    writeKey(QStringLiteral("GPRSConPeriod"), PeriodText(float(sh.gdGPRSConPeriod)));
    writeKey(QStringLiteral("ModemConPeriod"), PeriodText(float(sh.gdModemConPeriod)));
    writeKey(QStringLiteral("NoOfReDial"), number(sh.giNoOfReDial));
    // 8. Keys 24 to 26.
    if (sh.gbyCommType == kLinkServer)
        sh.giDialMode4VellLink = int16_t(DialModeOfPortEntry(f_.cboPort.index, int(f_.cboPort.items.size())));
    writeKey(QStringLiteral("DialMode4VellLink"), number(sh.giDialMode4VellLink));
    if (!SaveAccess(main_.settings(), sh.gbyAccessPriority, sh.gsPassword) && !writeFailed_) {
        saveError(8, kErrSettingsNotSaved, main_.settings().errorText());
        writeFailed_ = true;
    }
    // 9. Keys 27 to 34.
    if (const std::optional<double> seconds = NumericText(f_.txtModelSetupTime.text))
        sh.glModemSetupTime = int32_t(std::clamp(RoundHalfEven(*seconds * 1000), -2147483648.0, 2147483647.0));
    writeKey(QStringLiteral("ModemSetupTime"), number(sh.glModemSetupTime));
    for (int i = 0; i < int(sh.gsModemIni.size()); ++i)
        writeKey(QStringLiteral("ModemIni%1").arg(i), sh.gsModemIni[size_t(i)]);
    writeKey(QStringLiteral("iniB4Connect"), sh.gbIniB4Connect ? QStringLiteral("True") : QStringLiteral("False"));
    writeKey(QStringLiteral("RemotePortNumber"), sh.gsRemotePortNumber);
    writeKey(QStringLiteral("TimeUnitIndex"), number(f_.cboTimeUnits.index));
    writeKey(QStringLiteral("VolUnitIndex"), number(f_.cboVolUnits.index));
    writeKey(QStringLiteral("TotalUnitIndex"), number(f_.cboTotalUnits.index));
    writeKey(QStringLiteral("DistUnitIndex"), number(f_.cboUnits.index));
    if (writeFailed_)
        Prompts::instance().message(main_.settings().errorText() + kCrLf
                                        + QStringLiteral("The settings of this dialog are in force until the program "
                                                         "ends, but they could not be kept for the next start."),
                                    Prompts::OKOnly, Prompts::Exclamation, QStringLiteral("Options"));
}

// 10. The units: the current table, the stored tables, then the open windows; 11. the poll and
// reply times of the lists.
void PropertiesLogic::applyUnitsAndTimes()
{
    CoreState& co = core();
    RefreshUnitColumns({f_.cboUnits.index, f_.cboTimeUnits.index, f_.cboVolUnits.index, f_.cboTotalUnits.index});
    RefreshStoredUnitColumns();
    QString why;
    if (!RefreshOpenFormsUnits(&why))
        saveError(10, 0, why);
    co.gbyCycleTime = uint8_t(std::max(0, f_.cboCycleTime.index));
    UpdatePollInterval();
    SetReplyTimeoutChoice(uint8_t(std::max(0, f_.cboResponseTime.index)));
}

}  // namespace vz
