#pragma once

// The readings history of the analog chart: one row per drawn sample, 21 columns, 10,001 rows
// allocated once with the window. When the chart has run out of width the newer half is moved
// to the left edge and redrawn from here.
//
// Columns: 0 the sample's x, 1 its x step, 2 and 3 output 1's previous and current y, 4 and 5 the
// second channel's, 6 and 7 a third trace nothing fills, 16 a switch's relay level, 20 the
// sample's time ("hh:mm:ss").

#include "diagnostics/PlotScene.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace vz::diag {

class ReadingsHistory {
public:
    static constexpr int kRows = 10001;
    static constexpr int kColumns = 21;
    static constexpr int kTimeColumn = 20;
    static constexpr double kShiftX = 5000;

    ReadingsHistory();

    // HistoryIndex: the row the next sample goes to; rows below it hold samples.
    int index() const { return index_; }
    void reset() { index_ = 0; }
    // Starts the row of the next sample: every column empty (0) again. Throws
    // std::out_of_range ("Subscript out of range") when the table is full.
    void beginSample();
    // Sets a column of the current row (the row at index()).
    void set(int column, double value);
    void setTime(const QString& time);
    // The current row is complete: the index moves on.
    void endSample();

    double at(int row, int column) const;
    QString timeAt(int row) const;

    // Keeps the samples from the first one at x 5000 or more, moves them to the front with x less
    // 5000 and returns how many were kept; with no such sample the history is emptied.
    int shift();

    // How many rows the storage has; fixed for the history's life.
    size_t capacity() const { return cells_.size() / kColumns; }
    const double* storage() const { return cells_.data(); }

private:
    std::vector<double> cells_;
    std::vector<QString> times_;
    int index_ = 0;
};

// Draws the kept samples again: output 1 in green and, where drawSecond says so, the second
// channel in light grey. Returns the chart x after the last sample (its x + its step), 0 when
// there is none.
double RedrawHistory(const ReadingsHistory& history, PlotScene& chart, bool drawSecond);

// A switch's traces drawn again: the engineering traces of rows 1 to 6 (columns 2r + 2 and
// 2r + 3) on the echo picture in their rows' colours, and the relay trace (column 16) on the
// chart with a vertical edge wherever it changed.
void RedrawSwitchHistory(const ReadingsHistory& history, PlotScene& echo, PlotScene& chart,
                         const std::array<uint32_t, 6>& rowColours);

}  // namespace vz::diag
