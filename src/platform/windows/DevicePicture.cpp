#include "platform/windows/DevicePicture.h"

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace vz {

DevicePlace PlaceOnDevice(const QPainter& painter, qreal ratio)
{
    DevicePlace place;
    place.ratio = ratio;
    const QTransform m = painter.deviceTransform();
    if (m.type() > QTransform::TxScale || !qFuzzyCompare(m.m11(), ratio) || !qFuzzyCompare(m.m22(), ratio))
        return place;
    // (An origin worked out a hair short of a pixel's edge is on that pixel.)
    const auto split = [](qreal at, int* pixel) {
        *pixel = int(std::floor(at + 1e-6));
        return std::max<qreal>(0, at - *pixel);
    };
    int x = 0, y = 0;
    place.phase = QPointF(split(m.dx(), &x), split(m.dy(), &y));
    place.pixel = QPoint(x, y);
    place.aligned = true;
    return place;
}

QPixmap TakeDevicePicture(const QSize& size, const DevicePlace& place, const std::function<void(QPainter&)>& draw)
{
    const qreal ratio = place.ratio;
    // The device pixels the widget covers from its first one (a pixel at the far edges may be
    // covered in part).
    const QSize pixels(int(std::ceil(place.phase.x() + size.width() * ratio)),
                       int(std::ceil(place.phase.y() + size.height() * ratio)));
    QPixmap picture(pixels);
    // Drawn at the device's ratio, as on the device: a style may choose what it draws by it.
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.translate(place.phase / ratio);
        draw(painter);
    }
    // An opaque picture without its alpha is copied onto the device as it is, where one with
    // alpha is blended pixel by pixel to the same colours.
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    bool opaque = true;
    for (int y = 0; opaque && y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        opaque = std::all_of(row, row + image.width(), [](QRgb p) { return qAlpha(p) == 255; });
    }
    if (opaque)
        picture = QPixmap::fromImage(image.convertToFormat(QImage::Format_RGB32));
    picture.setDevicePixelRatio(place.aligned ? 1 : ratio);
    return picture;
}

void DrawDevicePicture(QPainter& painter, const DevicePlace& place, const QPixmap& picture)
{
    if (!place.aligned) {
        painter.drawPixmap(0, 0, picture);
        return;
    }
    // The painter's transform made one that maps the picture's pixels onto the device's from
    // place's pixel on: the picture is copied, not scaled.
    const QTransform world = painter.worldTransform();
    painter.setWorldTransform(QTransform::fromTranslate(place.pixel.x(), place.pixel.y()) * painter.deviceTransform().inverted()
                              * world);
    painter.drawPixmap(0, 0, picture);
    painter.setWorldTransform(world);
}

DeviceGround GroundOf(const QPixmap& picture, const DevicePlace& place, const QRect& area)
{
    DeviceGround ground;
    if (!place.aligned || area.isEmpty())
        return ground;
    // The device pixels from the first one wholly in the area to the last (a pixel at an edge
    // that the area covers in part is left out: the style may have smoothed it).
    const qreal ratio = place.ratio;
    const QPointF from = place.phase + QPointF(area.topLeft()) * ratio;
    const QPointF to = place.phase + QPointF(area.x() + area.width(), area.y() + area.height()) * ratio;
    ground.pixels = QRect(QPoint(int(std::ceil(from.x() - 1e-6)), int(std::ceil(from.y() - 1e-6))),
                          QPoint(int(std::floor(to.x() + 1e-6)) - 1, int(std::floor(to.y() + 1e-6)) - 1))
                        .intersected(QRect(QPoint(), picture.size()));
    if (ground.pixels.isEmpty())
        return ground;
    const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The colour at the middle, and the area narrowed from each side past the rows and columns
    // of other colours at its edges (a style's frame lines and shades inside the contents).
    const QRgb colour = image.pixel(ground.pixels.center());
    if (qAlpha(colour) != 255)
        return ground;
    const auto uniform = [&](const QRect& part) {
        for (int y = part.top(); y <= part.bottom(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            if (!std::all_of(row + part.left(), row + part.right() + 1, [colour](QRgb p) { return p == colour; }))
                return false;
        }
        return true;
    };
    QRect& in = ground.pixels;
    while (!in.isEmpty() && !uniform(QRect(in.left(), in.top(), in.width(), 1)))
        in.setTop(in.top() + 1);
    while (!in.isEmpty() && !uniform(QRect(in.left(), in.bottom(), in.width(), 1)))
        in.setBottom(in.bottom() - 1);
    while (!in.isEmpty() && !uniform(QRect(in.left(), in.top(), 1, in.height())))
        in.setLeft(in.left() + 1);
    while (!in.isEmpty() && !uniform(QRect(in.right(), in.top(), 1, in.height())))
        in.setRight(in.right() - 1);
    if (in.isEmpty() || !uniform(in))
        return ground;
    ground.colour = colour;
    return ground;
}

} // namespace vz
