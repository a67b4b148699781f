// The machine's serial ports as the Options dialog finds them: names in natural order, the
// configured port after them unless listed, and the fallback names.

#include "platform/ports/SerialPortList.h"

#include <gtest/gtest.h>

using namespace vz;

namespace {

struct Provided {
    explicit Provided(QStringList names)
        : previous(SerialPortList::setProvider([names] { return names; }))
    {
    }
    ~Provided() { SerialPortList::setProvider(previous); }
    SerialPortList::Provider previous;
};

TEST(SerialPortList, TheConfiguredPortFollowsTheListedOnesUnlessListed)
{
    const Provided ports({"ttyS0", "ttyUSB0", "ttyS10"});
    EXPECT_EQ(SerialPortList::available(), (QStringList{"ttyS0", "ttyUSB0", "ttyS10"}));
    EXPECT_EQ(SerialPortList::available("/dev/pts/7"), (QStringList{"ttyS0", "ttyUSB0", "ttyS10", "/dev/pts/7"}));
    EXPECT_EQ(SerialPortList::available("/dev/ttyUSB0"), (QStringList{"ttyS0", "ttyUSB0", "ttyS10"}));
    EXPECT_EQ(SerialPortList::available("  "), (QStringList{"ttyS0", "ttyUSB0", "ttyS10"}));
    EXPECT_TRUE(SerialPortList::sameName("ttyS1", "/dev/ttyS1"));
    EXPECT_FALSE(SerialPortList::sameName("ttyS1", "ttyS11"));
    EXPECT_FALSE(SerialPortList::sameName("", ""));
}

TEST(SerialPortList, TheFallbackIsTtyS0ToTtyS15)
{
    const QStringList fallback = SerialPortList::fallback();
    ASSERT_EQ(fallback.size(), 16);
    EXPECT_EQ(fallback.first(), "ttyS0");
    EXPECT_EQ(fallback.last(), "ttyS15");
}

} // namespace
