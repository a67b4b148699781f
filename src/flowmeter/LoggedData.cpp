/*
 * Turns the block of logged registers into display texts and puts them into the grid rows laid out
 * for the requested blocks. Activation builds the row plan, and startReading() then starts a timer
 * whose ticks read, decode and show the log until the shown flags are set. The decoded log and
 * those flags outlive a deactivation, so the next activation refills the new layout without
 * another read. The plan has to exist before values are shown, because it tells where each block's
 * label rows begin.
 */
#include "flowmeter/LoggedData.h"

#include "core/CoreState.h"
#include "core/Exchange.h"
#include "core/Frames.h"
#include "core/NumberFormat.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "core/UnitTables.h"
#include "params/ParameterIO.h"
#include "params/RegisterMap.h"

namespace vz {

namespace {

constexpr int kLoggedDataBlockBytes = 2 * kLoggedDataCount;

// In the date and time words each half is a separate BCD byte, so the halves are taken apart
// before they are turned into text.
int hi(uint16_t w)
{
    return w >> 8;
}
int lo(uint16_t w)
{
    return w & 0xFF;
}
// Parts are not padded: bytes 0x09, 0x05 and 0x00 give "9:5:0".
QString timeText(int hours, int minutes, int seconds)
{
    return LoggedBcdText(hours) + QLatin1Char(':') + LoggedBcdText(minutes) + QLatin1Char(':') + LoggedBcdText(seconds);
}
QString dateText(int day, int month, int year)
{
    return LoggedBcdText(day) + QLatin1Char('/') + LoggedBcdText(month) + QLatin1Char('/') + LoggedBcdText(year);
}

// A time and its date overlap in one word. With 0x3015, 0x0907, 0x0316 from word o, time(o) gives
// "9:15:30" and date(o + 1) gives "7/3/16". Both also use the word after their offset, and nothing
// checks the index, so o + 1 must stay below kLoggedDataCount.
struct Words {
    std::array<uint16_t, kLoggedDataCount> w{};
    // Seconds and minutes in one word, hours and day in the next.
    QString time(int o) const { return timeText(hi(w[size_t(o + 1)]), lo(w[size_t(o)]), hi(w[size_t(o)])); }
    // Starts at the word holding hours and day, so callers pass an offset one higher than for the
    // matching time.
    QString date(int o) const { return dateText(lo(w[size_t(o)]), hi(w[size_t(o + 1)]), lo(w[size_t(o + 1)])); }
    QString flow(int o) const
    {
        // The joined value counts ten-thousandths: 12345 is shown as "1.2345".
        return FormatPicture(double(JoinWords(w[size_t(o)], w[size_t(o + 1)])) / 10000.0, QStringLiteral("0.0000"));
    }
};

LoggedDataGridRow labelRow(const QString& left, const QString& right)
{
    LoggedDataGridRow r;
    r.cells[0] = left;
    r.cells[2] = right;
    return r;
}

}  // namespace

LoggedDataView::~LoggedDataView() = default;

QString LoggedBcdText(int byte)
{
    // BCD digits read correctly as hexadecimal, so 0x23 is "23" and not 35. A half-byte above 9 is
    // not rejected but shows as a letter, 0x1A as "1A".
    return QString::number(byte & 0xFF, 16).toUpper();
}

std::optional<LoggedDataLog> DecodeLoggedDataBlock(const QByteArray& data)
{
    // Checked before any indexing; bytes beyond the block are ignored.
    if (data.size() < kLoggedDataBlockBytes)
        return std::nullopt;
    Words d;
    for (int k = 0; k < kLoggedDataCount; ++k)
        d.w[size_t(k)] = uint16_t(MakeWord(uint8_t(data[2 * k]), uint8_t(data[2 * k + 1])));
    LoggedDataLog log;
    const int temps[2] = {kLoggedTempMin, kLoggedTempMax};
    const int flows[2] = {kLoggedFlowMin, kLoggedFlowMax};
    const int flows24[2] = {kLoggedFlow24Min, kLoggedFlow24Max};
    // k is the table column: 0 takes the minimum's registers, 1 the maximum's.
    for (size_t k = 0; k < 2; ++k) {
        const int t = temps[k];
        // The word holds tenths of a degree plus the offset: with an offset of 2732, 2982 becomes
        // "25.0", and a word below the offset gives a negative temperature.
        log.vTempLog[0][k] =
            FormatPicture((double(d.w[size_t(t)]) - kTemperatureOffset) / 10.0, QStringLiteral("0.0"));
        log.vTempLog[1][k] = d.time(t + 1);
        log.vTempLog[2][k] = d.date(t + 2);
        const int f = flows[k];
        log.vFlowLog[0][k] = d.flow(f);
        log.vFlowLog[1][k] = d.time(f + 2);
        log.vFlowLog[2][k] = d.date(f + 3);
        const int f24 = flows24[k];
        log.vFlowLog[3][k] = d.flow(f24);
        log.vFlowLog[4][k] = timeText(hi(d.w[size_t(f24 + 3)]), lo(d.w[size_t(f24 + 2)]), hi(d.w[size_t(f24 + 2)]));
    }
    for (int n = 0; n < kLoggedWatchDogEvents; ++n) {
        const int e = kLoggedWatchDog + n * kLoggedWatchDogRegisters;
        log.vWatchDogLog[size_t(n)][0] = d.time(e);
        log.vWatchDogLog[size_t(n)][1] = d.date(e + 1);
    }
    return log;
}

LoggedDataGridPlan InitLoggedDataGrid(const LoggedDataRequest& request, const QString& totalUnitAbbr)
{
    LoggedDataGridPlan plan;
    int row = 0;
    auto put = [&](const LoggedDataGridRow& r) {
        // All four blocks together need 5 + 7 + 12 + 34 = 58 rows, one more than the grid has; the
        // check then drops the empty row after the totals.
        if (row < kLoggedDataGridRows)
            plan.rows[size_t(row)] = r;
        ++row;
    };
    auto block = [&](LoggedDataBlock b, const QString& title, const std::vector<LoggedDataGridRow>& labels) {
        LoggedDataGridRow t;
        t.title = true;
        t.cells.fill(title);
        put(t);
        // Taken after the title went in, so it points at the first label: with temperature and
        // flow asked for, flow's title is row 5 and this is 6.
        plan.firstLabelRow[size_t(b)] = row;
        for (const LoggedDataGridRow& r : labels)
            put(r);
        put(LoggedDataGridRow{});
    };
    const QString time = QStringLiteral("Time(hh:mm:ss):");
    const QString date = QStringLiteral("Date(dd/mm/yy):");
    if (request.temp)
        block(kLoggedTempBlock, QStringLiteral("Temp Logged Data"),
              {labelRow(QStringLiteral("MinTemp:"), QStringLiteral("MaxTemp:")), labelRow(time, time),
               labelRow(date, date)});
    if (request.flow)
        block(kLoggedFlowBlock, QStringLiteral("Flow Logged Data"),
              {labelRow(QStringLiteral("MinFlow:"), QStringLiteral("MaxFlow:")), labelRow(time, time),
               labelRow(date, date), labelRow(QStringLiteral("MinFlow24:"), QStringLiteral("MaxFlow24:")),
               labelRow(QStringLiteral("MinFlow24Time:"), QStringLiteral("MaxFlow24Time:"))});
    if (request.watchDog) {
        std::vector<LoggedDataGridRow> events;
        for (int n = 1; n <= kLoggedWatchDogEvents; ++n)
            events.push_back(labelRow(QStringLiteral("Time %1(hh:mm:ss):").arg(n), QStringLiteral("Date %1(dd/mm/yy):").arg(n)));
        block(kLoggedWatchDogBlock, QStringLiteral("Watch Dog"), events);
    }
    if (request.total) {
        std::vector<LoggedDataGridRow> totals;
        for (int n = 1; n <= 32; ++n)
            totals.push_back(labelRow(QStringLiteral("Total%1(").arg(n) + totalUnitAbbr + QStringLiteral("):"),
                                      QStringLiteral("Date %1(dd/mm/yy):").arg(n)));
        block(kLoggedTotalBlock, QStringLiteral("Total Logged Data"), totals);
    }
    return plan;
}

// The view is held by reference and must outlive this object. The lambda's use of this is bounded
// by the timer, a member whose destruction ends the connection.
LoggedData::LoggedData(LoggedDataView& view)
    : view_(view)
{
    timer_.setSingleShot(false);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tmrRdLoggedData_Timer(); });
}

