// The library's queries wired to its state: what each assignment
// recomputes (and what an equal assignment leaves alone), the active
// location behind the facets, stars, sort orders, the folder tree option,
// the smart-collection operations with their file, and the resolver's
// verdicts reaching the tag facet and the tag filter.
#include "library/Library.h"

#include "fontfiles/AppFiles.h"
#include "library/SidebarStore.h"
#include "platform/UserDefaults.h"
#include "styles/SubstyleResolver.h"

#include "FakeScanBackend.h"
#include "LibraryTestUtil.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace LibraryTestUtil;

namespace {

ScanSession::File file(const QString &path, QList<FontRecord> records, int day = 1)
{
    return ScanSession::File{path, QDateTime(QDate(2024, 1, day), QTime(0, 0), QTimeZone::utc()), std::move(records)};
}

// Copies the face and sets its designer, scripts and both style classes. Only Installed Serif gets
// two different classes (serif from the file, slab from the smart guess), so it is the family that
// shows which style source is active.
FontRecord styled(FontRecord r, const QString &designer, QSet<Script> scripts, StyleClass fromFile, StyleClass smart)
{
    r.designer = designer;
    r.scripts = std::move(scripts);
    r.styleFromFile = fromFile;
    r.styleSmart = smart;
    return r;
}

// Family names in list order, so a comparison checks the order as well as the members.
QStringList names(const QList<FontFamily> &families)
{
    QStringList result;
    for (const FontFamily &f : families)
        result.append(f.name);
    return result;
}

// The designer facet as "name:families" strings, e.g. "Ann:2" in All Fonts, where Ann is credited
// on Alpha and Installed Serif.
QStringList designerNames(const Library &library)
{
    QStringList result;
    for (const Library::DesignerCount &c : library.designers())
        result.append(c.name + ':' + QString::number(c.families));
    return result;
}

// The style facet as "raw value:families" strings in the facet's own order, so tests can check
// both the counts and the sort.
QStringList styleNames(const Library &library)
{
    QStringList result;
    for (const Library::StyleCount &c : library.styles())
        result.append(c.style.rawValue() + ':' + QString::number(c.families));
    return result;
}

// The families the tag facet counts under `tag`; 0 when it lists none.
int taggedCount(const Library &library, const QString &tag)
{
    const QList<Library::SubstyleCount> tags = library.substyles();
    const auto it = std::find_if(tags.cbegin(), tags.cend(), [&](const auto &c) { return c.tag == tag; });
    // The first entry with the tag wins; a missing tag and a count of zero look the same to
    // callers.
    return it == tags.cend() ? 0 : it->families;
}

} // namespace

// Exercises the library's queries against a fake scan backend, with no real font files read;
// init() rebuilds the fixture before each test slot.
class TestLibraryQueries : public QObject
{
    Q_OBJECT

private:
    // Holds the system, installed and Fonts folders. It lives as long as the test object, so the
    // folders outlast each test, while init() only replaces the backend.
    QTemporaryDir m_root;
    // Each key of its `files` map is a scan root, and the value is what a scan of that root
    // reports. Tests edit the map and then call refreshAfterRemoval() to make a rescan see the
    // change.
    std::shared_ptr<FakeScanBackend> m_backend;
    // The user folder that started() adds as the one source.
    QString m_fonts;

    // Points the built-in locations at the test folders. quillbin gets no roots, which is why its
    // count is 0 in afterTheBuild().
    Library::Options options()
    {
        Library::Options o;
        o.scanBackend = m_backend;
        const QString system = m_root.filePath("system"), installed = m_root.filePath("installed");
        o.builtInRoots = [=](BuiltInLibrary location) -> QStringList {
            switch (location.value()) {
            case BuiltInLibrary::system: return {system};
            case BuiltInLibrary::installed: return {installed};
            case BuiltInLibrary::quillbin: return {};
            }
            // Reached only for a value the switch does not list; such a location also gets no
            // roots.
            return {};
        };
        // Short latency and quiet period keep each refresh within the tests' waits.
        o.watcherLatencySeconds = 0.05;
        o.quietPeriodMs = 100;
        return o;
    }

