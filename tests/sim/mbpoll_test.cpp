// End to end against an independent Modbus master, mbpoll, over TCP and over a
// pty, and the devsim program itself. mbpoll runs as a separate process while
// the simulator's event loop keeps serving.

#include "TestPaths.h"
#include "pdu.h"
#include "ptyfrontend.h"
#include "registerimage.h"
#include "simtestsupport.h"
#include "tcpfrontend.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using namespace vz::sim;
using namespace vz::sim::test;

namespace {

// Drives the simulator with mbpoll as a child process, first in-process through a fixture that
// serves unit 1 over TCP or a pty, then through the devsim program running as a second child. The
// fixture tests compare three views of one exchange: what mbpoll printed, what the unit's register
// image holds and what the simulator logged. The devsim tests first wait for the announcement
// lines, because these carry the port or pty path to connect to. They then talk through mbpoll, a
// raw socket or a raw descriptor. Tests that serve finish with stop(), whose 0 means that SIGTERM
// led to an orderly exit.
QString mbpollPath()
{
    return QStandardPaths::findExecutable(QStringLiteral("mbpoll"));
}

// ASSERT_FALSE returns from the function it stands in, so this has to be a macro used directly in
// a test body or in SetUp(). In a helper function it would end only the helper. The do/while makes
// it one statement that takes a semicolon.
#define REQUIRE_MBPOLL()                                                                                  \
    do {                                                                                                  \
        ASSERT_FALSE(mbpollPath().isEmpty())                                                              \
            << "mbpoll is not installed: these tests need the Debian package 'mbpoll' "                   \
               "(scripts/test.sh installs it)";                                                           \
    } while (0)

// "[3]: \t580" lines of mbpoll's output, by reference number, as 16-bit patterns.
QMap<int, quint16> polledValues(const QString &out)
{
    // A register whose line does not match is absent from the map, and value() then gives 0.
    // Callers that expect 0 therefore need a check of the size or the exit code as well.
    QMap<int, quint16> values;
    // MultilineOption lets ^ and $ match at each line instead of only at the ends of the whole
    // output. The pattern wants nothing but blanks after the number, so a line such as "[113]:
    // 49152 (-16384)" is passed over.
    static const QRegularExpression line(QStringLiteral("^\\[(\\d+)\\]:\\s+(-?\\d+)\\s*$"), QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        // A negative number wraps to its bit pattern in the cast: -1 is stored as 65535.
        values.insert(m.captured(1).toInt(), static_cast<quint16>(m.captured(2).toInt()));
    }
    return values;
}

// Each call is a new process with its own connection or port opening, so no transport state
// carries over from one call to the next. The fixed options come first, then the target's, then
// the caller's.
ProcessResult mbpoll(const QStringList &target, const QStringList &args)
{
    // -0: PDU addressing (register numbers as the unit sees them); -1: poll once; -o: time-out in s.
    return runProcess(mbpollPath(), QStringList{QStringLiteral("-0"), QStringLiteral("-1"), QStringLiteral("-o"),
                                                QStringLiteral("1")} + target + args);
}

enum class Line { Tcp, Rtu };
// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter in failure
// messages; it has to stay in the namespace of Line.
void PrintTo(Line line, std::ostream *os)
{
    *os << (line == Line::Tcp ? "tcp" : "rtu on a pty");
}

// Every test is run once per transport on a fresh simulator. Both front ends are constructed each
// time, but SetUp() opens just the one the parameter selects.
class AgainstMbpoll : public ::testing::TestWithParam<Line>
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so the bodies can use
        // unit without a null check.
        REQUIRE_MBPOLL();
        QString error;
        const auto image = RegisterImage::loadModel(RegisterImage::defaultImageDir(), 0, &error);
        ASSERT_TRUE(image) << error.toStdString();
        // Number 1 has to agree with the "-a 1" in both target lists below.
        unit = sim.bus().addUnit(1, *image);
        if (GetParam() == Line::Tcp) {
            // Port 0 asks the system for a free port, which keeps parallel runs from colliding.
            // The real number is known only after listen(), so the target is built afterwards.
            ASSERT_TRUE(tcp.listen(0, &error)) << error.toStdString();
            target = {QStringLiteral("-m"), QStringLiteral("tcp"), QStringLiteral("-p"), QString::number(tcp.port()),
                      QStringLiteral("-a"), QStringLiteral("1")};
            // The host, or on the pty the device path, is a positional argument. It is kept apart
            // from the options because values to write must follow it.
            after = {QStringLiteral("127.0.0.1")};
        } else {
            ASSERT_TRUE(pty.open(&error)) << error.toStdString();
            target = {QStringLiteral("-m"), QStringLiteral("rtu"), QStringLiteral("-b"), QStringLiteral("19200"),
                      QStringLiteral("-P"), QStringLiteral("none"), QStringLiteral("-a"), QStringLiteral("1")};
            after = {pty.slavePath()};
        }
    }

    ProcessResult run(const QStringList &args, const QStringList &values = {})
    {
        return mbpoll(target, args + after + values);
    }

    // What mbpoll put on the wire, without the transport's framing.
    QByteArray lastRequestPdu() const
    {
        // An empty log gives an empty array, so a comparison fails with a readable message instead
        // of last() being called on an empty list.
        const auto requests = sim.log().requests();
        return requests.isEmpty() ? QByteArray() : requests.last().pdu;
    }

    // Declared before the front ends because they are constructed with a reference to it. Members
    // are destroyed in reverse order, so it also outlives them.
    Simulator sim;
    // Set by SetUp() to the unit the bus returned; tests look through it at the registers as they
    // stand after a request.
    SimUnit *unit = nullptr;
    TcpFrontEnd tcp{sim};
    PtyFrontEnd pty{sim};
    QStringList target;
    QStringList after;
};

} // namespace

