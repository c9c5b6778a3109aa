/*
 * Paints the row tint. Selection is tested first, so a selected row under the pointer keeps the
 * accent tint.
 */
#include "design/RowHighlight.h"

#include "design/Shapes.h"

void RowHighlight::paint(QPainter &painter, const QRectF &rect, const DS::Colors &colors, bool hovering, bool selected,
                         qreal radius)
{
    if (selected)
        DS::Shapes::fill(painter, rect, radius, colors.accentAt(0.15));
    else if (hovering)
        DS::Shapes::fill(painter, rect, radius, colors.primaryAt(0.06));
}
