// A Font's face (FaceCore) is one FtFace (FreeType face + HarfBuzz face)
// and one hb_font_t, opened on the calling thread's FreeType library, with a
// mutex that serialises every use: FT_Face is not thread-safe, and HarfBuzz
// reaches the face's tables through FreeType.
//
// Units: FreeType is set to one pixel per font unit (ppem = unitsPerEm), so
// unhinted outlines come out in 26.6 font units with the variation deltas'
// fractions kept; HarfBuzz is scaled to font units. Everything is converted
// to points (size / unitsPerEm) in floating point at the edge. Nothing of
// the face depends on the size, so the sizes of one face with one set of
// variations and features share its core (withSize()): a size drag opens
// nothing and reads nothing, and each size keeps only its outlines in points.
#include "platform/text/Font.h"

#include "platform/text/CharacterSetCache.h"
#include "platform/text/FaceReading.h"
#include "platform/text/FontTag.h"
#include "platform/text/FtFace.h"
#include "platform/text/TextEngine.h"

#include <QHash>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

namespace {
constexpr FT_Int32 s_loadFlags = FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING;
constexpr int s_pathCacheLimit = 4096;
// Transformed outline coordinates are clamped here (pixels) so a wild
// transform cannot overflow FreeType's 26.6 arithmetic.
constexpr double s_maxCoordinate = 100000;
} // namespace

// What every size of a face with one set of variations and features shares.
class FaceCore
{
public:
    ~FaceCore()
    {
        if (hbFont)
            hb_font_destroy(hbFont);
    }

    // Serialises every use of the face, and of each size's outlines.
    mutable std::mutex mutex;
    std::unique_ptr<FtFace> face;
    hb_font_t *hbFont = nullptr;
    double unitsPerEm = 1000;
    bool scalable = false;
    VariationSettings effective;
    QList<FontVariationAxis> axes;
    QList<hb_feature_t> hbFeatures;

    // Caches, filled on first use (under the mutex).
    std::optional<CharacterSet> characterSet;
    std::optional<QList<FeatureType>> featureTable;

    bool valid() const { return face && hbFont; }
    bool loadOutline(quint32 glyph) const;
};

class FontPrivate
{
public:
    FontDescriptor descriptor;
    double size = 0;
    VariationSettings requested;
    FeatureSettings features;
    QString error;
    double scale = 0; // points per font unit
    // Never null; shared by the sizes made with Font::withSize().
    std::shared_ptr<FaceCore> core = std::make_shared<FaceCore>();
    // This size's outlines, in points (under the core's mutex).
    QHash<quint32, QPainterPath> paths;

    bool valid() const { return core->valid(); }
};

namespace {
// What the font reads besides its path (the file in memory, or the file
// opened), so that the font opened again with other settings neither reads
// nor decodes the file again, nor opens another file by that path.
FaceSource sourceOf(const FontPrivate &p)
{
    return p.core->face ? p.core->face->source() : FaceSource();
}
} // namespace

bool FaceCore::loadOutline(quint32 glyph) const
{
    FT_Face f = face->face();
    if (!scalable || glyph >= FT_ULong(f->num_glyphs))
        return false;
    if (FT_Load_Glyph(f, glyph, s_loadFlags) != 0)
        return false;
    return f->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
}

Font::Font()
    : Font(std::make_shared<FontPrivate>())
{
    d->error = QStringLiteral("no font");
}

Font::Font(std::shared_ptr<FontPrivate> dd)
    : d(std::move(dd))
{
}

Font Font::open(const FontDescriptor &descriptor, double size, const VariationSettings &variations,
                const FeatureSettings &features)
{
    return openFrom(descriptor, FaceSource(), size, variations, features);
}

