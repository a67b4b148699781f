#include "FdCalls.h"
#include "Installed.h"
#include "PtyPair.h"
#include "platform/ports/CommPort.h"
#include "platform/ports/KeptPortSettings.h"
#include "platform/system/Waiter.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <vector>

using namespace vz;
using vz::test::PtyPair;

namespace {

QByteArray allByteValues()
{
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes.append(char(b));
    return bytes;
}

struct Event {
    int code;
    QString text;
};

// A port on the slave side of a fresh pty, with its error events recorded.
class CommPortPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.isValid()) << "no pty available";
        QObject::connect(&port, &CommPort::errorOccurred,
                         [this](int code, const QString& text) { events.push_back({code, text}); });
        port.setPortName(pty.slaveName());
    }

    // Collects what the far end receives until it has n bytes or 2 s have passed.
    QByteArray masterReceive(qsizetype n)
    {
        QByteArray got = pty.readMaster();
        waitUntil(2000, [&] {
            got += pty.readMaster();
            return got.size() >= n;
        }, {{&pty, &PtyPair::masterReadable}});
        return got;
    }

    termios lineSettings() const
    {
        termios t{};
        ::tcgetattr(pty.slaveFd(), &t);
        return t;
    }

    PtyPair pty;
    CommPort port;
    std::vector<Event> events;
};

}  // namespace

TEST(CommPortSettings, ParsesGoodTextsAndExplainsBadOnes)
{
    struct Good {
        const char* text;
        qint32 baud;
        QSerialPort::Parity parity;
        QSerialPort::DataBits data;
        QSerialPort::StopBits stop;
    };
    const Good good[] = {
        {"19200,N,8,1", 19200, QSerialPort::NoParity, QSerialPort::Data8, QSerialPort::OneStop},
        {"1200,e,7,2", 1200, QSerialPort::EvenParity, QSerialPort::Data7, QSerialPort::TwoStop},
        {" 9600 , O , 5 , 1.5 ", 9600, QSerialPort::OddParity, QSerialPort::Data5, QSerialPort::OneAndHalfStop},
        {"115200,M,6,1", 115200, QSerialPort::MarkParity, QSerialPort::Data6, QSerialPort::OneStop},
        {"300,S,8,2", 300, QSerialPort::SpaceParity, QSerialPort::Data8, QSerialPort::TwoStop},
    };
    for (const Good& g : good) {
        SCOPED_TRACE(g.text);
        QString error;
        const auto s = CommPort::parseSettings(QString::fromLatin1(g.text), &error);
        ASSERT_TRUE(s.has_value()) << error.toStdString();
        EXPECT_EQ(s->baudRate, g.baud);
        EXPECT_EQ(s->parity, g.parity);
        EXPECT_EQ(s->dataBits, g.data);
        EXPECT_EQ(s->stopBits, g.stop);
    }

    const std::pair<const char*, const char*> bad[] = {
        {"", "expected speed, parity"},
        {"19200,N,8", "expected speed, parity"},
        {"19200,N,8,1,0", "expected speed, parity"},
        {"fast,N,8,1", "speed \"fast\""},
        {"0,N,8,1", "speed \"0\""},
        {"-9600,N,8,1", "speed \"-9600\""},
        {"19200,X,8,1", "parity \"X\""},
        {"19200,N,9,1", "data bits \"9\""},
        {"19200,N,4,1", "data bits \"4\""},
        {"19200,N,8,3", "stop bits \"3\""},
        {"19200,N,8,1,5", "expected speed, parity"},
        {"19200,N,8,1.5", "1.5 stop bits go only with 5 data bits"},
    };
    for (const auto& [text, why] : bad) {
        SCOPED_TRACE(text);
        QString error;
        EXPECT_FALSE(CommPort::parseSettings(QString::fromLatin1(text), &error).has_value());
        EXPECT_TRUE(error.contains(QString::fromLatin1(why))) << error.toStdString();
    }
}

TEST_F(CommPortPty, AppliesTheSettingsToTheLine)
{
    // A pty keeps speed and stop bits; it has no parity or data-bit framing, and any parity must
    // still open (the HART module runs with odd parity against the simulator's pty).
    struct Case {
        const char* text;
        speed_t speed;
        bool twoStops;
    };
    const Case cases[] = {
        {"19200,N,8,1", B19200, false},
        {"9600,E,7,2", B9600, true},
        {"1200,O,8,1", B1200, false},
        {"2400,M,7,1", B2400, false},
        {"38400,S,6,2", B38400, true},
        {"4800,N,5,1.5", B4800, true},
    };
    // The first case is applied at open, the rest while the port is open.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(port.setSettings(QString::fromLatin1(c.text))) << port.lastErrorText().toStdString();
        ASSERT_TRUE(port.open()) << port.lastErrorText().toStdString();
        const termios t = lineSettings();
        EXPECT_EQ(::cfgetospeed(&t), c.speed);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStops);
        EXPECT_EQ(port.settings(), QString::fromLatin1(c.text));
    }
    EXPECT_TRUE(events.empty());
}

