// CardChrome: the background, shadow and border of a family card, painted
// (no widget) so a card and the detail header that reuses it look the same
// and painting stays cheap while scrolling.
//
//   CardChrome::paintBackground(p, rect, colors);   // shadows, then fill
//   ... the card's content ...
//   CardChrome::paintBorder(p, rect, colors, selected);
//
// The text background in a rounded rectangle of radius 18; in light, two
// soft shadows (black 0.07 blurred 3.5 down 1, black 0.04 blurred 1 down
// 0.5), none in dark; a border inside the edge: accent 2 px when selected,
// else primary 1 px at 0.05 (0.12 in dark). Shadows come from a cache:
// leave room of about 12 px around the card for them. Main thread only.
#pragma once

#include "design/Colors.h"

#include <QRectF>

class QPainter;

struct CardChrome
{
    static constexpr qreal Radius = 18;

    static void paintBackground(QPainter &painter, const QRectF &rect, const DS::Colors &colors);
    static void paintBorder(QPainter &painter, const QRectF &rect, const DS::Colors &colors, bool selected);
    // Both, for a card without content of its own.
    static void paint(QPainter &painter, const QRectF &rect, const DS::Colors &colors, bool selected);
};
