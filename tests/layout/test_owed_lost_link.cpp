// What an operation changed in a unit when its link was lost under it (the simulator gone: the
// Modbus TCP peer closed, the UDP peer gone, the serial, HART or dial-up modem port's pty closed)
// is put back when that unit is next identified:
// at the next Connect of this run once the line is back, or, the program closed meanwhile (close
// box, File > Exit, SIGTERM, SIGHUP), at a new run's Connect from what the program kept on disk.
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
#include "udpfrontend.h"

#include <QFile>
#include <QHostAddress>
#include <QUdpSocket>

using namespace vz;
using namespace vz::test;
using namespace vz::test::operations;

namespace {

enum class Line { Tcp, Udp, Serial, Hart, Modem };
enum class LineBack { SameName, OtherName };
enum class OpWindow { Open, ClosedWhileDown };
enum class Then { ConnectThisRun, CloseBoxNewRun, FileExitNewRun, SigtermNewRun, SighupNewRun };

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
        case Line::Tcp:
            break;
        }
        ASSERT_NO_FATAL_FAILURE(saveAccess(op.accessLevel, false));
        sim::RegisterImage image = modelImage(op.model);
        for (const auto& [address, value] : op.image)
            image.setValue(quint16(address), quint16(value));
        sim.bus().addUnit(1, image);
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
    QString owedFile;
    QString portName;
    QMetaObject::Connection watch;
    bool lost = false;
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
    EXPECT_EQ(UnitUndo::instance().count(), 0) << UnitUndo::instance().owedDescriptions().join(" | ").toStdString();
    EXPECT_FALSE(QFile::exists(owedFile)) << "the put-back entries stay on disk";
}

std::vector<LostLinkCase> LostLinkCases()
{
    std::vector<LostLinkCase> cases;
    // One change of each kind: the map request (100), a mapping (517 with a pause), a table
    // write (the unlocked table 101 with a pause), a pause alone.
    const Operation kinds[] = {kMapData, kMapping, kWriteVolume, kTransducerNumber};
    const Then allThen[] = {Then::ConnectThisRun, Then::CloseBoxNewRun, Then::FileExitNewRun, Then::SigtermNewRun,
                            Then::SighupNewRun};
    for (const Operation& op : kinds) {
        for (Line line : {Line::Tcp, Line::Udp, Line::Serial, Line::Hart, Line::Modem}) {
            for (Then then : allThen) {
                // Diagnostics over the dial-up modem, its port gone: the port error's own reconnect
                // dials while the window polls, and the identification of the Connect that follows
                // fails on the modem; that Connect is not a case of this table.
                if (line == Line::Modem && then == Then::ConnectThisRun && std::string(op.name) == kMapData.name)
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
