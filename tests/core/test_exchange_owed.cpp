// Each reply the request it answers, on a serial line and on HART, over real time: the unit is
// slower than the reply time-out, so a request goes out again and the unit, answering its
// requests in turn, answers both sends; or it trickles a reply's bytes across the time-out. A
// reply taken only after the resend leaves the other one owed: it must never be taken for the
// next request's. Writes of one register with new values follow each other (a write's echo
// carries the register, so an owed echo fits the next write but for its value), and reads of
// two registers (a read's reply carries no register at all).
//
// Every read or write reported done must carry what the unit answered to that very request: a
// write the value it sent (the unit takes every value here), a read the register it asked for.

#include "ExchangeTestSupport.h"
#include "core/Exchange.h"
#include "core/Frames.h"
#include "core/RegisterAccess.h"
#include "platform/ports/CommPort.h"
#include "platform/ports/NetSocket.h"
#include "platform/system/Waiter.h"
#include "ptyfrontend.h"
#include "simulator.h"
#include "tcpfrontend.h"

#include <QSet>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace vz;
using vz::sim::Fault;

namespace {

constexpr int kOwedTimeoutMs = 150;  // the reply time-out the table runs with
constexpr int kOwedWriteRegister = 20;
constexpr int kOwedReadA = 100;
constexpr int kOwedReadB = 101;

enum class Line { Serial, Hart };

const char* name(Line l)
{
    return l == Line::Serial ? "serial pty" : "HART";
}

// One read or write as the caller saw it.
struct Operation {
    bool write = false;
    int reg = 0;
    int sent = 0;  // the value a write sent
};

// The operations of one row, in their order.
const Operation kOwedOperations[] = {
    {true, kOwedWriteRegister, 5200}, {true, kOwedWriteRegister, 5300}, {false, kOwedReadA},
    {false, kOwedReadB},              {true, kOwedWriteRegister, 5400},
};

// How the unit answers: its reply after `share` x the reply wait; with `splitShare`, the
// reply's second half that much of the wait after its first.
struct Answering {
    double share;
    double splitShare = 0;
};

void PrintTo(const Answering& a, std::ostream* os)
{
    *os << "reply at " << a.share << " x the wait";
    if (a.splitShare > 0)
        *os << ", its second half " << a.splitShare << " x the wait later";
}

class OwedReply : public test::CoreFixture {
protected:
    OwedReply()
    {
        image.setValue(kOwedWriteRegister, 7);
        image.setValue(kOwedReadA, 10);
        image.setValue(kOwedReadB, 20);
        core().glReplyTimeout = kOwedTimeoutMs;
        shell().connected = true;
    }
    ~OwedReply() override
    {
        core().MSComm1 = nullptr;
        port.close();
    }

    void open(Line l, const QString& serialSettings = QStringLiteral("19200,N,8,1"))
    {
        QString error;
        sim::PtyFrontEnd& front = l == Line::Serial ? rtu : hart;
        sim.bus().addUnit(1, image);
        ASSERT_TRUE(front.open(&error, devices.filePath(QStringLiteral("ttyVZowed")))) << error.toStdString();
        port.setPortName(front.linkPath());
        ASSERT_TRUE(port.setSettings(l == Line::Serial ? serialSettings : QStringLiteral("1200,O,8,1")));
        ASSERT_TRUE(port.open());
        core().MSComm1 = &port;
        shell().gbyCommType = l == Line::Serial ? 0 : 4;
    }

    // The whole reply wait of a one-register read: the request's line time and the reply wait.
    static int waitOfARead()
    {
        const QString settings = core().MSComm1->settings();
        return RequestWireMs(shell().gbyCommType, settings, 8) + ReplyWaitMs(shell().gbyCommType, settings, 7);
    }

