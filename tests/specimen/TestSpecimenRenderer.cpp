// Specimen images, measured pixel by pixel: where the ink of "H" lies against
// the computed baseline, image sizes and cuts, dimming, the cache and its
// limits, variations and features, containers, right-to-left text. A run also
// writes specimens of real fonts to <build>/test-output/specimen/ to look at.
#include "Shims.h"
#include "TestSupport.h"

#include "fontfiles/FontRecord.h"
#include "platform/text/Font.h"
#include "platform/UserDefaults.h"
#include "platform/text/FontFile.h"
#include "platform/text/FontLoader.h"
#include "platform/text/FontTag.h"
#include "preferences/PreviewSettings.h"
#include "specimen/EditableSpecimen.h"
#include "specimen/SpecimenRenderer.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

#include <unistd.h>

namespace {

FontRecord recordOf(const QString &path, int face = 0)
{
    FontRecord record;
    const FontFile file = FontFile::read(path);
    if (file.descriptors().size() > face) {
        record.postScriptName = file.descriptors().at(face).postScriptName;
        record.familyName = file.descriptors().at(face).familyName;
    }
    record.url = path;
    record.id = FontRecord::makeId(path, record.postScriptName);
    return record;
}

QImage render(SpecimenRenderer &renderer, const FontRecord &record, const QString &text, double size,
              double scale = 1, const VariationSettings &variations = {}, const FeatureSettings &features = {})
{
    return renderer.image(record, text, size, scale, variations, features).result();
}

// Rows [first, last] that hold any ink; (-1, -1) for none.
std::pair<int, int> inkRows(const QImage &image)
{
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) > 0) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

int maxAlpha(const QImage &image, const QRect &area)
{
    int most = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            most = std::max(most, qAlpha(image.pixel(x, y)));
    return most;
}

// Total ink: the sum of alpha over the image.
qint64 inkOf(const QImage &image)
{
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qAlpha(image.pixel(x, y));
    return sum;
}

bool sameInk(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (qAlpha(a.pixel(x, y)) != qAlpha(b.pixel(x, y)))
                return false;
    return true;
}

int selectorFor(const Font &font, const QString &tag, int *type)
{
    for (const FeatureType &t : font.featureTable())
        for (const FeatureSelector &s : t.selectors)
            if (s.openTypeTag == tag && !s.isDefault) {
                *type = t.identifier;
                return s.identifier;
            }
    return -1;
}

const QString Dejavu = QStringLiteral("/usr/share/fonts/truetype/dejavu/");

} // namespace

