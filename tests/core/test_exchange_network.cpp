// The exchange on the Modbus TCP and UDP paths, through the real socket on loopback, against
// the simulator's front ends and a scripted TCP peer. Time-outs run on the virtual clock.

#include "ExchangeTestSupport.h"
#include "core/Exchange.h"
#include "core/Frames.h"
#include "core/RegisterAccess.h"
#include "sdcard.h"
#include "simulator.h"
#include "tcpfrontend.h"
#include "udpfrontend.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

#include <functional>
#include <cstdio>
#include <memory>
#include <random>

using namespace vz;
using vz::sim::Fault;
using vz::test::bytes;
using vz::test::hex;

namespace {

constexpr int kGraceMs = 200;

bool connectSocket(NetSocket& socket, NetSocket::Protocol protocol, quint16 port)
{
    socket.setProtocol(protocol);
    socket.setRemoteHost("127.0.0.1");
    socket.setRemotePort(port);
    if (!socket.connectToPeer())
        return false;
    return waitUntil(3000, [&] { return socket.state() == NetSocket::Connected; },
                     {WakeOn(&socket, &NetSocket::connected)});
}

class NetworkPath : public test::CoreFixture {
protected:
    NetworkPath()
    {
        clock.setRealGraceMs(kGraceMs);
        sim::RegisterImage image;
        image.setValue(100, 10);
        image.setValue(101, 20);
        unit = sim.bus().addUnit(1, image);
        core().Winsock1 = &socket;
        core().glReplyTimeout = 100;
        shell().connected = true;
    }

    void useTcp()
    {
        QString error;
        ASSERT_TRUE(tcp.listen(0, &error)) << error.toStdString();
        shell().gbyCommType = 2;
        ASSERT_TRUE(connectSocket(socket, NetSocket::Tcp, tcp.port()));
    }

    QStringList wire() const { return test::wireFrames(sim.log()); }

    struct NumberingCase;
    void expectOwnRepliesOnly(const QList<NumberingCase>& cases);

    test::ScopedVirtualClock clock;
    test::ScopedConnection connection;
    sim::Simulator sim;
    sim::TcpFrontEnd tcp{sim};
    sim::UdpFrontEnd udp{sim};
    NetSocket socket;
    sim::SimUnit* unit = nullptr;
};

// A Modbus/UDP peer that answers each request with scripted datagrams, each sent a given
// real time after the request; "TT TT" in a datagram stands for the request's transaction
// number, any other first two bytes are sent as they are.
class ScriptedUdpPeer {
public:
    struct Datagram {
        const char* hex;
        int afterMs;
    };

    ScriptedUdpPeer()
    {
        socket.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] {
            while (socket.hasPendingDatagrams()) {
                const QNetworkDatagram request = socket.receiveDatagram();
                received.append(request.data());
                for (const Datagram& d : script) {
                    QByteArray bytes = vz::test::bytes(QString::fromLatin1(d.hex).replace("TT TT", "00 00"));
                    if (QByteArray(d.hex).startsWith("TT TT"))
                        bytes.replace(0, 2, request.data().left(2));
                    const QHostAddress to = request.senderAddress();
                    const quint16 port = quint16(request.senderPort());
                    QTimer::singleShot(d.afterMs, &socket, [this, bytes, to, port] { socket.writeDatagram(bytes, to, port); });
                }
            }
        });
    }

    QUdpSocket socket;
    QList<Datagram> script;
    QList<QByteArray> received;
};

// A Modbus TCP and UDP peer that echoes transaction numbers and answers its k-th request
// (counted from 1) with register value k, so that a reply taken for another request shows as a
// wrong value. Its script says which frames go out when request k arrives, in order: replies to
// earlier requests (a duplicate, one forwarded late), an exception, the reply to k.
class NumberingPeer {
public:
    using Script = std::function<QList<QByteArray>(const NumberingPeer&, int k)>;

    NumberingPeer()
    {
        tcp.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&tcp, &QTcpServer::newConnection, [this] {
            QTcpSocket* client = tcp.nextPendingConnection();
            QObject::connect(client, &QTcpSocket::readyRead, client, [this, client] {
                const QByteArray data = client->readAll();
                for (qsizetype at = 0; at + 12 <= data.size(); at += 12) {
                    for (const QByteArray& frame : answer(data.mid(at, 12)))
                        client->write(frame);
                }
            });
        });
        udp.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&udp, &QUdpSocket::readyRead, [this] {
            while (udp.hasPendingDatagrams()) {
                const QNetworkDatagram request = udp.receiveDatagram();
                for (const QByteArray& frame : answer(request.data()))
                    udp.writeDatagram(frame, request.senderAddress(), quint16(request.senderPort()));
            }
        });
    }

    // The reply to request k: its transaction number, register value k.
    QByteArray reply(int k) const
    {
        return numbers.value(k - 1) + bytes("00 00 00 05 01 03 02") + char(k >> 8) + char(k & 0xFF);
    }
    // The reply to request k under another transaction number, as from a peer that puts one
    // fixed number on every reply.
    QByteArray replyNumbered(int k, uint16_t number) const
    {
        QByteArray frame;
        frame.append(char(number >> 8)).append(char(number & 0xFF));
        return frame + bytes("00 00 00 05 01 03 02") + char(k >> 8) + char(k & 0xFF);
    }
    // A gateway's own exception 0B (the unit did not answer it) to request k.
    QByteArray exception(int k) const { return numbers.value(k - 1) + bytes("00 00 00 03 01 83 0B"); }

    QTcpServer tcp;
    QUdpSocket udp;
    Script script;
    QList<QByteArray> numbers;  // the transaction numbers of the requests received, in order

private:
    QList<QByteArray> answer(const QByteArray& request)
    {
        numbers.append(request.left(2));
        return script ? script(*this, int(numbers.size())) : QList<QByteArray>{};
    }
};

}  // namespace

TEST_F(NetworkPath, TcpReadAndWriteCarryTheModbusTcpHeader)
{
    useTcp();
    ASSERT_TRUE(ReadRegisters(1, 100, 2));
    EXPECT_EQ(core().miNetReplyLen, 13);
    EXPECT_EQ(hex(core().gbyRxBuf), "01 03 04 00 0A 00 14");

    core().glDiagFlags = 0;
    ASSERT_TRUE(WriteRegister(1, 100, 256));
    EXPECT_EQ(core().miNetReplyLen, 12);
    EXPECT_EQ(hex(core().gbyRxBuf), "01 06 00 64 01 00");
    EXPECT_EQ(unit->image().value(100), 256);
    EXPECT_EQ(core().glDiagFlags, -1);

    // Each request carries its own transaction number, counting up from 1 (0 is passed over).
    EXPECT_EQ(wire(), (QStringList{"00 01 00 00 00 06 01 03 00 64 00 02", "00 02 00 00 00 06 01 06 00 64 01 00"}));
    EXPECT_EQ(status.panelText(kPanelConnection), "41 bytes");  // the RTU requests and the replies: (8 + 13) + (8 + 12)
    EXPECT_EQ(connection.idle, 0);
}

