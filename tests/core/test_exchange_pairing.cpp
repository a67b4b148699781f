// Each request gets its own reply or a failure, never another request's, over every transport
// and every way a reply can come: on time, trickled a byte at a time (within the line's
// character time-out, and with gaps longer than it), begun before the wait ends and finished
// after it, late past the wait, and so late that it arrives during the next request. Over real
// time, against the simulator: a serial pty, a dial-up line (a pty), HART (a pty), Modbus TCP,
// Modbus UDP and the link server.
//
// Each row runs reads of two registers in turn (their replies differ only in their value), two
// writes of one register with new values (their echoes differ only in their value) and a read
// again. A read reported done must carry its own register's value; a write reported done must
// carry the value it sent, and the unit must hold it. A write that got no reply is read back
// as the program's parameter write does: it is reported done only when the read-back finds
// the value sent, and it must never be reported failed while the unit holds the value when
// the unit answered in time.

#include "ExchangeTestSupport.h"
#include "core/Exchange.h"
#include "core/Frames.h"
#include "core/RegisterAccess.h"
#include "crc16.h"
#include "hartshape.h"
#include "linkserverfrontend.h"
#include "platform/ports/CommPort.h"
#include "platform/ports/NetSocket.h"
#include "platform/system/Waiter.h"
#include "PtyPair.h"
#include "ptyfrontend.h"
#include "simulator.h"
#include "tcpfrontend.h"
#include "udpfrontend.h"

#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace vz;
using vz::sim::Fault;

namespace {

constexpr int kPairingTimeoutMs = 200;
constexpr int kPairingRegA = 100;
constexpr int kPairingRegB = 101;
constexpr int kPairingWriteReg = 20;

enum class PairingLine { Serial, DialUp, Hart, Tcp, Udp, Link };

const char* lineName(PairingLine l)
{
    switch (l) {
    case PairingLine::Serial: return "Serial";
    case PairingLine::DialUp: return "DialUp";
    case PairingLine::Hart: return "Hart";
    case PairingLine::Tcp: return "Tcp";
    case PairingLine::Udp: return "Udp";
    case PairingLine::Link: return "Link";
    }
    return "";
}

uint8_t commTypeOf(PairingLine l)
{
    switch (l) {
    case PairingLine::Serial: return 0;
    case PairingLine::DialUp: return 1;
    case PairingLine::Tcp: return 2;
    case PairingLine::Udp: return 3;
    case PairingLine::Hart: return 4;
    case PairingLine::Link: return 5;
    }
    return 0;
}

bool isSerialLine(PairingLine l)
{
    return l == PairingLine::Serial || l == PairingLine::DialUp || l == PairingLine::Hart;
}

// How the unit answers every request.
enum class Timing {
    OnTime,         // the whole reply at half the wait
    TrickleNarrow,  // a byte at a time from 0.1 x the wait, gaps within 3.5 characters
    TrickleWide,    // the same, with gaps longer than 3.5 characters
    Straddle,       // its first bytes just before the wait ends, the rest a byte at a time after
    Late,           // the whole reply 1.3 x the wait, during the pause after it
    IntoNext,       // the whole reply after every pass of its exchange, during the next one
    TrickleThrough, // the first reply a byte at a time so slowly that it ends in the next exchange
};

const char* timingName(Timing t)
{
    switch (t) {
    case Timing::OnTime: return "OnTime";
    case Timing::TrickleNarrow: return "TrickleNarrow";
    case Timing::TrickleWide: return "TrickleWide";
    case Timing::Straddle: return "Straddle";
    case Timing::Late: return "Late";
    case Timing::IntoNext: return "IntoNext";
    case Timing::TrickleThrough: return "TrickleThrough";
    }
    return "";
}

struct PairingRow {
    PairingLine line;
    Timing timing;
};

void PrintTo(const PairingRow& r, std::ostream* os)
{
    *os << lineName(r.line) << ", " << timingName(r.timing);
}

class PairingTable : public test::CoreFixture, public testing::WithParamInterface<PairingRow> {
protected:
    PairingTable()
    {
        image.setValue(kPairingRegA, 1111);
        image.setValue(kPairingRegB, 2222);
        image.setValue(kPairingWriteReg, 7);
        shell().connected = true;
    }
    ~PairingTable() override
    {
        core().MSComm1 = nullptr;
        core().Winsock1 = nullptr;
        port.close();
        socket.close();
    }

