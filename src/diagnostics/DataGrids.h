#pragma once

// The two number tables beside the echo picture, without widgets: the echo grid (the live
// echoes) and the map grid (the mapped echoes, or the second echo set of a two-channel unit);
// their headers, widths and shapes by unit; and the "Show Data" button that shows, places and
// hides them. Places and widths are twips of the window.

#include <QRectF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace vz::diag {

// A grid of texts as the window's grids hold them: the cell in row r and column c is text
// Cols x r + c of the grid's flat text array. Row 0 is the header row, column 0 the numbers.
class DataGrid {
public:
    DataGrid(int rows, int cols);

    int Rows() const { return rows_; }
    int Cols() const { return cols_; }
    // A new shape; the cells that stay inside keep their texts and widths.
    void setShape(int rows, int cols);
    // Column width in twips; -1 is the grid's default width.
    int colWidth(int col) const;
    void setColWidth(int col, int twips);

    // The flat index of a cell on the current column count (Cols x row + col).
    int32_t index(int16_t row, int16_t col) const;
    QString TextArray(int32_t index) const;
    // False (nothing written) for an index outside the grid.
    bool setTextArray(int32_t index, const QString& text);
    QString text(int row, int col) const;
    // False (nothing written) for a cell outside the grid.
    bool setText(int row, int col, const QString& text);
    // The row's back colour (0x00BBGGRR) for its non-fixed cells; none keeps the grid's colours.
    std::optional<uint32_t> rowColour(int row) const;
    void setRowColour(int row, std::optional<uint32_t> colour);
    // Every text empty and every row colour gone; shape and widths stay.
    void Clear();

    friend bool operator==(const DataGrid&, const DataGrid&) = default;

private:
    int rows_ = 0;
    int cols_ = 0;
    std::vector<QString> texts_;
    std::vector<int> widths_;
    std::vector<std::optional<uint32_t>> colours_;
};

inline const QStringList kEchoGridHeaderTexts{QStringLiteral("EID"),   QStringLiteral("Start"),
                                              QStringLiteral("End"),   QStringLiteral("EWdth"),
                                              QStringLiteral("Gain (%)"), QStringLiteral("Size")};
inline const QStringList kMapGridHeaderTexts{QStringLiteral("MID"),   QStringLiteral("Start"),
                                             QStringLiteral("End"),   QStringLiteral("EWdth"),
                                             QStringLiteral("Gain (%)"), QStringLiteral("Size")};
// Wide enough for "Gain (%)" and for distances such as "113.766" in the window's font.
inline constexpr int kGridColumnWidths[] = {400, 780, 780, 780, 830, 600};

// The grids as the window is designed: echo grid 21 x 6, map grid 21 x 5.
DataGrid DesignEchoGrid();
DataGrid DesignMapGrid();

// The echo grid's widths and header row; its rows and columns stay.
void SetEchoGridHeader(DataGrid& grid);

// The map grid's shape for a unit: model 1 from 3.74 has seven columns, the last "Confirm"
// (610 twips) and 12 rows in a two-channel application (App Type 2 from 0 to 3), without a
// header and with its width unchanged and 21 rows otherwise; every other unit six columns and
// 21 rows.
struct MapGridShape {
    int cols = 6;
    int rows = 21;
    bool confirm = false;
    friend bool operator==(const MapGridShape&, const MapGridShape&) = default;
};
MapGridShape MapGridShapeFor(int32_t model, double softVersion, int32_t appType2);
void SetMapGridHeader(DataGrid& grid, const MapGridShape& shape);

// One grid's frame: shown or hidden, its Tag ("Show Echo", "Show Map" while the user has it
// open), its place in the window and the grid's place inside it (twips).
struct GridFrame {
    bool visible = false;
    QString tag;
    QRectF frameTw;
    QRectF gridTw;
    friend bool operator==(const GridFrame&, const GridFrame&) = default;
};

struct DataFrames {
    GridFrame echo;
    GridFrame map;
    QString caption = QStringLiteral("Show Data");  // cmdData
    friend bool operator==(const DataFrames&, const DataFrames&) = default;
};

// What a press of "Show Data" does with the echo display entry selected: the frames after it and
// which header rows to write. Tank mode starts the grids 6600 twips from the window's left edge;
// the confirm column widens the map grid.
struct DataClick {
    DataFrames frames;
    bool echoHeader = false;
    bool mapHeader = false;
};
DataClick cmdDataClick(const DataFrames& now, int entry, bool tankMode, bool confirmColumn);

// The echo display's Change: both frames hidden, their Tags empty, the button "Show Data".
void HideDataFrames(DataFrames& frames);

}  // namespace vz::diag
