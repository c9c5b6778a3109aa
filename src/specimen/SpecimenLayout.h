// The layout of specimen text in one face: shaping (variations, features,
// letter spacing), grapheme clusters, bidirectional runs, line breaking, the
// line-box geometry, coverage dimming and caret geometry. It is the one layout
// that the image renderer, the wrapped-text metrics and the live text view
// share, so an image, a live specimen and a predicted height agree.
//
// A SpecimenLayout is a plain value: once built it holds everything needed to
// paint it (glyph outlines included) and to answer caret questions, needs no
// font any more and may be read from any thread. Building one uses the Font
// passed in, which belongs to the calling thread.
//
// Geometry (y grows downwards, 0 at the top of the first line box):
//   line box  L = options.lineBox, or 1.2 x the point size
//   cap       C = the face's cap height, or 0.7 x the point size without one
//   pitch       = L x lineHeightMultiple (baseline to baseline)
//   baseline of line i = firstLineBox / 2 + C / 2 + i x pitch
//     (the band between baseline and cap height is centred in the first box)
//   bottom      = last baseline + (L - C) / 2 (the last line box's lower edge)
//   extraHeight = max(0, ceil(bottom - firstLineBox))
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

class Font;

struct SpecimenLayoutOptions {
    qreal letterSpacing = 0;      // points added after every grapheme cluster
    qreal lineHeightMultiple = 1; // baseline pitch as a multiple of the line box
    bool wraps = false;           // word wrap to `width`; else one line per paragraph (the caller clips)
    qreal width = 0;              // wrap width, and the width alignment refers to; 0 = the widest line
    Qt::Alignment alignment = Qt::AlignLeft; // AlignLeft, AlignHCenter or AlignRight
    qreal lineBox = 0;            // line box height; 0 = 1.2 x size
    qreal firstLineBox = 0;       // box the first cap band is centred in; 0 = lineBox
    bool outlines = true;         // fetch glyph outlines (off when only measuring)
    // The part of the layout that will be seen, in layout coordinates; none:
    // all of it. Lines whose line box lies farther than the point size from
    // it are broken and placed as the others (range, baseline, width) but get
    // no glyphs or clusters, and the other lines get no glyphs that lie
    // beyond its left or right edge by more than the point size (their
    // clusters are all there).
    // Line breaks, line count and heights do not depend on it: an empty area
    // measures a text without building any line, and a view many screens
    // tall, or one long clipped line, builds what can be seen of it.
    std::optional<QRectF> shown;
};

// How a stretch of text is inked.
enum class SpecimenInk {
    Coverage, // ink, or dimmed where the face lacks a scalar of the cluster
    Ink,      // always ink
    Dimmed,   // always dimmed
};

// A stretch of the text drawn with another font or ink than the layout's
// defaults (the alternates image shows base and alternate forms side by side).
// The font must outlive the layout() call only.
struct SpecimenStyleRun {
    int start = 0;
    int length = 0;
    const Font *font = nullptr;
    SpecimenInk ink = SpecimenInk::Coverage;
};

// One coloured layer of a colour glyph.
struct SpecimenColourLayer {
    QPainterPath path;  // as SpecimenGlyph::path
    QColor colour;      // invalid: the text's ink
};

struct SpecimenGlyph {
    quint32 id = 0;
    QPointF origin;     // pen position of the glyph, relative to the line's left end and baseline
    QPainterPath path;  // outline at the point size, y down, origin at the pen (empty when not fetched)
    QString outlineKey; // face, size and variations of the outline: with `id`, names it in caches
                        // (empty: read from a file lost meanwhile, not to be kept)
    // A colour glyph is drawn from these instead of `path` (fetched with outlines only).
    QList<SpecimenColourLayer> layers; // colour layers, bottom first
    QImage bitmap;                     // a colour bitmap, for glyphs without outline
    QRectF bitmapRect;                 // where it goes, in points relative to the pen, y down
    bool isColour() const { return !layers.isEmpty() || !bitmap.isNull(); }
    int cluster = 0;    // UTF-16 offset of the first character of its shaping cluster
    bool dimmed = false;
};