void LoggedData::Form_Load()
{
    blTempShown_ = blFlowShown_ = blTotalShown_ = blWatchDogShown_ = false;
}

void LoggedData::Form_Activate()
{
    ShellState& sh = shell();
    sh.ActiveFrmNo = uint8_t(kLoggedDataWindow);
    sh.gFormOpen[size_t(kLoggedDataWindow)] = uint8_t(kLoggedDataWindow);
    active_ = true;
    view_.setColumnWidths(kLoggedDataColumnTwips);
    plan_ = InitLoggedDataGrid(request_, GetTotalUnitAbbr());
    for (int r = 0; r < kLoggedDataGridRows; ++r)
        view_.setGridRow(r, plan_.rows[size_t(r)]);
    // Values read before stay in their rows while the block stays where it was.
    if (blTempShown_)
        ShowTempLog();
    if (blFlowShown_)
        ShowFlowLog();
    if (blWatchDogShown_)
        ShowWatchDogLog();
}

void LoggedData::startReading()
{
    // A window that lost the focus during the wait stays stopped.
    if (!active_)
        return;
    // The interval is taken at each start, so a changed poll interval applies from the next
    // activation.
    timer_.start(core().glPollInterval);
}

void LoggedData::Form_Deactivate()
{
    active_ = false;
    timer_.stop();
}

