#include "SpecimenLayout.h"

#include "platform/text/Font.h"
#include "specimen/BidiLevels.h"
#include "specimen/ColourGlyphs.h"
#include "specimen/GlyphPathCache.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

// How a paragraph becomes lines:
//  1. Grapheme clusters (QTextBoundaryFinder) are the unit of everything that
//     follows: coverage dimming, letter spacing, line breaking and carets.
//  2. Bidi levels split the paragraph, with the style runs, into shaping runs;
//     each is shaped once, in its direction, over the whole paragraph, so
//     Arabic joins across what will later be line ends only where it would.
//  3. Each cluster's width is its share of its shaping cluster's advance
//     (a ligature is split evenly between the clusters it covers) plus the
//     letter spacing; lines are broken greedily at line-break opportunities,
//     with cluster breaks for a word wider than the line. Trailing white space
//     hangs past the width.
//  4. A line takes the glyphs of its clusters from the shaped runs, splits them
//     into pieces of one level, orders the pieces visually and places them.
//     Given a shown area, only the lines near it are made so (and, along a
//     line, only the glyphs near it); the others keep their range and width,
//     which is all the line count, the heights and the alignment need.

namespace {

constexpr qreal Epsilon = 1e-6;

// Outlines depend on the face, the size and the variations, not on features.
// Led by the face key, which names the file the caches drop them with.
QString outlineKey(const Font &font)
{
    QString key = font.faceKey() + QLatin1Char('@') + QString::number(font.size(), 'g', 17);
    const VariationSettings variations = font.variations();
    for (auto it = variations.cbegin(); it != variations.cend(); ++it)
        key += QLatin1Char(' ') + QString::number(it.key()) + QLatin1Char('=') + QString::number(it.value(), 'g', 17);
    return key;
}

struct Style {
    const Font *font = nullptr;
    SpecimenInk ink = SpecimenInk::Coverage;
};

// A shaped glyph while a paragraph is laid out.
struct WorkGlyph {
    quint32 id = 0;
    int cluster = 0;      // paragraph-relative start of its shaping cluster
    int clusterEnd = 0;   // paragraph-relative end of its shaping cluster
    qreal advance = 0;
    QPointF offset;       // y down
    qreal kernAfter = 0;  // letter spacing owed after it (on its logically last glyph)
    bool lastOfCluster = false;
    int run = 0;
};

struct Run {
    int firstGrapheme = 0;
    int endGrapheme = 0;
    int level = 0;
    int style = -1;
    QList<WorkGlyph> glyphs; // logical order
    QString script;          // as the shaper resolved it (ISO 15924)
};

// Scripts whose letters change shape with their neighbours across what may
// become a line end.
bool isJoiningScript(const QString &script)
{
    static const QStringList joining{"Arab", "Syrc", "Mand", "Mong", "Nkoo", "Phag", "Adlm", "Rohg",
                                     "Sogd", "Sogo", "Chrs", "Ougr", "Mani", "Psal", "Hmnp"};
    return joining.contains(script);
}

class ParagraphLayout
{
public:
    ParagraphLayout(const QString &text, int start, int end, const Font &font,
                    const SpecimenLayoutOptions &options, const QList<Style> &styles,
                    const QList<int> &styleOfUnit, const QList<CharacterSet> &coverage,
                    const QList<QString> &outlineKeys,
                    const QList<std::shared_ptr<const ColourGlyphs>> &colour)
        : m_text(text), m_start(start), m_end(end), m_font(font), m_options(options),
          m_styles(styles), m_styleOfUnit(styleOfUnit), m_coverage(coverage), m_outlineKeys(outlineKeys),
          m_colour(colour)
    {
    }

    // Segments and shapes the paragraph.
    void prepare();
    // The lines, as [first, end) grapheme ranges.
    QList<std::pair<int, int>> breakLines() const;
    // A line with its range, direction, width and advance, without glyphs or clusters.
    SpecimenLine placeLine(int firstGrapheme, int endGrapheme) const;
    // The whole line; with `xRange` (line-relative pen positions) only the
    // glyphs whose advance meets it.
    SpecimenLine buildLine(int firstGrapheme, int endGrapheme,
                           const std::optional<std::pair<qreal, qreal>> &xRange) const;

private:
    const Font &fontOf(int style) const
    {
        return style >= 0 && m_styles[style].font ? *m_styles[style].font : m_font;
    }
    void segment();
    void shape();
    void fillRun(Run &run, int runIndex, const QList<ShapedGlyph> &shaped, int clusterBase, int from, int to,
                 QList<qreal> *widths) const;
    QList<Run> runsForLine(int firstGrapheme, int endGrapheme) const;
    // A line with its range and direction only.
    SpecimenLine lineSpan(int firstGrapheme, int endGrapheme) const;
    bool isSpace(int grapheme) const
    {
        return m_para[m_graphemes[grapheme]].isSpace();
    }

