// The stored echo map a transmitter serves while its command register holds 16.

#include "commandregister.h"
#include "mappedechoes.h"
#include "pdu.h"
#include "registerimage.h"
#include "simtestsupport.h"

#include <gtest/gtest.h>

using namespace vz::sim;

namespace {

QVector<quint16> read(SimUnit &unit, quint16 first, quint16 count)
{
    const QByteArray reply = unit.process(readRequestPdu(first, count)).pdu();
    QVector<quint16> out;
    for (int k = 0; k < count && 2 + 2 * k + 1 < reply.size(); ++k)
        out << wordAt(reply, 2 + 2 * k);
    return out;
}

void write(SimUnit &unit, quint16 reg, quint16 value)
{
    EXPECT_EQ(unit.process(writeRequestPdu(reg, value)).pdu(), writeRequestPdu(reg, value));
}

} // namespace

// Both echo list addresses serve the map in mapped-data mode, records beyond it read zero, and
// the live list is back after 0.
TEST(MappedEchoes, TheMapIsServedOnlyInMappedDataMode)
{
    RegisterImage image;
    image.setValue(100, 0);
    for (quint16 a = 155; a < 255; ++a)
        image.setValue(a, 7);
    for (quint16 a = 700; a < 800; ++a)
        image.setValue(a, 7);
    SimUnit unit(2, image);
    unit.addBehaviour<MappedEchoBehaviour>(QVector<LiveEcho>{{2000, 2100, 0x4050, 150, 2300}});
    unit.addBehaviour<CommandRegisterBehaviour>(unit);

    EXPECT_EQ(read(unit, 155, 10), QVector<quint16>(10, 7));
    write(unit, 100, 16);
    const QVector<quint16> mapped{2000, 2100, 0x4050, 150, 2300, 0, 0, 0, 0, 0};
    EXPECT_EQ(read(unit, 155, 10), mapped);
    EXPECT_EQ(read(unit, 700, 10), mapped);
    EXPECT_EQ(read(unit, 157, 2), (QVector<quint16>{0x4050, 150}));
    write(unit, 100, 0);
    EXPECT_EQ(read(unit, 155, 10), QVector<quint16>(10, 7));
}

// The default map: amplitudes alone in the size words, two echoes beyond a MapUsed of 2000.
TEST(MappedEchoes, TheDefaultMapReachesBeyondMapUsed)
{
    const QVector<LiveEcho> map = MappedEchoBehaviour().map();
    ASSERT_EQ(map.size(), 5);
    int beyond = 0;
    for (const LiveEcho &e : map) {
        EXPECT_LT(e.size, 256);
        beyond += e.start >= 2000 ? 1 : 0;
    }
    EXPECT_EQ(beyond, 2);
}
