// The link modem's own registers behind the vendor functions 0xA3/0xA6, on the
// unit address it shares with the instrument behind it.

#include "crc16.h"
#include "inprocessfrontend.h"
#include "linkmodem.h"
#include "pdu.h"
#include "simtestsupport.h"

#include <gtest/gtest.h>

using namespace vz::sim;
using namespace vz::sim::test;

namespace {

// Fixture with two units on one bus: unit 1 has an instrument image plus the modem behaviour, unit
// 2 has the same instrument image alone. The modem keeps its own register image, so one register
// number can hold different values in the two, and the tests tell by the value which of them
// answered.
class LinkModem : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        const auto modemImage = RegisterImage::loadModel(RegisterImage::defaultImageDir(), 5, &error);
        ASSERT_TRUE(modemImage) << error.toStdString();
        RegisterImage instrument;
        // 10231 is 0x27F7 and differs from the modem's own register 1, so a reply shows which
        // image it came from. Register 24 does the same job with 7 against the modem's 0x000F.
        instrument.setValue(1, 10231);
        instrument.setValue(24, 7);
        instrument.addInvalidRange(8192, 65535);
        unit = sim.bus().addUnit(1, instrument);
        modem = &unit->addBehaviour<LinkModemBehaviour>(*modemImage);
        sim.bus().addUnit(2, instrument);
    }

    // `expect` is the length of the whole reply frame including the CRC, with 0 for a request that
    // should stay unanswered.
    QByteArray transact(const QByteArray &request, qsizetype expect) { return transactOn(line, request, expect); }

    // Registers of unit 1's modem, read with 0xA3 and checked to be a whole reply.
    QVector<quint16> readModem(quint16 first, quint16 count)
    {
        QByteArray pdu = readRequestPdu(first, count);
        // The plain read request has the same layout as the vendor one, so only the function byte
        // is exchanged. This has to happen before the CRC is appended, because the CRC covers that
        // byte.
        pdu[0] = static_cast<char>(LinkModemBehaviour::Read);
        QByteArray frame = QByteArray(1, '\x01') + pdu;
        appendCrc(frame);
        // Five bytes surround the data: unit, function, byte count and two of CRC. One register
        // therefore makes a reply of 7 bytes.
        const QByteArray reply = transact(frame, 5 + 2 * count);
        QVector<quint16> values;
        // On a wrong length or function the result is empty. Callers assert the size before they
        // index into it.
        if (reply.size() != 5 + 2 * count || static_cast<quint8>(reply[1]) != LinkModemBehaviour::Read)
            return values;
        for (int k = 0; k < count; ++k)
            values.append(wordAt(reply, 3 + 2 * k));
        return values;
    }

    // The front end holds a reference to the simulator, so `sim` has to be declared before `line`:
    // it is then built first and destroyed last.
    Simulator sim;
    SimUnit *unit = nullptr;
    LinkModemBehaviour *modem = nullptr;
    InProcessFrontEnd line{sim};
};

} // namespace

TEST_F(LinkModem, VendorFunctionsReachTheModemAndPlainOnesTheInstrument)
{
    // 0xA3 already has the top bit set that marks a Modbus exception, so a refusal carries the
    // same function byte as a good reply. Only its shape differs: "01 A3 02" plus CRC is 5 bytes,
    // with the exception code where the byte count would be.
    struct Case {
        const char *name;
        const char *request; // unit + PDU; the CRC is added
        const char *reply;   // nullptr: no reply
    } const cases[] = {
        {"modem status word", "01 A3 00 18 00 01", "01 A3 02 00 0F"},
        {"instrument's register 24", "01 03 00 18 00 01", "01 03 02 00 07"},
        {"modem serial number", "01 A3 00 01 00 01", "01 A3 02 3A A0"},
        {"instrument serial number", "01 03 00 01 00 01", "01 03 02 27 F7"},
        {"modem write", "01 A6 00 17 00 05", "01 A6 00 17 00 05"},
        {"modem read of 0 registers", "01 A3 00 18 00 00", "01 A3 03"},
        {"modem register it lacks", "01 A3 20 00 00 01", "01 A3 02"},
        {"a unit without a link modem", "02 A3 00 18 00 01", "02 A3 01"},
    };
    for (const auto &c : cases) {
        const QByteArray expected = c.reply ? rtu(c.reply) : QByteArray();
        EXPECT_EQ(hex(transact(rtu(c.request), expected.size())), hex(expected)) << c.name;
    }
    EXPECT_EQ(modem->image().value(23), 5) << "0xA6 stores in the modem";
    // Checking the instrument too catches a write that lands in both images, which the echoed
    // reply would not reveal.
    EXPECT_FALSE(unit->image().isSet(23)) << "and not in the instrument";
}

TEST_F(LinkModem, ImageHoldsModemNumberApnAndStatusInTheirLayout)
{
    // Modem number: two characters a register, the first in the low byte.
    const QVector<quint16> number = readModem(13, 6);
    ASSERT_EQ(number.size(), 6);
    QByteArray text;
    for (quint16 v : number) {
        // Low byte first: "04" is stored as 0x3430. Six registers give 12 characters, here ten
        // digits and two blanks.
        text.append(static_cast<char>(v & 0xFF));
        text.append(static_cast<char>(v >> 8));
    }
    EXPECT_EQ(text, QByteArray("0412345678  "));

    // APN: its length with the quotes in 84, one character a register from 86, blanks to 121.
    const QVector<quint16> length = readModem(84, 1);
    ASSERT_EQ(length.size(), 1);
    const QVector<quint16> apn = readModem(86, 36);
    ASSERT_EQ(apn.size(), 36);
    QByteArray apnText;
    for (quint16 v : apn) {
        // With one character a register the high byte has to be 0; the cast below would silently
        // drop anything in it.
        ASSERT_LT(v, 256);
        apnText.append(static_cast<char>(v));
    }
    // The length counts the quotes, so "internet" gives 10, and the other 26 of the 36 registers
    // are blanks.
    EXPECT_EQ(apnText.left(length.first()), QByteArray("\"internet\""));
    EXPECT_EQ(apnText.mid(length.first()), QByteArray(36 - length.first(), ' '));

    const QVector<quint16> identity = readModem(1, 6);
    ASSERT_EQ(identity.size(), 6);
    // Index 4 is register 5, as the read starts at register 1.
    EXPECT_EQ(identity[4], 5) << "model code of the link modem";
}

TEST_F(LinkModem, FaultsApplyToTheVendorFunctions)
{
    QString error;
    // The register in the fault text is decimal: 24 is the 0x18 of the request below.
    sim.faults().add(*Fault::parse(QStringLiteral("silence@24,fc=0xA3,once"), &error));
    EXPECT_TRUE(transact(rtu("01 A3 00 18 00 01"), 0).isEmpty());
    EXPECT_EQ(transact(rtu("01 A3 00 18 00 01"), 7), rtu("01 A3 02 00 0F")) << "spent after once";
    sim.faults().add(*Fault::parse(QStringLiteral("silence@23,fc=0xA6"), &error));
    EXPECT_TRUE(transact(rtu("01 A6 00 17 00 09"), 0).isEmpty());
    // 18 is the value from the model image, which SetUp loads afresh for each test.
    EXPECT_EQ(modem->image().value(23), 18) << "a silenced write is not stored";
}
