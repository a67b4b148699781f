#include "platform/windows/LineLabel.h"

#include <QPainter>
#include <QTextLine>

#include <cmath>

namespace vz {

LineLabel::LineLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

bool LineLabel::ownLine() const
{
    const qreal ratio = devicePixelRatioF();
    const QString& shown = text();
    if (ratio != std::floor(ratio) || textFormat() != Qt::PlainText || wordWrap() || margin() != 0 || indent() > 0
        || frameWidth() != 0 || buddy() || !isEnabled() || alignment() != (Qt::AlignLeft | Qt::AlignVCenter)
        || layoutDirection() != Qt::LeftToRight || (textInteractionFlags() & ~Qt::LinksAccessibleByMouse)
        || shown.isEmpty() || !IsAsciiLine(shown))
        return false;
    const QFont& f = font();
    if (laidOut_ != shown || !(laidOutFont_ == f) || laidOutRatio_ != ratio) {
        runShown_ = glyphs_.layOut(shown, f, ratio, &run_);
        if (runShown_) {
            width_ = glyphs_.width();
            height_ = glyphs_.ascent() + glyphs_.descent();
        } else {
            LayOutLine(layout_, shown, f);
            const QTextLine line = layout_.lineAt(0);
            width_ = line.naturalTextWidth();
            height_ = line.ascent() + line.descent();
        }
        laidOut_ = shown;
        laidOutFont_ = f;
        laidOutRatio_ = ratio;
    }
    return true;
}

QSize LineLabel::sizeHint() const
{
    ensurePolished();
    if (!ownLine())
        return QLabel::sizeHint();
    // As QLabel measures a line: its advance and its ascent and descent, each up to a whole
    // pixel, within the contents' margins (a style sheet's box).
    const QMargins m = contentsMargins();
    const QSize line(int(std::ceil(width_)), int(std::ceil(height_)));
    return (line + QSize(m.left() + m.right(), m.top() + m.bottom())).expandedTo(minimumSize());
}

void LineLabel::paintEvent(QPaintEvent* event)
{
    const QRect area = contentsRect();
    if (!ownLine() || width_ > area.width()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const QBrush brush = palette().brush(foregroundRole());
    if (runShown_) {
        DrawLaidOutLine(painter, glyphs_, run_, area, brush);
        return;
    }
    // As QPainter::drawText draws a line left-aligned and centred vertically: the line at the
    // area's left, half the room above it, clipped to the area.
    painter.setPen(QPen(brush, painter.pen().widthF()));
    painter.setClipRect(area, Qt::IntersectClip);
    layout_.lineAt(0).draw(&painter, QPointF(area.x(), area.y() + (area.height() - height_) / 2));
}

} // namespace vz
