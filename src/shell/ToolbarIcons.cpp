/*
 * Draws the toolbar's icons with QPainter, so no picture files are needed. ToolbarIcon makes a
 * transparent canvas, picks the drawing by key and wraps the finished pixmap in an icon. Two keys
 * share plug, which draws the same connector apart or together, and closedPath serves the outlined
 * shapes. Nothing is cached: each call draws again.
 */
#include "shell/ToolbarIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <initializer_list>

namespace vz {

namespace {

// The drawings use fixed coordinates on a 24 by 24 grid, so changing this number alone would crop
// them or leave a margin, not scale them.
constexpr int kSize = 24;

QPixmap canvas()
{
    // A new pixmap's contents are undefined until filled, hence the explicit transparent
    // background.
    QPixmap pm(kSize, kSize);
    pm.fill(Qt::transparent);
    return pm;
}

// Joined, the pins start at 10, just right of the socket's edge at 9; apart, they start at 14 and
// the red stroke fills the gap. The cable runs from the plug's back at x + 9 to the icon's edge.
void plug(QPainter& p, bool joined)
{
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    p.setBrush(QColor(90, 140, 200));
    // Left half: the socket.
    p.drawRoundedRect(QRectF(2, 8, 7, 8), 1.5, 1.5);
    p.drawLine(QPointF(0, 12), QPointF(2, 12));
    // Right half: the plug with its pins.
    const double x = joined ? 10 : 14;
    p.setBrush(QColor(230, 160, 60));
    p.drawRoundedRect(QRectF(x + 2, 8, 7, 8), 1.5, 1.5);
    p.drawLine(QPointF(x, 10), QPointF(x + 2, 10));
    p.drawLine(QPointF(x, 14), QPointF(x + 2, 14));
    p.drawLine(QPointF(x + 9, 12), QPointF(24, 12));
    if (!joined) {
        p.setPen(QPen(QColor(200, 30, 30), 2));
        p.drawLine(QPointF(10, 5), QPointF(13, 19));
    }
}

// A closed outline through the corners in turn.
QPainterPath closedPath(std::initializer_list<QPointF> corners)
{
    // Needs at least one corner, because the first is read without a test.
    QPainterPath path;
    auto it = corners.begin();
    path.moveTo(*it);
    for (++it; it != corners.end(); ++it)
        path.lineTo(*it);
    path.closeSubpath();
    return path;
}

} // namespace

QIcon ToolbarIcon(const QString& key)
{
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QPen outline(QColor(40, 40, 40), 1.5);
    if (key == QLatin1String("Connect")) {
        plug(p, false);
    } else if (key == QLatin1String("Disconnect")) {
        plug(p, true);
    } else if (key == QLatin1String("Device ID")) {
        p.setPen(outline);
        p.setBrush(QColor(250, 230, 150));
        p.drawPath(closedPath({{3, 7}, {16, 7}, {22, 12}, {16, 17}, {3, 17}}));
        p.drawEllipse(QPointF(16, 12), 1.5, 1.5);
        p.drawLine(QPointF(6, 11), QPointF(12, 11));
        p.drawLine(QPointF(6, 14), QPointF(10, 14));
    } else if (key == QLatin1String("Parameters")) {
        p.setPen(QPen(QColor(60, 60, 60), 2));
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(4, 6 + i * 6), QPointF(20, 6 + i * 6));
        p.setPen(outline);
        p.setBrush(QColor(90, 170, 90));
        const double knobs[3] = {8, 15, 11};
        // Each knob is centred on its line: the second spans 9.5 to 14.5 around y = 12.
        for (int i = 0; i < 3; ++i)
            p.drawRect(QRectF(knobs[i] - 2, 3.5 + i * 6, 4, 5));
    } else if (key == QLatin1String("Diagnostic")) {
        p.setPen(outline);
        p.setBrush(QColor(20, 50, 30));
        p.drawRect(QRectF(2, 3, 20, 18));
        p.setPen(QPen(QColor(80, 230, 100), 1.5));
        QPainterPath wave;
        wave.moveTo(3, 14);
        const double ys[] = {14, 14, 6, 18, 10, 14, 13, 14, 14};
        // Starts at 1 because moveTo has placed the first point; the last x is 3 + 8 * 2.3 = 21.4,
        // inside the screen's edge at 22.
        for (int i = 1; i < 9; ++i)
            wave.lineTo(3 + i * 2.3, ys[i]);
        p.setBrush(Qt::NoBrush);
        p.drawPath(wave);
    } else if (key == QLatin1String("Diagnostic2")) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(30, 90, 170), 1.8));
        // Radii 5, 11 and 17 share the centre (12, 20). Qt counts arc angles in sixteenths of a
        // degree, so these run from 45 to 135 degrees, opening upwards.
        for (int r = 5; r <= 17; r += 6)
            p.drawArc(QRectF(12 - r, 20 - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
        p.setBrush(QColor(30, 90, 170));
        p.drawEllipse(QPointF(12, 20), 2, 2);
    } else if (key == QLatin1String("TankView")) {
        p.setPen(outline);
        for (int i = 0; i < 3; ++i) {
            const double x = 2 + i * 7.5;
            p.setBrush(Qt::white);
            p.drawRect(QRectF(x, 5, 6, 15));
            p.setBrush(QColor(70, 130, 210));
            // Measured from the tank's top down to the surface: 8, 11 and 14 leave fillings 7, 4
            // and 1 high, all ending at y = 20.
            const double level = 8 + i * 3;
            p.drawRect(QRectF(x, 5 + level, 6, 15 - level));
        }
    } else if (key == QLatin1String("Flash")) {
        p.setPen(outline);
        p.setBrush(QColor(250, 200, 40));
        p.drawPath(closedPath({{14, 2}, {5, 14}, {11, 14}, {9, 22}, {19, 9}, {13, 9}}));
    } else if (key == QLatin1String("Report")) {
        p.setPen(outline);
        p.setBrush(Qt::white);
        p.drawPath(closedPath({{5, 2}, {15, 2}, {20, 7}, {20, 22}, {5, 22}}));
        p.drawLine(QPointF(15, 2), QPointF(15, 7));
        p.drawLine(QPointF(15, 7), QPointF(20, 7));
        p.setPen(QPen(QColor(120, 120, 120), 1));
        for (int y = 10; y <= 19; y += 3)
            p.drawLine(QPointF(8, y), QPointF(17, y));
    } else {
        return {};
    }
    // Painting must end before the pixmap is copied into the icon. On the early return above, p is
    // destroyed before pm because it was declared later.
    p.end();
    return QIcon(pm);
}

} // namespace vz
