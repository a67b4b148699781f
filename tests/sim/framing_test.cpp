// Cutting byte streams into frames: RTU with resync and the silence gap, and MBAP.

#include "frameshape.h"
#include "pdu.h"
#include "simtestsupport.h"
#include "streamframer.h"

#include <gtest/gtest.h>

using namespace vz::sim;
using vz::sim::test::bytes;
using vz::sim::test::rtu;

namespace {

// Checks how a byte stream is cut into requests, and which bytes are thrown away on the way. The
// table-driven test passes chunks through feedAll, which runs them through a fresh StreamFramer
// and gathers frames and discarded runs as hex, so a failure prints readable bytes. The other RTU
// tests drive a framer directly, to see what is still pending between calls or to change the
// shapes while it is in use. MBAP is tested on the shape alone, in the order measure, intact,
// decode, encode.
struct Fed {
    QStringList frames;    // hex of each request frame, in order
    QStringList discarded; // hex of each discarded run
};

// Feeds the chunks in order; an empty chunk stands for a silence gap.
Fed feedAll(const QList<QByteArray> &chunks)
{
    // The framer is given the address of this list, so the list is declared first and therefore
    // destroyed after it.
    ShapeList shapes{std::make_shared<RtuShape>()};
    StreamFramer framer(&shapes);
    Fed fed;
    for (const QByteArray &chunk : chunks) {
        const auto out = chunk.isEmpty() ? framer.flush() : framer.feed(chunk);
        for (const Request &r : out.requests)
            fed.frames << hex(r.frame);
        for (const QByteArray &d : out.discarded)
            fed.discarded << hex(d);
    }
    return fed;
}

} // namespace

TEST(RtuFraming, CutsResyncsAndUsesTheGap)
{
    // The expected cuts follow from these sizes with two CRC bytes each: read and write are 8
    // bytes, vendor is 5, and writeMultiple is 13, since its byte count of 4 gives 7 + 4 + 2.
    const QByteArray read = rtu("01 03 00 01 00 06");
    const QByteArray write = rtu("01 06 00 14 04 D2");
    const QByteArray writeMultiple = rtu("01 10 00 01 00 02 04 00 0A 00 0B");
    const QByteArray vendor = rtu("01 41 00");
    const QByteArray gap;
    QByteArray badCrc = read;
    // Index 7 is the last CRC byte of the 8-byte read. One flipped bit spoils the check and leaves
    // the unit, function and length as they were.
    badCrc[7] = static_cast<char>(badCrc[7] ^ 0x01);

    struct Case {
        const char *name;
        QList<QByteArray> chunks;
        QStringList frames;
        QStringList discarded;
    } const cases[] = {
        {"one frame", {read}, {hex(read)}, {}},
        {"a frame byte by byte",
         {read.mid(0, 1), read.mid(1, 1), read.mid(2, 3), read.mid(5)}, {hex(read)}, {}},
        {"two frames in one chunk", {read + write}, {hex(read), hex(write)}, {}},
        {"noise before a frame", {bytes("FF 00 FF") + read}, {hex(read)}, {QStringLiteral("FF 00 FF")}},
        {"noise that starts like a read", {bytes("01 03 12") + read}, {hex(read)}, {QStringLiteral("01 03 12")}},
        {"noise, then the frame in parts",
         {bytes("01 03 12") + read.left(4), read.mid(4)}, {hex(read)}, {QStringLiteral("01 03 12")}},
        {"a bad CRC followed by a good frame", {badCrc + write}, {hex(write)}, {hex(badCrc)}},
        {"a bad CRC alone waits for the gap", {badCrc, gap}, {}, {hex(badCrc)}},
        {"an incomplete frame is dropped at the gap", {read.left(5), gap, write},
         {hex(write)}, {hex(read.left(5))}},
        {"byte-count frame", {writeMultiple}, {hex(writeMultiple)}, {}},
        {"unknown function ends at the gap", {vendor, gap}, {hex(vendor)}, {}},
        {"unknown function before a known frame", {vendor + read}, {hex(vendor), hex(read)}, {}},
        {"unknown function with a bad CRC", {bytes("01 41 00 00 00"), gap}, {}, {QStringLiteral("01 41 00 00 00")}},
    };
    // Both lists are compared in full, so an extra frame or a discarded run split in two fails the
    // case. "01 03 12" ahead of a read must come out as one run of three bytes, with the read
    // behind it intact.
    for (const auto &c : cases) {
        const Fed fed = feedAll(c.chunks);
        EXPECT_EQ(fed.frames, c.frames) << c.name;
        EXPECT_EQ(fed.discarded, c.discarded) << c.name;
    }
}