    // Runs the operations with the unit answering as `a` says; the faults found, empty when
    // every operation reported done carries its own request's answer.
    QStringList run(const Answering& a)
    {
        sim.faults().clear();
        sim.log().clear();
        const int wait = waitOfARead();
        const int delay = int(std::lround(a.share * wait));
        sim.faults().add(Fault::delay(delay));
        if (a.splitShare > 0)
            sim.faults().add(Fault::split(int(std::lround(a.splitShare * wait)), 3));
        QStringList found;
        int done = 0;
        for (const Operation& op : kOwedOperations) {
            const bool ok = op.write ? WriteRegister(1, op.reg, op.sent) : ReadRegisters(1, op.reg, 1);
            if (!ok)
                continue;
            ++done;
            const QByteArray& rx = core().gbyRxBuf;
            const int got = op.write ? MakeWord(rx[4], rx[5]) : MakeWord(rx[3], rx[4]);
            const int answer = op.write ? op.sent : image.value(quint16(op.reg));
            if (got != answer)
                found << QStringLiteral("%1 of register %2 reported %3; its own answer was %4")
                             .arg(op.write ? QStringLiteral("write of %1").arg(op.sent) : QStringLiteral("read"))
                             .arg(op.reg)
                             .arg(got)
                             .arg(answer);
        }
        if (a.share < 1.0 && a.splitShare == 0 && done != int(std::size(kOwedOperations)))
            found << QStringLiteral("%1 of %2 done; the unit answered each within the wait").arg(done).arg(std::size(kOwedOperations));
        // The replies still owed come, and are thrown away, before the next row.
        for (int i = 0; i < 2000 && sim.log().replies().size() < sim.log().requests().size(); ++i)
            WaitMs(10);
        WaitMs(100);
        port.input();
        return found;
    }

    void expectEachReplyTakenForItsOwnRequest(Line l, std::initializer_list<Answering> rows)
    {
        for (const Answering& a : rows) {
            const QStringList found = run(a);
            EXPECT_TRUE(found.isEmpty()) << name(l) << ", " << testing::PrintToString(a) << ":\n  "
                                         << found.join("\n  ").toStdString() << "\n  wire: "
                                         << test::wireFrames(sim.log()).join(" | ").toStdString();
        }
    }

    sim::RegisterImage image;
    QTemporaryDir devices;
    test::ScopedConnection connection;
    sim::Simulator sim;
    sim::PtyFrontEnd rtu{sim};
    sim::PtyFrontEnd hart{sim, sim::SerialProtocol::Hart};
    CommPort port;
};

}  // namespace

// The reply at shares of the wait on either side of it, up to where the first send's reply comes
// only after the resend, and the reply trickled across the time-out (its first half in time, the
// rest during the pause, after the resend, or in the next request's wait).
TEST_F(OwedReply, OnTheSerialLineEachReplyIsTakenForItsOwnRequest)
{
    open(Line::Serial);
    expectEachReplyTakenForItsOwnRequest(Line::Serial, {{0.5}, {0.9}, {1.0}, {1.5}, {2.5}, {3.3}, {4.0},
                                                        {0.7, 0.6}, {0.9, 1.5}, {0.5, 2.5}, {2.0, 1.0}});
}

TEST_F(OwedReply, OnHartEachReplyIsTakenForItsOwnRequest)
{
    open(Line::Hart);
    expectEachReplyTakenForItsOwnRequest(Line::Hart, {{0.5}, {0.9}, {1.0}, {1.5}, {2.0}, {2.5}});
}

