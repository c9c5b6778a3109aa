// Fading specimen text out at its trailing edge (a line cut by its frame) and
// at its bottom (wrapped text taller than the height its grid shares).
//
// The faded strips are drawn into small transparent layers and the gradient is
// applied there with DestinationIn, so the fade reaches only the text: a
// widget's own mask is one bit deep, and DestinationIn on the widget itself
// would punch through the card behind it. The rest of the area is drawn
// directly. Stateless; main thread (any thread with its own painter).
#pragma once

#include <QRect>

#include <functional>

class QPainter;

namespace SpecimenFade {

// The last 32 points of a line fade out (the whole width of a narrower area).
inline constexpr qreal TrailingLength = 32;
// The lower 18 % of a bottom-faded area fades out.
inline constexpr qreal BottomStart = 0.82;

struct Edges
{
    bool trailing = false;
    bool bottom = false;
    // The trailing edge is the right one left to right, the left one right to left.
    Qt::LayoutDirection direction = Qt::LeftToRight;

    bool any() const { return trailing || bottom; }
};

// Paints `draw` (which paints in the painter's coordinates) clipped to
// `area`, with the chosen edges of `area` fading out. Only the part of `area`
// inside `exposed` (a paint event's rectangle; empty: all of it) is drawn, and
// the faded strips' layers are no larger than that part: a view many screens
// tall costs what is repainted of it, not its whole height.
void paint(QPainter &painter, const QRect &area, const Edges &edges, const std::function<void(QPainter &)> &draw,
           const QRect &exposed = {});

} // namespace SpecimenFade
