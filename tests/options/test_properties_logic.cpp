// The Options dialog's logic end to end on the main window's logic: what closing it stores and
// applies, what opening and closing it leaves alone, the access level from a password, the
// client, site and device cascade, the port scan and the modem initialisation over
// pseudo-terminals with the simulator's instrument and dial-up modem behind them, and the
// refusals.

#include "OptionsFixture.h"
#include "ParameterLineFixture.h"

#include "core/CoreState.h"
#include "core/FormRegistry.h"
#include "core/RegisterAccess.h"
#include "params/ParamState.h"
#include "platform/system/Database.h"
#include "shell/AccessPasswords.h"

#include <QDir>
#include <QRegularExpression>
#include <QFile>

using namespace vz;
using namespace vz::test;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The tests here work without widgets: they set a field of form() and then call the dialog handler
// that the control's event would call, so a field set without its handler stands for a change the
// dialog has not been told about. closeDialog() saves, and properties() and valueOf() then read
// back what was stored.
struct Options : OptionsFixture {
    // The level-1 password of this edition typed into the box and checked as the focus leaves.
    void typePassword(const QString& text)
    {
        // The Change call marks the box as typed in, and the order matters. With Change, an empty
        // text resets the level to "Basic"; when Validate runs alone, as in
        // OpeningAndClosingTheDialogChangesNoSetting, the stored level stays as it was.
        form().txtPassword.text = text;
        dialog->txtPassword_Change();
        dialog->txtPassword_Validate();
    }
    // Adds a site under client 1 that is not marked deleted. A default QVariant stores NULL, which
    // is how a case says that the site lacks that modem detail. The tests call this before the
    // dialog opens, so that its site list already holds the record.
    void addSite(const QString& name, const QVariant& modemNo, const QVariant& modemPw, const QVariant& dialNo)
    {
        Database info;
        EXPECT_TRUE(info.openFile(infoPath(), Database::Mode::ReadWrite));
        EXPECT_TRUE(info.exec("INSERT INTO SiteInfo_tbl (Site, GSM_No, ModemPW, PhoneNo, CompanyID, Deleted) "
                              "VALUES (?, ?, ?, ?, 1, 0)",
                              {name, modemNo, modemPw, dialNo}));
    }
    // Finds the row by the text in column 1 of the chosen list; the tests use list 1 for sites and
    // list 2 for devices. The first match wins. A missing name fails the test without stopping it,
    // and the -1 goes on to the caller.
    int rowOf(int list, const QString& name)
    {
        const auto& rows = form().dbcboSiteinfo[size_t(list)].rows;
        for (int r = 0; r < rows.size(); ++r)
            if (rows[r].value(1).toString() == name)
                return r;
        ADD_FAILURE() << "no row " << name.toStdString();
        return -1;
    }
    // The texts the status panel has shown, oldest first, so last() is what it shows now. A search
    // with contains() matches a whole entry, not a part of one.
    QStringList panel() const { return status.history(kPanelStatus); }
};

// Adds the sixteen keys ModemIni0 to ModemIni15 to a copy of the map. With the default index of -1
// no key matches, so all are empty; index 2 with a text fills ModemIni2 alone.
QMap<QString, QString> withInitStrings(QMap<QString, QString> map, int index = -1, const QString& text = {})
{
    for (int i = 0; i < 16; ++i)
        map.insert(QStringLiteral("ModemIni%1").arg(i), i == index ? text : QString());
    return map;
}