    const QString &m_text;
    const int m_start;
    const int m_end;
    const Font &m_font;
    const SpecimenLayoutOptions &m_options;
    const QList<Style> &m_styles;
    const QList<int> &m_styleOfUnit;
    const QList<CharacterSet> &m_coverage;  // per style + 1 (0: the layout's font)
    const QList<QString> &m_outlineKeys;    // per style + 1
    const QList<std::shared_ptr<const ColourGlyphs>> &m_colour; // per style + 1; null: none

    QStringView m_para;
    QList<int> m_graphemes;        // paragraph-relative starts, plus the end
    QList<int> m_graphemeOfUnit;   // unit -> grapheme index
    QList<quint8> m_levels;        // per unit
    int m_paragraphLevel = 0;
    QList<qreal> m_widths;         // per grapheme, letter spacing included
    QList<bool> m_dimmed;          // per grapheme
    QList<Run> m_runs;
};

void ParagraphLayout::segment()
{
    m_para = QStringView(m_text).mid(m_start, m_end - m_start);
    const int n = int(m_para.size());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, m_para.data(), n);
    m_graphemes.clear();
    m_graphemes.append(0);
    for (qsizetype p = finder.toNextBoundary(); p > 0 && p <= n; p = finder.toNextBoundary())
        m_graphemes.append(int(p));
    if (m_graphemes.last() != n)
        m_graphemes.append(n);
    m_graphemeOfUnit.resize(n);
    for (int g = 0; g + 1 < m_graphemes.size(); ++g)
        for (int u = m_graphemes[g]; u < m_graphemes[g + 1]; ++u)
            m_graphemeOfUnit[u] = g;
    m_levels = BidiLevels::resolve(m_para, &m_paragraphLevel);

    const int count = int(m_graphemes.size()) - 1;
    m_dimmed.resize(count);
    for (int g = 0; g < count; ++g) {
        const int style = m_styleOfUnit[m_start + m_graphemes[g]];
        const SpecimenInk ink = style >= 0 ? m_styles[style].ink : SpecimenInk::Coverage;
        if (ink == SpecimenInk::Coverage) {
            const CharacterSet &covered = m_coverage[style + 1];
            bool all = true;
            for (int u = m_graphemes[g]; all && u < m_graphemes[g + 1]; ++u) {
                const QChar c = m_para[u];
                if (c.isHighSurrogate() && u + 1 < m_graphemes[g + 1] && m_para[u + 1].isLowSurrogate()) {
                    all = covered.contains(QChar::surrogateToUcs4(c, m_para[u + 1]));
                    ++u;
                } else {
                    // A lone surrogate counts as the replacement character.
                    all = covered.contains(c.isSurrogate() ? char32_t(QChar::ReplacementCharacter) : c.unicode());
                }
            }
            m_dimmed[g] = !all;
        } else {
            m_dimmed[g] = ink == SpecimenInk::Dimmed;
        }
    }

    m_runs.clear();
    for (int g = 0; g < count; ++g) {
        const int level = m_levels[m_graphemes[g]];
        const int style = m_styleOfUnit[m_start + m_graphemes[g]];
        if (m_runs.isEmpty() || m_runs.last().level != level || m_runs.last().style != style)
            m_runs.append(Run{g, g, level, style, {}});
        m_runs.last().endGrapheme = g + 1;
    }
}

