// The exchange on the direct serial path, through a real serial port on a pty, against the
// simulator (or a scripted peer where the simulator cannot misbehave the way a test needs).
// Time-outs run on the virtual clock; the in-process peer answers within the real grace.

#include "PtyPathFixtures.h"
#include "core/Exchange.h"
#include "core/Frames.h"
#include "core/RegisterAccess.h"
#include "core/Timing.h"
#include "crc16.h"
#include "unitanswers.h"

#include <QElapsedTimer>
#include <QTimer>

#include <functional>

using namespace vz;
using vz::sim::Fault;
using vz::test::bytes;
using vz::test::hex;

namespace {

QByteArray withCrc(const char* hexText)
{
    QByteArray frame = bytes(QString::fromLatin1(hexText));
    sim::appendCrc(frame);
    return frame;
}

class SerialPath : public test::SimulatedPtyPath {
protected:
    SerialPath() : SimulatedPtyPath(sim::SerialProtocol::Rtu) {}
    void SetUp() override
    {
        sim::RegisterImage image;
        image.setValue(100, 10);
        image.setValue(101, 20);
        image.setValue(4158, 0x0001);
        image.setValue(4159, 0x86A0);
        openPath(image, "19200,N,8,1", 0);
    }
};

}  // namespace

TEST_F(SerialPath, ReadAndWriteGoOverTheWireAndBack)
{
    ASSERT_TRUE(ReadRegisters(1, 100, 2));
    EXPECT_EQ(hex(core().gbyRxBuf), hex(withCrc("01 03 04 00 0A 00 14")));
    EXPECT_EQ(MakeWord(core().gbyRxBuf[3], core().gbyRxBuf[4]), 10);
    EXPECT_EQ(MakeWord(core().gbyRxBuf[5], core().gbyRxBuf[6]), 20);

    ASSERT_TRUE(WriteRegister(1, 20, 1234));
    EXPECT_EQ(unit->image().value(20), 1234);
    EXPECT_EQ(wire(), (QStringList{hex(withCrc("01 03 00 64 00 02")), hex(withCrc("01 06 00 14 04 D2"))}));

    // While connected the traffic goes to the "Connection" panel and the time check runs.
    EXPECT_EQ(status.panelText(kPanelConnection), "33 bytes");  // 8 + 9, then 8 + 8
    EXPECT_EQ(connection.timeChecks, 2);
    EXPECT_EQ(connection.idle, 0);
    EXPECT_EQ(connection.sockError, 0) << "no socket in use: cleared after a valid reply";
    EXPECT_TRUE(core().gbTimeOut);
    EXPECT_FALSE(IsExchangeBusy());

    shell().connected = false;
    status.clear();
    ASSERT_TRUE(ReadRegisters(1, 100, 1));
    EXPECT_TRUE(status.history(kPanelConnection).isEmpty());
    EXPECT_EQ(connection.timeChecks, 2);

    // A dial-up modem on the same port: the reply time-out alone, whatever the speed, once the
    // request has gone to the modem (8 characters at 1200 baud, 67 ms).
    shell().gbyCommType = 1;
    ASSERT_TRUE(port.setSettings("1200,N,8,1"));
    sim.faults().add(Fault::silence().at(101));
    const qint64 start = clock.nowMs();
    EXPECT_FALSE(ReadRegisters(1, 101, 1));
    EXPECT_EQ(clock.nowMs() - start, 2 * (67 + 100 + 200));
    ASSERT_TRUE(ReadRegisters(1, 100, 1));
    EXPECT_EQ(MakeWord(core().gbyRxBuf[3], core().gbyRxBuf[4]), 10);
}

namespace {
class RecordingPointer : public UiHooks {
public:
    void setMousePointer(MousePointer pointer) override { shown.append(pointer); }
    QList<MousePointer> shown;
};

// An operation with a read inside a pointer scope of kind Inner, then a read of its own.
template <typename Inner>
void ReadsInAnOperationAround()
{
    const BusyPointer operation;
    {
        const Inner inner;
        ReadRegisters(1, 100, 1);
    }
    ReadRegisters(1, 100, 1);
}
}  // namespace