// The expected map is carried through three closings, with only the changed keys edited each time.
// Each comparison therefore also proves that the keys of the other connection types keep what an
// earlier closing stored, such as the host name while "Modem" is in use.
TEST_F(Options, ClosingStoresEveryKeyInItsStoredForm)
{
    // The order of the ports matters: CommPort stores the one-based place in this list, so the
    // silent port is "1" and the modem "2".
    ports = {silent.slaveName(), modem.slavePath()};
    load();
    openDialog();
    form().txtHostIP.text = "192.168.100.200.1234"; // 20 characters
    closeDialog();

    QMap<QString, QString> expected = withInitStrings({
        {"ClientID", "1"}, {"SiteID", "1"}, {"DeviceID", "1"}, {"CommType", "2"},
        {"HostName", "192.168.100.200.1234"}, {"PhoneNo", QString("0").leftJustified(36)},
        {"Settings", "19200,n,8,1"}, {"CommPort", "1"}, {"CommPortName", ""}, {"Units", "0"},
        {"CycleTime", "1"}, {"ResponseTime", "0"}, {"DialupFreq", "0"}, {"DialupDuration", "0"},
        {"Ver2Mode", "0"}, {"TankDBPath", ""}, {"ComRange", "12"}, {"ModemNo", ""}, {"ModemPW", ""},
        {"DialNumber", ""}, {"TCPServerTimeout", "60"}, {"GPRSConPeriod", "0.5"}, {"ModemConPeriod", "0.5"},
        {"NoOfReDial", "3"}, {"DialMode4VellLink", "1"}, {"AccessPriority", "0"}, {"Password", ""},
        {"ModemSetupTime", "10000"}, {"iniB4Connect", "False"}, {"RemotePortNumber", "502"},
        {"TimeUnitIndex", "0"}, {"VolUnitIndex", "0"}, {"TotalUnitIndex", "0"}, {"DistUnitIndex", "0"},
    });
    EXPECT_EQ(properties(), expected);
    // The 34 keys named above and the sixteen initialisation strings make 50. The map comparison
    // needs the same keys on both sides, so a newly stored key fails this test until it is added
    // to the list.
    EXPECT_EQ(expected.size(), 33 + 16 + 1);
    EXPECT_EQ(shell().gsHostName, "192.168.100.200.1234"); // kept whole: a cut host name names another host

    // "Modem": the number to dial, blank-padded to 36; the modem's port by name and place.
    openDialog();
    dialog->chooseCommType(kModem);
    // The type has to be chosen first, because the same boxes hold other things for each type.
    // Under "Modem" the host box takes the phone number, the password box the number of redials
    // and the dial number box the connection period, where "0,25" with a comma is stored as
    // "0.25".
    form().txtHostIP.text = "0755 551 234";
    form().txtModemPw.text = "5";
    form().txtDialNumber.text = "0,25";
    closeDialog();
    expected["CommType"] = "1";
    expected["PhoneNo"] = QString("0755 551 234").leftJustified(36);
    expected["CommPort"] = "2";
    expected["CommPortName"] = modem.slavePath();
    expected["ResponseTime"] = "30"; // 20 ms is too short for a modem: 3000 ms
    expected["NoOfReDial"] = "5";
    expected["ModemConPeriod"] = "0.25";
    EXPECT_EQ(properties(), expected);

    // "HART Comm": 1200 baud, odd parity, on the port where no modem answered.
    openDialog();
    dialog->chooseCommType(kHart);
    closeDialog();
    expected["CommType"] = "4";
    expected["Settings"] = "1200,o,8,1";
    expected["CommPort"] = "1";
    expected["CommPortName"] = silent.slaveName();
    EXPECT_EQ(properties(), expected);
    // The settings must reach the serial port object as well as the settings file.
    EXPECT_EQ(core().MSComm1->settings(), "1200,o,8,1");
}

TEST_F(Options, OpeningAndClosingTheDialogChangesNoSetting)
{
    ports = {silent.slaveName(), line.slavePath(), modem.slavePath()};
    QString credential;
    // Yields the level and, through the second argument, the credential that the Password key
    // holds in place of the typed text. Without a matching credential the stored level 1 would
    // have no proof behind it.
    ASSERT_EQ(AccessPasswords(10).levelOfPassword("kir643", &credential), 1);
    // "Comms" at 1000 ms and 1200 baud, stored on a port that answers like a modem, so that
    // the scan does not list it.
    const QMap<QString, QString> stored = withInitStrings(
        {
            {"ClientID", "1"}, {"SiteID", "1"}, {"DeviceID", "1"}, {"CommType", "0"},
            {"HostName", QString("10.1.2.3").leftJustified(16)}, {"PhoneNo", QString("0755551234").leftJustified(36)},
            {"Settings", "1200,n,8,1"}, {"CommPort", "3"}, {"CommPortName", modem.slavePath()}, {"Units", "1"},
            {"CycleTime", "5"}, {"ResponseTime", "10"}, {"DialupFreq", "3"}, {"DialupDuration", "4"},
            {"Ver2Mode", "1"}, {"TankDBPath", "/srv/tanks/central.mdb"}, {"ComRange", "12"},
            {"ModemNo", "0400111222"}, {"ModemPW", "4321"}, {"DialNumber", "0755551234"},
            {"TCPServerTimeout", "120"}, {"GPRSConPeriod", "0.3"}, {"ModemConPeriod", "0.75"}, {"NoOfReDial", "5"},
            {"DialMode4VellLink", "2"}, {"AccessPriority", "1"}, {"Password", credential},
            {"ModemSetupTime", "2500"}, {"iniB4Connect", "True"}, {"RemotePortNumber", "1502"},
            {"TimeUnitIndex", "2"}, {"VolUnitIndex", "3"}, {"TotalUnitIndex", "4"}, {"DistUnitIndex", "1"},
        },
        2, "AT&F E0");
    // The file has to be written before load(), which takes the settings in force from it.
    saveProperties(stored);
    load();

    openDialog();
    EXPECT_EQ(form().cboCommType.text(), "Comms");
    EXPECT_EQ(form().cboResponseTime.text(), "1000 mS");
    // The stored port is missing from the list, so the box cannot show it. Closing must still
    // write back CommPort "3" and the modem's name rather than whichever entry the list happens to
    // select.
    EXPECT_EQ(form().cboPort.items, (QStringList{silent.slaveName(), line.slavePath()}));
    EXPECT_EQ(form().cboAccessPriority.text(), "Medium");
    // The box opens empty although a level is stored, since only the credential is kept. An empty
    // box that nobody typed in must therefore not count as an empty password.
    EXPECT_EQ(form().txtPassword.text, "");
    EXPECT_EQ(form().NetworkTankText, "Network Tank View Enabled!");
    dialog->gotFocus(OptionsField::txtPassword); // the focus passes the password box
    dialog->txtPassword_Validate();
    closeDialog();

    // Compares the exact stored strings, so a host name that lost its padding or a period
    // rewritten in another number format would fail here.
    EXPECT_EQ(properties(), stored);
    EXPECT_EQ(shell().gbyAccessPriority, 1);
}

