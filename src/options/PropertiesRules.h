#pragma once

// The Options dialog's rules as data and plain functions: the option lists, the layout of the
// "Comms Settings" frame per connection type, the reply time-out rule of a type picked, the key
// filters, the checks of the fields when the focus leaves them and the help texts. No widgets,
// no settings, no I/O.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace vz {

// The connection types in the order of the type list.
enum CommTypeIndex : int { kComms = 0, kModem = 1, kNetworkTcp = 2, kNetworkUdp = 3, kHart = 4, kLinkServer = 5 };
inline constexpr int kCommTypeCount = 6;

QStringList CommTypeNames();    // "Comms", "Modem", "NetWork(TCP/IP)", ...
QStringList CycleTimeEntries(); // "0.1 Sec", "0.5 Sec", "1 Sec" .. "60 Sec"
QStringList ResponseTimeEntries(); // "10 mS", "100 mS" .. "4000 mS"
QStringList DialupFreqEntries();   // "10min" .. "600min"
QStringList DialupDurationEntries(); // "10Sec" .. "600Sec"
QStringList UnitEntries();         // "Metres", "Feet"
QStringList TotalUnitEntries();
QStringList VolumeUnitEntries();
QStringList TimeUnitEntries();

// The link-server socket list: the shown number and the server's TCP port.
struct ServerSocket {
    const char* number;
    int32_t port;
};
inline constexpr ServerSocket kServerSockets[] = {{"1", 1000}, {"2", 2000}, {"3", 25}};
// The TCP port of a socket list entry: 1000, 2000, 25; 1000 for any other index.
int32_t ServerPortOfIndex(int index);
// The entry whose port is the given one; -1 when none is (a port typed on the main window).
int ServerIndexOfPort(int32_t port);

// The two entries the link-server layout adds to the port list.
inline const QString kDialFromServer = QStringLiteral("Dial from Server");
inline const QString kDialExternally = QStringLiteral("Dial Externally");

// What the host box of a layout is filled with.
enum class HostSource { None, PhoneNo, HostName, ModemNo };

// The "Comms Settings" frame of one connection type, after the frame's reset.
struct CommTypeLayout {
    bool hostShown = false;
    QString hostCaption = QStringLiteral("Host IP:"); // labHost
    HostSource host = HostSource::None;
    bool portList = true;          // cboPort shown; otherwise the remote-port box
    QString passwordCaption;       // lblModelPw and txtModemPw; empty: hidden
    QString dialCaption;           // lblDialNo and txtDialNumber; empty: hidden
    bool linkServerFields = false; // socket, connection time-out and period
    int frameWidthTw = 6165;
    bool modemFrame = false;       // the "Modem" frame
    bool speedEnabled = true;
    bool speed1200 = false;        // the speed list selects "1200"
    bool scan = false;             // the port scan runs
    bool dialEntries = false;      // "Dial from Server" and "Dial Externally" follow the ports
    bool maskPassword = false;     // the password box shows "*" (the link modem's password)
    int helpContext = 0;

    friend bool operator==(const CommTypeLayout&, const CommTypeLayout&) = default;
};
// The layout of a type 0 to 5; nothing for any other index (the layout ends after the reset).
std::optional<CommTypeLayout> LayoutFor(int commType);

// The reply time-out index after the user picked a type: "Comms" turns a choice above 500 ms
// into 20 ms (then 300 ms at 1200 baud, 100 ms at 4800; a speed that is not a number counts as
// 1200); "Modem" a choice below 500 ms into 3000 ms; "HART Comm" below 500 ms into 1000 ms;
// "VellLink Server" below 600 ms into 600 ms; the network types keep it.
int TimeoutIndexAfterPick(int commType, int index, const QString& speedText);

// The speed part of a serial settings text: "19200,n,8,1" gives "19200" (the text without
// its last six characters, eight when it holds a fractional stop-bit setting).
QString SpeedOfSettings(const QString& settings);
// The serial settings the save gives the port: speed + ",o,8,1" on "HART Comm", ",n,8,1" else.
QString LineSettings(const QString& speed, int commType);

// ---- Key filters. Each takes a key (an ASCII code) and gives what passes: the key itself, or
// 0 when it is swallowed. Enter (13) is swallowed and moves the focus to the next field.

// Backspace and "." pass; "+" when plusAllowed; digits pass.
int16_t NumberKeyFilter(int16_t key, bool plusAllowed);

// ---- Field checks (when the focus leaves a field).

