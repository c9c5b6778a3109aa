// What an editable specimen shows and how tall it is, as pure functions: the
// display text, the axis values (global weight, bad axes, bad values), the
// global features merged with the panel's, the field typography, the wrap key,
// the height and the bottom fade.
#include "TestSupport.h"

#include "fontfiles/FontActivator.h"
#include "fontfiles/FontRecord.h"
#include "platform/UserDefaults.h"
#include "platform/text/FontTag.h"
#include "specimen/EditableSpecimenRules.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace Rules = EditableSpecimenRules;
using P = PreviewSettings;

namespace {

// Four-character tags built with FontTag::make; every axis fixture and expected VariationSettings
// below is keyed on these, not on axis position.
const quint32 Wght = FontTag::make('w', 'g', 'h', 't');
const quint32 Wdth = FontTag::make('w', 'd', 't', 'h');

// Argument order is tag, minimum, maximum, then default, so axis(Wght, 100, 900, 400) is a 100–900
// range defaulting to 400; the name is a fixed placeholder because no test reads it.
VariationAxis axis(quint32 tag, double minimum, double maximum, double defaultValue)
{
    return VariationAxis{tag, QStringLiteral("Axis"), minimum, maximum, defaultValue};
}

} // namespace

// Each test calls one pure function from EditableSpecimenRules against a PreviewSettings backed by
// in-memory defaults, so no row touches stored user settings; the data-driven ones take their rows
// from the matching _data slot.
class TestEditableSpecimenRules : public QObject
{
    Q_OBJECT

private slots:
    // Rows cover which text is chosen and whether the case transform applies: lower and upper
    // change the custom text, small caps leaves it unchanged, and the densest grid and icons rows
    // ignore it.
    void displayText_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("custom");
        QTest::addColumn<bool>("wraps");
        QTest::addColumn<QString>("caseTransform");
        QTest::addColumn<bool>("densest");
        QTest::addColumn<QString>("expected");
        QTest::newRow("family name") << "familyName" << "" << false << "none" << false << "Fixture Sans";
        QTest::newRow("custom, first line only") << "custom" << "Ab\ncd" << false << "none" << false << "Ab";
        QTest::newRow("custom, wrapping keeps lines") << "custom" << "Ab\ncd" << true << "none" << false << "Ab\ncd";
        QTest::newRow("upper") << "custom" << "Ab" << false << "upper" << false << "AB";
        QTest::newRow("lower") << "custom" << "Ab" << false << "lower" << false << "ab";
        QTest::newRow("small caps is a feature") << "custom" << "Ab" << false << "smallCaps" << false << "Ab";
        // With the densest grid the expected text is "Aa", neither the custom "Ab" nor its
        // upper-case form.
        QTest::newRow("densest grid, no case") << "custom" << "Ab" << false << "upper" << true << "Aa";
        // The icons text comes back exactly as the sampler returned it, not upper-cased.
        QTest::newRow("icons, no case") << "icons" << "" << false << "upper" << false << "\uE000 \uE001";
    }

    void displayText()
    {
        QFETCH(QString, sample);
        QFETCH(QString, custom);
        QFETCH(bool, wraps);
        QFETCH(QString, caseTransform);
        QFETCH(bool, densest);
        QFETCH(QString, expected);
        auto defaults = UserDefaults::inMemory();
        P preview(*defaults);
        preview.setCustomText(custom);
        // Row strings are the raw values of the Sample and CaseTransform enums and are turned back
        // into enum values here.
        preview.setSample(*RawValues::fromRawValue<P::Sample>(sample));
        preview.setWrapsSample(wraps);
        preview.setCaseTransform(*RawValues::fromRawValue<P::CaseTransform>(caseTransform));
        // The densest grid is reached through the columns layout at grid density 5; the density
        // alone is not set.
        if (densest) {
            preview.setDemoLayout(P::DemoLayout::columns);
            preview.setGridDensity(5);
        }
        // Counts calls to the glyph sampler, so the test also checks that displayText calls it
        // only when the icons text is needed.
        int sampled = 0;
        const QString text = Rules::displayText(preview, "Fixture Sans", [&] {
            ++sampled;
            return QStringLiteral("\uE000 \uE001");
        });
        QCOMPARE(text, expected);
        // The glyph sample is taken only for the icons sample.
        QCOMPARE(sampled, sample == "icons" && !densest ? 1 : 0);
    }

    // Worked cases against wght 100–900: weight 1000 gives 900, weight 50 gives 100, weight 700
    // gives 700, and weight 0 adds nothing.
    void effectiveVariations_data()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::addColumn<QList<VariationAxis>>("axes");
        QTest::addColumn<VariationSettings>("own");
        QTest::addColumn<double>("weight");
        QTest::addColumn<VariationSettings>("expected");
        // wdth is listed first so the rows check that wght is found by its tag.
        const QList<VariationAxis> axes {axis(Wdth, 75, 125, 100), axis(Wght, 100, 900, 400)};
        QTest::newRow("weight 0 leaves the default") << axes << VariationSettings{} << 0.0 << VariationSettings{};
        QTest::newRow("weight applied") << axes << VariationSettings{} << 700.0 << VariationSettings{{Wght, 700}};
        QTest::newRow("clamped above") << axes << VariationSettings{} << 1000.0 << VariationSettings{{Wght, 900}};
        QTest::newRow("clamped below") << axes << VariationSettings{} << 50.0 << VariationSettings{{Wght, 100}};
        // A wght value the panel already holds, here 300, is kept over the global weight 700.
        QTest::newRow("the panel's value wins") << axes << VariationSettings{{Wght, 300}} << 700.0
                                                << VariationSettings{{Wght, 300}};
        QTest::newRow("other axes kept") << axes << VariationSettings{{Wdth, 80}} << 700.0
                                         << VariationSettings{{Wdth, 80}, {Wght, 700}};
        QTest::newRow("no wght axis") << QList<VariationAxis>{axis(Wdth, 75, 125, 100)} << VariationSettings{}
                                      << 700.0 << VariationSettings{};
        // Only the first wght axis counts: weight 800 is clamped to its 100–500 range, giving 500
        // and ignoring the second axis.
        QTest::newRow("first wght axis only")
            << QList<VariationAxis>{axis(Wght, 100, 500, 400), axis(Wght, 600, 900, 700)} << VariationSettings{}
            << 800.0 << VariationSettings{{Wght, 500}};
        // From a damaged metadata cache: a reversed range takes no weight
        // (std::clamp would be undefined), a degenerate one takes its value.
        QTest::newRow("reversed range") << QList<VariationAxis>{axis(Wght, 900, 100, 400)} << VariationSettings{}
                                        << 700.0 << VariationSettings{};
        QTest::newRow("single value range") << QList<VariationAxis>{axis(Wght, 400, 400, 400)}
                                            << VariationSettings{} << 700.0 << VariationSettings{{Wght, 400}};
        // An infinite maximum is treated like a damaged range, and no weight is set.
        QTest::newRow("infinite range") << QList<VariationAxis>{axis(Wght, 100, inf, 400)} << VariationSettings{}
                                        << 700.0 << VariationSettings{};
        // A NaN typed for wght is removed while the valid wdth 90 stays; with weight 0 nothing
        // replaces it.
        QTest::newRow("typed nan dropped") << axes << VariationSettings{{Wght, nan}, {Wdth, 90}} << 0.0
                                           << VariationSettings{{Wdth, 90}};
        // An infinite typed value is removed in the same way, and the global weight 600 then fills
        // the axis.
        QTest::newRow("typed 1e999 dropped, weight takes over") << axes << VariationSettings{{Wght, inf}} << 600.0
                                                                << VariationSettings{{Wght, 600}};
        QTest::newRow("nan weight ignored") << axes << VariationSettings{} << nan << VariationSettings{};
    }

    void effectiveVariations()
    {
        QFETCH(QList<VariationAxis>, axes);
        QFETCH(VariationSettings, own);
        QFETCH(double, weight);
        QFETCH(VariationSettings, expected);
        QCOMPARE(Rules::effectiveVariations(own, axes, weight), expected);
    }

    // Expected settings are pairs of feature type and selectors, taken from the fixture font's own
    // feature table.
    void globalFeatures_data()
    {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<bool>("smallCaps");
        QTest::addColumn<FeatureSettings>("own");
        QTest::addColumn<FeatureSettings>("expected");
        // In the fixture: salt -> 17/1, ss01 -> 35/2, smcp -> 37/1; no tnum.
        QTest::newRow("nothing") << QStringList{} << false << FeatureSettings{} << FeatureSettings{};
        // Choosing salt alone gives two settings, 17/1 and 35/2, because the fixture maps salt to
        // both.
        QTest::newRow("salt brings ss01") << QStringList{"salt"} << false << FeatureSettings{}
                                          << FeatureSettings{{17, {1}}, {35, {2}}};
        // Small caps comes from the case transform, not the chosen list, and maps to 37/1.
        QTest::newRow("small caps alone") << QStringList{} << true << FeatureSettings{} << FeatureSettings{{37, {1}}};
        // tnum and zero are not in the fixture's table, so they produce nothing. In the next row
        // the panel's 37/1 and the small-caps 37/1 appear once in the result.
        QTest::newRow("absent tags dropped") << QStringList{"tnum", "zero"} << false << FeatureSettings{}
                                             << FeatureSettings{};
        // The panel's selectors stay when app-wide features are on.
        QTest::newRow("merged with the panel's") << QStringList{"salt"} << true << FeatureSettings{{37, {1}}, {1, {0}}}
                                                 << FeatureSettings{{1, {0}}, {17, {1}}, {35, {2}}, {37, {1}}};
    }

    void globalFeatures()
    {
        QFETCH(QStringList, chosen);
        QFETCH(bool, smallCaps);
        QFETCH(FeatureSettings, own);
        QFETCH(FeatureSettings, expected);
        // The fixture font is opened at size 24 only to read its feature table.
        const FontRecord record = TestSupport::faceRecord(TestSupport::fixture("Features-smcp-salt-liga-ss01-kern.ttf"));
        const std::optional<Font> font = FontActivator::shared().font(record, 24);
        QVERIFY(font);
        // Tag selection and the mapping of tags to selectors are two steps: the chosen tags plus
        // the case transform become a tag set, then withGlobalFeatures maps that set through the
        // font and merges it with the panel's settings.
        const QSet<QString> tags = Rules::globalFeatureTags(QSet<QString>(chosen.cbegin(), chosen.cend()),
                                                            smallCaps ? P::CaseTransform::smallCaps : P::CaseTransform::none);
        QCOMPARE(Rules::withGlobalFeatures(own, tags, font->featureTable()), expected);
    }

    void fieldSettingsAndWrapKey()
    {
        auto defaults = UserDefaults::inMemory();
        P preview(*defaults);
        preview.setLetterSpacing(5);
        preview.setLineHeight(1.25);
        preview.setAlignment(P::DemoAlignment::trailing);
        preview.setWrapsSample(true);
        // At size 40, letter spacing 5 gives kern 2.0 and line height 1.25 gives a 48-point
        // first-line box, and trailing alignment maps to Qt::AlignRight.
        const Rules::FieldSettings field = Rules::fieldSettings(preview, 40);
        QCOMPARE(field.kern, 2.0);
        QCOMPARE(field.lineHeightMultiple, 1.25);
        QCOMPARE(field.firstLineBox, 48.0);
        QCOMPARE(field.alignment, Qt::AlignRight);
        QVERIFY(field.wraps);
        // The alternates sample turns wrapping off even though wrapsSample is still true.
        preview.setSample(P::Sample::alternates);
        QVERIFY(!Rules::fieldSettings(preview, 40).wraps);

        preview.setGlobalWeight(650);
        preview.setCaseTransform(P::CaseTransform::smallCaps);
        preview.setFeatures({"zero", "salt"});
        // The key joins text, size, letter spacing, line height, the fourth argument, global
        // weight, case transform and features with "|", numbers to one decimal. Features are
        // sorted and joined with no separator, so {"zero", "salt"} becomes "saltzero" whatever the
        // set's order.
        QCOMPARE(Rules::wrapSettingsKey("Hand\ngloves", 48, preview, 300.5),
                 QStringLiteral("Hand\ngloves|48.0|5.0|1.25|300.5|650.0|smallCaps|saltzero"));
    }

    // Expected heights with base 50 are 50 + 10 = 60 with no wrapping, 50 + ownExtra + 10 = 100
    // when wrapping at its own height, and 50 + gridExtra + 10 = 90 when fixed to the grid.
    void heightAndFade_data()
    {
        QTest::addColumn<bool>("wraps");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<double>("gridExtra");
        QTest::addColumn<double>("ownExtra");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("fades");
        QTest::newRow("one line") << false << true << 30.0 << 40.0 << 60.0 << false;
        QTest::newRow("own extra") << true << false << 30.0 << 40.0 << 100.0 << false;
        // Fading happens only at grid height and only when the text's own extra is more than a
        // point over the grid's: 40 against 30 fades, while 31 and 10 do not.
        QTest::newRow("grid height, taller text fades") << true << true << 30.0 << 40.0 << 90.0 << true;
        QTest::newRow("grid height, within a point") << true << true << 30.0 << 31.0 << 90.0 << false;
        QTest::newRow("grid height, shorter text") << true << true << 30.0 << 10.0 << 90.0 << false;
    }

    void heightAndFade()
    {
        QFETCH(bool, wraps);
        QFETCH(bool, fixed);
        QFETCH(double, gridExtra);
        QFETCH(double, ownExtra);
        QFETCH(double, height);
        QFETCH(bool, fades);
        auto defaults = UserDefaults::inMemory();
        P preview(*defaults);
        preview.setWrapsSample(wraps);
        // Records 30 or so as the grid's wrap extra under key "k"; demoHeight reads it back when
        // the height is fixed to the grid.
        preview.noteGridWrapExtra(gridExtra, "k");
        QCOMPARE(Rules::demoHeight(50, preview, fixed, ownExtra), height);
        QCOMPARE(Rules::fadesBottom(50, preview, fixed, ownExtra), fades);
    }
};

// The .moc include is needed because the Q_OBJECT test class is declared in this .cpp rather than
// in a header.
QTEST_MAIN(TestEditableSpecimenRules)
#include "TestEditableSpecimenRules.moc"