// A reply whose first 6 bytes come just before the time-out and whose last byte comes 40 ms later
// (a gap above 3.5 characters, 30 ms at 1200 baud): the reply was still arriving at the time-out,
// so it is given the time to complete, and taken; the read is neither failed nor sent again.
// The simulator runs on the test's own thread: on a busy machine its first part can leave only
// after the time-out, which is not the case asked for. Such a try is made again (up to 5 times);
// a try whose first part left as planned is judged.
TEST_F(OwedReply, AReplyArrivingAcrossTheTimeOutIsTakenOnce)
{
    open(Line::Serial, QStringLiteral("1200,N,8,1"));
    const int wait = waitOfARead();
    for (const int beforeMs : {1, 10, 20}) {
        SCOPED_TRACE(testing::Message() << "its first part " << beforeMs << " ms before the time-out");
        for (int attempt = 1;; ++attempt) {
            sim.faults().clear();
            sim.log().clear();
            sim.faults().add(Fault::delay(wait - beforeMs));
            sim.faults().add(Fault::split(40, 6));
            const bool read = ReadRegisters(1, kOwedReadA, 1);
            const int value = MakeWord(core().gbyRxBuf[3], core().gbyRxBuf[4]);
            const QList<LogEntry> requests = sim.log().requests();
            // Whatever is still coming ends before the next try or row.
            for (int i = 0; i < 200 && sim.log().replies().size() < sim.log().requests().size(); ++i)
                WaitMs(10);
            WaitMs(100);
            port.input();
            const QList<LogEntry> replies = sim.log().replies();
            ASSERT_FALSE(requests.isEmpty() || replies.isEmpty()) << test::wireFrames(sim.log()).join(" | ").toStdString();
            // The pty gives no line time of its own: the first part is planned at the delay.
            const qint64 lateMs = requests.first().time.msecsTo(replies.first().firstPartLeft) - (wait - beforeMs);
            if (lateMs >= beforeMs && attempt < 5)
                continue;
            SCOPED_TRACE(testing::Message() << "try " << attempt << ", its first part " << lateMs << " ms late");
            EXPECT_TRUE(read) << test::wireFrames(sim.log()).join(" | ").toStdString();
            EXPECT_EQ(value, image.value(kOwedReadA));
            EXPECT_EQ(requests.size(), 1) << "the read was sent again";
            break;
        }
    }
}

// The table of timings: every request on a serial pty, on HART and on Modbus TCP, the unit
// answering every one after a share of the wait of a one-register read (0.5 to 4 times), or
// sending the first part of its reply at 0.8 or 0.95 times the wait and the rest after the
// time-out. Each row runs reads of 1 register (two registers in turn), reads of 40 (two blocks
// in turn), writes of one register (two values in turn) and a write pair (two registers), and
// counts the requests the unit saw, the replies taken, the replies taken that were not the
// answer to their own request, the operations failed, and the writes reported failed although
// the unit holds the value (after the read-back a failed write gets, as the program's write
// does: a write whose read-back finds the value sent is done).
//
// What a row may fail: nothing up to 1.5 times the wait and in the split rows (the reply, or its
// last part, comes within the pause after the wait, and is this request's); from 2 times on,
// where the unit answers after the request has gone out again or given up, any operation may
// fail. Never, at any timing, may a reply be taken for another request's, and never may a write the
// unit holds be reported failed: up to 2.5 times the read-back of a write that got no answer is
// answered in time, beyond it the write's own echo comes late, before or during the read-back.
namespace {

constexpr int kTableTimeoutMs = 250;  // serial and TCP
constexpr int kTableHartTimeoutMs = 150;
constexpr int kBlockA = 100;
constexpr int kBlockB = 140;
constexpr int kPair = 30;

enum class TableLine { Serial, Hart, Tcp };

struct TableRow {
    TableLine line;
    double share;             // the reply (its first part when split) after share x the wait
    bool split = false;       // its second half 0.4 x the wait later
};

void PrintTo(const TableRow& r, std::ostream* os)
{
    *os << (r.line == TableLine::Serial ? "serial pty" : r.line == TableLine::Hart ? "HART" : "Modbus TCP") << ", "
        << (r.split ? "split, first part at " : "reply at ") << r.share << " x the wait";
}

struct Tally {
    int requests = 0;
    int accepted = 0;
    int wrong = 0;
    int failed = 0;
    int failedButHeld = 0;
    QStringList faults;
};

class ReplyTimingTable : public test::CoreFixture, public testing::WithParamInterface<TableRow> {
protected:
    ReplyTimingTable()
    {
        for (int r = 0; r < 80; ++r)
            image.setValue(quint16(kBlockA + r), quint16(1000 + 7 * r));
        image.setValue(kOwedWriteRegister, 7);
        image.setValue(kPair, 1);
        image.setValue(kPair + 1, 2);
        shell().connected = true;
    }
    ~ReplyTimingTable() override
    {
        core().MSComm1 = nullptr;
        core().Winsock1 = nullptr;
        port.close();
    }

