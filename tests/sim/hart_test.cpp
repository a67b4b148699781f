// HART short frames on a serial line: which frames are answered, the reply layout
// as the program takes it apart, and faults on HART replies.

#include "hartshape.h"
#include "inprocessfrontend.h"
#include "pdu.h"
#include "simtestsupport.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <optional>

using namespace vz::sim;
using namespace vz::sim::test;

namespace {

// XOR of all bytes: the check byte of a frame body that starts at its delimiter.
quint8 xorOf(QByteArrayView body)
{
    quint8 x = 0;
    for (char c : body)
        x ^= static_cast<quint8>(c);
    return x;
}

QByteArray withCheck(QByteArray body)
{
    body.append(static_cast<char>(xorOf(body)));
    return body;
}

QByteArray preamble(int n = 5)
{
    return QByteArray(n, '\xFF');
}

// A register request as the program frames it: 131 read (word = count) or 134 write (word = value).
QByteArray hartRequest(quint8 address, quint8 command, quint16 reg, quint16 word, int preambleBytes = 5)
{
    QByteArray body = bytes("02");
    body.append(static_cast<char>(address));
    body.append(static_cast<char>(command));
    body.append('\x04');
    appendWord(body, reg);
    appendWord(body, word);
    return preamble(preambleBytes) + withCheck(body);
}

// A refusal: response code `rc`, no data.
QByteArray hartRefusal(quint8 address, quint8 command, quint8 rc)
{
    QByteArray body = bytes("06");
    body.append(static_cast<char>(address));
    body.append(static_cast<char>(command));
    body.append('\x02');
    body.append(static_cast<char>(rc));
    body.append('\0');
    return preamble() + withCheck(body);
}

// What the program makes of a HART reply to `request` while `deviceId` is the current
// device: it finds the device's delimiter 6, takes the check byte where the request's
// command and count put it, requires a matching check byte, two zero status bytes and
// its own address, and shifts the bytes so that a read carries register k at 3 + 2k
// and a write its echoed register and value at 2..5, as in a Modbus reply. nullopt
// where the exchange fails.
std::optional<QByteArray> asTheProgramTakesIt(const QByteArray &request, const QByteArray &reply, quint8 deviceId)
{
    const qsizetype d = reply.indexOf('\x06');
    if (d < 0)
        return std::nullopt;
    const bool write = static_cast<quint8>(request[7]) == 134;
    const qsizetype c = write ? d + 10 : d + 6 + 2 * wordAt(request, 11);
    if (c >= reply.size())
        return std::nullopt; // too short for the check byte: the exchange fails
    if (static_cast<quint8>(reply[c]) != xorOf(QByteArrayView(reply).sliced(d, c - d)))
        return std::nullopt;
    const QByteArray frame = reply.mid(d, c - d + 1);
    if (frame[4] != 0 || frame[5] != 0 || static_cast<quint8>(frame[1]) != deviceId)
        return std::nullopt;
    const int shift = static_cast<quint8>(frame[2]) == 134 ? 4 : 3;
    return frame.mid(shift) + QByteArray(shift, '\0');
}

class HartLine : public ::testing::Test
{
protected:
    HartLine()
    {
        RegisterImage image;
        image.setValue(1, 42);
        image.setValue(2, 0x0102);
        image.setValue(3, 0xBEEF);
        image.addInvalidRange(8192, 65535);
        unit = sim.bus().addUnit(1, image);
    }

    // Sends `request`; waits for `expect` bytes, then `settleMs` more to see any extra.
    QByteArray transact(const QByteArray &request, qsizetype expect, int settleMs = 30)
    {
        line.takeReceived();
        line.send(request);
        if (expect > 0)
            waitUntil([&] { return line.bytesAvailable() >= expect; }, 3000);
        spin(settleMs);
        return line.takeReceived();
    }

    void addFault(const char *text)
    {
        QString error;
        const auto fault = Fault::parse(QString::fromLatin1(text), &error);
        ASSERT_TRUE(fault) << error.toStdString();
        sim.faults().add(*fault);
    }

    Simulator sim;
    SimUnit *unit = nullptr;
    InProcessFrontEnd line{sim, SerialProtocol::Hart};
};

} // namespace

TEST_F(HartLine, AnswersTheProgramsReadWithTheExactReply)
{
    const QByteArray request = bytes("FF FF FF FF FF 02 01 83 04 00 01 00 01 84");
    ASSERT_EQ(request, hartRequest(1, 131, 1, 1)) << "the test's framing agrees with the program's";
    const QByteArray reply = transact(request, 14);
    EXPECT_EQ(hex(reply), QStringLiteral("FF FF FF FF FF 06 01 83 04 00 00 00 2A AA"));

    const auto taken = asTheProgramTakesIt(request, reply, 1);
    ASSERT_TRUE(taken);
    EXPECT_EQ(hex(taken->first(5)), QStringLiteral("04 00 00 00 2A")) << "value at indices 3 and 4";

    ASSERT_EQ(sim.log().requests().size(), 1);
    EXPECT_EQ(sim.log().requests().first().frontEnd, QStringLiteral("inproc-hart"));
    EXPECT_EQ(sim.log().requests().first().pdu, readRequestPdu(1, 1)) << "served as a register read";
}

