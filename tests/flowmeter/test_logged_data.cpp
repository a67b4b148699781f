// The flow transmitter's logged data: the block decoder, the grid's layout by the blocks asked
// for, and the read-and-show cycle of the window's timer against the simulator (a plain view
// in place of the grid).

#include "FlowUnitFixture.h"
#include "flowmeter/LoggedData.h"

#include <gtest/gtest.h>

using namespace vz;
using namespace vz::test;
using vz::sim::Fault;

namespace {

// Puts the high byte of each word first, the order the decoder takes, so 0x0831 becomes 08 31; the
// result is two bytes for each of the kLoggedDataCount words.
QByteArray blockBytes(const std::array<quint16, kLoggedDataCount>& words)
{
    QByteArray data;
    for (quint16 w : words) {
        data.append(char(w >> 8));
        data.append(char(w & 0xFF));
    }
    return data;
}

// Clock words are read as decimal digits, two to a byte: 0x0831 gives hour 8 and day 31, not 49.
// The time texts drop leading zeros, so 8:5:0 and not 08:05:00.
TEST(LoggedDataDecoder, RecordsDecodeFromTheirRegisters)
{
    std::array<quint16, kLoggedDataCount> w{};
    // Temperatures are tenths of a degree above an offset of 2732: 2500 - 2732 = -232, shown as
    // -23.2.
    w[kLoggedTempMin] = 2500;
    w[kLoggedTempMin + 1] = 0x0005;  // seconds 0, minutes 5
    w[kLoggedTempMin + 2] = 0x0831;  // hours 8, day 31
    w[kLoggedTempMin + 3] = 0x1299;  // month 12, year 99
    // The offset itself reads 0.0; the clock words after it stay zero and must still decode, to
    // 0:0:0.
    w[kLoggedTempMax] = 2732;
    // A flow takes two words, the high one first, and is shown divided by 10000; its clock words
    // therefore start at + 2.
    w[kLoggedFlowMax] = 1;           // 65536 + 2 = 65538 -> 6.5538
    w[kLoggedFlowMax + 1] = 2;
    w[kLoggedFlowMax + 2] = 0x5930;  // 23:30:59
    w[kLoggedFlowMax + 3] = 0x2301;
    w[kLoggedFlowMax + 4] = 0x0126;
    w[kLoggedFlow24Min + 1] = 650;
    w[kLoggedFlow24Min + 2] = 0x4510;  // seconds 45, minutes 10
    w[kLoggedFlow24Min + 3] = 0x0400;  // hours 4
    // The last of the ten entries, so a wrong step from one entry to the next would show here.
    const int last = kLoggedWatchDog + 9 * kLoggedWatchDogRegisters;
    w[size_t(last)] = 0x0907;        // 23:7:9
    w[size_t(last + 1)] = 0x2315;
    w[size_t(last + 2)] = 0x1126;

    const std::optional<LoggedDataLog> log = DecodeLoggedDataBlock(blockBytes(w));
    ASSERT_TRUE(log);
    EXPECT_EQ(log->vTempLog[0][0], "-23.2");
    EXPECT_EQ(log->vTempLog[1][0], "8:5:0");
    EXPECT_EQ(log->vTempLog[2][0], "31/12/99");
    EXPECT_EQ(log->vTempLog[0][1], "0.0");
    EXPECT_EQ(log->vTempLog[1][1], "0:0:0");
    EXPECT_EQ(log->vFlowLog[0][1], "6.5538");
    EXPECT_EQ(log->vFlowLog[1][1], "23:30:59");
    EXPECT_EQ(log->vFlowLog[2][1], "1/1/26");
    EXPECT_EQ(log->vFlowLog[0][0], "0.0000");
    EXPECT_EQ(log->vFlowLog[3][0], "0.0650");
    EXPECT_EQ(log->vFlowLog[4][0], "4:10:45");
    EXPECT_EQ(log->vWatchDogLog[9][0], "23:7:9");
    EXPECT_EQ(log->vWatchDogLog[9][1], "15/11/26");
    // One byte short of the block: nothing is decoded, rather than a partly filled log.
    EXPECT_FALSE(DecodeLoggedDataBlock(blockBytes(w).left(2 * kLoggedDataCount - 1)));
}

// Each block takes a title row, its label rows and an empty row before the next title. With all
// four: temperature title 0, labels 1 to 3; flow title 5, labels 6 to 10; watchdog title 12,
// labels 13 to 22; totals title 24, labels 25 to 56.
TEST(LoggedDataGrid, BlocksFollowEachOtherInTheirOrder)
{
    struct Case {
        LoggedDataRequest request;
        // -1 marks a block not asked for; the blocks behind it move up, as the totals do from 25
        // to 6 when only the temperatures come before them.
        std::array<int, 4> firstLabelRow;  // temperature, flow, watchdog, totals
    };
    const Case cases[] = {
        {{.temp = true}, {1, -1, -1, -1}},
        {{.flow = true}, {-1, 1, -1, -1}},
        {{.temp = true, .flow = true}, {1, 6, -1, -1}},
        {{.temp = true, .flow = true, .total = true}, {1, 6, -1, 13}},
        {{.temp = true, .total = true}, {1, -1, -1, 6}},
        {{.temp = true, .flow = true, .watchDog = true}, {1, 6, 13, -1}},
        {{.temp = true, .watchDog = true}, {1, -1, 6, -1}},
        {{.watchDog = true}, {-1, -1, 1, -1}},
        {{.total = true}, {-1, -1, -1, 1}},
        {{true, true, true, true}, {1, 6, 13, 25}},
    };
    for (const Case& c : cases) {
        const LoggedDataGridPlan plan = InitLoggedDataGrid(c.request, QStringLiteral("L"));
        EXPECT_EQ(plan.firstLabelRow, c.firstLabelRow);
        for (int b = 0; b < 4; ++b) {
            const int first = c.firstLabelRow[size_t(b)];
            // Skips the -1 of an absent block, which would otherwise index far outside the rows.
            if (first > 0) {
                EXPECT_TRUE(plan.rows[size_t(first - 1)].title) << b;
            }
        }
    }
    // All four: the totals end exactly at the last row; titles fill all four cells.
    const LoggedDataGridPlan all = InitLoggedDataGrid({true, true, true, true}, QStringLiteral("L"));
    // Row 56 is 25 + 31, the 32nd total; the unit text passed in ends up in its label.
    EXPECT_EQ(all.rows[56].cells[0], "Total32(L):");
    EXPECT_EQ(all.rows[56].cells[2], "Date 32(dd/mm/yy):");
    EXPECT_EQ(all.rows[12].cells, (std::array<QString, 4>{"Watch Dog", "Watch Dog", "Watch Dog", "Watch Dog"}));
    EXPECT_EQ(all.rows[13].cells, (std::array<QString, 4>{"Time 1(hh:mm:ss):", "", "Date 1(dd/mm/yy):", ""}));
    EXPECT_EQ(all.rows[10].cells[0], "MinFlow24Time:");
    EXPECT_TRUE(all.rows[11] == LoggedDataGridRow{}) << "the empty row after a block";
    // Only the temperature block: the rest of the grid is emptied.
    const LoggedDataGridPlan temp = InitLoggedDataGrid({.temp = true}, QStringLiteral("L"));
    EXPECT_EQ(temp.rows[1].cells[0], "MinTemp:");
    EXPECT_EQ(temp.rows[3].cells[2], "Date(dd/mm/yy):");
    for (int r = 4; r < kLoggedDataGridRows; ++r)
        EXPECT_TRUE(temp.rows[size_t(r)] == LoggedDataGridRow{}) << r;
}

// Keeps what LoggedData sends to its view, so that the tests can compare texts and title flags
// without a window.
class PlainGrid : public LoggedDataView {
public:
    void setColumnWidths(const std::array<int, 4>& twips) override { widths = twips; }
    void setGridRow(int row, const LoggedDataGridRow& content) override { rows[size_t(row)] = content; }
    void setGridCell(int row, int col, const QString& text) override { rows[size_t(row)].cells[size_t(col)] = text; }
    QString cell(int r, int c) const { return rows[size_t(r)].cells[size_t(c)]; }
    std::array<int, 4> widths{};
    std::array<LoggedDataGridRow, kLoggedDataGridRows> rows;
};

class LoggedDataCycle : public FlowUnitFixture {
protected:
    LoggedDataCycle()
    {
        core().glPollInterval = 500;
        openStillUnit();
        logic.Form_Load();
    }
    // The open-form table is shared through shell(), and a test that ends without Form_Unload
    // would leave its entry to the next one.
    ~LoggedDataCycle() override { shell().gFormOpen.fill(0); }
    // The flags are set before Form_Activate, so that the activation works on the new request. The
    // log and the status texts are cleared last, so a test sees only what its own later steps
    // cause.
    void activate(const LoggedDataRequest& r)
    {
        logic.setTempLogStatus(r.temp);
        logic.setFlowLogStatus(r.flow);
        logic.setTotalLogStatus(r.total);
        logic.setWatchDogStatus(r.watchDog);
        logic.Form_Activate();
        logic.startReading();
        line.sim.log().clear();
        status.clear();
    }
    PlainGrid grid;
    // Declared after the grid it draws on, so it is built later and destroyed first.
    LoggedData logic{grid};
};

TEST_F(LoggedDataCycle, OneReadFillsTheBlocksUntilTheButtonAsksAgain)
{
    activate({.temp = true, .watchDog = true});
    EXPECT_EQ(shell().ActiveFrmNo, kLoggedDataWindow);
    EXPECT_EQ(shell().gFormOpen[kLoggedDataWindow], kLoggedDataWindow);
    EXPECT_EQ(logic.timer().interval(), 500);
    EXPECT_TRUE(logic.timer().isActive());
    EXPECT_EQ(grid.widths, (std::array<int, 4>{1700, 1300, 1700, 1300}));

    // The handler is called directly, so a tick needs no waiting for the 500 ms interval.
    logic.tmrRdLoggedData_Timer();
    // Unit 1, function 3, start 0x0BB8 = 3000, 0x0038 = 56 registers, then the checksum: one
    // request fetches the whole block, whichever rows are laid out.
    EXPECT_EQ(line.wire(), QStringList{"01 03 0B B8 00 38 C6 19"});
    // The shipped image: 15.0 C at 5:30:12 on 3/11/26, 35.0 C at 14:45:0 on 21/7/26.
    EXPECT_EQ(grid.cell(1, 1), "15.0");
    EXPECT_EQ(grid.cell(2, 1), "5:30:12");
    EXPECT_EQ(grid.cell(3, 1), "3/11/26");
    EXPECT_EQ(grid.cell(1, 3), "35.0");
    EXPECT_EQ(grid.cell(3, 3), "21/7/26");
    EXPECT_TRUE(grid.rows[5].title);
    EXPECT_EQ(grid.cell(5, 0), "Watch Dog");
    EXPECT_EQ(grid.cell(6, 1), "8:30:15");
    EXPECT_EQ(grid.cell(8, 3), "27/10/26");
    // Row 15 is 6 + 9, the tenth watchdog entry; an entry of zeros shows as a time, not as an
    // empty cell.
    EXPECT_EQ(grid.cell(15, 1), "0:0:0");
    // The flow counts as shown too, though its rows were not asked for.
    EXPECT_TRUE(logic.tempShown() && logic.flowShown() && logic.watchDogShown());

    // Nothing more is read, across activations too, until "Read Logged Data".
    line.sim.log().clear();
    logic.tmrRdLoggedData_Timer();
    logic.Form_Deactivate();
    EXPECT_FALSE(logic.timer().isActive());
    activate({.temp = true, .watchDog = true});
    EXPECT_EQ(grid.cell(1, 1), "15.0") << "the values stay with their rows";
    logic.tmrRdLoggedData_Timer();
    EXPECT_TRUE(line.wire().isEmpty());
    // The click and the tick after it together send one request.
    logic.cmdRdLog_Click();
    logic.tmrRdLoggedData_Timer();
    EXPECT_EQ(line.wire().size(), 1);

    logic.Form_Unload();
    EXPECT_EQ(shell().gFormOpen[kLoggedDataWindow], 0);
    EXPECT_FALSE(logic.timer().isActive());
}

TEST_F(LoggedDataCycle, AFailedReadLeavesTheGridAndTriesAgainNextTick)
{
    activate({.temp = true, .flow = true, .watchDog = true});
    const auto before = grid.rows;
    line.sim.faults().add(Fault::silence().at(RegLoggedData));
    logic.tmrRdLoggedData_Timer();
    EXPECT_EQ(status.history(kPanelStatus).mid(status.history(kPanelStatus).size() - 2),
              (QStringList{"Read Logged Data failed.", "Read Temp Logged Data failed."}));
    EXPECT_TRUE(grid.rows == before);
    // Still not shown, so the next tick reads again without the button being pressed.
    EXPECT_FALSE(logic.tempShown());
    line.sim.faults().clear();
    logic.tmrRdLoggedData_Timer();
    EXPECT_EQ(grid.cell(6, 1), "0.0500");
    EXPECT_EQ(grid.cell(9, 3), "0.2125");
    EXPECT_EQ(grid.cell(10, 1), "4:10:0");
    // With the flow block present the watchdog entries start at row 13, not 6.
    EXPECT_EQ(grid.cell(13, 1), "8:30:15");

    // Only the totals asked for: the timer never reads.
    activate({.total = true});
    logic.cmdRdLog_Click();
    logic.tmrRdLoggedData_Timer();
    EXPECT_TRUE(line.wire().isEmpty());
    EXPECT_EQ(grid.cell(0, 0), "Total Logged Data");
    // Row 1 held the minimum temperature before; the old value must not stay beside the first
    // total's label.
    EXPECT_EQ(grid.cell(1, 1), "");
}

}  // namespace
