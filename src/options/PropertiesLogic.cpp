#include "options/PropertiesLogic.h"

#include "core/ConnectionString.h"
#include "core/CoreState.h"
#include "core/EntryFilters.h"
#include "core/FormRegistry.h"
#include "core/Names.h"
#include "core/Neighbours.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "core/UnitTables.h"
#include "db/ReferenceData.h"
#include "link/ConnectionManager.h"
#include "options/SiteRecordEditor.h"
#include "params/ParamState.h"
#include "params/ParameterScreen.h"
#include "params/UnitConversion.h"
#include "platform/CommPort.h"
#include "platform/NetSocket.h"
#include "platform/Prompts.h"
#include "platform/SerialPortList.h"
#include "platform/SettingsStore.h"
#include "platform/Waiter.h"
#include "shell/AccessPasswords.h"
#include "shell/Editions.h"
#include "shell/MainControls.h"
#include "shell/MainSettings.h"
#include "shell/MainShell.h"
#include "shell/UnitRefresh.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace vz {

namespace {

// The names of the level list: the edition's own, then, up to a level in force beyond them (one
// that the system-wide access table gives), the names those levels have in the maker's edition,
// so that every level shows its name.
QStringList AccessLevelNamesFor(int level)
{
    QStringList names = currentEdition().accessLevelNames;
    const QStringList all = editionSpec(0).accessLevelNames;
    while (names.size() <= level && names.size() < all.size())
        names << all.at(names.size());
    return names;
}

const QString kCrLf = QStringLiteral("\r\n");
const QString kModule = QStringLiteral("Properties");
const QString kMenuOptions = QStringLiteral("mnuViewOptions");
constexpr int kInfoWindow = 10;
constexpr uint32_t kRed = 0x000000FF;
constexpr uint32_t kGreen = 0x0000C000;
constexpr int kModemIniCount = 16; // init strings of ports 1 to 16
constexpr int kErrSettingsNotSaved = 75; // path/file access error

bool isEmptyCell(const QVariant& v)
{
    return v.isNull() || v.toString().isEmpty();
}

// A switch between a direct line and a HART module keeps the serial port: no new connection.
bool sameLine(int a, int b)
{
    return (a == kComms && b == kHart) || (a == kHart && b == kComms);
}

// Whole number of a cell, text or number; 0 when it holds none.
int32_t wholeOf(const QVariant& v)
{
    return FieldWhole(v.toString());
}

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

// Sends out on an open port and collects the reply until complete() holds or waitMs has
// passed; nothing when the port refuses the output.
std::optional<QByteArray> exchangeOnPort(CommPort& port, const QByteArray& out, int waitMs,
                                         const std::function<bool(const QByteArray&)>& complete)
{
    if (!port.output(out))
        return std::nullopt;
    QByteArray reply;
    waitUntil(waitMs,
              [&] {
                  reply += port.input();
                  return complete(reply);
              },
              {WakeOn(&port, &CommPort::dataArrived)});
    reply += port.input();
    return reply;
}

}  // namespace

PropertiesLogic::PropertiesLogic(MainShell& main)
    : main_(main)
{
}

PropertiesLogic::~PropertiesLogic() = default;

void PropertiesLogic::notify()
{
    if (changed)
        changed();
}

void PropertiesLogic::status(const QString& text)
{
    SetStatusPanel(text);
}

// ---- Load

void PropertiesLogic::Form_Load()
{
    ShellState& sh = shell();
    // 1, 2.
    f_.Tag = QStringLiteral("Loading");
    sh.ActiveFrmNo = 255;
    status(QStringLiteral("Loading Form Properties"));
    PrintToProgramLog(QStringLiteral("Loading Form Properties"));
    // 3. The menu item stays off while the dialog loads.
    main_.view().controls().setMenuEnabled(kMenuOptions, false);
    // 5. The client list, which fills the sites and device IDs in turn.
    {
        const int row = main_.dbcboSiteInfoRefresh(ClientList, 3, sh.glClientID);
        fillRecordList(0, 3, row);
    }
    // 6, 7.
    if (!sh.gsTankDBPath.isEmpty()) {
        f_.NetworkTankText = QStringLiteral("Network Tank View Enabled!");
        f_.NetworkTankColour = kGreen;
    }
    if (sh.giComRange > 0) {
        f_.comsRangeTxtbox.text = QString::number(sh.giComRange);
        comsRangeTxtbox_Change();
    }
    // 8.
    status(QStringLiteral("Getting Property Settings"));
    LoadPropertySettings();
    // 9. The password box starts empty: what the settings hold is a credential, never shown.
    f_.txtPassword.text.clear();
    // 10.
    f_.Tag.clear();
    status(QString());
    main_.view().controls().setMenuEnabled(kMenuOptions, true);
    // 11 to 14.
    f_.chkConnect.checked = sh.gbIniB4Connect;
    chkConnect_Click();
    f_.txtMsg = QStringLiteral("Form Properties defines settings for communication.");
    lOpenDeviceID = sh.glDeviceID;
    byOpenCommType = sh.gbyCommType;
    atOpen_ = sh;
    f_.chkInfoPath.checked = sh.giInfoFilePath != 0;
    f_.chkIsPaused.checked = sh.giCheckIsPaused != 0;
    f_.chkInfoPath.visible = sh.gbyAccessPriority == 6;
    // 15.
    PrintToProgramLog(QStringLiteral("form Properties loaded."));
    loaded_ = true;
    notify();
}

