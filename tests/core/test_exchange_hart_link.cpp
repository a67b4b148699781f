// The HART path (a HART line on a pty) and the link-server path (a TCP session with the
// simulator's link-server stand-in), end to end. Time-outs run on the virtual clock.

#include "PtyPathFixtures.h"
#include "core/Exchange.h"
#include "core/Frames.h"
#include "core/RegisterAccess.h"
#include "hartshape.h"
#include "linkserverfrontend.h"

using namespace vz;
using vz::sim::Fault;
using vz::sim::LinkRule;
using vz::test::bytes;
using vz::test::hex;

namespace {

// A HART reply from the field device: preamble, 06, the bytes given, the check byte.
QByteArray hartReply(const char* hexText)
{
    QByteArray frame = bytes("FF FF FF FF FF 06") + bytes(QString::fromLatin1(hexText));
    frame.append(char(sim::hartCheckByte(frame)));
    return frame;
}

class HartPath : public test::SimulatedPtyPath {
protected:
    HartPath() : SimulatedPtyPath(sim::SerialProtocol::Hart) {}
    void SetUp() override
    {
        sim::RegisterImage image;
        image.setValue(1, 42);
        image.setValue(100, 10);
        openPath(image, "1200,O,8,1", 4);
    }
};

}  // namespace

TEST_F(HartPath, RepliesAreRearrangedIntoTheRtuLayout)
{
    const qint64 start = clock.nowMs();
    ASSERT_TRUE(ReadRegisters(1, 1, 1));
    EXPECT_EQ(hex(core().gbyRxBuf.left(5)), "04 00 00 00 2A") << "byte count, status, status, data";
    EXPECT_EQ(MakeWord(core().gbyRxBuf[3], core().gbyRxBuf[4]), 42);
    // The key-up time and the whole reply wait, although the reply was there at once: at
    // 1200 baud, 8 data bits and odd parity a character takes 11 bits, 9.17 ms; 7 + 10 of them
    // and the 100 ms time-out make 256 ms. The 14-byte request left during the key-up.
    EXPECT_EQ(clock.nowMs() - start, 130 + 256);

    ASSERT_TRUE(WriteRegister(1, 100, 1234));
    EXPECT_EQ(hex(core().gbyRxBuf.left(6)), "00 00 00 64 04 D2") << "status, status, address, value";
    EXPECT_EQ(unit->image().value(100), 1234);
    EXPECT_EQ(core().glDiagFlags, -1);

    EXPECT_EQ(wire(), (QStringList{"FF FF FF FF FF 02 01 83 04 00 01 00 01 84",
                                   hex(bytes("FF FF FF FF FF 02 01 86 04 00 64 04 D2")
                                       + QByteArray(1, char(HartCheckByte(bytes("02 01 86 04 00 64 04 D2"), 8))))}));
}

TEST_F(HartPath, AReadOfManyRegistersWaitsForItsReplyAtTheLinesCharacterTime)
{
    // 100 registers come back in 212 bytes, 1943 ms on the line; the wait counts 205 + 10
    // characters of 11 bits and the time-out.
    const qint64 start = clock.nowMs();
    ASSERT_TRUE(ReadRegisters(1, 1, 100));
    EXPECT_EQ(clock.nowMs() - start, 130 + 2071);
    EXPECT_EQ(MakeWord(core().gbyRxBuf[3], core().gbyRxBuf[4]), 42) << "register 1";
    EXPECT_EQ(MakeWord(core().gbyRxBuf[201], core().gbyRxBuf[202]), 10) << "register 100";
}