// The expected values come from the unit's own image, so the test checks the path through the wire
// and mbpoll's output, not a second copy of the model file.
TEST_P(AgainstMbpoll, ReadsTheIdentityRegisters)
{
    const ProcessResult r = run({QStringLiteral("-r"), QStringLiteral("1"), QStringLiteral("-c"), QStringLiteral("6")});
    ASSERT_TRUE(r.finished) << r.out.toStdString() << r.err.toStdString();
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    const auto values = polledValues(r.out);
    // Without the count, a register missing from the output would read as 0 below and could pass
    // for a register that holds 0.
    ASSERT_EQ(values.size(), 6) << r.out.toStdString();
    for (int reg = 1; reg <= 6; ++reg)
        EXPECT_EQ(values.value(reg), unit->image().value(static_cast<quint16>(reg))) << "register " << reg;
    EXPECT_EQ(values.value(5), 0) << "model code of model00.txt";
    // Shows that register 1 went out as address 1. With mbpoll's default one-based references the
    // address on the wire would be 0.
    EXPECT_EQ(lastRequestPdu(), readRequestPdu(1, 6));
    if (GetParam() == Line::Rtu) {
        // On the pty the complete frame is known in advance: unit 1, function 3, address 1, count
        // 6 and the CRC. The TCP run is checked by its PDU alone.
        EXPECT_EQ(sim.log().requests().last().frame, rtu("01 03 00 01 00 06"));
    }
}

// Follows one value through every stage: mbpoll's report, the image, the request, the reply, and a
// read back by a second mbpoll process.
TEST_P(AgainstMbpoll, WriteIsEchoedAndStored)
{
    const ProcessResult r = run({QStringLiteral("-r"), QStringLiteral("20")}, {QStringLiteral("1234")});
    ASSERT_TRUE(r.finished) << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QLatin1String("Written 1 references"))) << r.out.toStdString();
    EXPECT_EQ(unit->image().value(20), 1234);
    EXPECT_EQ(lastRequestPdu(), writeRequestPdu(20, 1234));
    // A single-register write is answered by repeating the request, so request and reply PDU are
    // built by the same call.
    EXPECT_EQ(sim.log().replies().last().pdu, writeRequestPdu(20, 1234));

    const ProcessResult back = run({QStringLiteral("-r"), QStringLiteral("20")});
    EXPECT_EQ(polledValues(back.out).value(20), 1234) << back.out.toStdString();
}

TEST_P(AgainstMbpoll, ExceptionReplyIsReportedAsAnError)
{
    // The fault is tied to register 40, which the read below addresses with mbpoll's default count
    // of one.
    sim.faults().add(Fault::exception(exc::IllegalAddress).at(40));
    const ProcessResult r = run({QStringLiteral("-r"), QStringLiteral("40")});
    ASSERT_TRUE(r.finished) << r.err.toStdString();
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains(QLatin1String("Illegal data address"))) << r.err.toStdString();
    EXPECT_TRUE(polledValues(r.out).isEmpty());
    // An exception reply carries the function code with its top bit set, 0x03 | 0x80 = 0x83,
    // followed by the exception code 2.
    EXPECT_EQ(sim.log().replies().last().pdu, bytes("83 02"));
}

// The lambda is needed because test names may hold only letters, digits and underscores, while the
// text from PrintTo has spaces.
INSTANTIATE_TEST_SUITE_P(Lines, AgainstMbpoll, ::testing::Values(Line::Tcp, Line::Rtu),
                         [](const auto &p) { return p.param == Line::Tcp ? "Tcp" : "Rtu"; });