void ParagraphLayout::shape()
{
    const int count = int(m_graphemes.size()) - 1;
    m_widths.fill(0, count);
    for (int r = 0; r < m_runs.size(); ++r) {
        Run &run = m_runs[r];
        const int from = m_graphemes[run.firstGrapheme];
        const int to = m_graphemes[run.endGrapheme];
        ShapeOptions shapeOptions;
        shapeOptions.direction = run.level % 2 ? TextDirection::RightToLeft : TextDirection::LeftToRight;
        const ShapedRun shaped = fontOf(run.style).shape(m_text, m_start + from, to - from, shapeOptions);
        run.script = shaped.script;
        fillRun(run, r, shaped.glyphs, m_start, from, to, &m_widths);
    }
    for (int g = 0; g < count; ++g)
        m_widths[g] += m_options.letterSpacing;
}

// `shaped` is in HarfBuzz's visual order; `clusterBase` turns its clusters
// into paragraph offsets; [from, to) is the stretch shaped.
void ParagraphLayout::fillRun(Run &run, int runIndex, const QList<ShapedGlyph> &shaped, int clusterBase, int from,
                              int to, QList<qreal> *widths) const
{
    // Plain pointers below: a paragraph may have tens of thousands of glyphs.
    const bool reversed = run.level % 2;
    const int count = int(shaped.size());
    run.glyphs.resize(count);
    WorkGlyph *glyphs = run.glyphs.data();
    const ShapedGlyph *source = shaped.constData();
    for (int i = 0; i < count; ++i) {
        const ShapedGlyph &s = source[reversed ? count - 1 - i : i];
        WorkGlyph &g = glyphs[i];
        g = WorkGlyph();
        g.id = s.glyph;
        g.cluster = std::clamp(s.cluster - clusterBase, from, to - 1);
        g.advance = s.xAdvance;
        g.offset = QPointF(s.xOffset, -s.yOffset);
        g.run = runIndex;
    }
    // Cluster ends: the next larger cluster start in logical order.
    for (int i = count - 1, end = to; i >= 0; --i) {
        if (i + 1 < count && glyphs[i + 1].cluster > glyphs[i].cluster)
            end = glyphs[i + 1].cluster;
        glyphs[i].clusterEnd = std::max(end, glyphs[i].cluster + 1);
        glyphs[i].lastOfCluster = i + 1 == count || glyphs[i + 1].cluster != glyphs[i].cluster;
    }
    // Advances per grapheme, ligatures split evenly; letter spacing after
    // every grapheme, owed by the shaping cluster holding its last unit.
    qreal *widthOf = widths ? widths->data() : nullptr;
    for (int i = 0; i < count;) {
        int j = i;
        qreal advance = 0;
        while (j < count && glyphs[j].cluster == glyphs[i].cluster)
            advance += glyphs[j++].advance;
        const int firstG = m_graphemeOfUnit[glyphs[i].cluster];
        const int lastG = m_graphemeOfUnit[glyphs[i].clusterEnd - 1];
        const int shares = lastG - firstG + 1;
        int kerns = 0;
        for (int g = firstG; g <= lastG; ++g) {
            if (widthOf)
                widthOf[g] += advance / shares;
            if (m_graphemes[g + 1] - 1 < glyphs[i].clusterEnd)
                ++kerns;
        }
        glyphs[j - 1].kernAfter = kerns * m_options.letterSpacing;
        i = j;
    }
}

QList<std::pair<int, int>> ParagraphLayout::breakLines() const
{
    const int count = int(m_graphemes.size()) - 1;
    const qreal limit = m_options.width;
    if (!m_options.wraps || limit <= 0 || count == 0)
        return {{0, count}};

    QList<int> opportunities; // grapheme indexes where a line may start
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, m_para.data(), m_para.size());
    for (qsizetype p = finder.toNextBoundary(); p > 0; p = finder.toNextBoundary()) {
        if (p >= m_para.size())
            break;
        if (finder.boundaryReasons() & QTextBoundaryFinder::BreakOpportunity)
            opportunities.append(m_graphemeOfUnit[p]);
    }
    opportunities.append(count);

    QList<std::pair<int, int>> lines;
    int lineStart = 0;
    qreal used = 0;     // width of the line so far, its trailing white space left out
    qreal pending = 0;  // trailing white space so far
    int segmentStart = 0;
    for (int segmentEnd : opportunities) {
        if (segmentEnd <= segmentStart)
            continue;
        int wordEnd = segmentEnd;
        while (wordEnd > segmentStart && isSpace(wordEnd - 1))
            --wordEnd;
        qreal word = 0, space = 0;
        for (int g = segmentStart; g < wordEnd; ++g)
            word += m_widths[g];
        for (int g = wordEnd; g < segmentEnd; ++g)
            space += m_widths[g];
        if (segmentStart > lineStart && used + pending + word > limit + Epsilon) {
            lines.append({lineStart, segmentStart});
            lineStart = segmentStart;
            used = pending = 0;
        }
        if (segmentStart == lineStart && word > limit + Epsilon) {
            // A word wider than the line: break between its clusters.
            for (int g = segmentStart; g < wordEnd; ++g) {
                if (g > lineStart && used + m_widths[g] > limit + Epsilon) {
                    lines.append({lineStart, g});
                    lineStart = g;
                    used = 0;
                }
                used += m_widths[g];
            }
            pending = space;
        } else {
            used += pending + word;
            pending = space;
        }
        segmentStart = segmentEnd;
    }
    lines.append({lineStart, count});
    return lines;
}

