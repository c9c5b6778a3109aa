// Painting cached pictures of rounded shapes on whole device pixels, fast.
// QPainter's raster engine draws translucent antialiased shapes, and
// stretched images, slowly (a hundred times slower under a pixel ratio of
// 2 than a plain copy), so the design system paints each shape from a
// cached tile, cut in nine and copied unscaled in device pixels.
//
// A tile pictures a rounded shape at a pixel ratio: a core (the shape) and a
// margin of overflow around it (a shadow's blur). Along each side the core
// is either the shape's exact size, or, for larger shapes, its two ends
// with a uniform band between them that is repeated to any length. A tile's
// middle is one colour, so the middle of a shape is a plain fill.
// Main thread only.
#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>

class QPainter;

namespace DS::DevicePixels {

// Device pixels per painter unit: the painter's own scale when it scales
// evenly (a pixel ratio, a zoom), else the device's pixel ratio.
qreal ratio(const QPainter &painter);

struct Tile
{
    QImage image;
    int margin = 0; // device pixels of overflow on every side
    QSize core;     // device pixels of the shape in the tile
    int extent = 0; // how far in from the core's edge the picture is not uniform
};

// The core size a tile for `shape` needs at ratio `dpr`, where `extent` is
// how far in from each edge the picture is not uniform (the corner, plus
// the blur's reach for a shadow): the exact size for small shapes, a fixed
// one for larger ones.
QSize coreFor(const QRectF &shape, qreal dpr, int extent);

// Paints `tile` so that its core covers `shape` (painter coordinates), its
// margin outside. `centre`: whether the middle is filled (with the tile's
// middle colour) or left out (a hollow tile, or one whose middle the shape
// hides).
void draw(QPainter &painter, const QRectF &shape, const Tile &tile, bool centre);

// Paints `image` with its top left corner at `topLeft`, pixel for pixel
// where its pixel ratio is the painter's.
void blit(QPainter &painter, const QPointF &topLeft, const QImage &image);

} // namespace DS::DevicePixels
