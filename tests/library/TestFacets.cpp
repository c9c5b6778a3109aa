// The filter panel's six lists: what is counted, what is left out, and the
// two orders.
#include "library/Facets.h"

#include "QueryTestUtil.h"

#include <QTest>

using namespace QueryTestUtil;

namespace {

template <typename Count, typename Label>
QStringList listed(const QList<Count> &list, Label label)
{
    QStringList result;
    for (const Count &c : list)
        result.append(QStringLiteral("%1:%2").arg(label(c)).arg(c.families));
    return result;
}

QStringList listed(const QList<Facets::DesignerCount> &l) { return listed(l, [](const auto &c) { return c.name; }); }
QStringList listed(const QList<Facets::FormatCount> &l) { return listed(l, [](const auto &c) { return c.format; }); }
QStringList listed(const QList<Facets::SubstyleCount> &l) { return listed(l, [](const auto &c) { return c.tag; }); }
QStringList listed(const QList<Facets::ScriptCount> &l) { return listed(l, [](const auto &c) { return c.script.rawValue(); }); }
QStringList listed(const QList<Facets::LicenseCount> &l) { return listed(l, [](const auto &c) { return c.license.rawValue(); }); }
QStringList listed(const QList<Facets::StyleCount> &l) { return listed(l, [](const auto &c) { return c.style.rawValue(); }); }

// name -> tags, for the tag function.
VisibleFamilies::TagFunction tagsFrom(const QHash<QString, QSet<QString>> &tags)
{
    return [tags](const FontFamily &f) { return tags.value(f.name); };
}

} // namespace

class TestFacets : public QObject
{
    Q_OBJECT

private slots:
    void emptyLocation()
    {
        const Facets::Lists lists = Facets::compute({}, {}, tagsFrom({}), LibraryFacetSort::count);
        QVERIFY(lists.scripts.isEmpty() && lists.designers.isEmpty() && lists.licenses.isEmpty());
        QVERIFY(lists.styles.isEmpty() && lists.formats.isEmpty() && lists.substyles.isEmpty());
    }

    // The refresh counts all six in one pass: it must agree with each count
    // on its own, designers filed under equal names from different strings.
    void oneRefreshAgreesWithEachCount()
    {
        QList<FontFamily> families = make(QList<Sketch>{
            {.name = "a", .scripts = {Script::greek, Script::latin}, .designer = "Ann", .paths = {"/f/a.otf"}},
            {.name = "b", .designer = QString("An") + "n", .license = License::proprietary, .paths = {"/f/b.TTF"}},
            {.name = "c", .scripts = {Script::cyrillic}, .designer = "Bob", .style = StyleClass::serif},
            {.name = "d", .styles = {"A", "B"}, .designer = "Bob", .paths = {"/f/d.ttf", "/f/d.woff2"}},
            {.name = "e", .scripts = {Script::cjk}, .designer = "Unknown", .paths = {"/f/e.otf"}},
            {.name = "f", .paths = {"/f/f.otf"}},
        });
        const auto tags = tagsFrom({{"a", {"Geometric", "Humanist"}}, {"d", {"Geometric"}}});
        const VisibleFamilies::StyleFunction classify = [](const FontFamily &f) {
            return f.name == QLatin1String("f") ? StyleClass(StyleClass::display) : f.styleClass(StyleSource::smart);
        };
        FamilyFactsCache cache;
        const Facets::Lists lists = Facets::compute(families, classify, tags, LibraryFacetSort::count, cache);
        QCOMPARE(lists.scripts, Facets::scriptCounts(families));
        QCOMPARE(lists.designers, Facets::designerCounts(families));
        QCOMPARE(listed(lists.designers), (QStringList{"Ann:2", "Bob:2"}));
        QCOMPARE(lists.licenses, Facets::licenseCounts(families));
        QCOMPARE(lists.styles, Facets::styleCounts(families, classify));
        QCOMPARE(lists.formats, Facets::formatCounts(families));
        QCOMPARE(listed(lists.formats), (QStringList{"OTF:3", "TTF:3", "WOFF2:1"}));
        QCOMPARE(lists.substyles, Facets::substyleCounts(families, tags));
    }