TEST_F(CommPortPty, BadSettingsTextIsRefusedAndTheOldSettingsStay)
{
    ASSERT_TRUE(port.setSettings(QStringLiteral("19200,N,8,1")));
    ASSERT_TRUE(port.open());
    EXPECT_FALSE(port.setSettings(QStringLiteral("9600,Q,8,1")));
    EXPECT_EQ(port.lastError(), CommPort::BadSettings);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].text.contains(QStringLiteral("\"9600,Q,8,1\": the parity \"Q\"")))
        << events[0].text.toStdString();
    EXPECT_EQ(port.settings(), QStringLiteral("19200,N,8,1"));
    const termios t = lineSettings();
    EXPECT_EQ(::cfgetospeed(&t), speed_t(B19200));
    EXPECT_TRUE(port.isOpen());
}

TEST_F(CommPortPty, CarriesEveryByteValueBothWays)
{
    ASSERT_TRUE(port.setSettings(QStringLiteral("19200,N,8,1")));
    ASSERT_TRUE(port.open());
    const QByteArray bytes = allByteValues();

    ASSERT_TRUE(port.output(bytes));
    EXPECT_EQ(masterReceive(bytes.size()), bytes);

    ASSERT_TRUE(pty.writeMaster(bytes));
    EXPECT_TRUE(waitUntil(2000, [&] { return port.inBufferCount() >= bytes.size(); },
                          {{&port, &CommPort::dataArrived}}));
    EXPECT_EQ(port.inBufferCount(), bytes.size());
    EXPECT_EQ(port.input(), bytes);
    EXPECT_EQ(port.inBufferCount(), 0) << "input empties the buffer";
    EXPECT_TRUE(port.input().isEmpty());
    EXPECT_TRUE(events.empty());
}

TEST_F(CommPortPty, MissingPortOrClosedPortFailsWithAClearError)
{
    const struct {
        QString name;
        QString inText;
    } missing[] = {
        {QStringLiteral("/dev/pts/999999"), QStringLiteral("/dev/pts/999999 does not exist")},
        {QStringLiteral("ttyNoSuchPort"), QStringLiteral("ttyNoSuchPort does not exist")},
        {QString(), QStringLiteral("No serial port")},
    };
    for (const auto& m : missing) {
        SCOPED_TRACE(m.name.toStdString());
        events.clear();
        port.setPortName(m.name);
        EXPECT_FALSE(port.open());
        EXPECT_FALSE(port.isOpen());
        EXPECT_EQ(port.lastError(), CommPort::PortNotFound);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].code, CommPort::PortNotFound);
        EXPECT_TRUE(events[0].text.contains(m.inText)) << events[0].text.toStdString();
    }

    events.clear();
    EXPECT_FALSE(port.output(QByteArray("\x01\x03", 2)));
    EXPECT_EQ(port.lastError(), CommPort::PortNotOpen);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_TRUE(port.input().isEmpty());
    EXPECT_EQ(port.inBufferCount(), 0);
}

TEST_F(CommPortPty, VanishingPortRaisesTheErrorEventAndLeavesThePortClosed)
{
    ASSERT_TRUE(port.open());
    bool openDuringEvent = true;
    QObject::connect(&port, &CommPort::errorOccurred, [&] { openDuringEvent = port.isOpen(); });

    pty.closeMaster();
    EXPECT_TRUE(waitUntil(3000, [&] { return !events.empty(); }, {{&port, &CommPort::errorOccurred}}));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, CommPort::PortFailed);
    EXPECT_TRUE(events[0].text.contains(pty.slaveName())) << events[0].text.toStdString();
    EXPECT_FALSE(openDuringEvent) << "handlers see the port already closed";
    EXPECT_FALSE(port.isOpen());

    // Events keep running without further reports, and the object opens another port.
    WaitMs(50);
    EXPECT_EQ(events.size(), 1u);
    PtyPair other;
    port.setPortName(other.slaveName());
    ASSERT_TRUE(port.open()) << port.lastErrorText().toStdString();
    ASSERT_TRUE(port.output("ok"));
    QByteArray got;
    waitUntil(2000, [&] {
        got += other.readMaster();
        return got.size() >= 2;
    }, {{&other, &PtyPair::masterReadable}});
    EXPECT_EQ(got, QByteArray("ok"));
    port.close();  // before its pty goes, so that no other process can get the same pty name locked
}

