// A face at a size: glyph lookup, the character set (collected once per
// unchanged file), advances, outline boxes and paths, drawing, variations
// (negative slnt included), tables, names, metrics, shaping, and calls from
// many threads on one shared font.
#include "TestSupport.h"

#include "platform/text/CharacterSetCache.h"
#include "platform/text/Font.h"
#include "platform/text/FontFile.h"
#include "platform/text/FontTag.h"
#include "platform/text/OpenFontFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr quint32 wght = FontTag::make('w', 'g', 'h', 't');
constexpr quint32 wdth = FontTag::make('w', 'd', 't', 'h');
constexpr quint32 slnt = FontTag::make('s', 'l', 'n', 't');

FontDescriptor face(const QString &fixture, int index = 0)
{
    const FontFile file = FontFile::read(TestSupport::fixture(fixture));
    return file.descriptors().value(index);
}

Font font(const QString &fixture, double size = 16, int index = 0, const VariationSettings &v = {})
{
    return Font::open(face(fixture, index), size, v);
}

quint32 glyphOf(const Font &f, QChar c)
{
    return f.glyphsForCharacters(QStringView(&c, 1)).value(0);
}

// The classifier's fit: glyph centred, 80 % of the canvas in its tighter direction.
QTransform fitTransform(const GlyphBounds &box, int width, int height)
{
    const double scale = 0.8 * std::min(height / box.height(), width / box.width());
    QTransform t;
    t.translate(width * 0.5, height * 0.5);
    t.scale(scale, -scale);
    t.translate(-box.midX(), -box.midY());
    return t;
}

struct Ink
{
    int top = -1, bottom = -1, left = -1, right = -1, count = 0;
};

Ink inkOf(const QImage &image)
{
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        const uchar *row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            if (row[x] <= 128)
                continue;
            ++ink.count;
            if (ink.top < 0)
                ink.top = y;
            ink.bottom = y;
            ink.left = ink.left < 0 ? x : std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
        }
    }
    return ink;
}

} // namespace

class TestFont : public QObject
{
    Q_OBJECT

private slots:
    void invalidFontSaysWhy()
    {
        QVERIFY(!Font().isValid());
        QCOMPARE(Font().error(), QStringLiteral("no font"));
        FontDescriptor gone;
        gone.path = QStringLiteral("/nonexistent/font.ttf");
        const Font f = Font::open(gone, 16);
        QVERIFY(!f.isValid());
        QCOMPARE(f.error(), QStringLiteral("no such file"));
        QCOMPARE(f.glyphsForCharacters(u"ab"), (QList<quint32> {0, 0}));
        QVERIFY(f.bounds(1).isEmpty());
        QVERIFY(f.shapeGlyphIds(QStringLiteral("ab")).isEmpty());
        QVERIFY(!Font::open(face("Sans-Regular-OFL.ttf"), 0).isValid());
    }

    void glyphsPerCodeUnit()
    {
        const Font sans = font("Sans-Regular-OFL.ttf");
        const QList<quint32> glyphs = sans.glyphsForCharacters(u"A\u00e9z");
        QCOMPARE(glyphs.size(), 3);
        QVERIFY(glyphs[0] != 0);
        QCOMPARE(glyphs[1], 0u); // not covered
        QVERIFY(glyphs[2] != 0);

        const Font emoji = font("Colour-COLR-emoji.ttf");
        const QList<quint32> pair = emoji.glyphsForCharacters(u"\U0001F600\u2764");
        QCOMPARE(pair.size(), 3);
        QVERIFY(pair[0] != 0);
        QCOMPARE(pair[1], 0u); // the low surrogate
        QVERIFY(pair[2] != 0);
        QCOMPARE(emoji.glyphForCharacter(0x1F600), pair[0]);
        QCOMPARE(emoji.glyphsForCharacters(u"\xd83d"), QList<quint32> {0}); // lone surrogate
    }