    // Facts worked out during the count go into the cache, which grows and
    // moves its entries while earlier families' designers are already
    // counted.
    void countsWhileTheFactsCacheGrows()
    {
        QList<FontFamily> families;
        for (int i = 0; i < 600; ++i)
            families.append(make(Sketch{.name = QString::number(i), .designer = QStringLiteral("D%1").arg(i % 3)}));
        const QStringList expected{"D0:200", "D1:200", "D2:200"};
        FamilyFactsCache cache;
        QCOMPARE(listed(Facets::compute(families, {}, tagsFrom({}), LibraryFacetSort::count, cache).designers), expected);
        QCOMPARE(listed(Facets::designerCounts(families)), expected);
    }

    // Each row: the designers of the families (one per family; "" for
    // none), then the list.
    void designers_data()
    {
        QTest::addColumn<QStringList>("designers");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one family is not enough") << QStringList{"Ann"} << QStringList{};
        QTest::newRow("two families") << QStringList{"Ann", "Ann"} << QStringList{"Ann:2"};
        QTest::newRow("none and Unknown never listed") << QStringList{"", "", "Unknown", "Unknown"} << QStringList{};
        QTest::newRow("by count, then code points")
            << QStringList{"bob", "Zed", "Zed", "bob", "Ann", "Ann", "Ann", "Émile", "Émile"}
            << QStringList{"Ann:3", "Zed:2", "bob:2", "Émile:2"};
        QTest::newRow("exact names") << QStringList{"Ann", "ann"} << QStringList{};
    }

    void designers()
    {
        QFETCH(QStringList, designers);
        QFETCH(QStringList, expected);
        QList<FontFamily> families;
        for (qsizetype i = 0; i < designers.size(); ++i)
            families.append(make(Sketch{.name = QString::number(i), .designer = designers.at(i)}));
        QCOMPARE(listed(Facets::designerCounts(families)), expected);
    }

    void formats()
    {
        const QList<FontFamily> families = make(QList<Sketch>{
            {.name = "Mixed case", .styles = {"A", "B", "C"}, .paths = {"/f/a.ttf", "/f/b.TTF", "/f/c.otf"}},
            {.name = "Four otf", .styles = {"A", "B", "C", "D"}, .paths = {"/f/x.otf"}},
            {.name = "Woff", .paths = {"/f/dir.d/w.woff2"}},
            {.name = "Woff too", .paths = {"/f/v.woff2"}},
        });
        QCOMPARE(listed(Facets::formatCounts(families)), (QStringList{"OTF:2", "WOFF2:2", "TTF:1"}));
        QCOMPARE(Facets::formatOf("/f/dir.d/noext"), QString());
        QCOMPARE(Facets::formatOf("/f/.hidden"), QString());
    }

    void substyles_data()
    {
        QTest::addColumn<LibraryFacetSort>("order");
        QTest::addColumn<QStringList>("expected");
        // Five untagged Latin families outnumber every tag; count order still puts them last.
        QTest::newRow("count") << LibraryFacetSort(LibraryFacetSort::count)
                               << QStringList{"Geometric:2", "Humanist:2", "Rounded:1", "Uncategorized:5"};
        QTest::newRow("alphabetical") << LibraryFacetSort(LibraryFacetSort::alphabetical)
                                      << QStringList{"Geometric:2", "Humanist:2", "Rounded:1", "Uncategorized:5"};
    }

    void substyles()
    {
        QFETCH(LibraryFacetSort, order);
        QFETCH(QStringList, expected);
        QList<FontFamily> families = make(QList<Sketch>{
            {.name = "g1"}, {.name = "g2"}, {.name = "h"},
            {.name = "cyrillic only", .scripts = {Script::cyrillic}},
            {.name = "cyrillic and latin", .scripts = {Script::cyrillic, Script::latin}},
        });
        for (int i = 0; i < 4; ++i)
            families.append(make(Sketch{.name = "plain" + QString::number(i)}));
        const auto tags = tagsFrom({{"g1", {"Geometric", "Humanist"}}, {"g2", {"Geometric", "Rounded"}}, {"h", {"Humanist"}}});
        const Facets::Lists lists = Facets::compute(families, {}, tags, order);
        QCOMPARE(listed(lists.substyles), expected);
    }

    // Where "Uncategorized" is not last alphabetically, the two orders part.
    void uncategorizedAmongTags()
    {
        QList<FontFamily> families = make(QList<Sketch>{{.name = "t"}, {.name = "w"}, {.name = "u"}});
        const auto tags = tagsFrom({{"t", {"Zebra"}}, {"w", {"Art"}}});
        QCOMPARE(listed(Facets::compute(families, {}, tags, LibraryFacetSort::count).substyles),
                 (QStringList{"Art:1", "Zebra:1", "Uncategorized:1"}));
        QCOMPARE(listed(Facets::compute(families, {}, tags, LibraryFacetSort::alphabetical).substyles),
                 (QStringList{"Art:1", "Uncategorized:1", "Zebra:1"}));
    }

