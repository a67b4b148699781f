/*
 * Holds the rules of the Options dialog as free functions: they take the texts, indexes and type
 * numbers they need as arguments and keep nothing between calls. One group supplies the entries of
 * the lists, a second maps a connection type to its layout, timeout, line settings and help texts,
 * and a third checks what was typed. An optional result mostly means that there is something to
 * apply, and an empty one that the caller has nothing to change, but for the number readers empty
 * means unusable input. The connection type number also serves as a position in the name and help
 * tables, so those orders must agree. Apart from NumberKeyFilter, which sends a Tab for Enter, the
 * functions act only through what they return.
 */
#include "options/PropertiesRules.h"

#include "core/EntryFilters.h"
#include "core/LeadingNumber.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"

#include <cmath>

namespace vz {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

constexpr int16_t kKeyPlus = 43;

// Both ends are included when the steps land on them: from 10 to 600 by 10 gives 60 entries. The
// step must be positive, or the loop would not advance towards its end.
QStringList numbered(int from, int to, int step, const QString& suffix)
{
    QStringList entries;
    for (int n = from; n <= to; n += step)
        entries << QString::number(n) + suffix;
    return entries;
}

}  // namespace

// CloseConnectionText looks names up by connection type number, so an entry's position here has to
// equal its type constant.
QStringList CommTypeNames()
{
    return {QStringLiteral("Comms"),        QStringLiteral("Modem"),     QStringLiteral("NetWork(TCP/IP)"),
            QStringLiteral("NetWork(UDP)"), QStringLiteral("HART Comm"), QStringLiteral("VellLink Server")};
}

// The two fractional entries shift the rest: index 2 is 1 Sec and index 61, the last, is 60 Sec.
QStringList CycleTimeEntries()
{
    return QStringList{QStringLiteral("0.1 Sec"), QStringLiteral("0.5 Sec")} + numbered(1, 60, 1, QStringLiteral(" Sec"));
}

// After the 10 mS entry at index 0, index n stands for n times 100 mS, so index 6 is 600 mS and
// index 40, the last, is 4000 mS. An entry inserted here would shift the meaning of every index
// after it.
QStringList ResponseTimeEntries()
{
    return QStringList{QStringLiteral("10 mS")} + numbered(100, 4000, 100, QStringLiteral(" mS"));
}

// Index i stands for (i + 1) times 10 minutes; the unit follows the number without a space, as in
// "10min".
QStringList DialupFreqEntries()
{
    return numbered(10, 600, 10, QStringLiteral("min"));
}

QStringList DialupDurationEntries()
{
    return numbered(10, 600, 10, QStringLiteral("Sec"));
}

QStringList UnitEntries()
{
    return {QStringLiteral("Metres"), QStringLiteral("Feet")};
}

// Positions differ from VolumeUnitEntries, which has K Litre in between: M Litre is index 3 here
// and index 4 there. An index of one list must not be used in the other.
QStringList TotalUnitEntries()
{
    return {QStringLiteral("Cube mtr"), QStringLiteral("Cube ft"), QStringLiteral("Litre"), QStringLiteral("M Litre"),
            QStringLiteral("Gallon")};
}

QStringList VolumeUnitEntries()
{
    return {QStringLiteral("Cube mtr"), QStringLiteral("Cube ft"),  QStringLiteral("Litre"),
            QStringLiteral("K Litre"),  QStringLiteral("M Litre"),  QStringLiteral("Gallon"),
            QStringLiteral("Kilogram"), QStringLiteral("Pound"),    QStringLiteral("Ton"),
            QStringLiteral("%Volume")};
}

QStringList TimeUnitEntries()
{
    return {QStringLiteral("Second"), QStringLiteral("Minute"), QStringLiteral("Hour"), QStringLiteral("Day")};
}

// An index outside the table, such as -1 for no selection, gives the port of the first socket, so
// the caller always gets a port from the table.
int32_t ServerPortOfIndex(int index)
{
    if (index >= 0 && index < int(std::size(kServerSockets)))
        return kServerSockets[index].port;
    return kServerSockets[0].port;
}

