/*
 * Turns raw switch readings, percent box texts and model numbers into display texts, chart heights
 * and row lists. The functions keep no state and depend on their arguments alone, so the caller
 * may use them in any order. The scale worked out from the percent boxes supplies the top and
 * range that the chart height needs, and the row edits, compact rows and heights are chosen by
 * model, in some cases also by software version.
 */
#include "diagnostics/SwitchRules.h"

#include "core/LeadingNumber.h"
#include "core/NumberFormat.h"
#include "diagnostics/DiagRules.h"

#include <algorithm>
#include <cmath>

namespace vz::diag {

namespace {

const QString kTwoPlaces = QStringLiteral("0.00");
constexpr double kFrequencyFactor = 56.25085832;

}  // namespace

QStringList ValueKindEntries(int32_t model)
{
    const bool signal = model == 22 || model == 23 || model == 24 || model == 26;
    return {QStringLiteral("Switch%"), signal ? QStringLiteral("Signal(V)") : QStringLiteral("FreqMHz"),
            QStringLiteral("RawData")};
}

double PercentBoxNumber(const QString& text)
{
    // Trimmed before the test, so that blanks after the sign do not hide it: "80% " is read from
    // "80".
    QString t = text.trimmed();
    if (t.endsWith(QLatin1Char('%')))
        t.chop(1);
    return LeadingNumber(t);
}

PercentScale SwitchPercentScale(const QString& bottomBox, const QString& topBox)
{
    PercentScale s;
    s.bottomText = bottomBox.trimmed().isEmpty() ? QStringLiteral("0%") : bottomBox;
    s.topText = topBox.trimmed().isEmpty() ? QStringLiteral("100%") : topBox;
    // Labels are taken before the swap below and are not exchanged with the numbers. Boxes "80%"
    // (bottom) and "20%" (top) give bottom 20, top 80, range 60 and texts "20%" and "80%", while
    // the labels stay "80%" and "20%".
    s.bottomLabel = s.bottomText.trimmed();
    s.topLabel = s.topText.trimmed();
    s.bottom = PercentBoxNumber(s.bottomText);
    s.top = PercentBoxNumber(s.topText);
    s.range = std::abs(s.top - s.bottom);
    // The range is a divisor in SwitchChartY and in the bar, so it must never be 0.
    if (s.range == 0)
        s.range = 0.0001;
    if (s.top < s.bottom) {
        std::swap(s.top, s.bottom);
        s.bottomText = FormatGeneral(s.bottom) + QLatin1Char('%');
        s.topText = FormatGeneral(s.top) + QLatin1Char('%');
    }
    return s;
}

double SwitchChartY(double percent, double top, double range)
{
    // With top 100 and range 100, 50 percent lies 925 units below the chart's top. A higher
    // percent gives a smaller y, as y runs downwards.
    const double y = kChartTop + (top - percent) * 1850.0 / range;
    // std::clamp would hand a NaN straight through, since comparisons with NaN are false; it is
    // caught first and put at the bottom.
    if (std::isnan(y))
        return kChartBottom;
    return std::clamp(y, kChartTop, kChartBottom);
}

QString SwitchPointText(int kindIndex, int32_t model, int32_t raw, double percent)
{
    if (kindIndex == 0)
        return FormatPicture(percent, kTwoPlaces);
    if (kindIndex == 1) {
        // The divisor differs from the one for the live rows: a raw 1900 gives "1.65" here for all
        // three models.
        if (model == 22 || model == 23 || model == 24)
            return FormatPicture(raw * 3.3 / 3800, kTwoPlaces);
        if (model == 26)
            return FormatPicture(raw / 102.0, kTwoPlaces);
        return FormatPicture(raw * kFrequencyFactor, kTwoPlaces);
    }
    return QString::number(raw);
}

QString SwitchFrequencyText(int32_t raw)
{
    return FormatPicture(raw * kFrequencyFactor, kTwoPlaces);
}

QString SwitchRowZeroText(int32_t model, int32_t raw)
{
    // The frequency is the default for models not named below. A raw 4095 gives "3.30" for models
    // 22 and 23 but "2.50" for model 24.
    double v = raw * kFrequencyFactor;
    if (model == 22 || model == 23)
        v = raw * 3.3 / 4095;
    else if (model == 24)
        v = raw * 2.5 / 4095;
    else if (model == 26)
        v = raw / 102.0;
    return FormatPicture(v, kTwoPlaces);
}

std::optional<QString> SwitchRowText(int32_t model, int row, int32_t raw)
{
    if (row < 1 || row > 6)
        return std::nullopt;
    switch (model) {
    case 22:
        if (row == 2 || row == 4) {
            // A frequency of a zero count does not exist.
            if (raw == 0)
                return QStringLiteral("N/A");
            // A raw 1000 gives "3686.40". The zero test above has to come first because raw is the
            // divisor.
            return FormatPicture(3.6864e6 / raw, kTwoPlaces);
        }
        if (row == 6)
            return std::nullopt;
        return FormatPicture(raw * 3.3 / 4095, kTwoPlaces);
    case 23:
        if (row == 6)
            return std::nullopt;
        return FormatPicture(raw * 3.3 / 4095, kTwoPlaces);
    case 24:
        return FormatPicture(raw * 2.5 / 4095, kTwoPlaces);
    default:
        return std::nullopt;
    }
}

std::vector<SwitchRowEdit> SwitchRowEdits(int32_t model)
{
    // Numbers the names from row 1 and leaves the other fields empty, so that applyRowEdits
    // changes nothing but the label.
    const auto labels = [](std::initializer_list<const char*> names) {
        std::vector<SwitchRowEdit> edits;
        int row = 1;
        for (const char* name : names)
            edits.push_back({row++, QString::fromLatin1(name), {}, {}, {}});
        return edits;
    };
    switch (model) {
    case 22:
        return labels({"ProbSign(V)", "Freq(Hz)", "CompSign(V)", "FreqAvg(Hz)", "SignAvg(V)"});
    case 23:
        return labels({"ProbSign(V)", "RefSign(V)", "CompSign(V)", "RefSgAvg(V)", "SignAvg(V)"});
    case 24:
    case 25: {
        auto edits = labels({"ProbSign(V)", "Noise(V)", "CompSign(V)", "NoiseAvg(V)", "SignAvg(V)", "CompSgAvg(V)"});
        // The int32_t cast picks the variant's whole-number side; applyRowEdits writes an int or a
        // double cell accordingly.
        edits.push_back({11, QStringLiteral("Signal(V)"), int32_t(1638), QStringLiteral("0.00"), 127});
        edits.push_back({12, QStringLiteral("Gain(%)"), 2.55, QStringLiteral("0.00"), 140});
        edits.push_back({13, QStringLiteral("Recov(%)"), 2.55, QStringLiteral("0.00"), 141});
        return edits;
    }
    case 26: {
        const QString three = QStringLiteral("0.000");
        const QString two = kTwoPlaces;
        return {{1, QStringLiteral("EDist"), int32_t(1000), three, {}},
                {2, QStringLiteral("GainLimit"), 7.5, two, {}},
                {3, QStringLiteral("SignalSize1"), int32_t(102), two, {}},
                {4, QStringLiteral("Recover"), 7.5, two, {}},
                {5, QStringLiteral("Gain"), 7.5, two, {}},
                {6, QStringLiteral("EDistAvg"), int32_t(1000), three, {}},
                {9, QStringLiteral("Noise"), 7.5, two, {}},
                {11, QStringLiteral("WinFwd"), int32_t(1000), three, {}},
                {12, QStringLiteral("WinBack"), int32_t(1000), three, 140}};
    }
    default:
        return {};
    }
}

std::vector<int> CompactSwitchRows(int32_t model, double softVersion)
{
    if (model == 24 || model == 25) {
        // The order is the layout: arrangeCompact stacks the rows downwards as listed. Rows 12 and
        // 13 join from version 726 on, between rows 2 and 7.
        std::vector<int> rows{11, 2};
        if (softVersion >= 726) {
            rows.push_back(12);
            rows.push_back(13);
        }
        rows.push_back(7);
        rows.push_back(9);
        return rows;
    }
    if (model == 26)
        return {3, 1, 5, 4, 9, 7};
    return {7, 9};
}

double CompactSwitchHeight(int32_t model, double softVersion)
{
    // The version counts as known when it rounds to something other than 0: 0.4 still gives the
    // lower height.
    if (model == 26 || ((model == 24 || model == 25) && std::lround(softVersion) != 0))
        return 4350;
    return 3120;
}

double SwitchTraceY(double raw, double lowPoint, double highPoint, double top)
{
    // Callers pass a low point above the high point, which also keeps the divisor from being 0.
    // With low 3000, high 1000 and top 720, raw 2500 gives 1420 and is kept, raw 2000 gives 2120
    // and is raised to 2070, and raw 1500 gives 2820 and is set to 2780.
    double y = top + 2800.0 * (raw - lowPoint) / (highPoint - lowPoint);
    if (y > 2800)
        y = 2780;
    else if (y < top)
        y = top;
    else if (y > top + 820)
        y -= 50;
    return y;
}

}  // namespace vz::diag
