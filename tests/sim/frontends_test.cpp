// The transports: Modbus TCP (MBAP), RTU over TCP, UDP and the pty.

#include "pdu.h"
#include "ptyfrontend.h"
#include "simtestsupport.h"
#include "tcpfrontend.h"
#include "udpfrontend.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkDatagram>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace vz::sim;
using namespace vz::sim::test;

namespace {

// Runs each transport against a simulated unit 1 and compares the bytes a client gets back. The
// fixture builds the simulator, and each test opens a front end on it, connects a real socket or
// pty client, writes raw requests and waits for the replies. Register 1 holds 10231, seen on the
// wire as 27 F7, and register 2 holds 01 02. Front ends are local to the tests, so they are gone
// before the simulator they refer to. Faults added to the simulator act on the replies of
// whichever front end is in use.
class Transports : public ::testing::Test
{
protected:
    Transports()
    {
        RegisterImage image;
        image.setValue(1, 10231);
        image.setValue(2, 0x0102);
        unit = sim.bus().addUnit(1, image);
    }

    void addFault(const Fault &f) { sim.faults().add(f); }

    // A connected client of a TCP front end.
    std::unique_ptr<QTcpSocket> connectTo(const TcpFrontEnd &server)
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, server.port());
        // EXPECT rather than ASSERT, because a fatal GoogleTest assertion can only be used in a
        // function that returns void.
        EXPECT_TRUE(waitUntil([&] { return socket->state() == QAbstractSocket::ConnectedState; }, 3000));
        return socket;
    }

    // Returns whatever has arrived once `expect` bytes are there or the wait runs out, so a short
    // reply shows up as a mismatch in the caller. A non-zero `settleMs` keeps listening
    // afterwards, to catch bytes that should not have been sent.
    static QByteArray readFrom(QTcpSocket &socket, qsizetype expect, int settleMs = 0)
    {
        QByteArray got;
        waitUntil([&] {
            got += socket.readAll();
            return got.size() >= expect;
        }, 3000);
        if (settleMs > 0) {
            spin(settleMs);
            got += socket.readAll();
        }
        return got;
    }

    Simulator sim;
    // Unit 1 as the bus returned it; the fixture does not delete it. Tests look through it at what
    // a write has stored.
    SimUnit *unit = nullptr;
};

} // namespace

TEST_F(Transports, TcpAnswersWithTheMbapHeader)
{
    TcpFrontEnd server(sim);
    QString error;
    // Port 0 lets the system choose a free port, so clients must ask port() for the real one after
    // listen() has succeeded.
    ASSERT_TRUE(server.listen(0, &error)) << error.toStdString();
    ASSERT_NE(server.port(), 0);
    auto client = connectTo(server);

    // One request; two in one segment; one in two segments.
    client->write(bytes("12 34 00 00 00 06 01 03 00 01 00 02"));
    EXPECT_EQ(hex(readFrom(*client, 13)), QStringLiteral("12 34 00 00 00 07 01 03 04 27 F7 01 02"));

    // The write stores 04 D2 in register 20 and the read behind it asks for that register, so the
    // expected 23 bytes (12 + 11) also prove that the requests are served in order.
    client->write(bytes("00 01 00 00 00 06 01 06 00 14 04 D2 00 02 00 00 00 06 01 03 00 14 00 01"));
    EXPECT_EQ(hex(readFrom(*client, 23)),
              QStringLiteral("00 01 00 00 00 06 01 06 00 14 04 D2 00 02 00 00 00 05 01 03 02 04 D2"));

    // The cut falls between the two bytes of the length field, so the frame's size is unknown
    // until the rest arrives. Flushing and spinning keeps the two writes from travelling as one
    // segment.
    client->write(bytes("00 03 00 00 00"));
    client->flush();
    spin(30);
    client->write(bytes("06 01 03 00 02 00 01"));
    EXPECT_EQ(hex(readFrom(*client, 11, 30)), QStringLiteral("00 03 00 00 00 05 01 03 02 01 02"));

    // An absent unit stays silent and the connection stays usable.
    client->write(bytes("00 04 00 00 00 06 09 03 00 01 00 01"));
    spin(100);
    EXPECT_EQ(client->bytesAvailable(), 0);
    client->write(bytes("00 05 00 00 00 06 01 03 00 01 00 01"));
    EXPECT_EQ(hex(readFrom(*client, 11)), QStringLiteral("00 05 00 00 00 05 01 03 02 27 F7"));
    EXPECT_EQ(server.connectionCount(), 1);
}