// Goes the other way from ServerPortOfIndex, but reports an unknown port as -1 instead of falling
// back to the first socket. Should two sockets share a port, the first one is found.
int ServerIndexOfPort(int32_t port)
{
    for (int i = 0; i < int(std::size(kServerSockets)); ++i)
        if (kServerSockets[i].port == port)
            return i;
    return -1;
}

// Each case sets only what differs from the defaults of CommTypeLayout, so changing a default
// there changes every type that does not set the field here. The same boxes serve several types
// under other captions: the password box holds the number of redials for a modem, and the dial box
// its connection period. An unknown type gives no layout at all rather than a default one.
std::optional<CommTypeLayout> LayoutFor(int commType)
{
    CommTypeLayout l;
    switch (commType) {
    case kComms:
        l.scan = true;
        l.helpContext = 99000211;
        return l;
    case kModem:
        l.hostShown = true;
        l.hostCaption = QStringLiteral("DialNo:");
        l.host = HostSource::PhoneNo;
        l.passwordCaption = QStringLiteral("NoOfReDial:");
        l.dialCaption = QStringLiteral("ConPeriod(hr):");
        l.modemFrame = true;
        l.scan = true;
        l.helpContext = 99000212;
        return l;
    case kNetworkTcp:
    case kNetworkUdp:
        l.hostShown = true;
        l.hostCaption = QStringLiteral("HostIP:");
        l.host = HostSource::HostName;
        l.portList = false;
        l.helpContext = 99000213;
        return l;
    case kHart:
        l.speedEnabled = false;
        l.speed1200 = true;
        l.scan = true;
        l.helpContext = 99000211;
        return l;
    case kLinkServer:
        l.hostShown = true;
        l.hostCaption = QStringLiteral("ModemNo:");
        l.host = HostSource::ModemNo;
        l.passwordCaption = QStringLiteral("Password:");
        l.dialCaption = QStringLiteral("DialNo:");
        l.linkServerFields = true;
        l.frameWidthTw = 8530;
        l.speedEnabled = false;
        l.scan = true;
        l.dialEntries = true;
        l.maskPassword = true;
        l.helpContext = 99000214;
        return l;
    default:
        return std::nullopt;
    }
}

// Replaces a timeout index that is out of bounds for the connection type and returns the others
// unchanged. A direct connection has an upper bound, while modem, HART and link server have a
// lower one. Counted in ResponseTimeEntries, a modem pick of index 4 (400 mS) becomes index 30
// (3000 mS), and index 5 stays. An index of -1 is below the lower bounds and is replaced too, but
// passes unchanged for a direct connection.
int TimeoutIndexAfterPick(int commType, int index, const QString& speedText)
{
    switch (commType) {
    case kComms:
        if (index > 5) {
            index = 0;
            const std::optional<double> speed = NumericText(speedText);
            // A speed that cannot be read is treated like 1200, the slowest case, and gets index
            // 3. With 4800 the index is 1, and with any other speed, 9600 for instance, it stays
            // 0.
            if (!speed || *speed == 1200)
                index = 3;
            else if (*speed == 4800)
                index = 1;
        }
        return index;
    case kModem:
        return index < 5 ? 30 : index;
    case kHart:
        return index < 5 ? 10 : index;
    case kLinkServer:
        return index < 6 ? 6 : index;
    default:
        return index;
    }
}

// Cuts the tail off by length, not at the first comma: six characters for ",n,8,1" and eight when
// a point shows stop bits such as ",n,8,1.5". "9600,n,8,1" has ten characters, so the first four
// remain, "9600".
QString SpeedOfSettings(const QString& settings)
{
    const int cut = settings.contains(QLatin1Char('.')) ? 8 : 6;
    // QString::left returns the whole string for a negative length, so without the lower limit of
    // 0 a text shorter than the tail would come back as the speed.
    return settings.left(std::max<qsizetype>(0, settings.size() - cut));
}

// HART uses odd parity, the other types none. Both tails are six characters long, which is what
// SpeedOfSettings relies on to get the speed back.
QString LineSettings(const QString& speed, int commType)
{
    return speed.trimmed() + (commType == kHart ? QStringLiteral(",o,8,1") : QStringLiteral(",n,8,1"));
}

