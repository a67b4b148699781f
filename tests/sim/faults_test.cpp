// Fault injection, the request log and reply timing, through the in-process front end.

#include "faults.h"
#include "inprocessfrontend.h"
#include "pdu.h"
#include "simtestsupport.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace vz::sim;
using namespace vz::sim::test;

// Checks the text form of faults first, then sends request frames over an in-process link to a
// simulator with two units and compares the replies byte for byte. Each fixture test gets a fresh
// simulator, adds its faults with addFault(), exchanges frames through transact() or arrivalMs(),
// and may then look at the registers and the log. Replies arrive after send() through the received
// signal, so the tests wait for a number of bytes. Delays and gaps are checked against lower
// bounds.
TEST(FaultText, ParsesKindsArgumentsAndModifiers)
{
    // The canonical form fills in what the text leaves out (short becomes short:1, a missing
    // register becomes @*) and writes numbers in decimal, so exception:0x0B@0x10 becomes
    // exception:11@16.
    struct Case {
        const char *text;
        const char *canonical; // nullptr: must be refused
    } const cases[] = {
        {"silence@100", "silence@100"},
        {"lost@100,fc=6,once", "lost@100,fc=6,once"},
        {"exception:2@40", "exception:2@40"},
        {"delay:300@3", "delay:300@3"},
        {"badcrc@1", "badcrc@1"},
        {"short@1", "short:1@1"},
        {"short:3@1", "short:3@1"},
        {"long@1", "long:1@1"},
        {"split@1", "split:50@1"},
        {"split:20:3@1", "split:20:3@1"},
        {"trickle@1", "trickle:10@1"},
        {"trickle:40:3@1", "trickle:40:3@1"},
        {"trickle:1:0@1", nullptr},
        {"silence", "silence@*"},
        {"SILENCE@*", "silence@*"},
        {"exception:0x0B@0x10,unit=2,fc=6,once", "exception:11@16,unit=2,fc=6,once"},
        {"delay:5@1, times=3", "delay:5@1,times=3"},
        {"exception@40", nullptr},
        {"delay@3", nullptr},
        {"exception:0@40", nullptr},
        {"silence:5@1", nullptr},
        {"lost:1@1", nullptr},
        {"split:1:2:3@1", nullptr},
        {"fizzle@1", nullptr},
        {"silence@65536", nullptr},
        {"silence@-1", nullptr},
        {"silence@1,unit=256", nullptr},
        {"silence@1,times=0", nullptr},
        {"silence@1,forever", nullptr},
    };
    for (const auto &c : cases) {
        QString error;
        const auto fault = Fault::parse(QString::fromLatin1(c.text), &error);
        if (!c.canonical) {
            EXPECT_FALSE(fault) << c.text;
            // A refusal has to quote the offending text, so that the user can tell which fault was
            // meant.
            EXPECT_TRUE(error.contains(QLatin1String(c.text))) << error.toStdString();
            continue;
        }
        ASSERT_TRUE(fault) << c.text << ": " << error.toStdString();
        EXPECT_EQ(fault->toString(), QLatin1String(c.canonical)) << c.text;
    }
}

namespace {

class InProcess : public ::testing::Test
{
protected:
    // Both units get the same image, so a fault limited to unit 2 can be shown to leave unit 1
    // alone.
    InProcess()
    {
        RegisterImage image;
        const quint16 identity[] = {0x0000, 10231, 0x0102, 580, 7, 0, 9};
        for (quint16 r = 0; r < 7; ++r)
            image.setValue(r, identity[r]);
        unit = sim.bus().addUnit(1, image);
        sim.bus().addUnit(2, image);
    }

    // Sends `request` and collects the reply: waits for `expect` bytes, then
    // `settleMs` more so that bytes beyond those would be seen too.
    QByteArray transact(const QByteArray &request, qsizetype expect, int settleMs = 0)
    {
        // Drops bytes left from an earlier exchange, which would otherwise count towards this
        // reply.
        link.takeReceived();
        link.send(request);
        // With nothing expected there is nothing to wait for; silence is then proved by the
        // settling time alone.
        if (expect > 0)
            waitUntil([&] { return link.bytesAvailable() >= expect; }, 3000);
        if (settleMs > 0)
            spin(settleMs);
        return link.takeReceived();
    }