void PropertiesLogic::LoadPropertySettings()
{
    ShellState& sh = shell();
    const CoreState& co = core();
    const auto select = [](FormList& list, int index) { list.index = index >= 0 && index < list.items.size() ? index : -1; };

    f_.chkVer2.checked = sh.gbyVer2Mode != 0;
    f_.cboSpeed.items = GetBaudRateList();
    f_.cboUnits.items = UnitEntries();
    f_.cboDialupFreq.items = DialupFreqEntries();
    select(f_.cboDialupFreq, sh.gbyDialupFreq);
    f_.cboDialupDuration.items = DialupDurationEntries();
    select(f_.cboDialupDuration, sh.gbyDialupDuration);
    f_.cboUnits.index = params().gdDistFactor > 1 ? 1 : 0;
    f_.cboCycleTime.items = CycleTimeEntries();
    select(f_.cboCycleTime, co.gbyCycleTime);
    f_.cboResponseTime.items = ResponseTimeEntries();
    select(f_.cboResponseTime, co.gbyResponseTime);
    // The link server's wait shows the value in force (its box is stored whatever the type).
    f_.txtConTimeOut.text = QString::number(sh.glTCPServerTimeout);
    f_.cboCommType.items = CommTypeNames();
    setCommType(sh.gbyCommType < kCommTypeCount ? sh.gbyCommType : 0);
    f_.cboRemotePort.text = sh.gsRemotePortNumber;
    select(f_.cboSpeed, int(f_.cboSpeed.items.indexOf(SpeedOfSettings(main_.MSComm1().settings()))));
    f_.cboAccessPriority.items = AccessLevelNamesFor(sh.gbyAccessPriority);
    select(f_.cboAccessPriority, sh.gbyAccessPriority);
    f_.txtModelSetupTime.text = FormatGeneral(sh.glModemSetupTime / 1000.0);
    f_.cboTotalUnits.items = TotalUnitEntries();
    f_.cboVolUnits.items = VolumeUnitEntries();
    f_.cboTimeUnits.items = TimeUnitEntries();
    f_.cboTotalUnits.index = f_.cboVolUnits.index = f_.cboTimeUnits.index = 0;
    for (auto [list, index] : {std::pair{&f_.cboTotalUnits, int(GetTotalUnitIndex())},
                               std::pair{&f_.cboTimeUnits, int(GetTimeUnitIndex())},
                               std::pair{&f_.cboVolUnits, int(GetVolumeUnitIndex())}}) {
        if (index >= 0 && index < list->items.size())
            list->index = index;
    }
}

// ---- Connection types

void PropertiesLogic::setCommType(int index)
{
    if (f_.cboCommType.index == index)
        return;
    f_.cboCommType.index = index;
    cboCommType_Click();
}

void PropertiesLogic::chooseCommType(int index)
{
    // No other type while the ports are scanned, nor once the dial-up guard locked the list.
    if (f_.cboCommTypeLocked || !f_.cboCommType.enabled)
        return;
    setCommType(index);
}

void PropertiesLogic::cboCommType_Click()
{
    ShellState& sh = shell();
    const int type = f_.cboCommType.index;
    // The type list's own help names the type chosen, so it follows the choice while it shows.
    if (helpShown_ == OptionsField::cboCommType)
        if (const std::optional<QString> text = FocusHelp(OptionsField::cboCommType, type, sh.gbyCommType))
            f_.txtMsg = *text;
    // The reset.
    f_.fraModemVisible = false;
    f_.cboSpeed.enabled = !locked_;
    f_.labHost.caption = QStringLiteral("Host IP:");
    f_.lblDialNo.visible = f_.lblModelPw.visible = f_.lblServer.visible = f_.lblConTimeOut.visible = false;
    f_.txtDialNumber.visible = f_.txtModemPw.visible = f_.cboServer.visible = f_.txtConTimeOut.visible = false;
    f_.cboRemotePort.visible = false;
    f_.frameWidthTw = 6165;
    f_.modemPwMasked = false;
    const std::optional<CommTypeLayout> layout = LayoutFor(type);
    if (!layout) {
        notify();
        return;
    }
    // After the Load every layout follows a choice: the user's, or a site's.
    const bool chosen = loaded_;
    if (chosen)
        portChosen_ = true;

    f_.labHost.visible = f_.txtHostIP.visible = layout->hostShown;
    if (layout->hostShown)
        f_.labHost.caption = layout->hostCaption;
    switch (layout->host) {
    case HostSource::PhoneNo:
        f_.txtHostIP.text = sh.gsPhoneNo.trimmed();
        break;
    case HostSource::HostName:
        f_.txtHostIP.text = sh.gsHostName.trimmed();
        break;
    case HostSource::ModemNo:
        f_.txtHostIP.text = sh.gsModemNo;
        break;
    case HostSource::None:
        break;
    }
    f_.cboPort.visible = layout->portList;
    f_.cboRemotePort.visible = !layout->portList;
    if (!layout->passwordCaption.isEmpty()) {
        f_.lblModelPw.caption = layout->passwordCaption;
        f_.lblModelPw.visible = f_.txtModemPw.visible = true;
        f_.txtModemPw.text = type == kModem ? QString::number(sh.giNoOfReDial) : sh.gsModemPW;
        f_.modemPwMasked = layout->maskPassword;
    }
    if (!layout->dialCaption.isEmpty()) {
        f_.lblDialNo.caption = layout->dialCaption;
        f_.lblDialNo.visible = f_.txtDialNumber.visible = true;
        f_.txtDialNumber.text = type == kModem ? FormatGeneral(sh.gdModemConPeriod) : sh.gsDialNumber;
    }
    if (layout->linkServerFields) {
        f_.frameWidthTw = layout->frameWidthTw;
        f_.txtConTimeOut.text = QString::number(sh.glTCPServerTimeout);
        f_.txtConPeriod.text = FormatGeneral(sh.gdGPRSConPeriod);
        f_.cboServer.items.clear();
        for (const ServerSocket& s : kServerSockets)
            f_.cboServer.items << QString::fromLatin1(s.number);
        f_.cboServer.index = ServerIndexOfPort(sh.glTCPServerPortNo);
        cboServer_Change();
        f_.lblServer.visible = f_.cboServer.visible = f_.lblConTimeOut.visible = f_.txtConTimeOut.visible = true;
    }
    if (layout->speed1200)
        f_.cboSpeed.index = 0;
    f_.cboSpeed.enabled = layout->speedEnabled && !locked_;
    if (chosen)
        f_.cboResponseTime.index = TimeoutIndexAfterPick(type, f_.cboResponseTime.index, f_.cboSpeed.text());

    // The socket's protocol follows a network type while the socket is closed.
    NetSocket& socket = main_.Winsock1();
    if (socket.state() == NetSocket::Closed) {
        if (type == kNetworkTcp || type == kLinkServer)
            socket.setProtocol(NetSocket::Tcp);
        else if (type == kNetworkUdp)
            socket.setProtocol(NetSocket::Udp);
    }

    if (layout->scan) {
        f_.cboCommTypeLocked = true;
        notify();
        ScanCommPorts();
        f_.cboCommTypeLocked = false;
    } else {
        sh.gbyCommType = uint8_t(type);
    }
    if (layout->dialEntries) {
        f_.ports << PortEntry{kDialFromServer, 0} << PortEntry{kDialExternally, 0};
        f_.cboPort.items << kDialFromServer << kDialExternally;
        if (sh.giDialMode4VellLink == 1)
            f_.cboPort.index = int(f_.cboPort.items.size()) - 2;
        else if (sh.giDialMode4VellLink == 2)
            f_.cboPort.index = int(f_.cboPort.items.size()) - 1;
    }
    if (layout->modemFrame) {
        f_.fraModemVisible = true;
        if (const PortEntry* port = selectedPort(); port && port->number >= 1 && port->number <= kModemIniCount)
            f_.txtModemCmd.text = sh.gsModemIni[size_t(port->number - 1)];
    }
    f_.helpContext = layout->helpContext;
    notify();
}

