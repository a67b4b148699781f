// What an operation changed in a unit when its link was lost under it (the simulator gone: the
// Modbus TCP peer closed, the UDP peer gone, the serial, HART or dial-up modem port's pty closed,
// the link server gone) is put back when that unit is next identified:
// in this run once the line is back (the toolbar's Connect, the Info screen's Read All on a line
// the program still holds, the device list switched to the unit from another one), or, the
// program closed meanwhile (close box, File > Exit, SIGTERM, SIGHUP), at a new run's Connect from
// what the program kept on disk. A line the program found gone by itself leaves panel 1 saying
// what it could not put back.
// No way out is taken while the link is down but the operation's window's close: the link itself
// goes. A line the program does not find gone (a socket it opens again at each request) is hung
// up once it is back, before the Connect.
//
// Transport × the kind of change (map request, mapping in 517, unlocked table, pause) × how the
// link was lost (the line back under the same name, or under another one, as a serial adapter
// plugged in again) × the operation's window (still open, or closed while the link is down) × what
// follows: the registers the operation changed hold their values of before once the unit is
// identified again, and nothing is left owed.

#include "OperationsUnderWay.h"

#include "core/UnitUndo.h"
#include "link/ConnectionManager.h"
#include "params/Pause.h"
#include "platform/system/ProgramEnding.h"
#include "dialupmodem.h"
#include "linkmodem.h"
#include "linkserverfrontend.h"
#include "udpfrontend.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QHostAddress>
#include <QUdpSocket>

using namespace vz;
using namespace vz::test;
using namespace vz::test::operations;

namespace {

enum class Line { Tcp, Udp, Serial, Hart, Modem, Link };
enum class LineBack { SameName, OtherName };
enum class OpWindow { Open, ClosedWhileDown };
// What follows the lost link: the unit identified again in this run (the toolbar's Connect, the
// Info screen's Read All on a line the program still holds, a switch from the device list to the
// unit after another one) or in a new run after the program's end.
enum class Then {
    ConnectThisRun,
    ReadAllThisRun,
    DeviceListThisRun,
    CloseBoxNewRun,
    FileExitNewRun,
    SigtermNewRun,
    SighupNewRun
};

struct LostLinkCase {
    Operation op;
    Line line;
    LineBack back;
    OpWindow window;
    Then then;
};

const char* lineName(Line l)
{
    switch (l) {
    case Line::Tcp:
        return "Tcp";
    case Line::Udp:
        return "Udp";
    case Line::Serial:
        return "Serial";
    case Line::Hart:
        return "Hart";
    case Line::Modem:
        return "Modem";
    case Line::Link:
        return "Link";
    }
    return "";
}

bool overPty(Line l)
{
    return l == Line::Serial || l == Line::Hart;
}
const char* thenName(Then t)
{
    switch (t) {
    case Then::ConnectThisRun:
        return "ConnectThisRun";
    case Then::ReadAllThisRun:
        return "ReadAllThisRun";
    case Then::DeviceListThisRun:
        return "DeviceListThisRun";
    case Then::CloseBoxNewRun:
        return "CloseBoxNewRun";
    case Then::FileExitNewRun:
        return "FileExitNewRun";
    case Then::SigtermNewRun:
        return "SigtermNewRun";
    case Then::SighupNewRun:
        return "SighupNewRun";
    }
    return "";
}

void PrintTo(const LostLinkCase& c, std::ostream* os)
{
    *os << c.op.name << "/" << lineName(c.line) << "/" << thenName(c.then);
}

std::string lostLinkCaseName(const ::testing::TestParamInfo<LostLinkCase>& p)
{
    const LostLinkCase& c = p.param;
    return std::string(c.op.name) + "_" + lineName(c.line) + (c.back == LineBack::OtherName ? "_Renamed" : "")
        + (c.window == OpWindow::ClosedWhileDown ? "_WindowClosed" : "") + "_" + thenName(c.then);
}

// Every box answered with its safe button; the texts kept to see what the user was told.
class SafeAnswersAfterLostLink : public Prompts {
public:
    QStringList texts;

protected:
    Result showMessage(const MessageBox& box) override
    {
        texts << box.text;
        switch (box.buttons) {
        case YesNo:
            return No;
        case OKOnly:
            return OK;
        default:
            return Cancel;
        }
    }
    QString showInput(const InputBox& box) override
    {
        texts << box.prompt;
        // The dial-up modem's number, as the user types it at each Connect.
        return box.prompt.contains(QStringLiteral("Phone Number")) ? QStringLiteral("0123456789") : QString();
    }
    QString showFileDialog(const FileDialog&) override { return {}; }
    bool showPrinterDialog(const QString&) override { return false; }
};

class OwedAfterLostLink : public OperationFixture, public ::testing::WithParamInterface<LostLinkCase> {
protected:
    void SetUp() override
    {
        OperationFixture::SetUp();
        // A local UDP port of this process's own: the port the program binds by default may be
        // held by another test process running beside this one.
        QUdpSocket free;
        ASSERT_TRUE(free.bind(QHostAddress::LocalHost, 0));
        ConnectionManager::setUdpLocalPort(free.localPort());
        // A second device in the site's list, for the user to switch to and back.
        if (GetParam().then == Then::DeviceListThisRun) {
            ASSERT_NO_FATAL_FAILURE(seedTags({"01", "02"}));
        }
        owedFile = dir.filePath("OwedToUnits.json");
        UnitUndo::instance().keepOnDisk(owedFile);
    }