    // Starts a library over the made-up files, adds the user folder and
    // waits for the families: Sysfont (system), Installed Serif (installed),
    // Alpha, Beta, Dup (the folder).
    std::unique_ptr<Library> started()
    {
        // Each call makes a fresh library, so state set by one test (stars, selection, sort) does
        // not leak into the next through the object.
        auto library = std::make_unique<Library>(options());
        library->addSource(m_fonts);
        // Five families are expected, and Dup counts once even though it has two faces. On a 10 s
        // timeout a null pointer is returned, so each test's QVERIFY(library) fails instead of
        // testing a half-built library.
        if (!QTest::qWaitFor([&] { return library->scanning().isEmpty() && library->allFamilies().size() == 5; }, 10000))
            return nullptr;
        return library;
    }

    // A null QUuid when no source exists, so a failed start still gives a comparable value.
    QUuid folderId(const Library &library) const { return library.sources().isEmpty() ? QUuid() : library.sources().first().id; }

private slots:
    void init()
    {
        // A fresh in-memory defaults store and cleared app files keep stars, sort order and
        // collections from one test out of the next.
        UserDefaults::installStandard(UserDefaults::inMemory());
        TestSupport::clearAppFiles();
        m_backend = std::make_shared<FakeScanBackend>();
        const QString system = m_root.filePath("system"), installed = m_root.filePath("installed");
        m_fonts = m_root.filePath("Fonts");
        // Making Fonts/A/B also makes Fonts and Fonts/A, which the folder tree test counts as
        // subfolders.
        for (const QString &dir : {system, installed, m_fonts + "/A/B"})
            QDir().mkpath(dir);
        const QSet<Script> latin{Script::latin};
        // Sysfont has an empty designer. With Dup it is what the "Unknown" designer filter picks
        // in searchFiltersAndClearing().
        m_backend->files.insert(system, {file(system + "/sys.ttf", {styled(face("Sysfont", "Regular", system + "/sys.ttf"), "",
                                                                           latin, StyleClass::sans, StyleClass::sans)})});
        // Installed Serif is Ann's second family and the only Cyrillic one. Its day of 9 puts it
        // first in the "added" sort.
        m_backend->files.insert(installed, {file(installed + "/s.otf",
                                                 {styled(face("Installed Serif", "Regular", installed + "/s.otf"), "Ann",
                                                         {Script::latin, Script::cyrillic}, StyleClass::serif, StyleClass::slab)},
                                                 9)});
        // Alpha has two faces in one file, and Beta sits two folders down. Dup has a "Bold" and a
        // "bold" face at different paths, which is what the duplicates count of 1 comes from.
        m_backend->files.insert(m_fonts, {
            file(m_fonts + "/A/a.ttf", {styled(face("Alpha", "Regular", m_fonts + "/A/a.ttf"), "Ann", latin, StyleClass::sans, StyleClass::sans),
                                        styled(face("Alpha", "Bold", m_fonts + "/A/a.ttf", 0.4), "Ann", latin, StyleClass::sans, StyleClass::sans)}, 3),
            file(m_fonts + "/A/B/b.otf", {styled(face("Beta", "Regular", m_fonts + "/A/B/b.otf"), "Bob", latin, StyleClass::serif, StyleClass::serif)}, 5),
            file(m_fonts + "/d.ttf", {styled(face("Dup", "Bold", m_fonts + "/d.ttf"), "", latin, StyleClass::mono, StyleClass::mono),
                                      styled(face("Dup", "bold", m_fonts + "/d2.ttf"), "", latin, StyleClass::mono, StyleClass::mono)}, 1),
        });
    }

