// Glyph rasters: drawing a glyph centred into its canvas, and the shape
// measurements on hand-drawn pixel shapes (where every row is known) and on
// fixture letters.
#include "TestSupport.h"

#include "platform/text/Font.h"
#include "platform/text/FontFile.h"
#include "styles/GlyphRaster.h"

#include <QElapsedTimer>
#include <QTest>

namespace {

Font fixtureFont(const QString &name, double size = 16)
{
    const FontFile file = FontFile::read(TestSupport::fixture(name));
    if (file.descriptors().isEmpty())
        return Font();
    return Font::open(file.descriptors().first(), size);
}

// A black canvas to paint white rectangles and holes into.
struct Canvas
{
    qint64 width = 200;
    qint64 height = 240;
    QByteArray pixels = QByteArray(200 * 240, '\0');

    // Columns x0...x1 and rows y0...y1, both ends included.
    Canvas &fill(qint64 x0, qint64 y0, qint64 x1, qint64 y1, char value = char(255))
    {
        for (qint64 y = y0; y <= y1; ++y)
            for (qint64 x = x0; x <= x1; ++x)
                pixels[y * width + x] = value;
        return *this;
    }
    Canvas &clear(qint64 x0, qint64 y0, qint64 x1, qint64 y1) { return fill(x0, y0, x1, y1, 0); }
    // A rectangular ring: sides `side` thick, top and bottom `end` thick.
    Canvas &ring(qint64 x0, qint64 y0, qint64 x1, qint64 y1, qint64 side, qint64 end)
    {
        fill(x0, y0, x1, y1);
        return clear(x0 + side, y0 + end, x1 - side, y1 - end);
    }
    GlyphRaster raster() const
    {
        const std::optional<GlyphRaster> r = GlyphRaster::fromPixels(width, height, pixels);
        if (!r)
            qFatal("shape too small for a raster");
        return *r;
    }
};

} // namespace