// ---- Port scan

void PropertiesLogic::ScanCommPorts()
{
    ShellState& sh = shell();
    CommPort& port = main_.MSComm1();
    const int type = f_.cboCommType.index;
    const QString storedName = SerialPortName(sh.giCommPort, sh.gsCommPortName);
    ++busy_;
    const auto done = [this] { --busy_; };

    // 1. A dial-up connection holds the port: nothing may change it.
    if (sh.gbyCommType == kModem && port.isOpen()) {
        Prompts::instance().message(QStringLiteral("Modem port is open. Communication settings is locked to prevent loss "
                                                   "of data."),
                                    Prompts::OKOnly, Prompts::Critical, QStringLiteral("Comm Port Error"));
        f_.ports << PortEntry{storedName, sh.giCommPort};
        f_.cboPort.items << storedName;
        f_.cboPort.index = 0;
        locked_ = true;
        f_.cboPort.enabled = f_.cboCommType.enabled = f_.cboSpeed.enabled = false;
        f_.cmdModemIniEnabled = f_.chkConnect.enabled = false;
        done();
        return;
    }
    // 2, 3.
    sh.gbyCommType = uint8_t(type);
    f_.ports.clear();
    f_.cboPort.items.clear();
    f_.cboPort.index = -1;
    const NetSocket::State socketState = main_.Winsock1().state();
    if (type == kLinkServer && socketState != NetSocket::Closed && socketState != NetSocket::Error) {
        f_.ports << PortEntry{storedName, sh.giCommPort};
        f_.cboPort.items << storedName;
        f_.cboPort.index = 0;
        done();
        return;
    }
    // 4. A direct line's port: a live connection keeps it; otherwise it is closed for the scan
    //    and opened again by its name afterwards.
    const bool direct = type == kComms || type == kHart;
    bool liveLine = false;
    QString reopen;
    if (direct && port.isOpen()) {
        if (sh.connected) {
            liveLine = true;
        } else {
            reopen = port.portName();
            port.close();
        }
    }
    // 5, 6.
    f_.cmdOK2Enabled = false;
    int range = ComsRangeValue(f_.comsRangeTxtbox.text).value_or(0);
    if (range < 1) {
        f_.comsRangeTxtbox.text = QStringLiteral("16");
        comsRangeTxtbox_Change();
        range = ComsRangeValue(f_.comsRangeTxtbox.text).value_or(16);
    }
    notify();

    // 8. Each port answers "AT" or not: a modem answers "OK".
    const QStringList candidates = SerialPortList::available(sh.gsCommPortName);
    int pos = 0;
    for (int i = 1; i <= range && i <= candidates.size(); ++i) {
        const QString& name = candidates[i - 1];
        status(QStringLiteral("Checking for Comm Port ") + name);
        bool listed = false;
        if (liveLine && SerialPortList::sameName(name, port.portName())) {
            listed = true; // the instrument's own line, not probed
        } else {
            CommPort probe;
            probe.setPortName(name);
            probe.setSettings(port.settings());
            if (probe.open()) {
                const std::optional<QByteArray> reply =
                    exchangeOnPort(probe, QByteArrayLiteral("AT\r\n"), kProbeWaitMs,
                                   [](const QByteArray& r) { return r.contains("OK"); });
                const bool modem = reply && reply->contains("OK");
                listed = direct ? !modem : modem;
                probe.close();
            }
        }
        if (listed) {
            f_.ports << PortEntry{name, i};
            f_.cboPort.items << name;
        }
        if (SerialPortList::sameName(name, storedName))
            pos = int(f_.ports.size());
    }

    // 10, 11.
    if (f_.ports.isEmpty()) {
        const QStringList fallback = SerialPortList::fallback();
        for (int i = 0; i < fallback.size(); ++i)
            f_.ports << PortEntry{fallback[i], i + 1};
        f_.cboPort.items = fallback;
        f_.cboPort.index = 0;
        notify();
        QString text;
        if (type == kComms)
            text = QStringLiteral("Unable to find any Valid Comm Ports. Please select the correct Comm Port form the "
                                  "port List 1 to 16");
        else if (!(type == kLinkServer && sh.giDialMode4VellLink != 0))
            text = QStringLiteral("Unable to find the Modem, Please select the correct Comm Port form the port List 1 "
                                  "to 16");
        if (!text.isEmpty())
            Prompts::instance().message(text, Prompts::OKOnly, Prompts::Critical, QStringLiteral("Comm Port Error"));
    } else {
        f_.cboPort.index = pos > 0 ? pos - 1 : 0;
    }
    // 12.
    if (!reopen.isEmpty()) {
        port.setPortName(reopen);
        port.open();
    }
    // 13.
    f_.cmdOK2Enabled = true;
    f_.chkConnect.enabled = !locked_;
    f_.cmdModemIniEnabled = !locked_;
    status(QString());
    done();
}

