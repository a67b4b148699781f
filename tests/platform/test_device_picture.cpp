// A picture of a widget's unchanging part, taken where the widget starts in a device pixel and
// copied onto the device there, leaves the device's pixels as the drawing drawn there directly
// leaves them, at display scales that are no whole number: its opaque part copied, the pixels at
// its edges that it covers in part or with a colour one sees through blended, and the pixels it
// does not draw on left alone.

#include "platform/windows/DevicePicture.h"

#include <QImage>
#include <QPainter>
#include <QTransform>
#include <gtest/gtest.h>

#include <functional>

using namespace vz;

namespace {

// Where a widget falls on the device: its display scale and where its origin falls.
struct DevicePlacing {
    qreal ratio;
    QPointF origin;
};

class DevicePictures : public ::testing::Test {
protected:
    // Each placing in turn, named in the trace, with the widget's transform onto the device.
    void forEachPlacing(const std::function<void(const DevicePlacing&, const QTransform&)>& check) const
    {
        const DevicePlacing placings[] = {
            {1, {3, 2}},          {1.25, {3, 2}},       {1.25, {3.25, 2.5}}, {1.5, {7.5, 1.5}},
            {1.75, {5.75, 4.25}}, {1.75, {5.5, 4.75}},  {2, {4, 3}},
        };
        for (const DevicePlacing& p : placings) {
            SCOPED_TRACE("ratio " + std::to_string(p.ratio) + " at " + std::to_string(p.origin.x()) + ", "
                         + std::to_string(p.origin.y()));
            check(p, QTransform(p.ratio, 0, 0, p.ratio, p.origin.x(), p.origin.y()));
        }
    }
    // The device before the widget is drawn on it.
    static QImage device()
    {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor(200, 30, 30));
        return image;
    }
    // The widget's unchanging part: a ring one sees through around an opaque middle.
    void frame(QPainter& painter) const
    {
        painter.fillRect(QRect(QPoint(), size), QColor(0, 0, 255, 128));
        painter.fillRect(QRect(1, 1, size.width() - 2, size.height() - 2), QColor(255, 255, 0));
    }

    const QSize size{21, 13};
};

}  // namespace

TEST_F(DevicePictures, ACopiedPictureLeavesTheDeviceAsTheDrawingDrawnThereDoes)
{
    const auto draw = [this](QPainter& painter) { frame(painter); };
    forEachPlacing([&](const DevicePlacing& p, const QTransform& widget) {
        QImage direct = device();
        QImage copied = device();
        {
            QPainter painter(&direct);
            painter.setTransform(widget);
            draw(painter);
        }
        {
            QPainter painter(&copied);
            painter.setTransform(widget);
            const DevicePlace place = PlaceOnDevice(painter, p.ratio);
            ASSERT_TRUE(place.aligned);
            DrawDevicePicture(painter, place, TakeDevicePicture(size, place, draw));
        }
        EXPECT_EQ(copied, direct);
    });
}

// A picture with a drawing painted over it (a panel's frame with a text) is the picture of both
// taken whole, copied onto the device, at any scale and place in a pixel: the drawing's smoothed
// edges fall where they fall on the device. Where the drawing may reach out of the opaque part
// (onto the ring one sees through, or past the widget), there is no such picture.
TEST_F(DevicePictures, APictureDrawnOverIsThePictureOfBothTakenWhole)
{
    const auto base = [this](QPainter& painter) { frame(painter); };
    // A smoothed ring inside the middle, as a glyph's edges are.
    const QRect inside(3, 3, 12, 7);
    const auto over = [&inside](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(20, 120, 20), 1.3));
        painter.drawEllipse(QRectF(inside).adjusted(0.7, 0.6, -0.4, -0.3));
    };
    forEachPlacing([&](const DevicePlacing& p, const QTransform& widget) {
        QImage whole = device();
        QImage drawnOver = device();
        {
            QPainter painter(&whole);
            painter.setTransform(widget);
            const DevicePlace place = PlaceOnDevice(painter, p.ratio);
            DrawDevicePicture(painter, place, TakeDevicePicture(size, place, [&](QPainter& into) {
                                  base(into);
                                  over(into);
                              }));
        }
        {
            QPainter painter(&drawnOver);
            painter.setTransform(widget);
            const DevicePlace place = PlaceOnDevice(painter, p.ratio);
            const DevicePicture picture = TakeDevicePicture(size, place, base);
            EXPECT_TRUE(DrawnOver(picture, place, QRect(QPoint(), size), over).isNull());
            EXPECT_TRUE(DrawnOver(picture, place, inside.adjusted(-3, 0, 0, 0), over).isNull());
            const DevicePicture both = DrawnOver(picture, place, inside, over);
            ASSERT_FALSE(both.isNull());
            EXPECT_NE(both.cacheKey(), picture.cacheKey());
            DrawDevicePicture(painter, place, both);
        }
        EXPECT_EQ(drawnOver, whole);
    });
}
