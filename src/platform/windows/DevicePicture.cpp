#include "platform/windows/DevicePicture.h"

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <utility>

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

namespace {

// The picture's own numbers: one for each picture taken.
qint64 NextPictureKey()
{
    static qint64 last = 0;
    return ++last;
}

// The image's pixels in rect with alpha all 255, or all 0.
bool AllAlpha(const QImage& image, const QRect& rect, int alpha)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (!std::all_of(row + rect.left(), row + rect.right() + 1, [alpha](QRgb p) { return qAlpha(p) == alpha; }))
            return false;
    }
    return true;
}

// rect less the rows and columns at its edges that `off` says go, taken off one at each edge in
// turn (a column of other pixels at the left does not take every row with it).
template <typename Off>
QRect Peeled(QRect rect, const Off& off)
{
    for (bool peeled = true; peeled && !rect.isEmpty();) {
        peeled = false;
        if (off(QRect(rect.left(), rect.top(), rect.width(), 1))) {
            rect.setTop(rect.top() + 1);
            peeled = true;
        }
        if (!rect.isEmpty() && off(QRect(rect.left(), rect.bottom(), rect.width(), 1))) {
            rect.setBottom(rect.bottom() - 1);
            peeled = true;
        }
        if (!rect.isEmpty() && off(QRect(rect.left(), rect.top(), 1, rect.height()))) {
            rect.setLeft(rect.left() + 1);
            peeled = true;
        }
        if (!rect.isEmpty() && off(QRect(rect.right(), rect.top(), 1, rect.height()))) {
            rect.setRight(rect.right() - 1);
            peeled = true;
        }
    }
    return rect;
}

} // namespace

DevicePicture TakeDevicePicture(const QSize& size, const DevicePlace& place, const std::function<void(QPainter&)>& draw)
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
    DevicePicture taken;
    taken.key_ = NextPictureKey();
    taken.size_ = pixels;
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1);  // its parts are copied, not scaled
    const QRect all(QPoint(), pixels);
    if (!place.aligned) {
        taken.parts_.push_back({picture, QPoint()});
        return taken;
    }
    // The opaque part: the pixels drawn on, less the rows and columns at their edges with pixels
    // that are not opaque. An opaque picture without its alpha is copied onto the device as it
    // is, where one with alpha is blended pixel by pixel to the same colours.
    const QRect drawn = Peeled(all, [&image](const QRect& r) { return AllAlpha(image, r, 0); });
    const QRect core = Peeled(drawn, [&image](const QRect& r) { return !AllAlpha(image, r, 255); });
    if (core.isEmpty() || !AllAlpha(image, core, 255)) {
        taken.parts_.push_back({QPixmap::fromImage(image), QPoint()});
        return taken;
    }
    taken.parts_.push_back({QPixmap::fromImage(image.copy(core).convertToFormat(QImage::Format_RGB32)), core.topLeft()});
    // The strips around it, where anything was drawn: above and below it as wide as the pixels
    // drawn on, left and right of it as high as it.
    const QRect strips[] = {
        QRect(QPoint(drawn.left(), drawn.top()), QPoint(drawn.right(), core.top() - 1)),
        QRect(QPoint(drawn.left(), core.bottom() + 1), QPoint(drawn.right(), drawn.bottom())),
        QRect(QPoint(drawn.left(), core.top()), QPoint(core.left() - 1, core.bottom())),
        QRect(QPoint(core.right() + 1, core.top()), QPoint(drawn.right(), core.bottom())),
    };
    for (const QRect& strip : strips) {
        if (!strip.isEmpty() && !AllAlpha(image, strip, 0))
            taken.parts_.push_back({QPixmap::fromImage(image.copy(strip)), strip.topLeft()});
    }
    return taken;
}

DevicePicture DrawnOver(const DevicePicture& picture, const DevicePlace& place, const QRect& bounds,
                        const std::function<void(QPainter&)>& draw)
{
    if (!place.aligned || picture.parts_.empty())
        return {};
    // The device pixels bounds touches, from the picture's first pixel.
    const QRectF touched(place.phase + QPointF(bounds.topLeft()) * place.ratio, QSizeF(bounds.size()) * place.ratio);
    if (!QRect(picture.parts_.front().at, picture.parts_.front().pixels.size()).contains(touched.toAlignedRect()))
        return {};
    DevicePicture drawn = picture;
    drawn.key_ = NextPictureKey();
    DevicePicture::Part& first = drawn.parts_.front();
    // Painted in its own format (opaque pixels without alpha, or premultiplied): the painter
    // blends onto either alike, and converting the part's every pixel there and back cost more
    // than the drawing.
    QImage image = first.pixels.toImage();
    image.setDevicePixelRatio(1);
    {
        QPainter painter(&image);
        // The widget's coordinates onto the part's pixels: at the ratio, from place's phase in
        // the picture's first pixel, less where the part starts.
        painter.setTransform(QTransform(place.ratio, 0, 0, place.ratio, place.phase.x() - first.at.x(),
                                        place.phase.y() - first.at.y()));
        draw(painter);
    }
    first.pixels = QPixmap::fromImage(std::move(image));
    return drawn;
}

void DrawDevicePicture(QPainter& painter, const DevicePlace& place, const DevicePicture& picture)
{
    if (!place.aligned) {
        for (const DevicePicture::Part& part : picture.parts_)
            painter.drawPixmap(0, 0, part.pixels);
        return;
    }
    // The painter's transform made one that maps the picture's pixels onto the device's from
    // place's pixel on: the picture is copied, not scaled.
    const QTransform world = painter.worldTransform();
    painter.setWorldTransform(QTransform::fromTranslate(place.pixel.x(), place.pixel.y()) * painter.deviceTransform().inverted()
                              * world);
    for (const DevicePicture::Part& part : picture.parts_)
        painter.drawPixmap(part.at, part.pixels);
    painter.setWorldTransform(world);
}

DeviceGround GroundOf(const DevicePicture& picture, const DevicePlace& place, const QRect& area)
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
                        .intersected(QRect(QPoint(), picture.size_));
    if (ground.pixels.isEmpty() || picture.parts_.empty())
        return ground;
    // The pixels of the opaque part (or the whole picture), from the picture's first pixel:
    // the pixels of the strips around it are not all opaque.
    const DevicePicture::Part& first = picture.parts_.front();
    ground.pixels &= QRect(first.at, first.pixels.size());
    ground.pixels.translate(-first.at);
    if (ground.pixels.isEmpty())
        return ground;
    const QImage image = first.pixels.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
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
    in = Peeled(in, [&uniform](const QRect& r) { return !uniform(r); });
    if (in.isEmpty() || !uniform(in))
        return ground;
    in.translate(first.at);
    ground.colour = colour;
    return ground;
}

} // namespace vz