const PortEntry* PropertiesLogic::selectedPort() const
{
    const int i = f_.cboPort.index;
    if (i < 0 || i >= f_.ports.size() || f_.ports[i].number <= 0)
        return nullptr;
    return &f_.ports[i];
}

void PropertiesLogic::cboPort_Click()
{
    portChosen_ = true;
}

// ---- Modem initialisation

void PropertiesLogic::cmdModemIni_Click()
{
    ++busy_;
    f_.cmdModemIniEnabled = false;
    f_.cmdModemIniCaption = QStringLiteral("Initialising...");
    status(QStringLiteral("Initialising Modem..."));
    notify();

    // The selected port; one the main window holds open is used as it is and left open.
    CommPort& mainPort = main_.MSComm1();
    CommPort own;
    CommPort* port = nullptr;
    if (const PortEntry* entry = selectedPort()) {
        if (mainPort.isOpen() && SerialPortList::sameName(mainPort.portName(), entry->name)) {
            port = &mainPort;
        } else {
            own.setPortName(entry->name);
            own.setSettings(mainPort.settings());
            if (own.open())
                port = &own;
        }
    }
    const std::optional<QByteArray> reply = port
        ? exchangeOnPort(*port, f_.txtModemCmd.text.trimmed().toLatin1() + "\r\n", kInitReplyWaitMs,
                         [](const QByteArray& r) { return r.contains("OK") || r.contains("ERROR"); })
        : std::nullopt;
    if (!reply) {
        status(QStringLiteral("Initialise Modem Failed."));
    } else {
        QString result = QStringLiteral("OK");
        if (!reply->contains("OK")) {
            const QString text = reply->isEmpty() ? QStringLiteral("No Response") : QString::fromLatin1(*reply);
            Prompts::instance().message(text, Prompts::OKOnly, Prompts::NoIcon, QStringLiteral("Response Error"));
            result = QStringLiteral("ERROR");
        }
        status(QStringLiteral("Response to initialisation: ") + result);
    }
    own.close();
    f_.cmdModemIniCaption = QStringLiteral("Initialise");
    f_.cmdModemIniEnabled = !locked_;
    --busy_;
    notify();
}

void PropertiesLogic::txtModemCmd_Validate()
{
    if (const PortEntry* port = selectedPort(); port && port->number >= 1 && port->number <= kModemIniCount)
        shell().gsModemIni[size_t(port->number - 1)] = f_.txtModemCmd.text.trimmed();
}

// ---- Clients, sites, device IDs

void PropertiesLogic::clearRecordList(int index)
{
    FormRecordList& list = f_.dbcboSiteinfo[size_t(index)];
    list.rows.clear();
    list.index = -1;
}

void PropertiesLogic::selectRecord(int index, int row)
{
    FormRecordList& list = f_.dbcboSiteinfo[size_t(index)];
    const QVariant before = list.value();
    list.index = row >= 0 && row < list.rows.size() ? row : -1;
    if (list.index < 0 || list.value() != before || before.isNull())
        dbcboSiteinfo_Change(index);
}

void PropertiesLogic::fillRecordList(int index, int columns, int row)
{
    const ShellState& sh = shell();
    FormRecordList& list = f_.dbcboSiteinfo[size_t(index)];
    const QVariant before = list.value();
    list.columns = columns;
    list.rows = sh.gvListRows;
    list.index = -1;
    if (sh.gvListRows.isEmpty() || isEmptyCell(sh.gvListRows[0].value(0)))
        return;
    list.index = row >= 0 && row < list.rows.size() ? row : 0;
    if (before.isNull() || list.value() != before)
        dbcboSiteinfo_Change(index);
}

void PropertiesLogic::chooseRecord(int index, int row)
{
    if (index < 0 || index > 2)
        return;
    FormRecordList& list = f_.dbcboSiteinfo[size_t(index)];
    if (row == list.index)
        return;
    list.index = row >= 0 && row < list.rows.size() ? row : -1;
    dbcboSiteinfo_Change(index);
}

