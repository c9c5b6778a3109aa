// The features a face offers: what is listed from the text engine's feature
// table (hidden tags, defaults-only switches, unnamed entries, order), on
// fixtures, on real fonts and on hand-made tables, and the detached read.
#include "fontfiles/FontFeature.h"

#include "TestSupport.h"
#include "fontfiles/FontRecord.h"
#include "platform/text/Font.h"
#include "platform/text/FontFile.h"
#include "platform/text/FontTag.h"

#include <QCollator>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>

// Registers the table type so a list of it can be a QTest data column.
Q_DECLARE_METATYPE(FeatureType)

namespace {

// "17 Character Alternatives [0* 1 2 3]": type, name and selector ids
// (* = default) of each listed feature, in order.
QStringList describe(const QList<FontFeature> &features)
{
    QStringList lines;
    for (const FontFeature &f : features) {
        QStringList ids;
        for (const FontFeature::Selector &s : f.selectors)
            ids << QString::number(s.identifier) + (s.isDefault ? QStringLiteral("*") : QString());
        // The first arg fills %1 with the type number; the two-string arg then fills %2 with the
        // name and %3 with the joined ids.
        lines << QStringLiteral("%1 %2 [%3]").arg(f.typeIdentifier).arg(f.name, ids.join(QLatin1Char(' ')));
    }
    return lines;
}

// Leaving the tag out gives the selector no tag, which the untagged rows use. The last field is 1
// in every row.
FeatureSelector sel(int id, const QString &name, bool isDefault, const QString &tag = {})
{
    return FeatureSelector {id, name, isDefault, tag, 1};
}

} // namespace