Font Font::openFrom(const FontDescriptor &descriptor, const FaceSource &source, double size,
                    const VariationSettings &variations, const FeatureSettings &features)
{
    auto p = std::make_shared<FontPrivate>();
    p->descriptor = descriptor;
    p->size = std::isfinite(size) && size > 0 ? size : 0;
    p->requested = variations;
    p->features = features;
    if (p->size <= 0) {
        p->error = QStringLiteral("invalid size");
        return Font(p);
    }
    QString error;
    FaceCore &c = *p->core;
    c.face = FtFace::open(source, descriptor.path, descriptor.faceIndex, &error);
    if (!c.face) {
        p->error = error;
        return Font(p);
    }
    FT_Face f = c.face->face();
    if (!FT_IS_SFNT(f)) {
        p->error = QStringLiteral("not an SFNT face");
        c.face.reset();
        return Font(p);
    }
    hb_face_t *hb = c.face->hbFace();
    if (!hb) {
        p->error = QStringLiteral("HarfBuzz could not read the face");
        c.face.reset();
        return Font(p);
    }
    c.scalable = FT_IS_SCALABLE(f) && f->units_per_EM > 0;
    c.unitsPerEm = f->units_per_EM > 0 ? f->units_per_EM : std::max(1u, hb_face_get_upem(hb));
    p->scale = p->size / c.unitsPerEm;
    if (c.scalable) {
        const FT_UInt ppem = std::min<FT_UInt>(f->units_per_EM, 0xffff);
        if (FT_Set_Pixel_Sizes(f, ppem, ppem) != 0)
            c.scalable = false;
    }

    c.hbFont = hb_font_create(hb);
    const int upem = int(c.unitsPerEm);
    hb_font_set_scale(c.hbFont, upem, upem);

    // Axis values: defaults, then the named instance's coordinates, then the
    // caller's, each clamped to its axis.
    c.axes = FaceReading::axes(*c.face);
    if (!c.axes.isEmpty()) {
        std::vector<float> coords;
        std::vector<FT_Fixed> fixed;
        for (const FontVariationAxis &axis : std::as_const(c.axes)) {
            double value = descriptor.variations.value(axis.tag, axis.defaultValue);
            value = variations.value(axis.tag, value);
            if (!std::isfinite(value))
                value = axis.defaultValue;
            value = std::clamp(value, std::min(axis.minimum, axis.maximum), std::max(axis.minimum, axis.maximum));
            c.effective.insert(axis.tag, value);
            coords.push_back(float(value));
            fixed.push_back(FT_Fixed(std::lround(value * 65536.0)));
        }
        hb_font_set_var_coords_design(c.hbFont, coords.data(), unsigned(coords.size()));
        if (FT_HAS_MULTIPLE_MASTERS(f))
            FT_Set_Var_Design_Coordinates(f, FT_UInt(fixed.size()), fixed.data());
    }

    if (!features.isEmpty()) {
        c.featureTable = FaceReading::featureTable(*c.face);
        for (const OpenTypeFeature &feature : FeatureTable::toOpenType(*c.featureTable, features))
            c.hbFeatures.append({feature.tag, feature.value, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END});
    }
    return Font(p);
}

Font Font::withSize(double size) const
{
    if (!d->valid() || !std::isfinite(size) || size <= 0)
        return openFrom(d->descriptor, sourceOf(*d), size, d->requested, d->features);
    auto p = std::make_shared<FontPrivate>();
    p->descriptor = d->descriptor;
    p->size = size;
    p->requested = d->requested;
    p->features = d->features;
    p->core = d->core;
    p->scale = size / p->core->unitsPerEm;
    return Font(p);
}

Font Font::withSettings(const VariationSettings &variations, const FeatureSettings &features) const
{
    return openFrom(d->descriptor, sourceOf(*d), d->size, variations, features);
}

bool Font::isValid() const { return d->valid(); }
QString Font::error() const { return d->error; }
const FontDescriptor &Font::descriptor() const { return d->descriptor; }
double Font::size() const { return d->size; }
VariationSettings Font::variations() const { return d->core->effective; }
const FeatureSettings &Font::features() const { return d->features; }

