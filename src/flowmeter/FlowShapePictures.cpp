#include "flowmeter/FlowShapePictures.h"

#include "flowmeter/FlowElements.h"

namespace vz {

namespace {

// The channel: its bed and walls, with the water's surface (the head) dashed.
constexpr double kW = 260;
constexpr double kH = 300;
constexpr double kBed = 250;
constexpr double kLeft = 30;
constexpr double kRight = 230;
constexpr double kSurface = 95;

void Channel(tables::VesselPicture& p)
{
    p.size = QSizeF(kW, kH);
    p.outlines.push_back({{kLeft, 40}, {kLeft, kBed}, {kRight, kBed}, {kRight, 40}});
    p.levels.emplace_back(kLeft, kSurface, kRight, kSurface);
    p.labels.push_back({{kW / 2, kSurface - 12}, QStringLiteral("Head")});
    // The approach-channel width under the bed.
    p.measures.emplace_back(kLeft, kBed + 20, kRight, kBed + 20);
    p.labels.push_back({{kW / 2, kBed + 36}, QStringLiteral("B")});
}

}  // namespace

const std::vector<int16_t>& FlowPictureShapes()
{
    static const std::vector<int16_t> shapes{kElemVNotch, kElemRectWeir, kElemFlume};
    return shapes;
}

tables::VesselPicture FlowShapePicture(int16_t shape)
{
    tables::VesselPicture p;
    Channel(p);
    const double mid = kW / 2;
    if (shape == kElemVNotch) {
        // The weir plate with its notch; P from the bed to the vertex, the notch angle.
        const double vertex = 170;
        p.outlines.push_back({{kLeft, 60}, {mid - 75, 60}, {mid, vertex}, {mid + 75, 60}, {kRight, 60}});
        p.measures.emplace_back(mid + 40, vertex, mid + 40, kBed);
        p.labels.push_back({{mid + 58, (vertex + kBed) / 2}, QStringLiteral("P")});
        p.labels.push_back({{mid, vertex - 35}, QStringLiteral("Angle")});
    } else if (shape == kElemRectWeir) {
        // The weir plate with its rectangular crest; b across the crest, P its height.
        const double crest = 160;
        p.outlines.push_back({{kLeft, 60}, {mid - 55, 60}, {mid - 55, crest}, {mid + 55, crest}, {mid + 55, 60},
                              {kRight, 60}});
        p.measures.emplace_back(mid - 55, crest - 20, mid + 55, crest - 20);
        p.labels.push_back({{mid, crest - 34}, QStringLiteral("b")});
        p.measures.emplace_back(mid + 75, crest, mid + 75, kBed);
        p.labels.push_back({{mid + 92, (crest + kBed) / 2}, QStringLiteral("P")});
    } else if (shape == kElemFlume) {
        // The throat between the contracting walls on a hump; b its width, L its length, P the hump.
        const double hump = 215;
        p.outlines.push_back({{kLeft, 40}, {mid - 45, 120}, {mid - 45, hump}, {mid + 45, hump}, {mid + 45, 120},
                              {kRight, 40}});
        p.outlines.push_back({{mid - 45, hump}, {mid - 45, kBed}});
        p.outlines.push_back({{mid + 45, hump}, {mid + 45, kBed}});
        p.measures.emplace_back(mid - 45, hump - 18, mid + 45, hump - 18);
        p.labels.push_back({{mid, hump - 32}, QStringLiteral("b")});
        p.measures.emplace_back(mid + 62, hump, mid + 62, kBed);
        p.labels.push_back({{mid + 78, (hump + kBed) / 2}, QStringLiteral("P")});
        p.labels.push_back({{mid, 140}, QStringLiteral("L")});
    }
    return p;
}

}  // namespace vz