class TestGlyphRaster : public QObject
{
    Q_OBJECT

private slots:
    void inkBoxDecidesWhetherThereIsARaster_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("raster");
        QTest::newRow("31 rows") << 31 << 40 << false;
        QTest::newRow("32 rows, 22 columns") << 32 << 22 << true;
        QTest::newRow("32 rows, 21 columns") << 32 << 21 << false;
    }

    void inkBoxDecidesWhetherThereIsARaster()
    {
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(bool, raster);
        Canvas canvas;
        canvas.fill(50, 60, 50 + columns - 1, 60 + rows - 1);
        const std::optional<GlyphRaster> r = GlyphRaster::fromPixels(canvas.width, canvas.height, canvas.pixels);
        QCOMPARE(r.has_value(), raster);
        if (r) {
            QCOMPARE(r->top(), 60);
            QCOMPARE(r->bottom(), 60 + rows - 1);
            QCOMPARE(r->left(), 50);
            QCOMPARE(r->right(), 50 + columns - 1);
        }
    }

    void inkIsAbove128()
    {
        Canvas canvas;
        canvas.fill(10, 10, 60, 60, char(128));
        QVERIFY(!GlyphRaster::fromPixels(canvas.width, canvas.height, canvas.pixels));
        canvas.fill(10, 10, 60, 60, char(129));
        QVERIFY(GlyphRaster::fromPixels(canvas.width, canvas.height, canvas.pixels));
        QVERIFY(!GlyphRaster::fromPixels(10, 10, QByteArray(99, '\0')));
    }

    void holes_data()
    {
        QTest::addColumn<int>("holeWidth");
        QTest::addColumn<int>("holeHeight");
        QTest::addColumn<bool>("openToTheBorder");
        QTest::addColumn<int>("holes");
        QTest::newRow("11 pixels is no hole") << 11 << 1 << false << 0;
        QTest::newRow("12 pixels is a hole") << 4 << 3 << false << 1;
        QTest::newRow("one-pixel opening to the outside") << 20 << 20 << true << 0;
    }

    void holes()
    {
        QFETCH(int, holeWidth);
        QFETCH(int, holeHeight);
        QFETCH(bool, openToTheBorder);
        QFETCH(int, holes);
        Canvas canvas;
        canvas.fill(40, 40, 120, 140).clear(60, 70, 60 + holeWidth - 1, 70 + holeHeight - 1);
        if (openToTheBorder)
            canvas.clear(70, 40, 70, 69); // a one-pixel channel up to the box's top row
        const GlyphRaster r = canvas.raster();
        QCOMPARE(r.holeCount(), holes);
        QCOMPARE(r.largestHoleCentreY().has_value(), holes > 0);
        QCOMPARE(r.componentShares(false).size(), openToTheBorder ? 0 : 1);
    }

    // A double-storey letter: the larger, lower counter is the one measured.
    void largestHoleWinsTheCentre()
    {
        Canvas canvas;
        canvas.fill(40, 40, 120, 139).clear(60, 50, 100, 69).clear(60, 90, 100, 129);
        const GlyphRaster r = canvas.raster();
        QCOMPARE(r.holeCount(), 2);
        // rows 90...129 counted from the box top (40), over 100 rows
        QCOMPARE(*r.largestHoleCentreY(), (109.5 - 40) / 100);
        const QList<double> counters = r.componentShares(false);
        QCOMPARE(counters.size(), 2);
        QVERIFY(counters[0] > counters[1]);
        const QList<double> ink = r.componentShares(true);
        QCOMPARE(ink.size(), 1);
        QCOMPARE(ink.first(), (8100.0 - 41 * 20 - 41 * 40) / 8100);
    }

    void ovalContrastAndStress_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("end");
        QTest::addColumn<double>("contrast");
        QTest::addColumn<double>("stress");
        // Steep angles all cross the 4-pixel ends in about 4 pixels and the
        // smallest angle keeps the tie, so the answer is only "not level".
        QTest::newRow("thin top and bottom") << 12 << 4 << 3.0 << -1.0;
        QTest::newRow("thin sides") << 4 << 12 << 1.0 / 3 << 90.0;
        // Equal at every angle: 0 degrees, measured first, keeps every tie.
        QTest::newRow("even stroke") << 8 << 8 << 1.0 << 90.0;
        QTest::newRow("single-pixel sides") << 1 << 6 << 1.0 << 90.0;
    }

    void ovalContrastAndStress()
    {
        QFETCH(int, side);
        QFETCH(int, end);
        QFETCH(double, contrast);
        QFETCH(double, stress);
        Canvas canvas;
        canvas.ring(40, 40, 140, 160, side, end);
        const GlyphRaster r = canvas.raster();
        QCOMPARE(r.ovalContrast(), contrast);
        if (stress < 0)
            QVERIFY(r.stressDeviation() < 45);
        else
            QCOMPARE(r.stressDeviation(), stress);
        QCOMPARE(r.squareness(), 1.0);
        QCOMPARE(r.holeCount(), 1);
    }

    // An inverted T: a 10-pixel stem on a 40-pixel, 5-row foot.
    void feetAndStems()
    {
        Canvas canvas;
        canvas.fill(65, 100, 74, 149).fill(50, 145, 89, 149);
        const GlyphRaster r = canvas.raster();
        QCOMPARE(r.footToStem(), 4.0);
        // Rows 148...145 keep the foot's width: 4 rows over a stem of 10.
        QCOMPARE(r.footThicknessRatio(), 0.4);
        QCOMPARE(r.stemToHeight(), 10.0 / 49);
        QCOMPARE(r.inkShare(), (10.0 * 45 + 40.0 * 5) / (40.0 * 50));
        QCOMPARE(r.rowExtent(147), 40);
        QCOMPARE(r.rowExtent(-1), 0);
        QCOMPARE(r.rowExtent(100000), 0);
    }

    void rightAperture()
    {
        Canvas closed;
        closed.ring(0, 0, 39, 39, 5, 5);
        // Column 31 meets the top (rows 0-4) and bottom (35-39) strokes.
        QCOMPARE(*closed.raster().rightApertureGap(), (35.0 - 4) / 40);
        Canvas solid;
        solid.fill(0, 0, 39, 39);
        QVERIFY(!solid.raster().rightApertureGap());
    }

    void roundCaps_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("capRows");
        QTest::addColumn<bool>("round");
        QTest::newRow("capped, 45 rows") << 45 << 5 << true;
        QTest::newRow("capped, but 41 rows") << 41 << 5 << false;
        QTest::newRow("capped, 42 rows") << 42 << 5 << true;
        QTest::newRow("flat top") << 45 << 0 << false;
        QTest::newRow("long taper") << 45 << 15 << false;
    }

    void roundCaps()
    {
        QFETCH(int, rows);
        QFETCH(int, capRows);
        QFETCH(bool, round);
        // A 24-pixel stem whose first rows are 12 pixels wide and centred.
        Canvas canvas;
        canvas.fill(58, 50 + capRows, 81, 50 + rows - 1);
        if (capRows > 0)
            canvas.fill(64, 50, 75, 50 + capRows - 1);
        QCOMPARE(canvas.raster().hasRoundCaps(), round);
    }

    void trapSlits_data()
    {
        QTest::addColumn<int>("slitRows");
        QTest::addColumn<int>("gap");
        QTest::addColumn<bool>("slit");
        // A letter 40 rows high allows at most 2 x 40 / 5 = 16 slit rows.
        QTest::newRow("16 rows") << 16 << 3 << true;
        QTest::newRow("17 rows") << 17 << 3 << false;
        QTest::newRow("7 rows") << 7 << 3 << false;
        QTest::newRow("8 rows") << 8 << 3 << true;
        QTest::newRow("one-pixel seams") << 12 << 1 << false;
        QTest::newRow("too wide to be a slit") << 12 << 7 << false;
    }

    void trapSlits()
    {
        QFETCH(int, slitRows);
        QFETCH(int, gap);
        QFETCH(bool, slit);
        Canvas canvas;
        canvas.fill(50, 50, 89, 89).clear(70, 60, 70 + gap - 1, 60 + slitRows - 1);
        QCOMPARE(canvas.raster().hasTrapSlit(), slit);
    }

    void edgesOfBlocksAndCurves()
    {
        // A plus sign of 16-pixel blocks: every profile steps by 16.
        Canvas plus;
        plus.fill(66, 50, 81, 97).fill(50, 66, 97, 81);
        const GlyphRaster blocky = plus.raster();
        QVERIFY(blocky.isPixelated());
        // The left edge kinks twice at each of its two steps, over 34 rows.
        QCOMPARE(blocky.edgeWobble(), 4.0 / 32);
        const GlyphRaster::EdgeProfiles profiles = blocky.edgeProfiles();
        QCOMPARE(profiles.left.size(), 48 - 2 * 5);
        QCOMPARE(profiles.left.first(), 66);
        QCOMPARE(profiles.left[20], 50);

        // A plain rectangle has nothing that steps.
        Canvas block;
        block.fill(50, 50, 97, 97);
        QVERIFY(!block.raster().isPixelated());

        // An outline "o" is curved, not stepped.
        const std::optional<GlyphRaster> o = GlyphRaster::create(fixtureFont("Sans-plain-n.ttf"), u'o', 200, 240);
        QVERIFY(o);
        QVERIFY(!o->isPixelated());
    }

    void drawsFixtureLetters()
    {
        const Font sans = fixtureFont("Sans-plain-n.ttf");
        const std::optional<GlyphRaster> o = GlyphRaster::create(sans, u'o', 200, 240);
        QVERIFY(o);
        QCOMPARE(o->width(), 200);
        QCOMPARE(o->height(), 240);
        QCOMPARE(o->pixels().size(), 200 * 240);
        QCOMPARE(o->holeCount(), 1);
        // Fitted to 80 % of the canvas in its tighter direction, centred.
        const qint64 boxWidth = o->right() - o->left() + 1, boxHeight = o->bottom() - o->top() + 1;
        QVERIFY(qAbs(qMax(double(boxWidth) / 200, double(boxHeight) / 240) - 0.8) < 0.02);
        QVERIFY(qAbs((o->left() + o->right()) / 2.0 - 100) <= 1);
        QVERIFY(qAbs((o->top() + o->bottom()) / 2.0 - 120) <= 1);

        QVERIFY(!GlyphRaster::create(sans, u' ', 200, 240));
        QVERIFY(!GlyphRaster::create(sans, u'\u4E2D', 200, 240));
        QVERIFY(!GlyphRaster::create(sans, u'o', 0, 240));
        QVERIFY(!GlyphRaster::create(Font(), u'o', 200, 240));
    }

    // A face whose glyph edges fall on pixel boundaries of the 200 x 240
    // canvas: the drawing itself is checked to the pixel.
    void calibratedGlyphs_data()
    {
        QTest::addColumn<QChar>("character");
        QTest::addColumn<bool>("raster");
        QTest::addColumn<QList<qint64>>("box"); // top, bottom, left, right
        QTest::addColumn<int>("holes");
        QTest::newRow("22 x 32 ink") << QChar('a') << true << QList<qint64>{100, 131, 80, 101} << 0;
        QTest::newRow("31 rows") << QChar('b') << false << QList<qint64>{} << 0;
        QTest::newRow("21 columns") << QChar('B') << false << QList<qint64>{} << 0;
        QTest::newRow("12-pixel counter") << QChar('c') << true << QList<qint64>{60, 99, 60, 99} << 1;
        QTest::newRow("11-pixel counter") << QChar('d') << true << QList<qint64>{60, 99, 60, 99} << 0;
        QTest::newRow("counter open by one pixel") << QChar('e') << true << QList<qint64>{60, 99, 60, 99} << 0;
        QTest::newRow("1-pixel ring") << QChar('o') << true << QList<qint64>{} << 1;
        QTest::newRow("10-pixel ring") << QChar('O') << true << QList<qint64>{} << 1;
    }

    void calibratedGlyphs()
    {
        QFETCH(QChar, character);
        QFETCH(bool, raster);
        QFETCH(QList<qint64>, box);
        QFETCH(int, holes);
        const auto r = GlyphRaster::create(fixtureFont("Raster-calibrated-grid.ttf"), character.unicode(), 200, 240);
        QCOMPARE(r.has_value(), raster);
        if (!r)
            return;
        if (!box.isEmpty())
            QCOMPARE((QList<qint64>{r->top(), r->bottom(), r->left(), r->right()}), box);
        QCOMPARE(r->holeCount(), holes);
    }

    void calibratedRings()
    {
        const Font font = fixtureFont("Raster-calibrated-grid.ttf");
        const auto thin = GlyphRaster::create(font, u'o', 200, 240);
        const auto even = GlyphRaster::create(font, u'O', 200, 240);
        QVERIFY(thin && even);
        QCOMPARE(thin->right() - thin->left() + 1, 60);
        QCOMPARE(thin->bottom() - thin->top() + 1, 80);
        QCOMPARE(thin->ovalContrast(), 1.0); // single-pixel runs do not count
        QCOMPARE(even->ovalContrast(), 1.0);
        QCOMPARE(even->stressDeviation(), 90.0);
        QCOMPARE(even->squareness(), 1.0);
        QCOMPARE(even->inkShare(), (100.0 * 160 - 80.0 * 140) / (100.0 * 160));
    }

    // The canvas is fitted to the outline: the same pixels at any size.
    void sameAtEverySize()
    {
        const auto small = GlyphRaster::create(fixtureFont("Serif-footed-n.ttf", 9), u'n', 200, 240);
        const auto large = GlyphRaster::create(fixtureFont("Serif-footed-n.ttf", 300), u'n', 200, 240);
        QVERIFY(small && large);
        QCOMPARE(small->pixels(), large->pixels());
    }

    void countersOfA_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("holes");
        QTest::addColumn<double>("centre");
        QTest::newRow("single storey") << "Script-irregular-single-storey-a.ttf" << 1 << 0.50;
        QTest::newRow("double storey") << "Display-irregular-double-storey-a.ttf" << 1 << 0.74;
    }

    void countersOfA()
    {
        QFETCH(QString, file);
        QFETCH(int, holes);
        QFETCH(double, centre);
        const auto a = GlyphRaster::create(fixtureFont(file), u'a', 200, 240);
        QVERIFY(a);
        QCOMPARE(a->holeCount(), holes);
        QVERIFY2(qAbs(*a->largestHoleCentreY() - centre) < 0.03, qPrintable(QString::number(*a->largestHoleCentreY())));
    }

    void stencilCutsAreSlits()
    {
        const auto stencil = GlyphRaster::create(fixtureFont("Stencil-o.ttf"), u'o', 200, 240);
        QVERIFY(stencil);
        QVERIFY(stencil->hasTrapSlit());
        // The cuts go right through: two equal halves and no closed counter.
        const QList<double> pieces = stencil->componentShares(true);
        QCOMPARE(pieces.size(), 2);
        QVERIFY2(qAbs(pieces[0] - pieces[1]) < 0.01, qPrintable(QString::number(pieces[0] - pieces[1])));
        QCOMPARE(stencil->componentShares(false), QList<double>());
        const auto plain = GlyphRaster::create(fixtureFont("Sans-plain-n.ttf"), u'o', 200, 240);
        QVERIFY(plain);
        QVERIFY(!plain->hasTrapSlit());
        QCOMPARE(plain->componentShares(true).size(), 1);
        QCOMPARE(plain->componentShares(false).size(), 1);
    }

    // Letters of hundreds of contours and thousands of points: every
    // measurement stays a few passes over the canvas.
    void heavyOutlinesStayBounded()
    {
        const Font font = fixtureFont("Distressed-display-heavy.ttf");
        QVERIFY(font.isValid());
        QElapsedTimer timer;
        timer.start();
        int rasters = 0;
        for (QChar c : QStringLiteral("anoecsbHNAZzimW")) {
            const auto r = GlyphRaster::create(font, c.unicode(), 200, 240);
            if (!r)
                continue;
            ++rasters;
            r->holeCount();
            r->largestHoleCentreY();
            r->ovalContrast();
            r->footToStem();
            r->footThicknessRatio();
            r->stressDeviation();
            r->rightApertureGap();
            r->squareness();
            r->hasRoundCaps();
            r->inkShare();
            r->hasTrapSlit();
            r->stemToHeight();
            r->edgeWobble();
            r->isPixelated();
            r->componentShares(true);
            r->componentShares(false);
        }
        QVERIFY(rasters > 0);
        // A hang, not a slow machine: how fast is the bench's concern.
        QVERIFY2(timer.elapsed() < TestSupport::waitMs, qPrintable(QString::number(timer.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestGlyphRaster)
#include "TestGlyphRaster.moc"
