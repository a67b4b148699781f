/*
 * Keeps the texts, widths and row colours of the data grids and works out how the data button
 * shows them, as plain values with no drawing. A grid stores its cells row by row in one flat
 * array, so a cell's place there depends on the column count. The click function takes the present
 * frames, returns the new ones and flags the headers to write, which is the work of the two header
 * functions; the map's also needs a shape chosen from the unit's model, version and application
 * type.
 */
#include "diagnostics/DataGrids.h"

#include <algorithm>

namespace vz::diag {

namespace {

constexpr int kConfirmWidth = 610;
constexpr double kTankLeft = 6600;
constexpr double kGridHeight = 3000;
// The six columns take 4170 twips (400 + 3 x 780 + 830 + 600), which leaves 230 for the scroll
// bar.
constexpr double kEchoGridWidth = 4400;  // the columns and the vertical scroll bar

}  // namespace

DataGrid::DataGrid(int rows, int cols)
{
    setShape(rows, cols);
}

void DataGrid::setShape(int rows, int cols)
{
    rows = std::max(rows, 0);
    cols = std::max(cols, 0);
    std::vector<QString> texts(size_t(rows) * size_t(cols));
    // Copies cell by cell because the row length differs: going from 5 to 6 columns moves cell (2,
    // 1) from place 11 to 13. rows_ and cols_ must keep the old shape until this is done.
    for (int r = 0; r < std::min(rows, rows_); ++r)
        for (int c = 0; c < std::min(cols, cols_); ++c)
            texts[size_t(r) * size_t(cols) + size_t(c)] = texts_[size_t(r) * size_t(cols_) + size_t(c)];
    texts_ = std::move(texts);
    // New columns start at the default width; a column cut off loses its width for good.
    widths_.resize(size_t(cols), -1);
    colours_.resize(size_t(rows));
    rows_ = rows;
    cols_ = cols;
}

int DataGrid::colWidth(int col) const
{
    return col >= 0 && col < cols_ ? widths_[size_t(col)] : -1;
}

void DataGrid::setColWidth(int col, int twips)
{
    if (col >= 0 && col < cols_)
        widths_[size_t(col)] = twips;
}

// Does no range check: with 6 columns, row 1 and column 6 give 12, which is the cell in row 2,
// column 0.
int32_t DataGrid::index(int16_t row, int16_t col) const
{
    return int32_t(cols_) * row + col;
}

QString DataGrid::TextArray(int32_t index) const
{
    return index >= 0 && size_t(index) < texts_.size() ? texts_[size_t(index)] : QString();
}

bool DataGrid::setTextArray(int32_t index, const QString& text)
{
    if (index < 0 || size_t(index) >= texts_.size())
        return false;
    texts_[size_t(index)] = text;
    return true;
}

QString DataGrid::text(int row, int col) const
{
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_)
        return {};
    return texts_[size_t(row) * size_t(cols_) + size_t(col)];
}

bool DataGrid::setText(int row, int col, const QString& text)
{
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_)
        return false;
    texts_[size_t(row) * size_t(cols_) + size_t(col)] = text;
    return true;
}

std::optional<uint32_t> DataGrid::rowColour(int row) const
{
    return row >= 0 && row < rows_ ? colours_[size_t(row)] : std::nullopt;
}

void DataGrid::setRowColour(int row, std::optional<uint32_t> colour)
{
    if (row >= 0 && row < rows_)
        colours_[size_t(row)] = colour;
}

// Row 0 is emptied too, so a header has to be written again afterwards.
void DataGrid::Clear()
{
    std::fill(texts_.begin(), texts_.end(), QString());
    std::fill(colours_.begin(), colours_.end(), std::nullopt);
}

DataGrid DesignEchoGrid()
{
    return DataGrid(21, 6);
}

DataGrid DesignMapGrid()
{
    return DataGrid(21, 5);
}

void SetEchoGridHeader(DataGrid& grid)
{
    for (int c = 0; c < 6; ++c) {
        grid.setColWidth(c, kGridColumnWidths[c]);
        grid.setText(0, c, kEchoGridHeaderTexts[c]);
    }
}