// The runs as this line draws them. A run the line cuts is shaped again
// over the line's own text when the cut changes shapes: letters of joining
// scripts take their final or initial forms at the line's ends, and a word
// broken between its clusters loses ligatures across the break.
QList<Run> ParagraphLayout::runsForLine(int firstGrapheme, int endGrapheme) const
{
    const int count = int(m_graphemes.size()) - 1;
    if (firstGrapheme == 0 && endGrapheme == count)
        return m_runs;
    const bool cutWord = (firstGrapheme > 0 && !isSpace(firstGrapheme - 1))
        || (endGrapheme < count && !isSpace(endGrapheme - 1));
    const int lineFrom = m_graphemes[firstGrapheme];
    const int lineTo = m_graphemes[endGrapheme];
    QList<Run> runs = m_runs;
    QString lineText;
    for (int r = 0; r < runs.size(); ++r) {
        Run &run = runs[r];
        const int runFrom = m_graphemes[run.firstGrapheme];
        const int runTo = m_graphemes[run.endGrapheme];
        if (runTo <= lineFrom || runFrom >= lineTo || (runFrom >= lineFrom && runTo <= lineTo))
            continue;
        if (!cutWord && !isJoiningScript(run.script))
            continue;
        if (lineText.isNull())
            lineText = m_text.mid(m_start + lineFrom, lineTo - lineFrom);
        const int from = std::max(runFrom, lineFrom);
        const int to = std::min(runTo, lineTo);
        ShapeOptions shapeOptions;
        shapeOptions.direction = run.level % 2 ? TextDirection::RightToLeft : TextDirection::LeftToRight;
        const ShapedRun shaped = fontOf(run.style).shape(lineText, from - lineFrom, to - from, shapeOptions);
        fillRun(run, r, shaped.glyphs, -lineFrom, from, to, nullptr);
    }
    return runs;
}

SpecimenLine ParagraphLayout::lineSpan(int firstGrapheme, int endGrapheme) const
{
    SpecimenLine line;
    const int from = m_graphemes[firstGrapheme];
    line.start = m_start + from;
    line.length = m_graphemes[endGrapheme] - from;
    line.rightToLeft = m_paragraphLevel % 2;
    return line;
}

SpecimenLine ParagraphLayout::placeLine(int firstGrapheme, int endGrapheme) const
{
    SpecimenLine line = lineSpan(firstGrapheme, endGrapheme);
    line.built = false;
    qreal trailing = 0;
    for (int g = endGrapheme - 1; g >= firstGrapheme && isSpace(g); --g)
        trailing += m_widths[g];
    for (int g = firstGrapheme; g < endGrapheme; ++g)
        line.advance += m_widths[g];
    line.width = std::max<qreal>(0, line.advance - trailing);
    return line;
}