QString Font::faceKey() const
{
    // The path holds no NUL, and the PostScript name, which may hold
    // anything, comes last.
    const OpenFontFile::Version version = d->core->face ? d->core->face->version() : OpenFontFile::Version();
    const QChar end(0);
    return d->descriptor.path + end + QString::number(d->descriptor.faceIndex) + end + QString::number(version.device)
           + QLatin1Char(':') + QString::number(version.inode) + QLatin1Char(':') + QString::number(version.size)
           + QLatin1Char(':') + QString::number(version.modified) + QLatin1Char(':') + QString::number(version.changed)
           + end + d->descriptor.postScriptName;
}

QStringView Font::pathOfKey(QStringView key)
{
    const qsizetype end = key.indexOf(QChar(0));
    return end < 0 ? key : key.left(end);
}

bool Font::hasLostItsFile() const
{
    // The face is set once, before the font is handed out.
    return d->core->face && d->core->face->fileLost();
}

QString Font::cacheKey() const
{
    return faceKey() + QLatin1Char('@') + QString::number(d->size, 'g', 10) + settingsKey();
}

QString Font::settingsKey() const
{
    QString key;
    for (auto it = d->core->effective.cbegin(); it != d->core->effective.cend(); ++it)
        key += QLatin1Char('|') + FontTag::toString(it.key()) + QLatin1Char('=') + QString::number(it.value(), 'g', 10);
    for (auto it = d->features.cbegin(); it != d->features.cend(); ++it) {
        QList<int> selectors(it.value().cbegin(), it.value().cend());
        std::sort(selectors.begin(), selectors.end());
        key += QLatin1Char('|') + QString::number(it.key()) + QLatin1Char(':');
        for (int s : std::as_const(selectors))
            key += QString::number(s) + QLatin1Char(',');
    }
    return key;
}

QString Font::name(FontNameId id) const
{
    std::lock_guard lock(d->core->mutex);
    if (!d->valid())
        return {};
    const FontDescriptor &desc = d->descriptor;
    if (desc.namedInstance > 0) {
        switch (id) {
        case FontNameId::PostScript:
            return desc.postScriptName;
        case FontNameId::Subfamily:
        case FontNameId::TypographicSubfamily:
            return desc.styleName;
        case FontNameId::FullName:
            return desc.styleName.isEmpty() ? desc.familyName : desc.familyName + QLatin1Char(' ') + desc.styleName;
        default:
            break;
        }
    }
    return FaceReading::name(*d->core->face, int(id));
}

FontTraits Font::traits() const
{
    return d->descriptor.traits;
}

QByteArray Font::table(quint32 tag) const
{
    std::lock_guard lock(d->core->mutex);
    if (!d->valid())
        return {};
    FT_Face f = d->core->face->face();
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(f, tag, 0, nullptr, &length) != 0 || length == 0 || length > (1u << 28))
        return {};
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    if (FT_Load_Sfnt_Table(f, tag, 0, reinterpret_cast<FT_Byte *>(bytes.data()), &length) != 0)
        return {};
    return bytes;
}

bool Font::hasTable(quint32 tag) const
{
    std::lock_guard lock(d->core->mutex);
    if (!d->valid())
        return false;
    FT_ULong length = 0;
    return FT_Load_Sfnt_Table(d->core->face->face(), tag, 0, nullptr, &length) == 0;
}

QList<quint32> Font::tableTags() const
{
    std::lock_guard lock(d->core->mutex);
    QList<quint32> tags;
    if (!d->valid())
        return tags;
    FT_Face f = d->core->face->face();
    FT_ULong count = 0;
    if (FT_Sfnt_Table_Info(f, 0, nullptr, &count) != 0)
        return tags;
    for (FT_UInt i = 0; i < count && i < 4096; ++i) {
        FT_ULong tag = 0, length = 0;
        if (FT_Sfnt_Table_Info(f, i, &tag, &length) == 0)
            tags.append(quint32(tag));
    }
    return tags;
}

