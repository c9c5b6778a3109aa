// One face of a font file at a size (points; 1 point = 1 pixel at scale 1),
// with variation values and feature settings applied to both the outlines
// (FreeType) and the shaper (HarfBuzz).
//
// A Font is a cheap handle: copies share one opened face, and so do the
// sizes made from it with withSize(). Open it on any thread; every member may
// be called from many threads at once (calls on one face, at any of its
// sizes, are serialised by its own mutex; different faces run in parallel).
// open() never returns a null object: check isValid() / error().
//
// Measuring is deterministic: outlines are loaded unhinted and without bitmaps
// (FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) at one pixel per font unit, then
// scaled to points in floating point. Glyphs without outline (colour bitmaps,
// spaces) have empty bounds and paths and draw nothing.
#pragma once

#include "platform/text/CharacterSet.h"
#include "platform/text/FaceMetrics.h"
#include "platform/text/FeatureTable.h"
#include "platform/text/FontDescriptor.h"
#include "platform/text/FontNameId.h"
#include "platform/text/FontSettings.h"
#include "platform/text/FontTraits.h"
#include "platform/text/FontVariationAxis.h"
#include "platform/text/GlyphBounds.h"
#include "platform/text/ShapedText.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QString>
#include <QStringView>
#include <QTransform>

#include <memory>

class FontPrivate;
struct FaceSource;

class Font
{
public:
    // An invalid font; error() is "no font".
    Font();

    // The descriptor's face at `size` points. The variations start from the
    // descriptor's named-instance coordinates; `variations` override them axis
    // by axis (values are clamped to each axis's range).
    static Font open(const FontDescriptor &descriptor, double size,
                     const VariationSettings &variations = {}, const FeatureSettings &features = {});
    // The same face at another size: it shares the opened face (nothing is
    // opened or read), and keeps outlines of its own.
    Font withSize(double size) const;
    // The same face with other settings (reopens the face; the original is untouched).
    Font withSettings(const VariationSettings &variations, const FeatureSettings &features) const;

    bool isValid() const;
    // Why the font could not be opened (empty for a valid font).
    QString error() const;

    const FontDescriptor &descriptor() const;
    double size() const;
    // The coordinates in effect for every axis (empty for a static face).
    VariationSettings variations() const;
    const FeatureSettings &features() const;
    // The face as read: its file (path, and version as opened) and its place
    // there. Fonts of one faceKey() draw the same glyphs at the same size
    // and variations; faces of different files, or of one file before and
    // after it changed, never share one, whatever their names hold.
    QString faceKey() const;
    // Identity for caches: faceKey(), size, variations and features.
    QString cacheKey() const;
    // The path a faceKey(), or a key that begins with one, names.
    static QStringView pathOfKey(QStringView key);
    // Whether the file this font reads in place has been lost since it was
    // opened (it is no longer the file opened, or a read of it failed for a
    // cause that may pass): whatever the font gave may have been read short
    // or not at all. Shared caches keyed by faceKey() ask it after taking
    // something from the font, and do not keep what they took if so: the
    // file read anew may well have the same key.
    bool hasLostItsFile() const;
    // Whether both are copies of one opened font, not only alike: a font
    // opened again from a file read again has the same cacheKey().
    bool isSameOpenedFont(const Font &other) const { return d == other.d; }
    // The variation coordinates in effect and the feature settings, each
    // entry led by "|"; empty for a static face without feature settings.
    QString settingsKey() const;

    // ---- Names and tables ------------------------------------------------
    QString postScriptName() const { return descriptor().postScriptName; }
    QString familyName() const { return descriptor().familyName; }
    QString styleName() const { return descriptor().styleName; }
    // A name-table entry, preferring Windows Unicode English, then any
    // Windows Unicode, then Mac Roman English; empty when none. Name IDs
    // 1/2/4/6/16/17 of a named instance answer for the instance.
    QString name(FontNameId id) const;
    FontTraits traits() const;
    // The raw bytes of a table ('OS/2' = FontTag::make('O','S','/','2')); empty when absent.
    QByteArray table(quint32 tag) const;
    bool hasTable(quint32 tag) const;
    // Every table tag of the face, in the font's directory order (empty for
    // WOFF2/dfont only when the directory cannot be read).
    QList<quint32> tableTags() const;

    // ---- Characters and glyphs -------------------------------------------
    // The Unicode scalars the cmap maps; collected once for every opening
    // of the face from one unchanged file (CharacterSetCache).
    CharacterSet characterSet() const;
    // One glyph per UTF-16 code unit, 0 when missing. For a surrogate pair the
    // glyph sits at the high surrogate and the low one gets 0; a lone surrogate gets 0.
    QList<quint32> glyphsForCharacters(QStringView utf16) const;
    quint32 glyphForCharacter(char32_t codePoint) const;
    int glyphCount() const;
    // Horizontal advance in points (0 for an unknown glyph).
    double advance(quint32 glyph) const;
    QList<double> advances(const QList<quint32> &glyphs) const;
    // Tight outline box in points, y up; empty for no outline.
    GlyphBounds bounds(quint32 glyph) const;
    // The outline in points in Qt's orientation (y down), origin on the
    // baseline at the glyph's origin. Cached per glyph; copies share data.
    QPainterPath glyphPath(quint32 glyph) const;
    // Draws the glyph anti-aliased (FreeType's outline rasteriser) as white ink
    // over an 8-bit grey canvas. `pointsToPixels` maps glyph space (points, y
    // up, origin at the glyph origin) to canvas pixels (x right, y down, row 0 at
    // the top). `canvas` must be Format_Grayscale8 (or Format_Alpha8). Returns
    // false when nothing could be drawn (no outline, bad canvas).
    // Fitting a glyph to a w x h canvas, centred at 80 % of the tighter side:
    //   const GlyphBounds b = font.bounds(glyph);
    //   const double s = 0.8 * std::min(h / b.height(), w / b.width());
    //   QTransform t; t.translate(w * 0.5, h * 0.5); t.scale(s, -s); t.translate(-b.midX(), -b.midY());
    bool drawGlyph(quint32 glyph, const QTransform &pointsToPixels, QImage &canvas) const;
    // The same into a plain buffer of `height` rows of `bytesPerLine` bytes.
    bool drawGlyph(quint32 glyph, const QTransform &pointsToPixels,
                   uchar *pixels, int width, int height, int bytesPerLine) const;

    // ---- Design space, metrics, features ---------------------------------
    // In fvar order; empty for a static face.
    QList<FontVariationAxis> variationAxes() const;
    FaceMetrics metrics() const;
    // The feature table (see FeatureTable.h); cached.
    QList<FeatureType> featureTable() const;
    // The OpenType features this font's feature settings turn into.
    QList<OpenTypeFeature> openTypeFeatures() const;

    // ---- Shaping ----------------------------------------------------------
    // Shapes text[start, start + length) as one run with HarfBuzz, using the
    // rest of `text` as context; length -1 = to the end. Positions in points.
    ShapedRun shape(const QString &text, qsizetype start = 0, qsizetype length = -1,
                    const ShapeOptions &options = {}) const;
    // The glyph ids of the whole text shaped with guessed properties.
    QList<quint32> shapeGlyphIds(const QString &text) const;

private:
    friend class FontFile;
    // open() from what FontFile holds already: the file's bytes, or the
    // file opened (neither: by path).
    static Font openFrom(const FontDescriptor &descriptor, const FaceSource &source, double size,
                         const VariationSettings &variations = {}, const FeatureSettings &features = {});

    explicit Font(std::shared_ptr<FontPrivate> d);
    std::shared_ptr<FontPrivate> d;
};
