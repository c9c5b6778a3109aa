// The shapes of the interface. Rounded rectangles and capsules are plain
// rounded rectangles (Qt has no continuous corners); a capsule's radius is
// half its shorter side. A shape "stroked inside its edge" keeps the whole
// line within the shape: the path is inset by half the line width.
//
// Free functions over a QPainter, drawn from cached tiles of the corners
// (the shape's edges land on whole device pixels). Main thread only.
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace DS::Shapes {

qreal capsuleRadius(const QRectF &rect);
QPainterPath roundedRect(const QRectF &rect, qreal radius);

void fill(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color);
void fillCapsule(QPainter &painter, const QRectF &rect, const QColor &color);
void strokeInside(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color, qreal lineWidth);
void strokeCapsuleInside(QPainter &painter, const QRectF &rect, const QColor &color, qreal lineWidth);

} // namespace DS::Shapes