// One grapheme cluster on a line, in logical order.
struct SpecimenCluster {
    int start = 0;
    int length = 0;
    qreal left = 0;  // visual extent, relative to the line's left end
    qreal right = 0;
    bool rightToLeft = false;
    bool dimmed = false;
};

struct SpecimenLine {
    int start = 0;        // UTF-16 range of the line, without the separator that ended it
    int length = 0;
    qreal x = 0;          // left end of the line (alignment applied)
    qreal baseline = 0;   // y of the baseline
    qreal advance = 0;    // typographic width, trailing white space and letter spacing included
    qreal width = 0;      // width without trailing white space (what alignment and wrapping use)
    bool rightToLeft = false; // the paragraph's direction
    // False for a line outside the shown area: it has no glyphs or clusters,
    // and its width and advance are the sums of its clusters' shaped widths.
    bool built = true;
    QList<SpecimenGlyph> glyphs;      // visual order, left to right
    QList<SpecimenCluster> clusters;  // logical order
};

class SpecimenLayout
{
public:
    SpecimenLayout() = default;

    // Lays `text` out in `font`. Every character of the newline set (U+000A to
    // U+000D, U+0085, U+2028, U+2029) ends a line; "\r\n" is one break (as in
    // pasted Windows text). `styles` may override font and ink of stretches;
    // the rest uses `font` with coverage dimming. Never fails: a text the face
    // cannot show gives lines of .notdef glyphs, dimmed.
    static SpecimenLayout layout(const QString &text, const Font &font,
                                 const SpecimenLayoutOptions &options = {},
                                 const QList<SpecimenStyleRun> &styles = {});
    // The cap height layouts of `font` use: the face's, or 0.7 x the size
    // for a face without one.
    static qreal capHeightOf(const Font &font);
    // The first baseline a layout of `font` with `options` has (below).
    static qreal firstBaselineOf(const Font &font, const SpecimenLayoutOptions &options);
    // The newline set above: the characters that end a line.
    static bool isLineSeparator(QChar c)
    {
        const char16_t u = c.unicode();
        return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
    }

    const QString &text() const { return m_text; }
    const QList<SpecimenLine> &lines() const { return m_lines; }
    // Every line that meets `area` (layout coordinates) was built, with the
    // glyphs that can reach it: it lies within the shown area.
    bool covers(const QRectF &area) const;
    qreal pointSize() const { return m_size; }
    qreal capHeight() const { return m_capHeight; }
    qreal lineBox() const { return m_lineBox; }
    qreal firstLineBox() const { return m_firstLineBox; }
    qreal pitch() const { return m_pitch; }
    qreal firstBaseline() const;
    // Widest typographic line width (trailing white space included).
    qreal naturalWidth() const;
    // Lower edge of the last line box.
    qreal bottom() const;
    // How far the text reaches below the first line box, whole points, >= 0.
    qreal extraHeight() const;

    // Caret geometry. Positions are UTF-16 offsets on grapheme boundaries;
    // x and y are in layout coordinates (the line's x included).
    int lineForPosition(int position) const;
    qreal positionToX(int position) const;
    // The position nearest x on the line; on a line that wrapped, at most the
    // start of its last cluster (its end is the next line's start).
    int xToPosition(int line, qreal x) const;
    int lineAt(qreal y) const;
    int hitTest(const QPointF &point) const { return xToPosition(lineAt(point.y()), point.x()); }
    // The line box of the line holding `position`, zero width at the caret's x.
    QRectF caretRect(int position) const;
    // Rectangles covering the clusters in [from, to), one or more per line.
    QList<QRectF> selectionRects(int from, int to) const;
    // Top of line i's line box.
    qreal lineTop(int line) const;

private:
    // A layout without lines: the sizes and line boxes alone.
    static SpecimenLayout geometry(const Font &font, const SpecimenLayoutOptions &options);

    QString m_text;
    QList<SpecimenLine> m_lines;
    std::optional<QRectF> m_shown;
    qreal m_size = 0;
    qreal m_capHeight = 0;
    qreal m_lineBox = 0;
    qreal m_firstLineBox = 0;
    qreal m_pitch = 0;
};