TEST_F(Transports, TcpClosesAConnectionThatSendsNoMbapFrame)
{
    TcpFrontEnd server(sim);
    ASSERT_TRUE(server.listen(0, nullptr));
    const char *const badHeaders[] = {
        "00 01 00 00 00 00 01 03",             // length 0
        "00 01 00 01 00 06 01 03 00 01 00 01", // protocol id 1
    };
    for (const char *bad : badHeaders) {
        auto client = connectTo(server);
        client->write(bytes(bad));
        EXPECT_TRUE(waitUntil([&] { return client->state() == QAbstractSocket::UnconnectedState; }, 3000)) << bad;
        // Checked apart from the client's state, because a closed socket on the client side does
        // not show that the server has dropped its own entry.
        EXPECT_TRUE(waitUntil([&] { return server.connectionCount() == 0; }, 3000)) << bad;
    }
    auto again = connectTo(server);
    again->write(bytes("00 01 00 00 00 06 01 03 00 01 00 01"));
    EXPECT_EQ(readFrom(*again, 11).size(), 11) << "the server still accepts";
}

TEST_F(Transports, TcpSplitReplyArrivesInTwoSegments)
{
    TcpFrontEnd server(sim);
    ASSERT_TRUE(server.listen(0, nullptr));
    auto client = connectTo(server);
    // The 3 is the number of bytes in the first part, which ends inside the protocol id and leaves
    // 10 of the 13 reply bytes for the second.
    addFault(Fault::split(250, 3).at(1));

    client->write(bytes("AB CD 00 00 00 06 01 03 00 01 00 02"));
    // Waits for the first bytes only. Waiting for the full 13 would join both parts and hide the
    // split.
    ASSERT_TRUE(waitUntil([&] { return client->bytesAvailable() > 0; }, 3000));
    EXPECT_EQ(client->readAll(), bytes("AB CD 00")) << "cut inside the header";
    EXPECT_EQ(hex(readFrom(*client, 10)), QStringLiteral("00 00 07 01 03 04 27 F7 01 02"));
}

// Busy from a request's arrival until every request taken is answered: a reply a delay holds
// back keeps the connection busy, and so does a request queued behind it, though the fault
// has gone by the time its turn comes.
TEST_F(Transports, TcpIsBusyUntilEveryRequestTakenIsAnswered)
{
    TcpFrontEnd server(sim);
    ASSERT_TRUE(server.listen(0, nullptr));
    auto client = connectTo(server);
    EXPECT_FALSE(server.isBusy()) << "nothing asked yet";

    addFault(Fault::delay(400));
    client->write(bytes("00 01 00 00 00 06 01 03 00 01 00 01"));
    client->flush();
    // The first request must be logged before the second is sent and the fault cleared; otherwise
    // it could be served without the delay.
    ASSERT_TRUE(waitUntil([&] { return sim.log().requests().size() == 1; }, 3000));
    client->write(bytes("00 02 00 00 00 06 01 03 00 02 00 01"));
    client->flush();
    // Long enough for the second request to reach the server, yet well inside the 400 ms delay, so
    // the checks below still find the first reply held back.
    spin(100);
    sim.faults().clear();
    EXPECT_TRUE(server.isBusy()) << "the delayed reply has not left";
    EXPECT_EQ(sim.log().requests().size(), 1) << "the second request waits its turn";

    ASSERT_TRUE(waitUntil([&] { return !server.isBusy(); }, 3000));
    EXPECT_EQ(sim.log().requests().size(), 2);
    EXPECT_EQ(hex(readFrom(*client, 22)),
              QStringLiteral("00 01 00 00 00 05 01 03 02 27 F7 00 02 00 00 00 05 01 03 02 01 02"));
    EXPECT_FALSE(server.isBusy());
}

