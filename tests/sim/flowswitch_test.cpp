// The flow transmitter's clock and RTC RAM record, and the switches' live block, as a unit
// answers reads and writes of them.

#include "flowrecord.h"
#include "pdu.h"
#include "registerimage.h"
#include "simulator.h"
#include "simtestsupport.h"
#include "switchlive.h"

#include <gtest/gtest.h>

using namespace vz::sim;
using vz::sim::test::readRegisters;

namespace {

constexpr quint16 kClock = 2531;
constexpr quint16 kRecord = 2563;

void writeRegister(SimUnit &unit, quint16 address, quint16 value)
{
    const QByteArray reply = unit.process(writeRequestPdu(address, value)).pdu();
    EXPECT_EQ(reply.size(), 5) << "write of " << address;
}

RegisterImage model(int code, std::optional<quint16> sub = std::nullopt)
{
    QString error;
    const auto image = RegisterImage::loadModel(RegisterImage::defaultImageDir(), code, &error, sub);
    EXPECT_TRUE(image) << error.toStdString();
    return image.value_or(RegisterImage());
}

// Bytes B0..B31 of a record, register order, high byte first.
QByteArray recordBytes(const QVector<quint16> &words)
{
    QByteArray b;
    for (quint16 w : words) {
        b.append(char(w >> 8));
        b.append(char(w & 0xFF));
    }
    return b;
}

quint64 bytesValue(const QByteArray &b, std::initializer_list<int> mostSignificantFirst)
{
    quint64 v = 0;
    for (int k : mostSignificantFirst)
        v = v * 256 + quint8(b[k]);
    return v;
}

struct ManualClock {
    QDateTime now{QDate(2026, 12, 12), QTime(23, 5, 9)};
    FlowRecordBehaviour::Clock function()
    {
        return [this] { return now; };
    }
};

} // namespace

TEST(FlowClock, ReadsShowTheClockAsPlainBinaryBytes)
{
    Simulator sim;
    SimUnit *unit = sim.bus().addUnit(1, model(8));
    ManualClock clock;
    unit->addBehaviour<FlowRecordBehaviour>(clock.function());
    EXPECT_EQ(readRegisters(*unit, kClock, 4), (QVector<quint16>{0x0509, 0x0C17, 12, 26}));
    clock.now = QDateTime(QDate(2031, 1, 5), QTime(7, 59, 58));
    EXPECT_EQ(readRegisters(*unit, kClock, 4), (QVector<quint16>{0x3B3A, 0x0507, 1, 31}));
    // A read that takes in only part of the clock gets that part.
    EXPECT_EQ(readRegisters(*unit, kClock + 1, 2), (QVector<quint16>{0x0507, 1}));
    // Unless set, the flow is the unit's own: 42.50 % (register 121) of Flow Max 5000.
    const QByteArray b = recordBytes(readRegisters(*unit, kRecord, 16));
    EXPECT_EQ(bytesValue(b, {13, 10, 15, 12}), 2125u);
}