TEST_F(SerialPath, EachAccessShowsTheHourglassAndPutsThePointerBack)
{
    test::Installed<UiHooks, RecordingPointer> pointer;
    sim.faults().add(Fault::silence().at(101));
    EXPECT_TRUE(ReadRegisters(1, 100, 1));
    EXPECT_FALSE(ReadRegisters(1, 101, 1));
    EXPECT_FALSE(WriteRegister(1, 20, -1));
    const QList<UiHooks::MousePointer> perAccess{UiHooks::Hourglass, UiHooks::Default};
    EXPECT_EQ(pointer.shown, perAccess + perAccess + perAccess);
}

// Pointer scopes nest: accesses inside an operation leave its hourglass alone, accesses inside a
// poll show none, and an operation that a poll ran inside goes on showing it.
TEST_F(SerialPath, PointerScopesNestAndAPollShowsNone)
{
    const QList<UiHooks::MousePointer> once{UiHooks::Hourglass, UiHooks::Default};
    const struct {
        const char* what;
        std::function<void()> run;
        QList<UiHooks::MousePointer> shown;
    } cases[] = {
        {"accesses inside an operation",
         [] {
             const BusyPointer operation;
             ReadRegisters(1, 100, 1);
             WriteRegister(1, 20, 5);
             ReadRegisters(1, 100, 1);
         },
         once},
        {"operations inside an operation", ReadsInAnOperationAround<BusyPointer>, once},
        {"a poll",
         [] {
             const QuietPointer poll;
             ReadRegisters(1, 100, 1);
             const BusyPointer read;
             ReadRegisters(1, 100, 1);
         },
         {}},
        {"a block read of the diagnostics window",
         [] {
             const BusyPointer block(false);
             ReadRegisters(1, 100, 1);
         },
         {}},
        {"a poll inside an operation", ReadsInAnOperationAround<QuietPointer>, once},
    };
    for (const auto& c : cases) {
        test::Installed<UiHooks, RecordingPointer> pointer;
        c.run();
        EXPECT_EQ(pointer.shown, c.shown) << c.what;
    }
}

TEST_F(SerialPath, MultiRegisterValues)
{
    EXPECT_EQ(ReadMultiRegisterValue(4158, 2, "Full scale"), 100000.0);
    EXPECT_EQ(status.history(kPanelStatus), (QStringList{"Reading Full scale, please wait...", ""}));

    struct Case {
        double value;
        int32_t high, low;
    } cases[] = {{4294967295.0, 65535, 65535}, {131072, 2, 0}, {65536, 1, 0}, {100000, 1, 34464}, {0, 0, 0},
                 // Not whole: rounded, halves to the even neighbour.
                 {100000.5, 1, 34464}, {100001.5, 1, 34466}, {12.5, 0, 12}, {12.51, 0, 13}};
    for (const auto& c : cases) {
        status.clear();
        EXPECT_TRUE(WriteMultiRegisterValue(2015, c.value, 2, "Flow max")) << c.value;
        EXPECT_EQ(unit->image().value(2015), c.high) << c.value;
        EXPECT_EQ(unit->image().value(2016), c.low) << c.value;
        EXPECT_EQ(status.panelText(kPanelStatus), "Write to Flow max was successful.");
    }
}

TEST_F(SerialPath, ValuesThatDoNotFitAreRefusedAndNothingIsSent)
{
    unit->image().setValue(20, 77);
    unit->image().setValue(2015, 7);
    unit->image().setValue(2016, 7);
    sim.log().clear();

    EXPECT_FALSE(WriteRegister(1, 20, -5));
    EXPECT_EQ(status.panelText(kPanelStatus), "Value -5 does not fit register 20 (0 to 65535); nothing was sent.");
    EXPECT_FALSE(WriteRegisterRetry(1, 20, 65536, 3, 50));
    EXPECT_EQ(status.panelText(kPanelStatus), "Value 65536 does not fit register 20 (0 to 65535); nothing was sent.");

    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {-1, "Value written is negative; nothing was written to Volume."},
        {-0.4, "Value written is negative; nothing was written to Volume."},
        {4294967296.0, "Value written is too big."},
        {4294967295.5, "Value written is too big."},  // rounds to 65536 x 65536
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(WriteMultiRegisterValue(2015, c.value, 2, "Volume")) << c.value;
        EXPECT_EQ(status.panelText(kPanelStatus), QString::fromLatin1(c.text)) << c.value;
    }
    EXPECT_TRUE(wire().isEmpty()) << wire().join(" | ").toStdString();
    EXPECT_EQ(unit->image().value(20), 77);
    EXPECT_EQ(unit->image().value(2015), 7);
    EXPECT_EQ(unit->image().value(2016), 7);
}