    void TearDown() override
    {
        OperationFixture::TearDown();
        ConnectionManager::setUdpLocalPort(ConnectionManager::kUdpLocalPort);
    }

    // The unit as connectUnit sets it up, reached over the transport of the case; a serial line
    // is the pty under a fixed name, as a port the user has chosen.
    void connectOver(const Operation& op, Line line)
    {
        if (line == Line::Tcp) {
            ASSERT_NO_FATAL_FAILURE(connectUnit(op));
            return;
        }
        QString error;
        switch (line) {
        case Line::Udp:
            udp = std::make_unique<sim::UdpFrontEnd>(sim);
            ASSERT_TRUE(udp->bind(0, &error)) << error.toStdString();
            saveProperty("CommType", "3");
            saveProperty("HostName", "127.0.0.1");
            saveProperty("RemotePortNumber", QString::number(udp->port()));
            break;
        case Line::Serial:
        case Line::Hart:
            portName = dir.filePath("ttyLost0");
            ASSERT_TRUE(ptyOf(line).open(&error, portName)) << error.toStdString();
            saveProperty("CommType", line == Line::Hart ? "4" : "0");
            saveProperty("CommPortName", portName);
            saveProperty("Settings", line == Line::Hart ? "1200,O,8,1" : "19200,N,8,1");
            break;
        case Line::Modem:
            portName = dir.filePath("ttyModem0");
            ASSERT_TRUE(modem.open(&error, portName)) << error.toStdString();
            saveProperty("CommType", "1");
            saveProperty("CommPortName", portName);
            saveProperty("Settings", "19200,N,8,1");
            saveProperty("PhoneNo", "0123456789");
            break;
        case Line::Link:
            // The link server calls a device modem already on line: it answers at once.
            link.setReplyDelayMs(0);
            ASSERT_TRUE(link.listen(0, &error)) << error.toStdString();
            saveProperty("CommType", "5");
            saveProperty("LinkServerAddress", "127.0.0.1");
            saveProperty("TCPServerPortNo", QString::number(link.port()));
            saveProperty("TCPServerTimeout", "60");
            saveProperty("ModemNo", "447700");
            saveProperty("ModemPW", "4660");
            saveProperty("DialNumber", "+44 7700 900123");
            saveProperty("DialMode4VellLink", "1");
            saveProperty("GPRSConPeriod", "2");
            break;
        case Line::Tcp:
            break;
        }
        ASSERT_NO_FATAL_FAILURE(saveAccess(op.accessLevel, false));
        sim::RegisterImage image = modelImage(op.model);
        for (const auto& [address, value] : op.image)
            image.setValue(quint16(address), quint16(value));
        sim::SimUnit* added = sim.bus().addUnit(1, image);
        // Behind the link server the device modem answers first, as the link modem.
        if (line == Line::Link)
            added->addBehaviour<sim::LinkModemBehaviour>(modelImage(5));
        window = std::make_unique<frmMain>(settings, folders);
        window->onEndProgram = [] {};
        ASSERT_EQ(window->logic().Form_Load(), MainShell::LoadResult::Loaded);
        window->show();
        settleWindows();
        window->toolbarButton(1)->click();
        settleWindows();
        ASSERT_TRUE(shell().connected);
        sim::SimUnit* unit = sim.bus().unit(1);
        ASSERT_NE(unit, nullptr);
        unit->addBehaviour<sim::SpeedRegisterBehaviour>(RegCommSpeed.newMap, [](int) {});
        unit->addBehaviour<sim::MapCommandBehaviour>().setRunReads(-1);
        unit->addBehaviour<sim::MappedEchoBehaviour>();
        unit->addBehaviour<sim::TableBehaviour>();
        unit->addBehaviour<sim::UnlockBehaviour>();
        if (op.model == 11)
            unit->addBehaviour<sim::TdrCommandBehaviour>().setDigitiseReads(-1);
        unit->addBehaviour<sim::CommandRegisterBehaviour>(*unit);
    }
    sim::PtyFrontEnd& ptyOf(Line line) { return line == Line::Hart ? hart : pty; }