// Returns the key itself when it may be typed and 0 when not. It judges one key at a time, so it
// cannot stop a second point; the whole text is left to the checks below. A minus sign is not let
// through.
int16_t NumberKeyFilter(int16_t key, bool plusAllowed)
{
    if (key == kKeyBackspace || key == kKeyPoint)
        return key;
    if (key == kKeyEnter) {
        // Enter moves the focus on like Tab, and the 0 returned after it keeps the Enter itself
        // out of the box.
        SendKeysSafe(QStringLiteral("{TAB}"), false);
        return 0;
    }
    if (key == kKeyPlus)
        return plusAllowed ? key : 0;
    if (key >= '0' && key <= '9')
        return key;
    return 0;
}

// Fills either the message or the text, never both. An accepted port is written back with a
// leading space, so "502" gives " 502"; 0 and 65535 are both accepted, and 20000 is refused as
// reserved.
RemotePortCheck CheckRemotePort(const QString& text)
{
    const QString shown = text.trimmed();
    const std::optional<double> port = NumericText(text, NumberRule::WholeTyped);
    const double v = port.value_or(0.0);
    RemotePortCheck check;
    // Has to come first: an unreadable text leaves v at 0, which the range tests below would
    // accept as a port.
    if (!port)
        check.message = QStringLiteral("Port number entered = ") + shown + kCrLf
            + QStringLiteral("Port number must be a whole number.");
    else if (v < 0)
        check.message = QStringLiteral("Port number entered = ") + shown + kCrLf + QStringLiteral(" Port number must be >= ")
            + QStringLiteral("0");
    else if (v > 65535)
        check.message = QStringLiteral("Port number entered = ") + shown + kCrLf + QStringLiteral("Port number must be <= ")
            + QStringLiteral("65535");
    else if (v == 20000)
        check.message = QStringLiteral("Port number ") + shown + QStringLiteral(" is reserved.") + kCrLf
            + QStringLiteral("Please use another Port number.");
    else
        check.text = QStringLiteral(" ") + QString::number(qlonglong(v));
    return check;
}

// The limits 1 and 16 are inclusive and match the port list named in NoPortFoundText.
std::optional<int> ComsRangeValue(const QString& text)
{
    const std::optional<int32_t> v = TypedWhole(text);
    if (!v || *v < 1 || *v > 16)
        return std::nullopt;
    return *v;
}

// An empty result means the text can stay. Otherwise the result carries the text to put in the box
// and the message: the stored text for something unreadable, or the nearest limit, so 20 becomes
// 15. The limits 0 and 15 themselves pass.
std::optional<SetupTimeCheck> CheckSetupTime(const QString& text, const QString& storedText)
{
    const std::optional<double> v = NumericText(text);
    if (!v)
        return SetupTimeCheck{storedText, QStringLiteral("Set up time must be a number of seconds.")};
    if (*v < 0)
        return SetupTimeCheck{QStringLiteral("0"), QStringLiteral("Minimum set up time allowed is 0 seconds.")};
    if (*v > 15)
        return SetupTimeCheck{QStringLiteral("15"), QStringLiteral("Maximum set up time allowed is 15 seconds.")};
    return std::nullopt;
}

// The result is a replacement text, not a message: 70000 gives "65535". Text that does not read as
// a whole number counts as 0 and brings no replacement.
std::optional<QString> CheckModemPassword(const QString& text)
{
    const double v = NumericText(text, NumberRule::WholeTyped).value_or(0.0);
    if (v > 65535)
        return QStringLiteral("65535");
    if (v < 0)
        return QStringLiteral("0");
    return std::nullopt;
}

// Unlike CheckModemPassword, which has the same return type, this returns a message to show and
// offers no replacement. Zero is refused.
std::optional<QString> CheckConnectionTimeout(const QString& text)
{
    const std::optional<double> v = NumericText(text, NumberRule::WholeTyped);
    if (!v)
        return QStringLiteral("Connection timeout must be in digit.");
    if (*v <= 0)
        return QStringLiteral("Connection timeout must be > 0 second.");
    return std::nullopt;
}

