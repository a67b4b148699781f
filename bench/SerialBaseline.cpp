#include "SerialBaseline.h"

#include "BenchSupport.h"
#include "core/Exchange.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace vz::bench {

namespace {

uint16_t wordAt(const QByteArray& frame, int i)
{
    return uint16_t(uint8_t(frame[i]) << 8 | uint8_t(frame[i + 1]));
}

}  // namespace

SimLog::SimLog(const QString& path) : path_(path), offset_(QFileInfo(path).size()) {}

QList<LoggedExchange> SimLog::take()
{
    // devsim logs a reply once its last byte is written: give the last line of the round a
    // moment to reach the file.
    QThread::msleep(100);
    QList<LoggedExchange> round;
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text) || !file.seek(offset_))
        return round;
    // "TIME pty unit=N > 01 03 ...  [note]"; replies "<", dropped bytes "x".
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).section(QStringLiteral("  ["), 0, 0).trimmed();
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() < 5 || parts[1] != QLatin1String("pty"))
            continue;
        const QByteArray frame = QByteArray::fromHex(parts.mid(4).join(QString()).toLatin1());
        if (parts[3] == QLatin1String(">"))
            round.append({frame, 0});
        else if (parts[3] == QLatin1String("<") && !round.isEmpty())
            round.last().replyBytes = int(frame.size());
    }
    offset_ = file.pos();
    return round;
}

SerialBaseline::SerialBaseline(const QString& path, int baud)
{
    if (!LibmodbusClient::available()) {
        out() << "libmodbus baseline missing: the bench was built without libmodbus (Debian libmodbus-dev); "
                 "the targets are against the wire time\n"
              << Qt::endl;
        return;
    }
    ready_ = client_.openSerial(path, baud);
    if (!ready_)
        out() << "libmodbus baseline missing: " << client_.errorText() << "; the targets are against the wire time\n"
              << Qt::endl;
}

bool SerialBaseline::exchange(const LoggedExchange& e, const ReplayRules& rules)
{
    const QByteArray& r = e.request;
    const int unit = uint8_t(r[0]);
    const uint8_t function = uint8_t(r[1]);
    const bool standard = (function == 3 || function == 6) ? r.size() == 8 : function == 16 && r.size() >= 11;
    if (!standard)
        return client_.exchangeRaw(r, e.replyBytes > 0 ? e.replyBytes : rules.unansweredReplyBytes);
    if (function == 3)
        return client_.readRegisters(unit, wordAt(r, 2), wordAt(r, 4));
    if (function == 6)
        return client_.writeRegister(unit, wordAt(r, 2), wordAt(r, 4));
    std::vector<uint16_t> values;
    for (int i = 7; i + 1 < r.size() - 2; i += 2)
        values.push_back(wordAt(r, i));
    return client_.writeRegisters(unit, wordAt(r, 2), values);
}

void SerialBaseline::playRound(const QList<LoggedExchange>& round, const QString& portSettings, const ReplayRules& rules)
{
    QElapsedTimer clock;
    // Bytes the program's round left on the line (a reply that came after it had given up) are
    // not this round's: the program throws such bytes away before each request, libmodbus not.
    client_.flush();
    clock.start();
    bool complete = true;
    for (const LoggedExchange& e : round) {
        if (e.request.size() < 4) {
            complete = false;
            continue;
        }
        const bool answered = e.replyBytes > 0;
        const int replyBytes = answered ? e.replyBytes : rules.unansweredReplyBytes;
        const int margin = answered ? kTimeoutMarginMs : 0;
        client_.setReplyTimeoutMs(RequestWireMs(0, portSettings, int(e.request.size()))
                                  + ReplyWaitMs(0, portSettings, int16_t(replyBytes)) + margin);
        // A stall while the reply crosses the line delays its next byte alike.
        client_.setByteTimeoutMs(kByteTimeoutMs + margin);
        bool replied = exchange(e, rules);
        // A reply later than the margin, or one garbled by bytes of an earlier reply: what the
        // line holds is thrown away and the request asked again; the round's time keeps the
        // failed attempt.
        for (int again = 0; answered && !replied && again < kAskAgain; ++again) {
            client_.flush();
            ++askedAgain_;
            replied = exchange(e, rules);
        }
        if (replied != answered) {
            complete = false;
            // A reply later still must not be taken for the next request's.
            if (answered)
                client_.flush();
        }
        int pauseMs = answered ? 0 : rules.unansweredPauseMs;
        for (const PauseAfter& p : rules.pauses) {
            if (p.function == uint8_t(e.request[1]) && (p.address < 0 || p.address == wordAt(e.request, 2)))
                pauseMs += p.ms;
        }
        if (pauseMs > 0)
            QThread::msleep(ulong(pauseMs));
    }
    if (complete && !round.isEmpty())
        elapsedMs.push_back(double(clock.nsecsElapsed()) / 1e6);
    else
        ++incompleteRounds_;
}

bool SerialBaseline::report(const std::vector<double>& oursMs) const
{
    if (!ready_)
        return true;
    const double median = percentile(oursMs, 0.5);
    const double baseMedian = percentile(elapsedMs, 0.5);
    const int played = int(elapsedMs.size()) + incompleteRounds_;
    out() << QStringLiteral("  libmodbus elapsed median %1 ms, worst %2 ms (%3 of %4 rounds of the same exchanges and pauses "
                            "complete%5)\n")
                 .arg(baseMedian, 0, 'f', 1)
                 .arg(percentile(elapsedMs, 1.0), 0, 'f', 1)
                 .arg(elapsedMs.size())
                 .arg(played)
                 .arg((incompleteRounds_ > 0 ? QStringLiteral("; a round missing a reply is left out") : QString())
                      + (askedAgain_ > 0 ? QStringLiteral("; %1 request(s) asked again after a late or garbled reply").arg(askedAgain_)
                                         : QString()));
    const bool complete = played > 0 && 2 * int(elapsedMs.size()) >= played && baseMedian > 0;
    return reportAgainstLibmodbus(QStringLiteral("median"), complete ? median / baseMedian : 0, kRatioTarget, complete);
}

}  // namespace vz::bench
