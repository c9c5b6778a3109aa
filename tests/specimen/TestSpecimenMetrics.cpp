// Predicted extra height of wrapped specimen text and its memo.
#include "TestSupport.h"

#include "platform/text/Font.h"
#include "platform/text/FontFile.h"
#include "platform/text/FontTag.h"
#include "specimen/SpecimenLayout.h"
#include "specimen/SpecimenMetrics.h"

#include <QTest>

// QTest columns need these types registered as metatypes.
Q_DECLARE_METATYPE(VariationSettings)
Q_DECLARE_METATYPE(FeatureSettings)

namespace {

Font boxFont(double size)
{
    return Font::open(FontFile::read(TestSupport::fixture("SpecimenBox.ttf")).descriptors().first(), size);
}

} // namespace

class TestSpecimenMetrics : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function, so memo sizes and layout counts start from an empty memo in
    // every test.
    void init() { SpecimenMetrics::clearCache(); }

    // Arguments follow extraHeight's order: text, letter spacing, line height multiple, width,
    // first box.
    void extraHeight_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("kern");
        QTest::addColumn<double>("multiple");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("box");
        QTest::addColumn<double>("extra");
        // At 100 points: "HH " 150 with its space; line box 120, cap 70.
        QTest::newRow("empty text") << "" << 0.0 << 1.0 << 300.0 << 120.0 << 0.0;
        // A width of 0 or a box of 0 counts as missing input and gives 0, as empty text does.
        QTest::newRow("no width") << "HH HH" << 0.0 << 1.0 << 0.0 << 120.0 << 0.0;
        QTest::newRow("no box") << "HH HH" << 0.0 << 1.0 << 130.0 << 0.0 << 0.0;
        QTest::newRow("fits one line") << "HH HH" << 0.0 << 1.0 << 300.0 << 120.0 << 0.0;
        // At 130, "HH " fits and the second "HH" goes below: one line below the first, 120.
        QTest::newRow("two lines") << "HH HH" << 0.0 << 1.0 << 130.0 << 120.0 << 120.0;
        // Spacing of 20 per cluster makes "HH HH" 270 + 5 × 20 = 370, more than 280, so it wraps
        // where it fits without spacing.
        QTest::newRow("spacing wraps") << "HH HH" << 20.0 << 1.0 << 280.0 << 120.0 << 120.0;
        // Three lines at 1.5: 2 × 180 = 360.
        QTest::newRow("line height 1.5") << "HH HH HH" << 0.0 << 1.5 << 130.0 << 120.0 << 360.0;
        QTest::newRow("line height 0.8") << "HH HH HH" << 0.0 << 0.8 << 130.0 << 120.0 << 192.0;
        // A taller box: the lines start lower inside it, (120 - 200) / 2 less reaches below.
        QTest::newRow("taller box") << "HH HH" << 0.0 << 1.0 << 130.0 << 200.0 << 80.0;
        // 120 + (120 − 500) / 2 = −70; the answer stays 0 rather than going negative.
        QTest::newRow("box much taller") << "HH HH" << 0.0 << 1.0 << 130.0 << 500.0 << 0.0;
        QTest::newRow("hard breaks") << "H\nH" << 0.0 << 1.0 << 300.0 << 120.0 << 120.0;
        // Lines "H", "H", "", "H": three below the first, 3 × 120 = 360.
        QTest::newRow("CR LF is one break") << "H\r\nH\r\n\r\nH" << 0.0 << 1.0 << 300.0 << 120.0 << 360.0;
    }

    void extraHeight()
    {
        QFETCH(QString, text);
        QFETCH(double, kern);
        QFETCH(double, multiple);
        QFETCH(double, width);
        QFETCH(double, box);
        QFETCH(double, extra);
        const Font font = boxFont(100);
        QCOMPARE(SpecimenMetrics::extraHeight(text, font, kern, multiple, width, box), extra);
    }

    // Predictions are compared with real layouts over sizes, widths and multiples, passing the
    // same spacing and first box to both.
    void agreesWithTheLayoutTheViewDraws()
    {
        const QString path = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
        const QList<FontDescriptor> faces = FontFile::read(path).descriptors();
        if (faces.isEmpty())
            QSKIP("DejaVu Serif not installed");
        const QString text = QStringLiteral("Sphinx of black quartz, judge my vow. The five boxing wizards jump quickly.");
        for (double size : {13.0, 24.0, 48.5}) {
            const Font font = Font::open(faces.first(), size);
            for (double width : {120.0, 333.3, 800.0}) {
                for (double multiple : {0.8, 1.0, 1.35}) {
                    SpecimenLayoutOptions options;
                    options.wraps = true;
                    options.width = width;
                    options.lineHeightMultiple = multiple;
                    options.letterSpacing = size * 0.02;
                    options.firstLineBox = 1.2 * size;
                    const SpecimenLayout layout = SpecimenLayout::layout(text, font, options);
                    // With a first box of 1.2 × size the box term cancels, leaving the lines below
                    // the first times the pitch, rounded up.
                    const qreal predicted = SpecimenMetrics::extraHeight(text, font, size * 0.02, multiple, width, 1.2 * size);
                    QCOMPARE(predicted, layout.extraHeight());
                    // The − 1e-6 keeps a product that floating-point error puts just above a whole
                    // number from rounding up by a whole point.
                    QCOMPARE(predicted, std::ceil((layout.lines().size() - 1) * 1.2 * size * multiple - 1e-6));
                }
            }
        }
    }

    void memoKeyAndReuse()
    {
        const Font font = boxFont(48);
        // The key joins with '|' the face key, then size, spacing, multiple, width, box, and
        // finally the text.
        QCOMPARE(SpecimenMetrics::cacheKey("HH HH", font, 0, 1, 300, 57.6),
                 font.faceKey() + QStringLiteral("|48.0|0.0|1.0|300.0|57.6|HH HH"));
        const int layouts = SpecimenMetrics::layoutCount();
        // The same inputs twice: the second answer comes from the memo, so only one layout is
        // made.
        SpecimenMetrics::extraHeight("HH HH", font, 0, 1, 100, 57.6);
        SpecimenMetrics::extraHeight("HH HH", font, 0, 1, 100, 57.6);
        QCOMPARE(SpecimenMetrics::layoutCount(), layouts + 1);
        // Answers of 0 for missing input are not memoised.
        SpecimenMetrics::extraHeight("", font, 0, 1, 100, 57.6);
        // The empty-text answer was not stored, leaving only the first entry.
        QCOMPARE(SpecimenMetrics::cacheSize(), 1);
    }

    // Every axis setting of a face shares its PostScript name, so the memo
    // must tell settings apart by the coordinates and features themselves.
    void settingsHaveTheirOwnEntries_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("width");
        QTest::addColumn<VariationSettings>("narrowVariations");
        QTest::addColumn<FeatureSettings>("narrowFeatures");
        QTest::addColumn<VariationSettings>("wideVariations");
        QTest::addColumn<FeatureSettings>("wideFeatures");
        // The tag is built from its four letters.
        const quint32 wght = FontTag::make('w', 'g', 'h', 't');
        // At 100 points "H" is 40 wide at weight 100 and 90 at 900.
        QTest::newRow("weights") << "SpecimenVarBox.ttf" << "HH HH HH" << 400.0
                                 << VariationSettings{{wght, 100}} << FeatureSettings{}
                                 << VariationSettings{{wght, 900}} << FeatureSettings{};
        // Figures are 48 wide proportional, 60 tabular (Number Spacing); spaces 25.
        QTest::newRow("figure spacing") << "Features-figures.ttf" << "0123 4567 89" << 600.0
                                        << VariationSettings{} << FeatureSettings{{6, {1}}}
                                        << VariationSettings{} << FeatureSettings{{6, {0}}};
    }

    void settingsHaveTheirOwnEntries()
    {
        QFETCH(QString, file);
        QFETCH(QString, text);
        QFETCH(double, width);
        QFETCH(VariationSettings, narrowVariations);
        QFETCH(FeatureSettings, narrowFeatures);
        QFETCH(VariationSettings, wideVariations);
        QFETCH(FeatureSettings, wideFeatures);
        const FontDescriptor face = FontFile::read(TestSupport::fixture(file)).descriptors().first();
        const Font narrow = Font::open(face, 100, narrowVariations, narrowFeatures);
        const Font wide = Font::open(face, 100, wideVariations, wideFeatures);
        const auto extra = [&](const Font &font) { return SpecimenMetrics::extraHeight(text, font, 0, 1, width, 120); };
        // narrow fits on one line and gives 0 while wide wraps, so a shared memo entry would
        // surface as a wrong answer in either order.
        const qreal narrowAlone = extra(narrow);
        SpecimenMetrics::clearCache();
        const qreal wideAlone = extra(wide);
        QCOMPARE(narrowAlone, 0.0);
        QVERIFY(wideAlone > 0);
        QCOMPARE(extra(narrow), narrowAlone); // the wide answer memoised first
        // The reverse order: with narrow memoised first, wide still gets its own answer, leaving
        // two entries.
        SpecimenMetrics::clearCache();
        extra(narrow);
        QCOMPARE(extra(wide), wideAlone);
        QCOMPARE(SpecimenMetrics::cacheSize(), 2);
    }

    void keyNumbersAreShortestDecimals_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 48.0 << "48.0";
        QTest::newRow("fraction") << 1.2 << "1.2";
        // 0.1 + 0.2 is not exactly 0.3 in binary, so its shortest text that reads back takes 17
        // significant digits.
        QTest::newRow("shortest that reads back") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("large, still plain") << 100000.0 << "100000.0";
        QTest::newRow("small, still plain") << 0.0001 << "0.0001";
        QTest::newRow("negative") << -2.5 << "-2.5";
        QTest::newRow("zero") << 0.0 << "0.0";
        // The sign of zero is kept, so 0.0 and -0.0 make different keys.
        QTest::newRow("negative zero") << -0.0 << "-0.0";
        // Plain notation reaches down to 0.0001, but 0.00001 switches to an exponent.
        QTest::newRow("tiny") << 0.00001 << "1e-05";
    }

    void keyNumbersAreShortestDecimals()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        // Only the spacing argument varies; it is section 2 of the '|'-split key, following the
        // layout checked in memoKeyAndReuse.
        const QString key = SpecimenMetrics::cacheKey("x", boxFont(10), value, 1, 100, 12);
        QCOMPARE(key.section(QLatin1Char('|'), 2, 2), text);
    }

    void memoEmptiesWhenFull()
    {
        const Font font = boxFont(10);
        // Stores CacheLimit + 1 distinct texts, all with non-empty input, so even their zero
        // answers are memoised; the memo then holds 4001 entries.
        for (int i = 0; i <= SpecimenMetrics::CacheLimit; ++i)
            SpecimenMetrics::extraHeight(QString::number(i), font, 0, 1, 100, 12);
        QCOMPARE(SpecimenMetrics::cacheSize(), 4001);
        // The next new entry empties the memo instead of evicting one entry, leaving only itself.
        SpecimenMetrics::extraHeight(QStringLiteral("one more"), font, 0, 1, 100, 12);
        QCOMPARE(SpecimenMetrics::cacheSize(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSpecimenMetrics)
#include "TestSpecimenMetrics.moc"