SpecimenLine ParagraphLayout::buildLine(int firstGrapheme, int endGrapheme,
                                        const std::optional<std::pair<qreal, qreal>> &xRange) const
{
    SpecimenLine line = lineSpan(firstGrapheme, endGrapheme);
    const int from = m_graphemes[firstGrapheme];
    const int to = m_graphemes[endGrapheme];
    if (from == to)
        return line;
    const QList<Run> runs = runsForLine(firstGrapheme, endGrapheme);

    QList<quint8> levels = m_levels.mid(from, to - from);
    BidiLevels::resetTrailingWhitespace(m_para.mid(from, to - from), levels, m_paragraphLevel);

    // Pieces: stretches of one run and one level, in logical order.
    struct Piece {
        int run;
        int level;
        int from;
        int to; // paragraph-relative units
    };
    QList<Piece> pieces;
    int run = int(std::upper_bound(runs.begin(), runs.end(), firstGrapheme,
                                   [](int g, const Run &r) { return g < r.endGrapheme; })
                  - runs.begin());
    run = std::min(run, int(runs.size()) - 1);
    for (int g = firstGrapheme; g < endGrapheme; ++g) {
        const int unit = m_graphemes[g];
        const int level = levels[unit - from];
        while (run + 1 < runs.size() && runs[run].endGrapheme <= g)
            ++run;
        if (pieces.isEmpty() || pieces.last().run != run || pieces.last().level != level)
            pieces.append(Piece{run, level, unit, unit});
        pieces.last().to = m_graphemes[g + 1];
    }
    QList<quint8> pieceLevels;
    for (const Piece &p : pieces)
        pieceLevels.append(quint8(p.level));
    const QList<int> order = BidiLevels::visualOrder(pieceLevels);

    // Plain arrays: a line left unwrapped may hold a whole paragraph.
    const int graphemeCount = endGrapheme - firstGrapheme;
    std::vector<qreal> left(graphemeCount, std::numeric_limits<qreal>::max());
    std::vector<qreal> right(graphemeCount, std::numeric_limits<qreal>::lowest());
    std::vector<bool> rtlOf(graphemeCount, false);
    std::vector<const WorkGlyph *> glyphs;

    qreal pen = 0;
    for (int index : order) {
        const Piece &piece = pieces[index];
        const bool rtl = piece.level % 2;
        // Glyphs are in logical order, clusters ascending: a long paragraph's
        // lines each look at their own glyphs only.
        glyphs.clear();
        const QList<WorkGlyph> &runGlyphs = runs[piece.run].glyphs;
        auto it = std::lower_bound(runGlyphs.cbegin(), runGlyphs.cend(), piece.from,
                                   [](const WorkGlyph &g, int unit) { return g.cluster < unit; });
        for (; it != runGlyphs.cend() && it->cluster < piece.to; ++it)
            glyphs.push_back(&*it);
        if (rtl)
            std::reverse(glyphs.begin(), glyphs.end());
        const int glyphCount = int(glyphs.size());
        for (int i = 0; i < glyphCount;) {
            // One shaping cluster at a time, so its extent can be shared out.
            int j = i;
            while (j < glyphCount && glyphs[j]->cluster == glyphs[i]->cluster)
                ++j;
            const qreal clusterLeft = pen;
            for (int k = i; k < j; ++k) {
                const WorkGlyph &g = *glyphs[k];
                if (rtl && g.lastOfCluster)
                    pen += g.kernAfter;
                if (xRange && (pen + std::max<qreal>(g.advance, 0) < xRange->first || pen > xRange->second)) {
                    // Out of sight: placed, not made.
                    pen += g.advance;
                    if (!rtl && g.lastOfCluster)
                        pen += g.kernAfter;
                    continue;
                }
                SpecimenGlyph out;
                out.id = g.id;
                out.origin = QPointF(pen + g.offset.x(), g.offset.y());
                out.cluster = m_start + g.cluster;
                out.dimmed = m_dimmed[m_graphemeOfUnit[g.cluster]];
                if (m_options.outlines) {
                    const int style = runs[piece.run].style;
                    const Font &font = fontOf(style);
                    const QString &key = m_outlineKeys[style + 1];
                    out.path = GlyphPathCache::shared().path(font, key, g.id);
                    if (const ColourGlyphs *colour = m_colour[style + 1].get()) {
                        for (const ColourGlyphs::Layer &layer : colour->layers(g.id)) {
                            const QPainterPath path = GlyphPathCache::shared().path(font, key, layer.glyph);
                            out.layers.append(SpecimenColourLayer{path, layer.colour});
                        }
                        if (out.layers.isEmpty() && out.path.isEmpty()) {
                            const ColourGlyphs::Bitmap bitmap = colour->bitmap(g.id, font.size());
                            out.bitmap = bitmap.image;
                            out.bitmapRect = bitmap.rect;
                        }
                    }
                    // What a file lost meanwhile gave may be short: its masks
                    // are not kept either.
                    if (!font.hasLostItsFile())
                        out.outlineKey = key;
                }
                line.glyphs.append(out);
                pen += g.advance;
                if (!rtl && g.lastOfCluster)
                    pen += g.kernAfter;
            }
            const qreal clusterRight = pen;
            const int firstG = std::max(m_graphemeOfUnit[glyphs[i]->cluster], firstGrapheme);
            const int lastG = std::min(m_graphemeOfUnit[glyphs[i]->clusterEnd - 1], endGrapheme - 1);
            const int shares = std::max(1, lastG - firstG + 1);
            const qreal share = (clusterRight - clusterLeft) / shares;
            for (int g = firstG; g <= lastG; ++g) {
                const int m = g - firstG;
                const qreal l = rtl ? clusterRight - (m + 1) * share : clusterLeft + m * share;
                left[g - firstGrapheme] = std::min(left[g - firstGrapheme], l);
                right[g - firstGrapheme] = std::max(right[g - firstGrapheme], l + share);
                rtlOf[g - firstGrapheme] = rtl;
            }
            i = j;
        }
    }
    line.advance = pen;

    qreal trailing = 0;
    for (int g = endGrapheme - 1; g >= firstGrapheme && isSpace(g); --g)
        trailing += m_widths[g];
    line.width = std::max<qreal>(0, line.advance - trailing);

    // A cluster that kept no glyph (shaped away) sits at its neighbour's edge.
    qreal lastEdge = line.rightToLeft ? line.advance : 0;
    line.clusters.resize(graphemeCount);
    SpecimenCluster *clusters = line.clusters.data();
    for (int g = firstGrapheme; g < endGrapheme; ++g) {
        const int i = g - firstGrapheme;
        SpecimenCluster &c = clusters[i];
        c.start = m_start + m_graphemes[g];
        c.length = m_graphemes[g + 1] - m_graphemes[g];
        c.rightToLeft = rtlOf[i] || (left[i] > right[i] && line.rightToLeft);
        c.dimmed = m_dimmed[g];
        if (left[i] > right[i]) {
            c.left = c.right = lastEdge;
        } else {
            c.left = left[i];
            c.right = right[i];
            lastEdge = c.rightToLeft ? c.left : c.right;
        }
    }
    return line;
}