// Above 1 KB several exchanges show the same traffic text, and the panel is written only when
// it shows another: whatever other code put there (a text, a notice, another status bar) gives
// way to the traffic text at the next exchange, and with nothing else there it is not written again.
TEST_F(NetworkPath, TheTrafficTextComesBackAfterAnotherWriterAtTheNextExchange)
{
    useTcp();
    core().mdTrafficBytes = 10 * 1024 * 1024;  // exchanges of 1 register (21 bytes each) keep the text
    ASSERT_TRUE(ReadRegisters(1, 100, 1));
    const QString traffic = status.panelText(kPanelConnection);
    ASSERT_TRUE(traffic.endsWith(" MB")) << traffic.toStdString();
    ASSERT_TRUE(ReadRegisters(1, 100, 1));
    EXPECT_EQ(status.history(kPanelConnection), QStringList{traffic}) << "the same text is not written again";

    const struct {
        const char* name;
        std::function<void(RecordingStatusSink&)> otherWriter;
    } cases[] = {
        {"a text", [](RecordingStatusSink& s) { s.setPanelText(kPanelConnection, "Connected"); }},
        {"a notice", [](RecordingStatusSink& s) { s.setPanelNotice(kPanelConnection, "Connected"); }},
        {"the sink cleared", [](RecordingStatusSink& s) { s.clear(); }},
    };
    for (const auto& c : cases) {
        c.otherWriter(status);
        ASSERT_TRUE(ReadRegisters(1, 100, 1)) << c.name;
        EXPECT_EQ(status.panelText(kPanelConnection), traffic) << c.name;
    }
    // Another status bar, showing its own text from before the last exchange, installed.
    RecordingStatusSink other;
    other.setPanelText(kPanelConnection, "Connected");
    ASSERT_TRUE(ReadRegisters(1, 100, 1));
    StatusSink* const before = StatusSink::setInstance(&other);
    ASSERT_TRUE(ReadRegisters(1, 100, 1));
    StatusSink::setInstance(before);
    EXPECT_EQ(other.panelText(kPanelConnection), traffic) << "another sink";
}

// The probe logger's SD-card block (function 0x33) comes back as 521 bytes: a header length of
// 515 needs both length bytes. Over TCP and UDP the block reaches the caller whole.
TEST_F(NetworkPath, AnSdCardBlockReadCarriesAHeaderLengthAbove255)
{
    QString error;
    const auto card = sim::SdCard::parse(QStringLiteral("7/3/16 9:0:0, 1, 0, 1 2 3 4 5 6 7\n"), &error);
    ASSERT_TRUE(card) << error.toStdString();
    unit->addBehaviour<sim::SdCardBehaviour>(*card);
    core().gbRdSDCard = true;
    for (const bool udpPath : {false, true}) {
        SCOPED_TRACE(udpPath ? "UDP" : "TCP");
        if (udpPath) {
            ASSERT_TRUE(udp.bind(0, &error)) << error.toStdString();
            socket.close();
            shell().gbyCommType = 3;
            ASSERT_TRUE(connectSocket(socket, NetSocket::Udp, udp.port()));
        } else {
            useTcp();
        }
        core().gbyRxBuf.clear();
        ASSERT_TRUE(ReadRegisters(1, 1, 256));
        EXPECT_EQ(core().miNetReplyLen, 521);
        ASSERT_EQ(core().gbyRxBuf.size(), 515);
        EXPECT_EQ(hex(core().gbyRxBuf.left(3)), "01 33 00");
        EXPECT_EQ(core().gbyRxBuf.mid(3, 512), card->block(1));
    }
}

TEST_F(NetworkPath, UdpCarriesTheSameFrames)
{
    QString error;
    ASSERT_TRUE(udp.bind(0, &error)) << error.toStdString();
    shell().gbyCommType = 3;
    ASSERT_TRUE(connectSocket(socket, NetSocket::Udp, udp.port()));
    ASSERT_TRUE(ReadRegisters(1, 100, 2));
    EXPECT_EQ(hex(core().gbyRxBuf), "01 03 04 00 0A 00 14");
    ASSERT_TRUE(WriteRegister(1, 101, 7));
    EXPECT_EQ(unit->image().value(101), 7);
    EXPECT_EQ(wire(), (QStringList{"00 01 00 00 00 06 01 03 00 64 00 02", "00 02 00 00 00 06 01 06 00 65 00 07"}));
}

