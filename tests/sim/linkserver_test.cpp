// The link-server stand-in, seen from a plain TCP client: the opening line and its
// answers, the relay of RTU frames, scripted control answers, drops and silence.

#include "linkserverfrontend.h"
#include "pdu.h"
#include "simtestsupport.h"

#include <QElapsedTimer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

using namespace vz::sim;
using namespace vz::sim::test;

namespace {

// Builds the line at fixed offsets: 9 characters of "Master=1,", 30 of dial field, the password as
// two raw bytes with the high one first, the modem number and the line end. That makes 55 bytes
// with a number of up to 12 characters. A longer dial string is cut at 30, while a longer modem
// number is kept whole and lengthens the line.
QByteArray openingLine(const QByteArray &dial, quint16 password, const QByteArray &modemNumber)
{
    QByteArray line = "Master=1," + dial.leftJustified(30, ' ', true);
    line.append(static_cast<char>(password >> 8));
    line.append(static_cast<char>(password & 0xFF));
    line += modemNumber.leftJustified(12, ' ') + "\r\n";
    return line;
}

// A dial field of thirty '1' characters is what marks the line as a re-connection; the rest of the
// layout is the same.
QByteArray reconnectLine(quint16 password, const QByteArray &modemNumber)
{
    return openingLine(QByteArray(30, '1'), password, modemNumber);
}

// TCP client that gathers whatever arrives in a buffer and hands it out through take(). The server
// lives in the same test process, so waiting goes through waitUntil() and spin() rather than
// through blocking socket calls.
class Client
{
public:
    explicit Client(quint16 port)
    {
        // The lambda holds `this`, so a client must stay at its address while the socket lives;
        // session() therefore returns it by pointer.
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { m_received += m_socket.readAll(); });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(waitUntil([&] { return m_socket.state() == QAbstractSocket::ConnectedState; }, 3000));
    }

    void send(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }
    // Waits for `expect` bytes, then `settleMs` more so that bytes beyond them are seen too.
    QByteArray take(qsizetype expect, int settleMs = 30)
    {
        // A timeout is not reported here: the caller gets the bytes that did arrive and its
        // comparison fails on them.
        if (expect > 0)
            waitUntil([&] { return m_received.size() >= expect; }, 3000);
        spin(settleMs);
        QByteArray out;
        // The swap empties the buffer, so the next call returns only what came after this one.
        out.swap(m_received);
        return out;
    }
    QByteArray transact(const QByteArray &request, qsizetype expect)
    {
        send(request);
        // When nothing is expected there is no byte count to wait for, so silence is judged over a
        // longer 100 ms.
        return take(expect, expect > 0 ? 30 : 100);
    }
    bool closedByServer(int timeoutMs = 2000)
    {
        return waitUntil([&] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
    }
    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

private:
    QTcpSocket m_socket;
    QByteArray m_received;
};

class LinkServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterImage image;
        image.setValue(1, 10231);
        image.setValue(2, 0x0102);
        unit = sim.bus().addUnit(1, image);
        QString error;
        // Port 0 lets the system pick a free port, which clients then get from server.port().
        // Tests running side by side do not collide.
        ASSERT_TRUE(server.listen(0, &error)) << error.toStdString();
        // Without a delay the answers come at once; the test that is about the delay sets its own.
        server.setReplyDelayMs(0);
    }

    // A client with a session for `modem`.
    std::unique_ptr<Client> session(const QByteArray &modem = "12345")
    {
        auto client = std::make_unique<Client>(server.port());
        EXPECT_EQ(client->transact(openingLine("0011234567", 4711, modem), 4), QByteArray("-7\r\n"));
        return client;
    }

    const QByteArray read = rtu("01 03 00 01 00 02");
    // The two registers set in SetUp: 10231 is 0x27F7, followed by 0x0102.
    const QByteArray readReply = rtu("01 03 04 27 F7 01 02");

    Simulator sim;
    SimUnit *unit = nullptr;
    // The server refers to `sim` and so is declared after it, to be destroyed first.
    LinkServerFrontEnd server{sim};
};

} // namespace