    void open(PairingLine l)
    {
        QString error;
        unit = sim.bus().addUnit(1, image);
        core().glReplyTimeout = kPairingTimeoutMs;
        shell().gbyCommType = commTypeOf(l);
        if (isSerialLine(l)) {
            sim::PtyFrontEnd& front = l == PairingLine::Hart ? hart : rtu;
            ASSERT_TRUE(front.open(&error, devices.filePath(QStringLiteral("ttyVZpair")))) << error.toStdString();
            port.setPortName(front.linkPath());
            ASSERT_TRUE(port.setSettings(l == PairingLine::Hart ? QStringLiteral("1200,O,8,1") : QStringLiteral("19200,N,8,1")));
            ASSERT_TRUE(port.open());
            core().MSComm1 = &port;
            return;
        }
        quint16 peerPort = 0;
        if (l == PairingLine::Tcp) {
            ASSERT_TRUE(tcp.listen(0, &error)) << error.toStdString();
            peerPort = tcp.port();
        } else if (l == PairingLine::Udp) {
            ASSERT_TRUE(udp.bind(0, &error)) << error.toStdString();
            peerPort = udp.port();
        } else {
            link.setReplyDelayMs(0);
            ASSERT_TRUE(link.listen(0, &error)) << error.toStdString();
            peerPort = link.port();
        }
        socket.setProtocol(l == PairingLine::Udp ? NetSocket::Udp : NetSocket::Tcp);
        socket.setRemoteHost(QStringLiteral("127.0.0.1"));
        socket.setRemotePort(peerPort);
        ASSERT_TRUE(socket.connectToPeer());
        ASSERT_TRUE(waitUntil(3000, [&] { return socket.state() == NetSocket::Connected; },
                              {WakeOn(&socket, &NetSocket::connected)}));
        core().Winsock1 = &socket;
        if (l == PairingLine::Link) {
            // The session's opening line; the server says "-7" once the unit's modem is on.
            QByteArray line = "Master=1," + QByteArray("0123456789").leftJustified(30, ' ');
            line += test::bytes("12 34");
            line += QByteArray("5551234").leftJustified(12, ' ') + "\r\n";
            socket.sendData(line);
            ASSERT_TRUE(waitUntil(3000, [&] { return socket.bytesReceived() >= 4; },
                                  {WakeOn(&socket, &NetSocket::dataArrived)}));
            ASSERT_EQ(socket.getData(), QByteArray("-7\r\n"));
        }
    }

    // The whole wait of one pass of a one-register read: the request's line time and the reply wait.
    static int waitOfARead()
    {
        const QString settings = core().MSComm1 ? core().MSComm1->settings() : QString();
        const uint8_t type = shell().gbyCommType;
        const int requestBytes = type == 4 ? 14 : 8;
        return RequestWireMs(type, settings, requestBytes) + ReplyWaitMs(type, settings, 7);
    }

    // 3.5 characters of the line; a network link has none, 2 ms stands for it.
    static double characterGap()
    {
        return core().MSComm1 ? 3.5 * CharacterMs(core().MSComm1->settings()) : 2.0;
    }

