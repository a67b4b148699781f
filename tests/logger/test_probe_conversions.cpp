// The probe sample conversions: the whole chain on one sample, the PT1000 temperature, the
// interpolation, the damping, the volume's rounding and the fixed curves, with the failures
// that must never turn into NaN or a division by zero.

#include "logger/ProbeConversions.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vz::logger;

namespace {

ReferenceTables probeOneTables()
{
    ReferenceTables t;
    t.refUsPts1() = {{1, 0, 0}, {2, 0.5, 400}, {3, 1, 1000}};
    t.refFlowPts = {{1, 0.4, 2}, {2, 0.6, 4}};
    return t;
}

} // namespace

TEST(ProbeConversions, TheChainConvertsASampleOfProbeOne)
{
    ReferenceTables tables = probeOneTables();
    LoggerValues settings; // RefTemp 25, Factor 0.02, offsets 0
    ProbeSample s;
    s.raw = {1200, 1000, 900, 600, 2150, 7373, 4095};
    EXPECT_TRUE(ConvertSample(s, 1, tables, settings).isEmpty());
    EXPECT_DOUBLE_EQ(s.InputV, 5);
    EXPECT_NEAR(s.Vol, 0.854701, 5e-7);
    EXPECT_DOUBLE_EQ(RoundVolume(s.Vol), 0.855);
    EXPECT_NEAR(s.uS, 826, 1e-9);
    EXPECT_NEAR(s.Temp, 27.784, 5e-4);
    EXPECT_NEAR(s.Freq, 499.986, 5e-4);
    EXPECT_NEAR(s.Flow, 2 + 2 * (0.4999864 - 0.4) / 0.2, 1e-6); // 0.499986 kHz lies between the flow points
    EXPECT_NEAR(s.uSC, 780.0047, 5e-5);
    EXPECT_NEAR(s.uSCNew, 782.4308, 5e-5);

    // The offsets of the probe come off last; more resolution halves the volume.
    settings.uSOS[0] = 5;
    settings.uS2OS[0] = 2;
    settings.TempOS[0] = 2.784;
    settings.bMoreResolution = true;
    ConvertSample(s, 1, tables, settings);
    EXPECT_NEAR(s.Vol, 0.4273505, 5e-7);
    EXPECT_NEAR(s.uS, 400 * 0.427 / 0.5, 1e-9);
    EXPECT_NEAR(s.Temp, 25, 5e-4);
    EXPECT_NEAR(s.uSC, s.uS - s.uS * 0.02 * (s.Temp - 25) - 5, 1e-9);
}

TEST(ProbeConversions, FailedStepsKeepTheirValuesAndAreReported)
{
    LoggerValues settings;
    ReferenceTables never; // no probe table was ever loaded
    ProbeSample s;
    s.uS = 111;
    s.Temp = 22;
    s.raw = {1200, 1000, 900, 600, 3586, 0, 4095};
    const QStringList failures = ConvertSample(s, 3, never, settings);
    EXPECT_EQ(failures, QStringList({"Temp : Invalid procedure call or argument", "Flow : Subscript out of range",
                                     "uS : Subscript out of range"}));
    EXPECT_EQ(s.Temp, 22);
    EXPECT_EQ(s.uS, 111);
    EXPECT_TRUE(std::isfinite(s.uSC));
    EXPECT_TRUE(std::isfinite(s.uSCNew));
    EXPECT_EQ(s.Freq, 0);

    // -25 degrees makes the divisor of uSCNew 0; it becomes 0.1.
    ReferenceTables tables = probeOneTables();
    settings.TempOS[0] = 25;
    s.raw = {1200, 1000, 900, 600, 0, 0, 4095};
    EXPECT_TRUE(ConvertSample(s, 1, tables, settings).isEmpty());
    EXPECT_EQ(s.Temp, -25);
    EXPECT_NEAR(s.uSCNew, s.uS * 100 / 0.1, 1e-6);
    // A period count of 0 gives the first flow point, not 0.
    EXPECT_EQ(s.Flow, 2);
}

TEST(ProbeConversions, Pt1000Temperature)
{
    const std::pair<double, double> values[] = {{0, 0}, {2050, 0}, {2051, 0.899}, {2100, 13.84},
                                                {2200, 42.53}, {2500, 152.59}, {3585, 0}};
    for (const auto& [raw, celsius] : values) {
        const Converted t = calcPT1000Temp(raw);
        ASSERT_TRUE(t.ok()) << raw;
        if (raw != 3585)
            EXPECT_NEAR(t.value, celsius, 0.005) << raw;
        else
            EXPECT_TRUE(std::isfinite(t.value));
    }
    for (const double raw : {3586.0, 4000.0, 4095.0}) {
        const Converted t = calcPT1000Temp(raw);
        ASSERT_FALSE(t.ok()) << raw;
        EXPECT_EQ(t.error->errNo, raw == 4095 ? 11 : 5) << raw;
    }
}

