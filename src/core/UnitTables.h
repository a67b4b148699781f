#pragma once

#include <QString>
#include <cstdint>

namespace vz {

// The display units the user chose for times, volumes and totaliser counts.
// A factor is the number of display units in one base unit (the second, the
// cubic metre); a value in base units is shown multiplied by it.
struct TimeUnit {
    int16_t index = 0;
    QString abbreviation;
    double factor = 0.0;
};

struct VolumeUnit {
    int16_t index = 0;
    QString name;
    QString abbreviation;
    double factor = 0.0;
};

struct TotalUnit {
    int16_t index = 0;
    QString abbreviation;
    double factor = 0.0;
};

// The three current units, held for the whole run. Empty with factor 0 until
// the start-up sets them.
struct DisplayUnitState {
    TimeUnit time;
    VolumeUnit volume;
    TotalUnit total;

    static DisplayUnitState& instance();
    static void reset();
};

inline DisplayUnitState& displayUnits() { return DisplayUnitState::instance(); }

// Each setter takes the table row of the index; an index outside the table
// gives the table's default row, and the index is kept as passed.
void SetTimeUnit(int16_t index);
void SetVolumeUnit(int16_t index);
void SetTotalUnit(int16_t index);

QString GetTimeUnitAbbr();
double GetTimeUnitFactor();
int16_t GetTimeUnitIndex();

// The volume unit of an index as SetVolumeUnit would take it, without making it current.
VolumeUnit VolumeUnitAt(int16_t index);

QString GetVolumeUnitName();
QString GetVolumeUnitAbbr();
double GetVolumeUnitFactor();
int16_t GetVolumeUnitIndex();

QString GetTotalUnitAbbr();
double GetTotalUnitFactor();
int16_t GetTotalUnitIndex();

} // namespace vz
