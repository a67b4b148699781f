#pragma once

// Pictures of the parts of a widget that do not change at every new text (a frame under it, its
// panel, an empty bar), kept in the device's own pixels and copied onto them. At a device pixel
// ratio that is no whole number (a display scale of 125 or 150 %), a widget's origin falls
// inside a device pixel, and what the style draws with smoothed edges depends on how far into
// that pixel it starts; a picture drawn at that same place in its own first pixel holds the same
// pixels as the widget's paint on the device, and is copied there pixel for pixel. At a whole
// ratio the origin is on a pixel and the picture is the same as one taken at the ratio.

#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QSize>

#include <QRect>
#include <QRgb>

#include <functional>
#include <optional>

class QPainter;

namespace vz {

// Where a widget's painter puts the widget's origin on its device.
struct DevicePlace {
    QPoint pixel;   // the device pixel the origin lies in
    QPointF phase;  // how far into that pixel, each from 0 to below 1 (0 at a whole ratio)
    qreal ratio = 1;
    // False where the painter turns, shears or scales the widget otherwise than by its device
    // pixel ratio (a widget rendered into a transformed painter): no picture of device pixels
    // fits there.
    bool aligned = false;
    // What a picture depends on: the ratio and the phase (not the pixel: the same picture fits
    // anywhere at the same phase).
    bool samePhase(const DevicePlace& other) const
    {
        return ratio == other.ratio && phase == other.phase && aligned == other.aligned;
    }
};

// The place of the widget a painter has just begun on, before the painter's own transform is
// changed.
DevicePlace PlaceOnDevice(const QPainter& painter, qreal ratio);

// A picture of `size` (the widget's pixels) as draw paints it, in the widget's coordinates, at
// place's phase; in device pixels (its device pixel ratio 1, so that it is copied, not scaled),
// opaque where every pixel is, so that it is copied without blending. Where the place is not
// aligned, a picture at the ratio, as QWidget::grab would take it.
QPixmap TakeDevicePicture(const QSize& size, const DevicePlace& place, const std::function<void(QPainter&)>& draw);

// Copies a picture taken at place's phase onto the painter's device at place's pixel; where the
// place is not aligned, draws it through the painter's transform at the widget's origin.
void DrawDevicePicture(QPainter& painter, const DevicePlace& place, const QPixmap& picture);

// The picture's pixels (taken at place's phase) that area, in the widget's coordinates, covers
// whole, less the rows and columns at its edges that are not of the colour at its middle (a
// style's frame lines and shades), and that colour where it is opaque and every pixel left has
// it (else none): a text drawn there is drawn over that one colour.
struct DeviceGround {
    QRect pixels;
    std::optional<QRgb> colour;
};
DeviceGround GroundOf(const QPixmap& picture, const DevicePlace& place, const QRect& area);

} // namespace vz
