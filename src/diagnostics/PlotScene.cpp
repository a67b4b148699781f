#include "diagnostics/PlotScene.h"

namespace vz::diag {

QRectF PlotPrimitive::bounds() const
{
    switch (kind) {
    case Kind::Line:
    case Kind::Box:
        return QRectF(p1, p2).normalized();
    case Kind::Pie:
        return QRectF(p1.x() - rx, p1.y() - ry, 2 * rx, 2 * ry);
    }
    return {};
}

void PlotScene::clear()
{
    primitives_.clear();
    ++clears_;
    emit cleared();
}

void PlotScene::add(const PlotPrimitive& p)
{
    primitives_.push_back(p);
    emit added(p.bounds());
}

void PlotScene::line(QPointF from, QPointF to, uint32_t colour)
{
    PlotPrimitive p;
    p.kind = PlotPrimitive::Kind::Line;
    p.p1 = from;
    p.p2 = to;
    p.outline = colour;
    p.fill = colour;
    add(p);
}

void PlotScene::box(QPointF corner1, QPointF corner2, uint32_t colour)
{
    PlotPrimitive p;
    p.kind = PlotPrimitive::Kind::Box;
    p.p1 = corner1;
    p.p2 = corner2;
    p.outline = colour;
    p.fill = colour;
    add(p);
}

void PlotScene::pie(QPointF centre, double radius, double aspect, double startDeg, double spanDeg, uint32_t outline,
                    uint32_t fill)
{
    PlotPrimitive p;
    p.kind = PlotPrimitive::Kind::Pie;
    p.p1 = centre;
    if (aspect >= 1) {
        p.ry = radius;
        p.rx = radius / aspect;
    } else {
        p.rx = radius;
        p.ry = radius * aspect;
    }
    p.startDeg = startDeg;
    p.spanDeg = spanDeg;
    p.outline = outline;
    p.fill = fill;
    add(p);
}

}  // namespace vz::diag