namespace {

// devsim as a child process: reads its announcement lines while it runs.
class Devsim
{
public:
    // start() returns before the program is ready. A test has to wait with announced() before it
    // connects or opens the pty.
    explicit Devsim(const QStringList &args)
    {
        m_process.start(vzTestPath(VZ_DEVSIM), args);
    }
    // Covers tests that a failed ASSERT ends before stop(). The wait lets the killed process be
    // collected before the QProcess member is destroyed.
    ~Devsim()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    // The value of the first "key: value" line, waiting for it to be printed.
    QString announced(const QString &key)
    {
        const QString prefix = key + QStringLiteral(": ");
        QString found;
        waitUntil([&] {
            // Output is collected across calls, so a line that arrived while another key was
            // awaited is still found later. Tests can therefore ask for the keys in any order.
            m_out += QString::fromLocal8Bit(m_process.readAllStandardOutput());
            for (const QString &line : m_out.split(QLatin1Char('\n'))) {
                if (line.startsWith(prefix) && m_out.contains(line + QLatin1Char('\n')))
                    found = line.mid(prefix.size());
            }
            // Ends the wait early when the program has exited, so a refused start does not cost
            // the full 5 s.
            return !found.isEmpty() || m_process.state() == QProcess::NotRunning;
        }, 5000);
        // Empty when the line did not come. Callers check the prefix of the result and print
        // errors() on a mismatch.
        return found;
    }
    // SIGTERM, then the exit code (-1 when it did not end normally in time).
    int stop()
    {
        ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
        waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, 5000);
        // A process that dies of the signal itself counts as CrashExit and gives -1. An exit code
        // of 0 thus proves that devsim caught SIGTERM and ended by its own path.
        if (m_process.state() != QProcess::NotRunning || m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        return m_process.exitCode();
    }
    // Reading empties the buffer, so a second call returns only what was printed since the first.
    QString errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

private:
    QProcess m_process;
    // Everything devsim has written to standard output so far; announced() searches it from the
    // start each time.
    QString m_out;
};

// A TCP client of devsim's, on the port of an "address:port" announcement.
class DevsimClient
{
public:
    // True once connected, within 3 s.
    bool connectTo(const QString &announced)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, announced.section(QLatin1Char(':'), 1).toUShort());
        return waitUntil([&] { return m_socket.state() == QAbstractSocket::ConnectedState; }, 3000);
    }
    // Sends the request; the reply once `expect` bytes are there, or what came within 3 s.
    QByteArray transact(const QByteArray &request, qsizetype expect)
    {
        // write() only queues the bytes; they leave while waitUntil() below keeps the socket
        // served.
        m_socket.write(request);
        QByteArray reply;
        waitUntil([&] {
            // A reply may arrive in pieces, so they are joined until the expected length is
            // reached. Extra bytes that came along are kept and show up in the caller's
            // comparison.
            reply += m_socket.readAll();
            return reply.size() >= expect;
        }, 3000);
        return reply;
    }
    // The same for a request written in hex.
    QByteArray transactHex(const char *request, qsizetype expect) { return transact(bytes(request), expect); }

private:
    QTcpSocket m_socket;
};

} // namespace

