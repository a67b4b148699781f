/*
 * Overlays computed clock, record and totaliser words on the values of a register read, and takes
 * writes to the totals and the clock. Nothing runs in the background: the totals move only when a
 * read touches the record or the totals, by the flow multiplied by the time since the last such
 * read. Both views draw on the same m_rst and m_mst, so advance() has to run before either is laid
 * out. Setting the clock only changes an offset, which now() adds to the clock source at every
 * call.
 */
#include "flowrecord.h"

#include "params/RegisterMap.h"

#include <array>
#include <cmath>

namespace vz::sim {

namespace {

constexpr int kRecordBytes = 2 * vz::kRtcRamRecordCount;
constexpr quint16 kFlowPercent = 121;  // hundredths of a percent of Flow Max, in the live block
constexpr quint16 kClockSet = 2500;     // 2500 .. 2506, BCD
constexpr quint16 kClockSetCount = 7;
constexpr quint16 kTotaliser = 2547;    // 2547 .. 2554 resettable, 2555 .. 2562 master
constexpr quint16 kTotaliserWords = 4;
// Two totals of 8 registers each, 4 that read 0 and 4 that hold the value: 16 in all.
constexpr quint16 kTotalsCount = 2 * kTotaliserWords * 2;

// Only the low byte counts, one decimal digit in each half: 0x59 gives 5 * 10 + 9 = 59.
int fromBcd(quint16 value)
{
    const int low = value & 0xFF;
    return (low >> 4) * 10 + (low & 0x0F);
}

// Seconds and milliseconds become 0, so two moments within one minute compare equal; advance()
// depends on this to notice a new minute.
QDateTime minuteOf(const QDateTime &t)
{
    QDateTime m = t;
    m.setTime(QTime(t.time().hour(), t.time().minute()));
    return m;
}

// Puts a value of `words` 16-bit words into the byte image from `at`: most significant word
// first, each word low byte first.
void putWords(std::array<quint8, kRecordBytes> &m, int at, quint64 value, int words)
{
    // With value 0x00012345, at 7 and words 2, the words are 0x0001 and 0x2345, and bytes 7 to 10
    // become 01 00 45 23.
    for (int w = 0; w < words; ++w) {
        const quint16 word = quint16(value >> (16 * (words - 1 - w)));
        m[size_t(at + 2 * w)] = quint8(word & 0xFF);
        m[size_t(at + 2 * w + 1)] = quint8(word >> 8);
    }
}

} // namespace

// An empty std::function would throw when called, so it is replaced here and now() can call
// m_clock without a check.
FlowRecordBehaviour::FlowRecordBehaviour(Clock clock)
    : m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
{
}

QDateTime FlowRecordBehaviour::now() const
{
    return m_clock().addMSecs(m_clockOffsetMs);
}

void FlowRecordBehaviour::setTotals(quint64 resettable, quint64 master)
{
    m_rst = resettable;
    m_mst = master;
    // The carry belongs to the old totals; dropping it keeps a leftover fraction from tipping the
    // new ones one step higher.
    m_carry = 0;
}

QVector<quint16> FlowRecordBehaviour::clockWords(const QDateTime &now)
{
    const QTime t = now.time();
    const QDate d = now.date();
    // 14:05:09 on 23 June 2024 gives 0x0509, 0x170E, 6 and 24.
    return {quint16(t.minute() << 8 | t.second()), quint16(d.day() << 8 | t.hour()), quint16(d.month()),
            quint16(d.year() % 100)};
}

QVector<quint16> FlowRecordBehaviour::recordWords(const QDateTime &recordTime, quint32 prevFlow, quint32 newFlow,
                                                  quint64 rst, quint64 mst, quint16 cDist)
{
    // The unit keeps the record as a byte image M0..M31, each register holding two of its
    // bytes with the even one in the low byte.
    std::array<quint8, kRecordBytes> m{};
    m[0] = quint8(recordTime.time().second());
    m[1] = quint8(recordTime.time().minute());
    m[2] = quint8(recordTime.time().hour());
    m[3] = quint8(recordTime.date().day());
    m[4] = quint8(recordTime.date().month());
    // The distance is split: its low byte is here and its high byte in M31, the one byte left
    // after the totals. 0x1234 puts 0x34 in M5 and 0x12 in M31.
    m[5] = quint8(cDist & 0xFF);
    m[6] = quint8(recordTime.date().year() % 100);
    // The four values fill M7 to M30 without a gap. They start at an odd byte, so their words
    // straddle registers: register 3 holds M6 in its low byte and M7, the first byte of prevFlow,
    // in its high byte.
    putWords(m, 7, prevFlow, 2);
    putWords(m, 11, newFlow, 2);
    putWords(m, 15, rst, 4);
    putWords(m, 23, mst, 4);
    m[31] = quint8(cDist >> 8);
    QVector<quint16> words;
    for (int k = 0; k < vz::kRtcRamRecordCount; ++k)
        words.append(quint16(m[size_t(2 * k + 1)] << 8 | m[size_t(2 * k)]));
    return words;
}

quint32 FlowRecordBehaviour::flow(const RegisterImage &image) const
{
    // A flow set by a test wins over the image, even when it is 0.
    if (m_setFlow)
        return *m_setFlow;
    const quint32 flowMax = vz::JoinWords(image.value(vz::RegFlowMax), image.value(vz::RegFlowMax + 1));
    if (flowMax == 0)
        return kDefaultFlow;
    // The 5000 rounds to the nearest unit: 12345 at 3333 gives 41145885 / 10000 = 4114.59, so
    // 4115. The product is formed in 64 bits because it can exceed 32.
    return quint32((quint64(flowMax) * image.value(kFlowPercent) + 5000) / 10000);
}

void FlowRecordBehaviour::advance(const QDateTime &now, quint32 flow)
{
    // The first call has no earlier moment to count from, and a clock that stands still or went
    // back adds nothing.
    if (m_running && m_last.isValid() && m_last < now) {
        // A flow of 12345 over 100 ms is 1234.5: the totals grow by 1234 and 0.5 is carried, so
        // the next 100 ms add 1235. Without the carry, frequent reads would lose the fractions.
        const double growth = double(flow) * double(m_last.msecsTo(now)) / 1000.0 + m_carry;
        const double whole = std::floor(growth);
        m_carry = growth - whole;
        m_rst += quint64(whole);
        m_mst += quint64(whole);
    }
    // Moved on even when the unit is not running, so that time between reads made while it stood
    // still is not added later.
    m_last = now;
    const QDateTime minute = minuteOf(now);
    // The previous flow is the one seen at the first read within a minute. m_recordMinute starts
    // out invalid, so the very first read counts as a new minute.
    if (minute != m_recordMinute) {
        m_recordMinute = minute;
        m_prevFlow = flow;
    }
}

Verdict FlowRecordBehaviour::onRead(SimUnit &unit, quint16 first, QVector<quint16> &values)
{
    const qsizetype count = values.size();
    // Two ranges overlap when each starts before the other ends, so a read that catches a single
    // register of a block is enough.
    const bool clock = first < vz::RegClockNow + vz::kClockNowCount && first + count > vz::RegClockNow;
    const bool record = first < vz::RegRtcRamRecord + vz::kRtcRamRecordCount && first + count > vz::RegRtcRamRecord;
    const bool totals = first < kTotaliser + kTotalsCount && first + count > kTotaliser;
    if (!clock && !record && !totals)
        return Verdict::proceed();
    // One moment serves the whole read, so clock, record and totals in one reply agree.
    const QDateTime now = this->now();
    // Copies only the part of a block the read covers. A read of two registers from 2533 skips the
    // first two clock words and gets the month and the year.
    auto place = [&](quint16 from, const QVector<quint16> &block) {
        for (int k = 0; k < block.size(); ++k) {
            const int at = from + k - first;
            if (at >= 0 && at < count)
                values[at] = block[k];
        }
    };
    if (clock)
        place(vz::RegClockNow, clockWords(now));
    if (record) {
        const quint32 flowNow = flow(unit.image());
        advance(now, flowNow);
        place(vz::RegRtcRamRecord, recordWords(m_recordMinute, m_prevFlow, flowNow, m_rst, m_mst,
                                               unit.image().value(vz::RegLiveDistance)));
    }
    if (totals) {
        // A read that covers the record as well has already advanced the totals above.
        if (!record)
            advance(now, flow(unit.image()));
        // Each total takes 8 words, highest first: 1000000 (0xF4240) becomes six zeros, 0x000F and
        // 0x4240.
        QVector<quint16> words;
        for (quint64 total : {m_rst, m_mst})
            for (int w = 2 * kTotaliserWords - 1; w >= 0; --w)
                // A total is 64 bits: the words above them read 0.
                words.append(w < kTotaliserWords ? quint16(total >> (16 * w)) : quint16(0));
        place(kTotaliser, words);
    }
    return Verdict::proceed();
}

Verdict FlowRecordBehaviour::onWrite(SimUnit &unit, quint16 address, quint16 &value)
{
    if (address >= kTotaliser && address < kTotaliser + kTotalsCount) {
        // 2547 gives shift 112 and is dropped below, 2551 gives 48 and 2554 gives 0. From 2555 on
        // k is 8 or more, which picks the master total and starts the same shifts again.
        const int k = address - kTotaliser;
        quint64 &total = k < 2 * kTotaliserWords ? m_rst : m_mst;
        const int shift = 16 * (2 * kTotaliserWords - 1 - k % (2 * kTotaliserWords));
        // The words above a total's 64 bits hold nothing.
        if (shift < 64)
            total = (total & ~(quint64(0xFFFF) << shift)) | (quint64(value) << shift);
        m_carry = 0;
        return Verdict::done();
    }
    if (address >= kClockSet && address < kClockSet + kClockSetCount) {
        // Only the fact of the write is noted, bit 3 for 2503 for example; the value is read from
        // the image when the store command comes.
        m_clockWritten |= quint8(1u << (address - kClockSet));
        return Verdict::proceed();
    }
    if (address != vz::RegCommand || value != vz::CmdStoreClock)
        return Verdict::proceed();
    RegisterImage &image = unit.image();
    // While the unit is locked the clock stays as it is, and the bits are kept for a later store.
    if (image.value(vz::RegUnlock) == vz::kUnlockReadyValue && m_clockWritten != 0) {
        const QDateTime current = now();
        auto part = [&](int k, int own) {
            return (m_clockWritten & (1u << k)) ? fromBcd(image.value(quint16(kClockSet + k))) : own;
        };
        const QDate date(2000 + part(6, current.date().year() % 100), part(4, current.date().month()),
                         part(3, current.date().day()));
        const QTime time(part(2, current.time().hour()) % 24, part(1, current.time().minute()),
                         part(0, current.time().second()));
        // An impossible date or time, such as 31 February, leaves the clock alone, yet the written
        // marks are still cleared. The difference is added because `current` already includes the
        // old offset: 60000 ms set earlier plus a move of 240000 makes 300000.
        if (date.isValid() && time.isValid())
            m_clockOffsetMs += current.msecsTo(QDateTime(date, time));
        m_clockWritten = 0;
    }
    // The store locks the unit again and lets it run.
    image.setValue(vz::RegUnlock, 0);
    value = vz::CmdRun;
    return Verdict::proceed();
}

} // namespace vz::sim
