#include "platform/ports/NetSocket.h"
#include "platform/system/Waiter.h"

#include <QNetworkDatagram>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace vz;

namespace {

QByteArray allBytes()
{
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes.append(char(b));
    return bytes;
}

// A loopback port on which nothing listens.
quint16 unusedTcpPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A NetSocket aimed at a loopback peer, with its signals recorded.
class NetSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QObject::connect(&socket, &NetSocket::connected, [this] { log.push_back(QStringLiteral("connected")); });
        QObject::connect(&socket, &NetSocket::disconnected, [this] { log.push_back(QStringLiteral("disconnected")); });
        QObject::connect(&socket, &NetSocket::errorOccurred, [this](int code, const QString& text) {
            log.push_back(QStringLiteral("error %1").arg(code));
            errorText = text;
        });
        socket.setRemoteHost(QStringLiteral("127.0.0.1"));
    }

    bool waitForState(NetSocket::State state)
    {
        return waitUntil(5000, [&] { return socket.state() == state; },
                         {{&socket, &NetSocket::connected}, {&socket, &NetSocket::disconnected},
                          {&socket, &NetSocket::errorOccurred}});
    }

    bool waitForBytes(int n)
    {
        return waitUntil(5000, [&] { return socket.bytesReceived() >= n; }, {{&socket, &NetSocket::dataArrived}});
    }

    NetSocket socket;
    std::vector<QString> log;
    QString errorText;
};

// A connected TCP peer: the far end of socket, accepted by a loopback server.
class NetSocketTcp : public NetSocketTest {
protected:
    void SetUp() override
    {
        NetSocketTest::SetUp();
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        socket.setProtocol(NetSocket::Tcp);
        socket.setRemotePort(server.serverPort());
        ASSERT_TRUE(socket.connectToPeer());
        ASSERT_TRUE(waitForState(NetSocket::Connected)) << errorText.toStdString();
        ASSERT_TRUE(waitUntil(5000, [&] { return server.hasPendingConnections(); },
                              {{&server, &QTcpServer::newConnection}}));
        peer = server.nextPendingConnection();
    }

    QByteArray peerReceive(qsizetype n)
    {
        QByteArray got;
        waitUntil(5000, [&] {
            got += peer->readAll();
            return got.size() >= n;
        }, {{peer.data(), &QTcpSocket::readyRead}});
        return got;
    }

    QTcpServer server;
    QPointer<QTcpSocket> peer;
};

}  // namespace

TEST_F(NetSocketTcp, CarriesBytesBothWaysAndPeekLeavesThemInPlace)
{
    const QByteArray bytes = allBytes();
    ASSERT_TRUE(socket.sendData(bytes));
    EXPECT_EQ(peerReceive(bytes.size()), bytes);

    peer->write(bytes);
    ASSERT_TRUE(waitForBytes(int(bytes.size())));
    EXPECT_EQ(socket.bytesReceived(), bytes.size());
    EXPECT_EQ(socket.peekData(), bytes);
    EXPECT_EQ(socket.bytesReceived(), bytes.size()) << "peek must not consume";
    EXPECT_EQ(socket.getData(), bytes);
    EXPECT_EQ(socket.bytesReceived(), 0);
    EXPECT_TRUE(socket.getData().isEmpty());
    EXPECT_EQ(log, std::vector<QString>{QStringLiteral("connected")});
}

// dataArrived is emitted only while something listens, so the socket keeps count of its
// listeners: after some have gone (disconnected, their receiver destroyed, every signal
// disconnected at once), each one still connected hears every arrival.
TEST_F(NetSocketTcp, DataArrivedReachesEveryListenerLeftAfterOthersWent)
{
    enum Leaving { Disconnected, ReceiverDestroyed, AllSignalsDisconnected };
    for (Leaving leaving : {Disconnected, ReceiverDestroyed, AllSignalsDisconnected}) {
        SCOPED_TRACE(int(leaving));
        int heard = 0;
        auto receiver = std::make_unique<QObject>();
        const QMetaObject::Connection going = QObject::connect(&socket, &NetSocket::dataArrived, receiver.get(), [] {});
        QObject listener;
        QObject::connect(&socket, &NetSocket::dataArrived, &listener, [&] { ++heard; });
        switch (leaving) {
        case Disconnected:
            QObject::disconnect(going);
            break;
        case ReceiverDestroyed:
            receiver.reset();
            break;
        case AllSignalsDisconnected:
            QObject::disconnect(&socket, nullptr, receiver.get(), nullptr);
            break;
        }
        peer->write("ab");
        // Woken by the socket itself, so that no connection of the wait's own is counted.
        ASSERT_TRUE(waitForWake(5000, [&] { return socket.bytesReceived() >= 2; }, socket));
        EXPECT_EQ(heard, 1);
        socket.getData();
    }
}

