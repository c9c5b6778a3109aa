// The library's queries over a made-up library of N families (5000) of 1 to
// 16 faces in eight folders, tagged through a real substyle resolver:
//   bench queries [--families N] [--runs R]
//       the functions on values, with the library's caches: the visible
//       list for searches, each facet filter, each sort order; the six facet
//       lists warm and with the caches cleared; sidebar counts, compare
//       groups, related tags and the folder tree
//   bench library-queries [--families N] [--runs R]
//       the same assignments through a Library (list, facets and signals),
//       and the longest main-thread stall from its start to the last verdict
// Each figure is the median and the worst of R runs (21).
#include "Bench.h"
#include "MemoryScanBackend.h"

#include "fontfiles/AppFiles.h"
#include "library/Facets.h"
#include "library/FamilyBuilder.h"
#include "library/FamilyLookups.h"
#include "library/FolderTree.h"
#include "library/Library.h"
#include "library/ScanBackend.h"
#include "library/SeededGenerator.h"
#include "library/SubstyleCache.h"
#include "library/VisibleFamilies.h"
#include "styles/MeasuredSubstyleStore.h"
#include "styles/SubstyleResolver.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Builds a seeded, made-up library of families spread over eight folders and times the library's
// queries over it, in two ways. benchQueries calls the query functions directly on values, through
// a VisibleFamilies::Input whose style and tag functions read a SubstyleCache over a real
// resolver. benchLibraryQueries loads the same kind of library into a Library through an in-memory
// scan backend and times each setter with everything it sets off. Every figure comes from measure
// or toggled: the closure runs R times, and the sorted times give the median and the worst. Both
// benches wait for the substyle store's pending writes before their temporary directory goes out
// of scope.
const QStringList syllables{"ar", "bel", "cor", "da", "el", "fra", "gro", "hel", "in", "jo", "ka", "lu",
                            "mon", "nor", "ost", "pra", "qua", "ri", "sa", "tes", "ul", "ver", "wi", "xa",
                            "yo", "zen"};
// The empty entry lets a name go without a suffix; the check below skips appending it.
const QStringList suffixes{"Sans", "Serif", "Mono", "Display", "Text", "Grotesk", "Slab", "Script", "Condensed", ""};
// Face f takes weights[f / 2 % 8], with odd faces italic, so faces come in upright and italic
// pairs per weight; the 16-face maximum reaches index 7 and never wraps.
const QStringList weights{"Thin", "ExtraLight", "Light", "Regular", "Medium", "SemiBold", "Bold", "ExtraBold"};
// Substyle tags drawn for measured families by both benches.
const QStringList tagPool{"Geometric", "Humanist", "Grotesque", "Neo-Grotesque", "Old Style", "Transitional",
                          "High Contrast", "Rounded", "Stencil", "Inktrap", "Didone", "Wedge"};

// The made-up library in the three shapes the queries take: every family sorted together, each
// folder's families sorted and keyed by the LibraryScope of that folder's source, and the eight
// sources, where source i is folder i.
struct MadeUp
{
    QList<FontFamily> families;
    QHash<LibraryScope, QList<FontFamily>> byScope;
    QList<FontSource> sources;
};

