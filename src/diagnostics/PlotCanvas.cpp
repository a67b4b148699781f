#include "diagnostics/PlotCanvas.h"

#include "platform/windows/Colours.h"

#include <algorithm>
#include <optional>

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace vz::diag {

PlotCanvas::PlotCanvas(const QRectF& plotRect, uint32_t background, QWidget* parent)
    : QWidget(parent)
    , plotRect_(plotRect)
    , background_(background)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PlotCanvas::setScene(PlotScene* scene)
{
    if (scene_)
        disconnect(scene_, nullptr, this, nullptr);
    scene_ = scene;
    if (scene_) {
        connect(scene_, &PlotScene::added, this, &PlotCanvas::repaintPlotRect);
        connect(scene_, &PlotScene::cleared, this, [this] {
            ++fullUpdates_;
            lastUpdate_ = rect();
            update();
        });
        // The area of all primitives gone, asked for at once.
        connect(scene_, &PlotScene::redrawn, this, [this](const QList<QRectF>& goneBounds) {
            if (goneBounds.isEmpty())
                return;
            QRectF all = goneBounds.front();
            for (const QRectF& b : goneBounds) {
                all.setLeft(std::min(all.left(), b.left()));
                all.setTop(std::min(all.top(), b.top()));
                all.setRight(std::max(all.right(), b.right()));
                all.setBottom(std::max(all.bottom(), b.bottom()));
            }
            repaintPlotRect(all);
        });
        // A scene that goes while shown leaves the fixed lines only.
        connect(scene_, &QObject::destroyed, this, qOverload<>(&QWidget::update));
    }
    update();
}

void PlotCanvas::setPlotRect(const QRectF& plotRect)
{
    if (plotRect == plotRect_)
        return;
    plotRect_ = plotRect;
    update();
}

QTransform PlotCanvas::plotToWidget() const
{
    QTransform t;
    if (plotRect_.width() <= 0 || plotRect_.height() <= 0)
        return t;
    t.scale(width() / plotRect_.width(), height() / plotRect_.height());
    t.translate(-plotRect_.left(), -plotRect_.top());
    return t;
}

QPointF PlotCanvas::toPlot(const QPointF& widgetPos) const
{
    return plotToWidget().inverted().map(widgetPos);
}

QPoint PlotCanvas::toWidget(const QPointF& plotPos) const
{
    return plotToWidget().map(plotPos).toPoint();
}

void PlotCanvas::repaintPlotRect(const QRectF& bounds)
{
    // Pen width and rounding: a pixel around the primitive.
    lastUpdate_ = plotToWidget().mapRect(bounds).toAlignedRect().adjusted(-2, -2, 2, 2) & rect();
    // One rectangle around all that was asked for since the last paint: the painter then clips to
    // a plain rectangle (a region of many costs each pie a fifth more), and an area inside the
    // one already asked for costs the repaint manager nothing more.
    pendingUpdate_ |= lastUpdate_;
    update(pendingUpdate_);
}

void PlotCanvas::paintScene(QPainter& painter, const PlotScene& scene, const QRectF& exposedPlot)
{
    // The pen and the smoothing are set only when they change: most primitives share them, and
    // each change costs the painter more than a short line.
    std::optional<uint32_t> outline;
    std::optional<bool> smooth;
    for (const PlotPrimitive& p : scene.primitives()) {
        const QRectF bounds = p.bounds();
        // A line along an axis has an empty rectangle; widen it so that it meets the exposed area.
        if (!bounds.adjusted(-1, -1, 1, 1).intersects(exposedPlot))
            continue;
        if (outline != p.outline) {
            QPen pen(ColourFromVb(p.outline));
            pen.setCosmetic(true);
            pen.setWidthF(1.0);
            painter.setPen(pen);
            outline = p.outline;
        }
        const bool pie = p.kind == PlotPrimitive::Kind::Pie;
        if (smooth != pie) {
            painter.setRenderHint(QPainter::Antialiasing, pie);
            smooth = pie;
        }
        switch (p.kind) {
        case PlotPrimitive::Kind::Line:
            painter.drawLine(p.p1, p.p2);
            break;
        case PlotPrimitive::Kind::Box:
            painter.setBrush(ColourFromVb(p.fill));
            painter.drawRect(QRectF(p.p1, p.p2).normalized());
            painter.setBrush(Qt::NoBrush);
            break;
        case PlotPrimitive::Kind::Pie:
            painter.setBrush(ColourFromVb(p.fill));
            painter.drawPie(p.ellipse(), int(p.startDeg * 16), int(p.spanDeg * 16));
            painter.setBrush(Qt::NoBrush);
            break;
        }
    }
}

void PlotCanvas::paintEvent(QPaintEvent* event)
{
    pendingUpdate_ = QRect();
    QPainter painter(this);
    painter.fillRect(event->rect(), ColourFromVb(background_));
    const QTransform t = plotToWidget();
    // A primitive's pen and smoothing reach past its bounds: those within two pixels of the
    // area painted are drawn too.
    const QRectF exposed = t.inverted().mapRect(QRectF(event->rect().adjusted(-2, -2, 2, 2)));
    painter.setTransform(t);
    paintScene(painter, fixed_, exposed);
    if (scene_)
        paintScene(painter, *scene_, exposed);
}

void PlotCanvas::mousePressEvent(QMouseEvent* event)
{
    emit plotPressed(toPlot(event->position()));
    QWidget::mousePressEvent(event);
}

void PlotCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    emit plotReleased();
    QWidget::mouseReleaseEvent(event);
}

}  // namespace vz::diag