void PropertiesLogic::dbcboSiteinfo_Change(int index)
{
    ShellState& sh = shell();
    PrintToProgramLog(QStringLiteral("dbcboSiteinfo_Change, Index = %1").arg(index));
    FormRecordList& list = f_.dbcboSiteinfo[size_t(index)];
    if (list.index < 0) {
        notify();
        return;
    }
    switch (index) {
    case 0: {
        if (isEmptyCell(list.value()))
            break;
        sh.glClientID = wholeOf(list.value());
        clearRecordList(1);
        clearRecordList(2);
        const int row = main_.dbcboSiteInfoRefresh(SiteList, 6, sh.glSiteID == 0 ? 1 : sh.glSiteID);
        fillRecordList(1, 6, row);
        break;
    }
    case 1: {
        if (isEmptyCell(list.value())) {
            f_.dbcboSiteinfo[2].index = -1;
            f_.txtHostIP.text.clear();
            break;
        }
        sh.glSiteID = wholeOf(list.value());
        clearRecordList(2);
        const int row = main_.dbcboSiteInfoRefresh(DeviceList, 3, sh.glDeviceID == 0 ? 1 : sh.glDeviceID);
        if (f_.Tag == QLatin1String("Loading") && main_.deviceInUseIndex() < 0) {
            // The connected unit is not listed (given a new address on the Info screen): the
            // list shows no row, so that opening the dialog does not put another device in use.
            FormRecordList& devices = f_.dbcboSiteinfo[2];
            devices.columns = 3;
            devices.rows = sh.gvListRows;
            devices.index = -1;
        } else {
            fillRecordList(2, 3, row);
        }
        if (f_.Tag == QLatin1String("Loading"))
            break;
        // A site chosen after the Load brings its modem details, and may bring a connection type.
        const auto cellText = [&](int c) { return list.cell(c).isNull() ? QString() : list.cell(c).toString().trimmed(); };
        const QString modemNo = cellText(2);
        const QString modemPw = cellText(3);
        const QString dialNo = cellText(4);
        sh.gsPhoneNo = PadOrCut(dialNo, 36);
        sh.gsDialNumber = dialNo;
        sh.gsModemNo = modemNo;
        sh.gsModemPW = modemPw;
        if (!dialNo.isEmpty()) {
            const int type = f_.cboCommType.index;
            if (type != kModem && type != kLinkServer)
                setCommType(modemNo.isEmpty() ? kModem : kLinkServer);
            if (f_.cboCommType.index == kModem) {
                f_.txtHostIP.text = dialNo;
                sh.gsPhoneNo = PadOrCut(dialNo, 36);
            } else if (f_.cboCommType.index == kLinkServer) {
                f_.txtHostIP.text = modemNo;
                f_.txtModemPw.text = modemPw;
                f_.txtDialNumber.text = dialNo;
                sh.gsDialNumber = f_.txtDialNumber.text;
                sh.gsModemNo = f_.txtHostIP.text;
                sh.gsModemPW = f_.txtModemPw.text;
            }
        } else {
            f_.txtHostIP.text.clear();
            setCommType(kComms);
        }
        break;
    }
    case 2: {
        if (isEmptyCell(list.value()))
            break;
        const QString tag = list.cell(1).toString();
        sh.glDeviceID = tag == QLatin1String(kLinkModemTag) ? 1 : wholeOf(tag);
        main_.selectDeviceIndex(list.index);
        sh.gbyLastTagIndex = main_.view().deviceIdList().count() - 1;
        f_.cmdDeviceIDEnabled = true;
        break;
    }
    default:
        break;
    }
    notify();
}

void PropertiesLogic::OpenRecordEditor(int iTable)
{
    ShellState& sh = shell();
    const int32_t value = wholeOf(f_.dbcboSiteinfo[size_t(iTable)].value());
    const std::optional<int32_t> saved = SiteRecordEditor::instance().showSiteInfo(iTable, value > 0 ? value : 1, false);
    // The editor may have changed the list: it is read again, on the record saved last, or on
    // the one chosen before when nothing was saved.
    struct Refresh {
        int columns;
        int32_t id;
    };
    const Refresh r = iTable == 0 ? Refresh{3, sh.glClientID} : iTable == 1 ? Refresh{5, sh.glSiteID} : Refresh{3, sh.glDeviceID};
    const int row = main_.dbcboSiteInfoRefresh(uint8_t(iTable), uint8_t(r.columns), saved.value_or(r.id));
    if (iTable == SiteRecordEditor::DeviceIds && !saved && sh.connected && main_.deviceInUseIndex() < 0) {
        // The connected unit was given an address no record lists ("Write ID"): as at opening,
        // the list shows no row, so that no other device is put in use.
        FormRecordList& devices = f_.dbcboSiteinfo[2];
        devices.columns = r.columns;
        devices.rows = sh.gvListRows;
        devices.index = -1;
    } else {
        fillRecordList(iTable, r.columns, row);
    }
    notify();
}

void PropertiesLogic::cmdClient_Click()
{
    OpenRecordEditor(SiteRecordEditor::Clients);
}

void PropertiesLogic::cmdSite_Click()
{
    OpenRecordEditor(SiteRecordEditor::Sites);
}

void PropertiesLogic::cmdDeviceID_Click()
{
    OpenRecordEditor(SiteRecordEditor::DeviceIds);
}

// ---- Check boxes, socket, tank view, Coms Range

void PropertiesLogic::chkInfoPath_Click()
{
    ShellState& sh = shell();
    if (f_.chkInfoPath.checked) {
        sh.giInfoFilePath = 1;
        sh.gsInfoDir = main_.settings()
                           .get(QStringLiteral("Properties"), QString::fromLatin1(kSharedInfoDirKey))
                           .trimmed()
                           .replace(QLatin1Char('\\'), QLatin1Char('/'));
    } else {
        sh.giInfoFilePath = 0;
        sh.gsInfoDir = main_.folders().info;
    }
    PrintToProgramLog(QStringLiteral("chkInfoPath_Click : InfoPath is : ") + sh.gsInfoDir);
}

