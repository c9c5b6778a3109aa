// The chrome of floating controls and of the toolbar's search field,
// painted behind (and over) a control's own content:
//
//   GlassCapsule: the backdrop of floating controls (the size slider): a
//   capsule of the window background at 0.85 opacity (the translucent
//   stand-in for a blurred material) with a hairline inside its edge, the
//   primary colour at 0.08.
//
//   SearchFieldChrome: a capsule filled with the primary colour at 0.06 and
//   stroked inside its edge at 0.12; the field's content sits 3 px in from
//   the top and bottom (VerticalPadding). paintBehind() before the content,
//   paintOver() after it.
//
// Main thread only.
#pragma once

#include "design/Colors.h"

#include <QRectF>

class QPainter;

struct GlassCapsule
{
    static void paint(QPainter &painter, const QRectF &rect, const DS::Colors &colors);
};

struct SearchFieldChrome
{
    static constexpr int VerticalPadding = 3;

    static void paintBehind(QPainter &painter, const QRectF &rect, const DS::Colors &colors);
    static void paintOver(QPainter &painter, const QRectF &rect, const DS::Colors &colors);
};
