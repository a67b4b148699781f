// Firmware programming mode: the unlock, records at units 253 and 254, their acknowledgements,
// the silences, the restart with the image's identity, and faults per record.

#include "crc16.h"
#include "faults.h"
#include "inprocessfrontend.h"
#include "pdu.h"
#include "programmingmode.h"
#include "simtestsupport.h"
#include "simulator.h"
#include "speedregister.h"

#include <gtest/gtest.h>

using namespace vz::sim;
using vz::sim::test::bytes;
using vz::sim::test::rtu;

namespace {

// Builds a whole record: unit, function 0x67, address, 512 data bytes and CRC. Shorter data is
// filled up with FF and longer data is cut, so the length depends only on the address: 518 bytes
// with a two-byte address, 520 with a four-byte one.
QByteArray record(quint8 unit, const QByteArray &address, const QByteArray &data)
{
    QByteArray r;
    r.append(static_cast<char>(unit));
    r.append(static_cast<char>(0x67));
    r += address;
    r += data.leftJustified(512, static_cast<char>(0xFF), true);
    appendCrc(r);
    return r;
}

// Each test gets its own simulator with one unit at address 7, so an unlock or a stored record
// never carries over. The unit belongs to the simulator's bus and is only pointed to. The link is
// built from sim and must stay declared after it, since members are constructed in that order and
// destroyed in reverse.
class Programming : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterImage image;
        // Registers 0 to 6 are all set, so the restart test can read 1 to 5 back in one request
        // and compare every word.
        for (quint16 r = 0; r <= 6; ++r)
            image.setValue(r, 0);
        image.setValue(3, 570);
        image.setValue(5, 1);
        unit = sim.bus().addUnit(7, image);
        mode = ProgrammingMode::addTo(sim);
    }

    // The reply to one request, or nothing when none comes: what the line holds once the unit
    // has taken the request and its reply, if any, has left (not a wait of a set time, which a
    // loaded machine can outlast between the request's framing and its reply).
    QByteArray ask(const QByteArray &request)
    {
        // Drops bytes left from an earlier exchange, so that the result holds this request's reply
        // alone.
        link.takeReceived();
        link.send(request);
        // EXPECT and not ASSERT, because ASSERT can only be used in functions returning void.
        EXPECT_TRUE(test::waitUntil([&] { return link.channel().isIdle(); }, 5000)) << "the unit never took the request";
        return link.takeReceived();
    }

    // rtu() appends the CRC to the bytes given, whereas bytes() takes them as they stand.
    const QByteArray unlock = rtu("07 55 FE 00 E7 1D");
    const QByteArray readIdentity = rtu("07 03 00 01 00 05");
    Simulator sim;
    SimUnit *unit = nullptr;
    std::shared_ptr<ProgrammingMode> mode;
    InProcessFrontEnd link{sim};
};

} // namespace

TEST_F(Programming, RecordsAreTakenOnlyAfterTheUnlockAndAcknowledgedWithTheirHead)
{
    const QByteArray first = record(253, bytes("30 00"), bytes("01 02 03 04"));
    EXPECT_TRUE(ask(first).isEmpty()) << "no unit in programming mode";
    EXPECT_TRUE(mode->records().isEmpty());
    EXPECT_TRUE(ask(rtu("07 55 FE 00 12 34")).isEmpty()) << "a wrong key opens nothing";

    EXPECT_EQ(ask(unlock), unlock) << "the unlock is echoed";
    EXPECT_EQ(mode->programmingUnit(), std::optional<quint8>(7));
    // The acknowledgement repeats the unit, the function and the first two address bytes, with a
    // new CRC. The same record is then sent again and acknowledged again, this time compared with
    // the CRC written out.
    EXPECT_EQ(ask(first), rtu("FD 67 30 00"));
    EXPECT_EQ(ask(first), bytes("FD 67 30 00 94 57"));

    QByteArray badCrc = record(253, bytes("32 00"), bytes("05"));
    // Index 517 is the last byte of the 518, so the damage is in the CRC and the data itself is
    // intact.
    badCrc[517] = static_cast<char>(badCrc[517] ^ 0x01);
    EXPECT_TRUE(ask(badCrc).isEmpty()) << "a damaged record is dropped";
    const QByteArray tessalo = record(254, bytes("00 01 00 00"), bytes("AA BB"));
    ASSERT_EQ(tessalo.size(), 520);
    EXPECT_EQ(ask(tessalo), rtu("FE 67 00 01"));
    // The repeated record counts twice and the one for unit 254 once, which makes 3. The record
    // sent before the unlock and the damaged one are not among them.
    EXPECT_EQ(mode->records().size(), 3);
    // A two-byte address is the memory offset itself, 30 00 being 0x3000, and four bytes give
    // 0x10000 below. The FF after the data is the record's own filling.
    EXPECT_EQ(mode->memory().mid(0x3000, 5), bytes("01 02 03 04 FF"));
    EXPECT_EQ(mode->memory().mid(0x10000, 3), bytes("AA BB FF"));

    EXPECT_TRUE(ask(readIdentity).isEmpty()) << "register requests go unanswered in programming mode";
}