TEST_F(HartLine, ReadsOfSeveralRegistersAndWritesLandWhereTheProgramLooks)
{
    const QByteArray read = hartRequest(1, 131, 1, 3);
    const auto values = asTheProgramTakesIt(read, transact(read, 18), 1);
    ASSERT_TRUE(values);
    EXPECT_EQ(wordAt(*values, 3), 42);
    EXPECT_EQ(wordAt(*values, 5), 0x0102);
    EXPECT_EQ(wordAt(*values, 7), 0xBEEF);

    const QByteArray write = bytes("FF FF FF FF FF 02 01 86 04 00 14 04 D2 43");
    ASSERT_EQ(write, hartRequest(1, 134, 20, 1234));
    const QByteArray reply = transact(write, 16);
    EXPECT_EQ(hex(reply), QStringLiteral("FF FF FF FF FF 06 01 86 06 00 00 00 14 04 D2 45"));
    const auto echo = asTheProgramTakesIt(write, reply, 1);
    ASSERT_TRUE(echo);
    EXPECT_EQ(hex(echo->first(6)), QStringLiteral("00 00 00 14 04 D2")) << "status, register, value";
    EXPECT_EQ(unit->image().value(20), 1234);
}

TEST_F(HartLine, AcceptsOnlyIntactShortFramesForItsAddress)
{
    const QByteArray good = hartRequest(1, 131, 1, 1);
    const QByteArray answer = bytes("FF FF FF FF FF 06 01 83 04 00 00 00 2A AA");
    QByteArray badCheck = good;
    badCheck[badCheck.size() - 1] = static_cast<char>(badCheck.back() ^ 0x01);
    QByteArray badData = good;
    badData[10] = static_cast<char>(badData[10] ^ 0x40); // register 0x0041, check byte unchanged

    struct Case {
        const char *name;
        QByteArray request;
        QByteArray reply; // empty: no reply
    } const cases[] = {
        {"the program's read", good, answer},
        {"two preamble bytes are enough", hartRequest(1, 131, 1, 1, 2), answer},
        {"twenty preamble bytes", hartRequest(1, 131, 1, 1, 20), answer},
        {"noise before the frame", bytes("00 13 37") + good, answer},
        {"one preamble byte", hartRequest(1, 131, 1, 1, 1), {}},
        {"no preamble", hartRequest(1, 131, 1, 1, 0), {}},
        {"another address", hartRequest(2, 131, 1, 1), {}},
        {"address 0", hartRequest(0, 131, 1, 1), {}},
        {"wrong check byte", badCheck, {}},
        {"data changed under the check byte", badData, {}},
        {"long-frame delimiter", preamble() + withCheck(bytes("82 01 83 04 00 01 00 01")), {}},
        {"a device's delimiter", preamble() + withCheck(bytes("06 01 83 04 00 01 00 01")), {}},
        {"an RTU frame", rtu("01 03 00 01 00 01"), {}},
        {"unknown command", preamble() + withCheck(bytes("02 01 00 00")), hartRefusal(1, 0, hart::CommandNotImplemented)},
        {"read with two data bytes", preamble() + withCheck(bytes("02 01 83 02 00 01")), hartRefusal(1, 131, hart::TooFewDataBytes)},
        {"read of a register the unit lacks", hartRequest(1, 131, 9000, 1), hartRefusal(1, 131, hart::InvalidSelection)},
        {"read of 0 registers", hartRequest(1, 131, 1, 0), hartRefusal(1, 131, hart::ParameterTooLarge)},
        {"write to a register the unit lacks", hartRequest(1, 134, 9000, 1), hartRefusal(1, 134, hart::InvalidSelection)},
    };
    for (const auto &c : cases) {
        const QByteArray got = transact(c.request, c.reply.size(), c.reply.isEmpty() ? 80 : 30);
        EXPECT_EQ(hex(got), hex(c.reply)) << c.name;
    }
    EXPECT_EQ(unit->image().value(0), 0) << "nothing was written by a refused frame";
}

TEST_F(HartLine, FaultsShapeHartRepliesAsTheProgramWouldSeeThem)
{
    const QByteArray request = hartRequest(1, 131, 1, 1);
    const QByteArray reply = bytes("FF FF FF FF FF 06 01 83 04 00 00 00 2A AA");
    QByteArray badCheck = reply;
    badCheck[badCheck.size() - 1] = static_cast<char>(~static_cast<quint8>(badCheck.back()));

    struct Case {
        const char *fault;
        QByteArray reply;
        bool accepted; // by the program's check
    } const cases[] = {
        {"silence@1", {}, false},
        {"badcrc@1", badCheck, false},
        {"short@1", reply.chopped(1), false},
        {"long:2@1", reply + bytes("00 00"), true}, // bytes past the check byte are ignored
        {"exception:2@1", hartRefusal(1, 131, hart::InvalidSelection), false},
        {"silence@1,unit=2", reply, true},
    };
    for (const auto &c : cases) {
        sim.faults().clear();
        addFault(c.fault);
        const QByteArray got = transact(request, c.reply.size(), c.reply.isEmpty() ? 80 : 30);
        EXPECT_EQ(hex(got), hex(c.reply)) << c.fault;
        EXPECT_EQ(asTheProgramTakesIt(request, got, 1).has_value(), c.accepted) << c.fault;
    }

    sim.faults().clear();
    addFault("delay:120@1");
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(transact(request, reply.size(), 0), reply);
    EXPECT_GE(clock.elapsed(), 114) << "a delayed HART reply (timers may fire 5 % early)";
}

TEST(HartFrames, CheckByteStartsAtTheFirstDelimiter)
{
    EXPECT_EQ(hartCheckByte(bytes("FF FF 02 01 83 04 00 01 00 01")), 0x84);
    EXPECT_EQ(hartCheckByte(bytes("FF FF 06 01")), 0x07);
    EXPECT_EQ(hartCheckByte(bytes("11 22")), 0x33) << "without a delimiter, from the start";
}