TEST_F(SerialPath, BadRepliesFailTheExchangeAndNeverReachTheCaller)
{
    struct Case {
        const char* what;
        Fault fault;
        int framesPerAttempt;  // 2: the short reply led to a second pass
        ExchangeFailure failure;
    } cases[] = {
        {"one byte short", Fault::shortReply(1), 1, ExchangeFailure::BadLength},
        {"too short to check", Fault::shortReply(2), 2, ExchangeFailure::NoReply},
        {"one byte long", Fault::longReply(1), 1, ExchangeFailure::BadLength},
        {"corrupted", Fault::badCrc(), 1, ExchangeFailure::BadCheck},
        {"exception", Fault::exception(2), 2, ExchangeFailure::DeviceException},
        {"silent", Fault::silence(), 2, ExchangeFailure::NoReply},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim.faults().clear();
        sim.faults().add(Fault(c.fault).at(100));
        sim.log().clear();
        status.clear();
        EXPECT_EQ(ReadMultiRegisterValue(100, 1, "Level"), -1.0);
        EXPECT_EQ(status.panelText(kPanelStatus), "Read Level failed.");
        EXPECT_EQ(core().lastFailure, c.failure);
        EXPECT_EQ(wire().size(), 3 * c.framesPerAttempt);
    }

    // The reply of an exchange that got nothing back stays the previous one.
    sim.faults().clear();
    ASSERT_TRUE(ReadRegisters(1, 101, 1));
    const QByteArray previous = core().gbyRxBuf;
    sim.faults().add(Fault::silence());
    EXPECT_FALSE(ReadRegisters(1, 100, 1));
    EXPECT_EQ(core().gbyRxBuf, previous);
}

TEST_F(SerialPath, AnExchangeWithASilentUnitRunsOnVirtualTime)
{
    sim.faults().add(Fault::silence());
    QElapsedTimer real;
    real.start();
    const qint64 start = clock.nowMs();
    EXPECT_FALSE(ReadRegisters(1, 100, 1));
    // Two passes, each: the request leaves (8 characters at 19200 baud, 5 ms), 100 ms + 7 bytes
    // at 1 ms for the reply, and a 200 ms pause.
    EXPECT_EQ(clock.nowMs() - start, 2 * (5 + 107 + 200));
    EXPECT_LT(real.elapsed(), 2000);
    EXPECT_EQ(wire().size(), 2) << "the serial path sends again on the second pass";
}

TEST_F(SerialPath, ALongRequestIsWaitedForFromWhenItHasLeftThePort)
{
    sim::ProgrammingRecordBehaviour& programming = sim::ProgrammingRecordBehaviour::addTo(sim);
    ASSERT_TRUE(port.setSettings("9600,N,8,1"));
    QByteArray record = bytes("FD 67 12 00") + QByteArray(512, char(0xFF));
    sim::appendCrc(record);
    ASSERT_EQ(record.size(), 518);

    ASSERT_EQ(QueryModBus(record, 6), kQueryValid);
    EXPECT_EQ(hex(core().gbyRxBuf), hex(withCrc("FD 67 12 00")));
    EXPECT_EQ(programming.records().size(), 1);

    // Unanswered: each pass waits while the record crosses the line (518 characters of 10
    // bits, 540 ms), then for the 6-byte reply (106 ms), then pauses.
    sim.faults().add(Fault::silence().onUnit(253));
    sim.log().clear();
    const qint64 start = clock.nowMs();
    EXPECT_EQ(QueryModBus(record, 6), 0);
    EXPECT_EQ(clock.nowMs() - start, 2 * (540 + 106 + 200));
    EXPECT_EQ(wire(), QStringList(2, hex(record)));
}