// Seed 42 gives the same names, faces and folders for the same count on every run, but source ids
// come from QUuid::createUuid and differ between runs; root must be a real directory when the
// result feeds a scan backend that expects existing folders.
MadeUp makeLibrary(int count, const QString &root = QStringLiteral("/bench"))
{
    SeededGenerator random(42);
    // Uses next(size) as the index, so each entry has an equal chance.
    auto pick = [&random](const QStringList &list) { return list.at(qsizetype(random.next(quint64(list.size())))); };
    // True when a draw below 100 falls under percent; for example, chance(10) holds for draws 0 to
    // 9.
    auto chance = [&random](int percent) { return random.next(100) < quint64(percent); };

    // 400 designer names: a capital letter taken from one syllable, a syllable, a space and two
    // more syllables, e.g. "K" + "lu" + " " + "sa" + "ri" gives "Klu sari"; repeats are not
    // removed.
    QStringList designers;
    for (int i = 0; i < 400; ++i)
        designers.append(pick(syllables).toUpper().left(1) + pick(syllables) + ' ' + pick(syllables) + pick(syllables));

    MadeUp library;
    const int folders = 8;
    for (int i = 0; i < folders; ++i)
        library.sources.append(FontSource{QUuid::createUuid(), root + QStringLiteral("/folder%1").arg(i), std::nullopt});

    // A name drawn twice is skipped and drawn again, so family names stay unique, and each skip
    // still consumes random values.
    QSet<QString> names;
    QList<QList<FontFamily>> perFolder(folders);
    while (library.families.size() < count) {
        QString name = pick(syllables) + pick(syllables) + (chance(50) ? pick(syllables) : QString());
        name[0] = name[0].toUpper();
        const QString suffix = pick(suffixes);
        if (!suffix.isEmpty())
            name += ' ' + suffix;
        if (chance(10))
            name += ' ' + QString::number(random.next(20) + 1);
        if (names.contains(name))
            continue;
        names.insert(name);

        // The folder index and the foundry number, 0 to 39, both go into the path, so the
        // subfolder query for "foundry3" finds families in every folder that drew it.
        const int folder = int(random.next(folders));
        const QString dir = root + QStringLiteral("/folder%1/foundry%2/%3").arg(folder).arg(random.next(40)).arg(name);
        const bool variable = chance(8);
        const QString extension = chance(60) ? QStringLiteral("otf") : QStringLiteral("ttf");
        // Variable families get one or two faces. Others get 1 + next(bound), where the bound
        // itself is 1 to 16, which skews toward few faces: a bound of 1 always gives one face, and
        // only a bound of 16 can give 16.
        const int faces = variable ? int(1 + random.next(2)) : int(1 + random.next(random.next(16) + 1));
        QSet<Script> scripts{Script::latin};
        if (chance(25))
            scripts.insert(Script::cyrillic);
        if (chance(12))
            scripts.insert(Script::greek);
        // Three percent replace the whole set, dropping Latin and any script added above.
        if (chance(3))
            scripts = {Script::cjk, Script::japanese};
        // Thirty percent of families get an empty designer.
        const QString designer = chance(30) ? QString() : pick(designers);
        const License license = License::allCases().at(qsizetype(random.next(quint64(License::allCases().size()))));
        const StyleClass style = StyleClass::allCases().at(qsizetype(random.next(quint64(StyleClass::allCases().size()))));

        FontFamily family;
        family.name = name;
        for (int f = 0; f < faces; ++f) {
            FontRecord face;
            face.familyName = name;
            // For f = 3: weights[1] plus " Italic" gives "ExtraLight Italic".
            face.styleName = weights.at(f / 2 % weights.size()) + (f % 2 ? QStringLiteral(" Italic") : QString());
            face.postScriptName = QString(name).remove(' ') + '-' + QString(face.styleName).remove(' ');
            face.url = dir + '/' + face.postScriptName + '.' + extension;
            face.id = FontRecord::makeId(face.url, face.postScriptName);
            face.scripts = scripts;
            face.designer = designer;
            face.license = license;
            face.styleFromFile = style;
            face.styleSmart = style;
            face.isItalic = f % 2;
            // Maps the weight index onto a scale where Thin is -0.75, Regular (3) is 0, Bold (6)
            // is 0.75 and ExtraBold (7) is 1.0.
            face.weight = (f / 2 % weights.size()) / 4.0 - 0.75;
            if (variable)
                face.axes.append(VariationAxis{0x77676874, QStringLiteral("Weight"), 100, 900, 400});
            family.faces.append(face);
        }
        // Faces are sorted before the id is taken, because the family id comes from whichever face
        // sorts first.
        FamilyBuilder::sortFaces(family.faces);
        family.id = family.faces.first().familyKey();
        // Newest file dates are spread over up to 300 million seconds after 1.5e9 seconds since
        // the epoch, which gives the date sort orders real work.
        family.newestFileDate = QDateTime::fromSecsSinceEpoch(qint64(1.5e9) + qint64(random.next(300'000'000)), Qt::UTC);
        library.families.append(family);
        perFolder[folder].append(family);
    }
    // Both the whole list and each folder's list are sorted, as the queries receive them from a
    // real library.
    FamilyBuilder::sortFamilies(library.families);
    for (int i = 0; i < folders; ++i) {
        FamilyBuilder::sortFamilies(perFolder[i]);
        library.byScope.insert(LibraryScope::source(library.sources.at(i).id), perFolder.at(i));
    }
    return library;
}

// One timed line: the median and the worst time, in ms, and the size the closure returned on its
// last run.
struct Figure
{
    double median = 0;
    double worst = 0;
    qsizetype size = 0;
};

// Sorts the run times, takes index runs / 2 as the median (index 10 of 21) and the last as the
// worst; runs must be at least one, because times.at(0) throws on an empty vector.
template <typename Work>
Figure measure(int runs, Work work)
{
    std::vector<double> times;
    qsizetype size = 0;
    for (int i = 0; i < runs; ++i)
        times.push_back(Bench::timeMs([&] { size = work(); }));
    std::sort(times.begin(), times.end());
    return Figure{times.at(times.size() / 2), times.back(), size};
}