    void addFaults(Timing t)
    {
        const int wait = waitOfARead();
        const double gap = characterGap();
        // A one-register read's reply: 7 bytes, on HART a preamble and 9; on TCP a header more.
        switch (t) {
        case Timing::OnTime:
            sim.faults().add(Fault::delay(wait / 2));
            break;
        case Timing::TrickleNarrow:
            sim.faults().add(Fault::delay(wait / 10));
            sim.faults().add(Fault::trickle(std::max(1, int(std::floor(gap * 0.6)))));
            break;
        case Timing::TrickleWide:
            // On HART the preamble goes together and the frame's bytes a byte at a time: at 40 ms
            // a byte the whole reply, preamble and all, ended only in the pause after the wait,
            // and the simulator's byte timers, each started when the one before fired, came
            // 100 ms later on a loaded machine: the reply missed the pause.
            sim.faults().add(Fault::delay(wait / 10));
            sim.faults().add(Fault::trickle(int(std::ceil(gap * 1.2)) + 1, shell().gbyCommType == 4 ? 5 : 0));
            break;
        case Timing::Straddle: {
            // Its first bytes (on HART the preamble and 3 more) 4 % of the wait before the
            // time-out, the rest a byte at a time after it: on a serial line within 3.5
            // characters, on a network link 12 ms apart.
            const bool serial = core().MSComm1 != nullptr;
            const int from = shell().gbyCommType == 4 ? 8 : 3;
            sim.faults().add(Fault::delay(wait - std::max(2, wait / 25)));
            sim.faults().add(Fault::trickle(serial ? std::max(1, int(std::floor(gap * 0.6))) : 12, from));
            break;
        }
        case Timing::Late:
            sim.faults().add(Fault::delay(int(std::lround(1.3 * wait))));
            break;
        case Timing::IntoNext:
            // On a serial line 4 x the wait: after both sends and pauses, before the next request
            // once it has waited the line quiet. A network exchange sends once and waits twice:
            // half a wait into the next exchange.
            sim.faults().add(Fault::delay(core().MSComm1 ? 4 * wait : 2 * (wait + 200) + 50 + wait / 2));
            break;
        case Timing::TrickleThrough:
            // Gaps of half the wait (a whole wait on the direct line and dial-up, whose reply is
            // the shortest): the reply's last bytes come after its exchange has given up.
            sim.faults().add(Fault::trickle(core().MSComm1 && shell().gbyCommType != 4 ? wait : wait / 2).once());
            break;
        }
    }

    void read(int reg)
    {
        if (!ReadRegisters(1, reg, 1)) {
            ++failed;
            return;
        }
        const int got = MakeWord(core().gbyRxBuf[3], core().gbyRxBuf[4]);
        if (got != image.value(quint16(reg)))
            faults << QStringLiteral("read of %1 reported %2; the unit holds %3").arg(reg).arg(got).arg(image.value(quint16(reg)));
    }

    void write(int value)
    {
        if (WriteRegister(1, kPairingWriteReg, value)) {
            const int echo = MakeWord(core().gbyRxBuf[4], core().gbyRxBuf[5]);
            const int held = unit->image().value(kPairingWriteReg);
            if (echo != value || held != value)
                faults << QStringLiteral("write of %1 reported Successful with the echo of %2; the unit holds %3")
                              .arg(value).arg(echo).arg(held);
            return;
        }
        // As the parameter write: a read-back, and the write's late echo when that fails too.
        bool done = false;
        if (core().lastFailure != ExchangeFailure::DeviceException && ReadRegisters(1, kPairingWriteReg, 1)) {
            const int got = MakeWord(core().gbyRxBuf[3], core().gbyRxBuf[4]);
            done = got == value;
            if (done && unit->image().value(kPairingWriteReg) != value)
                faults << QStringLiteral("write of %1 found by a read-back of another request").arg(value);
        } else if (const std::optional<int32_t> echoed = AwaitLateWriteEcho(1, kPairingWriteReg)) {
            done = *echoed == value;
            if (unit->image().value(kPairingWriteReg) != *echoed)
                faults << QStringLiteral("late echo of %1 taken; the unit holds %2").arg(*echoed).arg(unit->image().value(kPairingWriteReg));
        }
        if (!done)
            ++failed;
    }