// The range is tested while the value is still a double, because converting one that does not fit
// int32_t is undefined behaviour. Both limits are themselves valid values.
std::optional<int32_t> TypedWhole(const QString& text)
{
    const std::optional<double> v = NumericText(text, NumberRule::WholeTyped);
    if (!v || *v > 2147483647.0 || *v < -2147483648.0)
        return std::nullopt;
    return int32_t(*v);
}

double FieldNumber(const QString& text)
{
    return LeadingDecimal(text);
}

// Limits a value that is too large to the nearest int32_t, where TypedWhole would return nothing.
// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t FieldWhole(const QString& text)
{
    const double v = RoundHalfEven(FieldNumber(text));
    if (v > 2147483647.0)
        return 2147483647;
    if (v < -2147483648.0)
        return -2147483647 - 1;
    return int32_t(v);
}

// Seven significant digits hide the noise that widening a float to double brings out: 0.1f shows
// as "0.1" and not 0.1000000015. From 10000000 on, the format switches to an exponent, "1e+07".
QString PeriodText(float hours)
{
    return QString::number(double(hours), 'g', 7);
}

namespace {

// FocusHelp's texts that follow the chosen connection type, one field each.
QString CommTypeHelp(int chosenType)
{
    // Indexed by type number like CommTypeNames. Raising kCommTypeCount without adding a text here
    // still compiles and leaves a null entry for the new type.
    static const char* const kTypeHelp[kCommTypeCount] = {
        "Direct connection via USB converter.",
        "Establish connection to CSD modem via GSM network.",
        "Establish connection via TCP Host.",
        "Establish connection via UDP Host - Under development.",
        "Direct connection via USB converter for Hart module.",
        "Establish connection via VellLink Server.",
    };
    QString text = QStringLiteral("Select Type for Communication.") + kCrLf;
    // With no type chosen (-1), the help consists of the general line alone.
    if (chosenType >= 0 && chosenType < kCommTypeCount)
        text += QString::fromLatin1(kTypeHelp[chosenType]);
    return text;
}

QString PortHelp(int chosenType)
{
    if (chosenType == kLinkServer)
        return QStringLiteral("VellLink Modem can be activated in three ways:") + kCrLf
            + QStringLiteral("1. Dial directly from PC using selected comm port.") + kCrLf
            + QStringLiteral("2. Dial from VellLink Server. +61 must be added as prefix when NOT dialing from "
                             "Australia.")
            + kCrLf + QStringLiteral("3. Dial through external landline.");
    return QStringLiteral("Select port for communication.") + kCrLf;
}

QString ResponseTimeHelp(int chosenType)
{
    QString text = QStringLiteral("Time taken for each reading from unit or writing to unit.") + kCrLf;
    if (chosenType == kModem)
        text += QStringLiteral("It's recommended to set time out >= 1000ms for CSD/GSM connection.");
    else if (chosenType == kLinkServer)
        text += QStringLiteral("It's recommended to set time out >= 600ms for GPRS connection.");
    return text;
}

QString HostIpHelp(int chosenType)
{
    if (chosenType == kNetworkTcp || chosenType == kNetworkUdp)
        return QStringLiteral("Enter Host IP which is 32 digits devided into 4 groups using '.' as seperator.");
    if (chosenType == kLinkServer)
        return QStringLiteral("Enter VellLink modem number.");
    if (chosenType == kModem)
        return QStringLiteral("Enter CSD modem number.");
    return QString();
}

QString ModemPasswordHelp(int chosenType)
{
    if (chosenType == kLinkServer)
        return QStringLiteral("VellLink Modem password which must be >=0 and <= 65535.");
    // For a modem this box holds the redial count, as its caption in LayoutFor says, so the help
    // is about redialling.
    if (chosenType == kModem)
        return QStringLiteral("Times taken to automatically redial when connection failed.");
    return QString();
}

// Nothing (the box left as it is) for the types without a dial number.
std::optional<QString> DialNumberHelp(int chosenType)
{
    if (chosenType == kLinkServer)
        return QStringLiteral("Number used to dial and wake up VellLink Modem.") + kCrLf
            + QStringLiteral("Dial number format: Prefix + Aera Code + Modem Number");
    // The dial box holds the connection period in hours for a modem; only the link server uses it
    // for a number to dial.
    if (chosenType == kModem)
        return QStringLiteral("Time period set in Hours when connecting to CSD/GSM Modem.");
    return std::nullopt;
}

QString PausedCheckHelp()
{
    return QStringLiteral("This box is ticked if user wants to check unit paused status after changing parameter.")
        + kCrLf + QStringLiteral("Note : Parameter changed is stored in RAM and NVROM if the unit is in Run mode. ")
        + QStringLiteral("If the unit is paused, new value is stored in RAM only, which is stored in NVROM when the "
                         "unit resumes pulsing before power off. ")
        + QStringLiteral("Do not cycle power before unit goes in Run mode,  otherwise, value stored in RAM is lost.");
}

}  // namespace