CharacterSet Font::characterSet() const
{
    std::lock_guard lock(d->core->mutex);
    if (!d->valid())
        return {};
    FaceCore &c = *d->core;
    if (!c.characterSet) {
        // Bytes of no known file are no one else's: their set is not kept.
        const bool known = c.face->version() != OpenFontFile::Version();
        c.characterSet = CharacterSetCache::get(known ? faceKey() : QString(), [&c] {
            hb_set_t *set = hb_set_create();
            hb_face_collect_unicodes(c.face->hbFace(), set);
            QList<std::pair<char32_t, char32_t>> ranges;
            hb_codepoint_t first = HB_SET_VALUE_INVALID, last = HB_SET_VALUE_INVALID;
            while (hb_set_next_range(set, &first, &last)) {
                if (first > 0x10FFFF)
                    break;
                ranges.append({char32_t(first), char32_t(std::min<hb_codepoint_t>(last, 0x10FFFF))});
            }
            hb_set_destroy(set);
            return CharacterSet(std::move(ranges));
        }, [this] { return hasLostItsFile(); });
    }
    return *c.characterSet;
}

QList<quint32> Font::glyphsForCharacters(QStringView utf16) const
{
    std::lock_guard lock(d->core->mutex);
    QList<quint32> glyphs(utf16.size(), 0);
    if (!d->valid())
        return glyphs;
    for (qsizetype i = 0; i < utf16.size(); ++i) {
        const QChar c = utf16[i];
        char32_t cp = c.unicode();
        if (c.isHighSurrogate()) {
            if (i + 1 >= utf16.size() || !utf16[i + 1].isLowSurrogate())
                continue;
            cp = QChar::surrogateToUcs4(c, utf16[i + 1]);
        } else if (c.isLowSurrogate()) {
            continue; // the pair's glyph sits at the high surrogate
        }
        hb_codepoint_t glyph = 0;
        if (hb_font_get_nominal_glyph(d->core->hbFont, cp, &glyph))
            glyphs[i] = glyph;
    }
    return glyphs;
}

quint32 Font::glyphForCharacter(char32_t codePoint) const
{
    std::lock_guard lock(d->core->mutex);
    hb_codepoint_t glyph = 0;
    if (!d->valid() || !hb_font_get_nominal_glyph(d->core->hbFont, codePoint, &glyph))
        return 0;
    return glyph;
}

int Font::glyphCount() const
{
    std::lock_guard lock(d->core->mutex);
    return d->valid() ? int(std::max<FT_Long>(0, d->core->face->face()->num_glyphs)) : 0;
}

double Font::advance(quint32 glyph) const
{
    std::lock_guard lock(d->core->mutex);
    if (!d->valid() || glyph >= FT_ULong(d->core->face->face()->num_glyphs))
        return 0;
    return hb_font_get_glyph_h_advance(d->core->hbFont, glyph) * d->scale;
}

QList<double> Font::advances(const QList<quint32> &glyphs) const
{
    std::lock_guard lock(d->core->mutex);
    QList<double> result(glyphs.size(), 0.0);
    if (!d->valid())
        return result;
    const auto count = FT_ULong(d->core->face->face()->num_glyphs);
    for (qsizetype i = 0; i < glyphs.size(); ++i)
        if (glyphs[i] < count)
            result[i] = hb_font_get_glyph_h_advance(d->core->hbFont, glyphs[i]) * d->scale;
    return result;
}

GlyphBounds Font::bounds(quint32 glyph) const
{
    std::lock_guard lock(d->core->mutex);
    if (!d->valid() || !d->core->loadOutline(glyph))
        return {};
    FT_Outline &outline = d->core->face->face()->glyph->outline;
    if (outline.n_points <= 0)
        return {};
    FT_BBox box {};
    if (FT_Outline_Get_BBox(&outline, &box) != 0)
        return {};
    const double k = d->scale / 64.0;
    return {box.xMin * k, box.yMin * k, box.xMax * k, box.yMax * k};
}

namespace {

struct PathBuilder
{
    QPainterPath path;
    double k; // 26.6 font units -> points
    bool open = false;

    QPointF point(const FT_Vector *v) const { return {v->x * k, -v->y * k}; }