// A reply that comes after its request has timed out is not the answer to the next request.
TEST_F(NetworkPath, ALateReplyIsNotTakenForTheNextOne)
{
    QString error;
    ASSERT_TRUE(tcp.listen(0, &error)) << error.toStdString();
    ASSERT_TRUE(udp.bind(0, &error)) << error.toStdString();
    struct Case {
        const char* what;
        uint8_t commType;
        NetSocket::Protocol protocol;
        quint16 port;
    } cases[] = {
        {"Modbus TCP", 2, NetSocket::Tcp, tcp.port()},
        {"UDP", 3, NetSocket::Udp, udp.port()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        socket.close();
        shell().gbyCommType = c.commType;
        ASSERT_TRUE(connectSocket(socket, c.protocol, c.port));
        core().nextTransactionId = 7;
        sim.log().clear();
        unit->image().setValue(100, 10);

        // The unit answers the first read only after both of its passes have given up.
        clock.setRealGraceMs(kGraceMs);
        sim.faults().add(Fault::delay(5 * kGraceMs).at(100).once());
        EXPECT_FALSE(ReadRegisters(1, 100, 1));
        EXPECT_EQ(core().lastFailure, ExchangeFailure::NoReply);

        // Its late reply (10) arrives while the next read waits; that read takes its own (77).
        unit->image().setValue(100, 77);
        clock.setRealGraceMs(10 * kGraceMs);
        ASSERT_TRUE(ReadRegisters(1, 100, 1));
        EXPECT_EQ(hex(core().gbyRxBuf), "01 03 02 00 4D");
        EXPECT_EQ(wire(), (QStringList{"00 07 00 00 00 06 01 03 00 64 00 01", "00 08 00 00 00 06 01 03 00 64 00 01"}));
    }
}

TEST_F(NetworkPath, AReplySplitAcrossSegmentsIsCompletedWithoutSendingAgain)
{
    useTcp();
    // The second half arrives after the first pass has given up waiting.
    sim.faults().add(Fault::split(kGraceMs + 100).at(100));
    ASSERT_TRUE(ReadRegisters(1, 100, 2));
    EXPECT_EQ(hex(core().gbyRxBuf), "01 03 04 00 0A 00 14");
    EXPECT_EQ(wire().size(), 1);
}

TEST_F(NetworkPath, TheWaitLastsUntilTheWholeTcpReplyNotJustTheRtuLengthHasArrived)
{
    useTcp();
    // The first segment holds as many bytes as the RTU reply would (9), four short of the
    // Modbus TCP reply (13); the rest follows well inside the reply time-out.
    sim.faults().add(Fault::split(40, 9).at(100));
    ASSERT_TRUE(ReadRegisters(1, 100, 2)) << static_cast<int>(core().lastFailure);
    EXPECT_EQ(hex(core().gbyRxBuf), "01 03 04 00 0A 00 14");
    EXPECT_EQ(wire().size(), 1);
}

TEST_F(NetworkPath, BadRepliesFailTheExchangeAndNeverReachTheCaller)
{
    useTcp();
    struct Case {
        const char* what;
        Fault fault;
        bool write;
        ExchangeFailure failure;
    } cases[] = {
        {"one byte short", Fault::shortReply(1), false, ExchangeFailure::NoReply},
        {"exception", Fault::exception(2), false, ExchangeFailure::DeviceException},
        {"silent", Fault::silence(), false, ExchangeFailure::NoReply},
        {"a refused write", Fault::exception(4), true, ExchangeFailure::DeviceException},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim.faults().clear();
        sim.faults().add(Fault(c.fault).at(100));
        sim.log().clear();
        status.clear();
        if (c.write) {
            EXPECT_FALSE(WriteMultiRegisterValue(100, 5, 1, "Command"));
            EXPECT_EQ(status.panelText(kPanelStatus), "Write to addr Command failed.");
            EXPECT_EQ(wire().size(), 2) << "two write attempts, each sent once";
        } else {
            EXPECT_EQ(ReadMultiRegisterValue(100, 1, "Level"), -1.0);
            EXPECT_EQ(status.panelText(kPanelStatus), "Read Level failed.");
            EXPECT_EQ(wire().size(), 3) << "three attempts, each sent once";
        }
        EXPECT_EQ(core().lastFailure, c.failure);
    }

    // Bytes beyond the length in the header are dropped; the reply itself is good.
    sim.faults().clear();
    unit->image().setValue(100, 10);
    sim.faults().add(Fault::longReply(2).at(100).once());
    EXPECT_EQ(ReadMultiRegisterValue(100, 1, "Level"), 10.0);
}

TEST_F(NetworkPath, ADroppedSocketIsReconnectedBeforeSending)
{
    useTcp();
    socket.close();
    ASSERT_TRUE(ReadRegisters(1, 100, 1));
    EXPECT_EQ(socket.state(), NetSocket::Connected);
    EXPECT_EQ(wire().size(), 1);

    // Not connected at all: the send fails and says why.
    socket.close();
    shell().connected = false;
    status.setPanelText(kPanelStatus, "Querying Level");
    EXPECT_FALSE(ReadRegisters(1, 100, 1));
    EXPECT_EQ(status.panelText(kPanelStatus),
              "Querying Level; QueryModBus Error-40006: Data cannot be sent: the socket is not connected.");
    EXPECT_EQ(core().lastFailure, ExchangeFailure::TransportError);
}

TEST_F(NetworkPath, TcpRepliesAreCheckedAgainstTheRequest)
{
    test::ScriptedTcpPeer peer;
    shell().gbyCommType = 2;
    ASSERT_TRUE(connectSocket(socket, NetSocket::Tcp, peer.server.serverPort()));
    enum Before { Nothing, GivenUp, Echoed };
    struct Case {
        const char* what;
        const char* reply;
        int16_t result;
        ExchangeFailure failure;
        Before before = Nothing;  // GivenUp: request 12 33 went unanswered before this one;
                                  // Echoed: requests 12 30 and 12 31 got replies with their numbers
    } cases[] = {
        {"the request's transaction identifier", "12 34 00 00 00 07 01 03 04 00 0A 00 14", -1, ExchangeFailure::None},
        {"the late reply to a request given up, then this one",
         "12 33 00 00 00 07 01 03 04 00 63 00 63 12 34 00 00 00 07 01 03 04 00 0A 00 14", -1, ExchangeFailure::None,
         GivenUp},
        {"only the late reply to a request given up", "12 33 00 00 00 07 01 03 04 00 0A 00 14", 0,
         ExchangeFailure::NoReply, GivenUp},
        {"the reply to the request before, then this one",
         "12 31 00 00 00 07 01 03 04 00 63 00 63 12 34 00 00 00 07 01 03 04 00 0A 00 14", -1, ExchangeFailure::None,
         Echoed},
        {"another transaction identifier, from a peer that echoes them", "12 20 00 00 00 07 01 03 04 00 0A 00 14", 0,
         ExchangeFailure::NoReply, Echoed},
        {"another transaction identifier, from a peer not known to echo them", "12 20 00 00 00 07 01 03 04 00 0A 00 14",
         -1, ExchangeFailure::None},
        {"another protocol", "12 34 00 01 00 07 01 03 04 00 0A 00 14", 0, ExchangeFailure::BadHeader},
        {"another length", "12 34 00 00 00 08 01 03 04 00 0A 00 14", 0, ExchangeFailure::BadHeader},
        {"another unit", "12 34 00 00 00 07 02 03 04 00 0A 00 14", 0, ExchangeFailure::ForeignReply},
        {"another function", "12 34 00 00 00 07 01 04 04 00 0A 00 14", 0, ExchangeFailure::ForeignReply},
        {"another byte count", "12 34 00 00 00 07 01 03 02 00 0A 00 14", 0, ExchangeFailure::BadHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core().peerNumbering = {};  // a peer met anew
        if (c.before == GivenUp) {
            peer.replies.clear();
            core().nextTransactionId = 0x1233;
            EXPECT_FALSE(ReadRegisters(1, 100, 2));
        }
        if (c.before == Echoed) {
            peer.replies = {bytes("12 30 00 00 00 07 01 03 04 00 01 00 02"), bytes("12 31 00 00 00 07 01 03 04 00 01 00 02")};
            core().nextTransactionId = 0x1230;
            EXPECT_TRUE(ReadRegisters(1, 100, 2));
            EXPECT_TRUE(ReadRegisters(1, 100, 2));
        }
        peer.replies = {bytes(QString::fromLatin1(c.reply))};
        peer.received.clear();
        core().gbyRxBuf.clear();
        core().nextTransactionId = 0x1234;
        ASSERT_TRUE(CMD3PackData(1, 100, 2));
        EXPECT_EQ(QueryModBus(core().gbyTxBuf, 9), c.result);
        EXPECT_EQ(core().lastFailure, c.failure);
        EXPECT_EQ(peer.received, QList<QByteArray>{bytes("12 34 00 00 00 06 01 03 00 64 00 02")});
        EXPECT_EQ(hex(core().gbyRxBuf), c.result == -1 ? QString("01 03 04 00 0A 00 14") : QString())
            << "the reply buffer is written only for a valid reply";
    }

    // A write echo checks unit, function and register; the value is the one the unit took.
    struct Write {
        const char* what;
        const char* reply;
        int16_t result;
        ExchangeFailure failure;
    } writes[] = {
        {"the value sent", "12 34 00 00 00 06 01 06 00 64 01 00", -1, ExchangeFailure::None},
        {"another value", "12 34 00 00 00 06 01 06 00 64 00 FF", -1, ExchangeFailure::None},
        {"another register", "12 34 00 00 00 06 01 06 00 65 01 00", 0, ExchangeFailure::ForeignReply},
        {"another unit", "12 34 00 00 00 06 02 06 00 64 01 00", 0, ExchangeFailure::ForeignReply},
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.what);
        peer.replies = {bytes(QString::fromLatin1(w.reply))};
        core().nextTransactionId = 0x1234;
        ASSERT_TRUE(CMD6PackData(1, 6, 100, 256));
        EXPECT_EQ(QueryModBus(core().gbyTxBuf, 8), w.result);
        EXPECT_EQ(core().lastFailure, w.failure);
        if (w.result == -1) {
            EXPECT_EQ(hex(core().gbyRxBuf), hex(bytes(QString::fromLatin1(w.reply)).mid(6)));
        }
    }
}

// Bytes after a Modbus TCP reply (a peer that sends more than its reply, a duplicate cut short)
// mean that the peer may send more: the next request clears the line of them, also of those the
// system holds that no event loop has handed over yet, so that they are not taken for the start
// of its reply.
TEST_F(NetworkPath, BytesAfterAReplyAreClearedFromTheSystemBeforeTheNextRequest)
{
    test::ScriptedTcpPeer peer;
    shell().gbyCommType = 2;
    ASSERT_TRUE(connectSocket(socket, NetSocket::Tcp, peer.server.serverPort()));
    core().nextTransactionId = 0x1234;
    peer.replies = {bytes("12 34 00 00 00 05 01 03 02 00 0A FF FF"), bytes("12 35 00 00 00 05 01 03 02 00 0B")};
    ASSERT_TRUE(ReadRegisters(1, 100, 1));
    EXPECT_EQ(hex(core().gbyRxBuf), "01 03 02 00 0A");

    // More of them reach the system after the exchange has ended; no event loop runs before the
    // next request.
    ASSERT_NE(peer.connection, nullptr);
    peer.connection->write(bytes("FF FF FF"));
    ASSERT_TRUE(peer.connection->flush());  // on loopback it is in our socket once written
    ASSERT_TRUE(ReadRegisters(1, 100, 1)) << static_cast<int>(core().lastFailure);
    EXPECT_EQ(hex(core().gbyRxBuf), "01 03 02 00 0B");
}

TEST_F(NetworkPath, ASocketClosedMidExchangeEndsItWithTheErrorText)
{
    test::ScriptedTcpPeer peer;
    shell().gbyCommType = 2;
    ASSERT_TRUE(connectSocket(socket, NetSocket::Tcp, peer.server.serverPort()));
    peer.replies = {QByteArray()};  // close instead of answering
    clock.setRealGraceMs(3000);
    status.setPanelText(kPanelStatus, "Querying Level");
    QElapsedTimer real;
    real.start();
    EXPECT_FALSE(ReadRegisters(1, 100, 1));
    EXPECT_LT(real.elapsed(), 2000) << "the wait ended when the connection closed";
    EXPECT_EQ(status.panelText(kPanelStatus),
              "Querying Level; QueryModBus Error-10053: The connection was closed by the other end.");
    EXPECT_EQ(core().lastFailure, ExchangeFailure::TransportError);
    EXPECT_FALSE(IsExchangeBusy());
}

// On UDP each datagram is one frame. A reply cut short (or with a byte too many) is dropped
// whole, and the datagram after it is judged on its own: its bytes are never joined to the
// one before. A late datagram that is the full reply to this request (its transaction number)
// is taken; the late reply to a request given up is dropped too, and so is a whole reply of
// any other number once the peer has shown that it echoes them: the exchange then has no reply.
TEST_F(NetworkPath, UdpTakesEachDatagramAsOneFrame)
{
    ScriptedUdpPeer peer;
    shell().gbyCommType = 3;
    ASSERT_TRUE(connectSocket(socket, NetSocket::Udp, peer.socket.localPort()));
    const char* full = "TT TT 00 00 00 05 01 03 02 00 4D";
    struct Case {
        const char* what;
        ScriptedUdpPeer::Datagram first;
        const char* late;  // sent 30 ms after the first
        int16_t result;
        ExchangeFailure failure;
        enum { Nothing, GivenUp, Echoed } before = Nothing;  // GivenUp: request 12 33 went unanswered
                                                              // before this one; Echoed: requests 12 30
                                                              // and 12 31 got replies with their numbers
    } cases[] = {
        {"cut short, then the full reply", {"TT TT 00 00 00 05 01 03 02 00", 0}, full, -1, ExchangeFailure::None},
        {"a byte too many, then the full reply", {"TT TT 00 00 00 05 01 03 02 00 63 FF", 0}, full, -1, ExchangeFailure::None},
        {"a header cut short, then the full reply", {"TT TT 00 00", 0}, full, -1, ExchangeFailure::None},
        {"cut short, then the late reply to a request given up", {"TT TT 00 00 00 05 01 03 02 00", 0},
         "12 33 00 00 00 05 01 03 02 00 63", 0, ExchangeFailure::NoReply, Case::GivenUp},
        {"cut short, then a whole reply of another number, from a peer that echoes them",
         {"TT TT 00 00 00 05 01 03 02 00", 0}, "12 20 00 00 00 05 01 03 02 00 63", 0, ExchangeFailure::NoReply,
         Case::Echoed},
        {"cut short, then the same cut short again", {"TT TT 00 00 00 05 01 03 02 00", 0},
         "TT TT 00 00 00 05 01 03 02 00", 0, ExchangeFailure::NoReply},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core().peerNumbering = {};  // a peer met anew
        if (c.before == Case::GivenUp) {
            peer.script.clear();
            core().nextTransactionId = 0x1233;
            EXPECT_FALSE(ReadRegisters(1, 100, 1));
        }
        if (c.before == Case::Echoed) {
            peer.script = {{"TT TT 00 00 00 05 01 03 02 00 01", 0}};
            core().nextTransactionId = 0x1230;
            EXPECT_TRUE(ReadRegisters(1, 100, 1));
            EXPECT_TRUE(ReadRegisters(1, 100, 1));
        }
        peer.script = {c.first, {c.late, 30}};
        peer.received.clear();
        core().gbyRxBuf.clear();
        core().nextTransactionId = 0x1234;
        ASSERT_TRUE(CMD3PackData(1, 100, 1));
        EXPECT_EQ(QueryModBus(core().gbyTxBuf, 7), c.result);
        EXPECT_EQ(core().lastFailure, c.failure);
        EXPECT_EQ(hex(core().gbyRxBuf), c.result == -1 ? QString("01 03 02 00 4D") : QString())
            << "the value comes from one datagram alone";
        EXPECT_EQ(peer.received, QList<QByteArray>{bytes("12 34 00 00 00 06 01 03 00 64 00 01")});
    }
}

// Some gateways answer every request with one fixed transaction number. Such a peer never
// echoes two different numbers, so each reply that fits its request is taken, also when the
// requests' numbers pass the peer's own, and the program log says once a connection that the
// peer does not echo them. No request carries 0, the number such peers mostly use, so a peer
// answering 0 is served from the first request on, also after a request given up or answered
// with an exception. A peer whose number an earlier request carried (its first request carried
// it) loses one exchange: the next reply is dropped as that request's, and the one after is
// taken. Its number stays known over a new connection to it.
TEST_F(NetworkPath, APeerThatAnswersWithOneFixedNumberKeepsWorking)
{
    struct Log : ProgramLogSink {
        bool isOpen() const override { return true; }
        void printLine(const QString& text) override { lines << text; }
        QStringList lines;
    } log;
    shell().programLog = &log;
    test::ScriptedTcpPeer tcpPeer;
    ScriptedUdpPeer udpPeer;
    struct Step {
        bool answered;
        int16_t result;
        const char* reply = nullptr;  // the peer's reply when not its fixed one
        bool dropFirst = false;       // the connection drops before this request
    };
    struct Case {
        const char* fixed;  // the peer's reply to every request
        const char* what;
        uint16_t first;     // the counter at the first request (0: the program's start)
        QList<Step> steps;  // requests counting up from there
        int told = 1;       // lines on the program log: one a connection
    } cases[] = {
        {"00 00 00 00 00 05 01 03 02 00 0A", "every request answered", 5, {{true, -1}, {true, -1}, {true, -1}}},
        {"00 00 00 00 00 05 01 03 02 00 0A", "from the program's first request on", 0,
         {{true, -1}, {true, -1}, {true, -1}}},
        {"00 00 00 00 00 05 01 03 02 00 0A", "after a request given up", 5,
         {{true, -1}, {false, 0}, {true, -1}, {true, -1}}},
        {"00 00 00 00 00 05 01 03 02 00 0A", "after the first request was answered with an exception", 0,
         {{true, 0, "00 00 00 00 00 03 01 83 02"}, {true, -1}, {true, -1}}},
        {"00 00 00 00 00 05 01 03 02 00 0A", "after the first request was given up", 0,
         {{false, 0}, {true, -1}, {true, -1}, {true, -1}}},
        {"12 34 00 00 00 05 01 03 02 00 0A", "the counter one past its number", 0x1235,
         {{true, -1}, {true, -1}, {true, -1}}},
        {"12 34 00 00 00 05 01 03 02 00 0A", "the requests passing its number", 0x1232,
         {{true, -1}, {true, -1}, {true, -1}, {true, -1}, {true, -1}}},
        {"12 34 00 00 00 05 01 03 02 00 0A", "the first request carrying its number", 0x1234,
         {{true, -1}, {true, 0}, {true, -1}, {true, -1}}},
        {"12 34 00 00 00 05 01 03 02 00 0A", "over a new connection once the requests passed its number", 0x1232,
         {{true, -1}, {true, -1}, {true, -1}, {true, -1, nullptr, true}, {true, -1}},
         2},
    };
    for (const bool udpPath : {false, true}) {
        SCOPED_TRACE(udpPath ? "UDP" : "TCP");
        shell().gbyCommType = udpPath ? 3 : 2;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            socket.close();
            ASSERT_TRUE(connectSocket(socket, udpPath ? NetSocket::Udp : NetSocket::Tcp,
                                      udpPath ? udpPeer.socket.localPort() : tcpPeer.server.serverPort()));
            core().peerNumbering = {};  // a peer met anew
            log.lines.clear();
            core().nextTransactionId = c.first;
            for (const Step& step : c.steps) {
                SCOPED_TRACE(core().nextTransactionId);
                tcpPeer.replies.clear();
                udpPeer.script.clear();
                if (step.answered) {
                    const char* reply = step.reply ? step.reply : c.fixed;
                    tcpPeer.replies = {bytes(reply)};
                    udpPeer.script = {{reply, 0}};
                }
                if (step.dropFirst)
                    socket.close();  // the exchange connects again before it sends
                core().gbyRxBuf.clear();
                EXPECT_EQ(ReadRegisters(1, 100, 1), step.result == -1);
                if (!step.reply) {
                    EXPECT_EQ(hex(core().gbyRxBuf), step.result == -1 ? QString("01 03 02 00 0A") : QString());
                }
            }
            ASSERT_EQ(log.lines.size(), c.told);
            for (const QString& line : log.lines) {
                EXPECT_TRUE(line.startsWith(udpPath ? "Modbus UDP peer 127.0.0.1:" : "Modbus TCP peer 127.0.0.1:"));
                EXPECT_TRUE(line.contains(" does not echo transaction numbers")) << line.toStdString();
            }
        }
    }
    shell().programLog = nullptr;
}

