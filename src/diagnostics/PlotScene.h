#pragma once

// What a plot picture shows, kept as a list of primitives in the picture's own plot units
// (x to the right, y downwards): lines, solid boxes and pie-shaped ellipse segments, each with its
// colours (0x00BBGGRR). The logic draws into a scene; the window's canvas paints the scene through
// one transform from plot units to the widget, and tests read the primitives.
//
// A scene keeps what was drawn until it is cleared, as a picture box that keeps its drawing.
// It signals each primitive added (with its bounds) and each clearing, so that a canvas can
// repaint only what changed. A scene and the canvases showing it may go in either order: Qt
// drops a connection when either end is destroyed, and a canvas holds its scene by a guarded
// pointer, so neither is ever reached after it has gone.

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <vector>

namespace vz::diag {

struct PlotPrimitive {
    enum class Kind { Line, Box, Pie };

    Kind kind = Kind::Line;
    QPointF p1;              // line start; box corner; pie centre
    QPointF p2;              // line end; opposite box corner
    double rx = 0;           // pie: horizontal and vertical radius
    double ry = 0;
    double startDeg = 0;     // pie: start angle, counter-clockwise from three o'clock
    double spanDeg = 0;
    uint32_t outline = 0;    // line colour; outline of box and pie
    uint32_t fill = 0;       // fill of box and pie

    // The area the primitive covers, in plot units.
    QRectF bounds() const;
    // A pie's whole ellipse, in plot units.
    QRectF ellipse() const { return QRectF(p1.x() - rx, p1.y() - ry, 2 * rx, 2 * ry); }
};

class PlotScene final : public QObject {
    Q_OBJECT
public:
    PlotScene() = default;

    void clear();
    // Cleared as by clear(), for a picture drawn anew whole: a canvas repaints only where the
    // primitives gone were and where the new ones go, not the whole picture.
    void redraw();
    void line(QPointF from, QPointF to, uint32_t colour);
    // A box filled with its colour (VB's Line ... , BF).
    void box(QPointF corner1, QPointF corner2, uint32_t colour);
    // A pie of the ellipse around centre: with aspect 1 or more the radius is the vertical extent
    // (the horizontal one radius / aspect), below 1 the horizontal extent (the vertical one
    // radius x aspect). Filled with fill, outlined with outline.
    void pie(QPointF centre, double radius, double aspect, double startDeg, double spanDeg, uint32_t outline,
             uint32_t fill);

    const std::vector<PlotPrimitive>& primitives() const { return primitives_; }
    bool isEmpty() const { return primitives_.empty(); }
    // Times the scene has been cleared.
    int clearCount() const { return clears_; }

signals:
    void added(const QRectF& bounds);
    void cleared();
    // Redrawn: the bounds of the primitives gone.
    void redrawn(const QList<QRectF>& goneBounds);

private:
    void add(const PlotPrimitive& p);

    std::vector<PlotPrimitive> primitives_;
    int clears_ = 0;
};

}  // namespace vz::diag