    // The user clicks the main window's device list and takes an entry with the arrow keys (and
    // Enter in the list when the click opened it), while another window (the operation's) may be
    // open beside it.
    static void pickDevice(QComboBox* list, const QString& entry)
    {
        const int at = list->findText(entry);
        ASSERT_GE(at, 0) << entry.toStdString();
        ASSERT_TRUE(list->isVisible() && list->isEnabled());
        QTest::mouseClick(list, Qt::LeftButton);
        settleWindows();
        QAbstractItemView* view = list->view();
        const bool opened = view->isVisible();
        const auto current = [&] { return opened ? view->currentIndex().row() : list->currentIndex(); };
        for (int step = 0; step < list->count() && current() != at; ++step) {
            QTest::keyClick(opened ? static_cast<QWidget*>(view) : list, current() < at ? Qt::Key_Down : Qt::Key_Up);
            settleWindows();
        }
        if (opened)
            QTest::keyClick(view, Qt::Key_Return);
        settleWindows();
        ASSERT_EQ(list->currentText(), entry);
    }

    // The simulator goes as the change goes out: the unit has taken it.
    void loseTheLinkAtTheChange(const Operation& op, Line line)
    {
        watch = QObject::connect(&sim.log(), &sim::RequestLog::added, window.get(), [this, op, line](const sim::LogEntry& e) {
            if (e.kind != sim::LogEntry::Kind::Request || lost || !isWrite(e.pdu, op.changeRegister, op.changeValue))
                return;
            lost = true;
            QTimer::singleShot(0, window.get(), [this, line] {
                switch (line) {
                case Line::Tcp:
                    lostPort = tcp.port();
                    tcp.close();
                    tcp.dropConnections();
                    break;
                case Line::Udp:
                    lostPort = udp->port();
                    udp.reset();
                    break;
                case Line::Serial:
                case Line::Hart:
                    ptyOf(line).close();
                    break;
                case Line::Modem:
                    modem.close();
                    break;
                case Line::Link:
                    lostPort = link.port();
                    link.close();
                    link.dropConnections();
                    break;
                }
            });
        });
    }

    // The simulator is back, with the unit as it was left.
    void linkBack(Line line, LineBack back)
    {
        QObject::disconnect(watch);
        QString error;
        if (line == Line::Tcp) {
            ASSERT_TRUE(tcp.listen(lostPort, &error)) << error.toStdString();
            return;
        }
        if (line == Line::Udp) {
            udp = std::make_unique<sim::UdpFrontEnd>(sim);
            ASSERT_TRUE(udp->bind(lostPort, &error)) << error.toStdString();
            return;
        }
        if (line == Line::Modem) {
            ASSERT_TRUE(modem.open(&error, portName)) << error.toStdString();
            return;
        }
        if (line == Line::Link) {
            ASSERT_TRUE(link.listen(lostPort, &error)) << error.toStdString();
            return;
        }
        if (back == LineBack::SameName) {
            ASSERT_TRUE(ptyOf(line).open(&error, portName)) << error.toStdString();
            return;
        }
        // Another port name: the user chooses it before connecting.
        ASSERT_TRUE(ptyOf(line).open(&error)) << error.toStdString();
        portName = ptyOf(line).slavePath();
        saveProperty("CommPortName", portName);
        shell().gsCommPortName = portName;
    }

    sim::PtyFrontEnd hart{sim, sim::SerialProtocol::Hart};
    std::unique_ptr<sim::UdpFrontEnd> udp;
    sim::DialUpModemFrontEnd modem{sim};
    sim::LinkServerFrontEnd link{sim};
    QString owedFile;
    QString portName;
    QMetaObject::Connection watch;
    bool lost = false;
    // The program's own attempt to connect again after a port error has ended.
    bool reconnectEnded = false;
    static constexpr int kReconnectEndsMs = 60000;
};

} // namespace