TEST_F(HartPath, BadRepliesFailTheExchange)
{
    struct Case {
        const char* what;
        Fault fault;
        int frames;
        ExchangeFailure failure;
        const char* statusText;
    } cases[] = {
        {"corrupted", Fault::badCrc(), 1, ExchangeFailure::BadCheck, ""},
        {"silent", Fault::silence(), 2, ExchangeFailure::NoReply, ""},
        // A refused request carries no data, so the reply ends before the check byte the
        // request calls for: the failure handler reports it.
        {"refused by the unit", Fault::exception(2), 1, ExchangeFailure::BadLength,
         "; QueryModBus Error-9: Subscript out of range"},
        {"one byte short", Fault::shortReply(1), 1, ExchangeFailure::BadLength,
         "; QueryModBus Error-9: Subscript out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim.faults().clear();
        sim.faults().add(Fault(c.fault).at(1));
        sim.log().clear();
        status.clear();
        core().gbyRxBuf.clear();
        EXPECT_FALSE(ReadRegisters(1, 1, 1));
        EXPECT_EQ(core().lastFailure, c.failure);
        EXPECT_EQ(wire().size(), c.frames);
        EXPECT_EQ(status.panelText(kPanelStatus), QString::fromLatin1(c.statusText));
    }

    // A trailing byte after the check byte does not spoil a good reply.
    sim.faults().clear();
    sim.faults().add(Fault::longReply(1).at(1).once());
    ASSERT_TRUE(ReadRegisters(1, 1, 1));
    EXPECT_EQ(MakeWord(core().gbyRxBuf[3], core().gbyRxBuf[4]), 42);
}

namespace {

class ScriptedHartPeer : public test::ScriptedPtyPeer {
protected:
    void SetUp() override { openPort(nullptr, 4); }
};

}  // namespace

TEST_F(ScriptedHartPeer, RepliesAreCheckedAgainstTheRequest)
{
    struct Case {
        const char* what;
        bool write;
        const char* reply;  // after the delimiter, without the check byte
        bool valid;
        ExchangeFailure failure;
    } cases[] = {
        {"a good read", false, "01 83 04 00 00 00 2A", true, ExchangeFailure::None},
        {"a response code", false, "01 83 04 01 00 00 2A", false, ExchangeFailure::DeviceStatus},
        {"a device status", false, "01 83 04 00 40 00 2A", false, ExchangeFailure::DeviceStatus},
        {"another address", false, "02 83 04 00 00 00 2A", false, ExchangeFailure::ForeignReply},
        {"another command", false, "01 82 04 00 00 00 2A", false, ExchangeFailure::ForeignReply},
        {"a good write", true, "01 86 06 00 00 00 14 04 D2", true, ExchangeFailure::None},
        // The unit took another value than the one sent: its echo is the answer.
        {"a write echo with another value", true, "01 86 06 00 00 00 14 04 D3", true, ExchangeFailure::None},
        {"a write echo of another register", true, "01 86 06 00 00 00 15 04 D2", false, ExchangeFailure::ForeignReply},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        replies = {hartReply(c.reply)};
        received.clear();
        const bool ok = c.write ? WriteRegister(1, 20, 1234) : ReadRegisters(1, 1, 1);
        EXPECT_EQ(ok, c.valid);
        EXPECT_EQ(core().lastFailure, c.failure);
        EXPECT_EQ(received.size(), 14) << "one request";
    }
    // The address checked is the request's, so other units on the bus can be read.
    shell().glDeviceID = 1;
    replies = {hartReply("07 83 04 00 00 00 2A")};
    EXPECT_TRUE(ReadRegisters(7, 1, 1));
}

namespace {

constexpr char kModemNumber[] = "5";

// The link-server stand-in with one open session on the main window's socket.
class LinkServerPath : public test::CoreFixture {
protected:
    void SetUp() override
    {
        clock.setRealGraceMs(150);
        sim::RegisterImage image;
        image.setValue(100, 10);
        unit = sim.bus().addUnit(1, image);
        link.setReplyDelayMs(0);
        QString error;
        ASSERT_TRUE(link.listen(0, &error)) << error.toStdString();
        core().Winsock1 = &socket;
        core().glReplyTimeout = 100;
        shell().gbyCommType = 5;
        ASSERT_TRUE(openSession());
        shell().connected = true;
    }

    // What the connection manager does: connect and send the set-up line; the server says "-7".
    bool openSession()
    {
        socket.close();
        socket.setProtocol(NetSocket::Tcp);
        socket.setRemoteHost("127.0.0.1");
        socket.setRemotePort(link.port());
        if (!socket.connectToPeer())
            return false;
        if (!waitUntil(3000, [&] { return socket.state() == NetSocket::Connected; },
                       {WakeOn(&socket, &NetSocket::connected)}))
            return false;
        QByteArray line = "Master=1," + QByteArray("0123456789").leftJustified(30, ' ');
        line += bytes("12 34");
        line += QByteArray(kModemNumber).leftJustified(12, ' ') + "\r\n";
        socket.sendData(line);
        const bool answered = waitUntil(3000, [&] { return socket.bytesReceived() >= 4; },
                                        {WakeOn(&socket, &NetSocket::dataArrived)});
        return answered && socket.getData() == "-7\r\n";
    }

    QStringList wire() const { return test::wireFrames(sim.log()); }

    test::ScopedVirtualClock clock;
    test::ScopedConnection connection;
    test::ScopedForms forms;
    sim::Simulator sim;
    sim::LinkServerFrontEnd link{sim};
    NetSocket socket;
    sim::SimUnit* unit = nullptr;
};

}  // namespace

TEST_F(LinkServerPath, RtuFramesTravelUnchanged)
{
    const qint64 start = clock.nowMs();
    ASSERT_TRUE(ReadRegisters(1, 100, 1));
    EXPECT_EQ(MakeWord(core().gbyRxBuf[3], core().gbyRxBuf[4]), 10);
    EXPECT_EQ(clock.nowMs() - start, 50) << "the entry pause; the reply came within the grace";
    ASSERT_TRUE(WriteRegister(1, 100, 3));
    EXPECT_EQ(unit->image().value(100), 3);
    ASSERT_TRUE(CMD3PackData(1, 100, 1));
    const QString read = hex(core().gbyTxBuf);
    ASSERT_TRUE(CMD6PackData(1, kFnWrite, 100, 3));
    EXPECT_EQ(wire(), (QStringList{read, hex(core().gbyTxBuf)}));
}

TEST_F(LinkServerPath, ALostModemIsWaitedForWhileNoPollingWindowIsOpen)
{
    link.addRule(LinkRule::modemLost());
    int32_t now = 1000;
    core().secondsSinceMidnight = [&] { return now; };
    for (int call = 0; call < 3; ++call, now += 400) {
        EXPECT_FALSE(ReadRegisters(1, 100, 1));
        EXPECT_EQ(status.panelText(kPanelStatus), "Modem disconnected, waiting for its reconnection...");
        EXPECT_EQ(core().lastFailure, ExchangeFailure::ModemLost);
    }
    EXPECT_EQ(core().msModemLostSince, "1000");
    EXPECT_EQ(connection.disconnects, 0);
    EXPECT_TRUE(shell().connected);

    // Any other reply ends the series.
    link.clearRules();
    ASSERT_TRUE(ReadRegisters(1, 100, 1));
    EXPECT_TRUE(core().msModemLostSince.isEmpty());
}

TEST_F(LinkServerPath, AModemLostForFiveMinutesAcrossMidnightClosesThePollingWindows)
{
    link.addRule(LinkRule::modemLost());
    shell().gFormOpen[5] = 1;
    shell().gFormOpen[11] = 1;
    int32_t now = 23 * 3600 + 58 * 60;  // 23:58
    core().secondsSinceMidnight = [&] { return now; };
    EXPECT_FALSE(ReadRegisters(1, 100, 1));
    now = 2 * 60 + 59;  // 00:02:59, 299 s later
    EXPECT_FALSE(ReadRegisters(1, 100, 1));
    EXPECT_EQ(connection.disconnects, 0);
    EXPECT_TRUE(forms.unloaded.isEmpty());

    now = 3 * 60;  // 300 s
    EXPECT_FALSE(ReadRegisters(1, 100, 1));
    EXPECT_EQ(status.panelText(kPanelStatus), "Modem disconnected over 5 mins, so close Pelorin");
    EXPECT_EQ(connection.disconnects, 1);
    EXPECT_EQ(forms.unloaded, (QList<int>{5, 11}));

    // Disconnected: later requests end at once without a send.
    sim.log().clear();
    EXPECT_FALSE(ReadRegisters(1, 100, 1));
    EXPECT_EQ(core().lastFailure, ExchangeFailure::NotConnected);
    EXPECT_TRUE(wire().isEmpty());
}

TEST_F(LinkServerPath, TheServerEndingTheSessionDisconnects)
{
    link.addRule(LinkRule::serverDrop());
    EXPECT_FALSE(ReadRegisters(1, 100, 1));
    EXPECT_EQ(status.panelText(kPanelStatus), "Connection dropped by server.");
    EXPECT_EQ(core().lastFailure, ExchangeFailure::ServerDropped);
    EXPECT_EQ(connection.disconnects, 1);
    EXPECT_FALSE(shell().connected);
}

TEST_F(LinkServerPath, ADroppedConnectionGetsTwoReconnectionAttempts)
{
    // Neither attempt re-opens the session: disconnect, nothing sent.
    link.dropConnections();
    ASSERT_TRUE(waitUntil(3000, [&] { return socket.state() != NetSocket::Connected; },
                          {WakeOn(&socket, &NetSocket::disconnected), WakeOn(&socket, &NetSocket::errorOccurred)}));
    sim.log().clear();
    qint64 start = clock.nowMs();
    EXPECT_FALSE(ReadRegisters(1, 100, 1));
    EXPECT_EQ(connection.reconnects, 2);
    EXPECT_EQ(connection.disconnects, 1);
    EXPECT_GE(clock.nowMs() - start, 2 * 10000) << "at least 10 s before each attempt";
    EXPECT_TRUE(wire().isEmpty());
    EXPECT_TRUE(status.history(kPanelStatus).contains("Pelorin dropped connection, reconnecting."));

    // The server refuses the re-connection ("-9"): nothing is sent.
    shell().connected = true;
    connection.reconnects = 0;
    connection.reconnectResult = [] { return ConnectionServices::kServerRefused; };
    EXPECT_FALSE(ReadRegisters(1, 100, 1));
    EXPECT_EQ(connection.reconnects, 1);
    EXPECT_TRUE(wire().isEmpty());

    // Re-connected ("-7"): the request goes out on the new connection within the same call.
    connection.reconnects = 0;
    connection.reconnectResult = [this] {
        return openSession() ? ConnectionServices::kReconnected : ConnectionServices::kNotConnected;
    };
    start = clock.nowMs();
    ASSERT_TRUE(ReadRegisters(1, 100, 1));
    EXPECT_EQ(connection.reconnects, 1);
    EXPECT_EQ(wire().size(), 1);
    EXPECT_EQ(MakeWord(core().gbyRxBuf[3], core().gbyRxBuf[4]), 10);
}

TEST_F(LinkServerPath, AShortTextThatIsNoControlReplyIsLeftAndWaitedOn)
{
    test::ScriptedTcpPeer peer;
    socket.close();
    socket.setRemotePort(peer.server.serverPort());
    ASSERT_TRUE(socket.connectToPeer());
    ASSERT_TRUE(waitUntil(3000, [&] { return socket.state() == NetSocket::Connected; },
                          {WakeOn(&socket, &NetSocket::connected)}));
    peer.replies = {QByteArray("-7A")};
    EXPECT_FALSE(ReadRegisters(1, 100, 1));
    EXPECT_EQ(core().lastFailure, ExchangeFailure::NoReply);
    EXPECT_EQ(peer.received.size(), 1) << "the second pass waits without sending";
    EXPECT_EQ(socket.peekData(), "-7A") << "peeked, not taken";
    EXPECT_EQ(connection.disconnects, 0);
}