namespace {

using Frames = QList<QByteArray>;

bool always(int)
{
    return true;
}

// Every reply duplicated, the copy coming before the next reply.
Frames duplicated(const NumberingPeer& p, int k)
{
    return k > 1 ? Frames{p.reply(k - 1), p.reply(k)} : Frames{p.reply(k)};
}

// Requests `from` to `to` - 1 unanswered (the others answered); from request `to` on each reply
// comes after one of the replies owed (a backlog worked off), or after all of them at once.
NumberingPeer::Script gap(int from, int to, bool atOnce)
{
    return [from, to, atOnce](const NumberingPeer& p, int k) {
        Frames f;
        if (k >= from && k < to)
            return f;
        const int owed = to - from;
        if (atOnce && k == to) {
            for (int j = from; j < to; ++j)
                f << p.reply(j);
        }
        if (!atOnce && k >= to && k - owed < to)
            f << p.reply(k - owed);
        f << p.reply(k);
        return f;
    };
}

// Requests 1 to n unanswered, as above.
NumberingPeer::Script outage(int n, bool atOnce)
{
    return gap(1, n + 1, atOnce);
}

// One fixed number on every reply, from request `from` on; every `silentEvery`-th request is
// not answered (0: all are).
NumberingPeer::Script fixedNumber(uint16_t number, int from, int silentEvery)
{
    return [=](const NumberingPeer& p, int k) {
        if (silentEvery && k % silentEvery == 0)
            return Frames{};
        return Frames{k < from ? p.reply(k) : p.replyNumbered(k, number)};
    };
}

const char* const kDoesNotEcho = " does not echo transaction numbers";
const char* const kStopped = " no longer echoes transaction numbers";

// How a case of expectOwnRepliesOnly goes: a peer met anew, as after the program's start, on a
// new connection, with the counter at `first` (0: the program's start) at its first request.
struct NetworkPath::NumberingCase {
    const char* what;
    uint16_t first;
    int reads;
    std::function<bool(int)> served;  // request k gets its own value
    NumberingPeer::Script script;
    QList<int> dropBefore = {};   // the connection drops before these requests
    const char* told = nullptr;   // said on the program log (and panel 1 for kStopped)
    int droppedFrom = 1000;       // from this read on, reads not served get frames to drop: they
                                  // wait long enough to see them (the others need not wait long)
    int toldLines = 1;            // lines saying `told`: one a connection
};

// Each case over TCP and over UDP: a peer answering its k-th request with value k, so that a
// value taken from another request's reply shows. Each read takes its own reply or none, never
// another request's, and every read that the case serves gets its own value.
void NetworkPath::expectOwnRepliesOnly(const QList<NumberingCase>& cases)
{
    struct Log : ProgramLogSink {
        bool isOpen() const override { return true; }
        void printLine(const QString& text) override { lines << text; }
        QStringList lines;
    } log;
    shell().programLog = &log;
    NumberingPeer peer;
    for (const bool udpPath : {false, true}) {
        SCOPED_TRACE(udpPath ? "UDP" : "TCP");
        shell().gbyCommType = udpPath ? 3 : 2;
        for (const NumberingCase& c : cases) {
            SCOPED_TRACE(c.what);
            socket.close();
            ASSERT_TRUE(connectSocket(socket, udpPath ? NetSocket::Udp : NetSocket::Tcp,
                                      udpPath ? peer.udp.localPort() : peer.tcp.serverPort()));
            core().peerNumbering = {};  // a peer met anew, as after the program's start
            peer.numbers.clear();
            peer.script = c.script;
            log.lines.clear();
            status.clear();
            core().nextTransactionId = c.first;
            int wrong = 0;
            int right = 0;
            int expected = 0;
            for (int k = 1; k <= c.reads; ++k) {
                if (c.dropBefore.contains(k))
                    socket.close();  // the exchange connects again before it sends
                // A reply that comes is in at once; a wait that no reply ends need not be long.
                clock.setRealGraceMs(c.served(k) ? 2000 : k >= c.droppedFrom ? 300 : 20);
                expected += c.served(k) ? 1 : 0;
                if (!ReadRegisters(1, 100, 1))
                    continue;
                const int value = uint8_t(core().gbyRxBuf[3]) * 256 + uint8_t(core().gbyRxBuf[4]);
                ++(value == k ? right : wrong);
            }
            EXPECT_EQ(wrong, 0) << "values taken from the replies to other requests";
            EXPECT_EQ(right, expected) << "every read the case serves gets its own value";
            EXPECT_FALSE(peer.numbers.contains(bytes("00 00"))) << "no request carries 0";
            const QStringList told = c.told ? log.lines.filter(QString::fromLatin1(c.told)) : QStringList();
            EXPECT_EQ(log.lines.size(), c.told ? c.toldLines : 0) << log.lines.join('\n').toStdString();
            EXPECT_EQ(told.size(), c.told ? c.toldLines : 0);
            if (c.told == kStopped) {
                const QString line = told.value(0);
                EXPECT_TRUE(line.startsWith(udpPath ? "Modbus UDP peer 127.0.0.1:" : "Modbus TCP peer 127.0.0.1:"))
                    << line.toStdString();
                EXPECT_EQ(status.history(kPanelStatus).filter(kStopped), QStringList{line}) << "said once on panel 1";
                EXPECT_EQ(status.notices(kPanelStatus), QStringList{line}) << "kept on panel 1 until the user acts";
            }
        }
    }
    shell().programLog = nullptr;
}

}  // namespace