TEST_P(OwedAfterLostLink, IsPutBackAtTheNextIdentification)
{
    const LostLinkCase& c = GetParam();
    Installed<Prompts, SafeAnswersAfterLostLink> answers;
    if (c.then == Then::SigtermNewRun || c.then == Then::SighupNewRun)
        InstallWidgetMapHook();
    ASSERT_NO_FATAL_FAILURE(connectOver(c.op, c.line));
    ASSERT_NO_FATAL_FAILURE(c.op.open(*this));
    std::map<int, int> before;
    for (int r : c.op.registers)
        before[r] = reg(r);

    if (auto* connections = dynamic_cast<ConnectionManager*>(&ConnectionServices::instance()))
        QObject::connect(connections, &ConnectionManager::commErrorHandled, window.get(), [this] { reconnectEnded = true; });
    loseTheLinkAtTheChange(c.op, c.line);
    ASSERT_NO_FATAL_FAILURE(c.op.start(*this));
    ASSERT_TRUE(QTest::qWaitFor([this] { return lost; }, 20000)) << "the change did not go out";
    // The operation runs on against the lost link for a while, as the user looks at it.
    WaitMs(std::max(c.op.betweenMs, 1500));
    untilQuiet();
    if (c.window == OpWindow::ClosedWhileDown) {
        takeWayOut(Way::WindowClose, c.op.window);
        untilQuiet();
    }
    bool changed = false;
    for (int r : c.op.registers)
        changed = changed || reg(r) != before[r];
    ASSERT_TRUE(changed) << "nothing reached the unit after the link was lost: nothing is owed";
    // A line the program found gone and hung up by itself: panel 1 still says what it could not
    // put back, whatever the program and the stopped operation said since (on a serial line,
    // once its own attempt to connect again has ended).
    if (!shell().connected && c.window == OpWindow::Open) {
        if (overPty(c.line) || c.line == Line::Modem) {
            if (auto* connections = dynamic_cast<ConnectionManager*>(&ConnectionServices::instance()))
                (void)waitUntil(kReconnectEndsMs, [this] { return reconnectEnded; },
                                {WakeOn(connections, &ConnectionManager::commErrorHandled)});
            untilQuiet();
        }
        const QString shown = window->statusPanels().panelLabel(kPanelStatus)->text();
        EXPECT_TRUE(shown.contains("Could not put back: ")) << shown.toStdString();
    }

    std::map<int, int> otherBefore;
    int otherDevice = 0;
    switch (c.then) {
    case Then::ConnectThisRun:
        ASSERT_NO_FATAL_FAILURE(linkBack(c.line, c.back));
        // A line that the program has not found gone (a socket it reconnects at each request)
        // is hung up first: the toolbar then offers Connect.
        if (shell().connected) {
            window->toolbarButton(1)->click();
            untilQuiet();
        }
        ASSERT_FALSE(shell().connected);
        window->toolbarButton(1)->click();
        break;
    case Then::ReadAllThisRun:
        // The line the program still holds: the Info screen's Read All identifies the unit.
        ASSERT_NO_FATAL_FAILURE(linkBack(c.line, c.back));
        ASSERT_TRUE(shell().connected);
        setupItem("InfoScreen");
        ASSERT_NE(shownWindow("Info"), nullptr);
        click("Info", "Read All Parameters");
        break;
    case Then::DeviceListThisRun: {
        // Another unit answers at the list's next device: on the line the program has hung up,
        // the user picks it in the device list and connects, then picks the unit back.
        QComboBox* list = window->deviceIdCombo();
        const QString unitEntry = list->currentText();
        QString otherEntry;
        for (int i = 0; i < list->count() && otherEntry.isEmpty(); ++i) {
            bool numeric = false;
            const int device = list->itemText(i).toInt(&numeric);
            if (numeric && device != shell().glDeviceID)
                otherEntry = list->itemText(i);
        }
        ASSERT_FALSE(otherEntry.isEmpty()) << "no other device in the list";
        sim::RegisterImage other = modelImage(c.op.model);
        other.setValue(1, quint16(reg(1) + 1));
        otherDevice = otherEntry.toInt();
        sim.bus().addUnit(quint8(otherDevice), other);
        for (int r : c.op.registers)
            otherBefore[r] = other.value(quint16(r));
        ASSERT_NO_FATAL_FAILURE(linkBack(c.line, c.back));
        ASSERT_FALSE(shell().connected);
        ASSERT_NO_FATAL_FAILURE(pickDevice(list, otherEntry));
        untilQuiet();
        window->toolbarButton(1)->click();
        untilQuiet();
        ASSERT_TRUE(shell().connected);
        ASSERT_EQ(shell().glDeviceID, otherDevice);
        ASSERT_NO_FATAL_FAILURE(pickDevice(list, unitEntry));
        break;
    }
    case Then::CloseBoxNewRun:
    case Then::FileExitNewRun:
    case Then::SigtermNewRun:
    case Then::SighupNewRun: {
        if (c.then == Then::CloseBoxNewRun)
            takeWayOut(Way::CloseBox, c.op.window);
        else if (c.then == Then::FileExitNewRun)
            takeWayOut(Way::FileExit, c.op.window);
        else
            ::raise(c.then == Then::SigtermNewRun ? SIGTERM : SIGHUP);
        untilQuiet();
        ASSERT_TRUE(QFile::exists(owedFile)) << "nothing was kept for the next run";
        if (c.then == Then::CloseBoxNewRun || c.then == Then::FileExitNewRun) {
            const bool told = std::any_of(answers.texts.begin(), answers.texts.end(), [](const QString& t) {
                return t.startsWith("The program could not put these units back as they were:");
            });
            EXPECT_TRUE(told) << answers.texts.join(" | ").toStdString();
        }
        ASSERT_NO_FATAL_FAILURE(linkBack(c.line, c.back));
        ASSERT_NO_FATAL_FAILURE(newRun(owedFile));
        window->toolbarButton(1)->click();
        break;
    }
    }
    untilQuiet();

    ASSERT_TRUE(shell().connected);
    for (int r : c.op.registers)
        EXPECT_EQ(reg(r), before[r]) << "register " << r;
    // The other unit identified meanwhile owed nothing and was sent nothing of it.
    for (const auto& [r, value] : otherBefore)
        EXPECT_EQ(sim.bus().unit(quint8(otherDevice))->image().value(quint16(r)), value) << "device " << otherDevice << ", register " << r;
    EXPECT_EQ(UnitUndo::instance().count(), 0) << UnitUndo::instance().owedDescriptions().join(" | ").toStdString();
    EXPECT_FALSE(QFile::exists(owedFile)) << "the put-back entries stay on disk";
}

