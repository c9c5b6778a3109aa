// RowHighlight: the rounded tint behind a hovered or selected row, painted
// before the row's content: accent at 0.15 when selected (hovered or not),
// else primary at 0.06 when hovered, else nothing. Main thread only.
#pragma once

#include "design/Colors.h"

#include <QRectF>

class QPainter;

struct RowHighlight
{
    static void paint(QPainter &painter, const QRectF &rect, const DS::Colors &colors, bool hovering, bool selected,
                      qreal radius);
};
