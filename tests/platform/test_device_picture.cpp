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