void PropertiesLogic::chkInfoPath_Validate()
{
    ShellState& sh = shell();
    PrintToProgramLog(QStringLiteral("chkInfoPath_Validate : InfoPath is : ") + GetConnectionString(QStringLiteral("Info")));
    GetASiteInfo(sh.glSiteID);
    const int index = main_.dbcboSiteInfoRefresh(DeviceList, 4, sh.glDeviceID);
    main_.selectDeviceIndex(index);
    main_.view().setDeviceIdTag(QString::number(index));
    sh.gbyLastTagIndex = main_.view().deviceIdList().count() - 1;
    clearRecordList(0);
    const int row = main_.dbcboSiteInfoRefresh(ClientList, 3, sh.glClientID);
    fillRecordList(0, 3, row);
    notify();
}

void PropertiesLogic::chkIsPaused_Click()
{
    shell().giCheckIsPaused = f_.chkIsPaused.checked ? 1 : 0;
}

void PropertiesLogic::chkVer2_Click()
{
    shell().gbyVer2Mode = f_.chkVer2.checked ? 1 : 0;
}

void PropertiesLogic::chkConnect_Click()
{
    shell().gbIniB4Connect = f_.chkConnect.checked;
    f_.cmdModemIniVisible = f_.txtModemCmd.visible = f_.chkConnect.checked;
    notify();
}

void PropertiesLogic::cboServer_Change()
{
    ShellState& sh = shell();
    sh.glTCPServerPortNo = ServerPortOfIndex(f_.cboServer.index);
    main_.view().showServerBoxes(sh.glTCPServerPortNo, sh.glTCPServerTimeout);
}

void PropertiesLogic::NetworkTankViewBtn_Click()
{
    ShellState& sh = shell();
    if (!sh.gsTankDBPath.isEmpty()) {
        f_.NetworkTankText = QStringLiteral("Network Tank View Disabled!");
        f_.NetworkTankColour = kRed;
        sh.gsTankDBPath.clear();
    } else {
        const QString path = Prompts::instance().openFile(QStringLiteral("Open Network Database File"),
                                                          QStringLiteral("DB Files (*.MDB)|*.mdb|All Files (*.*)|*.*"));
        if (!path.isEmpty()) {
            sh.gsTankDBPath = path;
            f_.NetworkTankText = QStringLiteral("Network Tank View Enabled!");
            f_.NetworkTankColour = kGreen;
        }
    }
    notify();
}

void PropertiesLogic::Label1_DblClick()
{
    f_.comRangeLabel.visible = f_.comsRangeTxtbox.visible = true;
    if (shell().gbyCommType == kModem)
        f_.fraModemVisible = false;
    notify();
}

void PropertiesLogic::comsRangeTxtbox_Change()
{
    if (!ComsRangeValue(f_.comsRangeTxtbox.text)) {
        if (f_.Tag != QLatin1String("Loading"))
            Prompts::instance().message(QStringLiteral("Please enter a number betweem 1 and 16"));
        f_.comsRangeTxtbox.text = QStringLiteral("16");
    }
    shell().giComRange = int16_t(ComsRangeValue(f_.comsRangeTxtbox.text).value_or(16));
    notify();
}

void PropertiesLogic::comsRangeTxtbox_Validate()
{
    if (shell().gbyCommType == kModem)
        f_.fraModemVisible = true;
    else
        f_.comRangeLabel.visible = f_.comsRangeTxtbox.visible = false;
    notify();
}

// ---- Help texts, key filters, field checks

void PropertiesLogic::gotFocus(OptionsField field)
{
    if (field == OptionsField::txtHostIP)
        f_.txtHostIP.text = f_.txtHostIP.text.trimmed();
    if (const std::optional<QString> text = FocusHelp(field, f_.cboCommType.index, shell().gbyCommType)) {
        f_.txtMsg = *text;
        helpShown_ = field;
    }
    notify();
}

void PropertiesLogic::siteListGotFocus(int index)
{
    f_.txtMsg = SiteListHelp(index);
    helpShown_.reset();
    notify();
}

int16_t PropertiesLogic::keyPress(KeyField field, int16_t key)
{
    switch (field) {
    case KeyField::cboRemotePort:
    case KeyField::comsRangeTxtbox:
        VellKeyPress(key, true);
        return key;
    case KeyField::txtConPeriod:
    case KeyField::txtConTimeOut:
    case KeyField::txtModemPw:
    case KeyField::txtModelSetupTime:
        NumberKeyPress(key);
        return key;
    case KeyField::txtDialNumber:
        // With a modem the box holds the connection period; else the number dialled.
        if (entryNumberRule(field)) {
            NumberKeyPress(key);
            return key;
        }
        return NumberKeyFilter(key, true);
    case KeyField::txtHostIP:
        return NumberKeyFilter(key, shell().gbyCommType != kLinkServer);
    case KeyField::txtModemCmd:
        return key;
    case KeyField::txtPassword:
    case KeyField::ClientList:
    case KeyField::SiteList:
        VellKeyPress(key, false);
        return key;
    case KeyField::DeviceIdList:
        VellKeyPress(key, true);
        return key;
    }
    return key;
}

