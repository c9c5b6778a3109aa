// The browser's list: location, selection, facet filters, search, the sort
// orders with the seeded shuffle, and the family tests lives() and
// isDuplicate().
#include "library/SeededGenerator.h"
#include "library/VisibleFamilies.h"

#include "QueryTestUtil.h"

#include <QTest>

using namespace QueryTestUtil;
using VisibleFamilies::Filters;
using VisibleFamilies::Input;

namespace {

// Checks the family-list pipeline that VisibleFamilies exposes, using QTest data-driven rows: each
// *_data slot builds a table and its partner slot fetches one row and compares the resulting
// family names. Most cases share the small library() Input, with fixed folder and collection ids,
// so expected lists can be read off the sketches above them. The pieces are tested one at a time:
// scoped, then refined, filtered, searched and sort. compute() then chains them. The seeded
// shuffle is pinned down to the raw SeededGenerator outputs, so the same seed always gives the
// same order.
const QUuid folderA = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-00000000000a}"));
const QUuid folderB = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-00000000000b}"));
const QUuid collectionId = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-0000000000cc}"));

// A small library: two user folders and the installed fonts, all in family order.
Input library()
{
    Input input;
    // Alpha Sans lives in a subfolder of A while Beta Serif sits directly in A, which lets the
    // subfolder rows tell them apart.
    const QList<FontFamily> inA = make(QList<Sketch>{
        {.name = "Alpha Sans", .styles = {"Regular", "Bold"}, .designer = "Ann Type", .paths = {"/home/u/A/sub"}},
        {.name = "Beta Serif", .scripts = {Script::latin, Script::cyrillic}, .designer = "Ann Type",
         .license = License::apache, .style = StyleClass::serif, .paths = {"/home/u/A"}},
    });
    const QList<FontFamily> inB = make(QList<Sketch>{
        {.name = "Cyr Display", .scripts = {Script::cyrillic}, .style = StyleClass::display, .paths = {"/home/u/B"}},
    });
    // Delta Mono's two style names differ only in case, so isDuplicate flags it; its designer is
    // literally "Unknown", matching the families that name none.
    const QList<FontFamily> installed = make(QList<Sketch>{
        {.name = "Delta Mono", .styles = {"Regular", "regular"}, .designer = "Unknown", .license = License::proprietary,
         .style = StyleClass::mono, .paths = {"/usr/share/fonts"}},
    });
    input.familiesByScope.insert(LibraryScope::source(folderA), inA);
    input.familiesByScope.insert(LibraryScope::source(folderB), inB);
    input.familiesByScope.insert(LibraryScope::builtIn(BuiltInLibrary::installed), installed);
    // allFamilies is the union of every scope, used when a selection is not tied to one folder,
    // such as starred or a subfolder outside every source.
    input.allFamilies = {inA.at(0), inA.at(1), inB.at(0), installed.at(0)};
    input.sources = {FontSource{folderA, "/home/u/A", std::nullopt}, FontSource{folderB, "/home/u/B", std::nullopt}};
    SmartCollection serifs;
    serifs.id = collectionId;
    // The rule text is lower case yet the collection rows expect it to pick "Beta Serif", so
    // family-name rules ignore case.
    serifs.rules = {SmartCollection::Rule{.field = SmartCollection::Rule::Field::familyName, .text = "serif"}};
    input.collections = {serifs};
    // The second key matches no family in the library; the starred row still yields only Cyr
    // Display, so stale keys are simply skipped.
    input.starred = {FontRecord::familyKey("Cyr Display", false), QStringLiteral("gone\u0001s")};
    return input;
}

} // namespace

// QTest::addColumn needs these types registered as metatypes before rows of them can be stored.
Q_DECLARE_METATYPE(Filters)
Q_DECLARE_METATYPE(SidebarSelection)
Q_DECLARE_METATYPE(LibrarySortOrder)