// One devsim serves two units on two transports at once. Unit 1 is read over the pty and over TCP,
// unit 2 over TCP, which shows that registers and faults belong to the unit and not to the line.
TEST(DevsimProgram, ServesPtyAndTcpAndCleansUpOnSigterm)
{
    REQUIRE_MBPOLL();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("ttyVZ"));
    const QString logFile = dir.filePath(QStringLiteral("sim.log"));
    // TCP port 0 takes a free port. Unit 1 gets the model from --model, kind 23 of model 20, while
    // unit 2 overrides it with model 11. The fault is limited to register 40 of unit 1.
    Devsim devsim({QStringLiteral("--pty"), QStringLiteral("--link"), link, QStringLiteral("--tcp"), QStringLiteral("0"),
                   QStringLiteral("--model"), QStringLiteral("20:23"), QStringLiteral("--unit"), QStringLiteral("1"),
                   QStringLiteral("--unit"), QStringLiteral("2=11"), QStringLiteral("--fault"),
                   QStringLiteral("exception:2@40,unit=1"), QStringLiteral("--log"), logFile});
    const QString serial = devsim.announced(QStringLiteral("serial"));
    const QString tcp = devsim.announced(QStringLiteral("tcp"));
    ASSERT_TRUE(serial.startsWith(QLatin1String("/dev/pts/"))) << devsim.errors().toStdString();
    ASSERT_TRUE(tcp.startsWith(QLatin1String("127.0.0.1:"))) << devsim.errors().toStdString();
    // Clients can use the fixed link name although the number under /dev/pts changes from run to
    // run. The mbpoll call below opens the link, not the announced path.
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), serial);
    const QString port = tcp.section(QLatin1Char(':'), 1);

    const QStringList rtuUnit1{QStringLiteral("-m"), QStringLiteral("rtu"), QStringLiteral("-b"), QStringLiteral("19200"),
                               QStringLiteral("-P"), QStringLiteral("none"), QStringLiteral("-a"), QStringLiteral("1")};
    ProcessResult r = mbpoll(rtuUnit1, {QStringLiteral("-r"), QStringLiteral("5"), QStringLiteral("-c"), QStringLiteral("2"), link});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(polledValues(r.out), (QMap<int, quint16>{{5, 20}, {6, 23}})) << "remote switch of kind 23";

    const QStringList tcpUnit2{QStringLiteral("-m"), QStringLiteral("tcp"), QStringLiteral("-p"), port, QStringLiteral("-a"), QStringLiteral("2")};
    r = mbpoll(tcpUnit2, {QStringLiteral("-r"), QStringLiteral("5"), QStringLiteral("127.0.0.1")});
    EXPECT_EQ(polledValues(r.out).value(5), 11) << r.out.toStdString() << r.err.toStdString();
    // Reads the faulted register on the other unit first. Success here and failure on unit 1 below
    // show together that the unit=1 filter is applied.
    r = mbpoll(tcpUnit2, {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("127.0.0.1")});
    EXPECT_EQ(r.exitCode, 0) << "the fault is for unit 1 only: " << r.err.toStdString();

    const QStringList tcpUnit1{QStringLiteral("-m"), QStringLiteral("tcp"), QStringLiteral("-p"), port, QStringLiteral("-a"), QStringLiteral("1")};
    r = mbpoll(tcpUnit1, {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("127.0.0.1")});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains(QLatin1String("Illegal data address"))) << r.err.toStdString();

    // Has to come before the checks of link and log: the link is expected to go at exit, and the
    // log is read once nothing writes to it any more.
    EXPECT_EQ(devsim.stop(), 0) << devsim.errors().toStdString();
    // exists() follows the link and is false for one that dangles, as it would once the pty is
    // gone. isSymLink() looks at the link itself and catches a leftover.
    EXPECT_FALSE(QFileInfo::exists(link) || QFileInfo(link).isSymLink()) << "symlink removed at exit";

    QFile log(logFile);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    // This is the first mbpoll call's request as logged: register 5, count 2, from unit 1 on the
    // pty. A fault is logged under the same text it had on the command line.
    EXPECT_TRUE(text.contains(QLatin1String(" pty unit=1 > ") + hex(rtu("01 03 00 05 00 02")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("[exception:2@40,unit=1]"))) << text.toStdString();
}

// Uses no mbpoll, since neither HART framing nor the link server's session is something it speaks.
// The bytes are written out by hand, and the program serves both front ends in one run.
TEST(DevsimProgram, ServesHartOnThePtyAndTheLinkServer)
{
    Devsim devsim({QStringLiteral("--pty"), QStringLiteral("--hart"), QStringLiteral("--link-server"), QStringLiteral("0"),
                   QStringLiteral("--link-delay"), QStringLiteral("0"), QStringLiteral("--link-answer"),
                   QStringLiteral("modem-lost,after=1,once")});
    const QString serial = devsim.announced(QStringLiteral("serial"));
    const QString server = devsim.announced(QStringLiteral("link-server"));
    ASSERT_TRUE(serial.startsWith(QLatin1String("/dev/pts/"))) << devsim.errors().toStdString();
    ASSERT_TRUE(server.startsWith(QLatin1String("127.0.0.1:"))) << devsim.errors().toStdString();
    EXPECT_EQ(devsim.announced(QStringLiteral("link-modem")), QStringLiteral("unit 1"));

    // HART on the pty: the program's read of register 1 (model 0 image: 10231).
    const int fd = ::open(QFile::encodeName(serial).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    // Five FF preambles, delimiter 02, address 01, command 83, byte count 04, register 1, count 1,
    // and a checksum. The checksum is the XOR from the delimiter on: 02^01^83^04^00^01^00^01 = 84.
    const QByteArray hartRead = bytes("FF FF FF FF FF 02 01 83 04 00 01 00 01 84");
    ASSERT_EQ(::write(fd, hartRead.constData(), hartRead.size()), hartRead.size());
    QByteArray got;
    // The descriptor is non-blocking, so read() returns -1 once the pty is drained and the inner
    // loop ends. A whole reply is 14 bytes: 5 preambles, 4 header bytes, 4 data bytes and the
    // checksum.
    waitUntil([&] {
        char buf[64];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0)
            got.append(buf, n);
        return got.size() >= 14;
    }, 3000);
    ::close(fd);
    // Delimiter 06 marks the reply. Its four data bytes are two zero bytes and 27 F7, which is
    // 10231; the XOR from 06 on gives 50.
    EXPECT_EQ(hex(got), QStringLiteral("FF FF FF FF FF 06 01 83 04 00 00 27 F7 50"));

    // The link server: session, the link modem's status word, then the scripted "-5", then the relay.
    DevsimClient client;
    ASSERT_TRUE(client.connectTo(server));
    // The opening is 55 bytes long: 9 for "Master=1,", 30 blanks, 2 binary bytes, 12 for the
    // padded number and 2 for CR LF. The session has to be opened before any frame is sent.
    const QByteArray opening = "Master=1," + QByteArray(30, ' ') + QByteArray("\x12\x67", 2) + QByteArray("12345").leftJustified(12) + "\r\n";
    EXPECT_EQ(client.transact(opening, 4), QByteArray("-7\r\n"));
    EXPECT_EQ(client.transact(rtu("01 A3 00 18 00 01"), 7), rtu("01 A3 02 00 0F"));
    // The order of these exchanges matters. The status read passes, the scripted answer takes the
    // place of this reply, and because of "once" the identical request below reaches the unit and
    // gets 10231.
    EXPECT_EQ(client.transact(rtu("01 03 00 01 00 01"), 4), QByteArray("-5\r\n"));
    EXPECT_EQ(client.transact(rtu("01 03 00 01 00 01"), 7), rtu("01 03 02 27 F7"));

    EXPECT_EQ(devsim.stop(), 0) << devsim.errors().toStdString();
}

