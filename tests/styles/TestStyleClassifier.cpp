// The two style classes of a face: from the file's own data and measured
// from its letters, on fixture faces built to sit on each side of the rules.
#include "TestSupport.h"

#include "platform/text/Font.h"
#include "platform/text/FontFile.h"
#include "styles/StyleClassifier.h"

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

} // namespace

Q_DECLARE_METATYPE(StyleClass)

class TestStyleClassifier : public QObject
{
    Q_OBJECT

private slots:
    void classes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<StyleClass>("fromFile");
        QTest::addColumn<StyleClass>("smart");

        // Upright faces: the foot of "n" decides.
        QTest::newRow("plain stems") << "Sans-plain-n.ttf" << StyleClass(StyleClass::sans) << StyleClass(StyleClass::sans);
        QTest::newRow("thin wide feet") << "Serif-footed-n.ttf" << StyleClass(StyleClass::serif) << StyleClass(StyleClass::serif);
        QTest::newRow("slab feet measure as serif") << "Slab-serif-n.ttf" << StyleClass(StyleClass::slab) << StyleClass(StyleClass::serif);
        QTest::newRow("flared feet") << "Semiserif-flared-n.ttf" << StyleClass(StyleClass::sans) << StyleClass(StyleClass::semiSerif);
        QTest::newRow("short stem") << "Script-upright-short-stem-n.ttf" << StyleClass(StyleClass::uncategorized) << StyleClass(StyleClass::script);
        QTest::newRow("single-storey a stays sans") << "Sans-single-storey-a.ttf" << StyleClass(StyleClass::uncategorized) << StyleClass(StyleClass::sans);
        // Caps-only faces are measured on "H".
        QTest::newRow("caps: shared glyphs") << "CapsOnly-shared-glyphs.ttf" << StyleClass(StyleClass::uncategorized) << StyleClass(StyleClass::serif);
        QTest::newRow("caps: no lower case") << "CapsOnly-no-lowercase.ttf" << StyleClass(StyleClass::uncategorized) << StyleClass(StyleClass::sans);
        QTest::newRow("caps: short ascenders") << "CapsOnly-short-ascenders.ttf" << StyleClass(StyleClass::uncategorized) << StyleClass(StyleClass::sans);
        // Wandering heights and baselines.
        QTest::newRow("irregular, plain n") << "Display-irregular-heights.ttf" << StyleClass(StyleClass::uncategorized) << StyleClass(StyleClass::display);
        QTest::newRow("irregular, single-storey a") << "Script-irregular-single-storey-a.ttf" << StyleClass(StyleClass::uncategorized) << StyleClass(StyleClass::script);
        QTest::newRow("irregular, double-storey a") << "Display-irregular-double-storey-a.ttf" << StyleClass(StyleClass::uncategorized) << StyleClass(StyleClass::display);
        QTest::newRow("hand baselines") << "Script-hand-baselines.ttf" << StyleClass(StyleClass::uncategorized) << StyleClass(StyleClass::script);
        // Nothing to measure: the file's class, or icons.
        QTest::newRow("no n, no H, Latin") << "Missing-n-H.ttf" << StyleClass(StyleClass::serif) << StyleClass(StyleClass::serif);
        QTest::newRow("pictographs") << "Icons-private-use.ttf" << StyleClass(StyleClass::icons) << StyleClass(StyleClass::icons);
        QTest::newRow("symbols, no script, no class") << "Script-symbols-no-probes.ttf" << StyleClass(StyleClass::uncategorized) << StyleClass(StyleClass::icons);
        QTest::newRow("unprobed script with a class") << "Unprobed-script-sans.ttf" << StyleClass(StyleClass::sans) << StyleClass(StyleClass::sans);
        QTest::newRow("unprobed script without a class") << "Unprobed-script-no-panose.ttf" << StyleClass(StyleClass::uncategorized) << StyleClass(StyleClass::icons);
        // Traits and colour tables come first.
        QTest::newRow("fixed-pitch flag wins over shapes") << "Mono-flag-proportional.ttf" << StyleClass(StyleClass::mono) << StyleClass(StyleClass::mono);
        QTest::newRow("colour emoji") << "Colour-COLR-emoji.ttf" << StyleClass(StyleClass::icons) << StyleClass(StyleClass::icons);
        QTest::newRow("colour emoji flagged fixed pitch") << "Colour-COLR-emoji-fixed-pitch.ttf" << StyleClass(StyleClass::icons) << StyleClass(StyleClass::icons);
        QTest::newRow("colour bitmaps") << "Colour-sbix-bitmaps.ttf" << StyleClass(StyleClass::icons) << StyleClass(StyleClass::icons);
    }

    void classes()
    {
        QFETCH(QString, file);
        QFETCH(StyleClass, fromFile);
        QFETCH(StyleClass, smart);
        const Font font = fixtureFont(file);
        QVERIFY2(font.isValid(), qPrintable(font.error()));
        QCOMPARE(StyleClassifier::fromFile(font).label(), fromFile.label());
        QCOMPARE(StyleClassifier::smart(font).label(), smart.label());
    }

    void fromFileReadsOs2_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<StyleClass>("expected");
        QTest::newRow("34-byte OS/2 is read") << "OS2-34-bytes.ttf" << StyleClass(StyleClass::slab);
        QTest::newRow("33-byte OS/2 is too short") << "OS2-33-bytes.ttf" << StyleClass(StyleClass::uncategorized);
        QTest::newRow("no OS/2") << "OS2-none.ttf" << StyleClass(StyleClass::uncategorized);
        QTest::newRow("2/2") << "Panose-2-2-serif.ttf" << StyleClass(StyleClass::serif);
        QTest::newRow("2/9") << "Panose-2-9-serif.ttf" << StyleClass(StyleClass::serif);
        QTest::newRow("2/10") << "Panose-2-10-slab.ttf" << StyleClass(StyleClass::slab);
        QTest::newRow("2/11") << "Panose-2-11-sans.ttf" << StyleClass(StyleClass::sans);
        QTest::newRow("2/15") << "Panose-2-15-sans.ttf" << StyleClass(StyleClass::sans);
        QTest::newRow("2/1") << "Panose-2-1-uncategorized.ttf" << StyleClass(StyleClass::uncategorized);
        QTest::newRow("2/0") << "Panose-2-0-uncategorized.ttf" << StyleClass(StyleClass::uncategorized);
        QTest::newRow("3") << "Panose-3-script.ttf" << StyleClass(StyleClass::script);
        QTest::newRow("4") << "Panose-4-display.ttf" << StyleClass(StyleClass::display);
        QTest::newRow("5") << "Panose-5-icons.ttf" << StyleClass(StyleClass::icons);
        QTest::newRow("6") << "Panose-6-uncategorized.ttf" << StyleClass(StyleClass::uncategorized);
        QTest::newRow("0") << "Panose-0-uncategorized.ttf" << StyleClass(StyleClass::uncategorized);
        QTest::newRow("post fixed-pitch flag") << "Mono-FixedPitch.ttf" << StyleClass(StyleClass::mono);
    }

    void fromFileReadsOs2()
    {
        QFETCH(QString, file);
        QFETCH(StyleClass, expected);
        const Font font = fixtureFont(file);
        QVERIFY2(font.isValid(), qPrintable(font.error()));
        QCOMPARE(StyleClassifier::fromFile(font).label(), expected.label());
    }

    void footRatio_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QChar>("character");
        QTest::addColumn<double>("expected");
        QTest::newRow("plain n") << "Sans-plain-n.ttf" << QChar('n') << 1.0;
        QTest::newRow("serif n") << "Serif-footed-n.ttf" << QChar('n') << 1.31;
        QTest::newRow("serif H") << "CapsOnly-shared-glyphs.ttf" << QChar('H') << 1.36;
        QTest::newRow("flared n") << "Semiserif-flared-n.ttf" << QChar('n') << 1.10;
        QTest::newRow("short stem n") << "Script-upright-short-stem-n.ttf" << QChar('n') << 0.21;
        QTest::newRow("missing letter") << "Missing-n-H.ttf" << QChar('n') << -1.0;
        QTest::newRow("space has no box") << "Sans-plain-n.ttf" << QChar(' ') << -1.0;
    }

    void footRatio()
    {
        QFETCH(QString, file);
        QFETCH(QChar, character);
        QFETCH(double, expected);
        const Font font = fixtureFont(file);
        const double ratio = StyleClassifier::footRatio(font, character.unicode());
        if (expected < 0)
            QCOMPARE(ratio, -1.0);
        else
            QVERIFY2(qAbs(ratio - expected) < 0.02, qPrintable(QString::number(ratio)));
    }

    // The canvas is fitted to the glyph, so the point size does not matter.
    void footRatioIgnoresSize()
    {
        const double at16 = StyleClassifier::footRatio(fixtureFont("Serif-footed-n.ttf", 16), u'n');
        const double at240 = StyleClassifier::footRatio(fixtureFont("Serif-footed-n.ttf", 240), u'n');
        QCOMPARE(at16, at240);
    }

    void colourTables_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("colour");
        QTest::newRow("COLR") << "Colour-COLR-emoji.ttf" << true;
        QTest::newRow("sbix without outlines") << "Colour-sbix-bitmaps.ttf" << true;
        QTest::newRow("plain") << "Sans-plain-n.ttf" << false;
    }

    void colourTables()
    {
        QFETCH(QString, file);
        QFETCH(bool, colour);
        QCOMPARE(StyleClassifier::isColourFont(fixtureFont(file)), colour);
    }

    void invalidFontFallsBack()
    {
        const Font none;
        QCOMPARE(StyleClassifier::fromFile(none).label(), StyleClass(StyleClass::uncategorized).label());
        QCOMPARE(StyleClassifier::smart(none).label(), StyleClass(StyleClass::icons).label());
        QCOMPARE(StyleClassifier::footRatio(none, u'n'), -1.0);
        QVERIFY(!StyleClassifier::isColourFont(none));
    }

    // Hundreds of contours per letter must not make classifying slow.
    void heavyOutlinesStayBounded()
    {
        const Font font = fixtureFont("Distressed-display-heavy.ttf");
        QVERIFY(font.isValid());
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(StyleClassifier::fromFile(font).label(), StyleClass(StyleClass::display).label());
        StyleClassifier::smart(font);
        // A hang, not a slow machine: how fast is the bench's concern.
        QVERIFY2(timer.elapsed() < TestSupport::waitMs, qPrintable(QString::number(timer.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestStyleClassifier)
#include "TestStyleClassifier.moc"