    void open(TableLine l)
    {
        QString error;
        unit = sim.bus().addUnit(1, image);
        core().glReplyTimeout = l == TableLine::Hart ? kTableHartTimeoutMs : kTableTimeoutMs;
        if (l == TableLine::Tcp) {
            ASSERT_TRUE(tcp.listen(0, &error)) << error.toStdString();
            socket.setProtocol(NetSocket::Tcp);
            socket.setRemoteHost(QStringLiteral("127.0.0.1"));
            socket.setRemotePort(tcp.port());
            ASSERT_TRUE(socket.connectToPeer());
            ASSERT_TRUE(waitUntil(3000, [&] { return socket.state() == NetSocket::Connected; },
                                  {WakeOn(&socket, &NetSocket::connected)}));
            core().Winsock1 = &socket;
            shell().gbyCommType = 2;
            return;
        }
        sim::PtyFrontEnd& front = l == TableLine::Serial ? rtu : hart;
        ASSERT_TRUE(front.open(&error, devices.filePath(QStringLiteral("ttyVZtable")))) << error.toStdString();
        port.setPortName(front.linkPath());
        ASSERT_TRUE(port.setSettings(l == TableLine::Serial ? QStringLiteral("19200,N,8,1") : QStringLiteral("1200,O,8,1")));
        ASSERT_TRUE(port.open());
        core().MSComm1 = &port;
        shell().gbyCommType = l == TableLine::Serial ? 0 : 4;
    }

    // The whole wait of a one-register read on this line: the request's line time and the reply
    // wait (a HART request is 14 bytes).
    static int waitOfARead()
    {
        const QString settings = core().MSComm1 ? core().MSComm1->settings() : QString();
        const int requestBytes = shell().gbyCommType == 4 ? 14 : 8;
        return RequestWireMs(shell().gbyCommType, settings, requestBytes) + ReplyWaitMs(shell().gbyCommType, settings, 7);
    }

    void read(Tally& t, int first, int16_t count)
    {
        if (!ReadRegisters(1, first, count)) {
            ++t.failed;
            return;
        }
        ++t.accepted;
        const QByteArray& rx = core().gbyRxBuf;
        for (int k = 0; k < count; ++k) {
            const int got = MakeWord(rx[3 + 2 * k], rx[4 + 2 * k]);
            if (got != image.value(quint16(first + k))) {
                ++t.wrong;
                t.faults << QStringLiteral("read of %1 x %2 took register %3 as %4, the unit holds %5")
                                .arg(first).arg(count).arg(first + k).arg(got).arg(image.value(quint16(first + k)));
                return;
            }
        }
    }

    // A write as the program's parameter write makes it: the exchange, and when it got no valid
    // reply (the unit did not refuse it), one read of the register back, and when that gets no
    // reply either, the late echo of the write if one came (AwaitLateWriteEcho). A read-back answers its
    // own request when it shows a value the register has held in the row (a unit answering in
    // turn may not have taken the write yet); a write is reported failed although the unit
    // holds it when the unit holds the value once the write and its read-back are over.
    void write(Tally& t, int reg, int value)
    {
        written[reg].insert(value);
        bool done = WriteRegister(1, reg, value);
        if (done) {
            ++t.accepted;
            const int echo = MakeWord(core().gbyRxBuf[4], core().gbyRxBuf[5]);
            if (echo != value) {
                ++t.wrong;
                t.faults << QStringLiteral("write of %1 to %2 took the echo of %3").arg(value).arg(reg).arg(echo);
            }
            return;
        }
        if (core().lastFailure != ExchangeFailure::DeviceException && ReadRegisters(1, reg, 1)) {
            ++t.accepted;
            const int held = MakeWord(core().gbyRxBuf[3], core().gbyRxBuf[4]);
            if (!written[reg].contains(held)) {
                ++t.wrong;
                t.faults << QStringLiteral("read-back of %1 took %2, a value it never held").arg(reg).arg(held);
            }
            done = held == value;
        } else if (const std::optional<int32_t> echoed = AwaitLateWriteEcho(1, reg)) {
            done = *echoed == value;
            if (unit->image().value(quint16(reg)) != *echoed) {
                ++t.wrong;
                t.faults << QStringLiteral("late echo of %1 to %2 taken; the unit holds %3")
                                .arg(*echoed).arg(reg).arg(unit->image().value(quint16(reg)));
            }
        }
        if (!done) {
            ++t.failed;
            if (unit->image().value(quint16(reg)) == value) {
                ++t.failedButHeld;
                t.faults << QStringLiteral("write of %1 to %2 reported failed; the unit holds it").arg(value).arg(reg);
            }
        }
    }

