// Soft shadows under rounded rectangles, without QGraphicsDropShadowEffect
// (which re-renders the whole widget on every paint).
//
// A shadow is drawn from a small blurred tile (DevicePixels), so one tile
// serves every larger shape with the same corner, blur, colour and pixel
// ratio. Tiles are cached for the life of the process (a few hundred at
// most). The middle is left out: the shape is painted opaque over it (every
// shadowed shape here is). Main thread only.
#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace DS::Shadow {

// Paints the shadow of the rounded rectangle `shape` (corner radius
// `cornerRadius`, in the painter's coordinates): the shape moved by `offset`,
// blurred with a Gaussian of standard deviation `blurRadius`, in `color`.
// Paint it before the shape itself.
void paint(QPainter &painter, const QRectF &shape, qreal cornerRadius, const QColor &color, qreal blurRadius,
           QPointF offset = {});

} // namespace DS::Shadow
