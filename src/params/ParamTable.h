#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>
#include <variant>
#include <vector>

namespace vz {

// One cell of a parameter table: nothing (empty), a database NULL, a number
// or a text. Empty and the empty text are different values.
class ParamCell {
public:
    enum class Kind { Empty, Null, Number, Text };

    ParamCell() = default;
    ParamCell(double number) : value_(number) {}
    ParamCell(int number) : value_(double(number)) {}
    ParamCell(const QString& text) : value_(text) {}
    static ParamCell null();
    // A database field: NULL, a number (integers and Booleans included) or a text.
    static ParamCell fromVariant(const QVariant& value);

    Kind kind() const { return Kind(value_.index()); }
    bool isEmpty() const { return kind() == Kind::Empty; }
    bool isNull() const { return kind() == Kind::Null; }
    bool isNumber() const { return kind() == Kind::Number; }
    bool isText() const { return kind() == Kind::Text; }

    // The number; a text gives the number at its start, empty and NULL give 0.
    double toNumber() const;
    // The text; a number in the general form (up to 15 significant digits),
    // empty and NULL give the empty text.
    QString toText() const;
    // Empty: an invalid QVariant; NULL: a null QVariant.
    QVariant toVariant() const;

    friend bool operator==(const ParamCell&, const ParamCell&) = default;

private:
    struct NullValue {
        friend bool operator==(const NullValue&, const NullValue&) = default;
    };
    std::variant<std::monostate, NullValue, double, QString> value_;
};

// Columns of a parameter table row.
enum class ParamColumn : int {
    Label = 0,
    DataPosition = 1,
    AddressDec = 2,      // register on the old map; a row with 0 is neither shown nor written
    AddressName = 3,
    Units = 4,           // a UnitsCode
    Protection = 5,
    resolution = 6,      // divisor from raw to shown value
    Bytes = 7,
    min = 8,             // limits in the row's base unit
    max = 9,
    dataFormat = 10,     // number picture such as "0.0"
    ConfirmedValue = 11, // raw value the unit last confirmed
    WorkingValue = 12,   // raw value just read or about to be written
    StringPos = 13,      // byte position in an old-map block reply
    Type = 14,           // 1: a choice list
    AddressDecNew = 15,  // register on the new map
    MemMap3 = 16,
    DisplayFactor = 17,  // base unit to display unit
    LabelSuffix = 18,    // "(unit):" or ":"
};

// Unit kinds of column 4; any other value means no unit.
enum UnitsCode : int {
    UnitsPercent = 1,
    UnitsDistance = 2,
    UnitsVolume = 5,
    UnitsTime = 6,
    UnitsFlow = 7,
    UnitsTotaliser = 8,
    UnitsTemperature = 9,
};

// A parameter table: 13 menus x 36 rows x 19 columns of cells, all empty when
// made. A value type: copying a table copies every cell.
class ParamTable {
public:
    static constexpr int kMenus = 13;
    static constexpr int kRows = 36;
    static constexpr int kColumns = 19;

    ParamTable();

    static bool inRange(int menuNo, int row, int column);

    // The cell; an empty cell for an address outside the table.
    const ParamCell& at(int menuNo, int row, int column) const;
    const ParamCell& at(int menuNo, int row, ParamColumn column) const { return at(menuNo, row, int(column)); }
    // False (and nothing changed) for an address outside the table.
    bool set(int menuNo, int row, int column, const ParamCell& value);
    bool set(int menuNo, int row, ParamColumn column, const ParamCell& value) { return set(menuNo, row, int(column), value); }
    // Copies all 19 columns of one row onto another.
    bool copyRow(int toMenu, int toRow, int fromMenu, int fromRow);

    friend bool operator==(const ParamTable&, const ParamTable&) = default;

    // The memory map the table was loaded from (MemMapID); 0 for a table built by hand. Copies
    // keep it, so a row's conversion can be keyed by the map it belongs to.
    int32_t memMapId = 0;

private:
    static size_t indexOf(int menuNo, int row, int column);
    std::vector<ParamCell> cells_;
};

} // namespace vz