    static int moveTo(const FT_Vector *to, void *user)
    {
        auto *b = static_cast<PathBuilder *>(user);
        if (b->open)
            b->path.closeSubpath();
        b->path.moveTo(b->point(to));
        b->open = true;
        return 0;
    }
    static int lineTo(const FT_Vector *to, void *user)
    {
        auto *b = static_cast<PathBuilder *>(user);
        b->path.lineTo(b->point(to));
        return 0;
    }
    static int conicTo(const FT_Vector *control, const FT_Vector *to, void *user)
    {
        auto *b = static_cast<PathBuilder *>(user);
        b->path.quadTo(b->point(control), b->point(to));
        return 0;
    }
    static int cubicTo(const FT_Vector *c1, const FT_Vector *c2, const FT_Vector *to, void *user)
    {
        auto *b = static_cast<PathBuilder *>(user);
        b->path.cubicTo(b->point(c1), b->point(c2), b->point(to));
        return 0;
    }
};

} // namespace

QPainterPath Font::glyphPath(quint32 glyph) const
{
    std::lock_guard lock(d->core->mutex);
    if (!d->valid())
        return {};
    const auto cached = d->paths.constFind(glyph);
    if (cached != d->paths.constEnd())
        return *cached;
    QPainterPath result;
    if (d->core->loadOutline(glyph)) {
        FT_Outline &outline = d->core->face->face()->glyph->outline;
        PathBuilder builder;
        builder.k = d->scale / 64.0;
        FT_Outline_Funcs funcs {};
        funcs.move_to = &PathBuilder::moveTo;
        funcs.line_to = &PathBuilder::lineTo;
        funcs.conic_to = &PathBuilder::conicTo;
        funcs.cubic_to = &PathBuilder::cubicTo;
        if (FT_Outline_Decompose(&outline, &funcs, &builder) == 0) {
            if (builder.open)
                builder.path.closeSubpath();
            builder.path.setFillRule(Qt::WindingFill);
            result = builder.path;
        }
    }
    if (d->paths.size() >= s_pathCacheLimit)
        d->paths.clear();
    d->paths.insert(glyph, result);
    return result;
}

bool Font::drawGlyph(quint32 glyph, const QTransform &pointsToPixels, QImage &canvas) const
{
    if (canvas.isNull()
        || (canvas.format() != QImage::Format_Grayscale8 && canvas.format() != QImage::Format_Alpha8))
        return false;
    return drawGlyph(glyph, pointsToPixels, canvas.bits(), canvas.width(), canvas.height(),
                     int(canvas.bytesPerLine()));
}

