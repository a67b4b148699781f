/*
 * Builds line drawings of five vessel shapes: small outlines for the buttons and large pictures
 * with dimensions and levels. Both go through Outline, which turns a shape number and a Frame into
 * polylines. ShapePicture then adds the transducer, the level lines, the measures and their
 * labels, placed mostly from the same Frame so that they follow the outline when it is moved.
 */
#include "tables/VesselPictures.h"

#include "tables/VesselTable.h"

namespace vz::tables {
namespace {

// The vessel in a box: left, right, top, the bottom of the straight part and the bottom.
struct Frame {
    // y runs downwards, so top < straightBottom < bottom. Outline uses straightBottom just for
    // shapes with a bottom section; depth is the sideways shift of a box's far edges.
    double left, right, top, straightBottom, bottom, depth;
};

bool HasBottom(int16_t s)
{
    return s == kConeBottom || s == kPyramidBottom || s == kCutConeBottom;
}

bool IsBox(int16_t s)
{
    return s == kRectangle || s == kPyramidBottom;
}

std::vector<std::vector<QPointF>> Outline(int16_t shape, const Frame& f)
{
    const double mid = (f.left + f.right) / 2;
    const double sb = HasBottom(shape) ? f.straightBottom : f.bottom;
    // The front is one closed line: down the left wall, along the bottom, up the right wall and
    // back to the start.
    std::vector<QPointF> front{{f.left, f.top}, {f.left, sb}};
    if (shape == kConeBottom || shape == kPyramidBottom) {
        front.emplace_back(mid, f.bottom);
    } else if (shape == kCutConeBottom) {
        // A sixth of the width on each side of the middle makes the flat bottom a third as wide as
        // the vessel: 100 gives about 33. ShapePicture repeats this division for d2, so both must
        // change together.
        const double quarter = (f.right - f.left) / 6;
        front.emplace_back(mid - quarter, f.bottom);
        front.emplace_back(mid + quarter, f.bottom);
    }
    front.emplace_back(f.right, sb);
    front.emplace_back(f.right, f.top);
    front.emplace_back(f.left, f.top);
    std::vector<std::vector<QPointF>> lines{front};
    if (IsBox(shape)) {
        // The far edges, drawn as seen from above and to the right.
        const QPointF d(f.depth, -f.depth * 0.6);
        lines.push_back({QPointF(f.left, f.top), QPointF(f.left, f.top) + d, QPointF(f.right, f.top) + d,
                         QPointF(f.right, f.top)});
        lines.push_back({QPointF(f.right, f.top) + d, QPointF(f.right, sb) + d, QPointF(f.right, sb)});
    } else {
        // A round vessel: its top rim.
        const double h = (f.right - f.left) / 8;
        // Three points only, so the rim is drawn as a flat peak an eighth of the width high, not
        // as a curve.
        lines.push_back({QPointF(f.left, f.top), QPointF(mid, f.top - h), QPointF(f.right, f.top)});
    }
    return lines;
}

}  // namespace

const std::vector<int16_t>& PictureShapes()
{
    static const std::vector<int16_t> shapes{kCylinder, kRectangle, kConeBottom, kPyramidBottom, kCutConeBottom};
    return shapes;
}

QString ButtonPictureFile(int16_t shape)
{
    // Any number outside the first four cases gets the cut cone's name, whereas ShapePictureFile
    // puts the number into the name unchecked.
    switch (shape) {
    case kCylinder: return QStringLiteral("0_cylinder.jpg");
    case kRectangle: return QStringLiteral("1_rectangle.jpg");
    case kConeBottom: return QStringLiteral("2_cone.jpg");
    case kPyramidBottom: return QStringLiteral("3_recPyramid.jpg");
    default: return QStringLiteral("4_cutCone.jpg");
    }
}

QString ShapePictureFile(int16_t shape)
{
    return QStringLiteral("shape_%1.jpg").arg(shape);
}

VesselPicture ButtonPicture(int16_t shape)
{
    VesselPicture p;
    p.size = QSizeF(32, 40);
    // With depth 5 a box's far edges reach x = 28 and y = 6, still inside the 32 x 40 picture.
    p.outlines = Outline(shape, Frame{7, 23, 9, 27, 36, 5});
    return p;
}

VesselPicture ShapePicture(int16_t shape)
{
    VesselPicture p;
    p.size = QSizeF(260, 300);
    const Frame f{70, 170, 80, 220, 280, 24};
    const double face = 30;
    const double high = 110;
    const double low = 240;
    const double mid = (f.left + f.right) / 2;
    p.outlines = Outline(shape, f);
    // The transducer above the vessel.
    p.outlines.push_back({{mid - 10, face - 14}, {mid + 10, face - 14}, {mid + 10, face}, {mid - 10, face},
                          {mid - 10, face - 14}});
    // 240 lies between straightBottom (220) and bottom (280), so shapes with a bottom section show
    // the low level inside that section.
    p.levels = {QLineF(f.left - 6, high, f.right + 6, high), QLineF(f.left - 6, low, f.right + 6, low)};

    // Distances from the transducer face on the left.
    p.measures.emplace_back(20, face, 20, low);
    p.labels.push_back({{mid, low - 9}, QStringLiteral("LowLevel")});
    p.measures.emplace_back(45, face, 45, high);
    p.labels.push_back({{mid, high - 9}, QStringLiteral("HiLevel")});
    // h3 from the face to the top, h2 the whole height, on the right.
    const double right = f.right + f.depth + 14;
    // right is 170 + 24 + 14 = 208, clear of a box's far edge at 194; the h2 line follows at 230
    // and its label at 244, within the width of 260.
    p.measures.emplace_back(right, face, right, f.top);
    p.labels.push_back({{right + 14, (face + f.top) / 2}, QStringLiteral("h3")});
    p.measures.emplace_back(right + 22, f.top, right + 22, f.bottom);
    p.labels.push_back({{right + 36, (f.top + f.bottom) / 2}, QStringLiteral("h2")});

    // The width or diameter above the top, the length along the far edge.
    const double across = f.top - 24;
    p.measures.emplace_back(f.left, across, f.right, across);
    p.labels.push_back({{f.left - 10, across}, IsBox(shape) ? QStringLiteral("w") : QStringLiteral("d")});
    if (IsBox(shape)) {
        const QPointF a(f.right + 3, f.top + 40);
        p.measures.emplace_back(a, a + QPointF(f.depth, -f.depth * 0.6));
        p.labels.push_back({a + QPointF(f.depth / 2 + 8, 0), QStringLiteral("L")});
    }
    if (HasBottom(shape)) {
        p.measures.emplace_back(f.right + 12, f.straightBottom, f.right + 12, f.bottom);
        p.labels.push_back({{f.right + 24, (f.straightBottom + f.bottom) / 2}, QStringLiteral("h1")});
    }
    if (shape == kCutConeBottom) {
        const double quarter = (f.right - f.left) / 6;
        p.measures.emplace_back(mid - quarter, f.bottom + 8, mid + quarter, f.bottom + 8);
        p.labels.push_back({{mid, f.bottom + 16}, QStringLiteral("d2")});
    }
    return p;
}

}  // namespace vz::tables
