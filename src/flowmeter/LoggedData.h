#pragma once

// The flow transmitter's logged data (window 48, "Logged Data"): the lowest and highest
// temperature and flow with their times and dates, the 24-hour flow extremes with their times
// and the times and dates of ten watchdog events, read in one block of 56 registers from 3000
// (layout in params/RegisterMap.h) and shown in a grid of 57 rows and 4 columns.
//
// The grid is laid out from row 0 by the blocks the Output Adjustment screen asked for, in the
// order temperature, flow, watchdog, totals: each block a bold title row across the four
// columns, its label rows (labels in columns 0 and 2, values in 1 and 3) and one empty row.
// Rows no block uses are emptied, so a block not asked for never shows what an earlier layout
// left there. The totals block is laid out but no read fills it.
//
// While the window is active a timer at the poll interval reads the block until it has been
// shown; "Read Logged Data" makes the next tick read it again. No widgets here: the window
// implements LoggedDataView.

#include <QByteArray>
#include <QString>
#include <QTimer>

#include <array>
#include <optional>
#include <vector>

namespace vz {

inline constexpr int kLoggedDataWindow = 48;
inline constexpr int kLoggedDataGridRows = 57;
inline constexpr int kLoggedDataGridCols = 4;
inline constexpr std::array<int, 4> kLoggedDataColumnTwips{1700, 1300, 1700, 1300};

// The decoded block: [row][0] the minimum (or an event's time), [row][1] the maximum (or its
// date).
struct LoggedDataLog {
    std::array<std::array<QString, 2>, 3> vTempLog;       // temperature, time, date
    std::array<std::array<QString, 2>, 5> vFlowLog;       // flow, time, date, 24-hour flow, its time
    std::array<std::array<QString, 2>, 10> vWatchDogLog;  // event n: time, date
};

// A BCD byte as its hexadecimal digits without a leading zero (0x05 "5", 0x23 "23").
QString LoggedBcdText(int byte);
// The 112 data bytes of the block (register order, high byte first); nothing when fewer.
std::optional<LoggedDataLog> DecodeLoggedDataBlock(const QByteArray& data);

// The blocks the Output Adjustment screen asks for.
struct LoggedDataRequest {
    bool temp = false;
    bool flow = false;
    bool total = false;
    bool watchDog = false;
};

enum LoggedDataBlock : int { kLoggedTempBlock = 0, kLoggedFlowBlock, kLoggedWatchDogBlock, kLoggedTotalBlock };

struct LoggedDataGridRow {
    bool title = false;  // merged across the four columns and bold
    std::array<QString, kLoggedDataGridCols> cells;
    bool operator==(const LoggedDataGridRow&) const = default;
};

// InitLoggedDataGrid as a value: every grid row, and the first label row of each block (-1 for
// a block not asked for).
struct LoggedDataGridPlan {
    std::array<LoggedDataGridRow, kLoggedDataGridRows> rows;
    std::array<int, 4> firstLabelRow{-1, -1, -1, -1};
};
LoggedDataGridPlan InitLoggedDataGrid(const LoggedDataRequest& request, const QString& totalUnitAbbr);

// What the logic needs of the window.
class LoggedDataView {
public:
    virtual ~LoggedDataView();
    virtual void setColumnWidths(const std::array<int, 4>& twips) = 0;
    virtual void setGridRow(int row, const LoggedDataGridRow& content) = 0;
    virtual void setGridCell(int row, int col, const QString& text) = 0;
};

class LoggedData {
public:
    explicit LoggedData(LoggedDataView& view);

    // The public setters: each only keeps the flag; the next activation lays the grid out.
    void setTempLogStatus(bool blStatus) { request_.temp = blStatus; }
    void setFlowLogStatus(bool blStatus) { request_.flow = blStatus; }
    void setTotalLogStatus(bool blStatus) { request_.total = blStatus; }
    void setWatchDogStatus(bool blStatus) { request_.watchDog = blStatus; }
    const LoggedDataRequest& request() const { return request_; }

    // Loading: nothing shown yet.
    void Form_Load();
    // Activation: window bookkeeping and the grid's layout; then, after the window's 500 ms
    // wait, startReading() starts the timer at the poll interval.
    void Form_Activate();
    void startReading();
    void Form_Deactivate();
    void Form_Unload();
    void cmdRdLog_Click();
    void tmrRdLoggedData_Timer();

    bool tempShown() const { return blTempShown_; }
    bool flowShown() const { return blFlowShown_; }
    bool watchDogShown() const { return blWatchDogShown_; }
    const QTimer& timer() const { return timer_; }
    const LoggedDataGridPlan& plan() const { return plan_; }

private:
    bool ReadLoggedDataBlock();
    bool ShowTempLog();
    bool ShowFlowLog();
    bool ShowWatchDogLog();
    // Puts rows of a block's table into columns 1 and 3 of its label rows.
    template <size_t N>
    void showBlock(LoggedDataBlock block, const std::array<std::array<QString, 2>, N>& table);

    LoggedDataView& view_;
    LoggedDataRequest request_;
    LoggedDataGridPlan plan_;
    LoggedDataLog log_;
    bool blTempShown_ = false;
    bool blFlowShown_ = false;
    bool blTotalShown_ = false;
    bool blWatchDogShown_ = false;
    bool ticking_ = false;
    bool active_ = false;
    QTimer timer_;
};

}  // namespace vz