bool Font::drawGlyph(quint32 glyph, const QTransform &pointsToPixels, uchar *pixels, int width, int height,
                     int bytesPerLine) const
{
    if (!pixels || width <= 0 || height <= 0 || bytesPerLine < width || qint64(width) * height > (1 << 26))
        return false;
    std::lock_guard lock(d->core->mutex);
    if (!d->valid() || !d->core->loadOutline(glyph))
        return false;
    const FT_Outline &source = d->core->face->face()->glyph->outline;
    if (source.n_points <= 0 || source.n_contours <= 0)
        return false;

    // Transform in floating point: 26.6 font units -> points -> canvas pixels
    // (y down) -> FreeType's bitmap space (y up from the bottom row), in 26.6.
    std::vector<FT_Vector> points(size_t(source.n_points));
    const double k = d->scale / 64.0;
    for (int i = 0; i < source.n_points; ++i) {
        const QPointF p = pointsToPixels.map(QPointF(source.points[i].x * k, source.points[i].y * k));
        double x = p.x();
        double y = height - p.y();
        if (!std::isfinite(x) || !std::isfinite(y))
            return false;
        x = std::clamp(x, -s_maxCoordinate, s_maxCoordinate);
        y = std::clamp(y, -s_maxCoordinate, s_maxCoordinate);
        points[size_t(i)] = {FT_Pos(std::lround(x * 64)), FT_Pos(std::lround(y * 64))};
    }
    std::vector<unsigned char> tags(source.tags, source.tags + source.n_points);
    std::vector<short> contours(source.contours, source.contours + source.n_contours);
    FT_Outline outline {};
    outline.n_points = source.n_points;
    outline.n_contours = source.n_contours;
    outline.points = points.data();
    outline.tags = reinterpret_cast<char *>(tags.data());
    outline.contours = contours.data();
    outline.flags = source.flags & FT_OUTLINE_EVEN_ODD_FILL;

    std::vector<unsigned char> coverage(size_t(width) * size_t(height), 0);
    FT_Bitmap bitmap {};
    bitmap.rows = unsigned(height);
    bitmap.width = unsigned(width);
    bitmap.pitch = width;
    bitmap.buffer = coverage.data();
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    FT_Error status;
    {
        std::lock_guard libraryLock(d->core->face->library().mutex());
        status = FT_Outline_Get_Bitmap(d->core->face->library().handle(), &outline, &bitmap);
    }
    if (status != 0)
        return false;
    // White ink over the canvas: dst = ink + dst * (1 - ink).
    for (int y = 0; y < height; ++y) {
        uchar *row = pixels + qsizetype(y) * bytesPerLine;
        const unsigned char *ink = coverage.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x)
            if (ink[x])
                row[x] = uchar(ink[x] + (row[x] * (255 - ink[x]) + 127) / 255);
    }
    return true;
}

QList<FontVariationAxis> Font::variationAxes() const
{
    std::lock_guard lock(d->core->mutex);
    return d->core->axes;
}

FaceMetrics Font::metrics() const
{
    std::lock_guard lock(d->core->mutex);
    FaceMetrics m;
    if (!d->valid())
        return m;
    FT_Face f = d->core->face->face();
    m.unitsPerEm = d->core->unitsPerEm;
    const auto *hhea = static_cast<const TT_HoriHeader *>(FT_Get_Sfnt_Table(f, FT_SFNT_HHEA));
    const auto *os2 = static_cast<const TT_OS2 *>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
    if (hhea && (hhea->Ascender != 0 || hhea->Descender != 0)) {
        m.ascent = hhea->Ascender * d->scale;
        m.descent = -hhea->Descender * d->scale;
        m.leading = hhea->Line_Gap * d->scale;
    } else if (os2) {
        m.ascent = os2->sTypoAscender * d->scale;
        m.descent = -os2->sTypoDescender * d->scale;
        m.leading = os2->sTypoLineGap * d->scale;
    }
    // With variations the OS/2 heights are off; take the drawn letters instead
    // when they exist (MVAR is not applied by FreeType's tables).
    auto letterHeight = [&](char32_t c) -> double {
        hb_codepoint_t glyph = 0;
        if (!hb_font_get_nominal_glyph(d->core->hbFont, c, &glyph) || !d->core->loadOutline(glyph))
            return 0;
        FT_BBox box {};
        if (FT_Outline_Get_BBox(&f->glyph->outline, &box) != 0)
            return 0;
        return box.yMax * d->scale / 64.0;
    };
    if (os2 && os2->version >= 2 && os2->sCapHeight > 0 && d->core->effective.isEmpty())
        m.capHeight = os2->sCapHeight * d->scale;
    else
        m.capHeight = letterHeight(U'H');
    if (os2 && os2->version >= 2 && os2->sxHeight > 0 && d->core->effective.isEmpty())
        m.xHeight = os2->sxHeight * d->scale;
    else
        m.xHeight = letterHeight(U'x');
    return m;
}

QList<FeatureType> Font::featureTable() const
{
    std::lock_guard lock(d->core->mutex);
    if (!d->valid())
        return {};
    if (!d->core->featureTable)
        d->core->featureTable = FaceReading::featureTable(*d->core->face);
    return *d->core->featureTable;
}

