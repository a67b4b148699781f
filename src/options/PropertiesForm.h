#pragma once

// The Options dialog's controls as data: what each shows, whether it is visible and enabled.
// The logic (PropertiesLogic) changes this state; the window shows it and hands the user's
// entries back. Names are the controls' names.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <cstdint>

namespace vz {

struct FormLabel {
    QString caption;
    bool visible = true;
};

struct FormText {
    QString text;
    bool visible = true;
    bool enabled = true;
};

struct FormList {
    QStringList items;
    int index = -1;
    bool visible = true;
    bool enabled = true;

    QString text() const { return items.value(index); }
};

struct FormCheck {
    bool checked = false;
    bool visible = true;
    bool enabled = true;
};

// A list of records (client, site, device): rows of cells; the value is column 0 of the
// selected row, the closed list shows column 1.
struct FormRecordList {
    QList<QVariantList> rows;
    int columns = 0;
    int index = -1;

    QVariant cell(int column) const { return index >= 0 && index < rows.size() ? rows[index].value(column) : QVariant(); }
    QVariant value() const { return cell(0); }
};

// An entry of the port list: the port's system name and its number (its place in the list of
// the machine's ports, from 1; 0 for the link server's two dial entries).
struct PortEntry {
    QString name;
    int number = 0;

    friend bool operator==(const PortEntry&, const PortEntry&) = default;
};

struct PropertiesForm {
    QString Tag; // "Loading" while the dialog loads

    // "Comms Settings"
    int frameWidthTw = 6165;
    int helpContext = 0;
    FormList cboCommType;
    bool cboCommTypeLocked = false; // while the ports are scanned: shown, but no type can be picked
    FormList cboPort;          // items: the names of ports
    QList<PortEntry> ports;    // the entries behind cboPort.items
    FormText cboRemotePort;
    FormList cboCycleTime;
    FormList cboResponseTime;
    FormList cboSpeed;
    FormLabel labHost{QStringLiteral("Host IP:"), false};
    FormText txtHostIP;
    FormLabel lblModelPw{QStringLiteral("Password:"), false};
    FormText txtModemPw;
    bool modemPwMasked = false;
    FormLabel lblDialNo{QStringLiteral("DialNo:"), false};
    FormText txtDialNumber;
    FormLabel lblServer{QStringLiteral("Socket:"), false};
    FormList cboServer;
    FormLabel lblConTimeOut{QStringLiteral("ConTime(s):"), false};
    FormText txtConTimeOut{QStringLiteral("60")};
    FormText txtConPeriod{QStringLiteral("0.5")};

    // "Modem"
    bool fraModemVisible = false;
    FormText txtModelSetupTime;
    FormCheck chkConnect;
    QString cmdModemIniCaption = QStringLiteral("Initialise");
    bool cmdModemIniVisible = false;
    bool cmdModemIniEnabled = true;
    FormText txtModemCmd;
    // "Dialup Settings" (never shown)
    FormList cboDialupFreq;
    FormList cboDialupDuration;

    // "Display Settings", "Display Settings for Strevix"
    FormList cboUnits;
    FormCheck chkVer2;
    FormList cboTotalUnits;
    FormList cboVolUnits;
    FormList cboTimeUnits;

    // "Access Level"
    FormText txtPassword;
    FormList cboAccessPriority;
    FormCheck chkInfoPath{false, false};

    // Client, site and device ID
    std::array<FormRecordList, 3> dbcboSiteinfo;
    bool cmdDeviceIDEnabled = true;

    FormCheck chkIsPaused;
    QString NetworkTankText = QStringLiteral("Network Tank View Disabled!");
    uint32_t NetworkTankColour = 0x000000FF;
    FormLabel comRangeLabel{QStringLiteral("Coms Range:"), false};
    FormText comsRangeTxtbox{QStringLiteral("16"), false};

    bool cmdOK2Enabled = true;
    QString txtMsg;
};

}  // namespace vz
