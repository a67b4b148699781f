#include "diagnostics/EchoPlot.h"

#include "core/LeadingNumber.h"
#include "core/NumberFormat.h"
#include "diagnostics/DiagRules.h"

#include <algorithm>

namespace vz::diag {

namespace {

constexpr double kBaseLine = 2800;
constexpr double kRightEdge = 11000;
constexpr double kMaxEchoWidth = 500;
constexpr double kMinEchoWidth = 63;
constexpr double kUpperHalfStart = 0;    // the upper half of the ellipse
constexpr double kUpperHalfSpan = 180;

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
    return FormatPicture(value / 1000.0, QStringLiteral("0.000"));
}

}  // namespace

std::optional<std::vector<EchoRecord>> DecodeEchoes(const QByteArray& reply, int count, double distScale)
{
    if (count < 0 || reply.size() < 3 + 10 * count)
        return std::nullopt;
    std::vector<EchoRecord> echoes;
    echoes.reserve(size_t(count));
    for (int k = 0; k < count; ++k) {
        const int at = 10 * k;
        echoes.push_back({Scaled(Word(reply, at), distScale), Scaled(Word(reply, at + 2), distScale),
                          Word(reply, at + 4), Word(reply, at + 6), Scaled(Word(reply, at + 8), distScale)});
    }
    return echoes;
}

EchoLook EchoLookOf(int32_t sizeWord)
{
    if (sizeWord >= 49152)
        return {kOrange, sizeWord - 49152};
    if (sizeWord >= 32768)
        return {kYellow, sizeWord - 32768};
    if (sizeWord >= 16384)
        return {kPink, sizeWord - 16384};
    return {kGreen, sizeWord};
}

EchoPlace EchoPlaceOf(int32_t start, int32_t end, double offset, double scale)
{
    EchoPlace p;
    p.x1 = RoundHalfEven((start - offset) * scale);
    p.x2 = RoundHalfEven((end - offset) * scale);
    p.width = p.x2 - p.x1;
    p.excess = RoundHalfEven(p.width);
    if (p.excess > kMaxEchoWidth) {
        p.excess -= kMaxEchoWidth;
        p.width = kMaxEchoWidth;
    } else {
        p.width = p.excess;
        p.excess = 0;
    }
    if (p.width < kMinEchoWidth)
        p.width = kMinEchoWidth;
    return p;
}

void DrawEchoShape(PlotScene& scene, EchoPlace place, int32_t amplitude, uint32_t colour)
{
    if (place.x1 == 0 && place.x2 == 0)
        return;
    double aspect = std::max(14.0 * amplitude / place.width, 1.0);
    if (place.excess > 0) {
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
        scene.box({place.x1, kBaseLine}, {place.x2, kBaseLine - 10.5 * amplitude}, colour);
    }
}

std::optional<std::vector<std::pair<int, EchoGridRow>>> PlotEchos(PlotScene& scene, const EchoPicture& picture,
                                                                  const std::array<EchoRecord, kEchoSetSize>& echoes,
                                                                  const std::array<EchoRecord, kSecondSetSize>* secondSet)
{
    scene.clear();
    const double threshold = kBaseLine - picture.threshold;
    scene.line({0, threshold}, {kRightEdge, threshold}, kYellow);

    if (picture.echo2Layer && secondSet) {
        for (const EchoRecord& e : *secondSet)
            DrawEchoShape(scene, EchoPlaceOf(e.start, e.end, picture.offset, picture.scale), e.size & 0xFF,
                          kLightGrey);
    }

    std::optional<std::vector<std::pair<int, EchoGridRow>>> grid;
    if (picture.echoLayer) {
        grid.emplace();
        const int n = std::clamp(picture.echoCount, 0, kEchoSetSize);
        for (int i = 0; i < n; ++i) {
            const EchoRecord& e = echoes[size_t(i)];
            if (e.start <= 10)
                continue;
            const EchoLook look = EchoLookOf(e.size);
            DrawEchoShape(scene, EchoPlaceOf(e.start, e.end, picture.offset, picture.scale), look.amplitude,
                          look.colour);
            EchoGridRow row;
            row.cells = {QString::number(i + 1),
                         Thousandths(e.start),
                         Thousandths(e.end),
                         Thousandths(e.end - e.start),
                         FormatPicture(e.gain / picture.gainDivisor, QStringLiteral("0.0")),
                         FormatPicture(look.amplitude / picture.sizeDivisor, QStringLiteral("0.00"))};
            if (look.colour != kGreen)
                row.colour = look.colour;
            grid->push_back({i + 1, row});
        }
    }

    const double w1 = picture.window1;
    const double w2 = picture.window2;
    const QPointF trace[] = {{0, 940}, {w1, 940}, {w1, 740}, {w2, 740}, {w2, 940}, {kRightEdge, 940}};
    for (size_t i = 1; i < std::size(trace); ++i)
        scene.line(trace[i - 1], trace[i], kWhite);
    return grid;
}

}  // namespace vz::diag