TEST_F(Transports, RtuOverTcpCarriesPlainRtuFrames)
{
    TcpFrontEnd server(sim, TcpFrontEnd::Framing::Rtu);
    ASSERT_TRUE(server.listen(0, nullptr));
    auto client = connectTo(server);
    // The stray FF must be skipped without an answer. The expected reply is 7 bytes, and the 30 ms
    // of settling would reveal anything sent beyond it.
    client->write(bytes("FF") + rtu("01 03 00 01 00 01"));
    EXPECT_EQ(readFrom(*client, 7, 30), rtu("01 03 02 27 F7"));
    EXPECT_EQ(sim.log().requests().last().frontEnd, QStringLiteral("rtu-tcp"));
}

TEST_F(Transports, UdpAnswersEachDatagramToItsSender)
{
    UdpFrontEnd server(sim);
    QString error;
    ASSERT_TRUE(server.bind(0, &error)) << error.toStdString();
    QUdpSocket client;
    ASSERT_TRUE(client.bind(QHostAddress::LocalHost, 0));

    // Counts datagrams, not bytes, and keeps them apart, so a reply split in two can be told from
    // a whole one. On a timeout it returns the few it has.
    auto receive = [&](int count) {
        QList<QByteArray> got;
        waitUntil([&] {
            while (client.hasPendingDatagrams())
                got << client.receiveDatagram().data();
            return got.size() >= count;
        }, 3000);
        return got;
    };

    client.writeDatagram(bytes("00 07 00 00 00 06 01 03 00 02 00 01"), QHostAddress::LocalHost, server.port());
    EXPECT_EQ(receive(1), QList<QByteArray>{bytes("00 07 00 00 00 05 01 03 02 01 02")});

    // at(2) aims at the second request, as the first has already been answered whole. The place of
    // the cut is left open, so only the two parts joined together are compared.
    addFault(Fault::split(20).at(2));
    client.writeDatagram(bytes("00 08 00 00 00 06 01 03 00 02 00 01"), QHostAddress::LocalHost, server.port());
    const auto parts = receive(2);
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0] + parts[1], bytes("00 08 00 00 00 05 01 03 02 01 02"));
}

namespace {

// The far end of the pty, as a serial program would hold it.
class PtyClient
{
public:
    // O_NONBLOCK lets the read loop below end when the line is drained instead of stalling the
    // event loop, and O_NOCTTY keeps the pty from becoming the test's controlling terminal. If
    // open fails, m_fd is -1, no notifier is made and isOpen() reports it.
    explicit PtyClient(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK))
    {
        if (m_fd >= 0) {
            m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
            // The lambda holds `this`, so the client must stay at its address while the notifier
            // lives. The unique_ptr member and the declared destructor rule out both copying and
            // moving.
            QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
                char buf[256];
                ssize_t n;
                while ((n = ::read(m_fd, buf, sizeof buf)) > 0)
                    m_received.append(buf, n);
            });
        }
    }
    ~PtyClient()
    {
        // The notifier goes first, so that it never watches a descriptor that is closed or whose
        // number has been reused.
        m_notifier.reset();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isOpen() const { return m_fd >= 0; }
    void write(const QByteArray &b) { EXPECT_EQ(::write(m_fd, b.constData(), b.size()), b.size()); }
    // Hands over everything received, not just `expect` bytes, and leaves the buffer empty. An
    // overlong reply therefore fails the caller's comparison, and take(0) returns what is there
    // without waiting for more.
    QByteArray take(qsizetype expect)
    {
        waitUntil([&] { return m_received.size() >= expect; }, 3000);
        QByteArray out;
        out.swap(m_received);
        return out;
    }

private:
    int m_fd;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QByteArray m_received;
};

} // namespace