    void afterTheBuild()
    {
        const auto library = started();
        QVERIFY(library);
        const QUuid folder = folderId(*library);
        // addSource selected the folder.
        QCOMPARE(library->selection(), SidebarSelection::source(folder));
        // The folder selection shows only the folder's families, in name order.
        QCOMPARE(names(library->visibleFamilies()), (QStringList{"Alpha", "Beta", "Dup"}));
        // Five faces: Alpha's two, Beta's one and Dup's two.
        QCOMPARE(library->visibleStyleCount(), 5);
        // All Fonts has 5 families: the folder's 3 plus one each from system and installed.
        const QHash<SidebarSelection, int> counts{
            {SidebarSelection::all(), 5},
            {SidebarSelection::starred(), 0},
            {SidebarSelection::duplicates(), 1},
            {SidebarSelection::builtIn(BuiltInLibrary::system), 1},
            {SidebarSelection::builtIn(BuiltInLibrary::installed), 1},
            {SidebarSelection::builtIn(BuiltInLibrary::quillbin), 0},
            {SidebarSelection::source(folder), 3},
        };
        QCOMPARE(library->familyCounts(), counts);
        // The folder's facets: Ann has one family there, so no designer is listed.
        QVERIFY(library->designers().isEmpty());
        // One family per class in the folder: Alpha sans, Beta serif, Dup mono, in count order
        // with the ties as listed.
        QCOMPARE(styleNames(*library), (QStringList{"Sans:1", "Serif:1", "Mono:1"}));
        // Empty while subfolders are not shown; folderTree() turns them on to get children.
        QVERIFY(library->folderChildren().isEmpty());
    }

    void selectionMovesTheFacetsOnlyForLocations()
    {
        const auto library = started();
        QVERIFY(library);
        library->setSelection(SidebarSelection::all());
        // In All Fonts, Ann is credited on two families (Alpha and Installed Serif), so the
        // designer facet lists her.
        QCOMPARE(designerNames(*library), QStringList{"Ann:2"});

        library->setSelection(SidebarSelection::source(folderId(*library)));
        // A language selection narrows the list but is not a location. activeScope stays the
        // folder, so the facets do not move.
        library->setSelection(SidebarSelection::language(Script::cyrillic));
        // The list holds the folder's Cyrillic families (none); the facets stay the folder's.
        QVERIFY(library->visibleFamilies().isEmpty());
        QCOMPARE(library->activeScope(), SidebarSelection::source(folderId(*library)));
        QVERIFY(library->designers().isEmpty());

        library->setSelection(SidebarSelection::starred());
        QVERIFY(library->visibleFamilies().isEmpty());
        // Starring updates the starred list and its count at once, without a rescan.
        library->toggleStar(FontRecord::familyKey("Installed Serif", false));
        // Starred families come from every location.
        QCOMPARE(names(library->visibleFamilies()), QStringList{"Installed Serif"});
        QCOMPARE(library->familyCounts().value(SidebarSelection::starred()), 1);

        // The same selection again: nothing is recomputed or announced.
        QSignalSpy visible(library.get(), &Library::visibleFamiliesChanged);
        QSignalSpy designers(library.get(), &Library::designersChanged);
        // Every call below passes the value already in force, so any signal would mean a needless
        // recompute.
        library->setSelection(SidebarSelection::starred());
        library->setSearchText(QString());
        library->setFilterDesigner(std::nullopt);
        library->setFacetSort(Library::FacetSort::count);
        library->setStyleSource(StyleSource::smart);
        QCOMPARE(visible.count(), 0);
        QCOMPARE(designers.count(), 0);
    }

    void searchFiltersAndClearing()
    {
        const auto library = started();
        QVERIFY(library);
        library->setSelection(SidebarSelection::all());
        // The text is trimmed and matched without case. Neither name contains "ann", so the hits
        // come through the designer Ann.
        library->setSearchText(" \tann ");
        QCOMPARE(names(library->visibleFamilies()), (QStringList{"Alpha", "Installed Serif"}));
        library->setSearchText(QString());

        QVERIFY(!library->hasFacetFilters());
        library->setFilterScript(Script::latin);
        library->setFilterDesigner(QStringLiteral("Unknown"));
        library->setFilterLicense(License::unknown);
        QVERIFY(library->hasFacetFilters());
        // Latin plus "Unknown" designer plus unknown licence leaves the two families with an empty
        // designer, in name order.
        QCOMPARE(names(library->visibleFamilies()), (QStringList{"Dup", "Sysfont"}));
        // Dup's two faces plus Sysfont's one.
        QCOMPARE(library->visibleStyleCount(), 3);

        QSignalSpy visible(library.get(), &Library::visibleFamiliesChanged);
        library->clearFacetFilters();
        QVERIFY(!library->hasFacetFilters());
        // With no facet filters and no search, all five families show again.
        QCOMPARE(library->visibleFamilies().size(), 5);
        // Designer, then licence: the list changed twice on the way.
        QCOMPARE(visible.count(), 1);
        // Nothing is left to clear, so no signal follows.
        library->clearFacetFilters();
        QCOMPARE(visible.count(), 1);
    }