class TestFontFeature : public QObject
{
    Q_OBJECT

private slots:
    // Expected lines come sorted by feature name. liga is absent because a switch that is on by
    // default with no alternative is dropped. kern, numr and dnom are never offered as choices, so
    // a face with only those, or with no layout tables, lists nothing.
    void readsFixtures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("smcp salt ss01; liga on by default, kern numr dnom hidden")
            << "Features-smcp-salt-liga-ss01-kern.ttf"
            << QStringList {"17 Character Alternatives [0* 1]", "37 Lower Case [0* 1]",
                            "35 Stylistic Alternatives [2]"};
        QTest::newRow("only hidden features") << "Features-hidden-only.ttf" << QStringList {};
        QTest::newRow("no layout tables") << "Sans-Regular-OFL.ttf" << QStringList {};
        // salt with three alternates beside nalt with two: the alternates are salt's.
        QTest::newRow("salt beside nalt") << "Features-salt-three-alternates.ttf"
                                          << QStringList {"17 Character Alternatives [0* 1 2 3]"};
        // Alternates a to n sorts first by name, ahead of the lower type number 17. Numbered names
        // sort by value, so Character Variant 2 precedes 3.
        QTest::newRow("character variants by UI name, numbered ones by value")
            << "Features-every-probe.ttf"
            << QStringList {"1668689969 Alternates a to n [0]", "17 Character Alternatives [0* 1]",
                            "1668689970 Character Variant 2 [0]", "1668689971 Character Variant 3 [0]",
                            "1668689972 Character Variant 4 [0]", "1668689973 Character Variant 5 [0]"};
    }

    void readsFixtures()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, expected);
        // Only the first face is read, opened at size 16. The check before it makes an empty file
        // fail instead of reaching first() on an empty list.
        const FontFile fontFile = FontFile::read(TestSupport::fixture(file));
        QVERIFY(!fontFile.descriptors().isEmpty());
        const Font font = Font::open(fontFile.descriptors().first(), 16);
        QCOMPARE(describe(FontFeature::read(font)), expected);
    }

    // Lower Case is exclusive, and its first selector, the one that switches small caps off, has
    // no OpenType tag. Stylistic Alternatives lets selectors combine, and its ss01 selector
    // carries the name the font gives it.
    void selectorsCarryNamesTagsAndExclusivity()
    {
        const FontFile file = FontFile::read(TestSupport::fixture("Features-smcp-salt-liga-ss01-kern.ttf"));
        const QList<FontFeature> features = FontFeature::read(Font::open(file.descriptors().first(), 16));
        QCOMPARE(features.size(), 3);

        const FontFeature &lowerCase = features.at(1);
        QVERIFY(lowerCase.isExclusive);
        QCOMPARE(lowerCase.selectors.at(0).otTag, std::nullopt); // switches smcp off
        QCOMPARE(lowerCase.selectors.at(1).name, QStringLiteral("Small Capitals"));
        QCOMPARE(lowerCase.selectors.at(1).otTag, std::optional<QString>(QStringLiteral("smcp")));

        const FontFeature &stylistic = features.at(2);
        QVERIFY(!stylistic.isExclusive);
        QCOMPARE(stylistic.selectors.at(0).name, QStringLiteral("Single-storey a"));
        QCOMPARE(stylistic.selectors.at(0).otTag, std::optional<QString>(QStringLiteral("ss01")));
    }

    void invalidFontHasNoFeatures()
    {
        // A default-constructed font gives an empty list rather than a failure.
        QVERIFY(FontFeature::read(Font()).isEmpty());
    }

    // Rows spell out the filter on a raw table. A type without a name or selectors is dropped. A
    // non-default selector is dropped when it has no name or is tagged kern, dnom or numr, while a
    // default one stays whatever its tag. A type left with no non-default selector disappears, and
    // the survivors are sorted by name.
    void readsTables_data()
    {
        QTest::addColumn<QList<FeatureType>>("table");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("empty table") << QList<FeatureType> {} << QStringList {};
        QTest::newRow("a switch on by default with no alternative")
            << QList<FeatureType> {{1, "Ligatures", false, {sel(2, "Common Ligatures", true, "liga")}}}
            << QStringList {};
        QTest::newRow("no selectors") << QList<FeatureType> {{5, "Empty", true, {}}} << QStringList {};
        // addRow formats one row name per hidden tag, giving three rows from one template.
        for (const char *hidden : {"kern", "dnom", "numr"}) {
            QTest::addRow("only non-default selector tagged %s", hidden)
                << QList<FeatureType> {{7, "Hidden", false, {sel(0, "Hidden", false, hidden)}}} << QStringList {};
        }
        QTest::newRow("hidden non-default dropped, others kept")
            << QList<FeatureType> {{8, "Mixed", true,
                                    {sel(0, "Off", true), sel(1, "Kerned", false, "kern"),
                                     sel(2, "Small", false, "smcp")}}}
            << QStringList {"8 Mixed [0* 2]"};
        QTest::newRow("hidden tag on the default selector is kept")
            << QList<FeatureType> {{9, "Kerning", false,
                                    {sel(0, "Kerning", true, "kern"), sel(2, "Other", false, "ordn")}}}
            << QStringList {"9 Kerning [0* 2]"};
        QTest::newRow("selector without a tag is kept")
            << QList<FeatureType> {{10, "Untagged", false, {sel(3, "Plain", false)}}}
            << QStringList {"10 Untagged [3]"};
        QTest::newRow("selector without a name left out, feature kept")
            << QList<FeatureType> {{11, "Fractions", true,
                                    {sel(0, "No Fractions", true), sel(1, QString(), false, "afrc"),
                                     sel(2, "Diagonal", false, "frac")}}}
            << QStringList {"11 Fractions [0* 2]"};
        QTest::newRow("the only non-default selector has no name")
            << QList<FeatureType> {{11, "Fractions", true, {sel(0, "No Fractions", true), sel(2, QString(), false, "frac")}}}
            << QStringList {};
        QTest::newRow("type without a name left out")
            << QList<FeatureType> {{12, QString(), false, {sel(0, "On", false, "ss02")}}} << QStringList {};
        // Collation is numeric and case-insensitive: 2, 9 and 10 go by value, and lower-case style
        // set 9 sits between its capitalised neighbours.
        QTest::newRow("names sorted, numbers by value, case ignored")
            << QList<FeatureType> {{1, "Style Set 10", false, {sel(0, "x", false)}},
                                   {2, "style set 9", false, {sel(0, "x", false)}},
                                   {3, "Alternates", false, {sel(0, "x", false)}},
                                   {4, "Style Set 2", false, {sel(0, "x", false)}}}
            << QStringList {"3 Alternates [0]", "4 Style Set 2 [0]", "2 style set 9 [0]", "1 Style Set 10 [0]"};
        // The two Twin types tie, and the sort must be stable, so 30 stays ahead of 10 as in the
        // table.
        QTest::newRow("equal names keep the table's order")
            << QList<FeatureType> {{30, "Twin", false, {sel(0, "x", false)}},
                                   {20, "Alpha", false, {sel(0, "x", false)}},
                                   {10, "Twin", false, {sel(0, "x", false)}}}
            << QStringList {"20 Alpha [0]", "30 Twin [0]", "10 Twin [0]"};
    }

    void readsTables()
    {
        QFETCH(QList<FeatureType>, table);
        QFETCH(QStringList, expected);
        // This overload takes the table itself, so filtering and sorting are tested without any
        // font.
        QCOMPARE(describe(FontFeature::read(table)), expected);
    }

    // readDetached starts from a stored record instead of an open font. For each of the three
    // faces in a collection, it must return exactly what reading that face's open font returns, so
    // it has to find the right face in the file.
    void readDetachedFindsTheFaceInItsFile()
    {
        const QString path = TestSupport::fixture("Collection-3faces.ttc");
        const FontFile file = FontFile::read(path);
        QCOMPARE(file.descriptors().size(), 3);
        for (int i = 0; i < 3; ++i) {
            const FontRecord record = TestSupport::faceRecord(path, i);
            QCOMPARE(FontFeature::readDetached(record), FontFeature::read(Font::open(file.descriptors().at(i), 16)));
        }
        const FontRecord withFeatures = TestSupport::faceRecord(TestSupport::fixture("Features-smcp-salt-liga-ss01-kern.ttf"));
        QCOMPARE(FontFeature::readDetached(withFeatures).size(), 3);
    }

    // Both ways of losing the face give an empty list, not an error: a PostScript name that no
    // face in the file has, and a file deleted after its record was made.
    void readDetachedWithoutTheFaceIsEmpty()
    {
        FontRecord renamed = TestSupport::faceRecord(TestSupport::fixture("Features-smcp-salt-liga-ss01-kern.ttf"));
        renamed.postScriptName = QStringLiteral("ShapeFeatures-Bold"); // the file changed since the scan
        QVERIFY(FontFeature::readDetached(renamed).isEmpty());

        // The record is made while the copy exists, and the copy is removed before reading.
        QTemporaryDir dir;
        const QString copy = dir.filePath("gone.ttf");
        QVERIFY(QFile::copy(TestSupport::fixture("Features-smcp-salt-liga-ss01-kern.ttf"), copy));
        const FontRecord gone = TestSupport::faceRecord(copy);
        QVERIFY(QFile::remove(copy));
        QVERIFY(FontFeature::readDetached(gone).isEmpty());
    }

    // The callback overload reads elsewhere and must deliver on the main thread. The callback
    // writes to locals by reference. They stay alive because QTRY keeps the event loop running
    // here until delivery or TestSupport::waitMs.
    void readDetachedDeliversOnTheMainThread()
    {
        const FontRecord record = TestSupport::faceRecord(TestSupport::fixture("Features-salt-three-alternates.ttf"));
        QObject context;
        QList<FontFeature> result;
        bool delivered = false;
        FontFeature::readDetached(record, &context, [&](QList<FontFeature> features) {
            // A failing QCOMPARE here returns only from the lambda, but QTest still records the
            // failure.
            QCOMPARE(QThread::currentThread(), QCoreApplication::instance()->thread());
            result = features;
            delivered = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(delivered, TestSupport::waitMs);
        QCOMPARE(describe(result), QStringList {"17 Character Alternatives [0* 1 2 3]"});
    }

    void realFonts_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // DejaVu's FontForge-made GSUB names its required features " RQD".
        QTest::newRow("DejaVu Sans") << "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
                                     << QStringList {"Ligatures", "Character Alternatives"}
                                     << QStringList {"RQD", "Kerning", "Numerators"};
        QTest::newRow("Inter variable") << "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf"
                                        << QStringList {"Vertical Position", "Fractions", "Single-storey a",
                                                        "Stylistic Alternatives", "Number Spacing"}
                                        << QStringList {"Kerning", "Denominators", "Numerators",
                                                        "Contextual Alternates"};
    }

    void realFonts()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        // System fonts are optional, so a missing file skips the row instead of failing.
        if (!QFile::exists(path))
            QSKIP("font package not installed (scripts/setup.sh installs it)");
        QStringList names;
        for (const FontFeature &f : FontFeature::readDetached(TestSupport::faceRecord(path)))
            names << f.name;
        for (const QString &name : present)
            QVERIFY2(names.contains(name), qPrintable(name + " missing from " + names.join(", ")));
        for (const QString &name : absent)
            QVERIFY2(!names.contains(name), qPrintable(name + " listed"));
        // The listed names must already be in the order a stable, numeric, case-insensitive
        // English collation gives. This is the same rule the hand-made table rows check.
        QStringList sorted = names;
        QCollator collator {QLocale(QLocale::English)};
        collator.setNumericMode(true);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(sorted.begin(), sorted.end(), [&](const QString &a, const QString &b) {
            return collator.compare(a, b) < 0;
        });
        QCOMPARE(names, sorted);
    }

    void realFontSelectors()
    {
        const QString path = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";
        if (!QFile::exists(path))
            QSKIP("font package not installed (scripts/setup.sh installs it)");
        const QList<FontFeature> features = FontFeature::readDetached(TestSupport::faceRecord(path));
        // Type 10 is looked up by number and must be exclusive with its selectors in the font's
        // order. A selector without a tag prints as -, so the first selector is expected to have
        // none.
        const auto position = std::find_if(features.cbegin(), features.cend(),
                                           [](const FontFeature &f) { return f.typeIdentifier == 10; });
        QVERIFY(position != features.cend());
        QVERIFY(position->isExclusive);
        QStringList tags;
        for (const FontFeature::Selector &s : position->selectors)
            tags << s.otTag.value_or(QStringLiteral("-"));
        QCOMPARE(tags, (QStringList {"-", "sups", "subs", "ordn", "sinf"}));
    }
};

QTEST_GUILESS_MAIN(TestFontFeature)
#include "TestFontFeature.moc"
