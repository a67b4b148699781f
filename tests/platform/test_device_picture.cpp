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

using namespace vz;

TEST(DevicePictures, ACopiedPictureLeavesTheDeviceAsTheDrawingDrawnThereDoes)
{
    const struct {
        qreal ratio;
        QPointF origin;  // where the widget's origin falls on the device
    } cases[] = {
        {1, {3, 2}},          {1.25, {3, 2}},       {1.25, {3.25, 2.5}}, {1.5, {7.5, 1.5}},
        {1.75, {5.75, 4.25}}, {1.75, {5.5, 4.75}},  {2, {4, 3}},
    };
    const QSize size(21, 13);
    // A ring one sees through around an opaque middle.
    const auto draw = [&size](QPainter& painter) {
        painter.fillRect(QRect(QPoint(), size), QColor(0, 0, 255, 128));
        painter.fillRect(QRect(1, 1, size.width() - 2, size.height() - 2), QColor(255, 255, 0));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("ratio " + std::to_string(c.ratio) + " at " + std::to_string(c.origin.x()) + ", "
                     + std::to_string(c.origin.y()));
        const QTransform widget(c.ratio, 0, 0, c.ratio, c.origin.x(), c.origin.y());
        QImage direct(64, 48, QImage::Format_RGB32);
        direct.fill(QColor(200, 30, 30));
        QImage copied = direct.copy();
        {
            QPainter painter(&direct);
            painter.setTransform(widget);
            draw(painter);
        }
        {
            QPainter painter(&copied);
            painter.setTransform(widget);
            const DevicePlace place = PlaceOnDevice(painter, c.ratio);
            ASSERT_TRUE(place.aligned);
            DrawDevicePicture(painter, place, TakeDevicePicture(size, place, draw));
        }
        EXPECT_EQ(copied, direct);
    }
}

// A picture with a drawing painted over it (a panel's frame with a text) is the picture of both
// taken whole, copied onto the device, at any scale and place in a pixel: the drawing's smoothed
// edges fall where they fall on the device. Where the drawing may reach out of the opaque part
// (onto the ring one sees through, or past the widget), there is no such picture.
TEST(DevicePictures, APictureDrawnOverIsThePictureOfBothTakenWhole)
{
    const struct {
        qreal ratio;
        QPointF origin;  // where the widget's origin falls on the device
    } cases[] = {
        {1, {3, 2}},          {1.25, {3, 2}},       {1.25, {3.25, 2.5}}, {1.5, {7.5, 1.5}},
        {1.75, {5.75, 4.25}}, {1.75, {5.5, 4.75}},  {2, {4, 3}},
    };
    const QSize size(21, 13);
    const auto frame = [&size](QPainter& painter) {
        painter.fillRect(QRect(QPoint(), size), QColor(0, 0, 255, 128));
        painter.fillRect(QRect(1, 1, size.width() - 2, size.height() - 2), QColor(255, 255, 0));
    };
    // A smoothed ring inside the middle, as a glyph's edges are.
    const QRect inside(3, 3, 12, 7);
    const auto over = [&inside](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(20, 120, 20), 1.3));
        painter.drawEllipse(QRectF(inside).adjusted(0.7, 0.6, -0.4, -0.3));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("ratio " + std::to_string(c.ratio) + " at " + std::to_string(c.origin.x()) + ", "
                     + std::to_string(c.origin.y()));
        const QTransform widget(c.ratio, 0, 0, c.ratio, c.origin.x(), c.origin.y());
        QImage whole(64, 48, QImage::Format_RGB32);
        whole.fill(QColor(200, 30, 30));
        QImage drawnOver = whole.copy();
        {
            QPainter painter(&whole);
            painter.setTransform(widget);
            const DevicePlace place = PlaceOnDevice(painter, c.ratio);
            DrawDevicePicture(painter, place, TakeDevicePicture(size, place, [&](QPainter& into) {
                                  frame(into);
                                  over(into);
                              }));
        }
        {
            QPainter painter(&drawnOver);
            painter.setTransform(widget);
            const DevicePlace place = PlaceOnDevice(painter, c.ratio);
            const DevicePicture base = TakeDevicePicture(size, place, frame);
            EXPECT_TRUE(DrawnOver(base, place, QRect(QPoint(), size), over).isNull());
            EXPECT_TRUE(DrawnOver(base, place, inside.adjusted(-3, 0, 0, 0), over).isNull());
            const DevicePicture both = DrawnOver(base, place, inside, over);
            ASSERT_FALSE(both.isNull());
            EXPECT_NE(both.cacheKey(), base.cacheKey());
            DrawDevicePicture(painter, place, both);
        }
        EXPECT_EQ(drawnOver, whole);
    }
}
