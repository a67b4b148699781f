// The local time a window shows at every tick (the diagnostics caption's clock, the chart's time,
// the log record's start) is the system's local time in the machine's zone, whatever its offset
// from UTC, also across the minute at which the zone's offset is looked up again.

#include "platform/system/LocalTime.h"

#include <QByteArray>
#include <QDateTime>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <thread>

using namespace vz;

namespace {

// Sets the process's time zone (the TZ variable) while alive, and puts the old one back.
class Zone {
public:
    explicit Zone(const char* tz)
        : had_(qEnvironmentVariableIsSet("TZ"))
        , old_(qgetenv("TZ"))
    {
        qputenv("TZ", tz);
        tzset();
    }
    ~Zone()
    {
        if (had_)
            qputenv("TZ", old_);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool had_;
    QByteArray old_;
};

}  // namespace

TEST(LocalTime, NowIsTheSystemsLocalTimeInEveryZone)
{
    // Each zone in a thread of its own: a thread keeps the offset it looked up for the minute.
    for (const char* tz : {"UTC0", "XST-5:30", "YST+9", "ZST-13:45"}) {
        SCOPED_TRACE(tz);
        const Zone zone(tz);
        QDateTime before, shown, after;
        std::thread([&] {
            before = QDateTime::currentDateTime();
            shown = LocalNow();
            after = QDateTime::currentDateTime();
        }).join();
        EXPECT_EQ(shown.offsetFromUtc(), before.offsetFromUtc());
        // The same wall-clock time the system gives, to the millisecond between the two readings.
        const QDateTime wall(shown.date(), shown.time());
        EXPECT_GE(wall, QDateTime(before.date(), before.time()));
        EXPECT_LE(wall, QDateTime(after.date(), after.time()));
        // Read again in the same thread within the minute: the same offset, the time moving on.
        std::thread([&] {
            const QDateTime first = LocalNow();
            const QDateTime second = LocalNow();
            EXPECT_EQ(second.offsetFromUtc(), first.offsetFromUtc());
            EXPECT_GE(second, first);
        }).join();
    }
}