TEST(FlowClock, TheRecordCarriesItsMinuteTheFlowsTheGrowingTotalsAndTheDistance)
{
    Simulator sim;
    RegisterImage image = model(8);
    image.setValue(125, 0x0480);  // measured distance 1152 mm
    SimUnit *unit = sim.bus().addUnit(1, image);
    ManualClock clock;
    auto &flow = unit->addBehaviour<FlowRecordBehaviour>(clock.function());
    flow.setFlow(12345);
    flow.setTotals(1000, 0x0102030405060708ULL);

    QByteArray b = recordBytes(readRegisters(*unit, kRecord, 16));
    // Date and time of the record: the start of the clock's minute.
    EXPECT_EQ(quint8(b[0]), 5);   // minutes
    EXPECT_EQ(quint8(b[1]), 0);   // seconds
    EXPECT_EQ(quint8(b[2]), 12);  // day
    EXPECT_EQ(quint8(b[3]), 23);  // hours
    EXPECT_EQ(quint8(b[5]), 12);  // month
    EXPECT_EQ(quint8(b[7]), 26);  // year
    EXPECT_EQ(bytesValue(b, {9, 6, 11, 8}), 12345u);    // PrevFlow
    EXPECT_EQ(bytesValue(b, {13, 10, 15, 12}), 12345u); // NewFlow
    EXPECT_EQ(bytesValue(b, {17, 14, 19, 16, 21, 18, 23, 20}), 1000u);
    EXPECT_EQ(bytesValue(b, {25, 22, 27, 24, 29, 26, 31, 28}), 0x0102030405060708ULL);
    EXPECT_EQ(bytesValue(b, {30, 4}), 0x0480u);

    // Two seconds later, at a new flow: the totals grew by the flow for those seconds, and
    // PrevFlow keeps the flow of the record's minute until the next minute begins.
    flow.setFlow(20000);
    clock.now = clock.now.addSecs(2);
    b = recordBytes(readRegisters(*unit, kRecord, 16));
    EXPECT_EQ(bytesValue(b, {17, 14, 19, 16, 21, 18, 23, 20}), 1000u + 2 * 20000u);
    EXPECT_EQ(bytesValue(b, {9, 6, 11, 8}), 12345u);
    EXPECT_EQ(bytesValue(b, {13, 10, 15, 12}), 20000u);
    clock.now = QDateTime(clock.now.date(), QTime(23, 6, 30));
    b = recordBytes(readRegisters(*unit, kRecord, 16));
    EXPECT_EQ(quint8(b[0]), 6);
    EXPECT_EQ(bytesValue(b, {9, 6, 11, 8}), 20000u);

    // A still unit keeps its totals.
    flow.setRunning(false);
    const quint64 before = flow.totaliserRst();
    clock.now = clock.now.addSecs(10);
    readRegisters(*unit, kRecord, 16);
    EXPECT_EQ(flow.totaliserRst(), before);
}

// Each totaliser is eight words, most significant first, of which a 64-bit total fills the last
// four: the first four read 0, and a write reaches the word it names and no other.
TEST(FlowClock, TotaliserWordsAboveSixtyFourBitsReadZeroAndWritesReachTheirWord)
{
    Simulator sim;
    SimUnit *unit = sim.bus().addUnit(1, model(8));
    ManualClock clock;
    auto &flow = unit->addBehaviour<FlowRecordBehaviour>(clock.function());
    flow.setRunning(false);
    flow.setTotals(0x1112131415161718ULL, 0x0102030405060708ULL);
    const QVector<quint16> words = readRegisters(*unit, 2547, 16);
    EXPECT_EQ(words, (QVector<quint16>{0, 0, 0, 0, 0x1112, 0x1314, 0x1516, 0x1718, 0, 0, 0, 0, 0x0102, 0x0304,
                                       0x0506, 0x0708}));
    writeRegister(*unit, 2547, 0x7777);  // above the resettable total's 64 bits
    writeRegister(*unit, 2551, 0x2122);  // its most significant word
    writeRegister(*unit, 2562, 0x0909);  // the master total's least significant word
    EXPECT_EQ(flow.totaliserRst(), 0x2122131415161718ULL);
    EXPECT_EQ(readRegisters(*unit, 2555, 8), (QVector<quint16>{0, 0, 0, 0, 0x0102, 0x0304, 0x0506, 0x0909}));
}

TEST(SwitchLive, EachReadMovesTheOutputAndTheProbeReadingAndCountsTheMeasurement)
{
    Simulator sim;
    RegisterImage image = model(22);
    image.setValue(28, 3000);   // ProbeCal
    image.setValue(123, 3000);  // span 2000
    image.setValue(124, 1000);
    image.setValue(122, 0);
    image.setValue(143, 17);
    SimUnit *unit = sim.bus().addUnit(1, image);
    auto &live = unit->addBehaviour<SwitchLiveBehaviour>(*unit);

    QVector<quint16> block = readRegisters(*unit, 121, 33);
    EXPECT_EQ(block[122 - 121], 25);          // 2.5 %
    EXPECT_EQ(block[125 - 121], 3000 - 50);   // ProbeCal less 2.5 % of the span
    EXPECT_EQ(block[143 - 121], 18);
    block = readRegisters(*unit, 121, 33);
    EXPECT_EQ(block[122 - 121], 50);
    EXPECT_EQ(block[143 - 121], 19);
    EXPECT_EQ(live.steps(), 2);
    // A read of the count alone counts but does not measure.
    EXPECT_EQ(readRegisters(*unit, 143, 1), (QVector<quint16>{20}));
    EXPECT_EQ(live.steps(), 2);
    // The output turns at 100 % and comes back.
    for (int k = 0; k < 37; ++k)
        readRegisters(*unit, 122, 1);
    EXPECT_EQ(readRegisters(*unit, 122, 1), (QVector<quint16>{1000}));
    EXPECT_EQ(readRegisters(*unit, 122, 1), (QVector<quint16>{975}));
    // A still unit keeps its output.
    live.setRunning(false);
    EXPECT_EQ(readRegisters(*unit, 122, 1), (QVector<quint16>{975}));
}

