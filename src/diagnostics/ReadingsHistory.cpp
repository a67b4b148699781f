/*
 * Stores the analog chart's samples in one flat array, row after row, and draws them again as
 * lines. A sample is written in a fixed order: beginSample empties the row at index_, set and
 * setTime fill it, and endSample moves index_ on, which makes the row count as held. When the
 * chart is out of width, shift drops the older rows and rebases the rest. The two redraw functions
 * then replay rows 0 to index() - 1 into a scene, which they do not clear themselves.
 */
#include "diagnostics/ReadingsHistory.h"

#include "core/NumberFormat.h"
#include "diagnostics/DiagRules.h"

#include <algorithm>
#include <stdexcept>

namespace vz::diag {

ReadingsHistory::ReadingsHistory()
    : cells_(size_t(kRows) * kColumns, 0.0)
    , times_(size_t(kRows))
{
}

void ReadingsHistory::beginSample()
{
    if (index_ < 0 || index_ >= kRows)
        throw std::out_of_range("Subscript out of range");
    // Rows are used again after reset() and shift(), so old values must go: a column the new
    // sample never sets has to read as 0.
    std::fill_n(cells_.begin() + ptrdiff_t(index_) * kColumns, kColumns, 0.0);
    times_[size_t(index_)].clear();
}

void ReadingsHistory::set(int column, double value)
{
    if (index_ < 0 || index_ >= kRows || column < 0 || column >= kColumns)
        throw std::out_of_range("Subscript out of range");
    cells_[size_t(index_) * kColumns + size_t(column)] = value;
}

void ReadingsHistory::setTime(const QString& time)
{
    if (index_ < 0 || index_ >= kRows)
        throw std::out_of_range("Subscript out of range");
    times_[size_t(index_)] = time;
}

void ReadingsHistory::endSample()
{
    // No range check here: after row 10000 the index becomes 10001, and the next beginSample
    // throws.
    ++index_;
}

double ReadingsHistory::at(int row, int column) const
{
    // The test is against the table's size, not index_, so callers must stop at index()
    // themselves.
    if (row < 0 || row >= kRows || column < 0 || column >= kColumns)
        return 0.0;
    return cells_[size_t(row) * kColumns + size_t(column)];
}

QString ReadingsHistory::timeAt(int row) const
{
    return row >= 0 && row < kRows ? times_[size_t(row)] : QString();
}

int ReadingsHistory::shift()
{
    int first = -1;
    for (int r = 0; r < index_; ++r) {
        if (at(r, 0) >= kShiftX) {
            first = r;
            break;
        }
    }
    if (first < 0) {
        index_ = 0;
        return 0;
    }
    const int kept = index_ - first;
    // With index_ 10 and first 6, rows 6 to 9 land in rows 0 to 3. The times move by the same
    // distance, since a row and its time share one index.
    std::copy(cells_.begin() + ptrdiff_t(first) * kColumns, cells_.begin() + ptrdiff_t(index_) * kColumns,
              cells_.begin());
    std::copy(times_.begin() + first, times_.begin() + index_, times_.begin());
    // Column 0 alone is an absolute x (5030 becomes 30); the step and the heights stay valid
    // wherever the sample stands.
    for (int r = 0; r < kept; ++r)
        cells_[size_t(r) * kColumns] -= kShiftX;
    index_ = kept;
    return kept;
}

double RedrawHistory(const ReadingsHistory& history, PlotScene& chart, bool drawSecond)
{
    double next = 0;
    for (int r = 0; r < history.index(); ++r) {
        const double x = history.at(r, 0);
        const double dx = history.at(r, 1);
        chart.line({x - dx, history.at(r, 2)}, {x, history.at(r, 3)}, kGreen);
        if (drawSecond)
            chart.line({x - dx, history.at(r, 4)}, {x, history.at(r, 5)}, kLightGrey);
        // Overwritten on each pass, so the last row decides: x 100 with step 10 gives 110.
        next = RoundHalfEven(x + dx);
    }
    return next;
}

void RedrawSwitchHistory(const ReadingsHistory& history, PlotScene& echo, PlotScene& chart,
                         const std::array<uint32_t, 6>& rowColours)
{
    constexpr uint32_t kRelay = 0x00B0B0FF;
    for (int r = 0; r < history.index(); ++r) {
        const double x = history.at(r, 0);
        const double dx = history.at(r, 1);
        // Row 1 takes columns 4 and 5, row 6 takes 14 and 15, which ends just before the relay
        // level in 16.
        for (int row = 1; row <= 6; ++row)
            echo.line({x - dx, history.at(r, 2 * row + 2)}, {x, history.at(r, 2 * row + 3)},
                      rowColours[size_t(row - 1)]);
        const double level = history.at(r, 16);
        // The first row has no predecessor to compare with, so it gets no vertical edge.
        if (r > 0) {
            const double before = history.at(r - 1, 16);
            if (before > level)
                chart.line({x - dx, 350}, {x - dx, 2500}, kRelay);
            else if (before < level)
                chart.line({x - dx, 2500}, {x - dx, 350}, kRelay);
        }
        chart.line({x - dx, level}, {x, level}, kRelay);
    }
}

}  // namespace vz::diag