void print(const char *label, const Figure &figure)
{
    std::printf("%-34s %8.2f ms median %8.2f ms worst  (%lld)\n", label, figure.median, figure.worst,
                static_cast<long long>(figure.size));
}

int benchQueries(const QStringList &args)
{
    const int count = Bench::optionValue(args, QStringLiteral("--families"), 5000);
    const int runs = Bench::optionValue(args, QStringLiteral("--runs"), 21);
    const MadeUp library = makeLibrary(count);

    QTemporaryDir data;
    // The resolver keeps its files under the temporary directory.
    SubstyleResolver resolver(data.path());
    // Two thirds of the families measured with one to three tags.
    SeededGenerator random(7);
    MeasuredSubstyleStore::Entries verdicts;
    for (const FontFamily &family : library.families) {
        if (random.next(3) == 0)
            continue;
        QStringList tags;
        // One to three draws; sorting and then removing duplicates can leave fewer tags than
        // draws.
        for (quint64 n = 1 + random.next(3); n > 0; --n)
            tags.append(tagPool.at(qsizetype(random.next(quint64(tagPool.size())))));
        tags.sort();
        tags.removeDuplicates();
        verdicts.insert(family.id, MeasuredSubstyleStore::Entry{family.representative().id, family.name, tags});
    }
    resolver.mergeVerdicts(verdicts);
    // Forces 20 families to display through the user's override, at indices i * 97 modulo the
    // family count: 0, 97, …, 1843 for 5000 families, with repeats when the library is small.
    for (int i = 0; i < 20; ++i)
        resolver.userSetStyle(StyleClass::display, library.families.at(i * 97 % library.families.size()));

    // The same functions the library hands in, through its cache of the
    // resolver's answers.
    SubstyleCache cache(&resolver);
    FamilyFactsCache facts;
    // A user override wins; otherwise the smart style class comes from the facts cache.
    const VisibleFamilies::StyleFunction styleOf = [&cache, &facts](const FontFamily &family) {
        if (const std::optional<StyleClass> forced = cache.userStyleClass(family))
            return *forced;
        return facts.facts(family).styleClass(StyleSource::smart);
    };
    const VisibleFamilies::TagFunction tagsOf = [&cache](const FontFamily &family) { return cache.tags(family); };

    VisibleFamilies::Input input;
    input.allFamilies = library.families;
    input.familiesByScope = library.byScope;
    input.sources = library.sources;
    input.styleOf = styleOf;
    input.tagsOf = tagsOf;

    int faces = 0;
    for (const FontFamily &family : library.families)
        faces += int(family.faces.size());
    std::printf("%lld families, %d faces, %d runs each\n", static_cast<long long>(library.families.size()), faces, runs);

    // Takes the query by value, so each call times its own copy of the query.
    auto visible = [&](VisibleFamilies::Query query) {
        return measure(runs, [&] { return VisibleFamilies::compute(query, input).size(); });
    };
    VisibleFamilies::Query base;
    print("visible, nothing narrowed", visible(base));
    VisibleFamilies::Query search = base;
    search.searchText = QStringLiteral("a");
    print("visible, search \"a\"", visible(search));
    search.searchText = QStringLiteral("grote");
    print("visible, search \"grote\"", visible(search));
    // A non-ASCII search, timed separately because it may take a slower path than plain ASCII.
    search.searchText = QStringLiteral("Ünic");
    print("visible, search \"Ünic\" (non-ASCII)", visible(search));

    VisibleFamilies::Query filter = base;
    filter.filters.script = Script::cyrillic;
    print("visible, filter script", visible(filter));
    filter = base;
    filter.filters.style = StyleClass::serif;
    print("visible, filter style", visible(filter));
    filter = base;
    filter.filters.designer = QStringLiteral("Unknown");
    print("visible, filter designer", visible(filter));
    filter = base;
    filter.filters.license = License::openFontLicense;
    print("visible, filter licence", visible(filter));
    filter = base;
    filter.filters.substyle = QStringLiteral("Geometric");
    print("visible, filter substyle", visible(filter));
    // This still-assigned Uncategorized query is the one reused by the cache-cleared substyle
    // figure below.
    filter.filters.substyle = QStringLiteral("Uncategorized");
    print("visible, filter Uncategorized", visible(filter));

    for (LibrarySortOrder order : LibrarySortOrder::allCases()) {
        VisibleFamilies::Query sorted = base;
        sorted.sortOrder = order;
        print(qPrintable("visible, order " + order.rawValue()), visible(sorted));
    }
    VisibleFamilies::Query folder = base;
    // A subfolder under the first source; activeScope and selection both name it, as a sidebar
    // click would.
    folder.activeScope = SidebarSelection::subfolder(library.sources.first().url + "/foundry3");
    folder.selection = folder.activeScope;
    print("visible, subfolder", visible(folder));

    // Both caches are cleared inside the timed closure, so every run pays the time to clear them
    // and fill them again.
    print("facets, count, caches cleared", measure(runs, [&] {
              cache.clear();
              facts.clear();
              const Facets::Lists lists = Facets::compute(library.families, styleOf, tagsOf, LibraryFacetSort::count, facts);
              return lists.designers.size() + lists.substyles.size();
          }));
    print("visible, filter substyle, cache cleared", measure(runs, [&] {
              cache.clear();
              return VisibleFamilies::compute(filter, input).size();
          }));
    // Warm figures: facts and the tag cache keep what earlier runs filled in.
    for (LibraryFacetSort order : LibraryFacetSort::allCases()) {
        print(qPrintable("facets, " + order.rawValue()), measure(runs, [&] {
                  const Facets::Lists lists = Facets::compute(library.families, styleOf, tagsOf, order, facts);
                  return lists.designers.size() + lists.substyles.size();
              }));
    }
    print("  scripts", measure(runs, [&] { return Facets::scriptCounts(library.families, facts).size(); }));
    print("  designers", measure(runs, [&] { return Facets::designerCounts(library.families, facts).size(); }));
    print("  licences", measure(runs, [&] { return Facets::licenseCounts(library.families, facts).size(); }));
    print("  styles", measure(runs, [&] { return Facets::styleCounts(library.families, styleOf).size(); }));
    print("  formats", measure(runs, [&] { return Facets::formatCounts(library.families, facts).size(); }));
    print("  substyles", measure(runs, [&] { return Facets::substyleCounts(library.families, tagsOf, facts).size(); }));

    print("sidebar counts", measure(runs, [&] {
              return FamilyLookups::familyCounts(library.families, library.byScope, library.sources, {}, {}).size();
          }));
    print("  duplicates", measure(runs, [&] {
              return std::count_if(library.families.cbegin(), library.families.cend(), VisibleFamilies::isDuplicate);
          }));
    print("compare groups", measure(runs, [&] { return FamilyLookups::compareGroups(library.families).size(); }));
    print("related tags (one card)", measure(runs, [&] {
              return FamilyLookups::relatedSubstyles({QStringLiteral("Geometric")}, 5, library.families, tagsOf).size();
          }));
    // The tag sets are built inside the timed closure, so this figure includes making them.
    print("related tags (one card, tag sets kept)", measure(runs, [&] {
              return FamilyLookups::relatedSubstyles({QStringLiteral("Geometric")}, 5, cache.tagSets(library.families)).size();
          }));
    print("folder tree", measure(runs, [&] { return FolderTree::compute(library.sources, library.byScope).size(); }));
    // Waits for the store's queued writes, which otherwise could still be running when the
    // temporary directory is removed.
    MeasuredSubstyleStore::waitForPendingWrites();
    return 0;
}


