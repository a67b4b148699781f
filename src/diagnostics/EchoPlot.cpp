/*
 * Turns register bytes into echo records, and the records into plot shapes and grid rows.
 * DecodeEchoes produces the scaled records; PlotEchoPicture then redraws the scene in a fixed
 * order: threshold, map, second set, echoes, window trace. An echo hump gets its place and width
 * from EchoPlaceOf and its shape from DrawEchoShape, and the row builders write the matching
 * cells. Distances stay in thousandths until they become plot positions or text. Formatted numbers
 * and locale signs are kept per thread and renewed when the default locale changes.
 */
#include "diagnostics/EchoPlot.h"

#include "core/NumberFormat.h"
#include "diagnostics/DiagRules.h"
#include "diagnostics/MapStore.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <bit>
#include <cmath>

namespace vz::diag {

namespace {

// Y grows downwards, so heights are subtracted from this value: a threshold of 400 lies at y 2400.
constexpr double kBaseLine = 2800;
constexpr double kRightEdge = 11000;
constexpr double kMaxEchoWidth = 500;
constexpr double kMinEchoWidth = 63;
constexpr double kUpperHalfStart = 0;    // the upper half of the ellipse
constexpr double kUpperHalfSpan = 180;
constexpr double kRightHalfStart = -90;  // the right half, from six o'clock to twelve
constexpr double kRightHalfSpan = 180;
constexpr double kTankMaxEchoWidth = 250;
constexpr double kTankBottom = 5700;
constexpr double kTankWindowX1 = 2715;
constexpr double kTankWindowX2 = 3015;
constexpr double kGainBarFactor = 3.556;
// Added to each tank mode position along the distance axis, so a plot position of 0 lies at y 500.
constexpr double kTankTop = 500;
constexpr double kTankAmplitude = 1.5;

// High byte first, after the three leading reply bytes: 0x12 0x34 gives 18 x 256 + 52 = 4660. The
// uint8_t casts keep bytes from 0x80 up from turning negative where char is signed. The caller
// must have checked the length.
int32_t Word(const QByteArray& reply, int dataByte)
{
    return int32_t(uint8_t(reply[3 + dataByte])) * 256 + int32_t(uint8_t(reply[4 + dataByte]));
}

int32_t Scaled(int32_t raw, double distScale)
{
    return int32_t(RoundHalfEven(raw * distScale));
}

QString Thousandths(double value)
{
    // A whole number of thousandths (the echoes' distances are) written directly, as the picture
    // writes it: its 15 significant digits give such a quotient exactly. The grid lists 60 a tick,
    // each made in one string: the locale's signs kept until the default locale changes.
    if (value == std::trunc(value) && std::fabs(value) < 1e12) {
        struct Marks {
            QLocale locale;
            QString minus;
            QString point;
        };
        thread_local Marks marks{QLocale::c(), QLocale::c().negativeSign(), QLocale::c().decimalPoint()};
        // A default-constructed QLocale is the current default, so this comparison notices a
        // change on the next call.
        if (const QLocale locale; !(locale == marks.locale))
            marks = {locale, locale.negativeSign(), locale.decimalPoint()};
        // The sign is dropped here and put back in front of the text: -12345 splits into 12 and
        // 345 and becomes -12.345 with the C locale's signs.
        long long whole = std::llabs(static_cast<long long>(value));
        const int part = int(whole % 1000);
        whole /= 1000;
        // Filled from the end backwards. Values below 1e12 need at most 12 digits, so the buffer
        // can't run out.
        char digits[24];
        int n = int(sizeof digits);
        digits[--n] = char('0' + part % 10);
        digits[--n] = char('0' + part / 10 % 10);
        digits[--n] = char('0' + part / 100);
        const int pointAt = n;
        // The body runs at least once, so 45 is written as 0.045 with its leading zero.
        do {
            digits[--n] = char('0' + whole % 10);
            whole /= 10;
        } while (whole > 0);
        QString text;
        text.reserve(marks.minus.size() + marks.point.size() + qsizetype(sizeof digits) - n);
        if (value < 0)
            text += marks.minus;
        text += QLatin1StringView(digits + n, pointAt - n);
        text += marks.point;
        text += QLatin1StringView(digits + pointAt, 3);
        return text;
    }
    // Fractions of a thousandth, very large values and NaN fail the test above and take the
    // general formatter.
    return FormatPicture(value / 1000.0, QStringLiteral("0.000"));
}

}  // namespace

std::optional<std::vector<EchoRecord>> DecodeEchoes(const QByteArray& reply, int count, double distScale)
{
    // Three leading bytes plus ten for each record, so 21 echoes need 213 bytes; a longer reply is
    // accepted. A count of 0 gives an empty list, which is not the same as no result.
    if (count < 0 || reply.size() < 3 + 10 * count)
        return std::nullopt;
    std::vector<EchoRecord> echoes;
    echoes.reserve(size_t(count));
    for (int k = 0; k < count; ++k) {
        const int at = 10 * k;
        // Registers come as start, peak, size, gain, end, and only the distances are scaled. The
        // end of record 1 is at data byte 18, which is reply bytes 21 and 22.
        echoes.push_back({Scaled(Word(reply, at), distScale), Scaled(Word(reply, at + 2), distScale),
                          Word(reply, at + 4), Word(reply, at + 6), Scaled(Word(reply, at + 8), distScale)});
    }
    return echoes;
}

EchoLook EchoLookOf(int32_t sizeWord)
{
    // Tested from the highest mark down, so each branch can subtract its own limit and leave the
    // lower 14 bits: 33000 is yellow with amplitude 232.
    if (sizeWord >= 49152)
        return {kOrange, sizeWord - 49152};
    if (sizeWord >= 32768)
        return {kYellow, sizeWord - 32768};
    if (sizeWord >= 16384)
        return {kPink, sizeWord - 16384};
    return {kGreen, sizeWord};
}

EchoPlace EchoPlaceOf(int32_t start, int32_t end, double offset, double scale, double maxWidth)
{
    EchoPlace p;
    p.x1 = RoundHalfEven((start - offset) * scale);
    p.x2 = RoundHalfEven((end - offset) * scale);
    p.width = p.x2 - p.x1;
    p.excess = RoundHalfEven(p.width);
    // Splits a wide echo into the widest hump and the rest. Start 1000 and end 3000 at offset 0,
    // scale 0.5 and limit 500 give x1 500, x2 1500, width 500 and excess 500.
    if (p.excess > maxWidth) {
        p.excess -= maxWidth;
        p.width = maxWidth;
    } else {
        p.width = p.excess;
        p.excess = 0;
    }
    // Narrow echoes, and those whose end lies before the start, still get a visible width; x1 and
    // x2 stay as they are.
    if (p.width < kMinEchoWidth)
        p.width = kMinEchoWidth;
    return p;
}

void DrawEchoShape(PlotScene& scene, EchoPlace place, int32_t amplitude, uint32_t colour, bool tankMode)
{
    if (place.x1 == 0 && place.x2 == 0)
        return;
    if (tankMode) {
        // Width over amplitude; a zero amplitude draws the flattest hump.
        double aspect = amplitude != 0 ? place.width / (10.0 * amplitude) : 0.05;
        // The floor also catches tall, narrow humps: width 63 with amplitude 200 gives 0.0315,
        // raised to 0.05.
        aspect = std::max(aspect, 0.05);
        if (place.excess > 0) {
            place.x1 = RoundHalfEven(place.x1 + place.width / 2);
            place.x2 = RoundHalfEven(place.x2 - place.width / 2);
        }
        const double radius = 15.0 * amplitude;
        scene.pie({0, place.x1 + kTankTop}, radius, aspect, kRightHalfStart, kRightHalfSpan, kBlack, colour);
        if (place.excess >= 1) {
            // Only the first end is outlined in black; the second takes the fill colour for its
            // outline as well.
            scene.pie({0, place.x2 + kTankTop}, radius, aspect, kRightHalfStart, kRightHalfSpan, colour, colour);
            scene.box({0, place.x1 + kTankTop}, {radius, place.x2 + kTankTop}, colour);
        }
        return;
    }
    // The width from EchoPlaceOf is at least 63, so this never divides by zero. Amplitude 10 over
    // width 500 gives 0.28, raised to 1, and the low-amplitude factor below then makes it 1.3.
    double aspect = std::max(14.0 * amplitude / place.width, 1.0);
    if (place.excess > 0) {
        // Both centres move inwards by half the hump width: 500 and 1500 with width 500 become 750
        // and 1250, and the box spans the gap.
        place.x1 = RoundHalfEven(place.x1 + place.width / 2);
        place.x2 = RoundHalfEven(place.x2 - place.width / 2);
        aspect *= 1.5;
    } else if (amplitude < 100) {
        aspect *= 1.3;
    }
    const double radius = 14.0 * amplitude;
    scene.pie({place.x1, kBaseLine}, radius, aspect, kUpperHalfStart, kUpperHalfSpan, kBlack, colour);
    if (place.excess >= 1) {
        scene.pie({place.x2, kBaseLine}, radius, aspect, kUpperHalfStart, kUpperHalfSpan, colour, colour);
        // The box reaches three quarters of the radius: amplitude 100 has radius 1400 and a box
        // 1050 high, up to y 1750.
        scene.box({place.x1, kBaseLine}, {place.x2, kBaseLine - 10.5 * amplitude}, colour);
    }
}

std::pair<QPointF, QPointF> GainBar(double x1, double x2, int32_t gain, bool tankMode)
{
    if (tankMode)
        return {{0, x1 + kTankTop}, {kTankAmplitude * gain * kGainBarFactor, x2 + kTankTop}};
    // A gain of 100 rises 355.6 units, to y 2444.4.
    return {{x1, kBaseLine}, {x2, kBaseLine - gain * kGainBarFactor}};
}

namespace {

// The gain and size texts of the echoes: a unit reports each as a whole number of steps, so the
// same few hundred values come back tick after tick; each is written once per picture until the
// default locale changes.
QString EchoNumber(double value, const QString& picture)
{
    struct Kept {
        QLocale locale = QLocale::c();
        QHash<QString, QHash<quint64, QString>> texts;
        int count = 0;
    };
    thread_local Kept kept;
    // The count covers the texts of all pictures together, so memory stays bounded: at 4096
    // everything is dropped and built afresh. A new locale also empties the store, since the texts
    // carry its signs.
    if (const QLocale locale; !(locale == kept.locale) || kept.count >= 4096) {
        kept.texts.clear();
        kept.locale = locale;
        kept.count = 0;
    }
    // Taken only after the possible clear above, which would destroy the inner table this refers
    // to.
    QHash<quint64, QString>& byValue = kept.texts[picture];
    // The bit pattern serves as an exact key, with no rounding or tolerance between values.
    const quint64 key = std::bit_cast<quint64>(value);
    if (const auto it = byValue.constFind(key); it != byValue.cend())
        return *it;
    const QString text = FormatPicture(value, picture);
    byValue.insert(key, text);
    ++kept.count;
    return text;
}

EchoGridRow DistanceRow(int number, double start, double end, const QString& gain, const QString& size)
{
    EchoGridRow row;
    // The width is subtracted before formatting: 1500 and 2250 give widths of 750, shown as 0.750
    // with the C locale's point.
    row.cells = {QString::number(number), Thousandths(start), Thousandths(end), Thousandths(end - start), gain, size};
    return row;
}

// The threshold: a vertical line in tank mode, else a horizontal one.
void DrawThreshold(PlotScene& scene, const EchoPicture& picture)
{
    if (picture.tankMode) {
        // Amplitude runs to the right at 1.5 units per step here, so a threshold of 400 stands at
        // x 600.
        const double x = kTankAmplitude * picture.threshold;
        scene.line({x, kTankTop}, {x, kTankBottom}, kYellow);
    } else {
        const double threshold = kBaseLine - picture.threshold;
        scene.line({0, threshold}, {kRightEdge, threshold}, kYellow);
    }
}

// The map layer: each listed mapped echo as a red hump or a blue gain bar, and its grid row.
void PlotMapLayer(PlotScene& scene, const EchoPicture& picture, const std::array<EchoRecord, kEchoSetSize>& mapEchoes,
                  int n, double maxWidth, PlotResult& result)
{
    // Makes the list present even if no echo is listed, so a caller can tell an empty map from a
    // layer that wasn't drawn.
    result.mapRows.emplace();
    QList<MapEchoRecord> records;
    for (const EchoRecord& e : mapEchoes)
        records << MapEchoRecord{double(e.start), double(e.peak), double(e.size), double(e.gain), double(e.end)};
    for (const ListedMapEcho& listed : ListedMapEchoes(records, n, picture.mapUsed, picture.distScale)) {
        const MapEchoRecord& e = listed.echo;
        const EchoPlace place = EchoPlaceOf(int32_t(e.start), int32_t(listed.limitedEnd), picture.offset,
                                            picture.scale, maxWidth);
        if (picture.gainMap) {
            // The bar runs to the echo's own end, whereas the hump and the grid row stop at
            // limitedEnd.
            const double endX = RoundHalfEven((e.end - picture.offset) * picture.scale);
            const auto [from, to] = GainBar(place.x1, endX, int32_t(e.gain), picture.tankMode);
            scene.box(from, to, kGainBlue);
        } else {
            DrawEchoShape(scene, place, int32_t(e.size), kMapRed, picture.tankMode);
        }
        result.mapRows->push_back(
            {listed.record + 1,
             DistanceRow(listed.record + 1, e.start, listed.limitedEnd,
                         EchoNumber(e.gain / picture.gainDivisor, QStringLiteral("0.0")),
                         EchoNumber(e.size / picture.sizeDivisor, QStringLiteral("0.00")))});
        ++result.mapListed;
    }
}

// The echo layer: the first n echoes that start beyond 10, each drawn in its look's colour, and
// their grid rows.
GridRows PlotEchoLayer(PlotScene& scene, const EchoPicture& picture, const std::array<EchoRecord, kEchoSetSize>& echoes,
                       int n, double maxWidth)
{
    GridRows rows;
    for (int i = 0; i < n; ++i) {
        const EchoRecord& e = echoes[size_t(i)];
        // Skipped echoes still use up their number: if echo 1 is passed over, the rows are
        // numbered 1 and 3.
        if (e.start <= 10)
            continue;
        const EchoLook look = EchoLookOf(e.size);
        DrawEchoShape(scene, EchoPlaceOf(e.start, e.end, picture.offset, picture.scale, maxWidth), look.amplitude,
                      look.colour, picture.tankMode);
        // The size cell uses the amplitude without the state bits: size word 33000 shows 232 /
        // 102.4, or 2.27.
        EchoGridRow row = DistanceRow(i + 1, e.start, e.end,
                                      EchoNumber(e.gain / picture.gainDivisor, QStringLiteral("0.0")),
                                      EchoNumber(look.amplitude / picture.sizeDivisor, QStringLiteral("0.00")));
        if (look.colour != kGreen)
            row.colour = look.colour;
        rows.push_back({i + 1, row});
    }
    return rows;
}

// The second set in the map grid: fixed divisors for every model, the size word's high byte as
// "Confirm".
GridRows SecondSetRows(const std::array<EchoRecord, kSecondSetSize>& secondSet)
{
    GridRows rows;
    for (int i = 0; i < kSecondSetSize; ++i) {
        const EchoRecord& e = secondSet[size_t(i)];
        // All eleven records are listed, with no start limit. Size word 0x0366 shows 102 / 102.4,
        // or 1.00, and 3 in the extra column.
        EchoGridRow row = DistanceRow(i + 1, e.start, e.end, EchoNumber(e.gain / 7.5, QStringLiteral("0.0")),
                                      EchoNumber((e.size & 0xFF) / 102.4, QStringLiteral("0.00")));
        row.cells << QString::number((e.size >> 8) & 0xFF);
        rows.push_back({i + 1, row});
    }
    return rows;
}

// The window trace in white: down the left in tank mode, along the bottom otherwise.
void DrawWindowTrace(PlotScene& scene, const EchoPicture& picture)
{
    const double w1 = picture.window1;
    const double w2 = picture.window2;
    if (picture.tankMode) {
        // The two window edges serve as y positions here, and the line shifts 300 units to the
        // right between them.
        const QPointF trace[] = {{kTankWindowX1, kTankTop},      {kTankWindowX1, w1 + kTankTop},
                                 {kTankWindowX2, w1 + kTankTop}, {kTankWindowX2, w2 + kTankTop},
                                 {kTankWindowX1, w2 + kTankTop}, {kTankWindowX1, kTankBottom}};
        for (size_t i = 1; i < std::size(trace); ++i)
            scene.line(trace[i - 1], trace[i], kWhite);
        return;
    }
    // Six corners give five lines; between the window's edges the trace steps up from y 940 to
    // 740.
    const QPointF trace[] = {{0, 940}, {w1, 940}, {w1, 740}, {w2, 740}, {w2, 940}, {kRightEdge, 940}};
    for (size_t i = 1; i < std::size(trace); ++i)
        scene.line(trace[i - 1], trace[i], kWhite);
}

}  // namespace

PlotResult PlotEchoPicture(PlotScene& scene, const EchoPicture& picture,
                           const std::array<EchoRecord, kEchoSetSize>& echoes,
                           const std::array<EchoRecord, kSecondSetSize>* secondSet,
                           const std::array<EchoRecord, kEchoSetSize>* mapEchoes)
{
    PlotResult result;
    scene.redraw();
    const double maxWidth = picture.tankMode ? kTankMaxEchoWidth : kMaxEchoWidth;
    DrawThreshold(scene, picture);
    // The count indexes fixed arrays of 21 echoes, so 30 becomes 21 and a negative count becomes
    // 0. The second set always uses its full size instead.
    const int n = std::clamp(picture.echoCount, 0, kEchoSetSize);
    if (picture.mapLayer && mapEchoes)
        PlotMapLayer(scene, picture, *mapEchoes, n, maxWidth, result);

    const bool second = picture.echo2Layer && secondSet;
    if (second) {
        // Drawn before the main echoes, so those come later in the scene. Only the low byte is the
        // amplitude here, as the high byte holds the value for the extra grid column.
        for (const EchoRecord& e : *secondSet)
            DrawEchoShape(scene, EchoPlaceOf(e.start, e.end, picture.offset, picture.scale, maxWidth), e.size & 0xFF,
                          kLightGrey, picture.tankMode);
    }
    if (picture.echoLayer)
        result.echoRows = PlotEchoLayer(scene, picture, echoes, n, maxWidth);
    if (second)
        result.secondRows = SecondSetRows(*secondSet);
    // Drawn last and whatever layers are on, after all the humps and bars.
    DrawWindowTrace(scene, picture);
    return result;
}

std::optional<std::vector<std::pair<int, EchoGridRow>>> PlotEchos(PlotScene& scene, const EchoPicture& picture,
                                                                  const std::array<EchoRecord, kEchoSetSize>& echoes,
                                                                  const std::array<EchoRecord, kSecondSetSize>* secondSet)
{
    // The null map pointer keeps the map layer out even when picture.mapLayer is set. Rows of the
    // second set are built but not returned.
    return PlotEchoPicture(scene, picture, echoes, secondSet, nullptr).echoRows;
}

}  // namespace vz::diag
