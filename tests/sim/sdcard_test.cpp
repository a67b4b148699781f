// The probe logger's SD card: the card image text, the 517-byte block replies by function 0x33,
// the last block in registers 26/27 by 0xA3 (also in front of the link modem), faults on a
// block, and the sink that logs probe frames sent to the line.

#include "TestPaths.h"
#include "crc16.h"
#include "inprocessfrontend.h"
#include "linkmodem.h"
#include "pdu.h"
#include "sdcard.h"
#include "simtestsupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace vz::sim;
using namespace vz::sim::test;

namespace {

// The unit's own image is empty: what it answers comes from the two behaviours. The SD card is
// added before the link modem, and behaviours are asked in that order, so the card can take
// registers 26 and 27 while the modem gets the rest. Swapping the two would change who answers.
class SdCardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        auto parsed = SdCard::parse(QStringLiteral("# a card\n"
                                                   "7/3/16 9:5:0, 1, 0, 1 2 3 4 5 6 7, seven values\n"
                                                   "7/3/16 9:5:20, 2, 1, F 258 2 3 4 5 6\n"
                                                   "erased\n"
                                                   "7/13/16 24:60:61, 1, 2, 1 2 3 4 5 6 7  # out of range\n"),
                                    &error);
        ASSERT_TRUE(parsed) << error.toStdString();
        card = *parsed;
        const auto modemImage = RegisterImage::loadModel(RegisterImage::defaultImageDir(), 5, &error);
        ASSERT_TRUE(modemImage) << error.toStdString();
        unit = sim.bus().addUnit(1, RegisterImage());
        sd = &unit->addBehaviour<SdCardBehaviour>(card);
        unit->addBehaviour<LinkModemBehaviour>(*modemImage);
        ProbeFrameShape::addTo(sim);
    }

    QByteArray transact(const QByteArray &request, qsizetype expect) { return transactOn(line, request, expect); }
    static QByteArray blockRequest(quint32 n)
    {
        QByteArray f;
        f.append('\x01').append('\x33');
        // The block number is 32 bits wide, high word first: 70000 goes out as 00 01 11 70.
        appendWord(f, quint16(n >> 16));
        appendWord(f, quint16(n));
        appendCrc(f);
        return f;
    }

    Simulator sim;
    SdCard card;
    SimUnit *unit = nullptr;
    SdCardBehaviour *sd = nullptr;
    InProcessFrontEnd line{sim};
};

} // namespace

TEST_F(SdCardTest, ImageTextGivesRecordsInBothFormatsAndErasedBlocks)
{
    // The first two records share block 1, the erased line is block 2, and the record after it
    // starts block 3.
    ASSERT_EQ(card.blockCount(), 3);
    const QByteArray b1 = card.block(1);
    ASSERT_EQ(b1.size(), 512);
    // A record takes 22 bytes: day, year, hour, month, second, minute and two more single-byte
    // fields, then seven words with the high byte first.
    EXPECT_EQ(hex(b1.left(22)), "03 10 09 07 00 05 01 00 00 01 00 02 00 03 00 04 00 05 00 06 00 07");
    // In the F form, 5D 00 stands where the first value would be and six values follow, so the
    // length stays 22. The first of them, 258, is 01 02.
    EXPECT_EQ(hex(b1.mid(22, 22)), "03 10 09 07 14 05 02 01 5D 00 01 02 00 02 00 03 00 04 00 05 00 06");
    EXPECT_EQ(b1.mid(44), QByteArray(512 - 44, char(0xFF)));
    EXPECT_EQ(card.block(2), QByteArray(512, char(0xFF)));
    // Date and time are stored as written, without a range check: hour 24 is 18, second 61 is 3D
    // and minute 60 is 3C.
    EXPECT_EQ(hex(card.block(3).left(8)), "0D 10 18 07 3D 3C 01 02");
    // Blocks are numbered from 1; those before the first and past the last read as erased rather
    // than failing.
    EXPECT_EQ(card.block(0), QByteArray(512, char(0xFF)));
    EXPECT_EQ(card.block(4), QByteArray(512, char(0xFF)));

    QString error;
    EXPECT_FALSE(SdCard::parse(QStringLiteral("7/3/16 9:5, 1, 0, 1 2 3 4 5 6 7\n"), &error));
    EXPECT_TRUE(error.contains(QLatin1String("line 1"))) << error.toStdString();
    EXPECT_FALSE(SdCard::parse(QStringLiteral("\n7/3/16 9:5:0, 1, 0, F 1 2 3 4 5 6 7\n"), &error));
    EXPECT_TRUE(error.contains(QLatin1String("line 2"))) << error.toStdString();
}

