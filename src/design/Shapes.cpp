/*
 * Fills rounded rectangles, or strokes them inside their edge, by rendering one tile per key of
 * corner radius, line width, colour and core size, and handing it to DevicePixels::draw to stretch
 * over the shape. Tiles are kept in a function-static hash that is emptied whenever it reaches 512
 * entries. Every public entry clamps the radius to half the shorter side; the capsule variants
 * pass exactly that radius.
 */
#include "design/Shapes.h"

#include "design/DevicePixels.h"

#include <QHash>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace DS::Shapes {
namespace {

// Radius and line are kept in eighths of a device pixel, so nearly equal values share a tile.
struct TileKey
{
    int radius8;  // corner radius in device pixels, in eighths
    int line8;    // stroke width in device pixels, in eighths; 0 for a fill
    QRgb color;
    QSize core;

    bool operator==(const TileKey &) const = default;
};

size_t qHash(const TileKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.radius8, k.line8, k.color, k.core.width(), k.core.height());
}

// For a stroke the path is inset by half the line and its radius shrinks by the same amount, so
// the outer edge still follows the shape's corner. For example, radius 8 with a 2 px line draws
// the path at radius 7, inset 1.
DevicePixels::Tile makeTile(QSize core, qreal radius, qreal line, int extent, const QColor &color)
{
    QImage tile(core, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF r(QPointF(0, 0), QSizeF(core));
    if (line > 0) {
        const qreal half = line / 2;
        r.adjust(half, half, -half, -half);
        p.setPen(QPen(color, line));
        p.setBrush(Qt::NoBrush);
        radius -= half;
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
    }
    // Clamped at 0, because subtracting half the line can drive a small radius negative.
    const qreal rr = qBound<qreal>(0, radius, capsuleRadius(r));
    p.drawRoundedRect(r, rr, rr);
    p.end();
    return {tile, 0, core, extent};
}

// Fills (line 0) or strokes inside its edge a rounded rectangle, from a
// cached tile of its corners: far faster than the raster engine's own
// antialiased path for translucent colours under a pixel ratio.
void paintRounded(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color, qreal line)
{
    // An empty rect or a fully transparent colour draws nothing and builds no tile.
    if (rect.width() <= 0 || rect.height() <= 0 || color.alpha() == 0)
        return;
    const qreal dpr = DevicePixels::ratio(painter);
    const qreal r = qBound<qreal>(0, radius, capsuleRadius(rect)) * dpr;
    // The tile must reach past both the corner curve and the line. For example, radius 7 at ratio
    // 2 with no line gives an extent of 14 device pixels.
    const int extent = int(std::ceil(qMax(r, line * dpr)));
    const TileKey key{qRound(r * 8), qRound(line * dpr * 8), color.rgba(), DevicePixels::coreFor(rect, dpr, extent)};

    static QHash<TileKey, DevicePixels::Tile> cache;
    auto it = cache.constFind(key);
    if (it == cache.constEnd()) {
        if (cache.size() >= 512)
            cache.clear();
        it = cache.insert(key, makeTile(key.core, r, line * dpr, extent, color));
    }
    // Only fills ask for the middle to be drawn; a stroke leaves it empty.
    DevicePixels::draw(painter, rect, *it, line <= 0);
}

} // namespace

qreal capsuleRadius(const QRectF &rect)
{
    return qMin(rect.width(), rect.height()) / 2;
}

QPainterPath roundedRect(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    const qreal r = qBound<qreal>(0, radius, capsuleRadius(rect));
    path.addRoundedRect(rect, r, r);
    return path;
}

void fill(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color)
{
    paintRounded(painter, rect, radius, color, 0);
}

void fillCapsule(QPainter &painter, const QRectF &rect, const QColor &color)
{
    fill(painter, rect, capsuleRadius(rect), color);
}

void strokeInside(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color, qreal lineWidth)
{
    // A non-positive line, or one wider than the rect, draws nothing.
    if (lineWidth <= 0 || rect.width() < lineWidth || rect.height() < lineWidth)
        return;
    paintRounded(painter, rect, radius, color, lineWidth);
}

void strokeCapsuleInside(QPainter &painter, const QRectF &rect, const QColor &color, qreal lineWidth)
{
    strokeInside(painter, rect, capsuleRadius(rect), color, lineWidth);
}

} // namespace DS::Shapes
