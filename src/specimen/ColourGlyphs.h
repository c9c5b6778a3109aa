// The colour forms of a face's glyphs, read from its own tables: COLR (v0
// layers) with the CPAL palette, and bitmaps from sbix or CBDT/CBLC. Specimen text draws a glyph
// that has them in colour instead of (or, for bitmaps, where there is no)
// outline. Tables are untrusted input: every offset is checked and a damaged
// table reads as having no colour glyphs.
//
// ColourGlyphs::of(font) answers a shared, immutable reader per face (cached
// process-wide, a handful at a time, by Font::faceKey(); not one read from a
// file lost meanwhile, and those of a file go when it is to be read anew);
// readers are safe on any thread.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QRectF>

#include <memory>

class Font;

class ColourGlyphs
{
public:
    struct Layer {
        quint32 glyph = 0;
        QColor colour;          // invalid: the text's own ink (palette index 0xFFFF)
    };

    struct Bitmap {
        QImage image;
        // Where the image goes in points, relative to the glyph origin, y down.
        QRectF rect;
    };

    // The reader of `font`'s face; null when the face has neither table.
    static std::shared_ptr<const ColourGlyphs> of(const Font &font);

    // Reads the raw tables; `glyphCount` bounds sbix's offset array.
    ColourGlyphs(const QByteArray &colr, const QByteArray &cpal, const QByteArray &sbix, int glyphCount,
                 const QByteArray &cblc = {}, const QByteArray &cbdt = {});

    bool isEmpty() const { return m_baseCount == 0 && m_strikes.isEmpty() && m_bitmapStrikes.isEmpty(); }
    // The COLR layers of `glyph`, bottom first; empty when it has none.
    QList<Layer> layers(quint32 glyph) const;
    // The bitmap of `glyph` for a face at `size` points, from the smallest
    // strike at least as large (else the largest); sbix first, then CBDT.
    // Null when none.
    Bitmap bitmap(quint32 glyph, qreal size) const;

private:
    Bitmap decodeSbix(int strike, quint32 glyph) const;
    Bitmap decodeCbdt(int strike, quint32 glyph) const;

    QByteArray m_colr;
    QList<QColor> m_palette;
    int m_baseCount = 0;
    quint32 m_baseOffset = 0;
    quint32 m_layerOffset = 0;
    int m_layerCount = 0;

    QByteArray m_sbix;
    int m_glyphCount = 0;
    struct Strike {
        int ppem;
        quint32 offset;
    };
    QList<Strike> m_strikes; // by ppem ascending

    QByteArray m_cblc;
    QByteArray m_cbdt;
    struct BitmapStrike {
        int ppem;
        quint32 record; // its BitmapSize record in CBLC
    };
    QList<BitmapStrike> m_bitmapStrikes; // by ppem ascending

    mutable QMutex m_mutex;
    mutable QHash<quint64, Bitmap> m_bitmaps; // (strike << 32 | glyph) -> decoded
};