class TestSpecimenRenderer : public QObject
{
    Q_OBJECT

private slots:
    void inkOfHStandsOnTheBaseline_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("capHeight");
        // Line box ceil(1.2 x size); baseline (box + cap) / 2 from the top.
        QTest::newRow("100 pt") << 100.0 << 1.0 << "SpecimenBox.ttf" << "H" << 70.0;
        QTest::newRow("100 pt at 2x") << 100.0 << 2.0 << "SpecimenBox.ttf" << "H" << 70.0;
        QTest::newRow("50 pt at 2x") << 50.0 << 2.0 << "SpecimenBox.ttf" << "H" << 35.0;
        QTest::newRow("20 pt") << 20.0 << 1.0 << "SpecimenBox.ttf" << "H" << 14.0;
        // No cap height: 0.7 x size counts, so "I" (700 units) still fills the band.
        QTest::newRow("no cap height") << 50.0 << 2.0 << "SpecimenNoCap.ttf" << "I" << 35.0;
    }

    void inkOfHStandsOnTheBaseline()
    {
        QFETCH(double, size);
        QFETCH(double, scale);
        QFETCH(QString, fixture);
        QFETCH(QString, text);
        QFETCH(double, capHeight);
        SpecimenRenderer renderer;
        const QImage image = render(renderer, recordOf(TestSupport::fixture(fixture)), text, size, scale);
        QVERIFY(!image.isNull());
        const double lineBox = std::ceil(1.2 * size);
        const double baseline = (lineBox + capHeight) / 2;
        QCOMPARE(image.height(), int(std::ceil(lineBox * scale)));
        QCOMPARE(image.devicePixelRatio(), scale);
        const auto [top, bottom] = inkRows(image);
        QCOMPARE(bottom, int(baseline * scale) - 1);                 // lowest ink row ends on the baseline
        QCOMPARE(top, int((baseline - capHeight) * scale));          // cap height reached exactly
        QCOMPARE(top, image.height() - 1 - bottom);                   // the band is centred
        // Solid black ink in the stem, transparent ground around it.
        QCOMPARE(qAlpha(image.pixel(image.width() / 2, (top + bottom) / 2)), 255);
        QCOMPARE(qRed(image.pixel(image.width() / 2, (top + bottom) / 2)), 0);
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    }

    void imageSizeFollowsLinesAndIsCut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSize>("points");
        QTest::newRow("empty") << QString() << QSize(1, 120);
        QTest::newRow("one letter") << "H" << QSize(60, 120);
        QTest::newRow("trailing space counts") << "H " << QSize(90, 120);
        QTest::newRow("empty middle line") << "H\n\nI" << QSize(60, 360);
        QTest::newRow("CR LF is one break") << "HH\r\nI" << QSize(120, 240);
        QTest::newRow("20 lines cut at 2000") << QString("H\n").repeated(19) + "H" << QSize(60, 2000);
        QTest::newRow("wide line cut at 4000") << QString("H").repeated(70) << QSize(4000, 120);
    }

    void imageSizeFollowsLinesAndIsCut()
    {
        QFETCH(QString, text);
        QFETCH(QSize, points);
        SpecimenRenderer renderer;
        const FontRecord record = recordOf(TestSupport::fixture("SpecimenBox.ttf"));
        const QImage image = render(renderer, record, text, 100, 1);
        QCOMPARE(image.size(), points);
        QCOMPARE(render(renderer, record, text, 100, 2).size(), points * 2);
    }

    void seventeenthLineIsCutThrough()
    {
        SpecimenRenderer renderer;
        const QImage image = render(renderer, recordOf(TestSupport::fixture("SpecimenBox.ttf")),
                                    QString("H\n").repeated(19) + "H", 100);
        // Line 17's "H" spans 1945..2015: its top part reaches the last row.
        QCOMPARE(qAlpha(image.pixel(30, 1999)), 255);
        QCOMPARE(qAlpha(image.pixel(30, 1944)), 0);
        QCOMPARE(qAlpha(image.pixel(30, 1946)), 255);
    }

    void uncoveredClustersAreDimmed()
    {
        SpecimenRenderer renderer;
        // "H", then "I" with a combining diaeresis the face lacks, then "I".
        const QImage image = render(renderer, recordOf(TestSupport::fixture("SpecimenBox.ttf")),
                                    QString("HI\u0308I"), 100);
        QVERIFY(!image.isNull());
        QCOMPARE(maxAlpha(image, QRect(0, 0, 60, 120)), 255);     // H: ink
        const int dimmed = maxAlpha(image, QRect(60, 0, 30, 120)); // I with its uncovered mark
        QVERIFY2(std::abs(dimmed - 77) <= 1, qPrintable(QString::number(dimmed)));
        QCOMPARE(maxAlpha(image, QRect(image.width() - 30, 0, 30, 120)), 255); // last I: ink
    }

    void cacheKeepsTheMostRecentlyUsed()
    {
        SpecimenRenderer renderer;
        const FontRecord record = recordOf(TestSupport::fixture("SpecimenBox.ttf"));
        for (int i = 0; i < 900; ++i)
            QVERIFY(!render(renderer, record, QString::number(i), 4).isNull());
        QCOMPARE(renderer.cachedKeys().size(), 900);
        QCOMPARE(renderer.cachedKeys().first().text, QStringLiteral("0"));
        // A hit moves "0" to the most recently used end; the next miss evicts "1".
        const QImage again = render(renderer, record, QStringLiteral("0"), 4);
        QCOMPARE(renderer.cachedKeys().last().text, QStringLiteral("0"));
        render(renderer, record, QStringLiteral("900"), 4);
        const QList<SpecimenRenderer::Key> keys = renderer.cachedKeys();
        QCOMPARE(keys.size(), 900);
        QCOMPARE(keys.first().text, QStringLiteral("2"));
        QCOMPARE(keys.last().text, QStringLiteral("900"));
        QCOMPARE(keys[keys.size() - 2].text, QStringLiteral("0"));
    }

    void cacheStaysWithinItsByteBudget()
    {
        const FontRecord record = recordOf(TestSupport::fixture("SpecimenBox.ttf"));
        const qint64 oneImage = 80 * 120 * 4; // "x" + "I" in either order at 100 points
        SpecimenRenderer renderer(900, 3 * oneImage);
        for (const char *text : {"xI", "Ix", "pI", "Ip"})
            QCOMPARE(render(renderer, record, text, 100).sizeInBytes(), oneImage);
        QCOMPARE(renderer.cachedBytes(), 3 * oneImage);
        QStringList kept;
        for (const SpecimenRenderer::Key &key : renderer.cachedKeys())
            kept.append(key.text);
        QCOMPARE(kept, (QStringList{"Ix", "pI", "Ip"}));
        // One image larger than the whole budget is still kept, alone.
        SpecimenRenderer tiny(900, 100);
        QVERIFY(!render(tiny, record, QStringLiteral("H"), 100).isNull());
        QCOMPARE(tiny.cachedKeys().size(), 1);
        render(tiny, record, QStringLiteral("I"), 100);
        QCOMPARE(tiny.cachedKeys().size(), 1);
        QCOMPARE(tiny.cachedKeys().first().text, QStringLiteral("I"));
    }

    void roundedSizesShareAnImage()
    {
        SpecimenRenderer renderer;
        const FontRecord record = recordOf(TestSupport::fixture("SpecimenBox.ttf"));
        const QString text = QString("H").repeated(10);
        const QImage first = render(renderer, record, text, 12.4);
        const QImage second = render(renderer, record, text, 12.2);
        // Drawn at 12.4: 10 x 7.44 = 74.4 -> 75 (12.2 alone would give 74).
        QCOMPARE(first.width(), 75);
        QCOMPARE(second.cacheKey(), first.cacheKey());
        QCOMPARE(renderer.cachedKeys().size(), 1);
        QCOMPARE(renderer.cachedKeys().first().size, 12);
        // Halves round away from zero.
        QCOMPARE(SpecimenRenderer::makeKey(record, text, 12.5, 1.5, {}, {}).size, 13);
        QCOMPARE(SpecimenRenderer::makeKey(record, text, 12.5, 1.5, {}, {}).scale, 2);
    }

    void forgetSizesKeepsOnlyTheNewSize()
    {
        SpecimenRenderer renderer;
        const FontRecord record = recordOf(TestSupport::fixture("SpecimenBox.ttf"));
        render(renderer, record, "a", 48);
        render(renderer, record, "b", 12);
        render(renderer, record, "c", 48.2);
        render(renderer, record, "d", 49.6);
        render(renderer, record, "a", 48); // a hit: now after "c"
        renderer.forgetSizes(48.4);
        QStringList kept;
        for (const SpecimenRenderer::Key &key : renderer.cachedKeys())
            kept.append(key.text);
        QCOMPARE(kept, (QStringList{"c", "a"}));
        QVERIFY(renderer.cachedBytes() > 0);
        renderer.forgetSizes(10);
        QVERIFY(renderer.cachedKeys().isEmpty());
        QCOMPARE(renderer.cachedBytes(), 0);
    }

    void forgetSizesAlsoDropsRendersStillQueued()
    {
        // A pinch asks for many images at passing sizes; when it ends, the
        // renders still waiting must not refill the cache with those sizes.
        SpecimenRenderer renderer;
        const FontRecord record = recordOf(TestSupport::fixture("SpecimenBox.ttf"));
        QList<QFuture<QImage>> queued;
        for (int i = 0; i < 40; ++i)
            queued.append(renderer.image(record, QString("HIxp").repeated(20) + QString::number(i), 30, 1));
        renderer.forgetSizes(48);
        for (QFuture<QImage> &f : queued)
            QVERIFY(!f.result().isNull()); // the callers still get their images
        QVERIFY(renderer.cachedKeys().isEmpty());
        QCOMPARE(renderer.cachedBytes(), 0);
        // Requests made after the prune are cached as ever, of any size.
        QVERIFY(!render(renderer, record, "H", 30).isNull());
        QCOMPARE(renderer.cachedKeys().size(), 1);
    }

    void faceNotInTheFileGivesNoImage()
    {
        SpecimenRenderer renderer;
        FontRecord record = recordOf(TestSupport::fixture("SpecimenBox.ttf"));
        record.postScriptName = QStringLiteral("SomethingElse-Regular");
        record.id = FontRecord::makeId(record.url, record.postScriptName);
        QVERIFY(render(renderer, record, "H", 48).isNull());
        QVERIFY(render(renderer, record, "H", 48).isNull());
        FontRecord missing = recordOf(TestSupport::fixture("SpecimenBox.ttf"));
        missing.url = QDir::temp().filePath("no-such-font.ttf");
        QVERIFY(render(renderer, missing, "H", 48).isNull());
        QVERIFY(renderer.cachedKeys().isEmpty());
        // Nonsense sizes and scales give nothing either.
        const FontRecord good = recordOf(TestSupport::fixture("SpecimenBox.ttf"));
        QVERIFY(render(renderer, good, "H", 0).isNull());
        QVERIFY(render(renderer, good, "H", 48, 0).isNull());
        QVERIFY(render(renderer, good, "H", std::nan(""), 1).isNull());
    }

    void variationsChangeTheShapes()
    {
        SpecimenRenderer renderer;
        const FontRecord record = recordOf(TestSupport::fixture("Var-wght-wdth.ttf"));
        const quint32 wght = FontTag::fromString(u"wght");
        const QImage thin = render(renderer, record, "Hamburg", 48, 1, {{wght, 100}});
        const QImage black = render(renderer, record, "Hamburg", 48, 1, {{wght, 900}});
        QVERIFY(!thin.isNull() && !black.isNull());
        QVERIFY2(inkOf(black) > inkOf(thin) * 3 / 2,
                 qPrintable(QStringLiteral("%1 vs %2").arg(inkOf(black)).arg(inkOf(thin))));
        QCOMPARE(renderer.cachedKeys().size(), 2);
    }

    void featuresChangeTheShapes()
    {
        SpecimenRenderer renderer;
        const QString path = TestSupport::fixture("SpecimenSmcp.ttf");
        const FontRecord record = recordOf(path);
        int type = 0;
        const int selector = selectorFor(Font::open(FontFile::read(path).descriptors().first(), 16), "smcp", &type);
        QVERIFY(selector >= 0);
        const QImage plain = render(renderer, record, "a", 48);
        const QImage smallCaps = render(renderer, record, "a", 48, 1, {}, {{type, {selector}}});
        QVERIFY(!plain.isNull() && !smallCaps.isNull());
        QVERIFY(!sameInk(plain, smallCaps));
        QVERIFY(inkOf(smallCaps) > inkOf(plain)); // the small cap is a solid block
    }

    void containersRender_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("face");
        QTest::newRow("WOFF2") << TestSupport::fixture("Sans-Regular-OFL.woff2") << 0;
        QTest::newRow("WOFF") << TestSupport::fixture("Sans-Regular-OFL.woff") << 0;
        QTest::newRow("collection, second face") << TestSupport::fixture("Collection-3faces.ttc") << 1;
        QTest::newRow("dfont") << TestSupport::fixture("Dfont-2faces.dfont") << 1;
        QTest::newRow("CFF") << TestSupport::fixture("Sans-Italic-Ubuntu.otf") << 0;
        QTest::newRow("WenQuanYi collection") << QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc") << 1;
    }

    void containersRender()
    {
        QFETCH(QString, path);
        QFETCH(int, face);
        if (!QFileInfo::exists(path))
            QSKIP("font not installed");
        SpecimenRenderer renderer;
        const FontRecord record = recordOf(path, face);
        QVERIFY(!record.postScriptName.isEmpty());
        const QImage image = render(renderer, record, QString::fromUtf8("Hamburg 中文"), 32);
        QVERIFY(!image.isNull());
        QVERIFY(inkOf(image) > 0);
    }

    void colourGlyphsKeepTheirColours()
    {
        SpecimenRenderer renderer;
        // COLR: a yellow face under dark eyes, drawn from the layers' own outlines.
        const QImage smile = render(renderer, recordOf(TestSupport::fixture("Colour-COLR-emoji.ttf")),
                                    QString::fromUcs4(U"\U0001F600"), 100);
        QVERIFY(!smile.isNull());
        // The face's centre (500, 350 units) sits 35 points above the baseline.
        const double baseline = (120 + 70) / 2.0;
        const QColor face = smile.pixelColor(int(50 - 5), int(baseline - 35 + 10));
        QCOMPARE(face.alpha(), 255);
        QVERIFY2(face.red() > 240 && face.green() > 190 && face.blue() < 40, qPrintable(face.name()));
        const QColor eye = smile.pixelColor(36, int(baseline - 45));
        QVERIFY2(eye.red() < 70 && eye.alpha() == 255, qPrintable(eye.name()));
        // sbix: a bitmap-only glyph shows its image, scaled from its 64 ppem strike.
        const QImage star = render(renderer, recordOf(TestSupport::fixture("Colour-sbix-bitmaps.ttf")),
                                   QString::fromUcs4(U"\U0001F31F"), 32);
        QVERIFY(!star.isNull());
        const QColor gold = star.pixelColor(16, int((std::ceil(38.4) + 0.7 * 32) / 2) - 8);
        QVERIFY2(gold.red() > 240 && std::abs(gold.green() - 200) < 10 && gold.blue() < 15 && gold.alpha() == 255,
                 qPrintable(gold.name(QColor::HexArgb)));
        // CBDT/CBLC: bitmaps placed by their bearings, at the strike's own 64 ppem.
        const QImage cbdt = render(renderer, recordOf(TestSupport::fixture("SpecimenCbdt.ttf")),
                                   QString::fromUcs4(U"\U0001F600\U0001F601"), 64);
        QVERIFY(!cbdt.isNull());
        const int cbdtBaseline = int((77 + 44.8) / 2); // 60.9
        QCOMPARE(cbdt.pixelColor(4 + 32, cbdtBaseline - 20), QColor(0, 160, 0));   // 64 x 48, bearings 4, 40
        QCOMPARE(cbdt.pixelColor(2, cbdtBaseline - 20).alpha(), 0);                // left of the bearing
        QCOMPARE(cbdt.pixelColor(64 + 16, cbdtBaseline - 16), QColor(220, 0, 0));  // 32 x 32 on the baseline
        QCOMPARE(cbdt.pixelColor(64 + 16, cbdtBaseline - 36).alpha(), 0);          // above its top
    }

    void arabicIsDrawnRightToLeft()
    {
        const QString path = Dejavu + "DejaVuSans.ttf";
        if (!QFileInfo::exists(path))
            QSKIP("DejaVu Sans not installed");
        SpecimenRenderer renderer;
        const FontRecord record = recordOf(path);
        // "ا" alone, then "ا" followed by a space-wide gap and "ب": in a
        // right-to-left line the alef moves to the right end.
        const QImage alef = render(renderer, record, QString::fromUtf8("ا"), 48);
        const QImage pair = render(renderer, record, QString::fromUtf8("ا ـــــ"), 48);
        QVERIFY(!alef.isNull() && !pair.isNull());
        const int alefWidth = alef.width();
        QVERIFY(maxAlpha(pair, QRect(pair.width() - alefWidth, 0, alefWidth, pair.height())) > 200);
        QVERIFY(inkOf(pair.copy(0, 0, alefWidth, pair.height())) > 0); // tatweels on the left
        QCOMPARE(maxAlpha(pair, QRect(0, 0, pair.width(), pair.height())), 255);
    }

    void alternatesImageShowsBothForms()
    {
        SpecimenRenderer renderer;
        const QString path = TestSupport::fixture("SpecimenSmcp.ttf");
        const FontRecord record = recordOf(path);
        int type = 0;
        const int selector = selectorFor(Font::open(FontFile::read(path).descriptors().first(), 16), "smcp", &type);
        QVERIFY(renderer.alternatesImage(record, {}, 48, 1).result().isNull());
        const QList<AlternatePair> pairs{{"a", type, selector}, {"a", type, selector}, {"a", type, selector}};
        const QImage line = renderer.alternatesImage(record, pairs, 100, 1, 100000.0).result();
        QVERIFY(!line.isNull());
        QCOMPARE(line.height(), 120);
        // The plain form dimmed first, then the alternate in ink.
        const int plain = maxAlpha(line, QRect(0, 0, 55, 120));
        QVERIFY2(std::abs(plain - 77) <= 1, qPrintable(QString::number(plain)));
        QCOMPARE(maxAlpha(line, QRect(90, 0, 40, 120)), 255);
        // A narrow wrap width wraps, each line one line box lower.
        const QImage wrapped = renderer.alternatesImage(record, pairs, 100, 1, 200.0).result();
        QVERIFY(wrapped.height() >= 240);
        QCOMPARE(wrapped.height() % 120, 0);
        QVERIFY(renderer.cachedKeys().isEmpty()); // never cached
    }

    // A face saved again over its file (same PostScript name, other
    // outlines), as editors save: once the file is read anew, every image
    // of it is drawn from the new file, also one the cache held.
    void imagesOfAFileReadAnewComeFromIt()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Face.ttf"));
        QVERIFY(QFile::copy(TestSupport::fixture("Names-Collide-Two.ttf"), path));
        const FontRecord record = recordOf(path);
        SpecimenRenderer renderer;
        const QImage before = render(renderer, record, "Hamburg", 30);
        QVERIFY(!before.isNull());
        const QString saved = dir.filePath(QStringLiteral("Face.ttf.new"));
        QVERIFY(QFile::copy(TestSupport::fixture("Names-Collide-Two-Resaved.ttf"), saved));
        QCOMPARE(::rename(QFile::encodeName(saved).constData(), QFile::encodeName(path).constData()), 0);
        FontLoader::instance().fileChanged(path); // as a scan that reads it again says
        const QImage after = render(renderer, record, "Hamburg", 30);
        QVERIFY(!after.isNull());
        QVERIFY2(after.width() < before.width(), qPrintable(QStringLiteral("%1 after %2").arg(after.width()).arg(before.width())));
    }

    // Two files whose faces make one id ("p.ttf" + "#q.ttf#Z" and
    // "p.ttf#q.ttf" + "#Z") give images each of its own file.
    void facesOfFilesSharingAnIdRenderApart()
    {
        QTemporaryDir dir;
        const QString one = dir.filePath(QStringLiteral("p.ttf"));
        const QString two = dir.filePath(QStringLiteral("p.ttf#q.ttf"));
        QVERIFY(QFile::copy(TestSupport::fixture("Names-Collide-One.ttf"), one));
        QVERIFY(QFile::copy(TestSupport::fixture("Names-Collide-Two.ttf"), two));
        QCOMPARE(recordOf(one).id, recordOf(two).id);
        SpecimenRenderer renderer;
        const QImage narrow = render(renderer, recordOf(one), "HH", 30);
        const QImage wide = render(renderer, recordOf(two), "HH", 30);
        QVERIFY(!narrow.isNull() && !wide.isNull());
        QVERIFY2(wide.width() > narrow.width(), qPrintable(QStringLiteral("%1 and %2").arg(wide.width()).arg(narrow.width())));
        QCOMPARE(renderer.cachedKeys().size(), 2);
    }

    // More than the copies' bytes of files on a share (the shim's folder is
    // NFS to a child), in one list shown a page at a time: each is drawn (its
    // specimen, and an image of it) as it comes into view, the copies of
    // those that left it let go by whoever kept them (the specimens set aside
    // hidden for reuse, the activator's cache, the renderer's workers).
    void shareFilesDrawnAsTheyComeIntoView()
    {
        QTemporaryDir root;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        QVERIFY(QFileInfo(Shims::shareUnder(environment, QStringLiteral(FL_SLOW_OPEN), root.path())).isDir());
        QString output;
        QVERIFY2(Shims::runTestFunction(environment, QStringLiteral("childShareFilesDrawnAsTheyComeIntoView"), &output),
                 qPrintable(output));
    }
    void childShareFilesDrawnAsTheyComeIntoView()
    {
        if (!qEnvironmentVariableIsSet("FL_SLOW_OPEN_UNDER"))
            QSKIP("runs in a child of shareFilesDrawnAsTheyComeIntoView");
        const QString share = qEnvironmentVariable("FL_SLOW_OPEN_UNDER");
        // 60 MB each: what follows a font's tables is read with it, never drawn.
        QFile original(share + QStringLiteral("/Large.ttf"));
        QFile fixture(TestSupport::fixture("SpecimenBox.ttf"));
        QVERIFY(original.open(QIODevice::WriteOnly) && fixture.open(QIODevice::ReadOnly));
        QVERIFY(original.write(fixture.readAll()) > 0 && original.write(QByteArray(60 << 20, '\0')) == 60 << 20);
        original.close();
        constexpr int files = 10;
        QList<FontRecord> records;
        for (int i = 0; i < files; ++i) {
            // Links: each path is a file of its own to the loader.
            const QString link = share + QStringLiteral("/%1.ttf").arg(i);
            QCOMPARE(::link(QFile::encodeName(original.fileName()).constData(), QFile::encodeName(link).constData()), 0);
            records.append(recordOf(link));
        }
        QVERIFY(files * original.size() > 2 * FontLoader::ShareBytes);

        const std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
        PreviewSettings preview(*defaults);
        QWidget window;
        window.resize(600, 900);
        auto *column = new QVBoxLayout(&window);
        window.show();
        SpecimenRenderer &renderer = SpecimenRenderer::shared();
        // Three a page: the specimens of the page before are hidden, set
        // aside as a list keeps cards for reuse.
        constexpr int perPage = 3;
        QList<EditableSpecimen *> page;
        for (int first = 0; first < files; first += perPage) {
            for (EditableSpecimen *specimen : std::as_const(page))
                specimen->hide();
            page.clear();
            for (int i = first; i < std::min(first + perPage, files); ++i) {
                auto *specimen = new EditableSpecimen(preview);
                specimen->setRecord(records[i]);
                specimen->setFamilyName(QStringLiteral("Specimen Box"));
                specimen->setPointSize(20);
                column->addWidget(specimen);
                page.append(specimen);
            }
            for (int i = 0; i < page.size(); ++i) {
                const FontRecord &record = records[first + i];
                QTRY_VERIFY2_WITH_TIMEOUT(page[i]->fieldFont().isValid(), qPrintable(record.url), 20000);
                const QFuture<QImage> image = renderer.image(record, QStringLiteral("Hamburg"), 20, 1);
                QTRY_VERIFY2_WITH_TIMEOUT(image.isFinished(), qPrintable(record.url), 20000);
                QVERIFY(!image.result().isNull());
                QVERIFY(FontLoader::instance().shareBytes() <= FontLoader::ShareBytes);
            }
        }
    }

    void concurrentRequestsRenderOnce()
    {
        SpecimenRenderer renderer;
        const FontRecord record = recordOf(TestSupport::fixture("SpecimenBox.ttf"));
        QList<QFuture<QImage>> futures;
        for (int i = 0; i < 16; ++i)
            futures.append(QtConcurrent::run([&] { return render(renderer, record, "HIxp", 64); }));
        const qint64 key = futures.first().result().cacheKey();
        for (auto &f : futures)
            QCOMPARE(f.result().cacheKey(), key);
        QCOMPARE(renderer.cachedKeys().size(), 1);
    }

    void writesSpecimensOfRealFonts()
    {
        const QString out = TestSupport::outputDir("specimen");
        SpecimenRenderer renderer;
        struct Sample {
            QString file;
            QString path;
            int face;
            QString text;
            VariationSettings variations;
        };
        const quint32 wght = FontTag::fromString(u"wght");
        const QString pangram = QStringLiteral("Sphinx of black quartz, judge my vow");
        const QList<Sample> samples{
            {"dejavu-sans.png", Dejavu + "DejaVuSans.ttf", 0, pangram + "\nÅngström – “quotes” ﬁ 0123456789", {}},
            {"dejavu-serif.png", Dejavu + "DejaVuSerif.ttf", 0, pangram, {}},
            {"dejavu-sans-arabic.png", Dejavu + "DejaVuSans.ttf", 0, QString::fromUtf8("مرحبا بالعالم 123 and Latin"), {}},
            {"inter-wght-100.png", "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf", 0, pangram, {{wght, 100}}},
            {"inter-wght-900.png", "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf", 0, pangram, {{wght, 900}}},
            {"wqy-microhei.png", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0, QString::fromUtf8("文泉驿微米黑 Hamburg"), {}},
            {"dimmed-uncovered.png", Dejavu + "DejaVuSans.ttf", 0, QString::fromUtf8("Hamburg 中文 ok"), {}},
        };
        int written = 0;
        for (const Sample &s : samples) {
            if (!QFileInfo::exists(s.path))
                continue;
            const QImage image = render(renderer, recordOf(s.path, s.face), s.text, 48, 2, s.variations);
            QVERIFY2(!image.isNull(), qPrintable(s.file));
            QVERIFY(image.save(out + QLatin1Char('/') + s.file));
            ++written;
        }
        if (!written)
            QSKIP("no real fonts installed");
        qInfo("specimens written to %s", qPrintable(out));
    }
};

QTEST_MAIN(TestSpecimenRenderer)
#include "TestSpecimenRenderer.moc"