// The same queries through a Library: each figure is one assignment with
// everything it sets off (the list, the facets, the signals).
int benchLibraryQueries(const QStringList &args)
{
    const int count = Bench::optionValue(args, QStringLiteral("--families"), 5000);
    const int runs = Bench::optionValue(args, QStringLiteral("--runs"), 21);
    // The XDG variables point into the temporary directory before AppFiles is reset and the
    // in-memory defaults are installed, keeping the bench off the user's own files.
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
    AppFiles::resetForTesting();
    UserDefaults::installStandard(UserDefaults::inMemory());

    // The fonts root lies inside the temporary directory because each source folder is created on
    // disk below; the backend serves each face under its source's folder, dated with its family's
    // newest file date.
    const MadeUp madeUp = makeLibrary(count, dir.filePath(QStringLiteral("fonts")));
    auto backend = std::make_shared<MemoryScanBackend>();
    for (const FontSource &source : madeUp.sources) {
        QDir().mkpath(source.url);
        for (const FontFamily &family : madeUp.byScope.value(LibraryScope::source(source.id))) {
            for (const FontRecord &face : family.faces)
                backend->files[source.url].append(ScanSession::File{face.url, family.newestFileDate, {face}});
        }
    }
    Library::Options options;
    options.scanBackend = backend;
    options.builtInRoots = [](BuiltInLibrary) { return QStringList(); };
    // The longest the main thread went without running its event loop
    // from the start to the last verdict: the first build's refresh and the
    // verdicts' arrival, both with nothing cached yet.
    double longestStall = 0;
    // The 1 ms tick is started before the Library exists, so its construction, the scans and the
    // verdicts all count toward the longest gap between timeouts.
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestStall = std::max(longestStall, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    tick.start();
    Library library(options);
    for (const FontSource &source : madeUp.sources)
        library.addSource(source.url);
    SubstyleResolver *resolver = library.substyleResolver();
    // Every family measured with one to three tags, at once.
    SeededGenerator random(7);
    // Each measured face pair gets next(4) draws from tagPool; the set drops repeats.
    resolver->setMeasureFunction([&random](const FontRecord &, const FontRecord &) {
        QSet<QString> tags;
        for (quint64 n = random.next(4); n > 0; --n)
            tags.insert(tagPool.at(qsizetype(random.next(quint64(tagPool.size())))));
        return tags;
    });
    library.setSelection(SidebarSelection::all());
    QElapsedTimer waited;
    waited.start();
    // Waits until scans finish, every family has arrived and the resolver has nothing in flight,
    // giving up after 120 s; events run in 50 ms slices meanwhile.
    while ((!library.scanning().isEmpty() || library.allFamilies().size() < count || resolver->inFlightCount() > 0)
           && waited.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The tick stops here, so the toggles below add nothing to the stall figure.
    tick.stop();
    std::printf("Library with %lld families (%lld visible); %d runs each\n", qlonglong(library.allFamilies().size()),
                qlonglong(library.visibleFamilies().size()), runs);
    std::printf("start to the last verdict: longest main-thread stall %.1f ms\n", longestStall);

    // Each run sets the value and takes it back, and times the setting only.
    auto toggled = [&](const char *label, const std::function<void()> &set, const std::function<void()> &reset) {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            times.push_back(Bench::timeMs(set));
            reset();
        }
        std::sort(times.begin(), times.end());
        print(label, Figure{times.at(times.size() / 2), times.back(), library.visibleFamilies().size()});
    };
    toggled("Library: search \"a\"", [&] { library.setSearchText(QStringLiteral("a")); },
            [&] { library.setSearchText(QString()); });
    toggled("Library: search \"grote\"", [&] { library.setSearchText(QStringLiteral("grote")); },
            [&] { library.setSearchText(QString()); });
    // Resetting to "grot" makes each timed set one added key, as when typing.
    toggled("Library: typing \"grote\" (last key)", [&] { library.setSearchText(QStringLiteral("grote")); },
            [&] { library.setSearchText(QStringLiteral("grot")); });
    // Clears the search so the filter figures start from the full list.
    library.setSearchText(QString());
    toggled("Library: filter script", [&] { library.setFilterScript(Script::cyrillic); },
            [&] { library.setFilterScript(std::nullopt); });
    toggled("Library: filter substyle", [&] { library.setFilterSubstyle(QStringLiteral("Geometric")); },
            [&] { library.setFilterSubstyle(std::nullopt); });
    for (LibrarySortOrder order : LibrarySortOrder::allCases()) {
        // Each run times selectSort and then resets the order to name, untimed.
        toggled(qPrintable("Library: order " + order.rawValue()), [&] { library.selectSort(order); },
                [&] { library.setSortOrder(LibrarySortOrder::name); });
    }
    toggled("Library: facet order (facets)", [&] { library.setFacetSort(LibraryFacetSort::alphabetical); },
            [&] { library.setFacetSort(LibraryFacetSort::count); });
    toggled("Library: style source (facets+list)", [&] { library.setStyleSource(StyleSource::fromFile); },
            [&] { library.setStyleSource(StyleSource::smart); });
    const SidebarSelection folder = SidebarSelection::source(library.sources().first().id);
    toggled("Library: select a folder", [&] { library.setSelection(folder); },
            [&] { library.setSelection(SidebarSelection::all()); });
    // No reset: every run schedules the same families again.
    toggled("  of which resolver schedule()", [&] { resolver->schedule(library.allFamilies()); }, [] {});
    // Merging an empty set of verdicts, which times the Library's reaction to new verdicts without
    // changing any tags.
    toggled("Library: new verdicts (tag list)", [&] { resolver->mergeVerdicts({}); }, [] {});
    MeasuredSubstyleStore::waitForPendingWrites();
    return 0;
}

} // namespace

// Registers both benches under the names given on the command line.
FL_BENCH("library-queries", "the queries through a Library over N made-up families (--families N --runs R)",
         benchLibraryQueries);
FL_BENCH("queries", "visible list, facets, counts and folder tree over N made-up families (--families N --runs R)",
         benchQueries);