TEST_F(Options, TheLevelComesFromACheckedPasswordAndOnlyItsCredentialIsKept)
{
    load();
    ASSERT_TRUE(main->programLog().open(workDir, workDir, 1));
    openDialog();
    EXPECT_EQ(form().cboAccessPriority.items, (QStringList{"Basic", "Medium", "Advance", "Expert", "Factory"}));

    // Case counts in a password: the accepted text in capitals is refused, the level falls to
    // "Basic" and the box is emptied.
    prompts.expectMessage(Prompts::OK, "Password is incorrect.\r\nAccess Level Reset to Basic.", "Invalid Password");
    typePassword("KIR643");
    EXPECT_EQ(prompts.shown().back().icon, Prompts::Critical);
    EXPECT_EQ(form().cboAccessPriority.text(), "Basic");
    EXPECT_EQ(form().txtPassword.text, "");

    // Blanks around the password are dropped before it is checked, so this entry gives level 1,
    // which is "Medium" at index 1 of the list.
    typePassword(" kir643 ");
    EXPECT_EQ(form().cboAccessPriority.text(), "Medium");
    closeDialog();

    EXPECT_EQ(shell().gbyAccessPriority, 1);
    EXPECT_EQ(valueOf("Properties", "AccessPriority"), "1");
    EXPECT_TRUE(AccessPasswords::isCredential(valueOf("Properties", "Password")));
    // The settings file, and further down the program log, are searched as raw text, so the typed
    // password would be found under whatever key or message it had been written.
    EXPECT_FALSE(readFile(settingsPath).contains("kir643"));
    main->programLog().close();
    EXPECT_TRUE(readFile(main->programLog().filePath()).contains("form Properties loaded."));
    EXPECT_FALSE(readFile(main->programLog().filePath()).contains("kir643"));

    // The next run proves the level from the credential.
    restart();
    EXPECT_EQ(shell().gbyAccessPriority, 1);
    openDialog();
    EXPECT_EQ(form().cboAccessPriority.text(), "Medium");
    // An empty box typed over gives "Basic" without a word.
    typePassword("");
    EXPECT_EQ(form().cboAccessPriority.text(), "Basic");
    closeDialog();
    EXPECT_EQ(shell().gbyAccessPriority, 0);
    EXPECT_EQ(valueOf("Properties", "Password"), "");
}

TEST_F(Options, ASiteChosenBringsItsModemDetailsAndItsConnectionType)
{
    ports = {silent.slaveName(), modem.slavePath()};
    struct Case {
        const char* site;
        QVariant modemNo;
        QVariant modemPw;
        QVariant dialNo;
        const char* type;
        const char* host;
    };
    // The modem details decide the type. A modem number with password and dial number gives the
    // link server, with the modem number in the host box; a dial number alone gives "Modem", with
    // that number in the box; a modem number alone is not enough and gives "Comms" with an empty
    // box.
    const Case cases[] = {
        {"Reservoir", "0412345678", 4321, "0755551234", "VellLink Server", "0412345678"},
        {"Pump Station", QVariant(), QVariant(), "0755550000", "Modem", "0755550000"},
        {"Works", "0412000000", QVariant(), QVariant(), "Comms", ""},
    };
    for (const Case& c : cases)
        addSite(c.site, c.modemNo, c.modemPw, c.dialNo);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site);
        // Closing the dialog stored the previous case's type, so each case goes back to Modbus TCP
        // and restarts. The type seen after the choice then comes from the site and not from the
        // case before.
        saveProperty("CommType", "2");
        restart();
        openDialog();
        dialog->chooseRecord(1, rowOf(1, c.site));
        EXPECT_EQ(form().cboCommType.text(), c.type);
        EXPECT_EQ(form().txtHostIP.text, c.host);
        // The type is in force as soon as the site is chosen, before the dialog closes.
        EXPECT_EQ(shell().gbyCommType, form().cboCommType.index);
        closeDialog();
    }
    // The link server's layout: modem number, password and dial number, the server dialling.
    saveProperty("CommType", "2");
    restart();
    openDialog();
    dialog->chooseRecord(1, rowOf(1, "Reservoir"));
    EXPECT_EQ(form().txtModemPw.text, "4321");
    EXPECT_TRUE(form().modemPwMasked);
    EXPECT_EQ(form().txtDialNumber.text, "0755551234");
    // For the link server the port box offers the way of dialling instead of ports, and the choice
    // is stored under DialMode4VellLink.
    EXPECT_EQ(form().cboPort.text(), "Dial from Server");
    EXPECT_EQ(form().cboResponseTime.text(), "600 mS");
    EXPECT_EQ(form().frameWidthTw, 8530);
    closeDialog();
    EXPECT_EQ(valueOf("Properties", "ModemNo"), "0412345678");
    EXPECT_EQ(valueOf("Properties", "ModemPW"), "4321");
    EXPECT_EQ(valueOf("Properties", "DialNumber"), "0755551234");
    EXPECT_EQ(valueOf("Properties", "DialMode4VellLink"), "1");
}

