#include "SpecimenPainter.h"

#include "specimen/GlyphMaskCache.h"

#include <QPainter>
#include <QRectF>
#include <QTransform>

#include <cmath>

namespace {

// Colour glyphs keep their own colours; the dimmed ones fade like the rest.
void paintColourGlyph(QPainter &painter, const SpecimenGlyph &glyph, const QTransform &at, const QColor &ink,
                      const QColor &dimmed)
{
    const QColor textInk = glyph.dimmed ? dimmed : ink;
    painter.setTransform(at);
    for (const SpecimenColourLayer &layer : glyph.layers) {
        QColor colour = layer.colour.isValid() ? layer.colour : textInk;
        if (layer.colour.isValid() && glyph.dimmed)
            colour.setAlphaF(colour.alphaF() * SpecimenPainter::DimmedAlpha);
        painter.fillPath(layer.path, colour);
    }
    if (glyph.layers.isEmpty() && !glyph.bitmap.isNull()) {
        painter.save();
        painter.setOpacity(painter.opacity() * (glyph.dimmed ? SpecimenPainter::DimmedAlpha : ink.alphaF()));
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(glyph.bitmapRect, glyph.bitmap);
        painter.restore();
    }
}

} // namespace

namespace SpecimenPainter {

void paint(QPainter &painter, const SpecimenLayout &layout, const QPointF &origin, const QColor &ink)
{
    for (const SpecimenLine &line : layout.lines())
        paintLine(painter, line, origin.x() + line.x, origin.y() + line.baseline, ink);
}

void paintLine(QPainter &painter, const SpecimenLine &line, qreal left, qreal baseline, const QColor &ink, Masks masks)
{
    if (line.glyphs.isEmpty())
        return;
    QColor dimmed = ink;
    dimmed.setAlphaF(DimmedAlpha);
    const QTransform base = painter.transform();
    // Glyphs wholly outside the clip are skipped before any mask or path is
    // made for them: a faded strip or a partial repaint draws a few glyphs of
    // a long line.
    const bool culls = painter.hasClipping();
    const QRectF clip = culls ? painter.clipBoundingRect() : QRectF();
    const auto outside = [&](const SpecimenGlyph &glyph) {
        if (!culls || glyph.isColour())
            return false;
        const QRectF bounds = glyph.path.boundingRect().translated(left + glyph.origin.x(), baseline + glyph.origin.y());
        return !bounds.adjusted(-1, -1, 1, 1).intersects(clip);
    };

    // Without rotation or shear, and with device pixels equal to the painter's
    // own coordinates, glyphs are blitted from rasterised masks placed at a
    // quarter pixel; big glyphs, and anything else, fill the outlines. A
    // widget's painter reaches the window's backing store shifted by the
    // widget's place in it: whole pixels, which leave every phase as it is.
    const QTransform device = painter.deviceTransform();
    const auto whole = [](qreal v) { return v == std::floor(v); };
    const bool blit = masks == Masks::cached && base.type() <= QTransform::TxScale && base.m11() > 0 && base.m22() > 0
        && device.type() <= QTransform::TxScale && device.m11() == base.m11() && device.m22() == base.m22()
        && whole(device.dx() - base.dx()) && whole(device.dy() - base.dy())
        && painter.compositionMode() == QPainter::CompositionMode_SourceOver;
    if (blit) {
        const QRgb inkRgb = ink.rgba();
        const QRgb dimmedRgb = dimmed.rgba();
        painter.setTransform(QTransform());
        for (const SpecimenGlyph &glyph : line.glyphs) {
            if (glyph.isColour()) {
                paintColourGlyph(painter, glyph,
                                 QTransform::fromTranslate(left + glyph.origin.x(), baseline + glyph.origin.y()) * base,
                                 ink, dimmed);
                painter.setTransform(QTransform());
                continue;
            }
            if (glyph.path.isEmpty() || outside(glyph))
                continue;
            const QRectF bounds = glyph.path.boundingRect();
            if (bounds.width() * base.m11() > GlyphMaskCache::MaxExtent
                || bounds.height() * base.m22() > GlyphMaskCache::MaxExtent) {
                // A big glyph recurs too rarely to repay a mask of its size.
                painter.setTransform(QTransform::fromTranslate(left + glyph.origin.x(), baseline + glyph.origin.y()) * base);
                painter.fillPath(glyph.path, glyph.dimmed ? dimmed : ink);
                painter.setTransform(QTransform());
                continue;
            }
            const QPointF at = base.map(QPointF(left + glyph.origin.x(), baseline + glyph.origin.y()));
            const qreal x = std::floor(at.x() * 4 + 0.5) / 4;
            const qreal y = std::floor(at.y() * 4 + 0.5) / 4;
            const int wholeX = int(std::floor(x));
            const int wholeY = int(std::floor(y));
            const GlyphMaskCache::Mask mask = GlyphMaskCache::shared().mask(
                glyph.outlineKey, glyph.id, glyph.path, base.m11(), base.m22(), int((x - wholeX) * 4),
                int((y - wholeY) * 4), glyph.dimmed ? dimmedRgb : inkRgb);
            if (!mask.image.isNull())
                painter.drawImage(QPoint(wholeX, wholeY) + mask.offset, mask.image);
        }
        painter.setTransform(base);
        return;
    }

    const QBrush inkBrush(ink);
    const QBrush dimmedBrush(dimmed);
    for (const SpecimenGlyph &glyph : line.glyphs) {
        const QTransform at = QTransform::fromTranslate(left + glyph.origin.x(), baseline + glyph.origin.y()) * base;
        if (glyph.isColour()) {
            paintColourGlyph(painter, glyph, at, ink, dimmed);
            continue;
        }
        if (glyph.path.isEmpty() || outside(glyph))
            continue;
        painter.setTransform(at);
        painter.fillPath(glyph.path, glyph.dimmed ? dimmedBrush : inkBrush);
    }
    painter.setTransform(base);
}

} // namespace SpecimenPainter
