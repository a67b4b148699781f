#pragma once

// The echo records a level transmitter reports, and the echo picture drawn from them: every
// echo a filled hump on the base line (distance to the right, amplitude upwards), the echo
// threshold, the second echo set of two-channel units and the echo window trace; and the rows
// of the echo grid.
//
// Plot units of the echo picture: x = (distance - offset) x scale, one span of the distance
// scale covering 10,000 units; the base line at y 2800, one volt 1000 units above it; lines that
// run to the right-hand edge end at x 11,000.

#include "diagnostics/PlotScene.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vz::diag {

// One echo as five registers: distances already times the cycle's distance scale and rounded
// (thousandths of the length unit), size and gain as the unit gives them.
struct EchoRecord {
    int32_t start = 0;
    int32_t peak = 0;
    int32_t size = 0;
    int32_t gain = 0;
    int32_t end = 0;

    friend bool operator==(const EchoRecord&, const EchoRecord&) = default;
};

inline constexpr int kEchoSetSize = 21;     // the echo set holds echoes 0 to 20
inline constexpr int kSecondSetSize = 11;   // the second set, echoes 0 to 10

// Records k = 0 .. count - 1 from a read reply in RTU layout (data from byte 3), five registers
// each, distances times distScale rounded halves to even. Nothing when the reply is too short.
std::optional<std::vector<EchoRecord>> DecodeEchoes(const QByteArray& reply, int count, double distScale);

// The colour and amplitude of an echo from its size word: the two top bits mark its state.
struct EchoLook {
    uint32_t colour = 0;
    int32_t amplitude = 0;
};
EchoLook EchoLookOf(int32_t sizeWord);

// The plot place of an echo (normal mode): start and end x, the drawn width and what exceeds the
// widest hump (500 units).
struct EchoPlace {
    double x1 = 0;
    double x2 = 0;
    double width = 0;
    double excess = 0;
};
EchoPlace EchoPlaceOf(int32_t start, int32_t end, double offset, double scale);

// One hump in the colours given (normal mode).
void DrawEchoShape(PlotScene& scene, EchoPlace place, int32_t amplitude, uint32_t colour);

// What the echo picture shows and from what.
struct EchoPicture {
    double scale = 1.0;         // plot units per thousandth of the length unit (10 / span)
    double offset = 0;          // distance at the left edge, thousandths of the length unit
    int32_t threshold = 400;    // millivolts
    bool echoLayer = true;
    bool echo2Layer = false;    // drawn only while secondSet is given
    int echoCount = 10;
    double sizeDivisor = 102.4;
    double gainDivisor = 7.5;
    double window1 = 0;         // plot x of the echo window's two edges
    double window2 = 0;
};

// A row of the echo grid: "EID", "Start", "End", "EWdth", "Gain (%)", "Size", and the row's
// back colour for a marked echo (green rows keep the grid's colours).
struct EchoGridRow {
    QStringList cells;
    std::optional<uint32_t> colour;
};
inline const QStringList kEchoGridHeader{QStringLiteral("EID"),   QStringLiteral("Start"),
                                         QStringLiteral("End"),   QStringLiteral("EWdth"),
                                         QStringLiteral("Gain (%)"), QStringLiteral("Size")};

// Redraws the picture (PlotEchos): clears the scene, draws the threshold, the second-echo layer,
// the echo layer and the window trace. Returns the echo grid's rows when the echo layer is on
// (row i + 1 of the grid for echo i; echoes starting at 10 or less are passed over).
std::optional<std::vector<std::pair<int, EchoGridRow>>> PlotEchos(PlotScene& scene, const EchoPicture& picture,
                                                                  const std::array<EchoRecord, kEchoSetSize>& echoes,
                                                                  const std::array<EchoRecord, kSecondSetSize>* secondSet);

}  // namespace vz::diag