// Every case must make devsim exit by itself with code 2 and name the offending argument on
// standard error.
TEST(DevsimProgram, RefusesBadArgumentsWithAClearMessage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString image = dir.filePath(QStringLiteral("mine.txt"));
    QFile file(image);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1 10\n2 twenty\n");
    file.close();

    // Apart from the bad part, each case names something to serve, so the complaint cannot be
    // about that. The lone --model is the case that has nothing to serve.
    struct Case {
        QStringList args;
        const char *message;
    } const cases[] = {
        {{QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--image"), image}, "mine.txt:2: bad value 'twenty'"},
        {{QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--fault"), QStringLiteral("fizzle@1")}, "bad fault 'fizzle@1'"},
        {{QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--model"), QStringLiteral("99")}, "model99.txt"},
        {{QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--unit"), QStringLiteral("0")}, "bad unit '0'"},
        {{QStringLiteral("--tcp"), QStringLiteral("70000")}, "bad TCP port '70000'"},
        {{QStringLiteral("--model"), QStringLiteral("1")}, "nothing to serve"},
        {{QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--hart")}, "--hart needs --pty"},
        {{QStringLiteral("--link-server"), QStringLiteral("0"), QStringLiteral("--link-answer"), QStringLiteral("fizzle")}, "bad link answer 'fizzle'"},
        {{QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--link-answer"), QStringLiteral("drop")}, "--link-answer needs --link-server"},
        {{QStringLiteral("--link-server"), QStringLiteral("0"), QStringLiteral("--link-delay"), QStringLiteral("soon")}, "bad link delay 'soon'"},
    };
    for (const auto &c : cases) {
        const ProcessResult r = runProcess(vzTestPath(VZ_DEVSIM), c.args);
        ASSERT_TRUE(r.finished) << c.message;
        EXPECT_EQ(r.exitCode, 2) << c.message;
        // A substring is enough, because the full text may hold more, such as the temporary
        // directory in front of mine.txt.
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << r.err.toStdString();
    }
}

// Each block starts its own devsim, and the scope ends it before the next one starts. The options
// are judged only by what a master reads from the registers.
TEST(DevsimProgram, UnitVariantsShowInTheIdentityAndPauseRegisters)
{
    REQUIRE_MBPOLL();
    auto tcpTarget = [](const QString &announced) {
        return QStringList{QStringLiteral("-m"), QStringLiteral("tcp"), QStringLiteral("-p"),
                           announced.section(QLatin1Char(':'), 1), QStringLiteral("-a"), QStringLiteral("1")};
    };
    auto read = [](const QStringList &target, int first, int count) {
        const ProcessResult r = mbpoll(target, {QStringLiteral("-r"), QString::number(first), QStringLiteral("-c"),
                                                QString::number(count), QStringLiteral("127.0.0.1")});
        // EXPECT rather than ASSERT, because an ASSERT cannot return from a lambda that yields a
        // value. It also guards the checks for 0 below, since a register that was not read gives 0
        // too.
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // Values from 32768 up come as "32768 (-32768)".
        QMap<int, quint16> values;
        // Unlike polledValues(), this takes the first number and ignores the rest of the line:
        // "49152 (-16384)" gives 49152, which is 0xC000.
        static const QRegularExpression line(QStringLiteral("^\\[(\\d+)\\]:\\s+(\\d+)"), QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(r.out); it.hasNext();) {
            const auto m = it.next();
            values.insert(m.captured(1).toInt(), static_cast<quint16>(m.captured(2).toUInt()));
        }
        return values;
    };

    // New map: version in register 3, long range in bit 1 of register 2, held paused by hardware.
    {
        Devsim devsim({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--model"), QStringLiteral("0"),
                       QStringLiteral("--version"), QStringLiteral("551"), QStringLiteral("--long-range"),
                       QStringLiteral("--paused"), QStringLiteral("hardware")});
        const QStringList target = tcpTarget(devsim.announced(QStringLiteral("tcp")));
        EXPECT_EQ(read(target, 2, 2), (QMap<int, quint16>{{2, 0x0002}, {3, 551}}));
        // A hardware pause shows bits 15 and 14; the software pause in the next block shows bit 15
        // alone.
        EXPECT_EQ(read(target, 113, 1).value(113), 0xC000);
        const ProcessResult w = mbpoll(target, {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("127.0.0.1"),
                                                QStringLiteral("0")});
        // The write itself is accepted. That it has no effect on the pause can be seen only by
        // reading 113 again.
        EXPECT_EQ(w.exitCode, 0) << w.err.toStdString();
        EXPECT_EQ(read(target, 113, 1).value(113), 0xC000) << "a run command cannot end a hardware pause";
        EXPECT_EQ(devsim.stop(), 0);
    }
    // Software pause: 100 reads 256 and 113 shows bit 15 until the run command.
    {
        Devsim devsim({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--paused"), QStringLiteral("software")});
        const QStringList target = tcpTarget(devsim.announced(QStringLiteral("tcp")));
        EXPECT_EQ(read(target, 100, 1).value(100), 256);
        EXPECT_EQ(read(target, 113, 1).value(113), 0x8000);
        mbpoll(target, {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("127.0.0.1"), QStringLiteral("0")});
        EXPECT_EQ(read(target, 113, 1).value(113), 0);
        EXPECT_EQ(devsim.stop(), 0);
    }
    // Old map: the version in register 4, the status byte (long range) in register 3.
    {
        Devsim devsim({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--old-map"), QStringLiteral("--version"),
                       QStringLiteral("320"), QStringLiteral("--long-range")});
        const QStringList target = tcpTarget(devsim.announced(QStringLiteral("tcp")));
        // The same two options as in the new map, but each lands one register further on: long
        // range moves from 2 to 3, the version from 3 to 4.
        EXPECT_EQ(read(target, 3, 2), (QMap<int, quint16>{{3, 0x0002}, {4, 320}}));
        EXPECT_EQ(devsim.stop(), 0);
    }

    const struct {
        QStringList args;
        const char *message;
    } refused[] = {
        {{QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--paused"), QStringLiteral("sleepy")}, "bad pause kind 'sleepy'"},
        {{QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--version"), QStringLiteral("x")}, "bad version 'x'"},
        {{QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--old-map"), QStringLiteral("--model"), QStringLiteral("1")}, "model 1 has no old-map image"},
    };
    for (const auto &c : refused) {
        const ProcessResult r = runProcess(vzTestPath(VZ_DEVSIM), c.args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << r.err.toStdString();
    }
}

// Reads the live block twice, then the echo list, to show that the measurement moves between live
// reads and that the echoes agree with the latest one.
TEST(DevsimProgram, TransmittersMeasureUnlessStill)
{
    QString error;
    // Loaded here only to build the expected reply; devsim loads its own copy in its process.
    const auto image = RegisterImage::loadModel(RegisterImage::defaultImageDir(), 0, &error);
    ASSERT_TRUE(image) << error.toStdString();
    // The image's distance is 2700. A moving unit is 137 lower at each read of the block: 2700 -
    // 137 = 2563, then 2426. With --still both reads give 2700.
    struct Case {
        QStringList args;
        quint16 first, second;  // register 125 in the first and second read of the live block
    } const cases[] = {
        {{QStringLiteral("--tcp"), QStringLiteral("0")}, 2563, 2426},
        {{QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--still")}, 2700, 2700},
    };
    for (const Case &c : cases) {
        // Adds the arguments to any failure message in this pass, since both cases share the same
        // checks.
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        Devsim devsim(c.args);
        const QString tcp = devsim.announced(QStringLiteral("tcp"));
        ASSERT_TRUE(tcp.startsWith(QLatin1String("127.0.0.1:"))) << devsim.errors().toStdString();
        DevsimClient client;
        ASSERT_TRUE(client.connectTo(tcp));
        // The diagnostics window's steady tick: the live block 123/21, then ten echoes from 155.
        QVector<quint16> expected = image->values(123, 21);
        expected[125 - 123] = c.first;
        // The request is transaction 1, protocol 0, length 6, unit 1, function 3, register 0x7B =
        // 123, count 0x15 = 21. The reply takes 7 header bytes, function, byte count and 42 data
        // bytes: 51.
        const QByteArray firstBlock = client.transactHex("00 01 00 00 00 06 01 03 00 7B 00 15", 51);
        // Only the still run compares the whole block with the image. The length 0x2D = 45 is the
        // unit byte plus the 44 bytes of the PDU.
        if (c.first == 2700) {
            EXPECT_EQ(firstBlock, bytes("00 01 00 00 00 2D 01") + readReplyPdu(expected)) << "the image as it is";
        }
        ASSERT_EQ(firstBlock.size(), 51);
        // Data starts at byte 9 of a TCP reply, so register 125 of a block from 123 is at 9 + 4 =
        // 13.
        EXPECT_EQ(wordAt(firstBlock, 9 + 2 * (125 - 123)), c.first);
        const QByteArray secondBlock = client.transactHex("00 02 00 00 00 06 01 03 00 7B 00 15", 51);
        ASSERT_EQ(secondBlock.size(), 51);
        EXPECT_EQ(wordAt(secondBlock, 9 + 2 * (125 - 123)), c.second);
        // Register 0x9B = 155, count 0x32 = 50: ten echoes of five words, 9 + 100 = 109 bytes.
        const QByteArray echoes = client.transactHex("00 03 00 00 00 06 01 03 00 9B 00 32", 109);
        ASSERT_EQ(echoes.size(), 109);
        // Compared with the second value, so reading echoes must not move the measurement on. In
        // the moving case the echo starts at 2426 - 50 = 2376.
        EXPECT_EQ(wordAt(echoes, 9), c.second - 50) << "echo 1 starts 50 before the distance";
        EXPECT_EQ(wordAt(echoes, 9 + 2), c.second) << "and peaks there";
        EXPECT_EQ(wordAt(echoes, 9 + 4) & 0x8000, 0x8000) << "marked as the measured echo";
        EXPECT_EQ(devsim.stop(), 0) << devsim.errors().toStdString();
    }
}

TEST(DevsimProgram, FlowTransmitterKeepsItsClockAndSwitchesMeasure)
{
    // Model 8 is checked for its clock and flow record, model 22 for its live block with and
    // without movement.
    struct Case {
        QString model;
        bool still;
    } const cases[] = {{QStringLiteral("8"), false}, {QStringLiteral("22"), false}, {QStringLiteral("22"), true}};
    for (const Case &c : cases) {
        QStringList args{QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--model"), c.model};
        if (c.still)
            args << QStringLiteral("--still");
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        Devsim devsim(args);
        const QString tcp = devsim.announced(QStringLiteral("tcp"));
        ASSERT_TRUE(tcp.startsWith(QLatin1String("127.0.0.1:"))) << devsim.errors().toStdString();
        DevsimClient client;
        ASSERT_TRUE(client.connectTo(tcp));
        if (c.model == QLatin1String("8")) {
            // The clock, plain binary: minutes and seconds, day and hours, month, year.
            const QDateTime before = QDateTime::currentDateTime();
            // Register 0x09E3 = 2531, four registers, 9 + 8 = 17 bytes. The host's time is taken
            // before and after, so the unit's clock has to fall between the two.
            const QByteArray clock = client.transactHex("00 01 00 00 00 06 01 03 09 E3 00 04", 17);
            const QDateTime after = QDateTime::currentDateTime();
            ASSERT_EQ(clock.size(), 17);
            // QTime takes hours, minutes, seconds, but the registers hold minutes and seconds
            // first and the hours beside the day, hence bytes 12, 9, 10.
            const QTime shown(clock[12], clock[9], clock[10]);
            // The clock has whole seconds only: asked at 10:00:00.900 it may show 10:00:00, which
            // is before the start. One second of slack at either end allows for that.
            EXPECT_TRUE(shown >= before.time().addSecs(-1) && shown <= after.time().addSecs(1))
                << shown.toString().toStdString();
            EXPECT_EQ(int(clock[11]), after.date().day());
            EXPECT_EQ(wordAt(clock, 13), after.date().month());
            EXPECT_EQ(wordAt(clock, 15), after.date().year() % 100);
            // The record's second flow, the unit's 42.50 % of Flow Max 5000: bits 0-7 in the high
            // byte of 2569, 8-15 in the low byte of 2570.
            const QByteArray record = client.transactHex("00 02 00 00 00 06 01 03 0A 03 00 10", 41);
            ASSERT_EQ(record.size(), 41);
            // The block starts at 2563, so register 2569 is at offsets 12 and 13. 42.50 % of 5000
            // is 2125 = 0x084D: 08 is expected at offset 15, 4D at offset 12, and zero in the two
            // upper bytes.
            EXPECT_EQ(quint8(record[9 + 13]) << 24 | quint8(record[9 + 10]) << 16 | quint8(record[9 + 15]) << 8
                          | quint8(record[9 + 12]),
                      2125);
        } else {
            // Two reads of the switch live block from 121: the output moves (unless still), the
            // measurement count rises either way.
            const QByteArray first = client.transactHex("00 01 00 00 00 06 01 03 00 79 00 21", 75);
            const QByteArray second = client.transactHex("00 02 00 00 00 06 01 03 00 79 00 21", 75);
            ASSERT_EQ(first.size(), 75);
            ASSERT_EQ(second.size(), 75);
            // Register 122 rises by 25 from one read to the next, or stays put with --still. The
            // words are promoted to int, so a fall would show as a negative difference.
            EXPECT_EQ(wordAt(second, 9 + 2 * (122 - 121)) - wordAt(first, 9 + 2 * (122 - 121)), c.still ? 0 : 25);
            // The count in register 143 goes up by one even when still, so a master can tell a
            // constant output from a unit that has stopped measuring.
            EXPECT_EQ(wordAt(second, 9 + 2 * (143 - 121)), wordAt(first, 9 + 2 * (143 - 121)) + 1);
        }
        EXPECT_EQ(devsim.stop(), 0) << devsim.errors().toStdString();
    }
}

// Runs on a pty because the speed belongs to the serial line. The steps build on each other, and
// the speed change comes last since the write helper talks at 19200.
TEST(DevsimProgram, SwitchOnAPtyTalksAtItsWrittenSpeedAndReportsCalMountingOn126)
{
    REQUIRE_MBPOLL();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("ttyVZ"));
    Devsim devsim({QStringLiteral("--pty"), QStringLiteral("--link"), link, QStringLiteral("--model"),
                   QStringLiteral("20:24"), QStringLiteral("--still")});
    ASSERT_TRUE(devsim.announced(QStringLiteral("serial")).startsWith(QLatin1String("/dev/pts/")))
        << devsim.errors().toStdString();
    // The baud rate is a parameter so that the same read can be tried at the old and the new
    // speed.
    auto at = [](const char *baud) {
        return QStringList{QStringLiteral("-m"), QStringLiteral("rtu"), QStringLiteral("-b"), QLatin1String(baud),
                           QStringLiteral("-P"), QStringLiteral("none"), QStringLiteral("-a"), QStringLiteral("1")};
    };
    auto read = [&](const char *baud, int reg) {
        return mbpoll(at(baud), {QStringLiteral("-r"), QString::number(reg), link});
    };
    auto write = [&](int reg, int value) {
        return mbpoll(at("19200"), {QStringLiteral("-r"), QString::number(reg), link, QString::number(value)});
    };

    // The mounting calibration: 4096 to 100 starts it, 126 reads 2 while busy, then bit 11.
    ProcessResult r = write(100, 4096);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QList<quint16> status;
    // Reads at most five times and stops at the first word other than 2. The isEmpty() test lets
    // the first pass run without calling last() on an empty list.
    for (int k = 0; k < 5 && (status.isEmpty() || status.last() == 2); ++k)
        status << polledValues(read("19200", 126).out).value(126, 0xFFFF);
    EXPECT_EQ(status.first(), 2);
    EXPECT_NE(status.last(), 2);
    EXPECT_TRUE(status.last() & (1u << 11)) << status.last();

    // A bad speed index is refused and leaves the speed register's word alone.
    const quint16 word = polledValues(read("19200", 66).out).value(66);
    // Index 9 must come back as an error, and the word read before the attempt must be unchanged
    // after it.
    r = write(81, 9);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(polledValues(read("19200", 66).out).value(66), word);

    // The speed byte := 2: the echo leaves at 19200, then the unit hears only 9600, and its
    // speed register's low byte holds the index.
    r = write(81, 2);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Waiting for this line makes sure that the switch has happened before the next reads; without
    // it the read at 19200 could come too early.
    EXPECT_EQ(devsim.announced(QStringLiteral("speed")), QStringLiteral("9600"));
    EXPECT_NE(read("19200", 66).exitCode, 0) << "no answer at the old speed";
    r = read("9600", 66);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Only the low byte is compared, because the speed register's high byte is not part of the
    // index.
    EXPECT_EQ(polledValues(r.out).value(66) & 0xFF, 2);
    EXPECT_EQ(devsim.stop(), 0) << devsim.errors().toStdString();
}
