#pragma once

// The diagnostics window's rules for the point-level switches (models 20 to 26), as plain
// functions: the value-kind selector, the percent bar's scale and the chart height of a percent,
// the texts of the switch-point rows, the conversion of the live rows by switch kind, the
// diagnostics rows the window writes into the parameter table, the rows of the compact view and
// the engineering traces. Nothing here touches a widget or the instrument.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace vz::diag {

// The value-kind selector cboParameter2(0): "Switch%", then "Signal(V)" (models 22, 23, 24 and
// 26) or "FreqMHz" (20, 21, 25), then "RawData".
QStringList ValueKindEntries(int32_t model);

// The number of a percent box: its trimmed text without the last character when that is "%";
// a text without "%" is read by its number whole. Nothing readable counts as 0.
double PercentBoxNumber(const QString& text);

// The bar scale from the bottom box (cboPercent1) and the top box (cboPercent2): empty boxes
// become "0%" and "100%"; the range is the difference (0.0001 when they are equal); a bottom above
// the top is swapped and both boxes rewritten ("20%" / "80%").
struct PercentScale {
    double bottom = 0;
    double top = 100;
    double range = 100;
    QString bottomText = QStringLiteral("0%");  // the boxes' texts after the rule
    QString topText = QStringLiteral("100%");
    QString bottomLabel = QStringLiteral("0%");  // VScaleAnalogLab(0) and (4): the boxes' trimmed texts
    QString topLabel = QStringLiteral("100%");
};
PercentScale SwitchPercentScale(const QString& bottomBox, const QString& topBox);

// The chart height of a switch percent: 495 + (top - percent) x 1850 / range, within 495..2345.
double SwitchChartY(double percent, double top, double range);

// The SwOn and SwOff rows' text for the value-kind entry chosen: 0 the percent ("0.00"); 1 the
// signal (models 22 to 24 raw x 3.3 / 3800, 26 raw / 102) or frequency (20, 21, 25
// raw x 56.25085832); otherwise the raw value.
QString SwitchPointText(int kindIndex, int32_t model, int32_t raw, double percent);

// Row 0 with the value-kind entry 1 ("Signal(V)" or "FreqMHz"): its raw value by switch kind,
// "0.00".
QString SwitchRowZeroText(int32_t model, int32_t raw);

// A raw value as the frequency kinds show it (x 56.25085832, "0.00").
QString SwitchFrequencyText(int32_t raw);

// Rows 1 to 6 converted by switch kind ("0.00"); nothing when the row keeps the value its
// resolution gives. Model 22's frequency rows (2 and 4) show 3.6864 MHz / raw, "N/A" for a raw 0.
std::optional<QString> SwitchRowText(int32_t model, int row, int32_t raw);

// One diagnostics row as the window rewrites it in the parameter table (menu 5); a field left
// empty keeps what the memory map gave. Resolutions are whole numbers or doubles as given.
struct SwitchRowEdit {
    int row = 0;
    QString label;
    std::optional<std::variant<int32_t, double>> resolution;
    std::optional<QString> format;
    std::optional<int32_t> addressNew;
    friend bool operator==(const SwitchRowEdit&, const SwitchRowEdit&) = default;
};
std::vector<SwitchRowEdit> SwitchRowEdits(int32_t model);

// The compact view's rows below the switch rows, top to bottom.
std::vector<int> CompactSwitchRows(int32_t model, double softVersion);
// The compact view's height in twips: 4350 for model 26 and for 24 and 25 with a known version,
// else 3120.
double CompactSwitchHeight(int32_t model, double softVersion);

// The engineering trace of a row: top + 2800 x (raw - low) / (high - low), then above 2800 to
// 2780, below the top to the top, below top + 820 kept, else raised by 50.
double SwitchTraceY(double raw, double lowPoint, double highPoint, double top);

// Text colours of rows 1 to 6 in the engineering view (0x00BBGGRR).
inline constexpr uint32_t kEngineeringColours[6] = {0x00FF80FF, 0x0080FFFF, 0x00FFFF80,
                                                    0x00FF00FF, 0x0000FFFF, 0x00FFFF00};

// The engineering traces run from this height (the top tick of the echo picture's side scale)
// down to 2800.
inline constexpr double kEngineeringTraceTop = 720;
// The percent bar's picture: 250 units wide, the bar range over 1850 units.
inline constexpr double kBarWidth = 250;
inline constexpr double kBarHeight = 1850;

inline constexpr uint32_t kRelayColour = 0x00B0B0FF;
inline constexpr uint32_t kSwOnColour = 0x00C0FFFF;
inline constexpr uint32_t kSwOffColour = 0x0000FFFF;
inline constexpr double kRelayOnLevel = 350;
inline constexpr double kRelayOffLevel = 2500;

}  // namespace vz::diag
