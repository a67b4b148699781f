// The Options dialog's connection type and port: the layout of the "Comms Settings" frame for
// the type chosen, the port scan that lists the ports a type can use, and the modem's
// initialisation on the port selected.

#include "options/PropertiesLogic.h"

#include "core/NumberFormat.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "link/ConnectionManager.h"
#include "options/PropertiesLogicParts.h"
#include "platform/ports/CommPort.h"
#include "platform/ports/NetSocket.h"
#include "platform/windows/Prompts.h"
#include "platform/ports/SerialPortList.h"
#include "shell/MainShell.h"

namespace vz {

using namespace properties;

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
    resetCommsFrame();
    const std::optional<CommTypeLayout> layout = LayoutFor(type);
    if (!layout) {
        notify();
        return;
    }
    // After the Load every layout follows a choice: the user's, or a site's.
    const bool chosen = loaded_;
    if (chosen)
        portChosen_ = true;

    showTypeBoxes(*layout, type);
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
    if (layout->dialEntries)
        addDialEntries();
    if (layout->modemFrame) {
        f_.fraModemVisible = true;
        if (const PortEntry* port = selectedPort(); port && port->number >= 1 && port->number <= kModemIniCount)
            f_.txtModemCmd.text = sh.gsModemIni[size_t(port->number - 1)];
    }
    f_.helpContext = layout->helpContext;
    notify();
}

// The "Comms Settings" frame before a type's layout: no modem frame, host caption, dial,
// password, socket or remote-port boxes, the narrow width.
void PropertiesLogic::resetCommsFrame()
{
    f_.fraModemVisible = false;
    f_.cboSpeed.enabled = !locked_;
    f_.labHost.caption = QStringLiteral("Host IP:");
    f_.lblDialNo.visible = f_.lblModelPw.visible = f_.lblServer.visible = f_.lblConTimeOut.visible = false;
    f_.txtDialNumber.visible = f_.txtModemPw.visible = f_.cboServer.visible = f_.txtConTimeOut.visible = false;
    f_.cboRemotePort.visible = false;
    f_.frameWidthTw = 6165;
    f_.modemPwMasked = false;
}

// The boxes a type's layout shows, with the settings in force: the host (number to dial,
// host name or modem number), the port list or the remote port, the password or redials,
// the dial number or period, and the link server's socket, wait and period.
void PropertiesLogic::showTypeBoxes(const CommTypeLayout& layout, int type)
{
    const ShellState& sh = shell();
    f_.labHost.visible = f_.txtHostIP.visible = layout.hostShown;
    if (layout.hostShown)
        f_.labHost.caption = layout.hostCaption;
    switch (layout.host) {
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
    f_.cboPort.visible = layout.portList;
    f_.cboRemotePort.visible = !layout.portList;
    if (!layout.passwordCaption.isEmpty()) {
        f_.lblModelPw.caption = layout.passwordCaption;
        f_.lblModelPw.visible = f_.txtModemPw.visible = true;
        f_.txtModemPw.text = type == kModem ? QString::number(sh.giNoOfReDial) : sh.gsModemPW;
        f_.modemPwMasked = layout.maskPassword;
    }
    if (!layout.dialCaption.isEmpty()) {
        f_.lblDialNo.caption = layout.dialCaption;
        f_.lblDialNo.visible = f_.txtDialNumber.visible = true;
        f_.txtDialNumber.text = type == kModem ? FormatGeneral(sh.gdModemConPeriod) : sh.gsDialNumber;
    }
    if (layout.linkServerFields) {
        f_.frameWidthTw = layout.frameWidthTw;
        f_.txtConTimeOut.text = QString::number(sh.glTCPServerTimeout);
        f_.txtConPeriod.text = FormatGeneral(sh.gdGPRSConPeriod);
        f_.cboServer.items.clear();
        for (const ServerSocket& s : kServerSockets)
            f_.cboServer.items << QString::fromLatin1(s.number);
        // The socket whose port is in use; a port typed in "Server Port No:" that is none of the
        // list's is kept (the list shows no socket), and only a choice in the list sets another.
        f_.cboServer.index = ServerIndexOfPort(sh.glTCPServerPortNo);
        main_.view().showServerBoxes(sh.glTCPServerPortNo, sh.glTCPServerTimeout);
        f_.lblServer.visible = f_.cboServer.visible = f_.lblConTimeOut.visible = f_.txtConTimeOut.visible = true;
    }
}

// The link server's two dial entries after the ports; the stored dial mode selects one.
void PropertiesLogic::addDialEntries()
{
    const ShellState& sh = shell();
    f_.ports << PortEntry{kDialFromServer, 0} << PortEntry{kDialExternally, 0};
    f_.cboPort.items << kDialFromServer << kDialExternally;
    if (sh.giDialMode4VellLink == 1)
        f_.cboPort.index = int(f_.cboPort.items.size()) - 2;
    else if (sh.giDialMode4VellLink == 2)
        f_.cboPort.index = int(f_.cboPort.items.size()) - 1;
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
        lockForDialUp(storedName);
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

    // 8.
    const int pos = probePorts(range, direct, liveLine, storedName);

    // 10, 11.
    if (f_.ports.isEmpty())
        offerFallbackPorts(type);
    else
        f_.cboPort.index = pos > 0 ? pos - 1 : 0;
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

// The dial-up guard: the stored port alone, and the type, port, speed and initialisation locked.
void PropertiesLogic::lockForDialUp(const QString& storedName)
{
    const ShellState& sh = shell();
    Prompts::instance().message(QStringLiteral("Modem port is open. Communication settings is locked to prevent loss "
                                               "of data."),
                                Prompts::OKOnly, Prompts::Critical, QStringLiteral("Comm Port Error"));
    f_.ports << PortEntry{storedName, sh.giCommPort};
    f_.cboPort.items << storedName;
    f_.cboPort.index = 0;
    locked_ = true;
    f_.cboPort.enabled = f_.cboCommType.enabled = f_.cboSpeed.enabled = false;
    f_.cmdModemIniEnabled = f_.chkConnect.enabled = false;
}

// Each of the first `range` ports answers "AT" or not: a modem answers "OK". A direct line
// lists the ports that are no modem, the other types the modems; the port of a live line is
// listed without a probe. Returns the stored port's place in the list from 1, 0 when it is
// not listed.
int PropertiesLogic::probePorts(int range, bool direct, bool liveLine, const QString& storedName)
{
    CommPort& port = main_.MSComm1();
    const QStringList candidates = SerialPortList::available(shell().gsCommPortName);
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
    return pos;
}

// No port answered: the list offers "ttyS0" to "ttyS15", and a box says what was looked for.
void PropertiesLogic::offerFallbackPorts(int type)
{
    const QStringList fallback = SerialPortList::fallback();
    for (int i = 0; i < fallback.size(); ++i)
        f_.ports << PortEntry{fallback[i], i + 1};
    f_.cboPort.items = fallback;
    f_.cboPort.index = 0;
    notify();
    const QString text = NoPortFoundText(type, shell().giDialMode4VellLink);
    if (!text.isEmpty())
        Prompts::instance().message(text, Prompts::OKOnly, Prompts::Critical, QStringLiteral("Comm Port Error"));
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

}  // namespace vz