    sim::RegisterImage image;
    QTemporaryDir devices;
    test::ScopedConnection connection;
    test::ScopedForms forms;
    sim::Simulator sim;
    sim::SimUnit* unit = nullptr;
    sim::PtyFrontEnd rtu{sim};
    sim::PtyFrontEnd hart{sim, sim::SerialProtocol::Hart};
    sim::TcpFrontEnd tcp{sim};
    sim::UdpFrontEnd udp{sim};
    sim::LinkServerFrontEnd link{sim};
    NetSocket socket;
    CommPort port;
    QStringList faults;
    int failed = 0;
};

std::vector<PairingRow> PairingRows()
{
    std::vector<PairingRow> rows;
    for (PairingLine l : {PairingLine::Serial, PairingLine::DialUp, PairingLine::Hart, PairingLine::Tcp,
                          PairingLine::Udp, PairingLine::Link}) {
        for (Timing t : {Timing::OnTime, Timing::TrickleNarrow, Timing::TrickleWide, Timing::Straddle, Timing::Late,
                         Timing::IntoNext, Timing::TrickleThrough}) {
            // One datagram is one frame: a reply trickled over UDP is no reply.
            if (l == PairingLine::Udp && t != Timing::OnTime && t != Timing::Late && t != Timing::IntoNext)
                continue;
            rows.push_back({l, t});
        }
    }
    return rows;
}

std::string PairingRowName(const testing::TestParamInfo<PairingRow>& info)
{
    return std::string(lineName(info.param.line)) + "_" + timingName(info.param.timing);
}

}  // namespace

TEST_P(PairingTable, EachRequestGetsItsOwnReplyOrAFailure)
{
    const PairingRow row = GetParam();
    open(row.line);
    addFaults(row.timing);
    read(kPairingRegA);
    read(kPairingRegB);
    write(5200);
    write(5300);
    read(kPairingRegA);
    read(kPairingRegB);
    std::printf("%-26s requests %2lld  failed %d  wrong %lld\n", testing::PrintToString(row).c_str(),
                static_cast<long long>(sim.log().requests().size()), failed, static_cast<long long>(faults.size()));
    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString() << "\nwire: "
                                  << test::wireFrames(sim.log()).join(" | ").toStdString();
    // The unit answered every request within the wait or the pause after it: nothing fails;
    // only the first read fails whose reply was still trickling in after its exchange.
    if (row.timing != Timing::IntoNext) {
        EXPECT_LE(failed, row.timing == Timing::TrickleThrough ? 1 : 0) << test::wireFrames(sim.log()).join(" | ").toStdString();
    }
    // What is still coming ends before the fixture goes.
    for (int i = 0; i < 1000 && sim.log().replies().size() < sim.log().requests().size(); ++i)
        WaitMs(10);
}

INSTANTIATE_TEST_SUITE_P(Transports, PairingTable, testing::ValuesIn(PairingRows()), PairingRowName);

// A late answer of an earlier request comes whole, in the same read as the head of this
// request's own answer; the rest of the own answer comes within the wait, during the pause after
// it, or never. Over the serial line, dial-up and HART, for a read and for a write: the late
// answer has this request's shape (a read's of another value, a write's echo of the value written
// before), so only the timing tells it from the own answer. The own answer is taken when it
// completes, the late one never; without the rest the request fails.
namespace {

enum class RestComes { InTheWait, InThePause, Never };

struct LateHeadRow {
    PairingLine line;
    bool write;
    RestComes rest;
};

void PrintTo(const LateHeadRow& r, std::ostream* os)
{
    *os << lineName(r.line) << (r.write ? ", write" : ", read") << ", the rest "
        << (r.rest == RestComes::InTheWait ? "in the wait" : r.rest == RestComes::InThePause ? "in the pause" : "never");
}

QByteArray pairingRtu(const char* hexText)
{
    QByteArray frame = test::bytes(QString::fromLatin1(hexText));
    sim::appendCrc(frame);
    return frame;
}

QByteArray pairingHart(const char* hexText)
{
    QByteArray frame = test::bytes(QStringLiteral("FF FF FF FF FF 06 ") + QString::fromLatin1(hexText));
    frame.append(char(sim::hartCheckByte(frame)));
    return frame;
}

class LateHeadPeer : public test::CoreFixture, public testing::WithParamInterface<LateHeadRow> {
protected:
    LateHeadPeer()
    {
        core().glReplyTimeout = kPairingTimeoutMs;
        shell().connected = true;
    }
    ~LateHeadPeer() override
    {
        core().MSComm1 = nullptr;
        port.close();
    }

