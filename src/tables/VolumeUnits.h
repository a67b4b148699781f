#pragma once

// Volume units, density and the full-scale value (FSV) of the table windows.
//
// The unit list is data: the vessel window passes its ten units, the head-to-flow window its
// flow units. A unit change rescales the FSV and the maximum volume by the ratio of the unit
// factors; a density entry sets the FSV to density x maximum volume; an FSV entry sets the
// density to FSV / maximum volume. The FSV is kept x 10 in point 31's value.

#include "tables/VesselTable.h"

#include <QString>

#include <optional>
#include <vector>

namespace vz::tables {

struct VolumeUnit {
    QString listEntry;   // the text in the unit list
    QString unitText;    // the short text in labels and headings
    float factor = 1;    // units per cubic metre; for a mass unit, set by the distance unit
    bool massUnit = false;
    bool percentUnit = false;
};

// The vessel window's ten units, in list order; the index is the instrument's unit register.
const std::vector<VolumeUnit>& VesselUnits();

// The factor of a mass unit: cubic feet while distances are shown in feet.
inline constexpr float kCubicFeetPerCubicMetre = 35.31467f;
float MassUnitFactor(double distFactor);

struct MeasureLabels {
    QString maxVolume;  // labMeasure(1)
    QString density;    // labMeasure(2)
    QString fsv;        // labMeasure(3)
};

// Applies the choice of unit `newIndex`: UnitText and UnitFactor, the labels, and unless the
// window has been marked "Clicked" by the main window (`rescale` false) the FSV, MaxVolume and
// values. Sets UnitIndex. unitText receives the unit's short text.
MeasureLabels ApplyUnitChange(VesselState& s, const std::vector<VolumeUnit>& units, int newIndex,
                              double distFactor, bool rescale, QString& unitText);

// The unit register read at opening: the entry it selects and the text for panel 1 when it
// cannot be used (nullopt for a failed read).
struct UnitSelection {
    int index = 0;
    QString status;
};
UnitSelection SelectUnitFromRegister(std::optional<int> registerValue, int unitCount);

// The FSV steps after a successful table computation. fsvTypedByUser: the FSV box carries
// "ChangedByUser". Returns the text for panel 1 (empty when none).
QString ApplyFsvSteps(VesselState& s, bool fsvTypedByUser, bool percentUnit);

// Outcome of a density or FSV entry. failText non-empty: the entry was refused and the box
// goes back to the value in force.
struct MeasureEntry {
    bool changed = false;        // something was taken over
    bool recalculate = false;    // the FSV entry asks for the calculation
    QString failText;
};

inline const QString kDivisionByZeroText = QStringLiteral("Division by zero");
inline const QString kFsvPercentCapText = QStringLiteral("FSV must be <= 100% when %Vol is selected.");

// Density entry of d (the box's number).
MeasureEntry EnterDensity(VesselState& s, double d, bool percentUnit);
// FSV entry of fsv (the box's number, read in double precision). An FSV equal to the one in
// force (compared in double precision) changes nothing.
MeasureEntry EnterFsv(VesselState& s, double fsv, bool percentUnit);

// The FSV limit of a table write: false when the FSV x 10 does not fit the instrument's words.
bool FsvWithinWriteLimit(double fsvTimesTen, double limitTimesTen = 99999999);
// The message of a refused write, and its title.
QString FsvLimitMessage(double limitTimesTen = 99999999);
inline const QString kFsvLimitTitle = QStringLiteral("Invalid Full Scale Value");

// The engineering volume check for a measured distance `space` (metres): the texts of Vol%,
// Mat and Vol, or the failure text.
struct SpaceCheck {
    QString volPercent;
    QString material;
    QString volume;
    QString failText;
};
SpaceCheck CheckSpace(const VesselState& s, double space);

}  // namespace vz::tables
