/*
 * Turns scale choices and alarm levels into captions, scale factors and stored lines held in one
 * LoggerDrawing. The scale setters run first: they write the captions and factors and empty the
 * matching picture. levelY then reads the bottom caption and usScale back, so a level has a height
 * only in the scale last set. Alarm lines go through TrendPicture::drawLine, which drops covered
 * lines so that repeated moves do not pile up.
 */
#include "logger/LoggerDrawing.h"

#include "core/LeadingNumber.h"
#include "core/NumberFormat.h"

#include <QLocale>

#include <algorithm>

namespace vz::logger {

namespace {

// Heights are compared exactly, which works because levelY gives the same result for the same
// level while the scale is unchanged.
bool fullWidthAt(const DrawnLine& l, double y, double width)
{
    return l.line.y1() == y && l.line.y2() == y && std::min(l.line.x1(), l.line.x2()) <= 0
        && std::max(l.line.x1(), l.line.x2()) >= width;
}

struct Range {
    double min;
    double max;
};

Range rangeOf(const QString& minText, const QString& maxText)
{
    double lo = LeadingNumber(minText);
    double hi = LeadingNumber(maxText);
    if (lo > hi)
        std::swap(lo, hi);
    return {lo, hi};
}

QString drawnGeneral(double v) { return FormatGeneral(v, QLocale::c()); }

} // namespace

void TrendPicture::drawLine(const QLineF& line, uint32_t colour)
{
    if (line.y1() == line.y2() && std::min(line.x1(), line.x2()) <= 0 && std::max(line.x1(), line.x2()) >= 6000) {
        const double y = line.y1();
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [y](const DrawnLine& l) { return fullWidthAt(l, y, 6000); }),
                    lines.end());
    }
    lines.push_back({line, colour});
}

// With captions 0 to 100, usScale is 20 and level 70 lies at 2000 - 70 x 20 + 120 = 720. A bottom
// caption that is not above zero counts as 0.
double LoggerDrawing::levelY(double level) const
{
    const double bottom = LeadingNumber(labVScale[11]);
    const double base = bottom > 0 ? bottom : 0;
    return 2000 - (level - base) * usScale + 120;
}

void setProbeColours(LoggerDrawing& d)
{
    d.probeColours = {{{0x00FF00, 0x80FF80, 0xC0FFC0, 0x008000},
                       {0xFFFF00, 0xFFFF80, 0xFFFFC0, 0x808000},
                       {0x0080FF, 0x80C0FF, 0xC0E0FF, 0x004080},
                       {0xFF00FF, 0xFF80FF, 0xFFC0FF, 0x800080}}};
}

void setUsScaleCaptions(LoggerDrawing& d, const QString& minText, const QString& maxText)
{
    const Range r = rangeOf(minText, maxText);
    d.labVScale[11] = drawnGeneral(r.min);
    d.labVScale[4] = drawnGeneral(r.max);
    // The four captions between the ends are fifths of the range: 0 to 150 gives 30, 60, 90 and
    // 120.
    for (int k = 0; k < 4; ++k)
        d.labVScale[size_t(k)] = drawnGeneral(r.min + (r.max - r.min) / 5 * (k + 1));
    d.usScale = 2000 / (r.max - r.min);
    // Stored lines keep heights worked out with the old factor, so they cannot stay under a new
    // scale.
    d.picUSeimens.clear();
    d.currentUsScaleHeight = r.max;
}

void setFlowScaleCaptions(LoggerDrawing& d, const QString& minText, const QString& maxText)
{
    const Range r = rangeOf(minText, maxText);
    d.labVScale[10] = drawnGeneral(r.min);
    d.labVScale[12] = drawnGeneral(r.max);
    for (int k = 0; k < 4; ++k)
        d.labVScale[size_t(k + 5)] = drawnGeneral(r.min + (r.max - r.min) / 5 * (k + 1));
    // The range spans 50 units: 0 to 20 gives a factor of 2.5.
    d.flowScale = 50 / (r.max - r.min);
    d.picTempFlow.clear();
}

void drawAlarmLine(LoggerDrawing& d, float newLevel, float oldLevel, int which)
{
    const double oldY = d.levelY(oldLevel);
    // The black line comes first: when both levels are equal, the coloured line then replaces it
    // instead of being hidden.
    d.picUSeimens.drawLine(QLineF(0, oldY, 6000, oldY), kBlack);
    const double newY = d.levelY(newLevel);
    PictureLabel& label = which == 1 ? d.labAlarm1 : d.labAlarm2;
    label.top = newY - kAlarmLabelHeight - 10;
    d.picUSeimens.drawLine(QLineF(0, newY, 6000, newY), which == 1 ? kYellow : kRed);
}

} // namespace vz::logger