TEST_F(LinkServer, OpensASessionRelaysFramesAndEndsOnTheEndLine)
{
    server.setReplyDelayMs(250);
    Client client(server.port());
    QElapsedTimer clock;
    clock.start();
    client.send(openingLine("0011234567", 0x12AB, "12345"));
    // Looks 150 ms into the 250 ms delay, when no byte may have arrived yet.
    EXPECT_TRUE(client.take(0, 150).isEmpty()) << "the answer waits for the device modem";
    EXPECT_EQ(client.take(4), QByteArray("-7\r\n"));
    // 237 is 250 less 5 %, rounded down, the tolerance Qt gives its coarse timers. A strict 250
    // could fail on a timer that fires slightly early.
    EXPECT_GE(clock.elapsed(), 237);
    EXPECT_EQ(server.sessionCount(), 1);

    ASSERT_EQ(server.setups().size(), 1);
    EXPECT_EQ(server.setups()[0].password, 0x12AB);
    EXPECT_EQ(server.setups()[0].modemNumber, QStringLiteral("12345"));
    EXPECT_FALSE(server.setups()[0].reconnect);
    const LogEntry opening = sim.log().entries().first();
    EXPECT_EQ(opening.frontEnd, QStringLiteral("link"));
    // Offset 39 is the 9 characters of "Master=1," plus the 30 of the dial field, where the two
    // password bytes stand.
    EXPECT_EQ(opening.frame.mid(39, 2), QByteArray("**")) << "the password stays out of the log";
    EXPECT_TRUE(opening.note.contains(QLatin1String("modem=12345"))) << opening.note.toStdString();

    EXPECT_EQ(client.transact(read, readReply.size()), readReply);
    // Writes 0x04D2, which is 1234, to register 0x14, which is 20. The reply to a single write
    // repeats the request, hence 8 bytes.
    EXPECT_EQ(client.transact(rtu("01 06 00 14 04 D2"), 8), rtu("01 06 00 14 04 D2"));
    EXPECT_EQ(unit->image().value(20), 1234);
    EXPECT_EQ(client.transact(rtu("07 03 00 01 00 01"), 0), QByteArray()) << "no unit 7 behind the modem";
    // A request for an absent unit goes unanswered but is still logged, so the log shows that the
    // frame got through the relay.
    EXPECT_EQ(sim.log().requests().last().unit, 7);

    client.send("-1\r\n");
    EXPECT_TRUE(client.closedByServer()) << "the end line ends the session";
    EXPECT_EQ(server.sessionCount(), 0);
}

TEST_F(LinkServer, ParsesTheOpeningLineFields)
{
    // Each case goes through a fresh connection and ends with a relayed read, which shows that the
    // server found the end of the opening line exactly. A byte left over or taken too many would
    // spoil the frame after it.
    struct Case {
        QByteArray dial;
        quint16 password;
        QByteArray modem;
        bool reconnect;
    } const cases[] = {
        {"0011234567", 0x0D0A, "12345", false}, // password bytes that look like a line end
        {"", 0, "1", false},
        {"", 65535, "ABCDEFGHIJKL", false}, // exactly 12 characters, no padding
        {"", 7, "12345678901234", false},   // 14 characters: the line grows to 57 bytes
        {QByteArray(30, '1'), 4711, "12345", true},
    };
    for (const auto &c : cases) {
        Client client(server.port());
        const QByteArray line = openingLine(c.dial, c.password, c.modem);
        EXPECT_EQ(client.transact(line, 4), QByteArray("-7\r\n")) << c.modem.constData();
        ASSERT_FALSE(server.setups().isEmpty());
        const LinkSetup &s = server.setups().last();
        EXPECT_EQ(s.password, c.password) << c.modem.constData();
        // The modem number comes back without its padding, whereas the dial field below keeps its
        // blanks to 30 characters.
        EXPECT_EQ(s.modemNumber, QString::fromLatin1(c.modem));
        EXPECT_EQ(s.dialField, c.dial.leftJustified(30, ' '));
        EXPECT_EQ(s.reconnect, c.reconnect) << c.modem.constData();
        EXPECT_EQ(client.transact(read, readReply.size()), readReply) << c.modem.constData();
    }
}

TEST_F(LinkServer, AnswersOpeningLinesAsScripted)
{
    // Both scripted replies are set in each case, and in most they differ, so that using the wrong
    // one shows. A set-up opens a session on "-7"; a re-connection does so on "-7" and also on
    // "-9". An empty reply means that the server says nothing.
    struct Case {
        const char *name;
        QByteArray setupReply;
        QByteArray reconnectReply;
        bool reconnect;
        QByteArray answer;
        bool session;
    } const cases[] = {
        {"set-up connected", "-7", "-7", false, "-7\r\n", true},
        {"set-up: modem busy", "-2", "-7", false, "-2\r\n", false},
        {"set-up: no answer", "", "-7", false, "", false},
        {"set-up: another answer", "-4", "-7", false, "-4\r\n", false},
        {"re-connection connected", "-2", "-7", true, "-7\r\n", true},
        {"re-connection accepted", "-7", "-9", true, "-9\r\n", true},
        {"re-connection: no answer", "-7", "", true, "", false},
    };
    for (const auto &c : cases) {
        server.setSetupReply(c.setupReply);
        server.setReconnectReply(c.reconnectReply);
        Client client(server.port());
        const QByteArray line = c.reconnect ? reconnectLine(4711, "12345") : openingLine("0011234567", 4711, "12345");
        EXPECT_EQ(client.transact(line, c.answer.size()), c.answer) << c.name;
        EXPECT_EQ(server.sessionCount(), c.session ? 1 : 0) << c.name;
        // Without a session the read has to stay unanswered, even though the connection is still
        // open.
        EXPECT_EQ(client.transact(read, c.session ? readReply.size() : 0), c.session ? readReply : QByteArray()) << c.name;
        client.send("-1\r\n");
        EXPECT_TRUE(client.closedByServer()) << c.name << ": the end line closes any connection";
    }
}