TEST_F(Options, TheScanListsModemsForModemTypesAndTheOtherPortsForDirectLines)
{
    ports = {silent.slaveName(), line.slavePath(), modem.slavePath()};
    saveProperty("Settings", "1200,n,8,1");
    // The response time is stored in steps of 100 ms, so "10" reads as 1000 mS. This is long
    // enough for a modem and survives the change to "Modem" below, unlike the 20 ms in
    // ClosingStoresEveryKeyInItsStoredForm, which is raised to 3000 ms.
    saveProperty("ResponseTime", "10");
    load();
    openDialog();
    EXPECT_EQ(form().cboResponseTime.text(), "1000 mS");

    dialog->chooseCommType(kModem);
    EXPECT_EQ(form().cboPort.items, QStringList{modem.slavePath()});
    EXPECT_EQ(form().cboResponseTime.text(), "1000 mS");
    EXPECT_TRUE(form().fraModemVisible);

    dialog->chooseCommType(kComms);
    EXPECT_EQ(form().cboPort.items, (QStringList{silent.slaveName(), line.slavePath()}));
    EXPECT_EQ(form().cboResponseTime.text(), "300 mS"); // 1000 ms at 1200 baud
    // The opening and the two changes of type together cost the modem just two probes. A scan that
    // asked a port more than once would lengthen this list.
    EXPECT_EQ(modem.commands(), (QStringList{"AT", "AT"}));
    EXPECT_TRUE(panel().contains("Checking for Comm Port " + line.slavePath()));
    // The scan names each port in the panel while it tries it and must leave the panel empty at
    // the end.
    EXPECT_EQ(panel().last(), "");
    EXPECT_TRUE(form().cmdOK2Enabled);

    // No port answers as a modem: the sixteen fallback names and the box.
    ports = {silent.slaveName()};
    prompts.expectMessage(Prompts::OK,
                          "Unable to find the Modem, Please select the correct Comm Port form the port List 1 to 16",
                          "Comm Port Error");
    dialog->chooseCommType(kModem);
    EXPECT_EQ(form().cboPort.items.size(), 16);
    EXPECT_EQ(form().cboPort.items.first(), "ttyS0");
    EXPECT_EQ(form().cboPort.items.last(), "ttyS15");
    closeDialog();
    // The first fallback name is stored with place 1, although its own number is 0: the place
    // counts from one here too.
    EXPECT_EQ(valueOf("Properties", "CommPortName"), "ttyS0");
    EXPECT_EQ(valueOf("Properties", "CommPort"), "1");
}

TEST_F(Options, TheScanNeverClosesALiveLineAndReopensByNameAPortItClosed)
{
    ports = {silent.slaveName(), line.slavePath()};
    useLine();
    load();
    clickConnect();
    ASSERT_TRUE(shell().connected);
    CommPort& port = main->MSComm1();

    openDialog();
    EXPECT_EQ(form().cboPort.items, (QStringList{silent.slaveName(), line.slavePath()}));
    EXPECT_EQ(form().cboPort.text(), line.slavePath());
    EXPECT_TRUE(port.isOpen());
    // The simulator logs bytes that form no request as discarded. An "AT" sent down the live line
    // would turn up there, even if the connection survived it.
    for (const sim::LogEntry& e : sim.log().ofKind(sim::LogEntry::Kind::Discarded))
        EXPECT_FALSE(e.frame.contains("AT")) << "the live line was probed";
    closeDialog();
    EXPECT_TRUE(shell().connected);
    // A real read shows that the line still works; the connected flag alone would not notice a
    // port that had been closed and not opened again.
    EXPECT_TRUE(ReadRegisters(1, 1, 1));

    // A port open without a connection is closed for the scan and opened again by its name,
    // whichever entry the scan selects.
    manager->mnuDisConnect_Click();
    // The open port is deliberately not the stored one. If the dialog opened the list's selection
    // after the scan, the port would come back under the line's name and the last name check would
    // fail.
    port.setPortName(silent.slaveName());
    ASSERT_TRUE(port.open());
    openDialog();
    EXPECT_EQ(form().cboPort.text(), line.slavePath()); // the stored port
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(port.portName(), silent.slaveName());
    closeDialog();
}