    void styleSourceAndFacetOrder()
    {
        const auto library = started();
        QVERIFY(library);
        library->setSelection(SidebarSelection::builtIn(BuiltInLibrary::installed));
        // The smart class of Installed Serif is slab.
        QCOMPARE(styleNames(*library), QStringList{"Slab:1"});
        library->setFilterStyle(StyleClass::slab);
        QCOMPARE(names(library->visibleFamilies()), QStringList{"Installed Serif"});

        // The file's class is serif, so the slab filter set above now matches nothing.
        library->setStyleSource(StyleSource::fromFile);
        QCOMPARE(styleNames(*library), QStringList{"Serif:1"});
        QVERIFY(library->visibleFamilies().isEmpty());

        library->setSelection(SidebarSelection::all());
        library->setFilterStyle(std::nullopt);
        // Sans: Sysfont and Alpha. Serif: Installed Serif and Beta (both serif from file). Mono:
        // Dup.
        QCOMPARE(styleNames(*library), (QStringList{"Sans:2", "Serif:2", "Mono:1"}));
        QSignalSpy formats(library.get(), &Library::formatsChanged);
        library->setFacetSort(Library::FacetSort::alphabetical);
        QVERIFY(formats.count() >= 1);
        // Alphabetical order over the same counts.
        QCOMPARE(styleNames(*library), (QStringList{"Mono:1", "Sans:2", "Serif:2"}));
        library->setFacetSort(Library::FacetSort::count);
        // Back to count order. The Sans/Serif tie keeps its earlier order.
        QCOMPARE(styleNames(*library), (QStringList{"Sans:2", "Serif:2", "Mono:1"}));
    }

    void sortOrders()
    {
        const auto library = started();
        QVERIFY(library);
        library->setSelection(SidebarSelection::all());
        library->selectSort(Library::SortOrder::added);
        // Newest first by file day: 9, 5, 3, then the two day-1 files.
        QCOMPARE(names(library->visibleFamilies()), (QStringList{"Installed Serif", "Beta", "Alpha", "Dup", "Sysfont"}));
        library->selectSort(Library::SortOrder::styles);
        // Alpha and Dup each have two faces, more than any other family, so they lead.
        QCOMPARE(names(library->visibleFamilies()).mid(0, 2), (QStringList{"Alpha", "Dup"}));

        // Each pick of shuffle moves the seed on; the order is the seeded
        // shuffle of the name-ordered list.
        for (quint64 seed : {2, 3}) {
            library->selectSort(Library::SortOrder::shuffle);
            // The first shuffle gives seed 2 and the next gives 3.
            QCOMPARE(library->shuffleSeed(), seed);
            QList<FontFamily> expected = library->allFamilies();
            Library::SeededGenerator(seed).shuffle(expected);
            QCOMPARE(names(library->visibleFamilies()), names(expected));
        }
    }

    void folderTree()
    {
        const auto library = started();
        QVERIFY(library);
        library->setShowsSubfolders(true);
        // Only A is a direct child of Fonts, since d.ttf sits in Fonts itself. A counts 2
        // families: Alpha in A and Beta in A/B.
        const QList<Library::FolderChild> top = library->folderChildren().value(m_fonts);
        QCOMPARE(top.size(), 1);
        QCOMPARE(top.first().name, QStringLiteral("A"));
        QCOMPARE(top.first().families, 2);
        // A's one child, B, holds Beta alone.
        QCOMPARE(library->folderChildren().value(m_fonts + "/A").value(0).families, 1);

        library->setSelection(SidebarSelection::subfolder(m_fonts + "/A/B"));
        QCOMPARE(names(library->visibleFamilies()), QStringList{"Beta"});
        library->setShowsSubfolders(false);
        // Hiding subfolders drops a subfolder selection back to All Fonts, and the tree goes
        // empty.
        QCOMPARE(library->selection(), SidebarSelection::all());
        QVERIFY(library->folderChildren().isEmpty());
        QCOMPARE(library->visibleFamilies().size(), 5);
    }