TEST_F(LinkServer, ModemInASessionIsBusyUntilARe_connectionTakesItOver)
{
    auto first = session("12345");
    Client second(server.port());
    EXPECT_EQ(second.transact(openingLine("0011234567", 4711, "12345"), 4), QByteArray("-2\r\n"));
    // The client returned here is a temporary that lives to the end of this statement, long enough
    // to ask whether it is connected while the first session is still open.
    EXPECT_TRUE(session("67890")->isConnected()) << "another modem is free";

    Client again(server.port());
    // The same modem that was refused with "-2" is granted here, because a re-connection takes
    // precedence over the session that holds it.
    EXPECT_EQ(again.transact(reconnectLine(4711, "12345"), 4), QByteArray("-7\r\n"));
    EXPECT_TRUE(first->closedByServer()) << "the stale session is cut";
    EXPECT_EQ(again.transact(read, readReply.size()), readReply);
}

TEST_F(LinkServer, ScriptedAnswersStandInForTheRelay)
{
    const QByteArray relayed = readReply;
    const QByteArray lost = "-5\r\n";
    // The answers are listed in request order, and an empty one means silence. In "modem lost
    // after one request" the rule lets one read pass, spoils the second and is then used up, so
    // the third is relayed again.
    struct Case {
        const char *name;
        LinkRule rule;
        QList<QByteArray> answers; // to successive requests
        bool closedAtEnd;
    } const cases[] = {
        {"modem lost twice", LinkRule::modemLost().count(2), {lost, lost, relayed}, false},
        {"modem lost after one request", LinkRule::modemLost().afterRequests(1).once(), {relayed, lost, relayed}, false},
        {"silence once", LinkRule::silence().once(), {QByteArray(), relayed}, false},
        {"server drop", LinkRule::serverDrop(), {"-1\r\n"}, true},
        {"dropped socket", LinkRule::drop().afterRequests(1), {relayed, QByteArray()}, true},
    };
    for (const auto &c : cases) {
        // Some rules have no limit, such as the server drop, and would act on the next case as
        // well if they stayed in place.
        server.clearRules();
        server.addRule(c.rule);
        auto client = session();
        for (qsizetype i = 0; i < c.answers.size(); ++i)
            EXPECT_EQ(hex(client->transact(read, c.answers[i].size())), hex(c.answers[i])) << c.name << ", request " << i;
        // The two drops differ in what the client sees first: the server drop sends "-1" before
        // closing, the dropped socket closes without a byte.
        if (c.closedAtEnd)
            EXPECT_TRUE(client->closedByServer()) << c.name;
        else
            EXPECT_TRUE(client->isConnected()) << c.name;
    }
    const auto requests = sim.log().requests();
    // Relies on the case order: the dropped socket comes last, so its note is on the last request.
    EXPECT_TRUE(requests.last().note.contains(QLatin1String("connection dropped"))) << requests.last().note.toStdString();
}

TEST_F(LinkServer, ModemLostForAWhileThenBack)
{
    // The time counts from the first "-5"; generous, so that a busy machine cannot end it early.
    server.addRule(LinkRule::modemLost().forMilliseconds(500));
    auto client = session();
    EXPECT_EQ(client->transact(read, 4), QByteArray("-5\r\n"));
    EXPECT_EQ(client->transact(read, 4), QByteArray("-5\r\n"));
    // 10 ms past the rule's 500, so the time is over when the next read arrives.
    spin(510);
    EXPECT_EQ(client->transact(read, readReply.size()), readReply);
    // An expired rule is removed from the list, not merely passed over.
    EXPECT_TRUE(server.rules().isEmpty()) << "spent";
}