// A frame handed to a port whose line has gone: the call fails, the port is closed, and the
// reason is reported once.
TEST_F(CommPortPty, OutputOnAVanishedPortFailsAndClosesIt)
{
    ASSERT_TRUE(port.open());
    pty.closeMaster();
    EXPECT_FALSE(port.output(QByteArray("\x01\x03\x00\x00\x00\x01\x84\x0A", 8)));
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.lastError(), CommPort::PortFailed);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, CommPort::PortFailed);
    EXPECT_TRUE(events[0].text.contains(pty.slaveName())) << events[0].text.toStdString();
    WaitMs(50);
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(CommPortPty, ModemLinesAreSetOrRefusedClearly)
{
    ASSERT_TRUE(port.open());
    // A pty has no modem lines on most kernels; whichever holds, the answer must be honest
    // and the port must keep working.
    for (const bool on : {true, false}) {
        for (const bool rts : {true, false}) {
            SCOPED_TRACE(testing::Message() << (rts ? "RTS " : "DTR ") << on);
            events.clear();
            const bool ok = rts ? port.setRTSEnable(on) : port.setDTREnable(on);
            int lines = 0;
            const bool readable = ::ioctl(pty.slaveFd(), TIOCMGET, &lines) == 0;
            if (ok) {
                EXPECT_TRUE(events.empty());
                if (readable) {
                    EXPECT_EQ((lines & (rts ? TIOCM_RTS : TIOCM_DTR)) != 0, on);
                }
            } else {
                EXPECT_EQ(port.lastError(), CommPort::SettingsRefused);
                ASSERT_EQ(events.size(), 1u);
                EXPECT_TRUE(events[0].text.contains(rts ? QStringLiteral("RTS") : QStringLiteral("DTR")));
            }
            EXPECT_TRUE(port.isOpen());
        }
    }
    ASSERT_TRUE(port.output("A"));
    EXPECT_EQ(masterReceive(1), QByteArray("A"));
}

TEST_F(CommPortPty, ReplyOverThePtyArrivesWithinAVirtualReplyWait)
{
    vz::test::ScopedVirtualClock clock;
    clock.setRealGraceMs(2000);
    const QByteArray request("\x01\x03\x00\x64\x00\x01\xC5\xD5", 8);
    const QByteArray reply("\x01\x03\x02\x00\x2A\x39\x9B", 7);
    // The far end answers each complete request, as an instrument would.
    QByteArray pending;
    const auto answering = QObject::connect(&pty, &PtyPair::masterReadable, [&] {
        pending += pty.readMaster();
        if (pending.size() >= request.size()) {
            pending.clear();
            pty.writeMaster(reply);
        }
    });
    ASSERT_TRUE(port.open());

    const auto exchange = [&] {
        port.input();
        port.output(request);
        waitUntil(107, [&] { return port.inBufferCount() >= reply.size(); }, {{&port, &CommPort::dataArrived}});
        return port.input();
    };
    EXPECT_EQ(exchange(), reply);
    EXPECT_EQ(clock.nowMs(), 0) << "the reply came within the real-time grace";

    // Silence: the wait runs out its grace in real time, then its time-out in virtual time.
    QObject::disconnect(answering);
    clock.setRealGraceMs(50);
    QElapsedTimer real;
    real.start();
    EXPECT_TRUE(exchange().isEmpty());
    EXPECT_EQ(clock.nowMs(), 107);
    EXPECT_LT(real.elapsed(), 1500);
}