    void characterSet_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<qsizetype>("count");
        QTest::newRow("printable ASCII") << "Sans-Regular-OFL.ttf" << qsizetype(95);
        QTest::newRow("woff2 the same") << "Sans-Regular-OFL.woff2" << qsizetype(95);
        QTest::newRow("empty cmap") << "Script-empty-charset.ttf" << qsizetype(0);
        QTest::newRow("private use only") << "Icons-private-use.ttf" << qsizetype(4);
    }
    void characterSet()
    {
        QFETCH(QString, fixture);
        QFETCH(qsizetype, count);
        const CharacterSet set = font(fixture).characterSet();
        QCOMPARE(set.count(), count);
    }

    // A face's character set is collected once for all its openings from one
    // unchanged file (by path, at another size, from the file opened), and
    // afresh once the file has changed: written over in place at the same
    // size, so that only its time tells, or another file of the same size
    // and time renamed over it, so that only its inode tells.
    void characterSetOncePerFile_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<qsizetype>("count"); // the face's set afterwards
        QTest::addColumn<int>("collected");   // how many sets that took
        QTest::newRow("unchanged") << "" << qsizetype(95) << 0;
        QTest::newRow("written in place") << "in place" << qsizetype(4) << 1;
        QTest::newRow("renamed over") << "renamed" << qsizetype(4) << 1;
    }
    void characterSetOncePerFile()
    {
        QFETCH(QString, change);
        QFETCH(qsizetype, count);
        QFETCH(int, collected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Face.ttf"));
        const auto bytesOf = [](const char *fixture) {
            QFile file(TestSupport::fixture(fixture));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const auto write = [](const QString &to, const QByteArray &bytes) {
            QFile file(to);
            return file.open(QIODevice::ReadWrite) && file.write(bytes) == bytes.size();
        };
        QByteArray sans = bytesOf("Sans-Regular-OFL.ttf"); // 95 characters
        QByteArray icons = bytesOf("Icons-private-use.ttf"); // 4
        const qsizetype size = std::max(sans.size(), icons.size());
        sans.append(QByteArray(size - sans.size(), '\0'));
        icons.append(QByteArray(size - icons.size(), '\0'));
        QVERIFY(write(path, sans));
        const FontDescriptor d = FontFile::read(path).descriptors().value(0);

        const int first = CharacterSetCache::collections();
        QCOMPARE(Font::open(d, 16).characterSet().count(), 95);
        QCOMPARE(Font::open(d, 30).characterSet().count(), 95);
        const FontFile held = FontFile::readInPlace(OpenFontFile::open(path, nullptr));
        QCOMPARE(held.openFont(d, 16).characterSet().count(), 95);
        QCOMPARE(CharacterSetCache::collections(), first + 1);
        // A copy of the file in memory shares the set of the file it was read from.
        const FontFile inMemory = FontFile::read(path);
        QVERIFY(inMemory.bytesHeld() > 0);
        QCOMPARE(inMemory.openFont(d, 16).characterSet().count(), 95);
        QCOMPARE(inMemory.openFont(d, 20).characterSet().count(), 95);
        QCOMPARE(CharacterSetCache::collections(), first + 1);

        struct stat was {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &was), 0);
        timespec times[2] = {was.st_atim, was.st_mtim};
        if (change == QLatin1String("in place")) {
            QVERIFY(write(path, icons));
            times[1].tv_sec += 1;
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        } else if (change == QLatin1String("renamed")) {
            const QString other = dir.filePath(QStringLiteral("Other.ttf"));
            QVERIFY(write(other, icons));
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(other).constData(), times, 0), 0);
            QCOMPARE(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
        }
        const int before = CharacterSetCache::collections();
        QCOMPARE(Font::open(d, 16).characterSet().count(), count);
        QCOMPARE(CharacterSetCache::collections(), before + collected);
    }

    // Advances in points at 16 points, exact enough for a 0.1-point pitch test.
    void advances_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<double>>("advances");
        QTest::newRow("1600 upem") << "Pitch-10-10.05.ttf" << "imW." << QList<double> {10, 10, 10.05, 10};
        QTest::newRow("10.1") << "Pitch-10-10.1.ttf" << "iW" << QList<double> {10, 10.1};
        QTest::newRow("zero") << "Pitch-zero-advances.ttf" << "im" << QList<double> {0, 0};
        QTest::newRow("1000 upem") << "Sans-Regular-OFL.ttf" << "H i" << QList<double> {9.6, 4, 4.8};
    }
    void advances()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, text);
        QFETCH(QList<double>, advances);
        const Font f = font(fixture);
        const QList<double> got = f.advances(f.glyphsForCharacters(text));
        QCOMPARE(got.size(), advances.size());
        for (qsizetype i = 0; i < got.size(); ++i)
            QVERIFY2(qAbs(got[i] - advances[i]) < 1e-9, qPrintable(QString::number(got[i], 'g', 17)));
    }

    void boundsAreTightOutlineBoxesInPoints()
    {
        const Font sans = font("Sans-Regular-OFL.ttf");
        // "H": a ring from (50, 0) to (550, 700) in 1000 units.
        const GlyphBounds h = sans.bounds(glyphOf(sans, 'H'));
        QVERIFY(qFuzzyCompare(h.minX, 0.8) && h.minY == 0 && qFuzzyCompare(h.maxX, 8.8) && qFuzzyCompare(h.maxY, 11.2));
        QVERIFY(sans.bounds(glyphOf(sans, ' ')).isEmpty());
        QVERIFY(sans.bounds(0xffff).isEmpty());
        // Twice the size, twice the box.
        const Font big = font("Sans-Regular-OFL.ttf", 32);
        QVERIFY(qFuzzyCompare(big.bounds(glyphOf(big, 'H')).maxY, 22.4));
        // Curves: the box of an ellipse is its extrema, not its control points.
        const Font shapes = font("Sans-plain-n.ttf");
        const GlyphBounds o = shapes.bounds(glyphOf(shapes, 'o'));
        const QRectF path = shapes.glyphPath(glyphOf(shapes, 'o')).boundingRect();
        QVERIFY(qAbs(o.minX - path.left()) < 0.01 && qAbs(o.maxX - path.right()) < 0.01);
        QVERIFY(qAbs(o.maxY + path.top()) < 0.01 && qAbs(o.minY + path.bottom()) < 0.01);
    }

    void colourBitmapGlyphsHaveNoOutline()
    {
        const Font sbix = font("Colour-sbix-bitmaps.ttf");
        const quint32 star = sbix.glyphForCharacter(0x1F31F);
        QVERIFY(star != 0);
        QVERIFY(sbix.bounds(star).isEmpty());
        QImage canvas(20, 20, QImage::Format_Grayscale8);
        canvas.fill(0);
        QVERIFY(!sbix.drawGlyph(star, QTransform(), canvas));
    }

    void variationsReachOutlinesAndAdvances()
    {
        const Font regular = font("Var-wght-wdth.ttf", 16, 1);
        const Font condensed = font("Var-wght-wdth.ttf", 16, 3); // Condensed Bold, wdth 75
        QCOMPARE(condensed.variations(), (VariationSettings {{wdth, 75}, {wght, 700}}));
        const quint32 h = glyphOf(regular, 'H');
        QCOMPARE(regular.advance(h), 9.6);
        QCOMPARE(condensed.advance(h), 7.2);
        QVERIFY(condensed.bounds(h).maxX < regular.bounds(h).maxX);

        // Caller's values override the instance; out-of-range values clamp.
        const Font heavy = Font::open(face("Var-wght-wdth.ttf", 0), 16, {{wght, 5000}});
        QCOMPARE(heavy.variations().value(wght), 900.0);
        QCOMPARE(heavy.variations().value(wdth), 100.0);
        const Font thin = Font::open(face("Var-wght-wdth.ttf", 0), 16);
        QImage a(100, 120, QImage::Format_Grayscale8), b(100, 120, QImage::Format_Grayscale8);
        a.fill(0);
        b.fill(0);
        const GlyphBounds box = thin.bounds(h);
        QVERIFY(thin.drawGlyph(h, fitTransform(box, 100, 120), a));
        QVERIFY(heavy.drawGlyph(h, fitTransform(box, 100, 120), b));
        QVERIFY(inkOf(b).count > inkOf(a).count * 3);
    }

    // The instance's slnt -10 must lean the glyphs (FreeType alone draws it upright).
    void negativeInstanceCoordinatesSlant()
    {
        const Font upright = font("Var-wght-slnt.ttf", 16, 0);
        const Font italic = font("Var-wght-slnt.ttf", 16, 1);
        QCOMPARE(italic.variations().value(slnt), -10.0);
        const quint32 h = glyphOf(upright, 'H');
        const GlyphBounds a = upright.bounds(h);
        const GlyphBounds b = italic.bounds(h);
        QCOMPARE(b.minY, a.minY);
        QVERIFY2(b.width() > a.width() + 1, qPrintable(QStringLiteral("%1 vs %2").arg(b.width()).arg(a.width())));
        // The same through explicit variations on the default face.
        const Font viaSettings = Font::open(face("Var-wght-slnt.ttf", 0), 16, {{slnt, -10}});
        QCOMPARE(viaSettings.bounds(h), b);
    }

    void drawsCentredAntialiasedInk()
    {
        const Font sans = font("Sans-plain-n.ttf");
        const quint32 n = glyphOf(sans, 'n');
        const GlyphBounds box = sans.bounds(n);
        QImage canvas(160, 200, QImage::Format_Grayscale8);
        canvas.fill(0);
        QVERIFY(sans.drawGlyph(n, fitTransform(box, 160, 200), canvas));
        const Ink ink = inkOf(canvas);
        // 80 % of the tighter direction, centred.
        const double scale = 0.8 * std::min(200 / box.height(), 160 / box.width());
        QVERIFY(qAbs((ink.bottom - ink.top + 1) - box.height() * scale) <= 1.5);
        QVERIFY(qAbs((ink.right - ink.left + 1) - box.width() * scale) <= 1.5);
        QVERIFY(qAbs((ink.top + ink.bottom) / 2.0 - 99.5) <= 1);
        QVERIFY(qAbs((ink.left + ink.right) / 2.0 - 79.5) <= 1);
        // Anti-aliased: some partial coverage on the edges.
        bool partial = false;
        for (int y = 0; y < canvas.height() && !partial; ++y)
            for (int x = 0; x < canvas.width(); ++x)
                partial = partial || (canvas.pixel(x, y) & 0xff) % 255 != 0;
        QVERIFY(partial);
        // Deterministic: the same call gives the same bytes.
        QImage again(160, 200, QImage::Format_Grayscale8);
        again.fill(0);
        sans.drawGlyph(n, fitTransform(box, 160, 200), again);
        QCOMPARE(again, canvas);
        // Into a plain buffer the same.
        QByteArray plain(160 * 200, '\0');
        sans.drawGlyph(n, fitTransform(box, 160, 200), reinterpret_cast<uchar *>(plain.data()), 160, 200, 160);
        QCOMPARE(QImage(reinterpret_cast<const uchar *>(plain.constData()), 160, 200, 160, QImage::Format_Grayscale8),
                 canvas);
    }

    void drawingRejectsBadCanvases()
    {
        const Font sans = font("Sans-Regular-OFL.ttf");
        const quint32 h = glyphOf(sans, 'H');
        QImage rgb(10, 10, QImage::Format_RGB32);
        QVERIFY(!sans.drawGlyph(h, QTransform(), rgb));
        QImage null;
        QVERIFY(!sans.drawGlyph(h, QTransform(), null));
        QImage small(10, 10, QImage::Format_Grayscale8);
        small.fill(0);
        QVERIFY(sans.drawGlyph(h, QTransform::fromScale(1e12, 1e12), small)); // clamped, no overflow
        QVERIFY(!sans.drawGlyph(h, QTransform::fromScale(qInf(), 1), small));
    }

    void glyphPathFollowsQtOrientation()
    {
        const Font sans = font("Sans-Regular-OFL.ttf");
        const QPainterPath path = sans.glyphPath(glyphOf(sans, 'H'));
        QCOMPARE(path.boundingRect(), QRectF(QPointF(0.8, -11.2), QPointF(8.8, 0)));
        QVERIFY(!path.contains(QPointF(4.8, -5.6))); // the counter
        QVERIFY(path.contains(QPointF(1.2, -5.6)));  // the stroke
        QVERIFY(sans.glyphPath(glyphOf(sans, ' ')).isEmpty());
        const Font cff = font("Sans-Italic-Ubuntu.otf");
        QCOMPARE(cff.glyphPath(glyphOf(cff, 'H')).boundingRect(), path.boundingRect());
    }

    void tables()
    {
        const Font sans = font("Sans-Regular-OFL.ttf");
        constexpr quint32 os2 = FontTag::make('O', 'S', '/', '2');
        QVERIFY(sans.hasTable(os2));
        QVERIFY(sans.table(os2).size() >= 78);
        QVERIFY(sans.tableTags().contains(FontTag::make('c', 'm', 'a', 'p')));
        QVERIFY(!sans.hasTable(FontTag::make('C', 'O', 'L', 'R')));
        QVERIFY(sans.table(FontTag::make('C', 'O', 'L', 'R')).isEmpty());
        QCOMPARE(font("OS2-33-bytes.ttf").table(os2).size(), 33);
        QCOMPARE(font("OS2-34-bytes.ttf").table(os2).size(), 34);
        QVERIFY(!font("OS2-none.ttf").hasTable(os2));
        QVERIFY(font("Colour-COLR-emoji.ttf").tableTags().contains(FontTag::make('C', 'O', 'L', 'R')));
        QVERIFY(font("Colour-sbix-bitmaps.ttf").tableTags().contains(FontTag::make('s', 'b', 'i', 'x')));
        QVERIFY(font("Sans-Regular-OFL.woff2").tableTags().contains(FontTag::make('c', 'm', 'a', 'p')));
        QVERIFY(font("Sans-Regular-OFL.woff").hasTable(os2));
    }

    void names_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("face");
        QTest::addColumn<int>("nameId");
        QTest::addColumn<QString>("value");
        QTest::newRow("designer untrimmed") << "Sans-Regular-OFL.ttf" << 0 << 9 << "  Ada Lindqvist \n";
        QTest::newRow("no licence") << "Licence-None.ttf" << 0 << 13 << "";
        QTest::newRow("Mac Roman accents") << "Names-MacRoman-only.ttf" << 0 << 9 << QStringLiteral("Zoë Müller");
        QTest::newRow("Mac Roman family") << "Names-MacRoman-only.ttf" << 0 << 1 << QStringLiteral("Café Crème");
        QTest::newRow("woff2") << "Sans-Regular-OFL.woff2" << 0 << 6 << "FixtureSans-Regular";
        QTest::newRow("instance PostScript name") << "Var-wght-slnt.ttf" << 1 << 6 << "FixtureSlant-Italic";
        QTest::newRow("instance full name") << "Var-wght-slnt.ttf" << 2 << 4 << "Fixture Slant Bold Italic";
        QTest::newRow("dfont second face") << "Dfont-2faces.dfont" << 1 << 2 << "Bold";
    }
    void names()
    {
        QFETCH(QString, fixture);
        QFETCH(int, face);
        QFETCH(int, nameId);
        QFETCH(QString, value);
        QCOMPARE(font(fixture, 16, face).name(FontNameId(nameId)), value);
    }

    void windowsNamesWinOverMac()
    {
        const Font both = font("Names-Windows-and-Mac.ttf");
        QCOMPARE(both.name(FontNameId::Family), QStringLiteral("Fixture Both"));
        QCOMPARE(both.name(FontNameId::PostScript), QStringLiteral("FixtureBoth-Regular"));
    }

    void axesInFvarOrder()
    {
        const QList<FontVariationAxis> axes = font("Var-no-instances.ttf").variationAxes();
        QCOMPARE(axes.size(), 3);
        QCOMPARE(FontTag::toString(axes[0].tag), QStringLiteral("wght"));
        QCOMPARE(axes[0].name, QStringLiteral("Weight"));
        QCOMPARE(axes[0].minimum, 100.0);
        QCOMPARE(axes[0].defaultValue, 400.0);
        QCOMPARE(axes[0].maximum, 900.0);
        QCOMPARE(FontTag::toString(axes[1].tag), QStringLiteral("XOPQ"));
        QCOMPARE(axes[1].name, QStringLiteral("Axis"));
        QCOMPARE(axes[2].minimum, axes[2].maximum);
        QVERIFY(font("Sans-Regular-OFL.ttf").variationAxes().isEmpty());
        const QList<FontVariationAxis> slant = font("Var-wght-slnt.ttf").variationAxes();
        QCOMPARE(slant[1].minimum, -10.0);
    }

    void metrics()
    {
        const FaceMetrics m = font("Sans-Regular-OFL.ttf").metrics();
        QCOMPARE(m.unitsPerEm, 1000.0);
        QCOMPARE(m.capHeight, 11.2);
        QCOMPARE(m.xHeight, 8.0);
        QVERIFY(m.ascent > 0 && m.descent >= 0);
        const FaceMetrics pitch = font("Pitch-10-10.05.ttf").metrics();
        QCOMPARE(pitch.unitsPerEm, 1600.0);
    }

    void shapesWithClustersAndPositions()
    {
        const Font f = font("Features-smcp-salt-liga-ss01-kern.ttf", 20);
        const ShapedRun plain = f.shape(QStringLiteral("xfiy"));
        QCOMPARE(plain.glyphs.size(), 3); // "fi" is a ligature
        QCOMPARE(plain.glyphs[1].cluster, 1);
        QCOMPARE(plain.glyphs[2].cluster, 3);
        QCOMPARE(plain.direction, TextDirection::LeftToRight);
        QCOMPARE(plain.script, QStringLiteral("Latn"));

        ShapeOptions noLiga;
        noLiga.features = {{FontTag::make('l', 'i', 'g', 'a'), 0}};
        QCOMPARE(f.shape(QStringLiteral("xfiy"), 0, -1, noLiga).glyphs.size(), 4);

        // A sub-range keeps clusters relative to the whole text.
        const ShapedRun part = f.shape(QStringLiteral("abcd"), 2, 2);
        QCOMPARE(part.glyphs.size(), 2);
        QCOMPARE(part.glyphs[0].cluster, 2);
        // Advances in points: 600 units at 20 points.
        QCOMPARE(part.glyphs[0].xAdvance, f.advance(part.glyphs[0].glyph));

        // Kerning moves "AV" closer than the sum of advances.
        const ShapedRun av = f.shape(QStringLiteral("AV"));
        const QList<double> raw = f.advances({av.glyphs[0].glyph, av.glyphs[1].glyph});
        QVERIFY(av.advance() < raw[0] + raw[1]);

        // Right-to-left text comes out in visual order.
        const Font arabic = font("Script-arabic.ttf");
        const ShapedRun rtl = arabic.shape(QStringLiteral("\u0627\u0628"));
        QCOMPARE(rtl.direction, TextDirection::RightToLeft);
        QCOMPARE(rtl.script, QStringLiteral("Arab"));
        QCOMPARE(rtl.glyphs.size(), 2);
        QCOMPARE(rtl.glyphs[0].cluster, 1);
        QVERIFY(f.shape(QString()).glyphs.isEmpty());
        QVERIFY(f.shape(QStringLiteral("ab"), 5, 1).glyphs.isEmpty());
    }

    void cacheKeyTellsSettingsApart()
    {
        const FontDescriptor d = face("Var-wght-wdth.ttf", 0);
        QCOMPARE(Font::open(d, 16).cacheKey(), Font::open(d, 16).cacheKey());
        QVERIFY(Font::open(d, 16).cacheKey() != Font::open(d, 17).cacheKey());
        QVERIFY(Font::open(d, 16).cacheKey() != Font::open(d, 16, {{wght, 500}}).cacheKey());
        QVERIFY(Font::open(d, 16).cacheKey() != Font::open(d, 16, {}, {{1, {4}}}).cacheKey());
        QCOMPARE(Font::open(d, 16).withSize(20).size(), 20.0);
    }

    // Every call on every face of every damaged fixture returns.
    void damagedFacesNeverCrash()
    {
        const QDir dir(TestSupport::fixturesDir());
        for (const QString &name : dir.entryList({"Bad-*", "OS2-*", "Distressed-*"}, QDir::Files)) {
            const FontFile file = FontFile::read(dir.filePath(name));
            for (const FontDescriptor &d : file.descriptors()) {
                const Font f = Font::open(d, 16, {{wght, 650}});
                f.characterSet();
                for (int id : {0, 1, 2, 4, 6, 9, 13})
                    f.name(FontNameId(id));
                const QList<quint32> glyphs = f.glyphsForCharacters(u"anoecsHW.i");
                f.advances(glyphs);
                QImage canvas(40, 48, QImage::Format_Grayscale8);
                canvas.fill(0);
                for (quint32 g : glyphs) {
                    const GlyphBounds box = f.bounds(g);
                    f.glyphPath(g);
                    if (!box.isEmpty())
                        f.drawGlyph(g, fitTransform(box, 40, 48), canvas);
                }
                f.variationAxes();
                f.metrics();
                f.featureTable();
                f.tableTags();
                f.shapeGlyphIds(QStringLiteral("office"));
            }
        }
    }

    // Letters of hundreds of contours and thousands of points: bounded time.
    void distressedFaceTakesBoundedTime()
    {
        const Font f = font("Distressed-display-heavy.ttf");
        QVERIFY(f.isValid());
        QElapsedTimer timer;
        timer.start();
        for (QChar c : QStringLiteral("anoecsbHNAZzimW")) {
            const quint32 g = glyphOf(f, c);
            const GlyphBounds box = f.bounds(g);
            QVERIFY(!box.isEmpty());
            QImage canvas(200, 240, QImage::Format_Grayscale8);
            canvas.fill(0);
            QVERIFY(f.drawGlyph(g, fitTransform(box, 200, 240), canvas));
        }
        // A hang, not a slow machine: how fast is the bench's concern.
        QVERIFY2(timer.elapsed() < TestSupport::waitMs, qPrintable(QString::number(timer.elapsed())));
    }

    // A file cut short after it was opened: reads fail, nothing crashes.
    void fileTruncatedWhileOpen()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cut.ttf"));
        QVERIFY(QFile::copy(TestSupport::fixture("Sans-Regular-OFL.ttf"), path));
        const FontFile file = FontFile::read(path);
        QCOMPARE(file.descriptors().size(), 1);
        const Font f = Font::open(file.descriptors().first(), 16);
        QVERIFY(f.isValid());
        QVERIFY(::truncate(QFile::encodeName(path).constData(), 64) == 0);
        const QList<quint32> glyphs = f.glyphsForCharacters(u"ABCxyz");
        for (quint32 g : glyphs) {
            f.bounds(g);
            f.glyphPath(g);
        }
        f.table(FontTag::make('n', 'a', 'm', 'e'));
        f.shapeGlyphIds(QStringLiteral("xyz"));
        QVERIFY(FontFile::read(path).descriptors().isEmpty());
    }

    // Hundreds of fonts kept open (a drawing cache) hold a bounded number of
    // descriptors and keep working; a file replaced meanwhile is not read.
    void manyOpenFontsShareFewDescriptors()
    {
        auto openDescriptors = [] { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size(); };
        const qsizetype before = openDescriptors();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Sans.ttf"));
        QVERIFY(QFile::copy(TestSupport::fixture("Sans-Regular-OFL.ttf"), path));
        const FontDescriptor d = FontFile::read(path).descriptors().value(0);
        QList<Font> fonts;
        for (int i = 0; i < 600; ++i)
            fonts << Font::open(d, 8 + i * 0.1);
        QVERIFY(openDescriptors() - before <= 300);
        const quint32 h = glyphOf(fonts.first(), 'H');
        for (const Font &f : std::as_const(fonts))
            QVERIFY(qAbs(f.bounds(h).maxY - f.size() * 0.7) < 1e-9);

        // Replace the file: fonts whose descriptor was closed must not read the newcomer.
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::copy(TestSupport::fixture("Sans-Bold-Apache.ttf"), path));
        const quint32 b = glyphOf(fonts.first(), 'B');
        for (const Font &f : std::as_const(fonts)) {
            const GlyphBounds box = f.bounds(b);
            QVERIFY(box.isEmpty() || qAbs(box.maxY - f.size() * 0.7) < 1e-9);
        }
    }

    // One shared font used from many threads gives what one thread gives.
    void sharedFontOnManyThreads()
    {
        const Font f = font("Features-smcp-salt-liga-ss01-kern.ttf");
        auto work = [f](int i) {
            QString out;
            const QString text = QStringLiteral("office %1 AV").arg(i % 7);
            for (quint32 g : f.shapeGlyphIds(text))
                out += QString::number(g) + QLatin1Char(',');
            const quint32 a = f.glyphForCharacter(U'a' + char32_t(i % 26));
            const GlyphBounds box = f.bounds(a);
            out += QStringLiteral("|%1 %2 %3|").arg(box.minX).arg(box.maxY).arg(f.advance(a));
            out += f.name(FontNameId::Designer) + f.name(FontNameId::PostScript);
            out += QString::number(f.glyphPath(a).elementCount());
            out += QString::number(f.characterSet().count());
            return out;
        };
        QList<int> inputs;
        for (int i = 0; i < 400; ++i)
            inputs << i;
        QStringList expected;
        for (int i : inputs)
            expected << work(i);
        const QStringList results = QtConcurrent::blockingMapped<QStringList>(inputs, work);
        QCOMPARE(results, expected);
    }

    // Fonts opened on pool threads outlive them and close on the main thread.
    void fontsOutliveTheirThread()
    {
        const FontDescriptor d = face("Collection-3faces.ttc", 1);
        QList<int> sizes {10, 12, 14, 16, 18, 20, 22, 24};
        const QList<Font> fonts = QtConcurrent::blockingMapped<QList<Font>>(sizes, [d](int size) {
            return Font::open(d, size);
        });
        for (const Font &f : fonts) {
            QVERIFY(f.isValid());
            QCOMPARE(f.name(FontNameId::Subfamily), QStringLiteral("Bold"));
        }
    }
};

QTEST_GUILESS_MAIN(TestFont)
#include "TestFont.moc"