TEST(SwitchLive, TheRelayFollowsTheSwitchPointsWithTheirHysteresis)
{
    struct Case {
        const char *what;
        quint16 on, off;      // raw points; ProbeCal 3000, span 2000
        int onAt, offAt;      // output (tenths) at which bit 9 sets and clears
    };
    // 2400/2800 are 30 % and 10 %: on rising through 30 %, off falling through 10 %.
    // Swapped, the relay works the other way round: on falling through 10 %, off rising through 30 %.
    for (const Case &c : {Case{"normal", 2400, 2800, 300, 100}, Case{"inverse", 2800, 2400, 100, 300}}) {
        SCOPED_TRACE(c.what);
        Simulator sim;
        RegisterImage image = model(22);
        image.setValue(28, 3000);
        image.setValue(123, 3000);
        image.setValue(124, 1000);
        image.setValue(35, c.on);
        image.setValue(36, c.off);
        image.setValue(122, 0);
        image.setValue(126, 0);
        SimUnit *unit = sim.bus().addUnit(1, image);
        unit->addBehaviour<SwitchLiveBehaviour>(*unit);
        const bool normal = c.on == 2400;
        QList<int> turns;  // outputs at which the relay changed
        bool relay = false;
        for (int k = 0; k < 80; ++k) {  // up to 100 % and down to 0 %
            const QVector<quint16> v = readRegisters(*unit, 122, 5);
            const bool now = (v[126 - 122] >> 9) & 1;
            if (now != relay)
                turns.append(v[0]);
            relay = now;
        }
        // Rising from 0 % the inverse relay is on at once (at or below 10 %).
        const QList<int> expected = normal ? QList<int>{c.onAt, c.offAt} : QList<int>{25, 300, 100};
        EXPECT_EQ(turns, expected);
    }
}

TEST(SwitchLive, WritingASwitchPointCountsAChangeAndTheSpanReachesTheLiveBlock)
{
    struct Case {
        const char *what;
        int model;
        std::optional<quint16> kind;
        quint16 onPoint;
        quint16 probeCal;
    };
    for (const Case &c : {Case{"smart", 24, std::nullopt, 35, 28}, Case{"remote", 20, quint16(24), 435, 428},
                          Case{"remote acoustic", 20, quint16(26), 35, 428}}) {
        SCOPED_TRACE(c.what);
        Simulator sim;
        SimUnit *unit = sim.bus().addUnit(1, model(c.model, c.kind));
        auto &live = unit->addBehaviour<SwitchLiveBehaviour>(*unit);
        EXPECT_EQ(live.onPointRegister(), c.onPoint);
        EXPECT_EQ(live.probeCalRegister(), c.probeCal);
        const quint16 changes = readRegisters(*unit, 135, 1)[0];
        writeRegister(*unit, c.onPoint, 900);
        writeRegister(*unit, c.onPoint + 1, 1100);
        writeRegister(*unit, 37, 5);  // another register: no change
        EXPECT_EQ(readRegisters(*unit, 135, 1)[0], changes + 2);
        EXPECT_EQ(readRegisters(*unit, c.onPoint, 2), (QVector<quint16>{900, 1100}));
        writeRegister(*unit, 12, 2800);
        writeRegister(*unit, 13, 700);
        EXPECT_EQ(readRegisters(*unit, 123, 2), (QVector<quint16>{2800, 700}));
    }
}
