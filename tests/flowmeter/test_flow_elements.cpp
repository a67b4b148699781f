// The primary elements' flow formulas: known values, the scaling to the reference flow at the
// maximum head, and the failures.

#include "flowmeter/FlowElements.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vz;

TEST(FlowFormulas, KnownValuesAndFailures)
{
    EXPECT_NEAR(CalcRectWeirFlow(0.5, 1.0, 0.3, 0.2, 0, 0, true), 0.079539, 1e-6);
    EXPECT_NEAR(CalcFlumeFlow(0.5, 1.0, 1.0, 0.2, 0.3, 0, 0, true), 0.138988, 1e-6);
    EXPECT_DOUBLE_EQ(CalcPowerLawFlow(2.0, 1.5, 1.0, 1.0, 0, true), 2.0);
    // Scaled at the maximum head: the reference flow.
    EXPECT_NEAR(CalcRectWeirFlow(0.5, 1.0, 0.3, 0.2, 0.2, 0.7, false), 0.7, 1e-12);
    EXPECT_NEAR(CalcVNotchFlow(1.2, 0.5, 90, 0.3, 0.3, 0.7, false), 0.7, 1e-12);
    EXPECT_NEAR(CalcFlumeFlow(0.5, 1.0, 1.0, 0.2, 0.3, 0.3, 0.7, false), 0.7, 1e-12);
    // Failures: -1; a flume without head 0.
    EXPECT_EQ(CalcRectWeirFlow(0.5, 0.0, 0.3, 0.2, 0, 0, true), -1);
    EXPECT_EQ(CalcFlumeFlow(0.5, 1.0, 1.0, 0.2, 0.0, 0, 0, true), 0);
    EXPECT_EQ(CalcFlumeFlow(0.5, 1.0, 1.0, 0.2, 0.3, 0.0, 0.7, false), -1);
    EXPECT_TRUE(std::isnan(CalcPowerLawFlow(2.0, 1.5, 1.0, 0.0, 1.0, false)));
    // A 90 degree notch: the fully contracted law up to 0.38 m, the general one above; both
    // near the textbook 1.38 h^2.5.
    const double q = CalcVNotchFlow(1.2, 0.5, 90, 0.38, 0, 0, true);
    EXPECT_NEAR(q, 1.38 * std::pow(0.38, 2.5), 0.01);
    EXPECT_NEAR(CalcVNotchFlow(1.2, 0.5, 90, 0.381, 0, 0, true), q, 0.01);
}