void ParagraphLayout::prepare()
{
    segment();
    if (m_graphemes.size() >= 2)
        shape();
}

} // namespace

SpecimenLayout SpecimenLayout::layout(const QString &text, const Font &font,
                                      const SpecimenLayoutOptions &options,
                                      const QList<SpecimenStyleRun> &styleRuns)
{
    SpecimenLayout result = geometry(font, options);
    result.m_text = text;

    QList<Style> styles;
    QList<int> styleOfUnit(text.size(), -1);
    for (const SpecimenStyleRun &run : styleRuns) {
        const int from = std::clamp(run.start, 0, int(text.size()));
        const int to = std::clamp(run.start + std::max(run.length, 0), from, int(text.size()));
        styles.append(Style{run.font, run.ink});
        for (int u = from; u < to; ++u)
            styleOfUnit[u] = int(styles.size()) - 1;
    }

    QList<CharacterSet> coverage{font.characterSet()};
    QList<QString> outlineKeys{options.outlines ? outlineKey(font) : QString()};
    QList<std::shared_ptr<const ColourGlyphs>> colour{options.outlines ? ColourGlyphs::of(font) : nullptr};
    for (const Style &style : styles) {
        const Font &f = style.font ? *style.font : font;
        coverage.append(style.ink == SpecimenInk::Coverage ? f.characterSet() : CharacterSet());
        outlineKeys.append(options.outlines ? outlineKey(f) : QString());
        colour.append(options.outlines ? ColourGlyphs::of(f) : nullptr);
    }

    // Every paragraph is broken into lines first; then the lines are built
    // where they can be seen (all of them without a shown area).
    std::vector<std::unique_ptr<ParagraphLayout>> paragraphs;
    struct Planned {
        const ParagraphLayout *paragraph;
        int first;
        int end;
    };
    QList<Planned> planned;
    int start = 0;
    for (int i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !SpecimenLayout::isLineSeparator(text[i]))
            continue;
        paragraphs.push_back(std::make_unique<ParagraphLayout>(text, start, i, font, options, styles, styleOfUnit,
                                                               coverage, outlineKeys, colour));
        ParagraphLayout &paragraph = *paragraphs.back();
        paragraph.prepare();
        for (const auto &[first, end] : paragraph.breakLines())
            planned.append(Planned{&paragraph, first, end});
        // A pasted Windows line end is one break, not two.
        if (i + 1 < text.size() && text[i] == QLatin1Char('\r') && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }

    const qreal first = result.firstBaseline();
    const qreal factor = options.alignment & Qt::AlignHCenter ? 0.5 : options.alignment & Qt::AlignRight ? 1.0 : 0.0;
    // Where a line goes across: its own width against the width available.
    // Hanging white space lies at the line's logical end: right of the
    // visible text in a left-to-right paragraph, left of it otherwise.
    const auto placeAcross = [factor](SpecimenLine &line, qreal available) {
        const qreal hanging = line.rightToLeft ? line.advance - line.width : 0;
        line.x = std::max<qreal>(0, available - line.width) * factor - hanging;
        if (line.glyphs.isEmpty() && line.clusters.isEmpty() && (line.built || line.length == 0))
            line.x = std::max<qreal>(0, available) * factor;
    };
    result.m_lines.reserve(planned.size());
    if (!options.shown) {
        for (const Planned &p : planned)
            result.m_lines.append(p.paragraph->buildLine(p.first, p.end, std::nullopt));
    } else {
        result.m_shown = options.shown;
        const QRectF &shown = *options.shown;
        qreal widest = 0;
        for (const Planned &p : planned) {
            result.m_lines.append(p.paragraph->placeLine(p.first, p.end));
            widest = std::max(widest, result.m_lines.last().width);
        }
        const qreal available = options.width > 0 ? options.width : widest;
        // Glyphs reach past their boxes (accents, swashes, tight line
        // heights): what lies within a point size of the area is built too.
        const qreal reach = result.m_size;
        for (int i = 0; i < planned.size() && !shown.isEmpty(); ++i) {
            const qreal top = first - result.m_capHeight / 2 - result.m_lineBox / 2 + i * result.m_pitch;
            if (top - reach >= shown.bottom() || top + result.m_lineBox + reach <= shown.top())
                continue;
            SpecimenLine &line = result.m_lines[i];
            placeAcross(line, available);
            const std::pair<qreal, qreal> across{shown.left() - line.x - reach, shown.right() - line.x + reach};
            line = planned[i].paragraph->buildLine(planned[i].first, planned[i].end, across);
        }
    }

    qreal widest = 0;
    for (const SpecimenLine &line : result.m_lines)
        widest = std::max(widest, line.width);
    const qreal available = options.width > 0 ? options.width : widest;
    for (int i = 0; i < result.m_lines.size(); ++i) {
        SpecimenLine &line = result.m_lines[i];
        line.baseline = first + i * result.m_pitch;
        placeAcross(line, available);
    }
    return result;
}