TEST_F(Programming, TheLastRecordRestartsTheUnitWithTheIdentityOfItsImage)
{
    ASSERT_EQ(ask(unlock), unlock);
    // The last four data bytes become the identity: 00 05 is the model for register 5, and 02 58
    // is 600 for register 3.
    EXPECT_FALSE(ask(record(253, bytes("12 00"), bytes("56 5A 49 44 00 05 02 58"))).isEmpty());
    // A record at FE 00 closes the programming, so its silence here means success and not a lost
    // record.
    EXPECT_TRUE(ask(record(253, bytes("FE 00"), QByteArray(512, 0x11))).isEmpty()) << "the top block is not answered";
    EXPECT_FALSE(mode->programmingUnit());
    EXPECT_EQ(mode->completed(), 1);
    EXPECT_TRUE(ask(readIdentity).isEmpty()) << "restarting";
    EXPECT_TRUE(ask(readIdentity).isEmpty()) << "restarting";
    // Five registers make 0A data bytes, starting at register 1; the third word is therefore
    // register 3 and the fifth register 5.
    EXPECT_EQ(ask(readIdentity), rtu("07 03 0A 00 00 00 00 02 58 00 00 00 05"))
        << "version 6.00 in register 3, model 5 in register 5";

    // A Tessalo programming ends with the end record; with the option it is acknowledged.
    mode->setAcknowledgesLast(true);
    ASSERT_EQ(ask(unlock), unlock);
    // Only the first two of the four address bytes come back, as with any record for unit 254 in
    // these tests.
    EXPECT_EQ(ask(record(254, bytes("0F 0F FF FF"), {})), rtu("FE 67 0F 0F"));
    EXPECT_EQ(mode->completed(), 2);
    EXPECT_EQ(unit->image().value(5), 5) << "no identity block this time: the registers stay";
}

TEST_F(Programming, FaultsApplyToTheRecordAtTheirAddress)
{
    QString error;
    const auto fault = Fault::parse(QStringLiteral("lost@0x3200,fc=0x67,once"), &error);
    ASSERT_TRUE(fault) << error.toStdString();
    sim.faults().add(*fault);
    ASSERT_EQ(ask(unlock), unlock);
    // This record lies at another address, so it is acknowledged and does not use up the one-time
    // fault.
    EXPECT_FALSE(ask(record(253, bytes("30 00"), {})).isEmpty());
    EXPECT_TRUE(ask(record(253, bytes("32 00"), {})).isEmpty()) << "stored, its acknowledgement lost";
    // The record counts although its acknowledgement was lost. A sender that repeats it therefore
    // writes the same block again.
    EXPECT_EQ(mode->records().size(), 2);
    EXPECT_FALSE(ask(record(253, bytes("32 00"), {})).isEmpty()) << "the fault was spent";
}

TEST_F(Programming, AUnitThatGoesSilentHalfWayStaysInProgrammingMode)
{
    // Records count from 1: the first is still stored and acknowledged, the second is not.
    mode->setSilentFromRecord(2);
    ASSERT_EQ(ask(unlock), unlock);
    EXPECT_EQ(ask(record(253, bytes("30 00"), {})), rtu("FD 67 30 00"));
    EXPECT_TRUE(ask(record(253, bytes("32 00"), {})).isEmpty());
    // FE 00 would normally end the programming. Here it is ignored like the rest, so completed()
    // stays 0 and the unit remains unlocked.
    EXPECT_TRUE(ask(record(253, bytes("FE 00"), {})).isEmpty());
    EXPECT_EQ(mode->records().size(), 1) << "nothing stored from record 2 on";
    EXPECT_EQ(mode->completed(), 0);
    EXPECT_EQ(mode->programmingUnit(), std::optional<quint8>(7));
    EXPECT_TRUE(ask(readIdentity).isEmpty());
}

TEST_F(Programming, TheSpeedRegisterChangesTheUnitsSpeedAfterItsEcho)
{
    QList<int> heard;
    unit->addBehaviour<SpeedRegisterBehaviour>(66, [&heard](int baud) { heard.append(baud); });
    const QByteArray to19200 = rtu("07 06 00 42 00 03");
    EXPECT_EQ(ask(to19200), to19200);
    // The callback comes after the echo has left, so it may not have run yet when ask() returns.
    EXPECT_TRUE(test::waitUntil([&] { return !heard.isEmpty(); }, 1000));
    EXPECT_EQ(heard, QList<int>{19200});
    EXPECT_EQ(unit->image().value(66), 3);
    EXPECT_EQ(ask(rtu("07 06 00 42 00 06")), rtu("07 86 03")) << "no speed for index 6";
    EXPECT_EQ(unit->image().value(66), 3);
    // Gives a late callback time to arrive; without the pause the check that no second speed was
    // heard would prove little.
    test::spin(20);
    EXPECT_EQ(heard, QList<int>{19200});
}
