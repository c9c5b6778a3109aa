#include "design/DevicePixels.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTransform>
#include <QVarLengthArray>

#include <climits>
#include <cmath>

namespace DS::DevicePixels {
namespace {

// The uniform band of a large tile: long enough that few copies cover an
// edge, short enough to keep tiles small.
constexpr int Band = 128;

bool scalesOnly(const QPainter &painter)
{
    return painter.deviceTransform().type() <= QTransform::TxScale;
}

// Paints in device pixels until destroyed: the painter's transform becomes
// the one that leaves coordinates as they are.
class InDevicePixels
{
public:
    explicit InDevicePixels(QPainter &painter)
        : m_painter(painter)
    {
        m_painter.save();
        m_painter.setWorldTransform(m_painter.deviceTransform().inverted() * m_painter.worldTransform());
        // Whole pixels need no smoothing; antialiasing would send images down
        // the raster engine's slow textured path.
        m_painter.setRenderHint(QPainter::Antialiasing, false);
        m_painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    }
    ~InDevicePixels() { m_painter.restore(); }

private:
    QPainter &m_painter;
};

// One side's cuts: pieces of the tile (source start, length) and where they
// go. The middle pieces (the repeated band) are flagged.
struct Piece
{
    int source;
    int length;
    int target;
    bool middle;
};

QVarLengthArray<Piece, 16> cuts(int targetStart, int targetLength, int margin, int core, int extent)
{
    QVarLengthArray<Piece, 16> pieces;
    const int whole = core + 2 * margin;
    if (core < 2 * extent + 2) {
        // An exact tile: one piece, as large as the tile.
        pieces.append({0, whole, targetStart, false});
        return pieces;
    }
    const int end = margin + extent; // the ends, margin included
    const int band = core - 2 * extent;
    pieces.append({0, end, targetStart, false});
    for (int at = end; at < targetLength - end;) {
        const int length = qMin(band, targetLength - end - at);
        pieces.append({end, length, targetStart + at, true});
        at += length;
    }
    pieces.append({whole - end, end, targetStart + qMax(end, targetLength - end), false});
    return pieces;
}

} // namespace

qreal ratio(const QPainter &painter)
{
    const QTransform t = painter.deviceTransform();
    if (t.type() <= QTransform::TxScale && t.m11() > 0 && qFuzzyCompare(t.m11(), t.m22()))
        return t.m11();
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

QSize coreFor(const QRectF &shape, qreal dpr, int extent)
{
    const int flat = 2 * extent + 2;
    const auto side = [&](qreal length) {
        const int pixels = qMax(1, qRound(length * dpr));
        return pixels < flat ? pixels : flat + Band - 2;
    };
    return QSize(side(shape.width()), side(shape.height()));
}

void draw(QPainter &painter, const QRectF &shape, const Tile &tile, bool centre)
{
    if (tile.image.isNull())
        return;
    if (!scalesOnly(painter)) {
        // Rotated or sheared: the tile drawn whole over the shape, stretched.
        const qreal dpr = ratio(painter);
        const qreal m = tile.margin / dpr;
        painter.drawImage(shape.adjusted(-m, -m, m, m), tile.image);
        return;
    }
    const QRectF device = painter.deviceTransform().mapRect(shape);
    const int left = qRound(device.left()) - tile.margin, top = qRound(device.top()) - tile.margin;
    const int width = qMax(1, qRound(device.right()) - qRound(device.left())) + 2 * tile.margin;
    const int height = qMax(1, qRound(device.bottom()) - qRound(device.top())) + 2 * tile.margin;
    const auto xs = cuts(left, width, tile.margin, tile.core.width(), tile.extent);
    const auto ys = cuts(top, height, tile.margin, tile.core.height(), tile.extent);

    InDevicePixels devicePixels(painter);
    for (const Piece &y : ys) {
        for (const Piece &x : xs) {
            if (x.middle && y.middle)
                continue;
            painter.drawImage(QRect(x.target, y.target, x.length, y.length), tile.image,
                              QRect(x.source, y.source, x.length, y.length));
        }
    }
    if (centre) {
        // The middle pieces of both sides cover one rectangle of one colour.
        int x0 = INT_MAX, x1 = INT_MIN, y0 = INT_MAX, y1 = INT_MIN, sx = 0, sy = 0;
        for (const Piece &x : xs) {
            if (x.middle) {
                x0 = qMin(x0, x.target), x1 = qMax(x1, x.target + x.length), sx = x.source;
            }
        }
        for (const Piece &y : ys) {
            if (y.middle) {
                y0 = qMin(y0, y.target), y1 = qMax(y1, y.target + y.length), sy = y.source;
            }
        }
        if (x0 < x1 && y0 < y1)
            painter.fillRect(QRect(x0, y0, x1 - x0, y1 - y0), tile.image.pixelColor(sx, sy));
    }
}

void blit(QPainter &painter, const QPointF &topLeft, const QImage &image)
{
    if (image.isNull())
        return;
    if (!scalesOnly(painter) || !qFuzzyCompare(ratio(painter), image.devicePixelRatio())) {
        painter.drawImage(topLeft, image);
        return;
    }
    const QPointF device = painter.deviceTransform().map(topLeft);
    InDevicePixels devicePixels(painter);
    // Source and target of one size: a plain copy, whatever the image's ratio.
    painter.drawImage(QRect(QPoint(qRound(device.x()), qRound(device.y())), image.size()), image, image.rect());
}

} // namespace DS::DevicePixels