TEST_F(SerialPath, RetriesPutTheirAttemptsOnTheWireAndWaitAfterEach)
{
    // An attempt whose two sends got nothing is followed by a quiet line until 4.5 times its
    // pass's wait (112 ms for the read, 113 for the write) after its last send, which went out
    // 312 (313) ms after the first: the next attempt waits that long less the attempt's second
    // pass and pause and the 50 ms between attempts.
    const int readQuiet = 504 - 312 - 50;
    const int writeQuiet = 509 - 313 - 50;
    sim.faults().add(Fault::silence());
    qint64 start = clock.nowMs();
    EXPECT_FALSE(ReadRegistersRetry(1, 100, 1, 3, 50));
    EXPECT_EQ(wire().size(), 6);
    EXPECT_EQ(clock.nowMs() - start, 3 * (2 * 312 + 50) + 2 * readQuiet);

    sim.log().clear();
    start = clock.nowMs();
    EXPECT_FALSE(WriteRegisterRetry(1, 20, 5, 3, 50));
    EXPECT_EQ(wire().size(), 4) << "a try count of 3 makes two write attempts";
    EXPECT_EQ(clock.nowMs() - start, readQuiet + 2 * (2 * 313 + 50) + writeQuiet);

    sim.log().clear();
    EXPECT_FALSE(WriteRegisterRetry(1, 20, 5, 2, 50));
    EXPECT_EQ(wire().size(), 2);

    // A first attempt that succeeds: one request, one wait.
    sim.faults().clear();
    sim.log().clear();
    start = clock.nowMs();
    EXPECT_TRUE(ReadRegistersRetry(1, 100, 1, 3, 50));
    EXPECT_TRUE(WriteRegisterRetry(1, 20, 9, 3, 50));
    EXPECT_EQ(wire().size(), 2);
    EXPECT_EQ(clock.nowMs() - start, writeQuiet + 2 * 50);
    EXPECT_EQ(unit->image().value(20), 9);
}

TEST_F(SerialPath, AnExchangeInFlightIsNotEnteredAgain)
{
    clock.setRealGraceMs(2000);
    sim.faults().add(Fault::delay(150).at(100).once());
    ASSERT_TRUE(CMD3PackData(1, 100, 1));
    const QByteArray outer = core().gbyTxBuf;
    core().gbyRxBuf = bytes("AA BB");

    struct Seen {
        bool ran = false;
        bool timeOut = true;
        bool read = true;
        ExchangeFailure failure = ExchangeFailure::None;
        int16_t query = -1;
        bool retried = true;
        qint64 retryMs = -1;
        QByteArray txBuf, rxBuf;
        bool inputHeld = false;
        bool inputHeldInNestedWait = false;
    } seen;
    // A timer tick of another window that polls while the exchange waits. The user's input is
    // held meanwhile, also in a wait of the tick's own: a click served there would start its
    // command with the line taken.
    QTimer::singleShot(30, [&] {
        seen.ran = true;
        seen.inputHeld = UserInputHeld::holding();
        WaitMs(1);
        seen.inputHeldInNestedWait = UserInputHeld::holding();
        seen.timeOut = core().gbTimeOut;
        seen.read = ReadRegisters(1, 101, 1);
        seen.failure = core().lastFailure;
        seen.query = QueryModBus(bytes("01 03 00 65 00 01 94 15"), 7);
        const qint64 before = clock.nowMs();
        seen.retried = ReadRegistersRetry(1, 101, 1, 3, 500);
        seen.retryMs = clock.nowMs() - before;
        seen.txBuf = core().gbyTxBuf;
        seen.rxBuf = core().gbyRxBuf;
    });
    EXPECT_EQ(QueryModBus(outer, 7), kQueryValid);

    ASSERT_TRUE(seen.ran);
    EXPECT_TRUE(seen.inputHeld) << "the user's input waits while an exchange is in flight";
    EXPECT_TRUE(seen.inputHeldInNestedWait);
    EXPECT_FALSE(UserInputHeld::holding()) << "the user's input is let go once the exchange has ended";
    EXPECT_FALSE(seen.timeOut) << "gbTimeOut is False while the exchange waits";
    EXPECT_FALSE(seen.read);
    EXPECT_EQ(seen.failure, ExchangeFailure::Busy);
    EXPECT_EQ(seen.query, 0);
    EXPECT_FALSE(seen.retried);
    EXPECT_EQ(seen.retryMs, 0) << "a refused attempt is not waited after";
    EXPECT_EQ(seen.txBuf, outer) << "the frame in flight was not repacked";
    EXPECT_EQ(seen.rxBuf, bytes("AA BB")) << "the reply buffer was not touched";
    EXPECT_EQ(wire(), QStringList{hex(outer)}) << "only the outer request went on the wire";
    EXPECT_EQ(MakeWord(core().gbyRxBuf[3], core().gbyRxBuf[4]), 10) << "the outer exchange got its own answer";
}