TEST(ProbeConversions, InterpolationAndDamping)
{
    const RefTable table = {{1, 0.2, 10}, {2, 0.4, 30}, {3, 0.8, 70}};
    const std::pair<double, double> lookups[] = {{0, 10}, {0.2, 10}, {0.3, 20}, {0.4, 30}, {0.5, 40}, {0.8, 70}, {5, 70}};
    for (const auto& [x, y] : lookups)
        EXPECT_DOUBLE_EQ(interpolate(table, x).value, y) << x;
    EXPECT_EQ(interpolate({{1, 0.5, 99}}, 0.5).value, 0); // one record gives 0
    EXPECT_FALSE(interpolate({}, 0.5).ok());

    EXPECT_EQ(dampValue(0, 3, 0).value, 3);
    const double first = dampValue(0, 3, 2).value;
    EXPECT_DOUBLE_EQ(first, 1);
    EXPECT_NEAR(dampValue(first, 3, 2).value, 1.667, 5e-4);
    EXPECT_FALSE(dampValue(5, 3, -1).ok());

    const std::pair<double, double> rounding[] = {
        {1.23449, 1.234}, {0.8545, 0.854}, {0.8555, 0.856}, {1.2345, 1.234}, {0.854701, 0.855}};
    for (const auto& [vol, rounded] : rounding)
        EXPECT_DOUBLE_EQ(RoundVolume(vol), rounded) << vol;
}

TEST(ProbeConversions, EachProbeUsesItsOwnTable)
{
    ReferenceTables t;
    for (int p = 0; p < 4; ++p)
        t.refUsProbe[size_t(p)] = {{1, 0, 0}, {2, 1, 100.0 * (p + 1)}};
    const std::pair<int, double> picks[] = {{1, 100}, {2, 200}, {3, 300}, {4, 400}, {0, 100}, {5, 100}};
    for (const auto& [probe, top] : picks) {
        selectProbeRefTable(t, probe);
        EXPECT_EQ(t.refUsPts.back()[2], top) << probe;
    }
    // A copy: changing the table in use leaves the probe's own alone.
    t.refUsPts[1][2] = 7;
    EXPECT_EQ(t.refUsPts1()[1][2], 100);
}

TEST(ProbeConversions, FixedCurves)
{
    const std::pair<double, double> us[] = {{0, 58.4},       {0.15, 58.4},  {0.177, 58.4 + 444.4444444 * 0.027},
                                            {0.204, 82.4},   {0.22, 82.4 + 415.1515152 * 0.016},
                                            {1.564, 2140},   {3, 2140}};
    for (const auto& [x, y] : us)
        EXPECT_NEAR(calcUsFromVolFixed(x), y, 1e-9) << x;
    const std::pair<double, double> flow[] = {{0.59, 0},          {0.6, 1.858065},  {0.98, 1.858065 + 38 * 0.191705},
                                              {0.99, 10.676769},  {1.3, 29.691507 + 8 * 0.12549},
                                              {1.8, 52.910951},   {1.81, 52.910951}};
    for (const auto& [x, y] : flow)
        EXPECT_NEAR(calcFlowFromFreqFixed(x), y, 1e-6) << x;
    EXPECT_EQ(FixedUsCurve().size(), 46u);
}

// The one compensation that live frames and SD-card records share, value for value as the copies
// in the live tick, the record processing and the conversion chain gave it: uSC by the settings'
// reference temperature and factor, uSCNew by 25 degrees and 2 % whatever the settings, each less
// its own offset of the probe asked for (the other probes' offsets are set to catch a wrong one).
TEST(ProbeConversions, CompensationOfBothFormsTableOfCases)
{
    struct Case {
        double uS, temp, refTemp, factor, uSOS, uS2OS;
        size_t probe;
        double uSC, uSCNew;
    };
    const Case cases[] = {
        {800, 23.123, 25, 0.02, 0, 0, 0, 830.03199999999993, 831.20337468570119},
        // -25 degrees: the divisor of uSCNew is exactly 0 and becomes 0.1.
        {800, -25, 25, 0.02, 0, 0, 1, 1600, 800000},
        // Just above -25 the divisor is small but not 0 and stays as it is.
        {999.999, -24.95, 25, 0.03, 0, 0, 3, 2498.4975015, 999999.00000005693},
        {1234.5678, 31.7, 20, 0.019, 5, -3.25, 2, 955.12337806000005, 1091.9341269841268},
        {455.25, 25, 25, 0.02, 1.5, 2.5, 3, 453.75, 452.75},
        {2000, 4.2, 21, 0.021, -10, 10, 0, 2715.5999999999999, 3414.6575342465753},
        // The factor multiplies uS before the temperature difference, to the last digit.
        {150.7, 4.2, 25, 0.02, 0, 0, 1, 213.39119999999997, 258.04794520547944},
        {0, 10, 25, 0.02, 0, 0, 2, 0, 0},
    };
    for (const Case& c : cases) {
        LoggerValues settings;
        settings.RefTemp = c.refTemp;
        settings.Factor = c.factor;
        settings.uSOS = {100, 200, 300, 400};
        settings.uS2OS = {1000, 2000, 3000, 4000};
        settings.uSOS[c.probe] = c.uSOS;
        settings.uS2OS[c.probe] = c.uS2OS;
        const CompensatedUs got = CompensateConductivity(c.uS, c.temp, settings, c.probe);
        EXPECT_EQ(got.uSC, c.uSC) << c.uS << " uS at " << c.temp << " C, probe index " << c.probe;
        EXPECT_EQ(got.uSCNew, c.uSCNew) << c.uS << " uS at " << c.temp << " C, probe index " << c.probe;
    }
}
