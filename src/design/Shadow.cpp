#include "design/Shadow.h"

#include "design/DevicePixels.h"
#include "design/Shapes.h"

#include <QHash>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <vector>

namespace DS::Shadow {
namespace {

struct TileKey
{
    int corner8;   // corner radius in device pixels, in eighths
    int sigma100;  // blur in device pixels, in hundredths
    QRgb color;
    QSize core;

    bool operator==(const TileKey &) const = default;
};

size_t qHash(const TileKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.corner8, k.sigma100, k.color, k.core.width(), k.core.height());
}

// Separable Gaussian over an 8-bit alpha image, in place.
void blurAlpha(QImage &alpha, double sigma)
{
    const int radius = int(std::ceil(3 * sigma));
    if (radius < 1)
        return;
    std::vector<float> kernel(2 * radius + 1);
    float sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[i + radius] = float(std::exp(-(i * i) / (2 * sigma * sigma)));
    for (float &k : kernel)
        k /= sum;

    const int w = alpha.width(), h = alpha.height();
    std::vector<float> buffer(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const uchar *row = alpha.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            float v = 0;
            for (int i = -radius; i <= radius; ++i) {
                const int xx = x + i;
                if (xx >= 0 && xx < w)
                    v += row[xx] * kernel[i + radius];
            }
            buffer[size_t(y) * w + x] = v;
        }
    }
    for (int y = 0; y < h; ++y) {
        uchar *row = alpha.scanLine(y);
        for (int x = 0; x < w; ++x) {
            float v = 0;
            for (int i = -radius; i <= radius; ++i) {
                const int yy = y + i;
                if (yy >= 0 && yy < h)
                    v += buffer[size_t(yy) * w + x] * kernel[i + radius];
            }
            row[x] = uchar(qBound(0, int(std::lround(v)), 255));
        }
    }
}

DevicePixels::Tile makeTile(const TileKey &key, qreal corner, double sigma, int margin, int extent,
                            const QColor &color)
{
    const QSize size = key.core + QSize(2 * margin, 2 * margin);
    QImage alpha(size, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter p(&alpha);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        const QRectF core(QPointF(margin, margin), QSizeF(key.core));
        const qreal r = qMin(corner, Shapes::capsuleRadius(core));
        p.drawRoundedRect(core, r, r);
    }
    blurAlpha(alpha, sigma);

    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, alpha);
    return {image, margin, key.core, extent};
}

} // namespace

void paint(QPainter &painter, const QRectF &shape, qreal cornerRadius, const QColor &color, qreal blurRadius,
           QPointF offset)
{
    if (shape.isEmpty() || color.alpha() == 0)
        return;
    const QRectF moved = shape.translated(offset);
    if (blurRadius <= 0) {
        Shapes::fill(painter, moved, cornerRadius, color);
        return;
    }
    const qreal dpr = DevicePixels::ratio(painter);
    const double sigma = blurRadius * dpr;
    const int margin = int(std::ceil(3 * sigma));
    const qreal corner = qMax<qreal>(0, qMin(cornerRadius, Shapes::capsuleRadius(shape))) * dpr;
    // Inside the shape the blur reaches as far as outside it: beyond the
    // corner and that reach the picture is uniform along the edge.
    const int extent = int(std::ceil(corner)) + margin;
    const TileKey key{qRound(corner * 8), qRound(sigma * 100), color.rgba(), DevicePixels::coreFor(shape, dpr, extent)};

    static QHash<TileKey, DevicePixels::Tile> cache;
    auto it = cache.constFind(key);
    if (it == cache.constEnd()) {
        // Shapes come in a handful of sizes; a runaway set of keys only costs a rebuild.
        if (cache.size() >= 256)
            cache.clear();
        it = cache.insert(key, makeTile(key, corner, sigma, margin, extent, color));
    }
    // The shape is painted opaque over its shadow, so the middle is left out.
    DevicePixels::draw(painter, moved, *it, false);
}

} // namespace DS::Shadow