TEST_F(Transports, PtyServesRtuAndKeepsItsSymlinkTidy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("ttySIM"));
    QString error;
    {
        PtyFrontEnd pty(sim);
        ASSERT_TRUE(pty.open(&error, link)) << error.toStdString();
        EXPECT_TRUE(pty.slavePath().startsWith(QLatin1String("/dev/pts/")));
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), pty.slavePath());

        {
            PtyClient client(link);
            ASSERT_TRUE(client.isOpen());
            client.write(rtu("01 03 00 01 00 02"));
            EXPECT_EQ(client.take(9), rtu("01 03 04 27 F7 01 02"));
            // Two zero bytes of noise precede the write. Only its 8-byte echo may come back, and
            // register 0x14 (20) must then hold 0x04D2 (1234).
            client.write(bytes("00 00") + rtu("01 06 00 14 04 D2"));
            EXPECT_EQ(client.take(8), rtu("01 06 00 14 04 D2"));
            EXPECT_EQ(unit->image().value(20), 1234);
        }

        // A second client after the first has gone: the line is still up.
        PtyClient later(pty.slavePath());
        // Reads the register the first client wrote, so the reply also shows that the value
        // outlived that client's connection.
        later.write(rtu("01 03 00 14 00 01"));
        EXPECT_EQ(later.take(7), rtu("01 03 02 04 D2"));
    }
    EXPECT_FALSE(QFileInfo(link).isSymLink()) << "the symlink goes with the pty";

    // A file that is not a symlink is never replaced.
    QFile plain(link);
    // The symlink is gone by now, so this creates a regular file under the same path.
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("keep");
    plain.close();
    PtyFrontEnd pty(sim);
    EXPECT_FALSE(pty.open(&error, link));
    EXPECT_TRUE(error.contains(link)) << error.toStdString();
    EXPECT_FALSE(pty.isOpen());
    // Reading the content back shows that the refused open neither replaced nor emptied the file.
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    EXPECT_EQ(plain.readAll(), QByteArray("keep"));
}

TEST_F(Transports, PtyEmulatesWireTime)
{
    PtyFrontEnd pty(sim);
    ASSERT_TRUE(pty.open(nullptr));
    pty.channel().setBaud(2400);
    PtyClient client(pty.slavePath());
    QElapsedTimer clock;
    clock.start();
    client.write(rtu("01 03 00 01 00 02"));
    EXPECT_EQ(client.take(9), rtu("01 03 04 27 F7 01 02"));
    // 170 bits at 2400 baud take 70.8 ms, rounded up to 71 because elapsed() counts whole
    // milliseconds. The clock starts before the write, so it covers both directions.
    EXPECT_GE(clock.elapsed(), 71) << "(8 + 9) bytes x 10 bits at 2400 baud";
}

TEST_F(Transports, PtyServesHartWhenAskedTo)
{
    PtyFrontEnd pty(sim, SerialProtocol::Hart);
    ASSERT_TRUE(pty.open(nullptr));
    PtyClient client(pty.slavePath());
    // 83 is command 131, a register read, followed by 04 data bytes: register 1, count 1. The last
    // byte is the XOR from the delimiter 02 onward, giving 84. In the reply, 04 counts two status
    // bytes and the value 27 F7, and the same XOR from 06 gives 50.
    client.write(bytes("FF FF FF FF FF 02 01 83 04 00 01 00 01 84"));
    EXPECT_EQ(hex(client.take(14)), QStringLiteral("FF FF FF FF FF 06 01 83 04 00 00 27 F7 50"));
    client.write(rtu("01 03 00 01 00 01"));
    spin(80);
    // The earlier take() emptied the buffer, so anything found here could only be an answer to the
    // RTU frame.
    EXPECT_TRUE(client.take(0).isEmpty()) << "a HART line does not speak RTU";
    ASSERT_FALSE(sim.log().requests().isEmpty());
    EXPECT_EQ(sim.log().requests().first().frontEnd, QStringLiteral("pty-hart"));
}
