#pragma once

// The serial benches' baseline: the program's own round, as devsim logged it on its pty, played
// again by a plain libmodbus client on the same pty against the same devsim, in turn with the
// program's rounds, so that both meet the same machine at the same time.

#include "LibmodbusClient.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace vz::bench {

// One request devsim took on its pty and the length of the reply it gave (0: none).
struct LoggedExchange {
    QByteArray request;
    int replyBytes = 0;
};

// devsim's log file: give devsimArgs() to devsim; take() returns the pty's exchanges logged since
// the last take().
class SimLog {
public:
    explicit SimLog(const QString& path);
    QStringList devsimArgs() const { return {QStringLiteral("--log"), path_}; }
    QList<LoggedExchange> take();

private:
    QString path_;
    qint64 offset_ = 0;
};

// The pauses the program makes by its own rules: after a request of `function` whose register
// (bytes 2 and 3) is `address` (-1: any).
struct PauseAfter {
    uint8_t function = 0;
    int address = -1;
    int ms = 0;
};

struct ReplayRules {
    std::vector<PauseAfter> pauses;
    int unansweredReplyBytes = 0;  // the reply a request that got none was waiting for
    int unansweredPauseMs = 0;     // the program's pause after such a pass
};

class SerialBaseline {
public:
    // Opens the libmodbus client on the pty; open it before the program's port, which takes the
    // line for itself. Says on the bench's output when the baseline is missing.
    SerialBaseline(const QString& path, int baud);
    bool ready() const { return ready_; }

    // Plays one round of exchanges, timed: functions 3, 6 and 16 through libmodbus's own calls,
    // any other frame raw; the pauses of `rules` as plain sleeps. An exchange that got no reply
    // in the log waits the program's reply time-out for it on `portSettings`, as the program
    // did; one that got a reply waits kTimeoutMarginMs longer, for its first byte and for each
    // further one, so that a reply a loaded machine delays or stalls on its way is still taken
    // (the time-outs only bound waits that the reply's bytes end). Such an exchange that still
    // gets no valid reply (later than that, or garbled by bytes of an earlier reply) is asked
    // again, up to kAskAgain times, after the line is flushed; the round's time keeps the
    // failed attempts. A round in which an exchange still did not get the reply it had in the
    // log, or got one it had not, is left out of the figure.
    void playRound(const QList<LoggedExchange>& round, const QString& portSettings, const ReplayRules& rules);

    // libmodbus's figures and the program's median against them: at most kRatioTarget times
    // the median of libmodbus's complete rounds, checked when at least half of the rounds played
    // are complete. True when met.
    bool report(const std::vector<double>& oursMs) const;
    // Elapsed time of each complete round, in ms.
    std::vector<double> elapsedMs;

    static constexpr double kRatioTarget = 1.05;
    static constexpr int kTimeoutMarginMs = 1000;
    static constexpr int kByteTimeoutMs = 500;  // libmodbus's own between two bytes of a reply
    static constexpr int kAskAgain = 2;

private:
    bool exchange(const LoggedExchange& e, const ReplayRules& rules);

    LibmodbusClient client_;
    bool ready_ = false;
    int incompleteRounds_ = 0;
    int askedAgain_ = 0;
};

}  // namespace vz::bench