std::vector<LostLinkCase> LostLinkCases()
{
    std::vector<LostLinkCase> cases;
    // One change of each kind: the map request (100), a mapping (517 with a pause), a table
    // write (the unlocked table 101 with a pause), a pause alone.
    const Operation kinds[] = {kMapData, kMapping, kWriteVolume, kTransducerNumber};
    const Then allThen[] = {Then::ConnectThisRun, Then::ReadAllThisRun, Then::DeviceListThisRun, Then::CloseBoxNewRun,
                            Then::FileExitNewRun, Then::SigtermNewRun, Then::SighupNewRun};
    for (const Operation& op : kinds) {
        for (Line line : {Line::Tcp, Line::Udp, Line::Serial, Line::Hart, Line::Modem, Line::Link}) {
            for (Then then : allThen) {
                // Read All needs the line still held: the others the program hangs up by itself,
                // and its Connect identifies the unit first. The device list is switched on a line
                // the program has hung up (where it still holds the line, the operation's window
                // keeps the list disabled while it polls, and its close puts the unit back itself).
                const bool held = line == Line::Tcp || line == Line::Udp;
                if ((then == Then::ReadAllThisRun && !held) || (then == Then::DeviceListThisRun && held))
                    continue;
                // Every way on with the window open; its close while the link is down, and a serial
                // port back under another name, on the next Connect and on one close.
                cases.push_back({op, line, LineBack::SameName, OpWindow::Open, then});
                if (then == Then::ConnectThisRun || then == Then::FileExitNewRun)
                    cases.push_back({op, line, LineBack::SameName, OpWindow::ClosedWhileDown, then});
                if (overPty(line) && (then == Then::ConnectThisRun || then == Then::SigtermNewRun))
                    cases.push_back({op, line, LineBack::OtherName, OpWindow::Open, then});
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(LostLink, OwedAfterLostLink, ::testing::ValuesIn(LostLinkCases()), lostLinkCaseName);
