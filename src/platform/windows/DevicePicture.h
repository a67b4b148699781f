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
#include <vector>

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

struct DeviceGround {
    QRect pixels;
    std::optional<QRgb> colour;
};

// A picture taken by TakeDevicePicture, in parts: where its pixels are opaque, one part without
// alpha (copied onto the device, not blended), and the strips at its edges that are not (device
// pixels the widget covers in part, blended with what lies under them), less the pixels nothing
// was drawn on. At a display scale that is no whole number a widget's first and last device
// pixels are shared with its neighbours, and a picture with them blended whole, pixel by pixel,
// cost twice a copied one.
class DevicePicture {
public:
    bool isNull() const { return key_ == 0; }
    // A number of this picture's own, as QPixmap::cacheKey.
    qint64 cacheKey() const { return key_; }

private:
    friend DevicePicture TakeDevicePicture(const QSize&, const DevicePlace&, const std::function<void(QPainter&)>&);
    friend void DrawDevicePicture(QPainter&, const DevicePlace&, const DevicePicture&);
    friend DeviceGround GroundOf(const DevicePicture&, const DevicePlace&, const QRect&);
    friend DevicePicture DrawnOver(const DevicePicture&, const DevicePlace&, const QRect&, const std::function<void(QPainter&)>&);
    struct Part {
        QPixmap pixels;
        QPoint at;  // from the picture's first pixel
    };
    std::vector<Part> parts_;  // the opaque part (or the whole picture) first
    QSize size_;               // in device pixels
    qint64 key_ = 0;
};

// A picture of `size` (the widget's pixels) as draw paints it, in the widget's coordinates, at
// place's phase; in device pixels (its device pixel ratio 1, so that it is copied, not scaled),
// opaque where every pixel is, so that it is copied without blending. Where the place is not
// aligned, a picture at the ratio, as QWidget::grab would take it.
DevicePicture TakeDevicePicture(const QSize& size, const DevicePlace& place, const std::function<void(QPainter&)>& draw);

// A copy of picture (taken at place's phase) with draw painted over its first part (the opaque
// one) as TakeDevicePicture would paint it there, in the widget's coordinates; the strips around
// it are the picture's own. draw paints only inside bounds (the widget's coordinates). For a text
// inside a panel: copying the picture costs its pixels once, where taking the whole anew drew the
// frame again and sorted every pixel by its alpha. A null picture where place is not aligned or
// bounds reach out of the opaque part.
DevicePicture DrawnOver(const DevicePicture& picture, const DevicePlace& place, const QRect& bounds,
                        const std::function<void(QPainter&)>& draw);

// Copies a picture taken at place's phase onto the painter's device at place's pixel; where the
// place is not aligned, draws it through the painter's transform at the widget's origin.
void DrawDevicePicture(QPainter& painter, const DevicePlace& place, const DevicePicture& picture);

// The picture's pixels (taken at place's phase) that area, in the widget's coordinates, covers
// whole, less the rows and columns at its edges that are not of the colour at its middle (a
// style's frame lines and shades), and that colour where it is opaque and every pixel left has
// it (else none): a text drawn there is drawn over that one colour.
DeviceGround GroundOf(const DevicePicture& picture, const DevicePlace& place, const QRect& area);

} // namespace vz
