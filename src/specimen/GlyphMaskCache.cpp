/*
 * Renders a glyph outline into an antialiased image in one ink colour and keeps it per outline
 * key, and within that per glyph, scale, quarter-pixel phase and ink. mask() looks up under the
 * mutex first, draws a miss outside it, and then stores the result. It empties the whole cache
 * first when the new image would pass the byte budget. m_byFile lists the outline keys under the
 * file path taken from each key, so forgetFile, which shared() registers with the font loader, can
 * drop every font of one file.
 */
#include "GlyphMaskCache.h"

#include "platform/text/Font.h"
#include "platform/text/FontLoader.h"

#include <QMutexLocker>
#include <QPainter>

#include <cmath>

GlyphMaskCache &GlyphMaskCache::shared()
{
    // Never destroyed: the loader may tell it of a file as the process ends.
    static GlyphMaskCache *cache = [] {
        auto *made = new GlyphMaskCache;
        FontLoader::instance().addForgetListener([made](const QString &path) { made->forgetFile(path); });
        return made;
    }();
    return *cache;
}

GlyphMaskCache::Mask GlyphMaskCache::mask(const QString &outlineKey, quint32 glyph, const QPainterPath &path,
                                          qreal scaleX, qreal scaleY, int phaseX, int phaseY, QRgb ink)
{
    // For phases from 0 to 3, phaseX * 4 + phaseY gives each pair its own value: (2, 1) becomes 9.
    const Key key{glyph, scaleX, scaleY, phaseX * 4 + phaseY, ink};
    if (!outlineKey.isEmpty()) {
        QMutexLocker lock(&m_mutex);
        const auto masks = m_fonts.constFind(outlineKey);
        if (masks != m_fonts.constEnd()) {
            const auto it = masks->masks.constFind(key);
            if (it != masks->masks.constEnd())
                return it.value();
        }
    }

    Mask mask;
    // The phase shifts the glyph by quarter pixels after scaling: a phase of 2 moves it half a
    // pixel.
    const QTransform transform = QTransform::fromScale(scaleX, scaleY) * QTransform::fromTranslate(phaseX / 4.0, phaseY / 4.0);
    const QPainterPath placed = transform.map(path);
    const QRectF bounds = placed.boundingRect();
    // Empty outlines, and ones wider or taller than MaxExtent, give a mask with a null image. That
    // mask is still kept, so they are not drawn again.
    if (!bounds.isEmpty() && bounds.width() <= MaxExtent + 1 && bounds.height() <= MaxExtent + 1) {
        // Bounds from (2.3, -25.6) to (22.3, 4.4) give left 1, top -27, right 24 and bottom 6.
        // That is a 23 x 33 image with a pixel of margin for antialiasing, placed at offset (1,
        // -27).
        const int left = int(std::floor(bounds.left())) - 1;
        const int top = int(std::floor(bounds.top())) - 1;
        const int right = int(std::ceil(bounds.right())) + 1;
        const int bottom = int(std::ceil(bounds.bottom())) + 1;
        QImage image(right - left, bottom - top, QImage::Format_ARGB32_Premultiplied);
        if (!image.isNull()) {
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(-left, -top);
            painter.fillPath(placed, QColor::fromRgba(ink));
            painter.end();
            mask.image = image;
            mask.offset = QPoint(left, top);
        }
    }

    if (outlineKey.isEmpty())
        return mask;
    // Declared before the locker, so it is destroyed after the mutex is released and the dropped
    // images are freed outside the lock.
    QHash<QString, Masks> dropped; // let go once the lock is
    QMutexLocker lock(&m_mutex);
    // A null image counts 0 bytes, so only a drawn mask can empty the cache here.
    if (m_bytes + mask.image.sizeInBytes() > ByteBudget) {
        dropped.swap(m_fonts);
        m_byFile.clear();
        m_count = 0;
        m_bytes = 0;
    }
    auto masks = m_fonts.find(outlineKey);
    if (masks == m_fonts.end()) {
        masks = m_fonts.insert(outlineKey, Masks());
        m_byFile[Font::pathOfKey(outlineKey).toString()].append(outlineKey);
    }
    // Another thread may have stored the same mask while this one drew it. The first one stays,
    // and the counts are not raised twice.
    if (!masks->masks.contains(key)) {
        masks->masks.insert(key, mask);
        masks->bytes += mask.image.sizeInBytes();
        m_bytes += mask.image.sizeInBytes();
        ++m_count;
    }
    lock.unlock();
    return mask;
}

void GlyphMaskCache::forgetFile(const QString &path)
{
    QList<Masks> dropped; // let go once the lock is
    QMutexLocker lock(&m_mutex);
    const auto keys = m_byFile.constFind(path);
    if (keys == m_byFile.constEnd())
        return;
    for (const QString &key : *keys) {
        const auto masks = m_fonts.find(key);
        // The counts fall by what each dropped font held, keeping m_count and m_bytes equal to the
        // totals of the fonts that remain.
        m_count -= int(masks->masks.size());
        m_bytes -= masks->bytes;
        dropped.append(std::move(*masks));
        m_fonts.erase(masks);
    }
    m_byFile.erase(keys);
    lock.unlock();
}

int GlyphMaskCache::size()
{
    QMutexLocker lock(&m_mutex);
    return m_count;
}