// Modbus TCP requests are small segments the peer answers at once: none may wait for the
// acknowledgement of an earlier one. Each new connection of the same object has it too.
TEST_F(NetSocketTcp, AConnectedTcpSocketSendsWithoutDelay)
{
    EXPECT_EQ(socket.socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);
    socket.close();
    ASSERT_TRUE(socket.connectToPeer());
    ASSERT_TRUE(waitForState(NetSocket::Connected)) << errorText.toStdString();
    EXPECT_EQ(socket.socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);
}

// Before a request the line is cleared of stale bytes, also of those that have reached the
// system while no event loop ran; what the peer sends afterwards arrives as usual.
TEST_F(NetSocketTcp, DiscardingClearsWhatArrivedWithoutAnEventLoop)
{
    peer->write("queued");
    ASSERT_TRUE(waitForBytes(6));
    peer->write("stale");
    ASSERT_TRUE(peer->flush());  // on loopback it is in our socket once written
    socket.discardReceived();
    EXPECT_EQ(socket.bytesReceived(), 0);
    peer->write("fresh");
    ASSERT_TRUE(waitForBytes(5));
    EXPECT_EQ(socket.getData(), QByteArray("fresh"));
}

// When the peer owes nothing, only what has already been received is thrown away: the system
// is not asked, so what the peer sends after that is read as usual, none of it lost.
TEST_F(NetSocketTcp, DiscardingWhatIsBufferedLeavesTheSystemAlone)
{
    peer->write("queued");
    ASSERT_TRUE(waitForBytes(6));
    peer->write("later");
    ASSERT_TRUE(peer->flush());
    socket.discardBuffered();
    EXPECT_EQ(socket.bytesReceived(), 0);
    ASSERT_TRUE(waitForBytes(5));
    EXPECT_EQ(socket.getData(), QByteArray("later"));
}

TEST_F(NetSocketTcp, PeerClosingGivesDisconnectedAndKeepsWhatArrived)
{
    peer->write("-1");
    peer->disconnectFromHost();
    ASSERT_TRUE(waitForState(NetSocket::Closing));
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("connected"), QStringLiteral("disconnected")}))
        << "a peer closing is not an error";
    EXPECT_EQ(socket.getData(), QByteArray("-1"));
    EXPECT_FALSE(socket.sendData("x"));
    EXPECT_EQ(socket.lastError(), NetSocket::WrongState);

    socket.close();
    EXPECT_EQ(socket.state(), NetSocket::Closed);
    // The same object connects again.
    log.clear();
    ASSERT_TRUE(socket.connectToPeer());
    EXPECT_TRUE(waitForState(NetSocket::Connected));
}

TEST_F(NetSocketTcp, CloseDropsTheConnectionSilently)
{
    peer->write("stale");
    ASSERT_TRUE(waitForBytes(5));
    socket.close();
    EXPECT_EQ(socket.state(), NetSocket::Closed);
    EXPECT_EQ(socket.bytesReceived(), 0);
    EXPECT_TRUE(waitUntil(5000, [&] { return peer->state() == QAbstractSocket::UnconnectedState; },
                          {{peer.data(), &QTcpSocket::disconnected}}));
    EXPECT_EQ(log, std::vector<QString>{QStringLiteral("connected")}) << "close() itself emits nothing";
    EXPECT_FALSE(socket.sendData("x"));
}

TEST_F(NetSocketTest, RefusedConnectionIsAnErrorEventAndTheSocketRecovers)
{
    socket.setProtocol(NetSocket::Tcp);
    socket.setRemotePort(unusedTcpPort());
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        log.clear();
        ASSERT_TRUE(socket.connectToPeer());
        ASSERT_TRUE(waitForState(NetSocket::Error));
        EXPECT_EQ(log, std::vector<QString>{QStringLiteral("error %1").arg(NetSocket::ConnectionRefused)});
        EXPECT_EQ(socket.lastError(), NetSocket::ConnectionRefused);
        EXPECT_TRUE(errorText.contains(QStringLiteral("127.0.0.1"))) << errorText.toStdString();
        EXPECT_FALSE(socket.connectToPeer()) << "a socket in error must be closed first";
        socket.close();
        EXPECT_EQ(socket.state(), NetSocket::Closed);
    }
}