// An empty optional and an empty string differ: the first leaves the help box as it is, while the
// second, as HostIpHelp gives for a direct connection, is a text to show. The switch has no
// default, so a field not listed reaches the final return and gives nothing.
std::optional<QString> FocusHelp(OptionsField field, int chosenType, int storedType)
{
    switch (field) {
    case OptionsField::cboCommType:
        return CommTypeHelp(chosenType);
    case OptionsField::cboPort:
        return PortHelp(chosenType);
    case OptionsField::cboRemotePort:
        // This field goes by the stored type, not the chosen one: while TCP is chosen but a direct
        // connection is still stored, the help speaks of the Comm Port.
        if (storedType == kNetworkTcp || storedType == kNetworkUdp)
            return QStringLiteral("Enter Remote Port number.");
        return QStringLiteral("Select Comm Port number.");
    case OptionsField::cboCycleTime:
        return QStringLiteral("This is the cycle time used in form Diagnosctics and Tank View.") + kCrLf
            + QStringLiteral("Actually cycle time will be compensated based on TimeOut set.");
    case OptionsField::cboResponseTime:
        return ResponseTimeHelp(chosenType);
    case OptionsField::cboSpeed:
        return QStringLiteral("BaudRate set which must be the same baudrate set in unit.");
    case OptionsField::cboServer:
        return QStringLiteral("By default, Socket 1 should be used.");
    case OptionsField::cboUnits:
        return QStringLiteral("Units used for distance shown in each form, include Meter and Feet.");
    case OptionsField::txtHostIP:
        return HostIpHelp(chosenType);
    case OptionsField::txtModemPw:
        return ModemPasswordHelp(chosenType);
    case OptionsField::txtDialNumber:
        return DialNumberHelp(chosenType);
    case OptionsField::txtConTimeOut:
        return QStringLiteral("Time estimated in Seconds for connect to Vell Link Modem via VellLink Server.");
    case OptionsField::txtModelSetupTime:
        return QStringLiteral("Time taken (in seconds) to set up modem once connect to CSD modem, must be <=15 seconds.");
    case OptionsField::txtModemCmd:
        return QStringLiteral("Command used to initialise external modem.");
    case OptionsField::chkConnect:
        return QStringLiteral("Initialise external modem.");
    case OptionsField::chkIsPaused:
        return PausedCheckHelp();
    case OptionsField::NetworkTankViewBtn:
        return QStringLiteral("Select central file to monitor units in a network.") + kCrLf
            + QStringLiteral("Deselect the central file to only gain access to a specific unit.");
    case OptionsField::txtPassword:
        return QStringLiteral("Enter appropriate password to proper access each form:") + kCrLf;
    }
    return std::nullopt;
}

// The index is that of the record lists: 0 for clients, 1 for sites, 2 for device IDs. Any other
// gives an empty text.
QString SiteListHelp(int index)
{
    static const char* const kToolTips[3] = {"Add Client or Select Client From the list:",
                                             "Add Site or Select Site From the list:",
                                             "Add Device ID or Select Device ID From the list:"};
    static const char* const kNames[3] = {"Client", "Site", "ID"};
    if (index < 0 || index > 2)
        return {};
    const QString name = QString::fromLatin1(kNames[index]);
    return QString::fromLatin1(kToolTips[index]) + kCrLf + QStringLiteral("  - Double click to update selected ") + name
        + QStringLiteral(".") + kCrLf + QStringLiteral("  - Enter new ") + name
        + QStringLiteral(", then press Enter key to add new ") + name + QStringLiteral(".");
}