    // Milliseconds from sending `request` until `expect` bytes had arrived (-1: never).
    // Timed at delivery, so a busy machine cannot make a reply look early.
    qint64 arrivalMs(const QByteArray &request, qsizetype expect)
    {
        link.takeReceived();
        QElapsedTimer clock;
        qint64 arrived = -1;
        const auto c = QObject::connect(&link, &InProcessFrontEnd::received, [&] {
            // Only the first moment with enough bytes counts; later deliveries leave the time as
            // it is.
            if (arrived < 0 && link.bytesAvailable() >= expect)
                arrived = clock.elapsed();
        });
        clock.start();
        link.send(request);
        waitUntil([&] { return arrived >= 0; }, 3000);
        // The lambda refers to locals of this function, so it must not stay connected after the
        // return.
        QObject::disconnect(c);
        return arrived;
    }

    void addFault(const char *text)
    {
        QString error;
        const auto fault = Fault::parse(QString::fromLatin1(text), &error);
        // Keeps a refused text from being dereferenced below.
        ASSERT_TRUE(fault) << error.toStdString();
        sim.faults().add(*fault);
    }

    const QByteArray readIdentity = rtu("01 03 00 01 00 06");
    // Registers 1 to 6, 12 data bytes (0C): 10231 is 27 F7 and 580 is 02 44. With address,
    // function, count and the two CRC bytes that rtu() adds, the frame is 17 bytes long.
    const QByteArray identityReply = rtu("01 03 0C 27 F7 01 02 02 44 00 07 00 00 00 09");

    Simulator sim;
    SimUnit *unit = nullptr;
    // Declared after sim because it is built on it; members are destroyed in reverse order, so the
    // link goes first.
    InProcessFrontEnd link{sim};
};

} // namespace

TEST_F(InProcess, EachFaultKindShapesTheReply)
{
    using Expect = std::function<QByteArray(QByteArray)>;
    const Expect same = [](QByteArray r) { return r; };
    struct Case {
        const char *fault;
        // Turns the undisturbed reply into the one the fault should leave. The request reads
        // registers 1 to 6, so faults at 3 or 6 apply and one at 7 does not.
        Expect expect;
    } const cases[] = {
        {"silence@3", [](QByteArray) { return QByteArray(); }},
        {"silence@7", same},               // outside the range read
        {"silence@3,unit=2", same},        // another unit
        {"silence@3,fc=6", same},          // another function
        {"lost@3", [](QByteArray) { return QByteArray(); }},
        {"exception:2@3", [](QByteArray) { return rtu("01 83 02"); }},
        {"exception:4", [](QByteArray) { return rtu("01 83 04"); }},
        {"badcrc@1", [](QByteArray r) { r[r.size() - 1] = static_cast<char>(~r[r.size() - 1]); return r; }},
        {"short@1", [](QByteArray r) { r.chop(1); return r; }},
        {"short:3@6", [](QByteArray r) { r.chop(3); return r; }},
        {"long@1", [](QByteArray r) { return r + bytes("00"); }},
        {"long:2@1", [](QByteArray r) { return r + bytes("00 00"); }},
    };
    for (const auto &c : cases) {
        // Faults stay in force until removed, so without this the cases would pile up.
        sim.faults().clear();
        addFault(c.fault);
        const QByteArray expected = c.expect(identityReply);
        // An empty reply is given 150 ms to prove itself; otherwise 30 ms more would reveal
        // surplus bytes.
        const QByteArray got = transact(readIdentity, expected.size(), expected.isEmpty() ? 150 : 30);
        EXPECT_EQ(hex(got), hex(expected)) << c.fault;
    }
    // The last case, long:2, is still active: 17 + 2 = 19 bytes.
    EXPECT_EQ(transact(readIdentity, 19, 30), identityReply + bytes("00 00")) << "a fault stays in force";
}

