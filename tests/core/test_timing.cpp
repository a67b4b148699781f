// Time-out settings, the reply wait of one pass, and the traffic text.

#include "CoreTestSupport.h"
#include "core/Exchange.h"
#include "core/Timing.h"

using namespace vz;

namespace {
class Timing : public test::CoreFixture {};
}  // namespace

TEST_F(Timing, SettingsFromTheListIndexes)
{
    struct Case {
        uint8_t index;
        int32_t retryWait, replyTimeout;
    } responses[] = {{0, 10, 20}, {1, 100, 100}, {5, 500, 500}, {40, 4000, 4000}};
    for (const auto& c : responses) {
        core().gbyResponseTime = c.index;
        UpdateReplyTimeout();
        EXPECT_EQ(GetRetryWait(), c.retryWait) << int(c.index);
        EXPECT_EQ(core().glReplyTimeout, c.replyTimeout) << int(c.index);
    }

    struct Cycle {
        uint8_t index;
        int32_t ms;
    } cycles[] = {{0, 100}, {1, 500}, {2, 1000}, {3, 2000}, {61, 60000}};
    for (const auto& c : cycles) {
        core().gbyCycleTime = c.index;
        UpdatePollInterval();
        EXPECT_EQ(core().glPollInterval, c.ms) << int(c.index);
    }
}

TEST_F(Timing, ReplyWaitAddsTheTransferTimeOnlyOnDirectSerialAndHart)
{
    struct Case {
        uint8_t commType;
        const char* settings;
        int16_t noBytes;
        int32_t ms;
    } cases[] = {
        {0, "9600,N,8,1", 7, 107},   // 1 ms a byte at 4000 baud and above
        {0, "2400,N,8,1", 7, 157},   // 3.333 x 17 + 100 = 156.7
        {0, "1200,N,8,1", 7, 213},
        {0, "300,N,8,1", 7, 213},    // below 1200 counts as 1200
        {4, "1200,O,8,1", 7, 213},
        {0, "19200,N,8,1", 255, 355},
        {1, "1200,N,8,1", 7, 100},   // dial-up: the reply time-out alone
        {2, "1200,N,8,1", 7, 100},
        {5, "1200,N,8,1", 7, 100},
    };
    core().glReplyTimeout = 100;
    for (const auto& c : cases)
        EXPECT_EQ(ReplyWaitMs(c.commType, QString::fromLatin1(c.settings), c.noBytes), c.ms)
            << int(c.commType) << " " << c.settings;
}

TEST_F(Timing, TrafficTexts)
{
    struct Case {
        double n;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},
        {1023, "1023 bytes"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1024.0 * 1024 * 2.25, "2.25 MB"},
        {1024.0 * 1024 * 1024, "1.00 GB"},
        {1024.0 * 1024 * 1024 * 1024, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatByteSize(c.n), QString::fromLatin1(c.text)) << c.n;
}