    void open(PairingLine l)
    {
        ASSERT_TRUE(pty.isValid());
        port.setPortName(pty.slaveName());
        ASSERT_TRUE(port.setSettings(l == PairingLine::Hart ? QStringLiteral("1200,O,8,1") : QStringLiteral("19200,N,8,1")));
        ASSERT_TRUE(port.open());
        core().MSComm1 = &port;
        shell().gbyCommType = commTypeOf(l);
    }

    sim::Simulator sim;  // for its check codes' sake only: the peer is scripted
    test::ScopedConnection connection;
    test::PtyPair pty;
    CommPort port;
};

}  // namespace

namespace {

std::string LateHeadRowName(const testing::TestParamInfo<LateHeadRow>& row)
{
    const LateHeadRow& r = row.param;
    return std::string(lineName(r.line)) + (r.write ? "_Write" : "_Read")
           + (r.rest == RestComes::InTheWait ? "_RestInTheWait" : r.rest == RestComes::InThePause ? "_RestInThePause" : "_RestNever");
}

}  // namespace

TEST_P(LateHeadPeer, TheLateAnswerIsNeverTakenAndTheOwnOneIsWhenItCompletes)
{
    const LateHeadRow row = GetParam();
    open(row.line);
    const bool hart = row.line == PairingLine::Hart;
    // Register 20: a read of it answers 42, a write of 5300 echoes 5300 (0x14B4); the late
    // answers carry 99 and the echo of 5200 (0x1450).
    QByteArray late;
    QByteArray own;
    if (hart) {
        late = row.write ? pairingHart("01 86 06 00 00 00 14 14 50") : pairingHart("01 83 04 00 00 00 63");
        own = row.write ? pairingHart("01 86 06 00 00 00 14 14 B4") : pairingHart("01 83 04 00 00 00 2A");
    } else {
        late = row.write ? pairingRtu("01 06 00 14 14 50") : pairingRtu("01 03 02 00 63");
        own = row.write ? pairingRtu("01 06 00 14 14 B4") : pairingRtu("01 03 02 00 2A");
    }
    const int headBytes = hart ? 8 : 3;
    const int requestBytes = hart ? 14 : 8;
    const QString settings = port.settings();
    const uint8_t type = shell().gbyCommType;
    const int wait = RequestWireMs(type, settings, requestBytes) + ReplyWaitMs(type, settings, row.write ? 8 : 7);
    const int restMs = row.rest == RestComes::InTheWait ? wait / 2 : wait + 80;

    QByteArray received;
    int requests = 0;
    QObject::connect(&pty, &test::PtyPair::masterReadable, &port, [&] {
        received += pty.readMaster();
        while (received.size() >= requestBytes) {
            received.remove(0, requestBytes);
            if (++requests > 1)
                continue;
            pty.writeMaster(late + own.left(headBytes));
            if (row.rest != RestComes::Never)
                QTimer::singleShot(restMs, Qt::PreciseTimer, &port, [&] { pty.writeMaster(own.mid(headBytes)); });
        }
    });

    const bool done = row.write ? WriteRegister(1, 20, 5300) : ReadRegisters(1, 20, 1);
    const QByteArray rx = core().gbyRxBuf;
    if (done) {
        const int got = row.write ? MakeWord(rx[4], rx[5]) : MakeWord(rx[3], rx[4]);
        EXPECT_EQ(got, row.write ? 5300 : 42) << "the late answer was taken";
    }
    EXPECT_EQ(done, row.rest != RestComes::Never) << test::hex(rx).toStdString();
    EXPECT_EQ(requests, 1) << "the request was sent again into the answer";
    // What is still coming ends before the fixture goes.
    WaitMs(restMs + 50);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LateHeadPeer,
    testing::ValuesIn([] {
        std::vector<LateHeadRow> rows;
        for (PairingLine l : {PairingLine::Serial, PairingLine::DialUp, PairingLine::Hart})
            for (bool write : {false, true})
                for (RestComes r : {RestComes::InTheWait, RestComes::InThePause, RestComes::Never})
                    rows.push_back({l, write, r});
        return rows;
    }()),
    LateHeadRowName);
