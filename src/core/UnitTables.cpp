/*
 * Turns unit indexes into the texts and factors used to display times, volumes and totals. Each
 * setter picks a row from a constant table and overwrites one part of a single shared state, which
 * the getters then read. VolumeUnitAt does the same lookup but leaves that state alone. Nothing
 * here locks, so setters and getters on different threads need outside synchronisation.
 */
#include "core/UnitTables.h"

#include <array>

namespace vz {

namespace {

struct TimeRow {
    const char* abbreviation;
    double factor;
};
// Multiplying converts from seconds: 7200 s at index 2 gives 7200 / 3600 = 2 H.
constexpr std::array<TimeRow, 4> kTimeUnits{{
    {"S", 1.0},
    {"M", 1.0 / 60.0},
    {"H", 1.0 / 3600.0},
    {"D", 1.0 / 86400.0},
}};
constexpr TimeRow kTimeDefault{"S", 1.0};

// The indexes are the instruments' own volume unit codes.
struct VolumeRow {
    const char* name;
    const char* abbreviation;
    double factor;
};
// Position is the code, so inserting or reordering rows changes what an existing index means.
constexpr std::array<VolumeRow, 10> kVolumeUnits{{
    {"Cube mtr", "Cm", 1.0},
    {"Cube ft", "FT", 35.31467},
    {"Litre", "L", 1000.0},
    {"KLitre", "kL", 1.0},
    {"M Litre", "ML", 0.001},
    {"Gallon", "G", 264.1721},
    {"Kilogram", "kg", 1.0},  // mass and %Volume: shown as the instrument gives them
    {"Pound", "lb", 1.0},
    {"Ton", "T", 1.0},
    {"%Volume", "%Vol", 1.0},
}};
constexpr VolumeRow kVolumeDefault{"Cube mtr", "CM", 1.0};

// The totaliser list differs from the volume codes from index 3 on.
constexpr std::array<TimeRow, 5> kTotalUnits{{
    {"CM", 1.0},
    {"FT", 35.3146},
    {"L", 1000.0},
    {"ML", 0.001},
    {"G", 264.1721},
}};
constexpr TimeRow kTotalDefault{"CM", 1.0};

template <typename Table>
bool inTable(const Table& table, int16_t index)
{
    // With four rows, 3 passes while 4 and -1 do not.
    return index >= 0 && static_cast<size_t>(index) < table.size();
}

} // namespace

DisplayUnitState& DisplayUnitState::instance()
{
    static DisplayUnitState state;
    return state;
}

void DisplayUnitState::reset()
{
    // Assigns over the same object, so references already obtained from instance() stay valid and
    // see the emptied units.
    instance() = DisplayUnitState{};
}

void SetTimeUnit(int16_t index)
{
    // Both branches are constants of static storage, so the reference binds without a copy.
    const TimeRow& row = inTable(kTimeUnits, index) ? kTimeUnits[static_cast<size_t>(index)] : kTimeDefault;
    displayUnits().time = {index, QString::fromLatin1(row.abbreviation), row.factor};
}

void SetVolumeUnit(int16_t index)
{
    const VolumeRow& row = inTable(kVolumeUnits, index) ? kVolumeUnits[static_cast<size_t>(index)] : kVolumeDefault;
    displayUnits().volume = {index, QString::fromLatin1(row.name), QString::fromLatin1(row.abbreviation), row.factor};
}

void SetTotalUnit(int16_t index)
{
    // Index 3 gives ML with 0.001 here, but kL with 1.0 in SetVolumeUnit.
    const TimeRow& row = inTable(kTotalUnits, index) ? kTotalUnits[static_cast<size_t>(index)] : kTotalDefault;
    displayUnits().total = {index, QString::fromLatin1(row.abbreviation), row.factor};
}

QString GetTimeUnitAbbr() { return displayUnits().time.abbreviation; }
double GetTimeUnitFactor() { return displayUnits().time.factor; }
// Can be an index without a row: after SetTimeUnit(7) this returns 7 beside "S" and 1.0.
int16_t GetTimeUnitIndex() { return displayUnits().time.index; }

VolumeUnit VolumeUnitAt(int16_t index)
{
    // Must select as SetVolumeUnit does, or a previewed unit would differ from the one set.
    const VolumeRow& row = inTable(kVolumeUnits, index) ? kVolumeUnits[static_cast<size_t>(index)] : kVolumeDefault;
    return {index, QString::fromLatin1(row.name), QString::fromLatin1(row.abbreviation), row.factor};
}

QString GetVolumeUnitName() { return displayUnits().volume.name; }
QString GetVolumeUnitAbbr() { return displayUnits().volume.abbreviation; }
double GetVolumeUnitFactor() { return displayUnits().volume.factor; }
int16_t GetVolumeUnitIndex() { return displayUnits().volume.index; }

QString GetTotalUnitAbbr() { return displayUnits().total.abbreviation; }
// Zero before the first SetTotalUnit and after a reset, so check before dividing by it.
double GetTotalUnitFactor() { return displayUnits().total.factor; }
int16_t GetTotalUnitIndex() { return displayUnits().total.index; }

} // namespace vz
