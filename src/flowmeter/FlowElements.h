#pragma once

// The primary elements in front of the flow transmitter's sensor: the parameters each element
// needs (register, picture, divisor, raw limits, length or not, label) and the flow formulas
// that give the flow at a head from them. All lengths in metres, flows in cubic metres per
// second, heads from the element's zero-flow level.

#include <QString>

#include <array>
#include <cstdint>

namespace vz {

// Element codes as row 2 of the Quick Start screen lists them (0 "Flow Tbl" and 5 "Universl"
// have no parameters).
enum FlowElement : int { kElemFlowTable = 0, kElemPowerLaw = 1, kElemVNotch = 2, kElemRectWeir = 3, kElemFlume = 4 };

struct FlowElementParam {
    int32_t address = 0;   // register (one 16-bit register)
    QString format;        // number picture of the shown value
    double divisor = 0;    // raw = shown x divisor (0: no entry)
    double rawMin = 0;     // limits in raw terms
    double rawMax = 0;
    int bytes = 2;
    double lastRaw = 0;    // last raw value read or written
    bool length = false;   // a length, shown in display length units
    QString label;         // label without its suffix
    bool temperature = false;  // held in tenths of a kelvin, shown in degrees Celsius
    bool valid() const { return divisor != 0 || address != 0; }
};

inline constexpr int kFlowElementCount = 5;
inline constexpr int kFlowElementParams = 6;

// gvPrimElemTable: element 0 to 4, parameter 0 to 5.
class FlowElementTable {
public:
    // InitFlowElementTable: the entries of elements 1 to 4; element 0 has none.
    void init();
    // The entry, or nullptr for an element or parameter beyond the table.
    FlowElementParam* at(int element, int param);
    const FlowElementParam* at(int element, int param) const;
    // The number of parameters an element has.
    int count(int element) const;

private:
    std::array<std::array<FlowElementParam, kFlowElementParams>, kFlowElementCount> table_{};
};

// The name a field of the parameter shows, without its colon: the label, and for a length the
// display unit ("Angle", "Throad b(m)", "Throad b(ft)" when the distance factor exceeds 1).
QString FlowElementName(const FlowElementParam& p, double distFactor);

// A value typed in display units (metres or feet for a length) checked against the parameter's
// raw limits, the raw value taken to the register's whole numbers: empty when it is taken, else
// "<name> must be >= <low> and <= <high>" with the limits shown in the parameter's picture.
QString FlowElementRefusal(const FlowElementParam& p, double shown, double distFactor);

// The flow formulas. NaN marks a result that cannot be computed (CalcPowerLawFlow leaves the
// failure to its caller, which reports it); the other three return -1 for every arithmetic
// failure of their own.
double CalcPowerLawFlow(double K, double n, double h, double hMax, double qMax, bool blAbsolute);
double CalcRectWeirFlow(double b, double B, double P, double h, double hMax, double qMax, bool blAbsolute);
double CalcVNotchFlow(double B, double P, double angle, double h, double hMax, double qMax, bool blAbsolute);
double CalcFlumeFlow(double b, double B, double L, double P, double h, double hMax, double qMax, bool blAbsolute);

}  // namespace vz