TEST_F(SerialPath, APortThatClosesMidExchangeEndsItWithTheErrorText)
{
    clock.setRealGraceMs(3000);
    sim.faults().add(Fault::delay(1000).at(100));
    status.setPanelText(kPanelStatus, "Querying Level");
    QTimer::singleShot(50, [&] { pty.close(); });
    QElapsedTimer real;
    real.start();
    EXPECT_FALSE(ReadRegisters(1, 100, 1));
    // Had the closing gone unnoticed, the wait would have used up its whole 3 s of real grace.
    EXPECT_LT(real.elapsed(), 3000) << "the wait ended when the port went away";
    EXPECT_TRUE(status.panelText(kPanelStatus).startsWith("Querying Level; QueryModBus Error-1011: "))
        << status.panelText(kPanelStatus).toStdString();
    EXPECT_EQ(core().lastFailure, ExchangeFailure::TransportError);
    EXPECT_TRUE(core().gvRxRaw.isEmpty());
    EXPECT_FALSE(IsExchangeBusy());

    // Later requests fail at once with the same report.
    status.clear();
    EXPECT_FALSE(ReadRegisters(1, 100, 1));
    EXPECT_TRUE(status.panelText(kPanelStatus).startsWith("; QueryModBus Error-1011: "));
}

namespace {

// A peer on a pty that answers each request with the next scripted reply.
class ScriptedSerialPeer : public test::ScriptedPtyPeer {
protected:
    void SetUp() override
    {
        openPort("19200,N,8,1", 0);
        core().glReplyTimeout = 100;
    }
};

}  // namespace