QString ConPeriodHelp()
{
    return QStringLiteral("Time period set in Hours when connecting to Vell Link Modem via VellLink Server.");
}

QString CloseConnectionText(int oldType, int newType)
{
    const QStringList names = CommTypeNames();
    // QStringList::value gives an empty string for a type number outside the list, where at()
    // would require a valid index.
    return QStringLiteral("Communication Type was :: ") + names.value(oldType) + kCrLf + kCrLf
        + QStringLiteral("Now Communication Type is changed to :: ") + names.value(newType) + kCrLf + kCrLf
        + QStringLiteral("PNII closes the connection after form ") + QStringLiteral("Options").toUpper()
        + QStringLiteral(" closed.") + kCrLf + kCrLf;
}

// Lengthens the edition's names just far enough for the level to have an entry, taking each added
// name from the same position in the maker's list. With three edition names, five maker names and
// level 3, the fourth maker name is added; with level 1 nothing is. When the maker's list runs
// out, the result can still be too short for the level.
QStringList AccessLevelListNames(const QStringList& editionNames, const QStringList& makerNames, int level)
{
    QStringList names = editionNames;
    while (names.size() <= level && names.size() < makerNames.size())
        names << makerNames.at(names.size());
    return names;
}

// Direct and HART connections count as the same line, so changing between them keeps the
// connection open; any other change of type ends it.
bool TypeChangeEndsConnection(int openType, int newType)
{
    const bool sameLine = (openType == kComms && newType == kHart) || (openType == kHart && newType == kComms);
    return newType != openType && !sameLine;
}

// A site without a number to dial selects the direct connection whatever the current type, network
// types included. With one, a modem or link server type stays as it is, and any other type becomes
// link server if the site has a modem number, or modem if not. So from a direct connection, dial
// number "123" with no modem number gives kModem.
std::optional<int> TypeForSiteModemDetails(int type, const QString& modemNo, const QString& dialNo)
{
    if (dialNo.isEmpty())
        return kComms;
    if (type == kModem || type == kLinkServer)
        return std::nullopt;
    return modemNo.isEmpty() ? kModem : kLinkServer;
}

// Counts from the end because the number of ports before the two special entries can vary. In a
// list of 18, index 16 gives 1, index 17 gives 2, and the rest give 0. The list must end in those
// two entries for the result to hold.
int DialModeOfPortEntry(int index, int count)
{
    return index == count - 2 ? 1 : index == count - 1 ? 2 : 0;
}

QString NoPortFoundText(int type, int dialMode)
{
    if (type == kComms)
        return QStringLiteral("Unable to find any Valid Comm Ports. Please select the correct Comm Port form the port "
                              "List 1 to 16");
    // An empty text means there is nothing to report: a link server dialling by one of the two
    // special entries does not depend on a port found on this PC.
    if (type == kLinkServer && dialMode != 0)
        return QString();
    return QStringLiteral("Unable to find the Modem, Please select the correct Comm Port form the port List 1 to 16");
}

QString TitleWithSpeed(const QString& title, const QString& portSettings)
{
    // Only a title of a serial line names a speed; the rest of the title stays as it stands.
    const QLatin1String speedPart("Comm Speed: ");
    const qsizetype at = title.indexOf(speedPart);
    if (at < 0)
        return title;
    const qsizetype from = at + speedPart.size();
    // The search starts behind the label, so separators earlier in the title are not taken for the
    // end of the speed. Without a later one, the speed runs to the end of the title.
    qsizetype to = title.indexOf(QLatin1String(" - "), from);
    if (to < 0)
        to = title.size();
    QString updated = title;
    // Only the part before the first comma goes in: with settings "1200,o,8,1", "Comm Speed: 9600
    // - A" becomes "Comm Speed: 1200 - A".
    return updated.replace(from, to - from, portSettings.section(QLatin1Char(','), 0, 0));
}

}  // namespace vz