TEST_F(SdCardTest, TheShippedSeriesLoads)
{
    QString error;
    const auto series = SdCard::load(vzTestPath(VZ_SDCARD_SERIES), &error);
    ASSERT_TRUE(series) << error.toStdString();
    EXPECT_EQ(series->blockCount(), 5);
}

TEST_F(SdCardTest, BlockReadsAnswer517BytesWithCountByteZero)
{
    // Block 70000 lies far past the end of the card and is still answered in full, as an erased
    // block.
    for (quint32 n : {1u, 3u, 70000u}) {
        const QByteArray reply = transact(blockRequest(n), 517);
        // 517 is 3 bytes of head, 512 of data and 2 of CRC. The count byte is 0 because 512 does
        // not fit in one byte, so a reader has to know the length beforehand.
        ASSERT_EQ(reply.size(), 517) << n;
        EXPECT_TRUE(crcMatches(reply));
        EXPECT_EQ(hex(reply.left(3)), "01 33 00");
        EXPECT_EQ(reply.mid(3, 512), card.block(n)) << n;
    }
    // A fault on block 3 only.
    sim.faults().add(Fault::badCrc().at(3).onFunction(0x33));
    // Block 1 is read first to show that the fault leaves other blocks alone.
    EXPECT_TRUE(crcMatches(transact(blockRequest(1), 517)));
    EXPECT_FALSE(crcMatches(transact(blockRequest(3), 517)));
}

TEST_F(SdCardTest, Registers26And27GiveTheLastBlockInFrontOfTheLinkModem)
{
    const auto read = [&](quint16 first, quint16 count) {
        QByteArray pdu = readRequestPdu(first, count);
        // The request has the layout of an ordinary register read; only the function code differs.
        pdu[0] = char(0xA3);
        QByteArray frame = QByteArray(1, '\x01') + pdu;
        appendCrc(frame);
        // The expected length is unit, function, count byte and two CRC bytes, plus two bytes for
        // each register.
        return transact(frame, 5 + 2 * count);
    };
    // Until it is set otherwise, the last block is the card's own block count, 3 here, with the
    // high word in register 26.
    EXPECT_EQ(hex(read(26, 2).left(7)), "01 A3 04 00 00 00 03");
    sd->setLastBlockWords(1, 10);
    EXPECT_EQ(hex(read(26, 2).left(7)), "01 A3 04 00 01 00 0A");
    EXPECT_EQ(hex(read(27, 1).left(5)), "01 A3 02 00 0A");
    // Other modem registers still reach the link modem.
    EXPECT_EQ(read(0, 4).size(), 13);
}

TEST_F(SdCardTest, ProbeFramesAreLoggedNeverAnsweredAndABadCrcIsDiscarded)
{
    const QByteArray good = ProbeFrameShape::frame(3, {0x0A01, 0x0A02, 0x0A03, 0x0A04, 0x0A05, 0x0A06, 0x0A07});
    QByteArray bad = good;
    bad[18] = char(bad[18] ^ 1);
    // The three frames go out in one piece, so the damaged one must be dropped without taking the
    // good frame behind it along.
    EXPECT_TRUE(transact(good + bad + good, 0).isEmpty());
    QStringList seen;
    for (const LogEntry &e : sim.log().requests())
        if (e.note == QLatin1String("probe frame"))
            seen << hex(e.frame);
    // Exactly two entries: the damaged frame must not appear as a probe frame, and neither good
    // one may be missing.
    EXPECT_EQ(seen, QStringList({hex(good), hex(good)}));
    EXPECT_FALSE(sim.log().ofKind(LogEntry::Kind::Discarded).isEmpty());
    EXPECT_TRUE(sim.log().replies().isEmpty());
}
