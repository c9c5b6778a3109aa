// Rasterised glyphs: a glyph outline filled once at a device scale, a quarter
// pixel phase and an ink colour, then blitted wherever it recurs. Drawing a
// cached mask costs a fraction of filling the outline again, which is what
// makes a specimen line cheap to render. One shared instance, bounded by a
// byte budget (emptied whole when it is reached); thread-safe (one mutex;
// masks are drawn outside it).
//
// Masks are named by their outline's key, which begins with its font's
// Font::faceKey(); those of a file go when the font loader learns that it
// is to be read anew, so that the older versions of a file saved over and
// over leave nothing behind.
#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPainterPath>
#include <QPoint>
#include <QRgb>
#include <QString>
#include <QStringList>

class GlyphMaskCache
{
public:
    struct Mask {
        QImage image;   // premultiplied ARGB in the ink colour; null for an empty outline
        QPoint offset;  // from the glyph's whole-pixel origin to the image's top left
    };

    static GlyphMaskCache &shared();

    // The mask of `path` (the outline named by outlineKey + glyph) scaled by
    // (scaleX, scaleY) with its origin at (phaseX, phaseY) quarter pixels.
    // Without a key, drawn and not kept.
    Mask mask(const QString &outlineKey, quint32 glyph, const QPainterPath &path, qreal scaleX, qreal scaleY,
              int phaseX, int phaseY, QRgb ink);
    // Drops the masks of the outlines of the file at `path`.
    void forgetFile(const QString &path);
    // The masks kept now (tests).
    int size();

    static constexpr qint64 ByteBudget = qint64(64) << 20;
    // The widest and tallest glyph, in device pixels, worth a mask; callers
    // fill bigger ones from their outlines (mask() gives none for them).
    static constexpr int MaxExtent = 512;

private:
    GlyphMaskCache() = default;

    // A mask of one font's outlines.
    struct Key {
        quint32 glyph;
        qreal scaleX;
        qreal scaleY;
        int phase;
        QRgb ink;
        bool operator==(const Key &) const = default;
    };
    friend size_t qHash(const Key &key, size_t seed)
    {
        return qHashMulti(seed, key.glyph, key.scaleX, key.scaleY, key.phase, key.ink);
    }
    struct Masks {
        QHash<Key, Mask> masks;
        qint64 bytes = 0;
    };

    QMutex m_mutex;
    QHash<QString, Masks> m_fonts;        // by outline key
    QHash<QString, QStringList> m_byFile; // the outline keys of each file
    int m_count = 0;
    qint64 m_bytes = 0;
};
