/*
 * Keeps the primitives of a picture in drawing order and tells its listeners what changed, so that
 * they can repaint no more than needed. Lines, boxes and pies all pass through add(), which stores
 * the primitive before it announces its bounds. Emptying the scene comes in two forms: clear()
 * reports no areas, while redraw() hands over the bounds of what has gone.
 */
#include "diagnostics/PlotScene.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace vz::diag {

QRectF PlotPrimitive::bounds() const
{
    switch (kind) {
    case Kind::Line:
    case Kind::Box:
        return QRectF(p1, p2).normalized();
    case Kind::Pie: {
        // The sector painted: its centre, the ends of its arc and the ellipse's extremes the arc
        // passes, at the angles the painter takes (sixteenths of a degree, counter-clockwise).
        int from = int(startDeg * 16);
        int span = int(spanDeg * 16);
        // A clockwise sector is turned round to run counter-clockwise: start 90 and span -30
        // degrees give from 1440 and span -480, which become 960 and 480.
        if (span < 0) {
            from += span;
            span = -span;
        }
        if (span >= 360 * 16)
            return ellipse();
        const auto at = [this](double sixteenths) {
            const double a = qDegreesToRadians(sixteenths / 16.0);
            return QPointF(p1.x() + rx * std::cos(a), p1.y() - ry * std::sin(a));
        };
        // The centre belongs to the sector, so the rectangle grows from there.
        QRectF r(p1, QSizeF(0, 0));
        const auto take = [&r](QPointF q) {
            r.setLeft(std::min(r.left(), q.x()));
            r.setRight(std::max(r.right(), q.x()));
            r.setTop(std::min(r.top(), q.y()));
            r.setBottom(std::max(r.bottom(), q.y()));
        };
        take(at(from));
        take(at(from + span));
        // The quarter points (0, 90, 180, 270 degrees) inside the arc.
        int quarter = from / 1440;
        // Rounds up to the next quarter: from 1600 gives 1, then 2, which is 180 degrees. A
        // negative start is already rounded up by the division.
        if (quarter * 1440 < from)
            ++quarter;
        for (int q = quarter * 1440; q <= from + span; q += 1440) {
            // The added 4 keeps negative angles in range: -90 degrees gives -1, then 3, the lowest
            // point.
            switch (((q / 1440) % 4 + 4) % 4) {
            case 0: take({p1.x() + rx, p1.y()}); break;
            case 1: take({p1.x(), p1.y() - ry}); break;
            case 2: take({p1.x() - rx, p1.y()}); break;
            default: take({p1.x(), p1.y() + ry}); break;
            }
        }
        return r;
    }
    }
    return {};
}

void PlotScene::clear()
{
    primitives_.clear();
    ++clears_;
    emit cleared();
}

void PlotScene::redraw()
{
    // The bounds must be collected before the list is emptied.
    QList<QRectF> gone;
    gone.reserve(qsizetype(primitives_.size()));
    for (const PlotPrimitive& p : primitives_)
        gone.append(p.bounds());
    primitives_.clear();
    ++clears_;
    emit redrawn(gone);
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
    // The radius is the longer half-axis: radius 10 gives rx 5, ry 10 at aspect 2, and rx 10, ry 5
    // at aspect 0.5.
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
