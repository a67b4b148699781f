#pragma once

// What the logger window's pictures show, kept as data: the lines of the conductivity and flow
// trends in each picture's own units, the scale captions, the alarm lines and their labels, and
// the probe colours. The widgets paint this model; nothing else draws.

#include <QLineF>
#include <QRectF>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace vz::logger {

// Colours in the 0x00BBGGRR form.
inline constexpr uint32_t kBlack = 0x000000;
inline constexpr uint32_t kYellow = 0x00FFFF;
inline constexpr uint32_t kRed = 0x0000FF;

struct DrawnLine {
    QLineF line;
    uint32_t colour = kBlack;
    bool operator==(const DrawnLine&) const = default;
};

// A picture box with a user scale: 0 at the top left, scaleWidth across, scaleHeight down, on a
// black ground. Lines stay until the picture is cleared; a line drawn over the whole width hides
// the earlier full-width lines at its height, as painting over them did.
struct TrendPicture {
    double scaleWidth = 0;
    double scaleHeight = 0;
    std::vector<DrawnLine> lines;
    void clear() { lines.clear(); }
    void drawLine(const QLineF& line, uint32_t colour);
};

// A filled box of the current-conductivity bars, in that picture's units.
struct FilledBox {
    QRectF box;
    uint32_t colour = kBlack;
    bool operator==(const FilledBox&) const = default;
};

// A label placed in a picture's units.
struct PictureLabel {
    QString caption;
    double top = 0;
    bool operator==(const PictureLabel&) const = default;
};

// The conductivity trend's units: 5050 across (set by the Load), 2200 down, so that the band
// 100 to 2120 of the level lines fits.
inline constexpr double kTrendWidth = 5050;
inline constexpr double kUsTrendHeight = 2200;
inline constexpr double kFlowTrendHeight = 60;
// The bar picture's width in its own units (its width in twips).
inline constexpr double kCurrentUsWidth = 1100;
// The value labels' height in the conductivity trend's units.
inline constexpr double kValueLabelHeight = 100;
// The alarm labels' height in the conductivity trend's units.
inline constexpr double kAlarmLabelHeight = 100;

struct LoggerDrawing {
    TrendPicture picUSeimens{kTrendWidth, kUsTrendHeight, {}};
    TrendPicture picTempFlow{kTrendWidth, kFlowTrendHeight, {}};
    // Scale captions: 0 to 4 and 11 conductivity, 5 to 8, 10 and 12 flow; 9 unused.
    std::array<QString, 13> labVScale{};
    double usScale = 1;   // conductivity trend units per microsiemens
    double flowScale = 1; // flow trend units per l/min
    double currentUsScaleHeight = 0; // picCurrentUs: the conductivity maximum
    double currentUsScaleWidth = kCurrentUsWidth;
    std::vector<FilledBox> picCurrentUs; // one bar per shown series
    PictureLabel labAlarm1{QStringLiteral("N/A"), 0};
    PictureLabel labAlarm2{QStringLiteral("N/A"), 0};
    // probeColours(probe 0..3, shade 0..3)
    std::array<std::array<uint32_t, 4>, 4> probeColours{};

    // The height of a conductivity level in the trend's units (2000 - (level - base) x usScale + 120,
    // base from the bottom scale caption).
    double levelY(double level) const;
};

// Fills the probe colour table.
void setProbeColours(LoggerDrawing& d);
// The scale captions and factors from the lists' texts (min and max swapped when min > max).
void setUsScaleCaptions(LoggerDrawing& d, const QString& minText, const QString& maxText);
void setFlowScaleCaptions(LoggerDrawing& d, const QString& minText, const QString& maxText);
// Moves alarm line `which` (1 Warning, 2 High Alarm) from the old level to the new one.
void drawAlarmLine(LoggerDrawing& d, float newLevel, float oldLevel, int which);

} // namespace vz::logger
