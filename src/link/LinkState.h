#pragma once

// State of the connection manager that the keep-alive, the connection-time limit and the
// link-server session share: the end of the allowed session time, the warning flags, the
// keep-alive's idle count and the last socket error. One instance for the program; tests
// reset it.

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>

namespace vz {

struct LinkState {
    QString msEndTime;      // end of the allowed session time: seconds after midnight, as text
    QDate mdtEndDate;       // the day msEndTime falls on
    bool mbl10MinFlag = false;
    bool mbl5MinFlag = false;
    double mdSecondsRemained = 0; // seconds left, as the connection-time check computed them last
    int16_t miIdleTicks = 0;   // the keep-alive's idle ten-second ticks
    int16_t miLastSockErr = 0; // the socket error reported last

    // The date and time now; tests replace it.
    std::function<QDateTime()> now;

    QDateTime currentDateTime() const { return now ? now() : QDateTime::currentDateTime(); }

    static LinkState& instance();
    static void reset();
};

inline LinkState& linkState() { return LinkState::instance(); }

// The end of a session of the given hours that starts at start: seconds after midnight
// (reduced by whole days) as text, and the day it falls on.
struct SessionEnd {
    QString endTime;
    QDate endDate;
};
SessionEnd ComputeSessionEnd(const QDateTime& start, double hours);

} // namespace vz