std::optional<NumberRule> PropertiesLogic::entryNumberRule(KeyField field) const
{
    switch (field) {
    case KeyField::cboRemotePort:
    case KeyField::comsRangeTxtbox:
    case KeyField::txtConTimeOut:
    case KeyField::txtModemPw:
        return NumberRule::WholeTyped;
    case KeyField::txtConPeriod:
    case KeyField::txtModelSetupTime:
        return NumberRule::Decimal;
    case KeyField::txtDialNumber:
        if (f_.cboCommType.index == kModem)
            return NumberRule::Decimal;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

void PropertiesLogic::txtPassword_Change()
{
    passwordChanged_ = true;
}

void PropertiesLogic::txtPassword_Validate()
{
    // Only a password typed here counts: leaving the empty box keeps the level in force.
    if (!passwordChanged_)
        return;
    ShellState& sh = shell();
    QString credential;
    // The edition's table: built in, or from the system-wide file; never from the user's settings.
    const AccessTableFile table = ReadSystemAccessTable();
    int level = AccessPasswords(sh.gbyEditionCode, table.entries).levelOfPassword(f_.txtPassword.text, &credential);
    if (level < 0) {
        Prompts::instance().message(QStringLiteral("Password is incorrect.") + kCrLf
                                        + QStringLiteral("Access Level Reset to Basic."),
                                    Prompts::OKOnly, Prompts::Critical, QStringLiteral("Invalid Password"));
        f_.txtPassword.text.clear();
        level = 0;
    }
    if (level == 0)
        credential.clear();
    passwordChecked_ = true;
    checkedLevel_ = level;
    checkedCredential_ = credential;
    f_.cboAccessPriority.items = AccessLevelNamesFor(level);
    f_.cboAccessPriority.index = level < f_.cboAccessPriority.items.size() ? level : -1;
    f_.chkInfoPath.visible = level == 6;
    notify();
}

void PropertiesLogic::cboRemotePort_Validate()
{
    // Only what the user changed is judged: the stored port, as the settings hold it ("1502.0"
    // written by an older program), is taken as it is, however often the box is passed.
    if (f_.cboRemotePort.text.trimmed() == shell().gsRemotePortNumber.trimmed())
        return;
    const RemotePortCheck check = CheckRemotePort(f_.cboRemotePort.text);
    if (check.text) {
        f_.cboRemotePort.text = *check.text;
    } else {
        Prompts::instance().message(check.message, Prompts::OKOnly, Prompts::Information, QStringLiteral("Invalid Port"));
        f_.cboRemotePort.text = shell().gsRemotePortNumber;
    }
    notify();
}

void PropertiesLogic::txtConTimeOut_Validate()
{
    ShellState& sh = shell();
    if (const std::optional<QString> message = CheckConnectionTimeout(f_.txtConTimeOut.text)) {
        status(*message);
        f_.txtConTimeOut.text = QString::number(sh.glTCPServerTimeout);
    }
    sh.glTCPServerTimeout = TypedWhole(f_.txtConTimeOut.text).value_or(sh.glTCPServerTimeout);
    main_.view().showServerBoxes(sh.glTCPServerPortNo, sh.glTCPServerTimeout);
    notify();
}

void PropertiesLogic::txtModelSetupTime_Validate()
{
    status(QString());
    const QString stored = QString::number(shell().glModemSetupTime / 1000.0, 'g', 15);
    if (const std::optional<SetupTimeCheck> check = CheckSetupTime(f_.txtModelSetupTime.text, stored)) {
        status(check->message);
        f_.txtModelSetupTime.text = check->text;
    }
    notify();
}

void PropertiesLogic::txtModemPw_Validate()
{
    const ShellState& sh = shell();
    // The box holds the link modem's password, or on "Modem" the number of redials: a whole
    // number either way. Another entry is refused and the stored value comes back; a password
    // out of range too, never clamped (a clamped password is one nobody typed), while a number
    // of redials out of range is brought within it. Only what the user changed is judged: the
    // stored value ("258.0" written by an older program) is taken as it is, however often the
    // box is passed.
    const bool redials = sh.gbyCommType == kModem;
    const QString stored = redials ? QString::number(sh.giNoOfReDial) : sh.gsModemPW;
    const QString typed = f_.txtModemPw.text.trimmed();
    if (typed == stored.trimmed())
        return;
    if (!typed.isEmpty() && !TypedWhole(typed)) {
        status(redials ? QStringLiteral("Number of redials must be a whole number.")
                       : QStringLiteral("Modem password must be >= 0 and <= 65535."));
        f_.txtModemPw.text = stored;
    } else if (const std::optional<QString> bound = CheckModemPassword(typed)) {
        if (redials) {
            f_.txtModemPw.text = *bound;
        } else {
            status(QStringLiteral("Modem password must be >= 0 and <= 65535."));
            f_.txtModemPw.text = stored;
        }
    }
    notify();
}

void PropertiesLogic::txtHostIP_Validate()
{
    if (f_.txtHostIP.text.trimmed() == QLatin1String(kPlaceholderPhoneNo))
        f_.txtHostIP.text.clear();
    notify();
}

void PropertiesLogic::txtHostIP_Change()
{
    if (f_.Tag != QLatin1String("Loading") && shell().gbyCommType == kLinkServer)
        f_.txtDialNumber.text = f_.txtHostIP.text;
    notify();
}

void PropertiesLogic::txtConPeriod_Change()
{
    f_.txtMsg = ConPeriodHelp();
    helpShown_.reset();
    notify();
}

// ---- Unload and the save

void PropertiesLogic::Form_Unload()
{
    ShellState& sh = shell();
    // 1, 2.
    PrintToProgramLog(QStringLiteral("Unloading form Properties..."));
    status(QStringLiteral("Saving settings..."));
    SavePropertySettings();

    // 3. Another connection type while connected: the connection ends along the old path.
    if (sh.connected && sh.gbyCommType != byOpenCommType && !sameLine(byOpenCommType, sh.gbyCommType)) {
        Prompts::instance().message(CloseConnectionText(byOpenCommType, sh.gbyCommType), Prompts::OKOnly,
                                    Prompts::NoIcon, QStringLiteral("Close Connection"));
        const uint8_t newType = sh.gbyCommType;
        sh.gbyCommType = byOpenCommType;
        ConnectionServices::instance().mnuDisConnect_Click();
        sh.gbyCommType = newType;
        WaitMs(kTypeChangeWaitMs);
    }
    // 4. Another device while connected: the open Info screen reads it.
    if (sh.connected && sh.glDeviceID != lOpenDeviceID && sh.gFormOpen[kInfoWindow] != 0) {
        if (auto* info = dynamic_cast<ParameterScreen*>(FormRegistry::instance().form(FormId::Info)))
            info->cmdFunction_Click(0);
    }
    // 5, 6.
    status(QStringLiteral("Unloading form Properties..."));
    sh.ActiveFrmNo = 0;
    status(QString());
    const int32_t model = sh.identity.ModelCode;
    main_.setMainTitle(model >= 0, model);
}

void PropertiesLogic::closeWithoutSaving()
{
    ShellState& sh = shell();
    const ShellState& was = atOpen_;
    PrintToProgramLog(QStringLiteral("Unloading form Properties without saving"));
    if (loaded_) {
        const bool otherDevice = sh.glSiteID != was.glSiteID || sh.glDeviceID != was.glDeviceID
            || sh.giProtocolID != was.giProtocolID || sh.gsInfoDir != was.gsInfoDir;
        sh.gbyCommType = was.gbyCommType;
        sh.glClientID = was.glClientID;
        sh.glSiteID = was.glSiteID;
        sh.glDeviceID = was.glDeviceID;
        sh.giProtocolID = was.giProtocolID;
        sh.gsPhoneNo = was.gsPhoneNo;
        sh.gsDialNumber = was.gsDialNumber;
        sh.gsModemNo = was.gsModemNo;
        sh.gsModemPW = was.gsModemPW;
        sh.gbyVer2Mode = was.gbyVer2Mode;
        sh.gbIniB4Connect = was.gbIniB4Connect;
        sh.gsTankDBPath = was.gsTankDBPath;
        sh.giComRange = was.giComRange;
        sh.gsModemIni = was.gsModemIni;
        sh.giCheckIsPaused = was.giCheckIsPaused;
        sh.giInfoFilePath = was.giInfoFilePath;
        sh.gsInfoDir = was.gsInfoDir;
        sh.glTCPServerPortNo = was.glTCPServerPortNo;
        sh.glTCPServerTimeout = was.glTCPServerTimeout;
        main_.view().showServerBoxes(sh.glTCPServerPortNo, sh.glTCPServerTimeout);
        // The main window's device-ID list holds the devices of the site in use again, showing
        // the device in use.
        if (otherDevice) {
            GetASiteInfo(sh.glSiteID);
            main_.dbcboSiteInfoRefresh(DeviceList, 3, sh.glDeviceID);
        }
    }
    sh.ActiveFrmNo = 0;
    status(QString());
    const int32_t model = sh.identity.ModelCode;
    main_.setMainTitle(model >= 0, model);
}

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
    CoreState& co = core();
    CommPort& port = main_.MSComm1();
    const int type = f_.cboCommType.index;
    const QString previousName = port.portName();
    const bool wasOpen = port.isOpen();
    const PortEntry* chosen = portChosen_ ? selectedPort() : nullptr;

    // Puts the previous port back, open again when it was open, after a failure.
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
    {
        const QString speed = f_.cboSpeed.index >= 0 ? f_.cboSpeed.text() : SpeedOfSettings(port.settings());
        if (!port.setSettings(LineSettings(speed, type)))
            return refuse(2, port);
        WaitMs(100);
    }
    // 3. Client, site and device.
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
    // 4.
    if (chosen) {
        sh.giCommPort = int16_t(chosen->number);
        sh.gsCommPortName = chosen->name;
    }
    // 5. The fields of the type.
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
    // 6. The level and its credential change only when a password was typed and checked.
    if (passwordChecked_) {
        sh.gbyAccessPriority = uint8_t(checkedLevel_);
        sh.gsPassword = checkedCredential_;
        // The main window's controls follow the new level at once, not at its next activation.
        main_.applyAccessLevel();
    }
    sh.gsRemotePortNumber = f_.cboRemotePort.text.trimmed();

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
    if (sh.gbyCommType == kLinkServer) {
        const int count = int(f_.cboPort.items.size());
        const int i = f_.cboPort.index;
        sh.giDialMode4VellLink = int16_t(i == count - 2 ? 1 : i == count - 1 ? 2 : 0);
    }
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

    // 10. Units: the current table, the stored tables, then the open windows.
    RefreshUnitColumns({f_.cboUnits.index, f_.cboTimeUnits.index, f_.cboVolUnits.index, f_.cboTotalUnits.index});
    RefreshStoredUnitColumns();
    QString why;
    if (!RefreshOpenFormsUnits(&why))
        saveError(10, 0, why);
    // 11.
    co.gbyCycleTime = uint8_t(std::max(0, f_.cboCycleTime.index));
    UpdatePollInterval();
    co.gbyResponseTime = uint8_t(std::max(0, f_.cboResponseTime.index));
    UpdateReplyTimeout();
    // 12. The title's speed.
    QString title = main_.msMainTitle;
    const qsizetype at = title.indexOf(QLatin1String("Speed"));
    if (at >= 0)
        title.truncate(at);
    main_.msMainTitle = title + QStringLiteral("Speed ") + port.settings().section(QLatin1Char(','), 0, 0);
    main_.view().setCaption(main_.msMainTitle);
    return true;
}

}  // namespace vz