TEST_F(InProcess, SilenceAndExceptionFaultsLeaveTheRegisterAlone)
{
    // Registers 20 to 23 are 14 to 17 in the hex frames below. Silence and exception act before
    // the write is carried out, badcrc and lost after it.
    addFault("silence@20,once");
    addFault("exception:4@21,once");
    addFault("badcrc@22,once");
    addFault("lost@23,once");
    EXPECT_TRUE(transact(rtu("01 06 00 14 00 05"), 0, 100).isEmpty());
    EXPECT_EQ(transact(rtu("01 06 00 15 00 05"), 5), rtu("01 86 04"));
    EXPECT_EQ(transact(rtu("01 06 00 16 00 05"), 8).size(), 8);
    EXPECT_TRUE(transact(rtu("01 06 00 17 00 05"), 0, 100).isEmpty());
    EXPECT_FALSE(unit->image().isSet(20));
    EXPECT_FALSE(unit->image().isSet(21));
    EXPECT_EQ(unit->image().value(22), 5) << "a damaged reply does not undo the write";
    EXPECT_EQ(unit->image().value(23), 5) << "a lost reply does not undo the write";
    EXPECT_EQ(sim.log().requests().last().note, QStringLiteral("reply lost: lost@23,once"));
}

TEST_F(InProcess, CountedFaultsAreUsedUp)
{
    addFault("exception:2@1,once");
    addFault("short@1,times=2");
    // Both apply to the first request; short keeps acting until its second use.
    EXPECT_EQ(transact(readIdentity, 4), rtu("01 83 02").chopped(1));
    // The exception is used up, so short's second use cuts the normal reply from 17 to 16 bytes.
    EXPECT_EQ(transact(readIdentity, 16), identityReply.chopped(1));
    EXPECT_EQ(transact(readIdentity, 17), identityReply);
    // A fault that has reached its count leaves the list.
    EXPECT_TRUE(sim.faults().faults().isEmpty());
}

TEST_F(InProcess, DelayHoldsTheReply)
{
    addFault("delay:250@1");
    EXPECT_GE(arrivalMs(readIdentity, 17), 250);
    // arrivalMs() only measures; the bytes are still in the link.
    EXPECT_EQ(link.takeReceived(), identityReply);
}

TEST_F(InProcess, SplitSendsTwoPartsWithAGap)
{
    addFault("split:120@1");
    QList<QByteArray> parts;
    QList<qint64> times;
    QElapsedTimer clock;
    clock.start();
    // The signal carries the bytes of each delivery, which keeps the boundaries that
    // takeReceived() would lose.
    QObject::connect(&link, &InProcessFrontEnd::received, [&](const QByteArray &b) {
        parts << b;
        times << clock.elapsed();
    });
    link.send(readIdentity);
    ASSERT_TRUE(waitUntil([&] { return parts.size() == 2; }, 2000));
    // With no size given the first part is half the reply, rounded down: 17 / 2 = 8.
    EXPECT_EQ(parts[0], identityReply.left(8));
    EXPECT_EQ(parts[0] + parts[1], identityReply);
    EXPECT_GE(times[1] - times[0], 120);
}

TEST_F(InProcess, TrickleSendsTheRestOfTheReplyAByteAtATime)
{
    addFault("trickle:15:5@1");
    QList<QByteArray> parts;
    QList<qint64> times;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&link, &InProcessFrontEnd::received, [&](const QByteArray &b) {
        parts << b;
        times << clock.elapsed();
    });
    link.send(readIdentity);
    // The first 5 bytes come together and the other 12 singly: 13 pieces.
    const qsizetype pieces = 1 + identityReply.size() - 5;
    ASSERT_TRUE(waitUntil([&] { return parts.size() == pieces; }, 3000)) << parts.size();
    EXPECT_EQ(parts[0], identityReply.left(5));
    EXPECT_EQ(parts.join(), identityReply);
    // Each byte leaves its gaps after the first part, never earlier (its time counted whole ms).
    for (qsizetype i = 1; i < pieces; ++i) {
        EXPECT_EQ(parts[i].size(), 1);
        // The twelfth single byte, for example, may come no earlier than 15 * 12 - 1 = 179 ms
        // after the first part.
        EXPECT_GE(times[i] - times[0], 15 * i - 1) << "byte " << i;
    }
}