TEST(RtuFraming, UnknownFunctionWaitsForTheGapOnly)
{
    ShapeList shapes{std::make_shared<RtuShape>()};
    StreamFramer framer(&shapes);
    // The CRC is already right here, but function 0x41 has no known length, so more bytes could
    // still belong to the frame. Only flush() settles that it has ended.
    EXPECT_TRUE(framer.feed(rtu("01 41 00")).requests.isEmpty());
    EXPECT_TRUE(framer.hasPending());
    const auto out = framer.flush();
    ASSERT_EQ(out.requests.size(), 1);
    EXPECT_EQ(out.requests[0].unit, 1);
    EXPECT_EQ(out.requests[0].pdu, bytes("41 00"));
    EXPECT_FALSE(framer.hasPending());
}

TEST(RtuFraming, RegisteredLengthsAndAddedShapesTakePart)
{
    auto rtuShape = std::make_shared<RtuShape>();
    ShapeList shapes{rtuShape};
    StreamFramer framer(&shapes);

    // The length counts the whole frame: unit, function, one data byte and two CRC bytes make 5.
    // It is set after the framer was built, so the framer must pick up changes to a shape it
    // already uses.
    rtuShape->setRequestLength(0x41, 5);
    EXPECT_EQ(framer.feed(rtu("01 41 00")).requests.size(), 1) << "no gap needed once the length is known";

    // A frame kind of its own: fixed 4-byte records starting with 0xAA, no check code.
    class Record : public FrameShape
    {
    public:
        QString name() const override { return QStringLiteral("record"); }
        Measure measure(QByteArrayView b) const override
        {
            if (b.isEmpty() || static_cast<quint8>(b[0]) != 0xAA)
                return {Fit::NotMine};
            return b.size() >= 4 ? Measure{Fit::Complete, 4} : Measure{Fit::NeedMore};
        }
        bool intact(QByteArrayView) const override { return true; }
        bool decode(QByteArrayView f, Request &r) const override
        {
            r.shape = this;
            r.frame = f.toByteArray();
            r.unit = static_cast<quint8>(f[1]);
            r.pdu = f.sliced(2).toByteArray();
            return true;
        }
        QByteArray encode(const Request &, const QByteArray &pdu) const override { return pdu; }
    };
    // Appended while the framer exists, which works only if the framer reads the list anew on a
    // later feed. The next chunk holds a record and an RTU frame back to back, so both shapes must
    // take their part of one buffer.
    shapes.append(std::make_shared<Record>());
    const auto out = framer.feed(bytes("AA 07 01 02") + rtu("01 03 00 01 00 06"));
    ASSERT_EQ(out.requests.size(), 2);
    EXPECT_EQ(out.requests[0].shape->name(), QStringLiteral("record"));
    EXPECT_EQ(out.requests[0].unit, 7);
    EXPECT_EQ(out.requests[1].shape->name(), QStringLiteral("rtu"));
}

TEST(RtuFraming, RunawayNoiseIsBounded)
{
    ShapeList shapes{std::make_shared<RtuShape>()};
    StreamFramer framer(&shapes);
    qsizetype dropped = 0;
    for (int i = 0; i < 3; ++i) {
        for (const QByteArray &d : framer.feed(QByteArray(3000, '\x41')).discarded)
            dropped += d.size();
    }
    // 9000 bytes go in with no flush between them. Exactly MaxBuffer bytes may stay held, and the
    // rest must be reported as discarded rather than vanish.
    EXPECT_EQ(dropped, 9000 - StreamFramer::MaxBuffer);
}

TEST(MbapFraming, DecodesRequestsAndEchoesTheTransaction)
{
    MbapShape shape;
    const QByteArray request = bytes("12 34 00 00 00 06 07 03 00 01 00 02");
    EXPECT_EQ(shape.measure(request.left(5)).fit, FrameShape::Fit::NeedMore);
    EXPECT_EQ(shape.measure(request.left(11)).fit, FrameShape::Fit::NeedMore);
    // The length field says 6, for the unit and five PDU bytes, and the six bytes before the unit
    // bring the frame to 12. The 13th byte belongs to whatever follows and must not be counted.
    const auto m = shape.measure(request + bytes("00"));
    ASSERT_EQ(m.fit, FrameShape::Fit::Complete);
    EXPECT_EQ(m.length, 12);

    Request r;
    ASSERT_TRUE(shape.intact(request));
    ASSERT_TRUE(shape.decode(request, r));
    EXPECT_EQ(r.unit, 7);
    EXPECT_EQ(r.pdu, bytes("03 00 01 00 02"));
    // The reply PDU has 6 bytes, so the length field becomes 7 with the unit, while 12 34 and unit
    // 7 come from the decoded request.
    EXPECT_EQ(hex(shape.encode(r, bytes("03 04 00 0A 00 14"))), QStringLiteral("12 34 00 00 00 07 07 03 04 00 0A 00 14"));

    EXPECT_FALSE(shape.intact(bytes("12 34 00 01 00 06 07 03 00 01 00 02"))) << "protocol id must be 0";
    EXPECT_EQ(shape.measure(bytes("12 34 00 00 00 01 07")).fit, FrameShape::Fit::NotMine) << "length below 2";
    EXPECT_EQ(shape.measure(bytes("12 34 00 00 01 00 07")).fit, FrameShape::Fit::NotMine) << "length above 254";
}