// Peers that echo transaction numbers but also send replies of other requests (duplicates, late
// replies after an outage, replies owed on the connection before), peers that put one fixed
// number on every reply, and peers that stop echoing: each read takes its own reply or none,
// never another request's, and every read that the case serves gets its own value. Every case
// starts on a new connection, with the counter where the case says (0: the program's start).
TEST_F(NetworkPath, AReadTakesOnlyTheReplyToItsOwnRequest)
{
    expectOwnRepliesOnly({
        {"every reply duplicated, the copy coming before the next reply", 0x0100, 24, always, duplicated},
        {"a gateway's exception 0B, its real reply forwarded with the next one", 0x0100, 24,
         [](int k) { return k % 4 != 1; },
         [](const NumberingPeer& p, int k) {
             Frames f;
             if (k > 1 && k % 4 == 2)
                 f << p.reply(k - 1);
             f << (k % 4 == 1 ? p.exception(k) : p.reply(k));
             return f;
         }},
        {"a late reply delivered twice", 0x0100, 24, [](int k) { return k % 4 != 1; },
         [](const NumberingPeer& p, int k) {
             Frames f;
             if (k > 1 && k % 4 == 2)
                 f << p.reply(k - 1) << p.reply(k - 1);
             if (k % 4 != 1)
                 f << p.reply(k);
             return f;
         }},
        {"an outage of 20 requests, their replies then forwarded at once", 0x0100, 30,
         [](int k) { return k < 5 || k >= 25; }, gap(5, 25, true)},
        {"17 requests unanswered at the start, their replies coming with the 18th", 0x0100, 20,
         [](int k) { return k >= 18; }, outage(17, true)},
        {"10 requests unanswered at the start, their replies then one before each", 0x0100, 24,
         [](int k) { return k > 10; }, outage(10, false)},
        {"30 requests unanswered at the start, their replies then one before each", 0x0100, 64,
         [](int k) { return k > 30; }, outage(30, false)},
        {"an outage of 20 requests across 65535, their replies coming with the 21st", 0xFFF8, 24,
         [](int k) { return k > 20; }, outage(20, true)},
        {"the replies owed on a dropped connection, one before each on the new one", 0x0100, 24,
         [](int k) { return k < 5 || k >= 11; }, gap(5, 11, false), {11}},
        {"the replies owed on a dropped connection, all at once on the new one", 0x0100, 16,
         [](int k) { return k < 3 || k >= 9; }, gap(3, 9, true), {9}},
        {"the program's first requests, every reply duplicated", 0, 12, always, duplicated},
        {"the counter coming round past 65535, every reply duplicated", 0xFFFF, 12, always, duplicated},
        {"a peer answering 0 from the program's first request on", 0, 20, [](int k) { return k % 5 != 0; },
         fixedNumber(0, 1, 5), {}, kDoesNotEcho},
        {"a peer answering 0 across 65535", 0xFFFE, 12, always, fixedNumber(0, 1, 0), {}, kDoesNotEcho},
        {"a peer answering 0x1234, the requests passing its number", 0x1230, 20, [](int k) { return k % 5 != 0; },
         fixedNumber(0x1234, 1, 5), {}, kDoesNotEcho},
        {"a peer answering 0x1234, the first request carrying it", 0x1234, 10, [](int k) { return k != 2; },
         fixedNumber(0x1234, 1, 0), {}, kDoesNotEcho, 1},
        {"an echoing peer's owed replies, one in each of 6 exchanges that get none of their own", 0x0100, 24,
         [](int k) { return k < 5 || k >= 17; },
         [](const NumberingPeer& p, int k) {
             if (k >= 11 && k <= 16)
                 return Frames{p.reply(k - 6)};
             return k < 5 || k >= 17 ? Frames{p.reply(k)} : Frames{};
         },
         {}, nullptr, 11},
        {"an echoing peer that answers 0 from request 7 on", 0x0100, 20, [](int k) { return k <= 6 || k >= 10; },
         fixedNumber(0, 7, 0), {}, kStopped, 7},
        // Before the peer has echoed: frames of two earlier numbers in one exchange are late
        // replies, not one fixed number, so a third copy of one of them is still refused.
        {"requests 1 and 2 unanswered, request 3 getting only their replies, request 4 reply 1 and its own", 0x0100,
         8, [](int k) { return k >= 4; },
         [](const NumberingPeer& p, int k) {
             if (k <= 2)
                 return Frames{};
             if (k == 3)
                 return Frames{p.reply(1), p.reply(2)};
             return k == 4 ? Frames{p.reply(1), p.reply(4)} : Frames{p.reply(k)};
         },
         {}, nullptr, 3},
    });
}