bool SpecimenLayout::covers(const QRectF &area) const
{
    return !m_shown || area.isEmpty() || m_shown->contains(area);
}

SpecimenLayout SpecimenLayout::geometry(const Font &font, const SpecimenLayoutOptions &options)
{
    SpecimenLayout result;
    result.m_size = font.size();
    result.m_capHeight = capHeightOf(font);
    result.m_lineBox = options.lineBox > 0 ? options.lineBox : 1.2 * result.m_size;
    result.m_firstLineBox = options.firstLineBox > 0 ? options.firstLineBox : result.m_lineBox;
    const qreal multiple = options.lineHeightMultiple > 0 ? options.lineHeightMultiple : 1;
    result.m_pitch = result.m_lineBox * multiple;
    return result;
}

qreal SpecimenLayout::capHeightOf(const Font &font)
{
    const qreal cap = font.metrics().capHeight;
    return cap > 0 ? cap : 0.7 * font.size();
}

qreal SpecimenLayout::firstBaselineOf(const Font &font, const SpecimenLayoutOptions &options)
{
    return geometry(font, options).firstBaseline();
}

qreal SpecimenLayout::firstBaseline() const
{
    return m_firstLineBox / 2 + m_capHeight / 2;
}

qreal SpecimenLayout::naturalWidth() const
{
    qreal widest = 0;
    for (const SpecimenLine &line : m_lines)
        widest = std::max(widest, line.advance);
    return widest;
}