TEST_F(Options, InitialiseSendsOnTheSelectedPortAndClosesOnlyAPortItOpened)
{
    ports = {silent.slaveName(), modem.slavePath()};
    saveProperty("CommType", "1");
    // Place 1 is the silent port, which did not answer as a modem and so is not offered. The box
    // falls on the modem's port, and the initialisation must go there and not to the stored place.
    saveProperty("CommPort", "1"); // the stored port is another one
    load();
    openDialog();
    ASSERT_EQ(form().cboPort.text(), modem.slavePath());
    form().chkConnect.checked = true;
    dialog->chkConnect_Click();
    EXPECT_TRUE(form().cmdModemIniVisible);
    // The blanks around the command are trimmed when the box is left, so the modem receives and
    // the settings store the bare text.
    form().txtModemCmd.text = " AT&F E0 ";
    dialog->txtModemCmd_Validate();
    EXPECT_EQ(shell().gsModemIni[1], "AT&F E0");

    dialog->cmdModemIni_Click();
    EXPECT_EQ(modem.commands().last(), "AT&F E0");
    EXPECT_EQ(panel().last(), "Response to initialisation: OK");
    EXPECT_EQ(form().cmdModemIniCaption, "Initialise");
    CommPort& port = main->MSComm1();
    // The port was closed before the click, so the dialog opened it itself and has to close it
    // again. Left open, it would block the next user of the port.
    EXPECT_FALSE(port.isOpen());

    // The main window holds the port open: it is used and stays open.
    port.setPortName(modem.slavePath());
    ASSERT_TRUE(port.open());
    // A reply other than OK is shown as it came in the box, while the panel reports an error.
    modem.setCommandReply("ERROR");
    prompts.expectMessage(Prompts::OK, "ERROR", "Response Error");
    dialog->cmdModemIni_Click();
    EXPECT_EQ(panel().last(), "Response to initialisation: ERROR");
    EXPECT_TRUE(port.isOpen());
    // Closes the port so that the last attempt again runs on one the dialog opens itself. With no
    // reply the box says "No Response", but the panel has the same text as for a refused command.
    port.close();

    // Nothing answers.
    modem.setCommandReply("");
    prompts.expectMessage(Prompts::OK, "No Response", "Response Error");
    dialog->cmdModemIni_Click();
    EXPECT_EQ(panel().last(), "Response to initialisation: ERROR");
    closeDialog();
    EXPECT_EQ(valueOf("Properties", "iniB4Connect"), "True");
    EXPECT_EQ(valueOf("Properties", "ModemIni1"), "AT&F E0");
}

TEST_F(Options, APortThatCannotBeOpenedStoresNothingAndKeepsThePreviousPort)
{
    ports = {line.slavePath()};
    useLine();
    load();
    clickConnect();
    openDialog();
    closeDialog(); // once, so that every key holds its stored form
    const QMap<QString, QString> before = properties();

    openDialog();
    // A scan would not list a port that does not exist, so the test adds one by hand. The port
    // entries and the box's items run in parallel, so both need it at index 1 before the click
    // handler reads the selection.
    form().ports << PortEntry{"/dev/vz-no-such-port", 2};
    form().cboPort.items << "/dev/vz-no-such-port";
    form().cboPort.index = 1;
    dialog->cboPort_Click();
    // A second, harmless change goes along with the bad port. Had the units been stored before the
    // port was tried, the comparison with the earlier settings would fail.
    form().cboUnits.index = 1;
    prompts.expectMessage(Prompts::OK);
    closeDialog();

    EXPECT_EQ(prompts.shown().back().icon, Prompts::Exclamation);
    EXPECT_TRUE(prompts.shown().back().text.contains("/dev/vz-no-such-port")) << prompts.shown().back().text.toStdString();
    EXPECT_EQ(properties(), before);
    CommPort& port = main->MSComm1();
    EXPECT_TRUE(port.isOpen());
    // The attempt switched the one serial port object to another name, so the dialog has to
    // restore the old name and open it again. The read at the end proves that the connection
    // really works.
    EXPECT_EQ(port.portName(), line.slavePath());
    EXPECT_TRUE(shell().connected);
    EXPECT_TRUE(ReadRegisters(1, 1, 1));
}

TEST_F(Options, SettingsThatCannotBeWrittenAreSaidToBeSo)
{
    load();
    openDialog();
    // The settings file's place is taken by a folder: nothing can be written there.
    ASSERT_TRUE(QFile::remove(settingsPath));
    // A folder at this path makes the write fail even for a user whom file permissions would not
    // stop. It is put there after the dialog has opened, so that loading still finds a proper
    // file.
    ASSERT_TRUE(QDir().mkdir(settingsPath));
    prompts.expectMessage(Prompts::OK, "could not be saved", "Options");
    closeDialog();
    EXPECT_TRUE(prompts.shown().back().text.contains(
        "The settings of this dialog are in force until the program ends, but they could not be kept for the next "
        "start."));
}