// Replies owed from two connections back and more, the connection dropping every few requests;
// a peer re-sending its last good frame, over the same or a new connection; a peer echoing
// half its replies; a peer that echoed sending a late frame numbered 0 over a new connection, also
// one whose echoes were one on each side of the reconnect; a peer that answers an answered
// request's number: a frame that carries the number of a request
// sent to this peer, on any of its connections, is never taken for a later request, nor one
// that repeats a reply already taken from a peer that has echoed, nor, once the peer has
// echoed, one of another number. Peers that never echo are still served across reconnects.
TEST_F(NetworkPath, RepliesOfEarlierConnectionsAndRepeatsOfTakenRepliesAreNeverTaken)
{
    // The connection drops after each of `lengths` requests in turn (the exchange connects
    // again before the next request). The reply to the first request of each connection is held
    // back and comes before the reply to the second request of the connection after the next
    // one, before that connection has shown that the peer echoes: a reply owed from two
    // connections back (three when the next one had a single request).
    const auto reconnecting = [](const char* what, QList<int> lengths, int reads) {
        QList<int> starts{1};
        for (int i = 0; starts.last() <= reads; ++i)
            starts << starts.last() + lengths[i % lengths.size()];
        QHash<int, int> lateAt;  // held request -> the request before whose reply it comes
        for (qsizetype i = 0; i + 2 < starts.size(); ++i)
            lateAt[starts[i]] = starts[i + 2] + 1;
        const NumberingPeer::Script script = [lateAt](const NumberingPeer& p, int k) {
            Frames f;
            for (auto it = lateAt.begin(); it != lateAt.end(); ++it) {
                if (it.value() == k)
                    f << p.reply(it.key());
            }
            if (!lateAt.contains(k))
                f << p.reply(k);
            return f;
        };
        return NumberingCase{what, 0x0100, reads, [lateAt](int k) { return !lateAt.contains(k); }, script,
                             starts.mid(1)};
    };
    expectOwnRepliesOnly({
        // Late replies owed from two connections back, the connection dropping every few requests.
        reconnecting("the connection dropping after 3, 1, 2 requests in turn", {3, 1, 2}, 30),
        reconnecting("the connection dropping after 8, 5, 11 requests in turn", {8, 5, 11}, 50),
        reconnecting("the connection dropping after 30, 20, 40 requests in turn", {30, 20, 40}, 100),
        // A peer re-sending its last good frame: every copy carries an answered request's number.
        {"an echoing peer re-sending its last good frame from request 5 on", 0x0100, 8, [](int k) { return k <= 4; },
         [](const NumberingPeer& p, int k) { return Frames{p.reply(std::min(k, 4))}; }, {}, nullptr, 5},
        {"an echoing peer re-sending its last good frame over a new connection", 0x0100, 24,
         [](int k) { return k <= 3; },
         [](const NumberingPeer& p, int k) { return Frames{p.reply(std::min(k, 3))}; }, {4}, nullptr, 4},
        // Every other reply echoed, 0 on the others; from request 4 on only the 0-numbered
        // replies come, each one request late. A reply numbered 0 was taken from this peer, so
        // frames numbered 0 are not taken for a peer that stopped echoing once it has echoed.
        {"a peer echoing every other reply and putting 0 on the others, which then come late", 0x0100, 7,
         [](int k) { return k <= 3; },
         [](const NumberingPeer& p, int k) {
             if (k >= 4)
                 return Frames{p.replyNumbered(k - 1, 0)};
             return Frames{k % 2 == 1 ? p.reply(k) : p.replyNumbered(k, 0)};
         },
         {}, kDoesNotEcho, 4},
        // A peer that has echoed is held to its numbers over a new connection: a late frame
        // numbered 0 is not taken there.
        {"a peer that echoed sending a late reply numbered 0 over a new connection", 0x0100, 6,
         [](int k) { return k != 3; },
         [](const NumberingPeer& p, int k) {
             if (k == 3)
                 return Frames{};
             return k == 4 ? Frames{p.replyNumbered(3, 0), p.reply(4)} : Frames{p.reply(k)};
         },
         {4}},
        // One echoed reply before the reconnect and one after it show that the peer echoes: a
        // frame numbered 0 that then comes before a reply is not taken.
        {"a peer that echoed once, then once over a new connection, sending a frame numbered 0", 0x0100, 5,
         always,
         [](const NumberingPeer& p, int k) {
             return k == 3 ? Frames{p.replyNumbered(2, 0), p.reply(3)} : Frames{p.reply(k)};
         },
         {2}},
        // Once a peer has echoed, a number that a reply taken from it carried is never its new
        // fixed number: the frames could be that reply re-sent, and its value is not this request's.
        {"an echoing peer with duplicates that answers an answered request's number from request 9 on", 0x1230, 12,
         [](int k) { return k <= 8; },
         [](const NumberingPeer& p, int k) {
             if (k >= 9)
                 return Frames{p.replyNumbered(k, 0x1234)};
             return k > 1 ? Frames{p.reply(k - 1), p.reply(k)} : Frames{p.reply(k)};
         },
         {}, nullptr, 9},
        // Peers that never echo, served over connections that drop every few requests.
        {"a peer answering 0, the connection dropping every 3 requests", 0x0100, 12, always, fixedNumber(0, 1, 0),
         {4, 7, 10}, kDoesNotEcho, 1000, 4},
        {"a peer answering 0x1234 from the first request carrying it, the connection dropping every 3 requests",
         0x1234, 12, [](int k) { return k != 2; }, fixedNumber(0x1234, 1, 0), {4, 7, 10}, kDoesNotEcho, 2, 4},
    });
}