TEST_F(LinkServer, DroppedConnectionsComeBackWithARe_connection)
{
    auto client = session();
    server.dropConnections();
    EXPECT_TRUE(client->closedByServer());
    // The server has to forget the session as well, otherwise the modem would still count as
    // taken.
    EXPECT_EQ(server.sessionCount(), 0);

    Client again(server.port());
    EXPECT_EQ(again.transact(reconnectLine(4711, "12345"), 4), QByteArray("-7\r\n"));
    EXPECT_TRUE(server.setups().last().reconnect);
    EXPECT_EQ(again.transact(read, readReply.size()), readReply);
}

TEST_F(LinkServer, StrangersAreTurnedAway)
{
    Client client(server.port());
    EXPECT_TRUE(client.transact("GET / HTTP/1.0\r\n\r\n", 0).isEmpty());
    EXPECT_TRUE(client.closedByServer());
    // The refused bytes are logged as a request although no set-up is recorded for them.
    EXPECT_TRUE(sim.log().requests().first().note.contains(QLatin1String("not an opening line")));
    EXPECT_TRUE(server.setups().isEmpty());
}

// The log download: ready, the log in its pieces, the end line closes the connection.
TEST_F(LinkServer, ServesTheLogDownload)
{
    server.setLogPieceGapMs(0);
    Client client(server.port());
    // "Master=2," asks for the log download instead of a session, and "-10" is the ready answer to
    // it.
    EXPECT_EQ(client.transact("Master=2,\r\n", 5), QByteArray("-10\r\n"));
    const QByteArray log = LinkServerFrontEnd::defaultServedLog().join();
    // The log carries its own end mark "-11" in its last piece, with no line end after it.
    EXPECT_TRUE(log.endsWith("-11"));
    EXPECT_EQ(client.transact("ReadLogFile\r\n", log.size()), log);
    client.send("-1\r\n");
    EXPECT_TRUE(client.closedByServer());
    // Lists the lines that followed the opening one, without their line ends; "Master=2," itself
    // is not among them.
    EXPECT_EQ(server.logLines(), QList<QByteArray>({"ReadLogFile", "-1"}));
    EXPECT_TRUE(server.setups().isEmpty());

    // Pieces on request only, and no ready answer when it is taken away.
    server.setServedLog({"one\r\n", "two-11"});
    server.setLogPieceGapMs(-1);
    Client paced(server.port());
    // Both lines go out in one write, so the server has to split them. Only the ready answer may
    // come back: with a gap of -1 the log waits for sendNextLogPiece(), and a piece sent too soon
    // would show up in the settle time.
    EXPECT_EQ(paced.transact("Master=2,\r\nReadLogFile\r\n", 5), QByteArray("-10\r\n"));
    EXPECT_TRUE(server.sendNextLogPiece());
    EXPECT_EQ(paced.take(5), QByteArray("one\r\n"));
    EXPECT_TRUE(server.sendNextLogPiece());
    EXPECT_EQ(paced.take(6), QByteArray("two-11"));
    // The result is false once the pieces are used up, as after the two set above.
    EXPECT_FALSE(server.sendNextLogPiece());
    server.setLogReadyReply({});
    Client silent(server.port());
    EXPECT_TRUE(silent.transact("Master=2,\r\n", 0).isEmpty());
}

TEST(LinkRuleText, ParsesKindsAndModifiers)
{
    struct Case {
        const char *text;
        // The canonical form is lower case without blanks after the commas, so "drop, after=5"
        // comes back as "drop,after=5". A count or a time of 0 is refused, as are a negative
        // `after`, an unknown kind and an unknown modifier.
        const char *canonical; // nullptr: refused
    } const cases[] = {
        {"modem-lost", "modem-lost"},
        {"MODEM-LOST,after=3,for=20000", "modem-lost,after=3,for=20000"},
        {"server-drop,once", "server-drop,once"},
        {"drop, after=5", "drop,after=5"},
        {"silence,times=2", "silence,times=2"},
        {"fizzle", nullptr},
        {"silence,times=0", nullptr},
        {"drop,for=0", nullptr},
        {"drop,after=-1", nullptr},
        {"drop,soon", nullptr},
    };
    for (const auto &c : cases) {
        QString error;
        const auto rule = LinkRule::parse(QString::fromLatin1(c.text), &error);
        if (!c.canonical) {
            EXPECT_FALSE(rule) << c.text;
            // The error has to quote the rule text as it was given, so that a user can find the
            // faulty one.
            EXPECT_TRUE(error.contains(QLatin1String(c.text))) << error.toStdString();
            continue;
        }
        ASSERT_TRUE(rule) << c.text << ": " << error.toStdString();
        EXPECT_EQ(rule->toString(), QLatin1String(c.canonical));
    }
}