TEST_F(ScriptedSerialPeer, AReplyToAnotherRequestIsNotTaken)
{
    struct Case {
        const char* what;
        bool write;
        const char* reply;  // without CRC
    } cases[] = {
        {"another unit", false, "02 03 02 00 2A"},
        {"another function", false, "01 04 02 00 2A"},
        {"the byte count of another read", false, "01 03 03 00 2A"},
        {"a write echo of another register", true, "01 06 00 15 04 D2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        received.clear();
        replies = {withCrc(c.reply)};
        const bool ok = c.write ? WriteRegister(1, 20, 1234) : ReadRegisters(1, 100, 1);
        EXPECT_FALSE(ok);
        EXPECT_EQ(core().lastFailure, ExchangeFailure::ForeignReply);
        EXPECT_EQ(received.size(), 8) << "a complete reply that fails its check is not asked for again";
    }
    replies = {withCrc("01 03 02 00 2A")};
    ASSERT_TRUE(ReadRegisters(1, 100, 1));
    EXPECT_EQ(MakeWord(core().gbyRxBuf[3], core().gbyRxBuf[4]), 42);

    // A write echo with another value is the unit's answer: the value it took.
    received.clear();
    replies = {withCrc("01 06 00 14 04 D3")};
    ASSERT_TRUE(WriteRegister(1, 20, 1234));
    EXPECT_EQ(hex(core().gbyRxBuf), hex(withCrc("01 06 00 14 04 D3")));
    EXPECT_EQ(received.size(), 8) << "one request";
}

TEST_F(ScriptedSerialPeer, StaleBytesOnTheLineAreDiscardedBeforeSending)
{
    // A late answer to an earlier request is waiting in the port when the next request starts.
    pty.writeMaster(withCrc("01 03 02 00 63"));
    ASSERT_TRUE(waitUntil(1000, [&] { return port.inBufferCount() >= 7; }, {WakeOn(&port, &CommPort::dataArrived)}));
    replies = {withCrc("01 03 02 00 2A")};
    ASSERT_TRUE(ReadRegisters(1, 100, 1));
    EXPECT_EQ(MakeWord(core().gbyRxBuf[3], core().gbyRxBuf[4]), 42);
}

namespace {

// The scripted peer on a slow line (1200 baud: 3.5 characters are 30 ms), where the line's
// silences are long enough to tell a reply still coming from one that has ended.
class SlowScriptedSerialPeer : public test::ScriptedPtyPeer {
protected:
    void SetUp() override
    {
        openPort("1200,N,8,1", 0);
        core().glReplyTimeout = 100;
    }

    // Writes `later` to the line `ms` of real time from now.
    void writeLater(int ms, const QByteArray& later)
    {
        QTimer::singleShot(ms, Qt::PreciseTimer, &port, [this, later] {
            pty.writeMaster(later);
            lastWritten = true;
        });
    }

    bool lastWritten = false;  // the last bytes scheduled by writeLater are on the line
};

}  // namespace

// Bytes of an earlier reply on the line: the request waits for the line to fall quiet before it
// goes out, and the answer is the frame that ends what came, never the first 7 bytes.
TEST_F(SlowScriptedSerialPeer, AReplyIsTakenWholeAfterTheRestOfAnEarlierOne)
{
    const QByteArray late = withCrc("01 03 02 00 63");   // an earlier read's reply, value 99
    const QByteArray answer = withCrc("01 03 02 00 2A"); // this read's, value 42

    // The head of a late reply is in the port as the request starts, its tail comes 10 ms later:
    // on a direct line and through a dial-up modem alike.
    for (const uint8_t commType : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(commType == 0 ? "direct line" : "dial-up");
        SCOPED_TRACE("a late reply still arriving as the request starts");
        shell().gbyCommType = commType;
        pty.writeMaster(late.left(3));
        ASSERT_TRUE(waitUntil(1000, [&] { return port.inBufferCount() >= 3; }, {WakeOn(&port, &CommPort::dataArrived)}));
        lastWritten = false;
        writeLater(10, late.mid(3));
        bool intoTheReply = false;
        QObject::connect(&pty, &test::PtyPair::masterReadable, &port, [&] { intoTheReply = intoTheReply || !lastWritten; });
        received.clear();
        replies = {answer};
        ASSERT_TRUE(ReadRegisters(1, 100, 1));
        EXPECT_EQ(MakeWord(core().gbyRxBuf[3], core().gbyRxBuf[4]), 42);
        EXPECT_FALSE(intoTheReply) << "the request went out into a reply still on the line";
        EXPECT_EQ(received.size(), 8) << "one request";
        QObject::disconnect(&pty, &test::PtyPair::masterReadable, &port, nullptr);
    }
    shell().gbyCommType = 0;

    // The request's answer comes after 2 bytes of another reply's tail, cut after its 5th byte:
    // 7 bytes are in before the answer is.
    {
        SCOPED_TRACE("an answer in two parts after another reply's tail");
        lastWritten = false;
        received.clear();
        replies = {late.right(2) + answer.left(5)};
        QObject::connect(&pty, &test::PtyPair::masterReadable, &port, [&] {
            if (!received.isEmpty() && replies.isEmpty() && !lastWritten)
                writeLater(20, answer.mid(5));
        }, Qt::SingleShotConnection);
        ASSERT_TRUE(ReadRegisters(1, 100, 1));
        EXPECT_EQ(hex(core().gbyRxBuf.left(5)), hex(answer.left(5)));
        EXPECT_EQ(received.size(), 8) << "one request";
    }
}
