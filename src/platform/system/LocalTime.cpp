#include "platform/system/LocalTime.h"

namespace vz {

QDateTime LocalNow()
{
    // The minute of UTC time whose offset is kept; each thread keeps its own.
    thread_local qint64 minute = -1;
    thread_local int offset = 0;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 thisMinute = now >= 0 ? now / 60000 : (now - 59999) / 60000;
    if (thisMinute != minute) {
        offset = QDateTime::fromMSecsSinceEpoch(now, Qt::LocalTime).offsetFromUtc();
        minute = thisMinute;
    }
    return QDateTime::fromMSecsSinceEpoch(now, Qt::OffsetFromUTC, offset);
}

}  // namespace vz
