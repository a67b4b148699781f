/*
 * Searches a range of addresses for devices by reading a few registers from each and listing those
 * that answer. A click first checks the range and, without a connection, opens the serial line;
 * then it runs the loop over the addresses and finally puts the buttons and labels back. Three
 * kinds of search share this path and differ in the registers read, the port speed and the line
 * shown. Replies are decoded from the shared receive buffer, so each must be used before the next
 * read. The protocol number and port settings are changed during a search and restored when the
 * click handler returns.
 */
#include "service/IdSearch.h"

#include "core/CoreState.h"
#include "core/Frames.h"
#include "core/Neighbours.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "params/RegisterMap.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "link/ConnectionManager.h"
#include "platform/ports/KeptPortSettings.h"
#include "platform/windows/Prompts.h"
#include "platform/system/Waiter.h"
#include "shell/MainTitle.h"


namespace vz::service {

namespace {

// n counts from the first register of the last read, not from register 0 of the device. Data
// starts at byte 3, so n = 2 takes bytes 7 and 8. The read must have asked for at least n + 1
// registers.
uint16_t registerAt(int n)
{
    const QByteArray& rx = core().gbyRxBuf;
    return uint16_t(MakeWord(uint8_t(rx.at(3 + 2 * n)), uint8_t(rx.at(4 + 2 * n))));
}

QString blanks(int n)
{
    return QString(n, QLatin1Char(' '));
}

// The register holds hundredths: 215 becomes "2.15". The C locale keeps the point whatever the
// user's regional settings.
QString versionText(uint16_t softVer)
{
    return FormatPicture(softVer / 100.0, QStringLiteral("0.00"), QLocale::c());
}

QString modelText(uint16_t model)
{
    return QStringLiteral("%1").arg(model, 2, 10, QLatin1Char('0'));
}

// Puts the link-modem flag and the user's port settings back when the search ends, whichever way.
class SearchRestore {
public:
    // Notes the protocol number at construction, so the object must exist before the search
    // changes it.
    SearchRestore()
        : protocolId_(shell().giProtocolID)
    {
    }
    ~SearchRestore()
    {
        shell().giProtocolID = protocolId_;
        portSettings_.restore();
    }
    // The port at the search's own settings for the time of the search.
    void lendPort(CommPort* port, const QString& settings) { portSettings_.replace(port, settings); }
    int16_t protocolId() const { return protocolId_; }

private:
    int16_t protocolId_;
    KeptPortSettings portSettings_;
};

}  // namespace

IdSearchView::~IdSearchView() = default;

IdSearchDef IdSearchDefFor(int index)
{
    // The sensor search needs seven registers because SensorModel looks at number 6; the amplifier
    // search stops at number 5. For the field search one register is enough, since an answer alone
    // proves the unit.
    switch (index) {
    case kSensorSearch: return {"Sensor ID Search", 0, 7};
    case kFieldSearch: return {"Field ID Search", RegFieldId, 1};
    default: return {"AMP ID Search", 0, 6};
    }
}

// The blanks line the values up under the heading that endSearch sets. Address 5, version 215,
// model 7 and serial 1234 give " 005", "2.15", "07" and "1234" with 6, 9 and 9 blanks between
// them.
QString UnitLine(int32_t address, uint16_t softVer, uint16_t model, uint16_t serial)
{
    return QStringLiteral(" ") + QStringLiteral("%1").arg(address, 3, 10, QLatin1Char('0')) + blanks(6)
           + versionText(softVer) + blanks(9) + modelText(model) + blanks(9) + QString::number(serial);
}

QString LinkModemLine(uint16_t softVer, uint16_t model, uint16_t serial)
{
    return QStringLiteral("YQ ID") + blanks(4) + versionText(softVer) + blanks(11) + modelText(model) + blanks(12)
           + QString::number(serial);
}

QString FieldUnitLine(int32_t address)
{
    return QStringLiteral(" ") + QStringLiteral("%1").arg(address, 3, 10, QLatin1Char('0'));
}

// Filters out replies that cannot be a link modem's: neighbouring registers must differ, and reg3,
// later shown as the version, must lie from 100 to 10000, that is "1.00" to "100.00".
bool LinkModemPlausible(uint16_t reg1, uint16_t reg2, uint16_t reg3)
{
    return reg1 != reg2 && reg2 != reg3 && reg3 >= 100 && reg3 <= 10000;
}

// For reg5 from 21 to 26 the model is in reg6, otherwise in reg2: with reg2 = 4 and reg6 = 9, a
// reg5 of 23 gives 9 and a reg5 of 27 gives 4.
uint16_t SensorModel(uint16_t reg2, uint16_t reg5, uint16_t reg6)
{
    return reg5 >= 21 && reg5 <= 26 ? reg6 : reg2;
}

IdSearch::IdSearch(IdSearchView& view)
    : view_(view)
{
}

// The speed is the part before the first comma: "57600,n,8,1" gives "57600". Without a port object
// the stored settings are used.
QString IdSearch::portSpeed() const
{
    CommPort* port = core().MSComm1;
    const QString settings = port ? port->settings() : shell().gsCommSettings;
    return settings.section(QLatin1Char(','), 0, 0);
}

QString IdSearch::connectionText() const
{
    const ShellState& sh = shell();
    if (sh.gbyCommType == 0 || sh.gbyCommType == 4)
        return QStringLiteral("Speed = ") + portSpeed();
    // A connection without a serial port of its own is named as the main window's caption names
    // it ("Host IP: 192.168.1.20"): the main port's speed says nothing about it.
    TitleParts parts;
    parts.commType = sh.gbyCommType;
    parts.phoneNo = sh.gsPhoneNo;
    parts.modemNo = sh.gsModemNo;
    parts.hostName = sh.gsHostName;
    return ConnectionCaption(parts);
}

void IdSearch::Form_Load()
{
    view_.setLabel1(QStringLiteral("Please enter ID range for search"));
    view_.setLabSpeed(connectionText());
    const uint8_t type = shell().gbyCommType;
    view_.setSearchEnabled(kSensorSearch, type == 0 || type == 4);
}

void IdSearch::Form_Activate()
{
    ShellState& sh = shell();
    sh.ActiveFrmNo = kIdSearchWindowNumber;
    sh.gFormOpen[kIdSearchWindowNumber] = kIdSearchWindowNumber;
    // During a search the label shows that search's caption and speed, which activating the window
    // must not overwrite.
    if (!searching_)
        view_.setLabSpeed(connectionText());
    view_.setSearchVisible(kFieldSearch, sh.gbyAccessPriority >= 3);
}

// Tidies one box as the focus leaves it: blank becomes 1 and a number above 255 becomes 255. Text
// that is no whole number only brings up the message and stays, so searchRange checks both boxes
// again.
void IdSearch::txtId_LostFocus(int index)
{
    QString text = view_.idText(index);
    if (text.trimmed().isEmpty()) {
        text = QStringLiteral("1");
        view_.setIdText(index, text);
    }
    const std::optional<double> value = NumericText(text, NumberRule::WholeTyped);
    if (!value)
        Prompts::instance().message(QStringLiteral("ID must be digit"), Prompts::OKOnly, Prompts::Information,
                                    QStringLiteral("Invalid ID"));
    if (value && *value > 255) {
        view_.setIdText(index, QStringLiteral("255"));
        ShowStatus(0, QStringLiteral("ID must be less than 255"));
    }
}

void IdSearch::cmdSearch_Click(int index)
{
    // Ignores a second click while a search runs; it would share the receive buffer, the protocol
    // number and the list with the first.
    if (searching_)
        return;
    const std::optional<std::pair<int32_t, int32_t>> range = searchRange();
    if (!range)
        return;
    const IdSearchDef def = IdSearchDefFor(index);
    const QString caption = QString::fromLatin1(def.caption);
    ShellState& sh = shell();
    // Declared at function level so that it is destroyed after endSearch and also on the early
    // return below. It must come before searchLinkModem, which changes the protocol number it has
    // to remember.
    SearchRestore restore;
    CommPort* port = core().MSComm1;
    const uint8_t type = sh.gbyCommType;
    if (!sh.connected && !openSearchLine(port))
        return;
    searching_ = true;
    view_.setStopEnabled(true);
    // Only the sensor search on a connection of type 0 borrows the port, at the stored sensor
    // settings or at 57600 baud when none are stored.
    if (index == kSensorSearch && type == 0 && port) {
        restore.lendPort(port, sh.gsSensorPortSettings.isEmpty() ? QStringLiteral("57600,n,8,1") : sh.gsSensorPortSettings);
    }
    // Set after the port is lent, so that the label names the speed of the search and not the
    // user's own.
    view_.setLabSpeed(type == 0 || type == 4 ? caption + QStringLiteral(" Speed = ") + portSpeed()
                                             : caption + QStringLiteral("..."));
    for (int i = 0; i < 3; ++i)
        view_.setSearchEnabled(i, false);
    {
        BusyPointer busy;
        view_.setListBold(false);
        view_.clearList();
        if (index == kAmpSearch)
            searchLinkModem(restore.protocolId());
        // Addresses are not asked under the link modem's protocol 1. The change lasts for the
        // whole loop, and SearchRestore undoes it when the click handler returns.
        if (sh.giProtocolID == 1)
            sh.giProtocolID = 0;
        const bool stopped = searchAddresses(index, def, range->first, range->second);
        // A search that was cut short says nothing about the addresses not yet asked, so an empty
        // list is reported only after a full run.
        if (!stopped && view_.listCount() == 0)
            showNothingFound(index);
    }
    endSearch(index, type, caption);
}

// Both boxes must hold whole numbers before anything is sent ("1.5" is no address); a number
// above 255 is taken as 255. The lower and the higher address, or nothing after the refusal.
std::optional<std::pair<int32_t, int32_t>> IdSearch::searchRange()
{
    int32_t ends[2] = {1, 1};
    for (int i = 0; i < 2; ++i) {
        const QString text = view_.idText(i).trimmed().isEmpty() ? QStringLiteral("1") : view_.idText(i);
        const std::optional<double> value = NumericText(text, NumberRule::WholeTyped);
        if (!value) {
            Prompts::instance().message(QStringLiteral("ID must be digit"), Prompts::OKOnly, Prompts::Information,
                                        QStringLiteral("Invalid ID"));
            return std::nullopt;
        }
        // The number is brought into range before the cast, so 300 becomes 255 and -5 becomes -1.
        ends[i] = int32_t(RoundHalfEven(qBound(-1.0, *value, 255.0)));
        if (*value > 255) {
            view_.setIdText(i, QStringLiteral("255"));
            ShowStatus(0, QStringLiteral("ID must be less than 255"));
        }
    }
    // The boxes may be filled in either order: 20 and 5 search from 5 to 20. Two blank boxes
    // search address 1 alone.
    return std::pair{qMin(ends[0], ends[1]), qMax(ends[0], ends[1])};
}

// Without a connection a search runs on the serial or HART port, opened here; other links
// need their connection first.
bool IdSearch::openSearchLine(CommPort* port)
{
    const ShellState& sh = shell();
    if (sh.gbyCommType != 0 && sh.gbyCommType != 4) {
        ShowStatus(0, QStringLiteral("Please click the button Connect to establish communication channel first."));
        return false;
    }
    // Closed first, so that the newly chosen port name applies to a fresh opening and not to a
    // port already in use.
    if (port) {
        port->close();
        port->setPortName(SerialPortName(sh.giCommPort, sh.gsCommPortName));
        port->open();
    }
    return true;
}

// The link modem answers at address 1 under its own protocol; the protocol goes back after.
void IdSearch::searchLinkModem(int16_t protocolIdBefore)
{
    ShellState& sh = shell();
    view_.setLabel1(QStringLiteral("Searching For ID: YQ ID"));
    sh.giProtocolID = 1;
    if (ReadRegistersRetry(1, 0, 6, 2, GetRetryWait())) {
        ShowStatus(0, QStringLiteral("Searching for Slave ID: YQ ID was Successful"));
        // Registers 1, 2 and 3 are serial number, model and version; LinkModemLine takes them the
        // other way round, version first.
        const uint16_t r1 = registerAt(1), r2 = registerAt(2), r3 = registerAt(3);
        if (LinkModemPlausible(r1, r2, r3))
            view_.addListLine(LinkModemLine(r3, r2, r1));
    }
    sh.giProtocolID = protocolIdBefore;
}

// Each address from first to last asked, and a line for each unit that answers. True when
// Stop was pressed or the window closed.
bool IdSearch::searchAddresses(int index, const IdSearchDef& def, int32_t first, int32_t last)
{
    for (int32_t address = first; address <= last; ++address) {
        // Each address is preceded by a pause of 100 ms, and Stop is looked at after it, so a
        // press takes effect before the next address is asked.
        WaitMs(100);
        if (view_.stopPressed())
            return true;
        view_.setLabel1(QStringLiteral("Searching For ID: ") + QString::number(address));
        if (ReadRegistersRetry(address, def.firstRegister, def.count, 2, GetRetryWait())) {
            ShowStatus(0, QStringLiteral("Searching for Slave ID: ") + QString::number(address)
                              + QStringLiteral(" was Successful"));
            // The field search read a single register, so there is no version, model or serial
            // number to decode and the line shows just the address.
            if (index == kFieldSearch) {
                view_.addListLine(FieldUnitLine(address));
            } else {
                const uint16_t model =
                    index == kSensorSearch ? SensorModel(registerAt(2), registerAt(5), registerAt(6)) : registerAt(2);
                view_.addListLine(UnitLine(address, registerAt(3), model, registerAt(1)));
            }
        }
        // Looked at after the exchange, since the window may have closed meanwhile. Returning true
        // also keeps the "No Devices Found" lines from being added.
        if (!view_.isShown())
            return true;
    }
    return false;
}

void IdSearch::showNothingFound(int index)
{
    view_.addListLine(QStringLiteral("    No Devices Found    "));
    view_.addListLine(QStringLiteral("       Check Comms      "));
    if (index == kFieldSearch) {
        view_.addListLine(QStringLiteral("Make sure unit is in Cal mode"));
        view_.addListLine(QStringLiteral("    and speed is 57600"));
    }
    // Bold marks these lines as a notice; the next search switches it off before it clears the
    // list.
    view_.setListBold(true);
}

// The list's heading back, the buttons as at rest, "finished".
void IdSearch::endSearch(int index, uint8_t type, const QString& caption)
{
    view_.setLabel1(index == kFieldSearch ? QStringLiteral("  ID") : QStringLiteral("  ID    SoftVer    Model     SerialNo"));
    view_.setSearchEnabled(kAmpSearch, true);
    view_.setStopEnabled(false);
    // Stop must be released here, or the next search would find it still pressed and end before
    // its first address.
    view_.releaseStop();
    if (type == 0)
        view_.setSearchEnabled(kSensorSearch, true);
    searching_ = false;
    view_.setLabSpeed(caption + QStringLiteral(" finished."));
    view_.setSearchEnabled(kFieldSearch, true);
}

}  // namespace vz::service