// What a peer showed of its numbering stays with its host and port: a peer on another port of the
// same host (another gateway, another unit's server) is met anew. After a peer that echoes, a
// peer on the next port that answers 0 gets its first read served.
TEST_F(NetworkPath, APeerOnAnotherPortOfTheSameHostIsMetAnew)
{
    NumberingPeer echoing;
    echoing.script = [](const NumberingPeer& p, int k) { return Frames{p.reply(k)}; };
    NumberingPeer zero;
    zero.script = fixedNumber(0, 1, 0);
    for (const bool udpPath : {false, true}) {
        SCOPED_TRACE(udpPath ? "UDP" : "TCP");
        shell().gbyCommType = udpPath ? 3 : 2;
        const auto readValue = [] {
            if (!ReadRegisters(1, 100, 1))
                return -1;
            return uint8_t(core().gbyRxBuf[3]) * 256 + uint8_t(core().gbyRxBuf[4]);
        };
        echoing.numbers.clear();
        zero.numbers.clear();
        socket.close();
        ASSERT_TRUE(connectSocket(socket, udpPath ? NetSocket::Udp : NetSocket::Tcp,
                                  udpPath ? echoing.udp.localPort() : echoing.tcp.serverPort()));
        core().peerNumbering = {};
        core().nextTransactionId = 0x0100;
        clock.setRealGraceMs(2000);
        for (int k = 1; k <= 3; ++k)
            ASSERT_EQ(readValue(), k) << "the echoing peer's read " << k;
        socket.close();
        ASSERT_TRUE(connectSocket(socket, udpPath ? NetSocket::Udp : NetSocket::Tcp,
                                  udpPath ? zero.udp.localPort() : zero.tcp.serverPort()));
        EXPECT_EQ(readValue(), 1) << "the first read of the peer on the other port";
        EXPECT_EQ(readValue(), 2);
    }
}