QList<OpenTypeFeature> Font::openTypeFeatures() const
{
    std::lock_guard lock(d->core->mutex);
    QList<OpenTypeFeature> result;
    for (const hb_feature_t &f : std::as_const(d->core->hbFeatures))
        result.append({f.tag, f.value});
    return result;
}

namespace {

hb_direction_t toHb(TextDirection direction)
{
    switch (direction) {
    case TextDirection::LeftToRight: return HB_DIRECTION_LTR;
    case TextDirection::RightToLeft: return HB_DIRECTION_RTL;
    case TextDirection::TopToBottom: return HB_DIRECTION_TTB;
    case TextDirection::BottomToTop: return HB_DIRECTION_BTT;
    case TextDirection::Auto: break;
    }
    return HB_DIRECTION_INVALID;
}

TextDirection fromHb(hb_direction_t direction)
{
    switch (direction) {
    case HB_DIRECTION_RTL: return TextDirection::RightToLeft;
    case HB_DIRECTION_TTB: return TextDirection::TopToBottom;
    case HB_DIRECTION_BTT: return TextDirection::BottomToTop;
    default: return TextDirection::LeftToRight;
    }
}

} // namespace

ShapedRun Font::shape(const QString &text, qsizetype start, qsizetype length, const ShapeOptions &options) const
{
    ShapedRun run;
    if (start < 0 || start > text.size())
        return run;
    if (length < 0 || start + length > text.size())
        length = text.size() - start;
    std::lock_guard lock(d->core->mutex);
    if (!d->valid() || length == 0 || text.size() > (1 << 24))
        return run;

    hb_buffer_t *buffer = hb_buffer_create();
    // Room for the whole run at once: a long text grown character by
    // character is copied over and over.
    hb_buffer_pre_allocate(buffer, unsigned(length));
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t *>(text.utf16()), int(text.size()),
                        unsigned(start), int(length));
    if (const hb_direction_t dir = toHb(options.direction); dir != HB_DIRECTION_INVALID)
        hb_buffer_set_direction(buffer, dir);
    if (!options.script.isEmpty()) {
        const QByteArray script = options.script.toLatin1();
        hb_buffer_set_script(buffer, hb_script_from_string(script.constData(), int(script.size())));
    }
    if (!options.language.isEmpty()) {
        const QByteArray language = options.language.toLatin1();
        hb_buffer_set_language(buffer, hb_language_from_string(language.constData(), int(language.size())));
    }
    hb_buffer_guess_segment_properties(buffer);

    std::vector<hb_feature_t> features(d->core->hbFeatures.cbegin(), d->core->hbFeatures.cend());
    for (const OpenTypeFeature &f : options.features)
        features.push_back({f.tag, f.value, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END});
    hb_shape(d->core->hbFont, buffer, features.data(), unsigned(features.size()));

    unsigned count = 0;
    const hb_glyph_info_t *infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t *positions = hb_buffer_get_glyph_positions(buffer, &count);
    run.glyphs.resize(count);
    ShapedGlyph *glyphs = run.glyphs.data();
    for (unsigned i = 0; i < count; ++i) {
        ShapedGlyph &g = glyphs[i];
        g.glyph = infos[i].codepoint;
        g.cluster = int(infos[i].cluster);
        g.xAdvance = positions[i].x_advance * d->scale;
        g.yAdvance = positions[i].y_advance * d->scale;
        g.xOffset = positions[i].x_offset * d->scale;
        g.yOffset = positions[i].y_offset * d->scale;
    }
    run.direction = fromHb(hb_buffer_get_direction(buffer));
    char script[5] = {};
    hb_tag_to_string(hb_script_to_iso15924_tag(hb_buffer_get_script(buffer)), script);
    run.script = QString::fromLatin1(script, 4);
    hb_buffer_destroy(buffer);
    return run;
}

QList<quint32> Font::shapeGlyphIds(const QString &text) const
{
    QList<quint32> ids;
    const ShapedRun run = shape(text);
    ids.reserve(run.glyphs.size());
    for (const ShapedGlyph &g : run.glyphs)
        ids.append(g.glyph);
    return ids;
}
