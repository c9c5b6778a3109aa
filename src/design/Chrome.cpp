/*
 * Paints capsule chrome through DS::Shapes with tints of the palette's colours; layering around
 * the control's content is left to the caller.
 */
#include "design/Chrome.h"

#include "design/Shapes.h"

void GlassCapsule::paint(QPainter &painter, const QRectF &rect, const DS::Colors &colors)
{
    DS::Shapes::fillCapsule(painter, rect, DS::Colors::withOpacity(colors.windowBackground, 0.85));
    DS::Shapes::strokeCapsuleInside(painter, rect, colors.primaryAt(0.08), 1);
}

void SearchFieldChrome::paintBehind(QPainter &painter, const QRectF &rect, const DS::Colors &colors)
{
    // Only the fill here; the edge comes from paintOver, so it lies above the content.
    DS::Shapes::fillCapsule(painter, rect, colors.primaryAt(0.06));
}

void SearchFieldChrome::paintOver(QPainter &painter, const QRectF &rect, const DS::Colors &colors)
{
    DS::Shapes::strokeCapsuleInside(painter, rect, colors.primaryAt(0.12), 1);
}
