#include "SpecimenFade.h"

#include <QImage>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

QLinearGradient trailingGradient(const QRect &area, Qt::LayoutDirection direction)
{
    const qreal width = std::max(area.width(), 1);
    const qreal start = std::max<qreal>(0, 1 - SpecimenFade::TrailingLength / width);
    const bool leftToRight = direction != Qt::RightToLeft;
    QLinearGradient gradient(leftToRight ? QPointF(area.left(), 0) : QPointF(area.left() + area.width(), 0),
                             leftToRight ? QPointF(area.left() + area.width(), 0) : QPointF(area.left(), 0));
    gradient.setColorAt(0, Qt::black);
    gradient.setColorAt(start, Qt::black);
    gradient.setColorAt(1, Qt::transparent);
    return gradient;
}

QLinearGradient bottomGradient(const QRect &area)
{
    QLinearGradient gradient(QPointF(0, area.top()), QPointF(0, area.top() + area.height()));
    gradient.setColorAt(0, Qt::black);
    gradient.setColorAt(SpecimenFade::BottomStart, Qt::black);
    gradient.setColorAt(1, Qt::transparent);
    return gradient;
}

// Draws `strip` of the content through a layer multiplied by the gradients.
void paintStrip(QPainter &painter, const QRect &strip, const QList<QLinearGradient> &gradients,
                const std::function<void(QPainter &)> &draw)
{
    if (strip.isEmpty())
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QImage layer(QSize(int(std::ceil(strip.width() * ratio)), int(std::ceil(strip.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull())
        return;
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    QPainter inLayer(&layer);
    inLayer.setRenderHints(painter.renderHints());
    inLayer.translate(-strip.topLeft());
    inLayer.setClipRect(strip); // lets the drawing skip what falls outside the strip
    draw(inLayer);
    inLayer.setClipping(false);
    inLayer.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    for (const QLinearGradient &gradient : gradients)
        inLayer.fillRect(strip, gradient);
    inLayer.end();
    painter.drawImage(strip.topLeft(), layer);
}

} // namespace

namespace SpecimenFade {

void paint(QPainter &painter, const QRect &area, const Edges &edges, const std::function<void(QPainter &)> &draw,
           const QRect &exposed)
{
    const QRect drawn = exposed.isEmpty() ? area : area.intersected(exposed);
    if (drawn.isEmpty())
        return;
    painter.save();
    if (!edges.any()) {
        painter.setClipRect(drawn, Qt::IntersectClip);
        draw(painter);
        painter.restore();
        return;
    }

    // The trailing strip runs the full height; the bottom strip the rest of
    // the width. Whole points, so the strips and the directly drawn part meet
    // without a seam; the gradients keep their exact positions.
    const int fadeWidth = edges.trailing ? std::min(int(TrailingLength), area.width()) : 0;
    const int fadeTop = edges.bottom ? area.top() + int(std::floor(area.height() * BottomStart)) : area.bottom() + 1;
    const bool leftToRight = edges.direction != Qt::RightToLeft;
    QRect trailing, bottom, plain = area;
    if (fadeWidth > 0) {
        trailing = leftToRight ? QRect(area.right() + 1 - fadeWidth, area.top(), fadeWidth, area.height())
                               : QRect(area.left(), area.top(), fadeWidth, area.height());
        if (leftToRight)
            plain.setRight(trailing.left() - 1);
        else
            plain.setLeft(trailing.right() + 1);
    }
    if (edges.bottom) {
        bottom = QRect(plain.left(), fadeTop, plain.width(), area.bottom() + 1 - fadeTop);
        plain.setBottom(fadeTop - 1);
    }

    // The gradients span the whole area; only what is drawn is painted.
    plain &= drawn;
    if (!plain.isEmpty()) {
        painter.save();
        painter.setClipRect(plain, Qt::IntersectClip);
        draw(painter);
        painter.restore();
    }
    QList<QLinearGradient> trailingGradients;
    if (fadeWidth > 0)
        trailingGradients.append(trailingGradient(area, edges.direction));
    if (edges.bottom)
        trailingGradients.append(bottomGradient(area));
    paintStrip(painter, trailing & drawn, trailingGradients, draw);
    if (edges.bottom)
        paintStrip(painter, bottom & drawn, {bottomGradient(area)}, draw);
    painter.restore();
}

} // namespace SpecimenFade
