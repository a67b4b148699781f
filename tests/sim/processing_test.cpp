// CRC-16/MODBUS, request processing by a unit, and the behaviour hooks.

#include "crc16.h"
#include "pdu.h"
#include "simbus.h"
#include "simtestsupport.h"

#include <gtest/gtest.h>

using namespace vz::sim;
using vz::sim::test::bytes;

// An empty input returns the start value 0xFFFF unchanged, so the first row fails at once if a
// final inversion is added. The crc column is the number itself, not the order in which its two
// bytes are sent.
TEST(Crc16Modbus, KnownVectors)
{
    struct Case {
        const char *data;
        quint16 crc;
    } const cases[] = {
        {"", 0xFFFF},
        {"31 32 33 34 35 36 37 38 39", 0x4B37},    // "123456789": the catalogued check value
        {"01 03 00 00 00 01", 0x0A84},             // goes on the wire as 84 0A
        {"01 03 00 01 00 06", 0x0894},             // as sent by mbpoll
        {"01 06 00 14 03 09", 0x3809},             // as sent by mbpoll
        {"11 03 00 6B 00 03", 0x8776},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the printed data tells which row
    // failed.
    for (const auto &c : cases)
        EXPECT_EQ(crc16Modbus(bytes(c.data)), c.crc) << c.data;
}

TEST(Crc16Modbus, AppendsLowByteFirstAndDetectsAnyFlippedBit)
{
    QByteArray frame = bytes("01 03 00 00 00 01");
    appendCrc(frame);
    EXPECT_EQ(frame, bytes("01 03 00 00 00 01 84 0A"));
    EXPECT_TRUE(crcMatches(frame));
    // Visits each of the 64 bits of the 8-byte frame, the two CRC bytes included. For i = 50 the
    // byte is 50 / 8 = 6 and the bit is 50 % 8 = 2, so the low CRC byte 84 becomes 80.
    for (int i = 0; i < frame.size() * 8; ++i) {
        // A fresh copy on each pass keeps the damage to exactly one bit; flipping bits in the
        // frame itself would pile the errors up.
        QByteArray damaged = frame;
        damaged[i / 8] = static_cast<char>(damaged[i / 8] ^ (1 << (i % 8)));
        EXPECT_FALSE(crcMatches(damaged)) << "bit " << i;
    }
    // A CRC with no message in front of it must not pass: the CRC of nothing is 0xFFFF, not
    // 0x0A84.
    EXPECT_FALSE(crcMatches(bytes("84 0A")));
}

namespace {

// The values are chosen for the tables below: 10231 is 27 F7 on the wire, register 3 stays unset
// between used ones, 0xFFFF is the last address there is, and 100 to 199 (0x64 to 0xC7) do not
// exist. Changing a value here changes the expected replies of several tests.
RegisterImage smallImage()
{
    RegisterImage image;
    image.setValue(1, 10231);
    image.setValue(2, 0x0102);
    image.setValue(5, 20);
    image.setValue(0xFFFF, 0xBEEF);
    image.addInvalidRange(100, 199);
    return image;
}

} // namespace

TEST(UnitProcessing, RepliesByFunctionAddressAndCount)
{
    // Requests and replies are bare PDUs, without unit address or CRC. An exception is the
    // function code with its top bit set, then 01 for the function, 02 for the address or 03 for
    // the value: 03 gives 83, and 10 gives 90. A3 has that bit already, so its exception starts
    // with A3 too. The ranges are checked to their ends: 00 63 with count 2 covers 99 and 100, and
    // 100 is invalid, while 00 62 stops at 99.
    struct Case {
        const char *name;
        quint8 unit;
        const char *request;
        const char *reply; // nullptr: silence
    } const cases[] = {
        {"read one", 1, "03 00 01 00 01", "03 02 27 F7"},
        {"read set and unset registers", 1, "03 00 01 00 03", "03 06 27 F7 01 02 00 00"},
        {"read the last register", 1, "03 FF FF 00 01", "03 02 BE EF"},
        {"read count 0", 1, "03 00 01 00 00", "83 03"},
        {"read count 126", 1, "03 00 01 00 7E", "83 03"},
        {"read running past 65535", 1, "03 FF FF 00 02", "83 02"},
        {"read ending in an invalid range", 1, "03 00 63 00 02", "83 02"},
        {"read ending just before it", 1, "03 00 62 00 02", "03 04 00 00 00 00"},
        {"read starting past an invalid range", 1, "03 00 C8 00 01", "03 02 00 00"},
        {"read with a wrong length", 1, "03 00 01 00", "83 03"},
        {"write", 1, "06 00 14 04 D2", "06 00 14 04 D2"},
        {"write to an invalid address", 1, "06 00 C7 00 01", "86 02"},
        {"write with a wrong length", 1, "06 00 14 04", "86 03"},
        {"input registers are not served", 1, "04 00 01 00 01", "84 01"},
        {"write multiple is not served", 1, "10 00 01 00 01 02 00 05", "90 01"},
        {"link-modem read without a behaviour", 1, "A3 00 01 00 01", "A3 01"},
        {"broadcast", 0, "06 00 14 00 01", nullptr},
        {"unit not on the bus", 9, "03 00 01 00 01", nullptr},
    };
    // One bus serves all rows, so what a row writes is still there for the next. The accepted
    // write leaves 1234 in register 20; a later row reading that register must expect it.
    SimBus bus;
    bus.addUnit(1, smallImage());
    for (const auto &c : cases) {
        const Reply reply = bus.process(c.unit, bytes(c.request));
        if (!c.reply) {
            EXPECT_TRUE(reply.isSilent()) << c.name;
            continue;
        }
        // ASSERT leaves the whole test here, so the rows after an unexpected silence are not run;
        // without a reply there is no PDU to compare.
        ASSERT_FALSE(reply.isSilent()) << c.name;
        EXPECT_EQ(hex(reply.pdu()), hex(bytes(c.reply))) << c.name;
    }
}

TEST(UnitProcessing, ReadOf125RegistersIsTheLargestAnswered)
{
    SimBus bus;
    bus.addUnit(1, smallImage());
    // Registers 200 to 324 start just past the invalid range, so only the count is put to the
    // test.
    const QByteArray pdu = bus.process(1, readRequestPdu(200, 125)).pdu();
    ASSERT_EQ(pdu.size(), 2 + 250);
    // The cast is needed where char is signed: there the byte 0xFA would compare as -6 instead of
    // 250.
    EXPECT_EQ(static_cast<quint8>(pdu[1]), 250);
}

TEST(UnitProcessing, WritesAreStoredOnlyWhenAnswered)
{
    SimBus bus;
    // The returned pointer gives a look into the stored image without sending a request, so
    // storing and answering can be checked apart.
    SimUnit *unit = bus.addUnit(1, smallImage());
    bus.process(1, writeRequestPdu(20, 1234));
    EXPECT_EQ(unit->image().value(20), 1234);
    EXPECT_EQ(bus.process(1, readRequestPdu(20, 1)).pdu(), bytes("03 02 04 D2"));

    bus.process(0, writeRequestPdu(21, 7)); // broadcast is not acted on
    // An unset register also reads 0, so isSet tells "never written" more surely than the value
    // would.
    EXPECT_FALSE(unit->image().isSet(21));
    // Address 0 is the broadcast address and cannot belong to a unit; adding one there yields
    // nullptr.
    EXPECT_EQ(bus.addUnit(0, smallImage()), nullptr);
}

namespace {

// Exercises every hook the way later behaviours will: a live register, a guarded
// register, a register whose writes are consumed, and a vendor function.
class ProbeBehaviour : public Behaviour
{
public:
    QString name() const override { return QStringLiteral("probe"); }
    int reads = 0;

    // Sees the whole request before the register hooks do. A returned Reply settles the request,
    // while nullopt hands it on to the normal processing: function 0x43 falls through here and
    // ends as the exception C3 01.
    std::optional<Reply> onPdu(SimUnit &, const QByteArray &pdu) override
    {
        if (functionOf(pdu) == 0x41)
            return Reply::pdu(bytes("41 00 2A"));
        // Silence is an answer of its own and differs from nullopt, which would let the request go
        // on and be refused as an unknown function.
        if (functionOf(pdu) == 0x42)
            return Reply::silence();
        return std::nullopt;
    }
    Verdict onRead(SimUnit &, quint16 first, QVector<quint16> &values) override
    {
        // Register 7 counts up only when the read covers it, and its place depends on the first
        // address. A read of 6 and 7 has first = 6 and size 2, so values[1] is replaced and
        // values[0] stays as the image gave it.
        if (first <= 7 && 7 < first + values.size())
            values[7 - first] = static_cast<quint16>(++reads);
        return Verdict::proceed();
    }
    Verdict onWrite(SimUnit &, quint16 address, quint16 &value) override
    {
        if (address == 30 && value == 999)
            return Verdict::exception(exc::IllegalValue);
        // done() ends the write as successful: the master gets its echo, but the image is left
        // alone.
        if (address == 31)
            return Verdict::done();
        // The value comes by reference, so the change reaches the image while the echo still
        // repeats the request: 5 is echoed and 10 is stored. The product is an int, and the cast
        // cuts it to 16 bits again.
        if (address == 32)
            value = static_cast<quint16>(value * 2);
        return Verdict::proceed();
    }
};

// Refuses with DeviceFailure (04), a code ProbeBehaviour does not use, so the exception in a reply
// shows which of the two behaviours decided.
class RefuseAll : public Behaviour
{
public:
    QString name() const override { return QStringLiteral("refuse"); }
    Verdict onRead(SimUnit &, quint16, QVector<quint16> &) override { return Verdict::exception(exc::DeviceFailure); }
    Verdict onWrite(SimUnit &, quint16, quint16 &) override { return Verdict::exception(exc::DeviceFailure); }
};

} // namespace

TEST(Behaviours, InterceptReadsWritesAndWholeRequests)
{
    SimBus bus;
    SimUnit *unit = bus.addUnit(1, smallImage());
    auto &probe = unit->addBehaviour<ProbeBehaviour>();

    // Register 6 is unset and reads 0, and register 7 shows the first count. The next read must
    // show 2, so these two lines depend on their order.
    EXPECT_EQ(bus.process(1, readRequestPdu(6, 2)).pdu(), bytes("03 04 00 00 00 01"));
    EXPECT_EQ(bus.process(1, readRequestPdu(7, 1)).pdu(), bytes("03 02 00 02"));
    EXPECT_EQ(probe.reads, 2);
    EXPECT_EQ(bus.process(1, readRequestPdu(1, 1)).pdu(), bytes("03 02 27 F7")) << "other registers untouched";

    EXPECT_EQ(bus.process(1, writeRequestPdu(30, 999)).pdu(), bytes("86 03"));
    EXPECT_FALSE(unit->image().isSet(30)) << "a refused write is not stored";
    EXPECT_EQ(bus.process(1, writeRequestPdu(31, 5)).pdu(), writeRequestPdu(31, 5));
    EXPECT_FALSE(unit->image().isSet(31)) << "a consumed write is echoed but not stored";
    EXPECT_EQ(bus.process(1, writeRequestPdu(32, 5)).pdu(), writeRequestPdu(32, 5)) << "the echo is the request";
    EXPECT_EQ(unit->image().value(32), 10);

    EXPECT_EQ(bus.process(1, bytes("41")).pdu(), bytes("41 00 2A"));
    EXPECT_TRUE(bus.process(1, bytes("42")).isSilent());
    EXPECT_EQ(bus.process(1, bytes("43")).pdu(), bytes("C3 01"));

    // Behaviours are asked in order: a later one never sees what an earlier one refused.
    unit->addBehaviour<RefuseAll>();
    // The probe refuses 999 with 03 before RefuseAll is asked. Register 33 means nothing to the
    // probe, so that write goes on to RefuseAll and comes back with 04.
    EXPECT_EQ(bus.process(1, writeRequestPdu(30, 999)).pdu(), bytes("86 03"));
    EXPECT_EQ(bus.process(1, writeRequestPdu(33, 1)).pdu(), bytes("86 04"));
    EXPECT_EQ(bus.process(1, readRequestPdu(1, 1)).pdu(), bytes("83 04"));
}

TEST(UnitProcessing, AWriteOfRegister4MovesTheUnitAfterItsAnswer)
{
    struct Case {
        const char *name;
        quint16 reg3;
        quint16 reg4;
        quint16 reg4After; // what register 4 reads at the new address
    };
    const Case cases[] = {
        {"new map", 400, 1, 5},    // register 4 holds the address written
        {"old map", 0, 330, 330},  // register 4 reads the version, which stays
    };
    for (const Case &c : cases) {
        SimBus bus;
        // Moving is off until asked for, as the second half of this test shows.
        bus.setAddressWritesMove(true);
        RegisterImage image;
        image.setValue(3, c.reg3);
        image.setValue(4, c.reg4);
        image.setValue(5, 0);
        bus.addUnit(1, image);
        // The answer still comes through address 1; only afterwards is the unit found at 5 and
        // address 1 silent.
        EXPECT_EQ(bus.process(1, writeRequestPdu(4, 5)).pdu(), bytes("06 00 04 00 05")) << c.name;
        EXPECT_TRUE(bus.process(1, readRequestPdu(3, 1)).isSilent()) << c.name;
        EXPECT_EQ(bus.addresses(), QList<quint8>{5}) << c.name;
        // ASSERT because the next lines use the pointer.
        ASSERT_TRUE(bus.unit(5)) << c.name;
        EXPECT_EQ(bus.unit(5)->address(), 5) << c.name;
        const QByteArray reg4 = bus.process(5, readRequestPdu(4, 1)).pdu();
        // Builds the register high byte first, as Modbus sends it: 330 is 0x014A, giving 03 02 01
        // 4A.
        const QByteArray expected = bytes("03 02") + QByteArray(1, char(c.reg4After >> 8)) + QByteArray(1, char(c.reg4After & 0xFF));
        EXPECT_EQ(reg4, expected) << c.name;
    }
    // An address outside 1 to 255 moves nothing, and nothing moves while the bus is not set to.
    SimBus bus;
    RegisterImage image;
    image.setValue(3, 400);
    image.setValue(4, 1);
    bus.addUnit(1, image);
    bus.process(1, writeRequestPdu(4, 5));
    EXPECT_EQ(bus.addresses(), QList<quint8>{1});
    bus.setAddressWritesMove(true);
    bus.process(1, writeRequestPdu(4, 0));
    // 300 does not fit in an 8-bit address; cut to its low byte it would wrongly move the unit to
    // 44.
    bus.process(1, writeRequestPdu(4, 300));
    EXPECT_EQ(bus.addresses(), QList<quint8>{1});
}

// A transmitter keeps one 4 mA point and one 20 mA point: a Low Level or Hi Level written is
// what its live block then shows (model 0's image holds 6000 and 500 in both places).
TEST(UnitProcessing, TheLiveBlockShowsTheLevelsWritten)
{
    QString error;
    auto image = RegisterImage::loadModel(RegisterImage::defaultImageDir(), 0, &error);
    ASSERT_TRUE(image) << error.toStdString();
    SimBus bus;
    bus.addUnit(1, *image);
    bus.process(1, writeRequestPdu(12, 5800));
    bus.process(1, writeRequestPdu(13, 700));
    // One read takes both points: 5800 is 16 A8 in register 123 and 700 is 02 BC in 124, though
    // the writes went to 12 and 13.
    EXPECT_EQ(bus.process(1, readRequestPdu(123, 2)).pdu(), bytes("03 04 16 A8 02 BC"));
}
