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
    // A character on the line is a start bit, the data bits, the parity bit and the stop bits.
    struct Case {
        uint8_t commType;
        const char* settings;
        int16_t noBytes;
        int32_t ms;
    } cases[] = {
        {0, "9600,N,8,1", 7, 107},    // 10 bits: 1.04 ms a character, 7.3 ms
        {0, "9600,E,8,1", 205, 335},  // 11 bits: 1.15 ms a character, 234.9 ms
        {0, "2400,N,8,1", 7, 171},    // 4.17 x (7 + 10) + 100 = 170.8
        {0, "1200,N,8,1", 7, 242},    // 8.33 x 17 + 100 = 241.7
        {0, "1200,N,8,2", 7, 256},    // 11 bits
        {0, "300,N,8,1", 7, 242},     // below 1200 counts as 1200
        {4, "1200,O,8,1", 7, 256},    // 9.17 x 17 + 100 = 255.8
        {4, "1200,O,8,1", 205, 2071}, // a HART read of 100 registers: 9.17 x 215 + 100
        {0, "19200,N,8,1", 255, 355}, // at least 1 ms a character
        {1, "1200,N,8,1", 7, 100},    // dial-up: the reply time-out alone
        {2, "1200,N,8,1", 7, 100},
        {5, "1200,N,8,1", 7, 100},
    };
    core().glReplyTimeout = 100;
    for (const auto& c : cases)
        EXPECT_EQ(ReplyWaitMs(c.commType, QString::fromLatin1(c.settings), c.noBytes), c.ms)
            << int(c.commType) << " " << c.settings << " " << c.noBytes;
}

TEST_F(Timing, ARequestLeavesTheSerialPortAtTheLinesCharacterTime)
{
    struct Case {
        uint8_t commType;
        const char* settings;
        int requestBytes;
        int32_t ms;
    } cases[] = {
        {0, "9600,N,8,1", 518, 540},  // a programming record: 539.6 ms
        {0, "19200,N,8,1", 8, 5},     // 4.2 ms
        {4, "1200,O,8,1", 14, 129},   // a HART request: 128.3 ms, inside the modem's 130 ms key-up
        {1, "1200,N,8,1", 8, 67},     // on to the dial-up modem
        {2, "1200,N,8,1", 12, 0},     // sockets take the request at once
        {3, "1200,N,8,1", 12, 0},
        {5, "1200,N,8,1", 8, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RequestWireMs(c.commType, QString::fromLatin1(c.settings), c.requestBytes), c.ms)
            << int(c.commType) << " " << c.settings << " " << c.requestBytes;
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
