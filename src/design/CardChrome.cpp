/*
 * Paints card backgrounds from cached tiles and strokes borders directly. paintBackground builds a
 * key from the theme, fill colour, scale and core size. It renders a tile holding both shadows and
 * the fill once per key, then hands it to DevicePixels::draw to cover the actual rect. paintBorder
 * is a separate call so it can lie over the card's content.
 */
#include "design/CardChrome.h"

#include "design/DevicePixels.h"
#include "design/Shadow.h"
#include "design/Shapes.h"

#include <QHash>
#include <QPainter>

#include <cmath>

namespace {

// Everything a tile's pixels depend on. The scale is stored as a rounded percentage (1.5 becomes
// 150), so it compares as an integer.
struct BackgroundKey
{
    bool dark;
    QRgb fill;
    int dpr100;
    QSize core;
    bool operator==(const BackgroundKey &) const = default;
};

size_t qHash(const BackgroundKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.dark, k.fill, k.dpr100, k.core.width(), k.core.height());
}

// Both shadows and the fill in one tile: a card costs one set of copies.
// The shadows are painted here at the tile's scale, through the same
// helpers a single shape uses.
DS::DevicePixels::Tile makeBackground(const BackgroundKey &key, qreal dpr, int margin, int extent)
{
    // The shadows spill into the margin on every side. In dark, where the margin is 0, the tile is
    // the core alone.
    QImage image(key.core + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const QRectF core(QPointF(margin, margin), QSizeF(key.core));
    const qreal radius = CardChrome::Radius * dpr;
    if (!key.dark) {
        DS::Shadow::paint(p, core, radius, DS::Colors::blackAt(0.07), 3.5 * dpr, QPointF(0, 1 * dpr));
        DS::Shadow::paint(p, core, radius, DS::Colors::blackAt(0.04), 1 * dpr, QPointF(0, 0.5 * dpr));
    }
    DS::Shapes::fill(p, core, radius, QColor::fromRgba(key.fill));
    p.end();
    return {image, margin, key.core, extent};
}

} // namespace

using DS::DevicePixels::Tile;
namespace DevicePixels = DS::DevicePixels;

void CardChrome::paintBackground(QPainter &painter, const QRectF &rect, const DS::Colors &colors)
{
    if (rect.isEmpty())
        return;
    const qreal dpr = DevicePixels::ratio(painter);
    // The larger shadow's reach: its blur and its offset.
    const int margin = colors.dark ? 0 : int(std::ceil((3 * 3.5 + 1) * dpr));
    const int extent = int(std::ceil(qMin(Radius, DS::Shapes::capsuleRadius(rect)) * dpr)) + margin;
    const BackgroundKey key{colors.dark, colors.textBackground.rgba(), qRound(dpr * 100),
                            DevicePixels::coreFor(rect, dpr, extent)};
    static QHash<BackgroundKey, Tile> cache;
    auto it = cache.constFind(key);
    if (it == cache.constEnd()) {
        // Past 64 tiles the whole cache is dropped and refilled on demand, which bounds memory
        // without any eviction order.
        if (cache.size() >= 64)
            cache.clear();
        it = cache.insert(key, makeBackground(key, dpr, margin, extent));
    }
    DevicePixels::draw(painter, rect, *it, true);
}

void CardChrome::paintBorder(QPainter &painter, const QRectF &rect, const DS::Colors &colors, bool selected)
{
    if (selected)
        DS::Shapes::strokeInside(painter, rect, Radius, colors.accent, 2);
    else
        DS::Shapes::strokeInside(painter, rect, Radius, colors.primaryAt(colors.dark ? 0.12 : 0.05), 1);
}

void CardChrome::paint(QPainter &painter, const QRectF &rect, const DS::Colors &colors, bool selected)
{
    paintBackground(painter, rect, colors);
    paintBorder(painter, rect, colors, selected);
}