    Tally run(const TableRow& row)
    {
        sim.faults().clear();
        sim.log().clear();
        const int wait = waitOfARead();
        sim.faults().add(Fault::delay(int(std::lround(row.share * wait))));
        if (row.split)
            sim.faults().add(Fault::split(int(std::lround(0.4 * wait))));
        Tally t;
        for (int reg : {kOwedWriteRegister, kPair, kPair + 1})
            written[reg] = {image.value(quint16(reg))};
        read(t, kBlockA, 1);
        read(t, kBlockA + 1, 1);
        read(t, kBlockA, 40);
        read(t, kBlockB, 40);
        write(t, kOwedWriteRegister, 5200);
        write(t, kOwedWriteRegister, 5300);
        write(t, kPair, 0);  // 10003 over two registers, most significant word first
        write(t, kPair + 1, 10003);
        write(t, kPair, 0);
        write(t, kPair + 1, 10004);
        t.requests = int(sim.log().requests().size());
        // What is still coming ends before the fixture goes.
        for (int i = 0; i < 1000 && sim.log().replies().size() < sim.log().requests().size(); ++i)
            WaitMs(10);
        return t;
    }

    sim::RegisterImage image;  // the unit's registers at the start (reads of 100 to 179 only)
    std::map<int, QSet<int>> written;  // the values each written register has held in the row
    QTemporaryDir devices;
    test::ScopedConnection connection;
    sim::Simulator sim;
    sim::SimUnit* unit = nullptr;
    sim::PtyFrontEnd rtu{sim};
    sim::PtyFrontEnd hart{sim, sim::SerialProtocol::Hart};
    sim::TcpFrontEnd tcp{sim};
    NetSocket socket;
    CommPort port;
};

std::vector<TableRow> TableRows()
{
    std::vector<TableRow> rows;
    for (TableLine l : {TableLine::Serial, TableLine::Hart, TableLine::Tcp}) {
        for (double share : {0.5, 0.9, 0.99, 1.0, 1.01, 1.1, 1.5, 2.0, 2.5, 3.0, 4.0})
            rows.push_back({l, share});
        rows.push_back({l, 0.8, true});
        rows.push_back({l, 0.95, true});
    }
    return rows;
}

std::string TableRowName(const testing::TestParamInfo<TableRow>& info)
{
    const TableRow& r = info.param;
    std::string n = r.line == TableLine::Serial ? "Serial" : r.line == TableLine::Hart ? "Hart" : "Tcp";
    n += r.split ? "_SplitAt" : "_ReplyAt";
    n += std::to_string(int(std::lround(r.share * 100)));
    return n;
}

}  // namespace

TEST_P(ReplyTimingTable, EveryReplyIsTakenForItsOwnRequestOnly)
{
    const TableRow row = GetParam();
    open(row.line);
    const Tally t = run(row);
    std::printf("%-44s requests %3d  accepted %2d  wrong %d  failed %2d  failed but held %d\n",
                testing::PrintToString(row).c_str(), t.requests, t.accepted, t.wrong, t.failed, t.failedButHeld);
    EXPECT_EQ(t.wrong, 0) << t.faults.join("\n").toStdString();
    EXPECT_EQ(t.failedButHeld, 0) << t.faults.join("\n").toStdString();
    if (row.share <= 1.5 || row.split) {
        EXPECT_EQ(t.failed, 0) << "the unit answered every request within the wait or its pause";
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, ReplyTimingTable, testing::ValuesIn(TableRows()), TableRowName);