TEST_F(NetSocketTest, UdpSendsDatagramsToThePeerAndCollectsItsReplies)
{
    QUdpSocket peer;
    ASSERT_TRUE(peer.bind(QHostAddress::LocalHost, 0));
    socket.setProtocol(NetSocket::Udp);
    socket.setRemotePort(peer.localPort());
    ASSERT_TRUE(socket.connectToPeer());
    ASSERT_TRUE(waitForState(NetSocket::Connected)) << errorText.toStdString();
    EXPECT_NE(socket.localPort(), 0);

    const QByteArray request("\x00\x01\x00\x00\x00\x06\x01\x03\x00\x64\x00\x02", 12);
    ASSERT_TRUE(socket.sendData(request));
    ASSERT_TRUE(waitUntil(5000, [&] { return peer.hasPendingDatagrams(); }, {{&peer, &QUdpSocket::readyRead}}));
    const QNetworkDatagram got = peer.receiveDatagram();
    EXPECT_EQ(got.data(), request);
    EXPECT_EQ(got.senderPort(), socket.localPort());

    // Two datagrams in reply: both are appended, in order, to one buffer, which knows where
    // each ends.
    peer.writeDatagram(QByteArray("\x00\x01\x00\x00", 4), got.senderAddress(), quint16(got.senderPort()));
    peer.writeDatagram(QByteArray("\x00\x07\x01\x03\x02", 5), got.senderAddress(), quint16(got.senderPort()));
    ASSERT_TRUE(waitForBytes(9));
    EXPECT_EQ(socket.peekData(), QByteArray("\x00\x01\x00\x00\x00\x07\x01\x03\x02", 9));
    EXPECT_EQ(socket.datagramsReceived(), 2);
    EXPECT_EQ(socket.nextDatagram(), QByteArray("\x00\x01\x00\x00", 4));
    EXPECT_EQ(socket.takeDatagram(), QByteArray("\x00\x01\x00\x00", 4));
    EXPECT_EQ(socket.datagramsReceived(), 1);
    EXPECT_EQ(socket.nextDatagram(), QByteArray("\x00\x07\x01\x03\x02", 5));
    EXPECT_EQ(socket.getData().size(), 5);
    EXPECT_EQ(socket.bytesReceived(), 0);
    EXPECT_EQ(socket.datagramsReceived(), 0);
    EXPECT_TRUE(socket.takeDatagram().isEmpty());

    // Bytes taken from the stream take the datagrams they cover; one taken in part keeps its
    // rest as a datagram of its own.
    for (const char* d : {"ab", "cde", "f"})
        peer.writeDatagram(QByteArray(d), got.senderAddress(), quint16(got.senderPort()));
    ASSERT_TRUE(waitForBytes(6));
    EXPECT_EQ(socket.takeData(3), QByteArray("abc"));
    EXPECT_EQ(socket.datagramsReceived(), 2);
    EXPECT_EQ(socket.takeDatagram(), QByteArray("de"));
    EXPECT_EQ(socket.takeDatagram(), QByteArray("f"));

    // An empty datagram is no frame: the reply after it is the next datagram.
    peer.writeDatagram(QByteArray(), got.senderAddress(), quint16(got.senderPort()));
    peer.writeDatagram(QByteArray("gh"), got.senderAddress(), quint16(got.senderPort()));
    ASSERT_TRUE(waitForBytes(2));
    EXPECT_EQ(socket.datagramsReceived(), 1);
    EXPECT_EQ(socket.takeDatagram(), QByteArray("gh"));
    EXPECT_EQ(log, std::vector<QString>{QStringLiteral("connected")});
}

TEST_F(NetSocketTest, UdpToAPortWithNobodyGivesAnErrorEventNotACrash)
{
    // Bind a peer port and free it again, so that the datagram meets a closed port.
    quint16 port = 0;
    {
        QUdpSocket probe;
        ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
        port = probe.localPort();
    }
    socket.setProtocol(NetSocket::Udp);
    socket.setRemotePort(port);
    ASSERT_TRUE(socket.connectToPeer());
    ASSERT_TRUE(waitForState(NetSocket::Connected));
    socket.sendData("ping");
    // Loopback reports the closed port; the socket must then be in Error with an event.
    EXPECT_TRUE(waitForState(NetSocket::Error));
    EXPECT_EQ(log.back(), QStringLiteral("error %1").arg(NetSocket::ConnectionRefused));
    EXPECT_TRUE(errorText.contains(QStringLiteral("UDP to 127.0.0.1"))) << errorText.toStdString();
    socket.close();
    EXPECT_EQ(socket.state(), NetSocket::Closed);
}

TEST_F(NetSocketTest, ConnectNeedsAHostAndPortAndSendNeedsAConnection)
{
    socket.setRemotePort(0);
    EXPECT_FALSE(socket.connectToPeer());
    EXPECT_EQ(socket.lastError(), NetSocket::WrongState);
    EXPECT_EQ(socket.state(), NetSocket::Closed);
    EXPECT_FALSE(socket.sendData("x"));
    EXPECT_EQ(socket.lastError(), NetSocket::WrongState);
    EXPECT_EQ(log.size(), 2u);
}
