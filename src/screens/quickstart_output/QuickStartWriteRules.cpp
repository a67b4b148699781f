/*
 * Picks the rule that writes a changed row, tells which list entries the firmware refuses, and
 * converts typed text or list positions to register numbers. Nothing is stored here, so the
 * functions can be called in any order. A refused value comes back as an empty optional, a
 * BelowMin or AboveMax check, or -1.
 */
#include "screens/quickstart_output/QuickStartWriteRules.h"

#include "core/NumberFormat.h"
#include "core/NumberReader.h"

#include <cmath>

namespace vz {

namespace {

bool applicationTable(const QuickStartRowFacts& f)
{
    return (f.model == 0 && f.version >= 577) || f.model == 11;
}

}  // namespace

QuickStartWrite QuickStartWriteFor(const QuickStartRowFacts& f)
{
    // The first match wins, so for model 8 this test outranks the App Type and display-mode tests
    // below.
    if (f.model == 8 && f.row >= 14)
        return QuickStartWrite::FlowElement;
    if (f.row == f.appTypeRow && applicationTable(f))
        return QuickStartWrite::ApplicationNumber;
    if (f.model == 1 && (f.row == 11 || f.row == 12) && f.clarity)
        return QuickStartWrite::Level2Percent;
    if (f.row == f.dispModeRow && (f.sonarSeries || f.model == 2 || f.tdrDisplayList))
        return QuickStartWrite::OffsetListRow;
    if (f.sonarSeries && f.row == f.densityRow)
        return QuickStartWrite::SonarDensity;
    if (f.model == 8 && f.row == 13)
        return QuickStartWrite::FlowMax;
    if (f.model == 0 && (f.row == 13 || f.row == 14) && f.dualSensor)
        return QuickStartWrite::TransducerNumber;
    return QuickStartWrite::Parameter;
}

bool QuickStartFixedRateRow(const QuickStartRowFacts& f)
{
    return f.model == 8 && (f.row == f.appTypeRow + 1 || f.row == f.appTypeRow + 3);
}

bool QuickStartFirmwareRefuses(const QuickStartRowFacts& f, int p)
{
    const bool disp = f.row == f.dispModeRow;
    // The version test precedes the model tests: below 374, model 1's rows 2 and 14 are not
    // refused.
    if (f.version < 374)
        return disp && (p <= 1 || p >= 6);
    if (f.model == 1)
        return (f.row == 2 && p == 0) || (disp && (p <= 2 || p >= 6)) || (f.row == 14 && p == 0);
    if (f.model == 7)
        return disp && (p <= 2 || p >= 6);
    if (f.version < 394)
        return disp && p == 0;
    return false;
}

std::optional<int32_t> Level2PercentRaw(const QString& typed)
{
    const std::optional<double> percent = NumericText(typed);
    if (!percent)
        return std::nullopt;
    // Rounding comes before the range check, so 100.004 still passes as 10000; 20 gives 2000 and
    // returns 8000.
    const long hundredths = std::lround(*percent * 100.0);
    if (hundredths < 0 || hundredths > 10000)
        return std::nullopt;
    return int32_t(10000 - hundredths);
}

QString Level2PercentText(double raw)
{
    return FormatPicture((10000.0 - raw) / 100.0, QStringLiteral("0.00"));
}

OffsetListValue OffsetListValueFor(int position, int offset, double min, double max)
{
    // Both limits are allowed values: position 0 with offset 3 passes when min is 3.
    const int value = position + offset;
    if (value < min)
        return {OffsetListValue::BelowMin, value};
    if (value > max)
        return {OffsetListValue::AboveMax, value};
    return {OffsetListValue::Ok, value};
}

int32_t TransducerNumberFor(const QString& typed)
{
    const double transducer = NumericText(typed).value_or(-1);
    // The range is tested before rounding, so 65535.4 gives -1.
    return transducer >= 0 && transducer <= 65535 ? int32_t(std::lround(transducer)) : -1;
}

}  // namespace vz
