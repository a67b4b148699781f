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
// In tank mode the widest hump is 250 units.
EchoPlace EchoPlaceOf(int32_t start, int32_t end, double offset, double scale, double maxWidth = 500);

// One hump in the colours given. Normal mode: the upper half of an ellipse on the base line.
// Tank mode: the right half of an ellipse on the amplitude axis (x 0) at the distance + 500,
// 15 x amplitude wide, a wide echo as two rounded ends joined by a box.
void DrawEchoShape(PlotScene& scene, EchoPlace place, int32_t amplitude, uint32_t colour, bool tankMode = false);

// The two corners of a mapped echo's gain bar, from its start x1 to its end x2 (plot positions).
// Normal mode: from the base line up by gain x 3.556, so a higher gain draws a taller bar. Tank
// mode (distance downwards from y 500, amplitude to the right at 1.5 units per normal unit, as
// the threshold line): from x 0 to the right by 1.5 x gain x 3.556, between the start and the
// end moved down by 500.
std::pair<QPointF, QPointF> GainBar(double x1, double x2, int32_t gain, bool tankMode);

inline constexpr uint32_t kMapRed = 0x000000FF;
inline constexpr uint32_t kGainBlue = 0x00FF0000;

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
    bool mapLayer = false;      // the mapped echoes, drawn only while mapEchoes is given
    bool gainMap = false;       // the map layer as gain bars instead of red humps
    int32_t mapUsed = -1;       // the unit's MapUsed distance as read (-1: not read, nothing mapped)
    double distScale = 1.0;     // the cycle's distance scale, which MapUsed is compared in
    bool tankMode = false;      // distance downwards from y 500, amplitude to the right; scale
                                // and offset are then half the tank scale and the tank offset
};

// A row of the echo grid: "EID", "Start", "End", "EWdth", "Gain (%)", "Size", and the row's
// back colour for a marked echo (green rows keep the grid's colours).
struct EchoGridRow {
    QStringList cells;
    std::optional<uint32_t> colour;
};

// The grid rows one drawing gives: each row's number (1 for the first echo) and its cells. The
// map grid lists the mapped echoes when the map layer is on, the second echo set (with its
// "Confirm" column) when the second-echo layer is on.
using GridRows = std::vector<std::pair<int, EchoGridRow>>;
struct PlotResult {
    std::optional<GridRows> echoRows;
    std::optional<GridRows> mapRows;
    std::optional<GridRows> secondRows;
    int mapListed = 0;  // mapped echoes listed
};

// Redraws the whole picture: the threshold, the map layer (red humps or blue gain bars, each
// mapped echo limited to the MapUsed distance, the loop ending at the first echo of size 256 or
// more or starting at or beyond it; a start of 0 or less, or 65,000 or more, passed over), the
// second-echo layer, the echo layer and the window trace.
PlotResult PlotEchoPicture(PlotScene& scene, const EchoPicture& picture,
                           const std::array<EchoRecord, kEchoSetSize>& echoes,
                           const std::array<EchoRecord, kSecondSetSize>* secondSet,
                           const std::array<EchoRecord, kEchoSetSize>* mapEchoes);

// Redraws the picture (PlotEchos): clears the scene, draws the threshold, the second-echo layer,
// the echo layer and the window trace. Returns the echo grid's rows when the echo layer is on
// (row i + 1 of the grid for echo i; echoes starting at 10 or less are passed over).
std::optional<std::vector<std::pair<int, EchoGridRow>>> PlotEchos(PlotScene& scene, const EchoPicture& picture,
                                                                  const std::array<EchoRecord, kEchoSetSize>& echoes,
                                                                  const std::array<EchoRecord, kSecondSetSize>* secondSet);

}  // namespace vz::diag