    void licensesAndStyles()
    {
        const QList<FontFamily> families = make(QList<Sketch>{
            {.name = "a", .license = License::unknown, .style = StyleClass::serif},
            {.name = "b", .license = License::proprietary, .style = StyleClass::serif},
            {.name = "c", .license = License::openFontLicense, .style = StyleClass::sans},
            {.name = "d", .license = License::unknown, .style = StyleClass::sans},
            {.name = "e", .license = License::unknown, .style = StyleClass::semiSerif},
        });
        // The user forced "d" to Display.
        const VisibleFamilies::StyleFunction classify = [](const FontFamily &f) {
            return f.name == QLatin1String("d") ? StyleClass(StyleClass::display) : f.styleClass(StyleSource::smart);
        };
        Facets::Lists lists = Facets::compute(families, classify, {}, LibraryFacetSort::count);
        QCOMPARE(listed(lists.licenses), (QStringList{"Open Font License:1", "Proprietary:1", "Unknown:3"}));
        QCOMPARE(listed(lists.styles), (QStringList{"Sans:1", "Serif:2", "Semi-serif:1", "Display:1"}));

        lists = Facets::compute(families, classify, {}, LibraryFacetSort::alphabetical);
        // Licences by their labels ("SIL Open Font License" after "Proprietary").
        QCOMPARE(listed(lists.licenses), (QStringList{"Proprietary:1", "Open Font License:1", "Unknown:3"}));
        QCOMPARE(listed(lists.styles), (QStringList{"Display:1", "Sans:1", "Semi-serif:1", "Serif:2"}));
    }

    void scripts()
    {
        const QList<FontFamily> families = make(QList<Sketch>{
            {.name = "a", .scripts = {Script::greek, Script::latin}},
            {.name = "b", .scripts = {Script::cjk, Script::latin}},
            {.name = "c", .scripts = {Script::greek, Script::cyrillic}},
            // Two faces covering one script count once.
            {.name = "d", .styles = {"Regular", "Bold"}, .scripts = {Script::greek}},
        });
        QCOMPARE(listed(Facets::scriptCounts(families)), (QStringList{"greek:3", "latin:2", "cyrillic:1", "cjk:1"}));
        QList<Facets::ScriptCount> list = Facets::scriptCounts(families);
        Facets::alphabetize(list);
        // cjk sorts as "Chinese".
        QCOMPARE(listed(list), (QStringList{"cjk:1", "cyrillic:1", "greek:3", "latin:2"}));
    }

    // A cache keeps a family's facts only while its faces are the same list.
    void factsFollowTheFaces()
    {
        FamilyFactsCache cache;
        QList<FontFamily> families = make(QList<Sketch>{{.name = "a", .designer = "Ann"}, {.name = "b", .designer = "Ann"}});
        QCOMPARE(listed(Facets::designerCounts(families, cache)), QStringList{"Ann:2"});
        QCOMPARE(listed(Facets::scriptCounts(families, cache)), QStringList{"latin:2"});

        families[1].faces[0].designer = "Bob";
        families[1].faces[0].scripts = {Script::greek};
        QCOMPARE(listed(Facets::designerCounts(families, cache)), QStringList{});
        QCOMPARE(listed(Facets::scriptCounts(families, cache)), (QStringList{"latin:1", "greek:1"}));

        // A family of another id on the same faces is not taken for it.
        FontFamily renamed = families.at(0);
        renamed.id = FontRecord::familyKey("c", false);
        renamed.faces[0].designer = "Cy";
        const FontFamily sameFaces{renamed.id, "c", families.at(0).faces, {}};
        QCOMPARE(cache.facts(sameFaces).designer, QStringLiteral("Ann"));
        QCOMPARE(cache.facts(families.at(0)).designer, QStringLiteral("Ann"));
        QCOMPARE(cache.facts(renamed).designer, QStringLiteral("Cy"));
    }

    void alphabeticalIsNumericAndStable()
    {
        QList<Facets::DesignerCount> list{{"Type 10", 5}, {"type 2", 4}, {"Type 2", 3}, {"Äbc", 2}};
        Facets::alphabetize(list);
        QCOMPARE(listed(list), (QStringList{"Äbc:2", "type 2:4", "Type 2:3", "Type 10:5"}));
    }
};

QTEST_GUILESS_MAIN(TestFacets)
#include "TestFacets.moc"