MapGridShape MapGridShapeFor(int32_t model, double softVersion, int32_t appType2)
{
    // Versions count in hundredths, 374 for 3.74. Model 1 at 380 gets 7 columns and 12 rows with
    // Confirm for application type 2, but 21 rows without it for type 4.
    if (model == 1 && softVersion >= 374) {
        if (appType2 >= 0 && appType2 <= 3)
            return {7, 12, true};
        return {7, 21, false};
    }
    return {6, 21, false};
}

void SetMapGridHeader(DataGrid& grid, const MapGridShape& shape)
{
    // The columns come first because setText refuses a cell outside the grid: on the 21 x 5 design
    // grid, "Size" in column 5 would be lost.
    grid.setShape(grid.Rows(), shape.cols);
    for (int c = 0; c < 6; ++c) {
        grid.setColWidth(c, kGridColumnWidths[c]);
        grid.setText(0, c, kMapGridHeaderTexts[c]);
    }
    if (shape.confirm) {
        grid.setColWidth(6, kConfirmWidth);
        grid.setText(0, 6, QStringLiteral("Confirm"));
    }
    grid.setShape(shape.rows, shape.cols);
}

// Clearing the tags makes the next click show a grid again, since cmdDataClick goes by the tags
// and not by visible. The places stay as they were.
void HideDataFrames(DataFrames& frames)
{
    frames.echo.visible = false;
    frames.echo.tag.clear();
    frames.map.visible = false;
    frames.map.tag.clear();
    frames.caption = QStringLiteral("Show Data");
}

DataClick cmdDataClick(const DataFrames& now, int entry, bool tankMode, bool confirmColumn)
{
    DataClick click;
    DataFrames& f = click.frames;
    f = now;
    const double left = tankMode ? kTankLeft : 0;
    const double mapWidth = confirmColumn ? 4800 : 4400;
    const double pairedMapWidth = confirmColumn ? 4750 : 4400;
    const QString showData = QStringLiteral("Show Data");
    const QString hideData = QStringLiteral("Hide Data");

    // One grid alone: a press hides it when it is shown, else shows it at the data place; the
    // other grid is hidden either way. True when the grid was shown and wants its header.
    const auto toggleAlone = [&f, left, &showData, &hideData](GridFrame& grid, GridFrame& other, double width,
                                                               const QString& tag) {
        bool shown = false;
        if (!grid.tag.isEmpty()) {
            grid.visible = false;
            grid.tag.clear();
            f.caption = showData;
        } else {
            grid.frameTw = QRectF(left, 0, width, kGridHeight);
            grid.gridTw = QRectF(0, 0, width, kGridHeight);
            grid.visible = true;
            grid.tag = tag;
            shown = true;
            f.caption = hideData;
        }
        other.visible = false;
        return shown;
    };

    switch (entry) {
    case 1:
        click.mapHeader = toggleAlone(f.map, f.echo, mapWidth, QStringLiteral("Show Map"));
        break;
    case 0:
        click.echoHeader = toggleAlone(f.echo, f.map, kEchoGridWidth, QStringLiteral("Show Echo"));
        break;
    case 2:
        // Hides only when both tags are set; with one or none, the pair is placed and shown.
        if (!f.echo.tag.isEmpty() && !f.map.tag.isEmpty()) {
            HideDataFrames(f);
            break;
        }
        if (tankMode) {
            f.echo.frameTw = QRectF(left - 3500, 0, kEchoGridWidth, kGridHeight);
            f.map.frameTw = QRectF(left, 0, pairedMapWidth, kGridHeight);
        } else {
            // The map starts where the echo grid ends, at 4400, so with the Confirm column the
            // pair reaches 9150.
            f.echo.frameTw = QRectF(0, 0, kEchoGridWidth, kGridHeight);
            f.map.frameTw = QRectF(kEchoGridWidth, 0, pairedMapWidth, kGridHeight);
        }
        f.echo.gridTw = QRectF(0, 0, kEchoGridWidth, kGridHeight);
        f.echo.visible = true;
        f.echo.tag = QStringLiteral("Show Echo");
        // The map grid keeps its top inside its frame.
        f.map.gridTw = QRectF(0, f.map.gridTw.top(), pairedMapWidth, kGridHeight);
        f.map.visible = true;
        f.map.tag = QStringLiteral("Show Map");
        f.caption = hideData;
        click.echoHeader = true;
        click.mapHeader = true;
        break;
    // Any other entry gives the frames back unchanged and asks for no header.
    default:
        break;
    }
    return click;
}

}  // namespace vz::diag
