#pragma once

// The 32-point level-to-volume table of the vessel window and the geometry that fills it.
//
// A table point p (0 to 31) holds its level in millimetres above the low level (column 0),
// its share of the vessel's volume in hundredths of a percent (column 1, 10000 = 100 %) and
// its value in tenths of the display unit (column 2). Point 30 is the high level (20 mA),
// point 31 the top of the vessel; the value of point 31 is the full-scale value x 10.
//
// Everything here is plain arithmetic on the window's state. Faults that would have been
// run-time errors (division by zero, overflow, a root of a negative number) are checked
// explicitly and reported with the window's texts; no infinite or NaN value is ever stored.

#include <QString>

#include <array>
#include <cstdint>

namespace vz::tables {

inline constexpr int kPointCount = 32;
inline constexpr int kTopPoint = 31;
inline constexpr int kHiLevelPoint = 30;

// The vessel shapes; the number is also the shape button's index.
inline constexpr int16_t kCylinder = 0;
inline constexpr int16_t kRectangle = 1;
inline constexpr int16_t kConeBottom = 2;
inline constexpr int16_t kPyramidBottom = 3;
inline constexpr int16_t kCutConeBottom = 4;
inline constexpr int16_t kUniversalTable = 200;
inline constexpr int16_t kDistanceTable = 300;

// The window's pi: four decimals, as the instruments' tables have always been computed.
inline constexpr double kPi = 3.1415;

// Scales of the three columns: millimetres per metre, hundredths of a percent per unit
// fraction, tenths per unit.
inline constexpr std::array<int, 3> ColumnScale{1000, 10000, 10};

class LinTable {
public:
    double& operator()(int point, int column) { return cells_[point][column]; }
    double operator()(int point, int column) const { return cells_[point][column]; }
    bool operator==(const LinTable&) const = default;

private:
    std::array<std::array<double, 3>, kPointCount> cells_{};
};

// Geometry of the last computation, in metres. Each computation refreshes the fields of its
// shape; the other fields keep their values (the inverse computations read them).
struct VesselGeometry {
    double H = 0;   // height of the vessel
    double c = 0;   // low-level point above the bottom
    double e = 0;   // high-level point above the bottom
    double r = 0;   // radius (shapes 0, 2, 4)
    double w = 0;   // width (shapes 1, 3)
    double L = 0;   // length (shapes 1, 3)
    double h1 = 0;  // height of the bottom section (shapes 2, 3, 4)
    double r2 = 0;  // bottom radius of the cut cone
    double t = 0;   // height of the cut cone's virtual tip below its bottom
};

// The vessel window's state that the computations read and write.
struct VesselState {
    int16_t VesselID = kCylinder;
    int32_t LowLevel = 0;   // mm from the transducer face to the low level (4 mA)
    int32_t HiLevel = 0;    // mm from the transducer face to the high level (20 mA)
    std::array<double, 7> ParamValue{};  // slot values in mm
    float UnitFactor = 0;   // units of the chosen volume unit per cubic metre
    int UnitIndex = 0;      // the unit list entry in force
    double MaxVolume = 0;   // maximum volume x 1000, in the chosen unit
    double Density = 1000;  // density x 1000
    bool blLowInBottom = false;
    VesselGeometry geometry;
    LinTable table;
};

// Panel texts of the computations.
inline const QString kCalcOverflowText = QStringLiteral("Volume Calculation Overflow");
inline const QString kVolFromMatFailedText = QStringLiteral("Calculate Vol after Changing Mat Failed");
inline const QString kMatFromVolFailedText = QStringLiteral("Calculate Mat after Changing Vol% Failed");
inline const QString kCutConeDiameterText = QStringLiteral("d must be > d2");

// Recomputes levels and percentages of all points, the geometry, MaxVolume and blLowInBottom
// from the shape and its slots; the value column is left alone. Returns an empty text on
// success, else the text for panel 1:
// - a fault of the arithmetic: "Volume Calculation Overflow"; levels and percentages are then
//   cleared, MaxVolume and the geometry keep their values;
// - a cut cone whose top diameter is not above its bottom diameter: "d must be > d2", and
//   nothing is changed;
// The universal and distance tables have no geometry: their table is left as it is.
// The head-to-flow window passes its own overflow text.
QString CalcVolumeTable(VesselState& s, const QString& overflowText = kCalcOverflowText);

// Shapes with a bottom section: the cone, the pyramid and the cut cone.
bool HasBottomSection(int16_t vesselId);

// The cross-section above the bottom section, from the geometry of the last computation.
double CrossSection(const VesselState& s);

// Clears the levels and percentages of all points.
void ClearLevelsAndPercents(LinTable& t);

// The geometry of a vessel shape from its slots and the span, in metres: the height, the low
// and high points and the dimensions of the shape in s.VesselID; other fields keep their values.
void ShapeGeometry(const VesselState& s, VesselGeometry& g);

// Volume in cubic metres of the current shape filled to y metres above its bottom, from the
// geometry of the last computation; 0 for a shape without geometry. Not finite on a fault.
double VolumeAt(const VesselState& s, double y);

// After the level of the point shown on grid row `row` (1 to 32) was set to `level` mm:
// its percentage (when MaxVolume > 0) and value. Empty text, or the failure text.
QString CalcVolFromMat(VesselState& s, int row, double level);

// After the percentage of the point on grid row `row` was set: its value and level. The
// volume below the low level is taken from the geometry. Empty text, or the failure text.
QString CalcMatFromVolPct(VesselState& s, int row);

// The universal table's start: point 31 at LowLevel - HiLevel and 100 %, point 0 all zero,
// points 1 to 30 copies of point 31.
void ResetTableToTop(VesselState& s);

// Values of points 0 to 30 from their percentages and the full-scale value x 10.
void ValuesFromPercent(LinTable& table, double top);

// The distance adjustment table's start: point 0 at HiLevel, points 1 to 31 at LowLevel, no
// differences.
void ResetDistanceTable(VesselState& s);

}  // namespace vz::tables
