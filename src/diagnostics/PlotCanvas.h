#pragma once

// A picture box of the diagnostics window: paints a PlotScene (and a fixed scene of axis lines
// under it) in paintEvent through one transform from the picture's plot units to the widget, so
// that it is crisp at any scale factor. A primitive added to the scene repaints only its own
// rectangle; a cleared scene repaints the whole picture. Mouse presses come out in plot units.

#include "diagnostics/PlotScene.h"

#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QTransform>
#include <QWidget>

namespace vz::diag {

class PlotCanvas : public QWidget {
    Q_OBJECT
public:
    // plotRect: the plot units the widget's area shows (left, top, width, height).
    PlotCanvas(const QRectF& plotRect, uint32_t background, QWidget* parent = nullptr);

    // The scene painted (not owned). Either may be destroyed first: a canvas whose scene has
    // gone paints its fixed lines only.
    void setScene(PlotScene* scene);
    // Lines that stay whatever the scene does (axes, ticks).
    PlotScene& fixedScene() { return fixed_; }

    QRectF plotRect() const { return plotRect_; }
    // Other plot units (the echo picture in tank mode); the picture is painted anew.
    void setPlotRect(const QRectF& plotRect);
    QTransform plotToWidget() const;
    QPointF toPlot(const QPointF& widgetPos) const;
    QPoint toWidget(const QPointF& plotPos) const;

    // The area last asked to be repainted, in widget pixels, and how often the whole picture was.
    QRect lastUpdateRect() const { return lastUpdate_; }
    int fullUpdates() const { return fullUpdates_; }

signals:
    void plotPressed(QPointF plotPos);
    void plotReleased();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void paintScene(QPainter& painter, const PlotScene& scene, const QRectF& exposedPlot);
    void repaintPlotRect(const QRectF& bounds);

    QRectF plotRect_;
    uint32_t background_;
    QPointer<PlotScene> scene_;
    PlotScene fixed_;
    QRect lastUpdate_;
    QRect pendingUpdate_;  // asked to be repainted since the last paint
    int fullUpdates_ = 0;
};

}  // namespace vz::diag