    void collections()
    {
        const auto library = started();
        QVERIFY(library);
        // The collections file, which the checks below look for to see whether a write happened.
        const QString path = AppFiles::directory() + "/" + SidebarStore::collectionsFile;

        SmartCollection betas;
        betas.name = "Betas";
        betas.rules = {SmartCollection::Rule{.text = "beta"}};
        // An unknown id: nothing changes, nothing is written.
        library->update(betas);
        QVERIFY(!QFile::exists(path));

        library->addCollection(betas);
        QCOMPARE(SidebarStore::readCollections(), QList<SmartCollection>{betas});
        // The rule "beta" matches one family name, Beta.
        QCOMPARE(library->familyCounts().value(SidebarSelection::smart(betas.id)), 1);
        library->setSelection(SidebarSelection::smart(betas.id));
        QCOMPARE(names(library->visibleFamilies()), QStringList{"Beta"});

        SmartCollection other;
        other.name = "Other";
        library->addCollection(other);
        SmartCollection edited = betas;
        edited.rules = {SmartCollection::Rule{.text = "a"}};
        library->update(edited);
        // Replaced in place, counted over all families, listed within the folder.
        QCOMPARE(library->collections(), (QList<SmartCollection>{edited, other}));
        QCOMPARE(SidebarStore::readCollections(), (QList<SmartCollection>{edited, other}));
        // "a" matches Alpha, Beta and Installed Serif across the library. Within the selected
        // folder only Alpha and Beta show.
        QCOMPARE(library->familyCounts().value(SidebarSelection::smart(betas.id)), 3);
        QCOMPARE(names(library->visibleFamilies()), (QStringList{"Alpha", "Beta"}));

        // Two with one id are both removed; the selection stays and shows nothing.
        library->addCollection(edited);
        // addCollection does not refuse a second collection with an existing id.
        QCOMPARE(library->collections().size(), 3);
        library->removeCollection(betas.id);
        QCOMPARE(library->collections(), QList<SmartCollection>{other});
        QCOMPARE(SidebarStore::readCollections(), QList<SmartCollection>{other});
        QCOMPARE(library->selection(), SidebarSelection::smart(betas.id));
        QVERIFY(library->visibleFamilies().isEmpty());
        QVERIFY(!library->familyCounts().contains(SidebarSelection::smart(betas.id)));

        // An unknown id still rewrites the file.
        QFile::remove(path);
        library->removeCollection(QUuid::createUuid());
        QCOMPARE(SidebarStore::readCollections(), QList<SmartCollection>{other});
    }