// An exchange on the serial port costs the system calls of the frame and of the reply only, as
// on a plain blocking client: handing a frame to the port writes it to the line (one write) and
// leaves nothing that wakes the event dispatcher, and a reply is taken by one read while the
// exchange waits. (QSerialPort's own write switches its write notifier on and off around each
// frame, and each switch wakes the dispatcher: writes and reads of a wake-up counter.) The calls
// are counted per descriptor, on those open before each step (the line, the dispatcher's wake-up
// counter, the test's end of the pty): what the sanitizer runtime does meanwhile on descriptors
// of its own is not the port's.
TEST_F(CommPortPty, AFrameCostsOneWriteAndItsReplyOneRead)
{
    using vz::test::FdCall;
    using vz::test::FdCallRecorder;
    const QByteArray request("\x01\x03\x00\x64\x00\x01\xC5\xD5", 8);
    const QByteArray reply("\x01\x03\x02\x00\x2A\x39\x9B", 7);
    const std::vector<int> before = vz::test::openDescriptors();
    ASSERT_TRUE(port.open());
    WaitMs(0);
    int line = -1;  // the descriptor the port opened
    for (const int fd : vz::test::openDescriptors()) {
        if (std::find(before.begin(), before.end(), fd) == before.end()
            && vz::test::descriptorTarget(fd) == pty.slaveName())
            line = fd;
    }
    ASSERT_GE(line, 0) << "no descriptor of " << pty.slaveName().toStdString() << " opened by the port";
    const FdCall lineWrite{line, true, {}};
    const FdCall lineRead{line, false, {}};

    // The count sees the dispatcher's wake-ups: one asked for is a write, and a read at the next pass.
    {
        FdCallRecorder recorder;
        QAbstractEventDispatcher::instance()->wakeUp();
        WaitMs(0);
        const std::vector<FdCall> calls = recorder.calls();
        ASSERT_EQ(calls.size(), 2u) << vz::test::describe(calls);
        EXPECT_TRUE(calls[0].write && !calls[1].write && calls[0].fd == calls[1].fd && calls[0].fd != line)
            << vz::test::describe(calls);
    }

    for (int exchange = 1; exchange <= 3; ++exchange) {
        SCOPED_TRACE(exchange);
        // The request leaves, and the exchange's wait begins with a pass of the dispatcher.
        std::vector<FdCall> sending;
        {
            FdCallRecorder recorder;
            ASSERT_TRUE(port.output(request));
            WaitMs(0);
            sending = recorder.calls();
        }
        EXPECT_EQ(sending, std::vector<FdCall>{lineWrite}) << vz::test::describe(sending);

        // The unit answers (the test's own calls, not counted); the wait takes the reply.
        ASSERT_EQ(masterReceive(request.size()), request);
        ASSERT_TRUE(pty.writeMaster(reply));
        std::vector<FdCall> waiting;
        {
            FdCallRecorder recorder;
            EXPECT_TRUE(waitUntil(2000, [&] { return port.inBufferCount() >= reply.size(); }, {{&port, &CommPort::dataArrived}}));
            waiting = recorder.calls();
        }
        EXPECT_EQ(waiting, std::vector<FdCall>{lineRead}) << vz::test::describe(waiting);
        EXPECT_EQ(port.input(), reply);
    }
}

// A window that lends the port its own settings puts the user's back; settings that something
// else gave the port while it was lent are the user's newer ones and stay.
TEST(KeptPortSettings, PutsTheUserSettingsBackUnlessTheyChangedMeanwhile)
{
    struct Case {
        const char* what;
        QStringList lent;        // the keeper's changes, in order
        const char* meanwhile;   // set on the port by something else after the first change, or null
        const char* afterwards;  // the port's settings after restore
    } cases[] = {
        {"nothing lent", {}, nullptr, "9600,E,8,1"},
        {"one change", {"57600,n,8,1"}, nullptr, "9600,E,8,1"},
        {"several changes", {"57600,n,8,1", "19200,n,8,1", "57600,n,8,1"}, nullptr, "9600,E,8,1"},
        {"a refused change", {"57600,x,8,1"}, nullptr, "9600,E,8,1"},
        {"changed meanwhile, then lent again", {"57600,n,8,1", "19200,n,8,1"}, "4800,O,8,1", "4800,O,8,1"},
        {"changed meanwhile, as the last change", {"57600,n,8,1"}, "4800,O,8,1", "4800,O,8,1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CommPort port;
        ASSERT_TRUE(port.setSettings("9600,E,8,1"));
        KeptPortSettings kept;
        for (qsizetype i = 0; i < c.lent.size(); ++i) {
            kept.replace(&port, c.lent[i]);
            if (i == 0 && c.meanwhile) {
                ASSERT_TRUE(port.setSettings(QString::fromLatin1(c.meanwhile)));
            }
        }
        kept.restore();
        EXPECT_EQ(port.settings(), QString::fromLatin1(c.afterwards));
        kept.restore();  // a second restore has nothing left to put back
        EXPECT_EQ(port.settings(), QString::fromLatin1(c.afterwards));
    }
}