void LoggedData::Form_Unload()
{
    active_ = false;
    timer_.stop();
    shell().gFormOpen[size_t(kLoggedDataWindow)] = 0;
}

// Reads nothing itself: the old values stay in the grid until a running timer's next tick
// succeeds.
void LoggedData::cmdRdLog_Click()
{
    blTempShown_ = blFlowShown_ = blTotalShown_ = blWatchDogShown_ = false;
}

void LoggedData::tmrRdLoggedData_Timer()
{
    // Totals alone cause no traffic, since the block read here has no values for them.
    if (!request_.temp && !request_.flow && !request_.watchDog)
        return;
    if (blTempShown_ && blFlowShown_ && blWatchDogShown_)
        return;
    // One exchange at a time: a tick that finds one in flight, or its own read still going,
    // is skipped.
    if (ticking_ || IsExchangeBusy())
        return;
    ticking_ = true;
    // A failure leaves the shown flags as they were, so the next tick tries again.
    if (!ReadLoggedDataBlock()) {
        SetStatusPanel(QStringLiteral("Read Temp Logged Data failed."));
    } else {
        blTempShown_ = ShowTempLog();
        blFlowShown_ = ShowFlowLog();
        blWatchDogShown_ = ShowWatchDogLog();
    }
    ticking_ = false;
}

bool LoggedData::ReadLoggedDataBlock()
{
    if (!ReadRegistersRetry(shell().glDeviceID, RegLoggedData, int16_t(kLoggedDataCount), 3, GetRetryWait())) {
        SetStatusPanel(QStringLiteral("Read Logged Data failed."));
        return false;
    }
    // Skips the three reply bytes ahead of the data. A short reply yields fewer bytes, which the
    // decoder refuses, and log_ keeps its earlier content.
    const std::optional<LoggedDataLog> log = DecodeLoggedDataBlock(core().gbyRxBuf.mid(3, kLoggedDataBlockBytes));
    if (!log)
        return false;
    log_ = *log;
    return true;
}

template <size_t N>
void LoggedData::showBlock(LoggedDataBlock block, const std::array<std::array<QString, 2>, N>& table)
{
    // Asks the plan and not the request, because a setter may have changed the request since the
    // grid was laid out; -1 means the block has no rows to fill.
    const int first = plan_.firstLabelRow[size_t(block)];
    if (first < 0)
        return;
    for (size_t k = 0; k < N; ++k) {
        const int row = first + int(k);
        if (row >= kLoggedDataGridRows)
            return;
        view_.setGridCell(row, 1, table[k][0]);
        view_.setGridCell(row, 3, table[k][1]);
    }
}

// Returns true even when the block was not asked for, as do the two methods below; otherwise its
// flag would stay clear and the timer would read the block again on every tick.
bool LoggedData::ShowTempLog()
{
    if (request_.temp)
        showBlock(kLoggedTempBlock, log_.vTempLog);
    return true;
}

bool LoggedData::ShowFlowLog()
{
    if (request_.flow)
        showBlock(kLoggedFlowBlock, log_.vFlowLog);
    return true;
}

bool LoggedData::ShowWatchDogLog()
{
    if (request_.watchDog)
        showBlock(kLoggedWatchDogBlock, log_.vWatchDogLog);
    return true;
}

}  // namespace vz