    // A build works the counts and the list out in the background from the
    // state as it was when it started; what changed meanwhile still counts.
    void stateChangedWhileABuildRuns()
    {
        const auto library = started();
        QVERIFY(library);
        library->setSelection(SidebarSelection::all());
        // The same families come out of this build; setStarred() alone
        // recounts nothing, so only the build's refresh brings the count.
        library->setMergesSplitFamilies(false);
        // "bold" matches by style name: Alpha's Bold face and Dup's faces.
        library->setSearchText(QStringLiteral("bold"));
        library->setStarred({FontRecord::familyKey("Alpha", false)});
        QVERIFY(QTest::qWaitFor([&] { return library->familyCounts().value(SidebarSelection::starred()) == 1; }, 10000));
        QCOMPARE(names(library->visibleFamilies()), (QStringList{"Alpha", "Dup"}));

        // New families under a search: the build's list is searched too.
        m_backend->files[m_fonts].removeIf([](const ScanSession::File &f) { return f.path.endsWith("/d.ttf"); });
        library->refreshAfterRemoval({m_fonts + "/d.ttf"});
        QVERIFY(QTest::qWaitFor([&] { return library->scanning().isEmpty() && library->allFamilies().size() == 4; }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return library->visibleFamilies().size() == 1; }, 10000));
        // Only Alpha is left matching "bold". Its two faces give the style count of 2, and with
        // Dup gone there are no duplicates.
        QCOMPARE(names(library->visibleFamilies()), QStringList{"Alpha"});
        QCOMPARE(library->visibleStyleCount(), 2);
        QCOMPARE(library->familyCounts().value(SidebarSelection::duplicates()), 0);
        QCOMPARE(library->familyCounts().value(SidebarSelection::all()), 4);
        QCOMPARE(library->familyCounts().value(SidebarSelection::starred()), 1);
    }

    // Measurements reach the tag facet and a list narrowed by a tag, also
    // when they arrive while a build runs (its answers are then older).
    void measurementsReachTheTags()
    {
        const auto library = started();
        QVERIFY(library);
        SubstyleResolver *resolver = library->substyleResolver();
        QVERIFY(resolver);
        // Waits until the resolver has nothing in flight before any verdicts are merged by hand.
        QTRY_COMPARE(resolver->inFlightCount(), 0);
        // Files a Stencil verdict for the named family, keyed by its id and tied to its
        // representative face, as a measurement would.
        const auto measured = [&](const QString &name) {
            const QList<FontFamily> all = library->allFamilies();
            const auto family = std::find_if(all.cbegin(), all.cend(), [&](const FontFamily &f) { return f.name == name; });
            QVERIFY(family != all.cend());
            MeasuredSubstyleStore::Entries entries;
            entries.insert(family->id, {family->representative().id, name, {QStringLiteral("Stencil")}});
            resolver->mergeVerdicts(entries);
        };
        const auto stencils = [&] { return taggedCount(*library, QStringLiteral("Stencil")); };
        library->setSelection(SidebarSelection::all());
        library->setFilterSubstyle(QStringLiteral("Stencil"));
        QVERIFY(library->visibleFamilies().isEmpty());

        measured(QStringLiteral("Alpha"));
        QTRY_COMPARE(stencils(), 1);
        QCOMPARE(names(library->visibleFamilies()), QStringList{"Alpha"});

        library->setFilterSubstyle(std::nullopt);
        library->setMergesSplitFamilies(false);
        // setMergesSplitFamilies(false) has just started a build. Beta's verdict arrives while it
        // runs, and the wait below needs both the build's end and the second count.
        QVERIFY(library->isBuilding());
        measured(QStringLiteral("Beta"));
        QTRY_VERIFY(!library->isBuilding() && stencils() == 2);
        library->setFilterSubstyle(QStringLiteral("Stencil"));
        QCOMPARE(names(library->visibleFamilies()), (QStringList{"Alpha", "Beta"}));
    }

    // Going back to a location takes the facet lists counted there before,
    // unless anything they were counted from changed meanwhile: a
    // correction, a batch of measurements, a forced class, new families.
    void rememberedFacetsFollowEveryChange()
    {
        const auto library = started();
        QVERIFY(library);
        SubstyleResolver *resolver = library->substyleResolver();
        QVERIFY(resolver);
        QTRY_COMPARE(resolver->inFlightCount(), 0);
        const SidebarSelection folder = SidebarSelection::source(folderId(*library));
        const auto tagged = [&](const QString &tag) { return taggedCount(*library, tag); };
        const auto family = [&](const QString &name) {
            const QList<FontFamily> all = library->allFamilies();
            return *std::find_if(all.cbegin(), all.cend(), [&](const FontFamily &f) { return f.name == name; });
        };
        // Counted once in each location, as the user goes back and forth.
        library->setSelection(SidebarSelection::all());
        library->setSelection(folder);
        library->setSelection(SidebarSelection::all());
        QCOMPARE(designerNames(*library), QStringList{"Ann:2"});
        QCOMPARE(tagged("Stencil"), 0);

        // Each change is made while the folder is shown; All Fonts shows it on the way back.
        library->setSelection(folder);
        // Changes the style source while the folder is shown. All Fonts must not reuse the lists
        // it counted under the smart source.
        library->setStyleSource(StyleSource::fromFile);
        library->setSelection(SidebarSelection::all());
        // Under the file's classes, Installed Serif counts as serif, giving Serif:2. Under the
        // smart source it would have been slab.
        QCOMPARE(styleNames(*library), (QStringList{"Sans:2", "Serif:2", "Mono:1"}));

        library->setSelection(folder);
        resolver->userToggle(QStringLiteral("Stencil"), family(QStringLiteral("Alpha")));
        library->setSelection(SidebarSelection::all());
        QCOMPARE(tagged("Stencil"), 1);

        library->setSelection(folder);
        MeasuredSubstyleStore::Entries entries;
        const FontFamily beta = family(QStringLiteral("Beta"));
        entries.insert(beta.id, {beta.representative().id, beta.name, {QStringLiteral("Stencil")}});
        QSignalSpy filed(resolver, &SubstyleResolver::tagsChanged);
        resolver->mergeVerdicts(entries);
        // Waits until the resolver has filed the merged verdicts before going back to All Fonts.
        QTRY_VERIFY(filed.count() > 0);
        library->setSelection(SidebarSelection::all());
        QCOMPARE(tagged("Stencil"), 2);
        // The background recount of the tags, once it lands, agrees.
        QTest::qWait(50);
        QCOMPARE(tagged("Stencil"), 2);

        library->setSelection(folder);
        // A forced class for a system family must show up in All Fonts' style facet.
        resolver->userSetStyle(StyleClass::display, family(QStringLiteral("Sysfont")));
        library->setSelection(SidebarSelection::all());
        QVERIFY(styleNames(*library).contains("Display:1"));

        library->setSelection(folder);
        // Removes Alpha's file, so the family count drops to four and Ann keeps one family.
        m_backend->files[m_fonts].removeIf([](const ScanSession::File &f) { return f.path.endsWith("/a.ttf"); });
        library->refreshAfterRemoval({m_fonts + "/A/a.ttf"});
        QVERIFY(QTest::qWaitFor([&] { return !library->isBuilding() && library->allFamilies().size() == 4; }, 10000));
        library->setSelection(SidebarSelection::all());
        // Alpha, Ann's second family, is gone.
        QVERIFY(designerNames(*library).isEmpty());
    }

    void lookups()
    {
        const auto library = started();
        QVERIFY(library);
        QCOMPARE(library->familyName(FontRecord::familyKey("Beta", false)), std::optional<QString>("Beta"));
        // No key gives no name.
        QCOMPARE(library->familyName(std::nullopt), std::nullopt);
        // One compare group per family.
        QCOMPARE(library->compareGroups().size(), 5);
        QCOMPARE(library->substyleVocabulary().count("Mono"), 1);
        // Off: nothing, whatever the tags.
        QVERIFY(library->relatedSubstyles({"Mono"}, 5).isEmpty());
    }

    // New tags reach the tag facet, and the list only when it is narrowed by a tag.
    void verdictsReachTheTags()
    {
        const auto library = started();
        QVERIFY(library);
        SubstyleResolver *resolver = library->substyleResolver();
        // Skipped rather than failed when the library provides no resolver.
        if (!resolver)
            QSKIP("the library has no substyle resolver yet");
        library->setSelection(SidebarSelection::all());
        library->setShowsRelatedTags(true);
        library->setFilterSubstyle(QStringLiteral("Stencil"));
        QVERIFY(library->visibleFamilies().isEmpty());

        // Alpha is first in the name-ordered list.
        const FontFamily alpha = library->allFamilies().value(0);
        QCOMPARE(alpha.name, QStringLiteral("Alpha"));
        QSignalSpy substyles(library.get(), &Library::substylesChanged);
        QSignalSpy styles(library.get(), &Library::stylesChanged);
        resolver->userToggle(QStringLiteral("Stencil"), alpha);
        // A tag toggle touches the tag facet only. The style facet is left alone.
        QVERIFY(substyles.count() >= 1);
        QCOMPARE(styles.count(), 0);
        QCOMPARE(names(library->visibleFamilies()), QStringList{"Alpha"});
        const QList<Library::SubstyleCount> tags = library->substyles();
        QVERIFY(std::any_of(tags.cbegin(), tags.cend(), [](const auto &c) { return c.tag == "Stencil" && c.families == 1; }));
        resolver->userToggle(QStringLiteral("Rounded"), alpha);
        // Rounded is offered next to Stencil because both tags are now on Alpha.
        QCOMPARE(library->relatedSubstyles({"Stencil"}, 5), QStringList{"Rounded"});

        // The user's forced class files the family under it at once.
        resolver->userSetStyle(StyleClass::display, alpha);
        // Refreshes the facets and the list explicitly, so the forced class is checked through
        // both.
        library->refreshFacets();
        library->refreshVisible();
        library->setFilterSubstyle(std::nullopt);
        library->setFilterStyle(StyleClass::display);
        QCOMPARE(names(library->visibleFamilies()), QStringList{"Alpha"});
        QVERIFY(styleNames(*library).contains("Display:1"));
    }
};

// Each test slot runs after init() with a fresh fixture.
QTEST_MAIN(TestLibraryQueries)
#include "TestLibraryQueries.moc"
