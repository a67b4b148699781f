#pragma once

// The arithmetic that live probe frames and SD-card records share: channel voltages, the PT1000
// temperature, frequency and flow, the electrode volume, conductivity from the probe's reference
// points, the two temperature-compensated conductivities, the offsets and the damping filter.
// A step that cannot give a value (a temperature count the sensor formula has no real result
// for, a damping of -1, a table never loaded) reports a failure instead of a value, so that no
// NaN or division by zero reaches later values or files.

#include "logger/LoggerSettings.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace vz::logger {

// A reference point table: rows of (ID, X, Y) in ascending X; X is Voltage (V) or Freq (kHz),
// Y is uS or Flow (l/min).
using RefRow = std::array<double, 3>;
using RefTable = std::vector<RefRow>;

// The window's reference tables. A probe table that was never loaded has no rows; refUsPts and
// refFlowPts hold at least one row once their loader has run.
struct ReferenceTables {
    RefTable refUsPts;                         // the table in use
    std::array<RefTable, kProbeCount> refUsProbe; // refUsPts1 .. refUsPts4
    RefTable refFlowPts;
    RefTable& refUsPts1() { return refUsProbe[0]; }
    RefTable& refUsPts2() { return refUsProbe[1]; }
    RefTable& refUsPts3() { return refUsProbe[2]; }
    RefTable& refUsPts4() { return refUsProbe[3]; }
};

// A failed step: the old run-time error number and its description.
struct ConversionError {
    int errNo = 0;
    QString description;
};

// A value, or the failure of the step that should have given it.
struct Converted {
    double value = 0;
    std::optional<ConversionError> error;
    bool ok() const { return !error.has_value(); }
};

// Temperature in degrees Celsius of a PT1000 divider count (after damping); 0 below 2051.
// Fails from 3586 (no real root) and at 4095 (division by zero).
Converted calcPT1000Temp(double raw);
// (previous x d + new) / (d + 1); fails for d = -1.
Converted dampValue(double previous, double newValue, double d);
// Linear interpolation in a table (column 1 to column 2): 0 for a table of one row, the end
// values outside it; fails for a table without rows.
Converted interpolate(const RefTable& table, double x);
// `Vol` = (C1 - C4) + (C2 - C3), halved with more resolution.
double calcVolume(double c1, double c2, double c3, double c4, bool moreResolution);
// Rounds to 3 decimal places, halves to the even neighbour (the volume before its lookup).
double RoundVolume(double vol);
// The two temperature-compensated conductivities of uS (microsiemens) at temp (degrees Celsius),
// each less its offset of probe index p (0 to 3): uSC by the settings' reference temperature and
// factor, uSCNew referred to 25 degrees at 2 % a degree in divisor form (a divisor of exactly 0
// becomes 0.1). Live frames and SD-card records both go through this.
struct CompensatedUs {
    double uSC = 0;
    double uSCNew = 0;
};
CompensatedUs CompensateConductivity(double uS, double temp, const LoggerValues& settings, size_t p);
// refUsPts := a copy of the probe's table (probe 1 for any number outside 2 to 4).
void selectProbeRefTable(ReferenceTables& tables, int probe);
// The fixed curves (no caller at present).
double calcUsFromVolFixed(double x);
double calcFlowFromFreqFixed(double x);

// The fixed conductivity curve's points (V, uS).
const std::vector<std::array<double, 2>>& FixedUsCurve();
// The fixed flow curve's bands: from kHz, base l/min, slope per 0.01 kHz; the last band ends at
// 1.8 kHz, above which the flow is kFixedFlowTop.
struct FlowBand {
    double from;
    double base;
    double slope;
};
const std::vector<FlowBand>& FixedFlowBands();
inline constexpr double kFixedFlowTop = 52.910951;

// One probe sample: the seven raw channel values (after the caller's damping) and what is
// converted from them.
struct ProbeSample {
    std::array<double, 7> raw{}; // Raw1 .. Raw7
    double C1 = 0, C2 = 0, C3 = 0, C4 = 0;
    double InputV = 0;
    double Temp = 0;
    double Freq = 0;
    double Flow = 0;
    double Vol = 0;
    double uS = 0;
    double uSC = 0;
    double uSCNew = 0;
};

// The conversion chain of one sample of probe p (1 to 4), steps 1 to 9 and the offsets of step
// 10 (the damping of uSC and uSCNew is the caller's). inputV: the input voltage to use instead of
// Raw7 (the SD record format without that channel). A step that fails keeps the value the sample
// held; the returned list names each failed step ("<step> : <description>").
QStringList ConvertSample(ProbeSample& sample, int probe, ReferenceTables& tables, const LoggerValues& settings,
                          std::optional<double> inputV = std::nullopt);

} // namespace vz::logger