qreal SpecimenLayout::bottom() const
{
    const qreal last = m_lines.isEmpty() ? firstBaseline() : m_lines.last().baseline;
    return last + (m_lineBox - m_capHeight) / 2;
}

qreal SpecimenLayout::extraHeight() const
{
    return std::max<qreal>(0, std::ceil(bottom() - m_firstLineBox - Epsilon));
}

qreal SpecimenLayout::lineTop(int line) const
{
    if (line < 0 || line >= m_lines.size())
        return 0;
    return m_lines[line].baseline - m_capHeight / 2 - m_lineBox / 2;
}

int SpecimenLayout::lineForPosition(int position) const
{
    int found = 0;
    for (int i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].start <= position)
            found = i;
        else
            break;
    }
    return found;
}

qreal SpecimenLayout::positionToX(int position) const
{
    if (m_lines.isEmpty())
        return 0;
    const SpecimenLine &line = m_lines[lineForPosition(position)];
    if (line.clusters.isEmpty())
        return line.x;
    for (const SpecimenCluster &c : line.clusters) {
        if (position >= c.start && position < c.start + c.length)
            return line.x + (c.rightToLeft ? c.right : c.left);
    }
    if (position < line.clusters.first().start) {
        const SpecimenCluster &c = line.clusters.first();
        return line.x + (c.rightToLeft ? c.right : c.left);
    }
    const SpecimenCluster &c = line.clusters.last();
    return line.x + (c.rightToLeft ? c.left : c.right);
}

int SpecimenLayout::xToPosition(int lineIndex, qreal x) const
{
    if (m_lines.isEmpty())
        return 0;
    const SpecimenLine &line = m_lines[std::clamp(lineIndex, 0, int(m_lines.size()) - 1)];
    if (line.clusters.isEmpty())
        return line.start;
    const qreal rel = x - line.x;
    const SpecimenCluster *best = nullptr;
    qreal bestDistance = std::numeric_limits<qreal>::max();
    for (const SpecimenCluster &c : line.clusters) {
        const qreal d = rel < c.left ? c.left - rel : rel > c.right ? rel - c.right : 0;
        if (d < bestDistance) {
            bestDistance = d;
            best = &c;
        }
    }
    const bool leftHalf = rel < (best->left + best->right) / 2;
    const bool atStart = leftHalf != best->rightToLeft;
    const int position = atStart ? best->start : best->start + best->length;
    // A line that wrapped ends where the next one starts, and that position
    // belongs to the next line: keep the caret on this one, before its last cluster.
    const int index = int(&line - m_lines.constData());
    const bool wrapped = index + 1 < m_lines.size() && m_lines[index + 1].start == line.start + line.length;
    return wrapped ? std::min(position, line.clusters.last().start) : position;
}

int SpecimenLayout::lineAt(qreal y) const
{
    if (m_lines.isEmpty() || m_pitch <= 0)
        return 0;
    const qreal centre = firstBaseline() - m_capHeight / 2;
    const int i = int(std::floor((y - centre) / m_pitch + 0.5));
    return std::clamp(i, 0, int(m_lines.size()) - 1);
}

QRectF SpecimenLayout::caretRect(int position) const
{
    const int line = lineForPosition(position);
    return QRectF(positionToX(position), lineTop(line), 0, m_lineBox);
}

QList<QRectF> SpecimenLayout::selectionRects(int from, int to) const
{
    QList<QRectF> rects;
    if (from > to)
        std::swap(from, to);
    for (int i = 0; i < m_lines.size(); ++i) {
        const SpecimenLine &line = m_lines[i];
        QList<std::pair<qreal, qreal>> spans;
        for (const SpecimenCluster &c : line.clusters)
            if (c.start < to && c.start + c.length > from)
                spans.append({c.left, c.right});
        std::sort(spans.begin(), spans.end());
        QList<std::pair<qreal, qreal>> merged;
        for (const auto &s : spans) {
            if (!merged.isEmpty() && s.first <= merged.last().second + 0.01)
                merged.last().second = std::max(merged.last().second, s.second);
            else
                merged.append(s);
        }
        for (const auto &[l, r] : merged)
            rects.append(QRectF(line.x + l, lineTop(i), r - l, m_lineBox));
    }
    return rects;
}
