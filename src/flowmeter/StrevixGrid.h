#pragma once

// The flow table window's grid without its widgets: the headings, each cell's text, the rows'
// colours, which cell may be edited, the neighbour check of a typed value, the store of a
// committed value with what follows from it, and the curve of the table.

#include "flowmeter/StrevixFlowTable.h"
#include "tables/VesselEntry.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace vz {

inline const QString kStrevixUnexpectedText = QStringLiteral("Unexpected error occured. Please report to factory.");

// The grid's four headings.
QStringList StrevixGridHeadings(const StrevixTableState& s);
// The text of data cell (row 1 to 32, column 0 to 3): row r shows point 32 - r.
QString StrevixCellText(const StrevixTableState& s, int row, int column, double distFactor);
// Colour (0x00BBGGRR) of the data cells of row r: banded, the top and zero rows red for a shape.
uint32_t StrevixRowColour(int row, int16_t flowId);

// allowInput2FMTbl: whether grid cell (row, column) may be edited for the shape; when not, the
// reason for panel 1 (empty for the heading row and the number column).
struct CellPermission {
    bool allowed = false;
    QString status;
};
CellPermission allowInput2FMTbl(int row, int column, int16_t flowId);

// The neighbour check of a typed value v in display units: above (sngNeighbour(0)) and below
// (sngNeighbour(1)) as shown in the grid. Empty when it passes, else the message.
QString CheckStrevixCell(int16_t flowId, int row, int column, float v, float above, float below);

// Stores the committed number v of cell (row, column) and what follows from it (the universal
// table's fill-ups, a shape's flow of that point). X: the fields' numbers. Empty, or the text of
// the fault that stopped it ("Unexpected error occured. Please report to factory.").
QString CommitStrevixCell(StrevixTableState& s, int row, int column, double v, double distFactor,
                          const std::array<double, 8>& X);

// The curve: the vessel window's drawing of the same table.
tables::VolumeCurve StrevixCurve(const StrevixTableState& s, double distFactor);

}  // namespace vz