class TestVisibleFamilies : public QObject
{
    Q_OBJECT

private slots:
    void lives_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("expected");
        // A file counts when the folder is a whole leading path component: "/a/b" holds
        // "/a/b/x.ttf" but not "/a/bc/x.ttf" or "/a/b.ttf", with or without a trailing slash on
        // the folder.
        QTest::newRow("below") << "/a/b" << "/a/b/c/x.ttf" << true;
        QTest::newRow("directly in") << "/a/b" << "/a/b/x.ttf" << true;
        QTest::newRow("name prefix only") << "/a/b" << "/a/bc/x.ttf" << false;
        QTest::newRow("trailing slash, below") << "/a/b/" << "/a/b/c/x.ttf" << true;
        QTest::newRow("trailing slash, prefix only") << "/a/b/" << "/a/bc/x.ttf" << false;
        QTest::newRow("a file named like the folder") << "/a/b" << "/a/b.ttf" << false;
    }

    void lives()
    {
        QFETCH(QString, folder);
        QFETCH(QString, file);
        QFETCH(bool, expected);
        // The first path always lies outside the folder, so the expected value shows one matching
        // path is enough for lives() to return true.
        const FontFamily family = make(Sketch{.name = "F", .styles = {"A", "B"}, .paths = {"/elsewhere/y.ttf", file}});
        QCOMPARE(VisibleFamilies::lives(family, folder), expected);
    }

    void duplicates_data()
    {
        QTest::addColumn<QStringList>("styles");
        QTest::addColumn<QList<bool>>("variable");
        QTest::addColumn<bool>("expected");
        QTest::newRow("one face") << QStringList{"Regular"} << QList<bool>{false} << false;
        QTest::newRow("distinct styles") << QStringList{"Regular", "Bold"} << QList<bool>{false, false} << false;
        // Style names are compared without case, including non-ASCII letters as in the last row,
        // so "Bold" and "bold" count as the same face.
        QTest::newRow("styles differing in case") << QStringList{"Bold", "bold"} << QList<bool>{false, false} << true;
        // A variable face beside a static one is flagged even with different style names; two
        // variable faces alone are not.
        QTest::newRow("variable and static") << QStringList{"Roman", "Regular"} << QList<bool>{true, false} << true;
        QTest::newRow("all variable") << QStringList{"Roman", "Italic"} << QList<bool>{true, true} << false;
        QTest::newRow("non-ASCII case") << QStringList{"Ébène", "éBÈNE"} << QList<bool>{false, false} << true;
    }

    void duplicates()
    {
        QFETCH(QStringList, styles);
        QFETCH(QList<bool>, variable);
        QFETCH(bool, expected);
        FontFamily family = make(Sketch{.name = "F", .styles = styles});
        // Giving a face a variation axis is what marks it variable; the two lists are paired by
        // index.
        for (qsizetype i = 0; i < variable.size(); ++i) {
            if (variable.at(i))
                family.faces[i].axes.append(VariationAxis{0x77676874, "Weight", 100, 900, 400});
        }
        QCOMPARE(VisibleFamilies::isDuplicate(family), expected);
    }

    // The location part (activeScope) and the sidebar refinement together.
    void selection_data()
    {
        QTest::addColumn<SidebarSelection>("activeScope");
        QTest::addColumn<SidebarSelection>("selection");
        QTest::addColumn<QStringList>("expected");

        const SidebarSelection all = SidebarSelection::all();
        const SidebarSelection a = SidebarSelection::source(folderA);
        // The activeScope picks the location through scoped(); the selection then narrows it
        // through refined(). Most rows pass the same value twice.
        QTest::newRow("all") << all << all << QStringList{"Alpha Sans", "Beta Serif", "Cyr Display", "Delta Mono"};
        QTest::newRow("folder") << a << a << QStringList{"Alpha Sans", "Beta Serif"};
        // An id with no entry in familiesByScope yields an empty list rather than falling back to
        // all families.
        QTest::newRow("folder not built yet")
            << SidebarSelection::source(QUuid::createUuid()) << SidebarSelection::source(QUuid::createUuid()) << QStringList{};
        QTest::newRow("built-in location") << SidebarSelection::builtIn(BuiltInLibrary::installed)
                                           << SidebarSelection::builtIn(BuiltInLibrary::installed) << QStringList{"Delta Mono"};
        QTest::newRow("system never scanned") << SidebarSelection::builtIn(BuiltInLibrary::system)
                                              << SidebarSelection::builtIn(BuiltInLibrary::system) << QStringList{};
        const SidebarSelection sub = SidebarSelection::subfolder("/home/u/A/sub");
        QTest::newRow("subfolder") << sub << sub << QStringList{"Alpha Sans"};
        const SidebarSelection orphan = SidebarSelection::subfolder("/usr/share");
        // "/usr/share" is under no user source, so the subfolder is searched among allFamilies and
        // finds Delta Mono through "/usr/share/fonts".
        QTest::newRow("subfolder of no user folder: from all families") << orphan << orphan << QStringList{"Delta Mono"};
        QTest::newRow("language within the folder") << a << SidebarSelection::language(Script::cyrillic) << QStringList{"Beta Serif"};
        QTest::newRow("language everywhere") << all << SidebarSelection::language(Script::cyrillic)
                                             << QStringList{"Beta Serif", "Cyr Display"};
        QTest::newRow("designer") << all << SidebarSelection::designer("Ann Type") << QStringList{"Alpha Sans", "Beta Serif"};
        // The designer match is exact on case: "ann type" finds nothing although "Ann Type" finds
        // two families.
        QTest::newRow("designer is case-sensitive") << all << SidebarSelection::designer("ann type") << QStringList{};
        QTest::newRow("Unknown: none given or so named")
            << all << SidebarSelection::designer("Unknown") << QStringList{"Cyr Display", "Delta Mono"};
        QTest::newRow("licence") << all << SidebarSelection::license(License::apache) << QStringList{"Beta Serif"};
        QTest::newRow("style") << all << SidebarSelection::style(StyleClass::display) << QStringList{"Cyr Display"};
        QTest::newRow("collection within the folder") << a << SidebarSelection::smart(collectionId) << QStringList{"Beta Serif"};
        QTest::newRow("removed collection") << all << SidebarSelection::smart(QUuid::createUuid()) << QStringList{};
        // Folder A holds only Alpha Sans and Beta Serif, yet Cyr Display from folder B is
        // returned, so starred and duplicates refine from all families.
        QTest::newRow("starred ignores the folder") << a << SidebarSelection::starred() << QStringList{"Cyr Display"};
        QTest::newRow("duplicates ignore the folder") << a << SidebarSelection::duplicates() << QStringList{"Delta Mono"};
    }

    void selection()
    {
        QFETCH(SidebarSelection, activeScope);
        QFETCH(SidebarSelection, selection);
        QFETCH(QStringList, expected);
        const Input input = library();
        // scoped() runs first and its output feeds refined(); both read the same Input.
        const QList<FontFamily> result = VisibleFamilies::refined(VisibleFamilies::scoped(activeScope, input), selection, input);
        QCOMPARE(names(result), expected);
    }

    // A folder whose name begins with another's, listed after it: its
    // subfolders belong to it, not to the one listed first.
    void subfolderOfAFolderNamedLikeAnother()
    {
        Input input;
        const QList<FontFamily> inFonts = make(QList<Sketch>{{.name = "Alpha Sans", .paths = {"/home/u/Fonts/sub"}}});
        const QList<FontFamily> inOld = make(QList<Sketch>{{.name = "Beta Serif", .paths = {"/home/u/Fonts Old/sub"}}});
        input.familiesByScope.insert(LibraryScope::source(folderA), inFonts);
        input.familiesByScope.insert(LibraryScope::source(folderB), inOld);
        input.sources = {FontSource{folderA, "/home/u/Fonts", std::nullopt},
                         FontSource{folderB, "/home/u/Fonts Old", std::nullopt}};
        const SidebarSelection sub = SidebarSelection::subfolder("/home/u/Fonts Old/sub");
        // "/home/u/Fonts Old/sub" also begins with the text "/home/u/Fonts", so a plain prefix
        // test would credit folder A; the expected result shows the deeper matching source wins.
        QCOMPARE(names(VisibleFamilies::scoped(sub, input)), QStringList{"Beta Serif"});
    }

    void filters_data()
    {
        QTest::addColumn<Filters>("filters");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none") << Filters{} << QStringList{"Alpha Sans", "Beta Serif", "Cyr Display", "Delta Mono"};
        QTest::newRow("script") << Filters{.script = Script::cyrillic} << QStringList{"Beta Serif", "Cyr Display"};
        // styleOf below reports Alpha Sans as display, so the override is used ahead of the
        // family's own style class.
        QTest::newRow("style, user's class first") << Filters{.style = StyleClass::display}
                                                  << QStringList{"Alpha Sans", "Cyr Display"};
        QTest::newRow("designer Unknown") << Filters{.designer = "Unknown"} << QStringList{"Cyr Display", "Delta Mono"};
        QTest::newRow("designer") << Filters{.designer = "Ann Type"} << QStringList{"Alpha Sans", "Beta Serif"};
        QTest::newRow("licence") << Filters{.license = License::proprietary} << QStringList{"Delta Mono"};
        QTest::newRow("tag") << Filters{.substyle = "Geometric"} << QStringList{"Alpha Sans"};
        // Beta Serif and Delta Mono are untagged Latin families; Cyr Display
        // is untagged but has no Latin face.
        QTest::newRow("Uncategorized") << Filters{.substyle = "Uncategorized"} << QStringList{"Beta Serif", "Delta Mono"};
        // Lower-case "uncategorized" is not the special value; it is matched as an ordinary tag,
        // which Alpha Sans carries.
        QTest::newRow("uncategorized is a tag") << Filters{.substyle = "uncategorized"} << QStringList{"Alpha Sans"};
        // Each set filter must hold at once: Latin and Ann Type leave Alpha Sans and Beta Serif,
        // and Uncategorized removes tagged Alpha Sans.
        QTest::newRow("all together") << Filters{.script = Script::latin, .designer = "Ann Type", .substyle = "Uncategorized"}
                                      << QStringList{"Beta Serif"};
    }

    void filters()
    {
        QFETCH(Filters, filters);
        QFETCH(QStringList, expected);
        Input input = library();
        // Filters read the style class and tags through these callbacks on Input, so the test can
        // stand in its own answers for Alpha Sans.
        input.styleOf = [](const FontFamily &f) {
            return f.name == QLatin1String("Alpha Sans") ? StyleClass(StyleClass::display) : f.styleClass(StyleSource::smart);
        };
        input.tagsOf = [](const FontFamily &f) {
            return f.name == QLatin1String("Alpha Sans") ? QSet<QString>{"Geometric", "uncategorized"} : QSet<QString>{};
        };
        QCOMPARE(names(VisibleFamilies::filtered(input.allFamilies, filters, input)), expected);
    }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        const QStringList everything{"Inter", "Karla", "Ünicode Sans", "İstanbul"};
        QTest::newRow("empty") << "" << everything;
        // Spaces, tabs and a no-break space all count as blank, so the search keeps every family.
        QTest::newRow("spaces and tabs only") << " \t \u00A0" << everything;
        QTest::newRow("name, any case") << "INT" << QStringList{"Inter"};
        QTest::newRow("trimmed") << " \tkar \t" << QStringList{"Karla"};
        // Trimming removes spaces and tabs but not a line break, so "karla\n" matches nothing.
        QTest::newRow("line break kept") << "karla\n" << QStringList{};
        QTest::newRow("designer") << "rasm" << QStringList{"Inter"};
        // A family with no designer is searched as if named "Unknown": Karla and İstanbul match
        // "unkn"; Inter (Rasmus) and Ünicode Sans (Émile) do not.
        QTest::newRow("no designer is Unknown") << "unkn" << QStringList{"Karla", "İstanbul"};
        QTest::newRow("any style name") << "hairline" << QStringList{"Karla"};
        QTest::newRow("non-ASCII text, other case") << "ÜNICODE" << QStringList{"Ünicode Sans"};
        // Matching folds case but keeps accents, so "unicode" misses "Ünicode Sans".
        QTest::newRow("diacritics count") << "unicode" << QStringList{};
        QTest::newRow("ASCII needle, non-ASCII name") << "sans" << QStringList{"Ünicode Sans"};
        QTest::newRow("designer with accents") << "émile" << QStringList{"Ünicode Sans"};
        // In "Hairline Italic" the "li" of "Hairline" is followed by "n", a false start; the match
        // is found later at the end of "Italic".
        QTest::newRow("after a false start, at the end") << "LIC" << QStringList{"Karla"};
        QTest::newRow("longer than any name") << "interinter" << QStringList{};
        // Case folding maps the long s onto "s", so "raſmus" matches the designer Rasmus.
        QTest::newRow("non-ASCII text folding onto ASCII") << "raſmus" << QStringList{"Inter"};
    }

    void search()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        const QList<FontFamily> families = make(QList<Sketch>{
            {.name = "Inter", .styles = {"Regular", "Bold"}, .designer = "Rasmus"},
            {.name = "Karla", .styles = {"Regular", "Hairline Italic"}},
            {.name = "Ünicode Sans", .designer = "Émile"},
            {.name = "İstanbul"},
        });
        QCOMPARE(names(VisibleFamilies::searched(families, text)), expected);
    }

    void sortOrders_data()
    {
        QTest::addColumn<LibrarySortOrder>("order");
        QTest::addColumn<QStringList>("expected");
        // Input in family order: Font 2, Font 10, Gamma, Zeta.
        QTest::newRow("name keeps the order") << LibrarySortOrder(LibrarySortOrder::name)
                                              << QStringList{"Font 2", "Font 10", "Gamma", "Zeta"};
        // Zeta (200) comes first; Font 2 and Font 10 tie at 100 and stay in name order; Gamma (50)
        // is last.
        QTest::newRow("added: newer first, ties by name")
            << LibrarySortOrder(LibrarySortOrder::added) << QStringList{"Zeta", "Font 2", "Font 10", "Gamma"};
        // Gamma has three styles and leads; the three one-style families follow in name order,
        // with 2 before 10.
        QTest::newRow("styles: more first, ties by name")
            << LibrarySortOrder(LibrarySortOrder::styles) << QStringList{"Gamma", "Font 2", "Font 10", "Zeta"};
        QTest::newRow("shuffle, seed 1") << LibrarySortOrder(LibrarySortOrder::shuffle)
                                         << QStringList{"Gamma", "Zeta", "Font 10", "Font 2"};
    }

    void sortOrders()
    {
        QFETCH(LibrarySortOrder, order);
        QFETCH(QStringList, expected);
        QList<FontFamily> families = make(QList<Sketch>{
            {.name = "Font 2", .dateSecs = 100},
            {.name = "Font 10", .dateSecs = 100},
            {.name = "Gamma", .styles = {"Regular", "Bold", "Black"}, .dateSecs = 50},
            {.name = "Zeta", .dateSecs = 200},
        });
        // The third argument is the seed; only the shuffle order depends on it.
        VisibleFamilies::sort(families, order, 1);
        QCOMPARE(names(families), expected);
    }

    // A list not in name order (which the library never hands in) still
    // breaks ties by name.
    void tiesOutOfOrder()
    {
        QList<FontFamily> families = make(QList<Sketch>{
            {.name = "b", .dateSecs = 5}, {.name = "Font 10", .dateSecs = 5}, {.name = "A", .dateSecs = 9}, {.name = "Font 9", .dateSecs = 5},
        });
        VisibleFamilies::sort(families, LibrarySortOrder::added, 1);
        // A (9) is newest; the ties at 5 sort without case ("b" before "Font") and by number value
        // ("Font 9" before "Font 10"), not by input position.
        QCOMPARE(names(families), (QStringList{"A", "b", "Font 9", "Font 10"}));
        VisibleFamilies::sort(families, LibrarySortOrder::styles, 1);
        // Every family here has one style, so the styles order reduces to the same name order.
        QCOMPARE(names(families), (QStringList{"A", "b", "Font 9", "Font 10"}));
    }

    // Reference values from an independent SplitMix64 / Lemire / Fisher-Yates.
    void shuffle_data()
    {
        QTest::addColumn<quint64>("seed");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("seed 1") << quint64(1) << "ABCDEFGHIJ" << "FHJGDICABE";
        QTest::newRow("seed 2") << quint64(2) << "ABCDEFGHIJ" << "FHGIACDJEB";
        // The all-ones seed checks that state arithmetic wraps around 64 bits instead of failing.
        QTest::newRow("largest seed wraps") << ~quint64(0) << "ABCDEFGHIJ" << "IJDFABCHGE";
        QTest::newRow("two") << quint64(1) << "AB" << "BA";
        QTest::newRow("one") << quint64(1) << "A" << "A";
        QTest::newRow("none") << quint64(1) << "" << "";
    }

    void shuffle()
    {
        QFETCH(quint64, seed);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QList<FontFamily> families;
        for (QChar c : input)
            families.append(make(Sketch{.name = QString(c)}));
        // The expected strings fix the exact permutation; any change in how the generator or the
        // swap loop draws indices changes them.
        VisibleFamilies::sort(families, LibrarySortOrder::shuffle, seed);
        QCOMPARE(names(families).join(QString()), expected);
        // The same list and seed: the same order again.
        QList<FontFamily> again = make(QList<Sketch>{});
        for (QChar c : input)
            again.append(make(Sketch{.name = QString(c)}));
        VisibleFamilies::sort(again, LibrarySortOrder::shuffle, seed);
        QCOMPARE(names(again), names(families));
    }

    void generator()
    {
        // These are the unbounded outputs for seeds 0 and 1; every shuffle order above is derived
        // from this sequence.
        SeededGenerator zero(0);
        QCOMPARE(zero.next(), 0xE220A8397B1DCDAFull);
        SeededGenerator one(1);
        QCOMPARE(one.next(), 0x910A2DEC89025CC1ull);
        QCOMPARE(one.next(), 0xBEEB8DA1658EEC67ull);
        QCOMPARE(one.next(), 0xF893A2EEFB32555Eull);
    }

    // Bounds near 2^64 hit the rejection loop; the values and the number of
    // draws (the final state) must match the reference.
    void boundedDraws_data()
    {
        QTest::addColumn<quint64>("bound");
        QTest::addColumn<QList<quint64>>("expected");
        QTest::addColumn<quint64>("finalState");
        QTest::newRow("2^63+1") << ((quint64(1) << 63) + 1)
                                << QList<quint64>{0x31e5f0f22c9906ebull, 0x734c20405d589501ull, 0x1fed5f4365df5508ull,
                                                  0x112f603d4ca833b0ull}
                                << 0x8ff34785799e5cc4ull;
        QTest::newRow("3*2^62") << (quint64(3) << 62)
                                << QList<quint64>{0x4ad8e96b42e58a61ull, 0xacf230608c04df81ull, 0x6fec30944d6e9f58ull,
                                                  0x56de6c8ccf969963ull}
                                << 0x1715609f7c746c70ull;
        QTest::newRow("10^19") << quint64(10000000000000000000ull)
                               << QList<quint64>{0x361988e8556a9dc9ull, 0x50e5d8214f87951dull, 0x40f107c7bacffa91ull,
                                                 0x3955bb1ecef3c705ull}
                               << 0x2e2ac13ef8e8d8d9ull;
    }

    void boundedDraws()
    {
        QFETCH(quint64, bound);
        QFETCH(QList<quint64>, expected);
        QFETCH(quint64, finalState);
        // Seed 7 and four draws per bound; for these large bounds a draw can be rejected and
        // redrawn.
        SeededGenerator generator(7);
        QList<quint64> drawn;
        for (int i = 0; i < 4; ++i)
            drawn.append(generator.next(bound));
        QCOMPARE(drawn, expected);
        // state() exposes how many raw draws were consumed, so a loop that rejects too few or too
        // many times fails here even if the values agree.
        QCOMPARE(generator.state(), finalState);
    }

    // Every step in its place: folder, then language, filter, search, order.
    void compute()
    {
        // Folder A gives Alpha Sans and Beta Serif; both have Latin, are by Ann Type and contain
        // "a". The styles order then puts two-style Alpha Sans first.
        Input input = library();
        VisibleFamilies::Query query;
        query.activeScope = SidebarSelection::source(folderA);
        query.selection = SidebarSelection::language(Script::latin);
        query.filters.designer = QStringLiteral("Ann Type");
        query.searchText = QStringLiteral("a");
        query.sortOrder = LibrarySortOrder::styles;
        const QList<FontFamily> result = VisibleFamilies::compute(query, input);
        QCOMPARE(names(result), (QStringList{"Alpha Sans", "Beta Serif"}));
        // faceCount sums faces across the result: Alpha Sans has two and Beta Serif one, giving 3.
        QCOMPARE(VisibleFamilies::faceCount(result), 3);

        query.searchText = QStringLiteral("bold");
        // Searching "bold" matches only Alpha Sans through its Bold style, so the search runs on
        // style names after the earlier steps.
        QCOMPARE(names(VisibleFamilies::compute(query, input)), QStringList{"Alpha Sans"});
    }
};

// Runs the slots without creating a GUI application. The .moc include below is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestVisibleFamilies)
#include "TestVisibleFamilies.moc"