// Run by hand, not in the suite (it takes minutes): random peers of the kinds above over many
// exchanges each, printing for each kind the reads served and the values taken from the replies
// to other requests, which must stay 0. VZ_PAIRING_SOAK sets the exchanges per kind (default
// 400), VZ_PAIRING_SEED the random seed.
//   build/bin/core_e2e_tests --gtest_also_run_disabled_tests --gtest_filter='*PairingSoak*'
TEST_F(NetworkPath, DISABLED_PairingSoak)
{
    const int exchanges = qEnvironmentVariableIsSet("VZ_PAIRING_SOAK") ? qEnvironmentVariableIntValue("VZ_PAIRING_SOAK")
                                                                       : 400;
    const unsigned seed = qEnvironmentVariableIsSet("VZ_PAIRING_SEED") ? qEnvironmentVariableIntValue("VZ_PAIRING_SEED")
                                                                       : 1;
    enum class Numbers { Echo, HalfZero, Zero, Fixed1234 };
    struct Kind {
        const char* what;
        Numbers numbers;
        double drop;     // the connection drops before a request
        double late;     // a reply comes before the reply of one of the next 8 requests instead
        double silent;   // a request is never answered
        double replay;   // the peer starts re-sending its last good frame for 1 to 10 requests, from
                         // its 6th request on (a replay of the very first reply of a peer that has
                         // not yet echoed is taken: see docs/decisions/exchange.md)
        uint16_t first;  // the counter at the start
    };
    const Kind kinds[] = {
        {"echoing, dropping every ~3 requests, late replies", Numbers::Echo, 1.0 / 3, 0.2, 0.05, 0, 0x0100},
        {"echoing, dropping every ~8 requests, late replies", Numbers::Echo, 1.0 / 8, 0.2, 0.05, 0, 0x0100},
        {"echoing, dropping every ~30 requests, late replies", Numbers::Echo, 1.0 / 30, 0.2, 0.05, 0, 0x0100},
        {"echoing, re-sending its last good frame at times", Numbers::Echo, 1.0 / 20, 0.05, 0.02, 0.05, 0x0100},
        {"echoing half its replies, 0 on the others", Numbers::HalfZero, 1.0 / 20, 0.1, 0.05, 0, 0x0100},
        {"answering 0, dropping every ~3 requests", Numbers::Zero, 1.0 / 3, 0, 0.1, 0, 0xFF00},
        {"answering 0x1234, dropping every ~3 requests", Numbers::Fixed1234, 1.0 / 3, 0, 0.1, 0, 0x1200},
    };
    std::mt19937 random;
    const auto chance = [&random](double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; };
    int totalWrong = 0;
    for (const bool udpPath : {false, true}) {
        shell().gbyCommType = udpPath ? 3 : 2;
        for (const Kind& kind : kinds) {
            random.seed(seed * 1000 + unsigned(&kind - kinds) * 2 + (udpPath ? 1 : 0));  // each kind on its own
            NumberingPeer peer;
            struct State {
                QHash<int, QList<int>> lateBefore;  // request -> held replies that come before its own
                int lastGood = 0;
                int replaying = 0;
            };
            auto state = std::make_shared<State>();
            peer.script = [&, state](const NumberingPeer& p, int k) {
                QList<QByteArray> f;
                const auto frame = [&](int j) {
                    switch (kind.numbers) {
                    case Numbers::Echo:
                        return p.reply(j);
                    case Numbers::HalfZero:
                        return chance(0.5) ? p.reply(j) : p.replyNumbered(j, 0);
                    case Numbers::Zero:
                        return p.replyNumbered(j, 0);
                    case Numbers::Fixed1234:
                        break;
                    }
                    return p.replyNumbered(j, 0x1234);
                };
                for (int j : state->lateBefore.take(k))
                    f << frame(j);
                if (state->replaying == 0 && k > 5 && state->lastGood > 0 && chance(kind.replay))
                    state->replaying = 1 + int(random() % 10);
                if (state->replaying > 0) {
                    --state->replaying;
                    f << frame(state->lastGood);
                } else if (chance(kind.silent)) {
                } else if (chance(kind.late)) {
                    state->lateBefore[k + 1 + int(random() % 8)] << k;
                } else {
                    f << frame(k);
                    state->lastGood = k;
                }
                return f;
            };
            socket.close();
            ASSERT_TRUE(connectSocket(socket, udpPath ? NetSocket::Udp : NetSocket::Tcp,
                                      udpPath ? peer.udp.localPort() : peer.tcp.serverPort()));
            core().peerNumbering = {};
            core().nextTransactionId = kind.first;
            // A reply on time is in within the grace; a fixed-number peer's reply that came only
            // during the next exchange would be taken there, as nothing tells it from that one's.
            clock.setRealGraceMs(kind.numbers == Numbers::Zero || kind.numbers == Numbers::Fixed1234 ? 200 : 50);
            int wrong = 0;
            int served = 0;
            for (int k = 1; k <= exchanges; ++k) {
                if (chance(kind.drop))
                    socket.close();  // the exchange connects again before it sends
                if (!ReadRegisters(1, 100, 1))
                    continue;
                const int value = uint8_t(core().gbyRxBuf[3]) * 256 + uint8_t(core().gbyRxBuf[4]);
                ++(value == (k & 0xFFFF) ? served : wrong);
            }
            std::printf("%s %-52s exchanges %d, served %d, wrong %d\n", udpPath ? "UDP" : "TCP", kind.what, exchanges,
                        served, wrong);
            std::fflush(stdout);
            totalWrong += wrong;
        }
    }
    EXPECT_EQ(totalWrong, 0) << "values taken from the replies to other requests";
}
