/*
 * Implements the cell values and the fixed grid that holds them. Cells convert between database
 * variants, numbers and text, keeping empty and NULL apart. The table keeps its cells in one flat
 * vector, and access from outside is range-checked before indexOf computes a position.
 */
#include "params/ParamTable.h"

#include "core/LeadingNumber.h"

namespace vz {

ParamCell ParamCell::null()
{
    ParamCell c;
    c.value_ = NullValue{};
    return c;
}

ParamCell ParamCell::fromVariant(const QVariant& value)
{
    // Tested first because isNull() is also true for an invalid QVariant, which would turn empty
    // into NULL.
    if (!value.isValid())
        return {};
    if (value.isNull())
        return null();
    // Text stays text even when it looks like a number, so "007" keeps its zeros.
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QChar:
        return ParamCell(value.toString());
    default:
        break;
    }
    bool ok = false;
    const double n = value.toDouble(&ok);
    return ok ? ParamCell(n) : ParamCell(value.toString());
}

double ParamCell::toNumber() const
{
    if (const double* n = std::get_if<double>(&value_))
        return *n;
    if (const QString* t = std::get_if<QString>(&value_))
        return LeadingNumber(*t);
    return 0.0;
}

QString ParamCell::toText() const
{
    if (const QString* t = std::get_if<QString>(&value_))
        return *t;
    if (const double* n = std::get_if<double>(&value_))
        return QString::number(*n, 'g', 15);
    return {};
}

QVariant ParamCell::toVariant() const
{
    switch (kind()) {
    case Kind::Empty: return {};
    case Kind::Null: return QVariant(QMetaType::fromType<QString>());
    case Kind::Number: return std::get<double>(value_);
    case Kind::Text: return std::get<QString>(value_);
    }
    return {};
}

ParamTable::ParamTable()
    : cells_(size_t(kMenus) * kRows * kColumns)
{
}

bool ParamTable::inRange(int menuNo, int row, int column)
{
    return menuNo >= 0 && menuNo < kMenus && row >= 0 && row < kRows && column >= 0 && column < kColumns;
}

size_t ParamTable::indexOf(int menuNo, int row, int column)
{
    // Menu 2, row 4, column 1 is cell (2 * 36 + 4) * 19 + 1 = 1445.
    return (size_t(menuNo) * kRows + size_t(row)) * kColumns + size_t(column);
}

const ParamCell& ParamTable::at(int menuNo, int row, int column) const
{
    // Static, so the returned reference outlives the call.
    static const ParamCell kEmpty;
    return inRange(menuNo, row, column) ? cells_[indexOf(menuNo, row, column)] : kEmpty;
}

bool ParamTable::set(int menuNo, int row, int column, const ParamCell& value)
{
    if (!inRange(menuNo, row, column))
        return false;
    cells_[indexOf(menuNo, row, column)] = value;
    return true;
}

bool ParamTable::copyRow(int toMenu, int toRow, int fromMenu, int fromRow)
{
    // Both rows are checked before the first cell is copied, so a refused copy changes nothing.
    if (!inRange(toMenu, toRow, 0) || !inRange(fromMenu, fromRow, 0))
        return false;
    for (int c = 0; c < kColumns; ++c)
        cells_[indexOf(toMenu, toRow, c)] = cells_[indexOf(fromMenu, fromRow, c)];
    return true;
}

} // namespace vz