TEST_F(Options, AnotherTypeWhileConnectedClosesTheConnectionAlongTheOldPath)
{
    ports = {silent.slaveName(), line.slavePath()};
    // From Modbus TCP to "Comms": the box, then the socket closes.
    useTcp();
    load();
    clickConnect();
    ASSERT_TRUE(shell().connected);
    openDialog();
    dialog->chooseCommType(kComms);
    // Queued after the type is chosen and before the dialog closes, because choosing alone leaves
    // the connection up. The text names the old and the new type.
    prompts.expectMessage(Prompts::OK, CloseConnectionText(kNetworkTcp, kComms), "Close Connection");
    closeDialog();
    EXPECT_FALSE(shell().connected);
    EXPECT_EQ(firstButton(), kDisconnectedLook);
    EXPECT_EQ(main->Winsock1().state(), NetSocket::Closed);
    EXPECT_EQ(shell().gbyCommType, kComms);
    EXPECT_EQ(valueOf("Properties", "CommType"), "0");

    // From "Comms" to "HART Comm" the line stays: no box, still connected.
    useLine();
    restart();
    clickConnect();
    ASSERT_TRUE(shell().connected);
    openDialog();
    // "Comms" and "HART Comm" share the serial port, so the change needs no disconnection. No
    // message is queued, and a box here would be an unexpected one.
    dialog->chooseCommType(kHart);
    closeDialog();
    EXPECT_TRUE(shell().connected);
    EXPECT_TRUE(main->MSComm1().isOpen());
}

