// Request frames, check codes and the number conversions.

#include "CoreTestSupport.h"
#include "core/Frames.h"

using namespace vz;
using vz::test::bytes;
using vz::test::hex;

namespace {

class Frames : public test::CoreFixture {};

enum class Op { Read, Write };

// A read narrows field to int16_t before packing, while a write passes all 32 bits, so only a
// write row can carry a value such as 65536 to the packer.
struct FrameCase {
    const char* what;
    uint8_t commType;
    int16_t protocolId;
    bool sdCard;
    Op op;
    int32_t unit;
    uint8_t function;  // writes only
    int32_t address;
    int32_t field;     // count or value
    const char* frame;
};

}  // namespace

TEST_F(Frames, PackersBuildEveryVariant)
{
    // RTU rows end in the CRC, low byte first: unit 17 is 11, register 107 is 00 6B, count 3 is 00
    // 03, then 76 87. HART rows end in an XOR taken from the 02 after the FF bytes:
    // 02^01^83^04^00^01^00^01 = 84. The last row passes function 0x55, yet 86 (134) goes out.
    const FrameCase cases[] = {
        {"read 1 at 0, unit 1", 0, 0, false, Op::Read, 1, 0, 0, 1, "01 03 00 00 00 01 84 0A"},
        {"read 3 at 107, unit 17", 0, 0, false, Op::Read, 17, 0, 107, 3, "11 03 00 6B 00 03 76 87"},
        {"write 3 to 1, unit 1", 0, 0, false, Op::Write, 1, 6, 1, 3, "01 06 00 01 00 03 98 0B"},
        {"the network paths pack the same RTU frame", 2, 0, false, Op::Read, 1, 0, 0, 1, "01 03 00 00 00 01 84 0A"},
        {"HART read 1 at 1, unit 1", 4, 0, false, Op::Read, 1, 0, 1, 1, "FF FF FF FF FF 02 01 83 04 00 01 00 01 84"},
        {"HART ignores the link modem and the SD card", 4, 1, true, Op::Read, 1, 0, 1, 1,
         "FF FF FF FF FF 02 01 83 04 00 01 00 01 84"},
        {"HART write always carries 134", 4, 1, false, Op::Write, 1, 0x55, 0x0203, 0x0405,
         "FF FF FF FF FF 02 01 86 04 02 03 04 05 81"},
    };
    for (const FrameCase& c : cases) {
        // The three switches are set anew for each row, because they live in shared state and
        // would otherwise carry over from the row before.
        SCOPED_TRACE(c.what);
        shell().gbyCommType = c.commType;
        shell().giProtocolID = c.protocolId;
        core().gbRdSDCard = c.sdCard;
        const bool ok = c.op == Op::Read ? CMD3PackData(c.unit, c.address, int16_t(c.field))
                                         : CMD6PackData(c.unit, c.function, c.address, c.field);
        ASSERT_TRUE(ok);
        EXPECT_EQ(hex(core().gbyTxBuf), QString::fromLatin1(c.frame));
    }
}

TEST_F(Frames, LinkModemAndSdCardFunctionCodes)
{
    // With protocol ID 1 the codes 03 and 06 go out as A3 and A6, each raised by 0xA0.
    shell().giProtocolID = 1;
    ASSERT_TRUE(CMD3PackData(10, 5, 1));
    EXPECT_EQ(hex(core().gbyTxBuf.left(2)), "0A A3");
    ASSERT_TRUE(CMD6PackData(10, kFnWrite, 5, 1));
    EXPECT_EQ(hex(core().gbyTxBuf.left(2)), "0A A6");
    ASSERT_TRUE(CMD6PackData(10, 0x55, 5, 1));
    EXPECT_EQ(hex(core().gbyTxBuf.left(2)), "0A 55") << "other function bytes go unchanged";

    // The SD-card block read wins over the link modem; the block number fills bytes 2 to 5.
    for (bool fromLogger : {true, false}) {
        // Either flag alone must select the block read: first gbRdSDCard with the log check off,
        // then the log check with gbRdSDCard off. The protocol ID is still 1 from above, so a
        // wrong precedence would show as A3 instead of 33.
        core().gbRdSDCard = fromLogger;
        shell().chkYQRDCMDLOG = fromLogger ? 0 : 1;
        ASSERT_TRUE(CMD3PackData(10, 70000, 64));
        const QByteArray frame = core().gbyTxBuf;
        // 70000 is 0x00011170, sent high byte first as 00 01 11 70, so a block number may exceed
        // the 16 bits that limit a register address.
        EXPECT_EQ(hex(frame.left(6)), "0A 33 00 01 11 70");
        // The CRC covers indexes 0 to 5 and is expected with its low byte first.
        EXPECT_EQ(hex(frame.right(2)), hex(QByteArray(1, char(Crc16Modbus(frame, 5) & 0xFF)) +
                                           QByteArray(1, char(Crc16Modbus(frame, 5) >> 8))));
    }
}

