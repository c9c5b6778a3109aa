// Paints laid-out specimen text onto a QPainter: each glyph's outline filled
// with the ink colour, clusters the face does not cover in the ink at alpha 0.3;
// colour glyphs (COLR layers, sbix bitmaps) in their own colours.
// The image renderer uses it, and so does the live text view, so both look
// alike. Stateless; any thread (each caller brings its own painter).
#pragma once

#include "specimen/SpecimenLayout.h"

#include <QColor>
#include <QPointF>

class QPainter;

namespace SpecimenPainter {

// The alpha of dimmed (uncovered) clusters, whatever the ink's own alpha;
// colour glyphs keep their colours at this fraction of their alpha.
inline constexpr qreal DimmedAlpha = 0.3;

// Paints every line; `origin` is where the layout's (0, 0) goes.
void paint(QPainter &painter, const SpecimenLayout &layout, const QPointF &origin, const QColor &ink);

// How glyphs reach the device: blitted from the shared cache of rasterised
// masks (views, which paint the same glyphs again and again), or filled
// directly (images drawn once: a mask per glyph and phase would be made and
// used once).
enum class Masks { cached, none };

// Paints one line with its left end at `left` and its baseline at `baseline`
// (the line's own x and baseline are not used).
void paintLine(QPainter &painter, const SpecimenLine &line, qreal left, qreal baseline, const QColor &ink,
               Masks masks = Masks::cached);

} // namespace SpecimenPainter