// Every title the main window shows while Options closes is one the main window builds: a
// TCP connection's names its host and no speed, a serial line's its speed after "Comm Speed: ".
TEST_F(Options, TheTitleWhileOptionsSavesIsTheConnectionsOwn)
{
    const struct {
        const char* line;
        bool tcp;
        const char* names;
    } cases[] = {{"tcp", true, " - Host IP: 127.0.0.1"}, {"serial", false, " - Comm Speed: 19200"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        if (c.tcp) {
            useTcp();
            load();
        } else {
            useLine();
            restart();
        }
        clickConnect();
        ASSERT_TRUE(shell().connected);
        const QString connectedTitle = view.caption;
        ASSERT_TRUE(connectedTitle.contains(QString::fromLatin1(c.names))) << connectedTitle.toStdString();
        openDialog();
        // Drops what connecting and opening recorded, so that only the captions set during the
        // closing are checked.
        view.events.clear();
        closeDialog();
        const QStringList captions = view.events.filter(QRegularExpression(QStringLiteral("^setCaption ")));
        // Without this check the loop below would pass with no caption at all.
        ASSERT_FALSE(captions.isEmpty());
        // The connected title, then with the model's name after it once the dialog has closed;
        // nothing glued to it.
        const QString base = QStringLiteral("setCaption ") + connectedTitle;
        for (const QString& caption : captions) {
            EXPECT_TRUE(caption == base || caption.startsWith(base + QStringLiteral(" - "))) << caption.toStdString();
            // Only the part after the connected title is searched, because a serial line's own
            // title rightly contains "Comm Speed".
            EXPECT_FALSE(caption.mid(base.size()).contains(QLatin1String("Speed"))) << caption.toStdString();
        }
    }
}

TEST_F(Options, AnotherDeviceWhileConnectedIsReadByTheOpenInfoScreen)
{
    seedTags({"01", "02"});
    useTcp();
    load();
    clickConnect();
    QStringList events;
    // Stands in for the Info screen and records the calls it gets. It has to be registered and
    // marked as open, or the dialog would have no open screen to refresh.
    FakeScreen info{13, QStringLiteral("Info")};
    info.events = &events;
    FormRegistry::instance().registerForm(FormId::Info, &info);
    shell().gFormOpen[10] = 10;

    openDialog();
    closeDialog(); // the same device: nothing read
    EXPECT_TRUE(events.isEmpty());

    openDialog();
    dialog->chooseRecord(2, rowOf(2, "02"));
    // The device changes at once in the shell and on the toolbar, while the dialog is still open.
    EXPECT_EQ(shell().glDeviceID, 2);
    EXPECT_EQ(view.deviceIdText(), "02");
    closeDialog();
    // The whole list is compared, so a second read of the screen would fail as well as a missing
    // one.
    EXPECT_EQ(events, QStringList{"Info cmdFunction_Click 0"});
    EXPECT_EQ(valueOf("Properties", "DeviceID"), "2");
    // The registry holds the address of a local object, so it must be taken out before the test
    // returns.
    FormRegistry::instance().unregisterForm(FormId::Info, &info);
}

TEST_F(Options, FeetRelabelsTheDistanceRowsOfAnOpenQuickStartScreen)
{
    useTcp();
    load();
    clickConnect();
    ASSERT_EQ(shell().identity.ModelCode, 0);
    FakeScreen quickStart{22};
    FormRegistry::instance().registerForm(FormId::QuickStart, &quickStart);
    shell().gFormOpen[0] = 1;
    defineRow(0, 0, {"Low Level", 12, 12, UnitsDistance, 1000, 0, 60, "0.000", 0, 0, 1, "(m):"});
    // The unit counts in thousandths of a metre: 3048 / 1000 = 3.048 m, and times 3.28084 that is
    // 10.000 ft. The raw value stays as it is; only the factor and the label change.
    params().gvParamTable.set(0, 0, ParamColumn::WorkingValue, ParamCell(3048));
    params().gvParamTable.set(0, 0, ParamColumn::ConfirmedValue, ParamCell(3048));
    // Counted before the dialog opens, so neither the opening nor the closing may send a request.
    const int requests = int(sim.log().requests().size());

    openDialog();
    form().cboUnits.index = 1; // "Feet"
    closeDialog();

    EXPECT_EQ(quickStart.labels[0].caption, "Low Level(ft):");
    EXPECT_EQ(quickStart.row(0).Text(), "10.000");
    EXPECT_EQ(params().gdDistFactor, 3.28084);
    EXPECT_EQ(valueOf("Properties", "Units"), "1");
    EXPECT_EQ(int(sim.log().requests().size()), requests); // relabelled without asking the unit
    FormRegistry::instance().unregisterForm(FormId::QuickStart, &quickStart);
}

TEST_F(Options, ControlsThatTakeEffectAtOnce)
{
    load();
    shell().gbyAccessPriority = 6; // the shared-folder box shows at this level only
    openDialog();
    EXPECT_TRUE(form().chkInfoPath.visible);

    form().chkVer2.checked = true;
    dialog->chkVer2_Click();
    form().chkIsPaused.checked = true;
    dialog->chkIsPaused_Click();
    EXPECT_EQ(shell().gbyVer2Mode, 1);
    EXPECT_EQ(shell().giCheckIsPaused, 1);

    form().cboServer.index = 2;
    dialog->cboServer_Change();
    EXPECT_EQ(shell().glTCPServerPortNo, 25);
    EXPECT_EQ(view.events.last(), "showServerBoxes 25 60");

    // The tank view's database: a cancelled choice changes nothing, a file enables it, a
    // second click clears it.
    prompts.expectOpenFile("", "Open Network Database File");
    dialog->NetworkTankViewBtn_Click();
    EXPECT_EQ(form().NetworkTankText, "Network Tank View Disabled!");
    prompts.expectOpenFile("/srv/tanks/central.mdb", "Open Network Database File");
    dialog->NetworkTankViewBtn_Click();
    EXPECT_EQ(prompts.shown().back().defaultText, "DB Files (*.MDB)|*.mdb|All Files (*.*)|*.*");
    EXPECT_EQ(form().NetworkTankText, "Network Tank View Enabled!");
    EXPECT_EQ(form().NetworkTankColour, 0x0000C000u);
    EXPECT_EQ(shell().gsTankDBPath, "/srv/tanks/central.mdb");
    closeDialog();
    EXPECT_EQ(valueOf("Properties", "TankDBPath"), "/srv/tanks/central.mdb");
    EXPECT_EQ(valueOf("Properties", "Ver2Mode"), "1");

    openDialog();
    // No file box is queued this time: with a database set, the click clears it without asking.
    dialog->NetworkTankViewBtn_Click();
    EXPECT_EQ(form().NetworkTankText, "Network Tank View Disabled!");
    EXPECT_EQ(form().NetworkTankColour, 0x000000FFu);
    EXPECT_EQ(shell().gsTankDBPath, "");
    // A double click on a field label shows the Coms Range field.
    EXPECT_FALSE(form().comsRangeTxtbox.visible);
    dialog->Label1_DblClick();
    EXPECT_TRUE(form().comsRangeTxtbox.visible);
    // The record editor is not there yet: its box, and the list stays on its record.
    prompts.expectMessage(Prompts::OK, "The record editor is not available yet.");
    dialog->cmdSite_Click();
    EXPECT_EQ(form().dbcboSiteinfo[1].cell(1), "Default Site");
    closeDialog();
}

TEST_F(Options, RefusedEntriesGiveTheirTextAndTheirValueBack)
{
    load();
    openDialog();
    struct Case {
        const char* typed;
        const char* message;
        const char* after;
    };
    // All three refusals put back 502, the port in force: a reserved number, one above 65535 and a
    // fraction, which is refused rather than rounded to 503.
    const Case remotePorts[] = {
        {"20000", "Port number 20000 is reserved.\r\nPlease use another Port number.", "502"},
        {"70000", "Port number entered = 70000\r\nPort number must be <= 65535", "502"},
        {"502.6", "Port number entered = 502.6\r\nPort number must be a whole number.", "502"},
    };
    for (const Case& c : remotePorts) {
        form().cboRemotePort.text = c.typed;
        if (c.message)
            prompts.expectMessage(Prompts::OK, c.message, "Invalid Port");
        dialog->cboRemotePort_Validate();
        EXPECT_EQ(form().cboRemotePort.text, c.after) << c.typed;
    }
    EXPECT_EQ(prompts.shown().back().icon, Prompts::Information);

    // The values just outside 1 to 16 both become 16, so even 0 goes neither to the nearer limit
    // nor back to the earlier value.
    for (const char* typed : {"17", "0"}) {
        form().comsRangeTxtbox.text = typed;
        prompts.expectMessage(Prompts::OK, "Please enter a number betweem 1 and 16", "");
        dialog->comsRangeTxtbox_Change();
        EXPECT_EQ(form().comsRangeTxtbox.text, "16");
        EXPECT_EQ(shell().giComRange, 16);
    }
    form().comsRangeTxtbox.text = "3";
    dialog->comsRangeTxtbox_Change();
    EXPECT_EQ(shell().giComRange, 3);

    // A refused timeout returns to 60 with its reason in the panel. An empty message marks the
    // accepted entry, for which the panel is not checked.
    const Case timeouts[] = {
        {"0", "Connection timeout must be > 0 second.", "60"},
        {"", "Connection timeout must be in digit.", "60"},
        {"90", "", "90"},
    };
    for (const Case& c : timeouts) {
        form().txtConTimeOut.text = c.typed;
        dialog->txtConTimeOut_Validate();
        EXPECT_EQ(form().txtConTimeOut.text, c.after) << c.typed;
        if (*c.message) {
            EXPECT_EQ(panel().last(), c.message) << c.typed;
        }
    }
    EXPECT_EQ(shell().glTCPServerTimeout, 90);

    // This field is capped rather than put back: 16 becomes 15. It is entered in seconds and
    // stored in milliseconds, hence "15000" below.
    form().txtModelSetupTime.text = "16";
    dialog->txtModelSetupTime_Validate();
    EXPECT_EQ(form().txtModelSetupTime.text, "15");
    EXPECT_EQ(panel().last(), "Maximum set up time allowed is 15 seconds.");
    form().txtHostIP.text = " 0000000000 ";
    dialog->txtHostIP_Validate();
    EXPECT_EQ(form().txtHostIP.text, "");
    closeDialog();
    EXPECT_EQ(valueOf("Properties", "ModemSetupTime"), "15000");
    EXPECT_EQ(valueOf("Properties", "RemotePortNumber"), "502");
    EXPECT_EQ(valueOf("Properties", "ComRange"), "3");
}

} // namespace