TEST_F(Frames, FieldsThatDoNotFitAreRefusedNeverSentAsZero)
{
    // Cut to 16 bits, these fields would turn into other valid ones: 65536 would become 0, -1
    // would become 65535 and register 70000 would become 4464. The packer has to refuse them
    // before it splits them into bytes.
    struct Case {
        const char* what;
        bool sdCard;
        Op op;
        int32_t unit;
        int32_t address;
        int32_t field;
        const char* statusContains;  // empty: no status text
    } cases[] = {
        {"negative value", false, Op::Write, 1, 20, -1, "Value -1 does not fit register 20"},
        {"value above 65535", false, Op::Write, 1, 20, 65536, "Value 65536 does not fit register 20"},
        {"write address above 65535", false, Op::Write, 1, 70000, 1, "Register 70000 does not exist"},
        {"read address -1", false, Op::Read, 1, -1, 1, "Register -1 does not exist"},
        {"negative count", false, Op::Read, 1, 0, -2, "Register count -2 is not valid"},
        {"negative block number", true, Op::Read, 1, -5, 64, "Block number -5 is negative"},
        {"device ID 256", false, Op::Read, 256, 0, 1, ""},
        {"device ID -1", false, Op::Write, -1, 0, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core().gbRdSDCard = c.sdCard;
        // A complete old frame is put in the buffer first, so finding it empty afterwards proves
        // that the refusal cleared it.
        core().gbyTxBuf = bytes("01 03 00 00 00 01 84 0A");
        core().glDiagFlags = 5;
        // Without this, the text left by the previous row could satisfy this row's check.
        status.clear();
        const bool ok = c.op == Op::Read ? CMD3PackData(c.unit, c.address, int16_t(c.field))
                                         : CMD6PackData(c.unit, kFnWrite, c.address, c.field);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(core().gbyTxBuf.isEmpty()) << "no stale frame is left to be sent by mistake";
        EXPECT_EQ(core().glDiagFlags, 5);
        // An empty string starts with its terminating zero, so the device ID rows take the else
        // branch and expect BadDeviceId instead of Refused.
        if (*c.statusContains) {
            EXPECT_TRUE(status.panelText(kPanelStatus).contains(QString::fromLatin1(c.statusContains)))
                << status.panelText(kPanelStatus).toStdString();
            EXPECT_TRUE(status.panelText(kPanelStatus).endsWith("nothing was sent."));
            EXPECT_EQ(core().lastFailure, ExchangeFailure::Refused);
        } else {
            EXPECT_EQ(core().lastFailure, ExchangeFailure::BadDeviceId);
        }
    }
    // The edges still fit.
    EXPECT_TRUE(CMD6PackData(255, kFnWrite, 65535, 65535));
    // Unit 255, function 6, and address and value 65535 each fill their bytes completely.
    EXPECT_EQ(hex(core().gbyTxBuf.left(6)), "FF 06 FF FF FF FF");
    EXPECT_TRUE(CMD6PackData(0, kFnWrite, 0, 0));
}

TEST_F(Frames, AFrameForTheCommandRegisterMarksThePauseWordStale)
{
    // Types 0 and 4 take the RTU and the HART path, and both have to follow the rule. The order
    // inside the loop matters: the write to register 100 comes last because it replaces the 7 that
    // the earlier checks rely on.
    for (uint8_t type : {uint8_t(0), uint8_t(4)}) {
        shell().gbyCommType = type;
        core().glDiagFlags = 7;
        ASSERT_TRUE(CMD6PackData(1, kFnWrite, 101, 1));
        EXPECT_EQ(core().glDiagFlags, 7);
        ASSERT_TRUE(CMD3PackData(1, 100, 1));
        EXPECT_EQ(core().glDiagFlags, 7) << "reads leave it";
        ASSERT_TRUE(CMD6PackData(1, kFnWrite, 100, 16));
        EXPECT_EQ(core().glDiagFlags, -1);
    }
}

TEST_F(Frames, PackersLeaveTheFrameOfAnExchangeInFlightAlone)
{
    // The frame has to be packed before the busy flag is set, since the packer refuses everything
    // after that. Unlike a field that does not fit, which empties the buffer, a busy refusal must
    // keep it, because the exchange in flight still owns those bytes.
    ASSERT_TRUE(CMD3PackData(1, 0, 1));
    const QByteArray inFlight = core().gbyTxBuf;
    core().glDiagFlags = 3;
    core().mblQueryBusy = true;
    EXPECT_FALSE(CMD3PackData(1, 200, 1));
    EXPECT_FALSE(CMD6PackData(1, kFnWrite, 100, 1));
    EXPECT_EQ(core().gbyTxBuf, inFlight);
    EXPECT_EQ(core().lastFailure, ExchangeFailure::Busy);
    EXPECT_EQ(core().glDiagFlags, 3) << "untouched by the refused write to 100";
}

TEST_F(Frames, CheckCodes)
{
    // The CRC is 0x0A84. CRC16OfBytes leaves it high byte first in gbyHiLo, while CRC16OfString
    // returns it low byte first, the order used on the line.
    const QByteArray request = bytes("01 03 00 00 00 01");
    EXPECT_TRUE(CRC16OfBytes(request, 5));
    EXPECT_EQ(core().gbyHiLo[0], 0x0A);  // high byte
    EXPECT_EQ(core().gbyHiLo[1], 0x84);  // low byte
    EXPECT_EQ(CRC16OfString(QString::fromLatin1(request.constData(), request.size())),
              QString(QChar(0x84)) + QChar(0x0A));
    // The character 0xE9 must count as one byte; encoded as UTF-8 it would be two and give another
    // CRC.
    const uint16_t e9 = Crc16Modbus(QByteArray(1, char(0xE9)), 0);
    EXPECT_EQ(CRC16OfString(QString(QChar(0xE9))), QString(QChar(e9 & 0xFF)) + QChar(e9 >> 8)) << "Latin-1 codes";

    // The HART check byte starts at the first delimiter (2 or 6), else at index 0.
    EXPECT_EQ(HartCheckByte(bytes("FF FF 02 01 83"), 5), 0x02 ^ 0x01 ^ 0x83);
    // The second argument is a number of bytes, not a last index as in Crc16Modbus: 3 covers the
    // whole of FF 06 81, and the FF before the delimiter is left out.
    EXPECT_EQ(HartCheckByte(bytes("FF 06 81"), 3), 0x06 ^ 0x81);
    EXPECT_EQ(HartCheckByte(bytes("10 20 30"), 3), 0x10 ^ 0x20 ^ 0x30);
    EXPECT_EQ(HartCheckByte(bytes("10 20 30"), 2), 0x10 ^ 0x20);
}

// Known check values of the Modbus CRC; a frame with its own CRC appended checks to 0.
TEST_F(Frames, CrcMatchesKnownCheckValues)
{
    // lastIndex is inclusive, so 5 covers six bytes and whatever follows is ignored. An empty
    // array with -1 returns the CRC's starting value, 0xFFFF. The appended check code is 0xCDC5
    // stored as C5 CD.
    const struct {
        QByteArray bytes;
        int lastIndex;
        uint16_t crc;
    } cases[] = {
        {QByteArray("123456789"), 8, 0x4B37},
        {bytes("01 03 00 00 00 0A"), 5, 0xCDC5},
        {bytes("01 03 00 00 00 0A C5 CD"), 7, 0x0000},
        {bytes("01 03 00 00 00 0A FF FF"), 5, 0xCDC5},  // only up to lastIndex
        {QByteArray(), -1, 0xFFFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Crc16Modbus(c.bytes, c.lastIndex), c.crc) << hex(c.bytes).toStdString();
    // Bytes from 128 up are negative where char is signed, so a missing conversion to unsigned
    // would change this result.
    QByteArray every;
    for (int b = 0; b < 256; ++b)
        every.append(char(b));
    EXPECT_EQ(Crc16Modbus(every, 255), 0xDE6C) << "every byte value";
}

TEST_F(Frames, CrcOverAnIndexBeyondTheBytesSaysSoAndStillAnswers)
{
    // The expected message has to be registered before the call that raises it. Six bytes end at
    // index 5, so index 9 runs past them, yet the high byte is still that of the CRC over all six.
    test::ScopedPrompts prompts;
    prompts.expectMessage(Prompts::OK, "Error  CRC9");
    EXPECT_TRUE(CRC16OfBytes(bytes("01 03 00 00 00 01"), 9));
    EXPECT_EQ(core().gbyHiLo[0], 0x0A);
}

TEST_F(Frames, SplittersLeaveTheVariablePassedAsTheTablesSay)
{
    // 258 is 1 * 256 + 2: the bytes are 2 and 1, and the variable is left holding 2. A number
    // outside 0 to 65535 gives two zero bytes and stays as it was. Here gbyHiLo[0] is the low
    // byte, the reverse of what CRC16OfBytes leaves there.
    struct Case {
        int32_t n;
        uint8_t low, high;
        int32_t after;
    } splits[] = {{258, 2, 1, 2}, {65535, 255, 255, 255}, {0, 0, 0, 0}, {70000, 0, 0, 70000}, {-1, 0, 0, -1}};
    for (const auto& c : splits) {
        // Dec2Byte changes its argument, so it gets a copy and the table row stays intact for the
        // messages.
        int32_t n = c.n;
        Dec2Byte(n);
        EXPECT_EQ(core().gbyHiLo[0], c.low) << c.n;
        EXPECT_EQ(core().gbyHiLo[1], c.high) << c.n;
        EXPECT_EQ(n, c.after) << c.n;
    }

    // 70000 is 0x00011170, stored low byte first, the reverse of its order in the block read
    // frame. The variable keeps only the lowest byte, 0x70.
    int32_t block = 70000;
    Dec2Byte4Words(block);
    EXPECT_EQ(core().gbyLongBytes, (std::array<uint8_t, 4>{0x70, 0x11, 0x01, 0x00}));
    EXPECT_EQ(block, 0x70);
    int32_t negative = -5;
    Dec2Byte4Words(negative);
    EXPECT_EQ(core().gbyLongBytes, (std::array<uint8_t, 4>{0, 0, 0, 0}));
}

TEST_F(Frames, BitAndDigitTexts)
{
    EXPECT_EQ(Dec2Bin16(5), "0000000000000101");
    EXPECT_EQ(Dec2Bin16(0), QString(16, '0'));
    EXPECT_EQ(Dec2Bin16(0x8001), "1000000000000001");
    // Starting from true shows that the call itself reports the overflow: 65536 needs a 17th
    // digit.
    bool ok = true;
    EXPECT_TRUE(Dec2Bin16(65536, &ok).isEmpty());
    EXPECT_FALSE(ok) << "the caller's overflow";
    Dec2Bin16(-1, &ok);
    EXPECT_FALSE(ok);

    // The flag picks the kind of result: true gives the number 5, false the character with code 5.
    EXPECT_EQ(Bin2Ansi("00000101", true).toInt(), 5);
    EXPECT_EQ(Bin2Ansi("00000101", false).toString(), QString(QChar(5)));
    EXPECT_EQ(Bin2Ansi("10000000", true).toInt(), 128);

    // The high byte comes first: 0 * 256 + 42. Two FF bytes give 65535, not -1.
    EXPECT_EQ(MakeWord(0x00, 0x2A), 42);
    EXPECT_EQ(MakeWord(0xFF, 0xFF), 65535);

    EXPECT_FLOAT_EQ(Hex2Dec("1A"), 26.0f);
    EXPECT_FLOAT_EQ(Hex2Dec(""), 0.0f);
    EXPECT_FLOAT_EQ(Hex2Dec("FFFF"), 65535.0f);
    test::ScopedPrompts prompts;
    // Only capital digits count. In "1a" the a adds 0 but still takes a place, so the 1 is worth
    // 16.
    prompts.expectMessage(Prompts::OK, "Error  Hex 2 Dec ");
    EXPECT_FLOAT_EQ(Hex2Dec("1a"), 16.0f) << "the bad digit keeps its place";
}