TEST_F(InProcess, RepliesLeaveInRequestOrder)
{
    // The first reply is held back; the second request waits for it, as on a real line.
    addFault("delay:150@1,once");
    // Both requests go out in one send and must be told apart. The replies take 17 + 7 = 24 bytes.
    link.send(readIdentity + rtu("01 03 00 05 00 01"));
    ASSERT_TRUE(waitUntil([&] { return link.bytesAvailable() >= 24; }, 2000));
    EXPECT_EQ(link.takeReceived(), identityReply + rtu("01 03 02 00 00"));
}

TEST_F(InProcess, NoiseIsDroppedAndUnknownFunctionsAnsweredAfterTheGap)
{
    // The noise ends in 01 03, which looks like the start of a read, yet the real request behind
    // it must still be found.
    EXPECT_EQ(transact(bytes("FF 01 03") + readIdentity, 17), identityReply);
    // Function 41 comes back with its high bit set, C1, and exception code 01.
    EXPECT_EQ(transact(rtu("01 41 00 01"), 5), rtu("01 C1 01"));
    EXPECT_EQ(transact(readIdentity, 17), identityReply);
    const auto discarded = sim.log().ofKind(LogEntry::Kind::Discarded);
    ASSERT_EQ(discarded.size(), 1);
    EXPECT_EQ(discarded[0].frame, bytes("FF 01 03"));
}

TEST_F(InProcess, LogRecordsRequestsRepliesAndWhyNoReply)
{
    addFault("exception:2@40");
    addFault("silence@50");
    transact(readIdentity, 17);
    // 0x28 is register 40, which has the exception; 0x32 in the next request is register 50, the
    // silent one.
    transact(rtu("01 03 00 28 00 01"), 5);
    transact(rtu("01 03 00 32 00 01"), 0, 60);
    transact(rtu("07 03 00 01 00 01"), 0, 60);

    const auto requests = sim.log().requests();
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(requests[0].frontEnd, QStringLiteral("inproc"));
    EXPECT_EQ(requests[0].unit, 1);
    EXPECT_EQ(requests[0].frame, readIdentity);
    EXPECT_EQ(requests[0].pdu, bytes("03 00 01 00 06"));
    EXPECT_EQ(requests[2].note, QStringLiteral("no reply: silence@50"));
    EXPECT_EQ(requests[3].note, QStringLiteral("no reply: no unit 7"));

    const auto replies = sim.log().replies();
    // Four requests but two replies: a silent request leaves no reply entry, only a note on the
    // request.
    ASSERT_EQ(replies.size(), 2);
    EXPECT_EQ(replies[0].frame, identityReply);
    EXPECT_EQ(replies[1].pdu, bytes("83 02"));
    EXPECT_EQ(replies[1].note, QStringLiteral("exception:2@40"));
    EXPECT_LE(requests[0].time, replies[0].time);

    sim.log().clear();
    EXPECT_TRUE(sim.log().entries().isEmpty());
}

TEST_F(InProcess, WireTimeFollowsTheBaudRate)
{
    // 8 request bytes + 17 reply bytes at 1200 baud, 10 bits each: 209 ms.
    link.channel().setBaud(1200);
    // 250 bits at 1200 baud take 208.3 ms, rounded up. The request's own 8 bytes count because
    // arrivalMs() starts its clock before sending.
    EXPECT_GE(arrivalMs(readIdentity, 17), 209);
    EXPECT_EQ(link.takeReceived(), identityReply);
}