// Escape after every control that takes effect at once, and a site whose modem details bring
// the link-server type: the settings in force, the stored keys and the toolbar's device list are
// those of the opening.
TEST_F(Options, ClosingWithoutSavingPutsBackWhatTheControlsSetAtOnce)
{
    ports = {silent.slaveName(), modem.slavePath()};
    addSite("Reservoir", "0412345678", 4321, "0755551234");
    {
        Database info;
        ASSERT_TRUE(info.openFile(infoPath(), Database::Mode::ReadWrite));
        // The device takes its SiteID from the new site's row, so the number need not be known
        // here. With a device of its own, the site changes the toolbar's list when it is chosen,
        // which the test needs in order to see the list put back.
        ASSERT_TRUE(info.exec("INSERT INTO TagInfo_tbl (TagNo, Description, SiteID, Deleted) "
                              "SELECT '09', 'Device 09', SiteID, 0 FROM SiteInfo_tbl WHERE Site = 'Reservoir'"));
    }
    load();
    // A full copy and not a reference: the controls below change the shell at once, and a
    // reference would change with it.
    const ShellState before = shell();
    const QMap<QString, QString> stored = properties();
    const QStringList listed = view.list.items;
    openDialog();
    dialog->chooseRecord(1, rowOf(1, "Reservoir"));
    ASSERT_EQ(form().cboCommType.text(), "VellLink Server");
    form().chkVer2.checked = true;
    dialog->chkVer2_Click();
    // Flipped rather than set, so that the click is a change whatever the box showed on opening.
    form().chkIsPaused.checked = !form().chkIsPaused.checked;
    dialog->chkIsPaused_Click();
    form().chkConnect.checked = true;
    dialog->chkConnect_Click();
    form().cboServer.index = 2;
    dialog->cboServer_Change();
    prompts.expectOpenFile("/srv/tanks/central.mdb", "Open Network Database File");
    dialog->NetworkTankViewBtn_Click();
    // These two checks make sure that the choices really took effect. Otherwise the comparisons
    // after closing would hold without anything having been put back.
    ASSERT_NE(shell().glSiteID, before.glSiteID);
    ASSERT_NE(view.list.items, listed);

    dialog->closeWithoutSaving();
    // The dialog is destroyed before the checks, so they also cover anything its destruction might
    // still store or apply.
    dialog.reset();
    EXPECT_EQ(properties(), stored);
    EXPECT_EQ(shell().gbyCommType, before.gbyCommType);
    EXPECT_EQ(shell().glSiteID, before.glSiteID);
    EXPECT_EQ(shell().glDeviceID, before.glDeviceID);
    EXPECT_EQ(shell().gsModemNo, before.gsModemNo);
    EXPECT_EQ(shell().gsDialNumber, before.gsDialNumber);
    EXPECT_EQ(shell().gbyVer2Mode, before.gbyVer2Mode);
    EXPECT_EQ(shell().giCheckIsPaused, before.giCheckIsPaused);
    EXPECT_EQ(shell().gbIniB4Connect, before.gbIniB4Connect);
    EXPECT_EQ(shell().glTCPServerPortNo, before.glTCPServerPortNo);
    EXPECT_EQ(shell().gsTankDBPath, before.gsTankDBPath);
    EXPECT_EQ(view.list.items, listed);
    EXPECT_EQ(shell().ActiveFrmNo, 0);
}