// The remote TCP/UDP port: a whole number 0 to 65535 but not 20000, rewritten with one leading
// blank; otherwise the box's text and nothing for the field.
struct RemotePortCheck {
    std::optional<QString> text; // the field's new text when valid
    QString message;             // the box "Invalid Port" when not
};
RemotePortCheck CheckRemotePort(const QString& text);

// The Coms Range field: a whole number 1 to 16; nothing otherwise.
std::optional<int> ComsRangeValue(const QString& text);

// The modem set-up time in seconds ("," or "." as decimal mark): the field's new text and the
// panel message when it lies outside 0 to 15, or storedText back when it is no number; nothing
// when it is within.
struct SetupTimeCheck {
    QString text;
    QString message;
};
std::optional<SetupTimeCheck> CheckSetupTime(const QString& text, const QString& storedText);

// The modem password box: "65535" above, "0" below the range; nothing within (an entry that is
// no whole number is the caller's to refuse).
std::optional<QString> CheckModemPassword(const QString& text);

// The link-server connection time-out in seconds: the panel message when the text is no whole
// number or not above 0; nothing when it is valid.
std::optional<QString> CheckConnectionTimeout(const QString& text);

// A typed field that must hold a whole number ("4abc", "1.5" and "1,5" hold none): its value,
// or nothing.
std::optional<int32_t> TypedWhole(const QString& text);

// A number a list cell or a stored setting holds: its leading number, 0 for none.
double FieldNumber(const QString& text);
// The same as a whole number, halves to the even neighbour.
int32_t FieldWhole(const QString& text);

// A period in hours as the settings store it: single precision, at most 7 significant digits,
// "." as decimal mark ("0.5").
QString PeriodText(float hours);

// ---- Help texts

// The fields that explain themselves in the message box when they take the focus.
enum class OptionsField {
    cboCommType, cboPort, cboRemotePort, cboCycleTime, cboResponseTime, cboSpeed, cboServer, cboUnits,
    txtHostIP, txtModemPw, txtDialNumber, txtConTimeOut, txtModelSetupTime, txtModemCmd, chkConnect,
    chkIsPaused, NetworkTankViewBtn, txtPassword,
};
// What a field puts into the message box when it takes the focus; nothing leaves the box as it
// is. chosenType is the type list's index, storedType the type in force (gbyCommType); both
// agree once a type has been chosen. An empty text empties the box.
std::optional<QString> FocusHelp(OptionsField field, int chosenType, int storedType);
// The help text of the client (0), site (1) and device-ID (2) lists.
QString SiteListHelp(int index);
// The help text shown on every change of the link-server period box.
QString ConPeriodHelp();
// "Communication Type was :: ..." of the "Close Connection" box.
QString CloseConnectionText(int oldType, int newType);

// ---- Connection type and port

// Whether closing the dialog with another type ends a connection made with the type in force at
// opening: any other type does, but a switch between "Comms" and "HART Comm" keeps the line.
bool TypeChangeEndsConnection(int openType, int newType);
// The type a site's modem details choose when the site is picked: "Comms" when it has no number
// to dial; else "Modem", or "VellLink Server" when it names a modem of its own, unless a dialling
// type ("Modem" or "VellLink Server") is chosen already, which stays (nothing).
std::optional<int> TypeForSiteModemDetails(int type, const QString& modemNo, const QString& dialNo);
// The link server's dial mode of the port list's entry `index` among `count`: the last two are
// "Dial from Server" (1) and "Dial Externally" (2); a port is 0.
int DialModeOfPortEntry(int index, int count);
// What the port scan says when it found no port for the type: the direct line's text, the
// modem's text, or nothing for a link server that dials without a port of its own.
QString NoPortFoundText(int type, int dialMode);
// The main window's title after the save: the speed of a serial line's title ("Comm Speed: "
// and the number) becomes the speed of the port's settings ("19200,n,8,1" gives "Comm Speed:
// 19200"), the rest of the title kept; a title without a speed (a network, modem or link-server
// connection) is kept whole.
QString TitleWithSpeed(const QString& title, const QString& portSettings);

// ---- Access level

// The names of the level list: the edition's own, then, up to a level in force beyond them (one
// that the system-wide access table gives), the names those levels have in the maker's edition,
// so that every level up to the one in force shows its name.
QStringList AccessLevelListNames(const QStringList& editionNames, const QStringList& makerNames, int level);

}  // namespace vz
