// The library store over a made-up source of faces: stored state at start,
// notifications, stars and sort order, scan orchestration (progress,
// blocked folders, cancellation, adding and removing folders), the mapping
// of watcher changes to locations, and family builds.
#include "library/Library.h"

#include "fontfiles/AppFiles.h"
#include "fontfiles/FontScanner.h"
#include "library/FamilyBuilder.h"
#include "library/SidebarStore.h"
#include "library/SourceStore.h"
#include "platform/UserDefaults.h"
#include "styles/MeasuredSubstyleStore.h"
#include "styles/SubstyleResolver.h"

#include "FakeScanBackend.h"
#include "FileWrites.h"
#include "LibraryTestUtil.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <algorithm>
#include <atomic>
#include <memory>

using namespace LibraryTestUtil;
using Scope = Library::Scope;

namespace {

ScanSession::File file(const QString &path, QList<FontRecord> records, int day = 1)
{
    return ScanSession::File{path, QDateTime(QDate(2024, 1, day), QTime(0, 0), QTimeZone::utc()), std::move(records)};
}

QStringList familyNames(const QList<FontFamily> &families)
{
    QStringList names;
    for (const FontFamily &f : families)
        names.append(f.name);
    return names;
}

} // namespace

class TestLibrary : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root;
    std::shared_ptr<FakeScanBackend> m_backend;
    QString m_installed;
    QString m_system;
    QString m_collection;

    Library::Options options(int quietMs = 100)
    {
        Library::Options o;
        o.scanBackend = m_backend;
        const QString installed = m_installed, system = m_system, collection = m_collection;
        o.builtInRoots = [=](BuiltInLibrary location) -> QStringList {
            switch (location.value()) {
            case BuiltInLibrary::system: return {system};
            case BuiltInLibrary::installed: return {installed};
            case BuiltInLibrary::quillbin: return {collection};
            }
            return {};
        };
        o.watcherLatencySeconds = 0.05;
        o.quietPeriodMs = quietMs;
        return o;
    }

    QString folder(const QString &name)
    {
        const QString path = m_root.filePath(name);
        QDir().mkpath(path);
        return path;
    }

    // "Foo Bold" and "Foo Light": one family "Foo" while split families are merged.
    QString splitFamiliesFolder()
    {
        const QString fonts = folder(QStringLiteral("Fonts"));
        m_backend->files.insert(fonts, {file(fonts + "/b.ttf", {face("Foo Bold", "Regular", fonts + "/b.ttf", 0.4)}),
                                        file(fonts + "/l.ttf", {face("Foo Light", "Regular", fonts + "/l.ttf", -0.4)})});
        return fonts;
    }

    static bool idle(const Library &library) { return library.scanning().isEmpty(); }

    // `count` folders of one font each (family "Family <n>"), stored as the
    // user's folders, as a start finds them (without bookmarks, as an
    // import leaves them, unless `bookmarked`); scans of them wait at the
    // gate when `gated`.
    QList<FontSource> storedFolders(int count, bool gated, bool bookmarked = true)
    {
        QList<FontSource> sources;
        for (int i = 0; i < count; ++i) {
            const QString path = folder(QStringLiteral("Folder %1").arg(i));
            const QString font = path + QStringLiteral("/f.ttf");
            m_backend->files.insert(path, {file(font, {face(QStringLiteral("Family %1").arg(i), "Regular", font)})});
            if (gated)
                m_backend->gatedRoots.insert(path);
            sources.append(bookmarked ? FontSource::make(path) : FontSource{QUuid::createUuid(), path, std::nullopt});
        }
        SourceStore::save(sources);
        return sources;
    }

private slots:
    void init()
    {
        UserDefaults::installStandard(UserDefaults::inMemory());
        TestSupport::clearAppFiles();
        m_backend = std::make_shared<FakeScanBackend>();
        m_installed = folder(QStringLiteral("installed"));
        m_system = folder(QStringLiteral("system"));
        m_collection = QString(); // no curated collection unless a test makes one
        m_backend->files.insert(m_system, {file(m_system + "/sys.ttf", {face("Sysfont", "Regular", m_system + "/sys.ttf")})});
    }

    void storedStateAtStart_data()
    {
        QTest::addColumn<QJsonValue>("sort");
        QTest::addColumn<QString>("order");
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << "name";
        QTest::newRow("wrong case") << QJsonValue(QStringLiteral("Shuffle")) << "name";
        QTest::newRow("unknown") << QJsonValue(QStringLiteral("size")) << "name";
        QTest::newRow("shuffle") << QJsonValue(QStringLiteral("shuffle")) << "shuffle";
        QTest::newRow("added") << QJsonValue(QStringLiteral("added")) << "added";
    }

    void storedStateAtStart()
    {
        QFETCH(QJsonValue, sort);
        QFETCH(QString, order);
        if (!sort.isUndefined())
            UserDefaults::standard().setValue(QStringLiteral("librarySort"), sort);
        UserDefaults::standard().setValue(QStringLiteral("starredFamilies"), QJsonArray{1, 2});
        Library library(options());
        QCOMPARE(library.sortOrder().rawValue(), order);
        QCOMPARE(library.shuffleSeed(), quint64(1));
        QVERIFY(library.starred().isEmpty());
        QVERIFY(library.sources().isEmpty());
        QVERIFY(!QFile::exists(AppFiles::directory() + "/sources.json"));
        QCOMPARE(library.selection(), SidebarSelection::all());
    }

    void startRepairsFoldersAndReadsLists()
    {
        const QString moved = folder(QStringLiteral("Moved Fonts"));
        const QString plain = folder(QStringLiteral("Plain"));
        FontSource withBookmark = FontSource::make(folder(QStringLiteral("Fonts")));
        QVERIFY(QDir().rename(withBookmark.url, moved + "/Fonts"));
        FontSource withoutBookmark{QUuid::createUuid(), plain, std::nullopt};
        SourceStore::save({withBookmark, withoutBookmark});
        SmartCollection collection;
        collection.name = QStringLiteral("Mine");
        SidebarStore::write(QList<SmartCollection>{collection});
        SidebarStore::write(QList<Script>{Script::greek});

        // The folders are looked at by the first scans, off the main thread:
        // the repairs come a moment after the start.
        Library library(options());
        QSignalSpy movedSignal(&library, &Library::sourceMoved);
        QCOMPARE(library.sources().size(), 2);
        QCOMPARE(library.collections(), QList<SmartCollection>{collection});
        QCOMPARE(library.languages(), QList<Script>{Script::greek});
        QTRY_COMPARE(library.sources()[0].url, moved + "/Fonts");
        QTRY_VERIFY(library.sources()[1].bookmark);
        QTRY_COMPARE(SourceStore::load(), library.sources());
        QCOMPARE(movedSignal.size(), 1);
        QCOMPARE(movedSignal[0][0].value<FolderMove>(), (FolderMove{withBookmark.url, moved + "/Fonts"}));
        QTRY_VERIFY(m_backend->scanned().contains(moved + "/Fonts"));
        QTRY_VERIFY(idle(library));
        QVERIFY(!m_backend->scanned().contains(withBookmark.url)); // nothing at the old place
        QVERIFY(library.missingSources().isEmpty());
    }

    void assignmentsNotifyOnlyOnChange()
    {
        Library library(options());
        QSignalSpy search(&library, &Library::searchTextChanged);
        QSignalSpy filter(&library, &Library::filterScriptChanged);
        QSignalSpy selection(&library, &Library::selectionChanged);
        QSignalSpy scope(&library, &Library::activeScopeChanged);
        QSignalSpy styleSource(&library, &Library::styleSourceChanged);
        QSignalSpy sort(&library, &Library::sortOrderChanged);

        library.setSearchText(QStringLiteral("a"));
        library.setSearchText(QStringLiteral("a"));
        library.setFilterScript(Script::greek);
        library.setFilterScript(Script::greek);
        library.setStyleSource(StyleSource::smart);
        QCOMPARE(search.count(), 1);
        QCOMPARE(filter.count(), 1);
        QCOMPARE(styleSource.count(), 0);

        // A language, then a subfolder, then the starred: the active scope
        // follows the subfolder only.
        library.setSelection(SidebarSelection::language(Script::greek));
        QCOMPARE(library.activeScope(), SidebarSelection::all());
        library.setSelection(SidebarSelection::subfolder(QStringLiteral("/a")));
        library.setSelection(SidebarSelection::starred());
        library.setSelection(SidebarSelection::starred());
        QCOMPARE(selection.count(), 3);
        QCOMPARE(scope.count(), 1);
        QCOMPARE(library.activeScope(), SidebarSelection::subfolder(QStringLiteral("/a")));

        library.setSelection(SidebarSelection::subfolder(QStringLiteral("/a")));
        library.setShowsSubfolders(true);
        library.setShowsSubfolders(false);
        QCOMPARE(library.selection(), SidebarSelection::all());

        // The sort order is written, and notifies, also when unchanged.
        library.setSortOrder(Library::SortOrder::name);
        QCOMPARE(sort.count(), 1);
        QCOMPARE(UserDefaults::standard().stringValue(QStringLiteral("librarySort")), QStringLiteral("name"));
    }

    // A stored star list with one element that is no name keeps the names:
    // read as no list at all, it hid every star, and the next star wrote the
    // list with that family alone.
    void oneBadStoredStarKeepsTheOthers()
    {
        UserDefaults::standard().setValue(QStringLiteral("starredFamilies"),
                                          QJsonArray{QStringLiteral("A\u0001s"), 3, QStringLiteral("B\u0001s")});
        Library library(options());
        QCOMPARE(library.starred(), (QSet<QString>{QStringLiteral("A\u0001s"), QStringLiteral("B\u0001s")}));
        library.toggleStar(QStringLiteral("C\u0001s"));
        QCOMPARE(UserDefaults::standard().stringListValue(QStringLiteral("starredFamilies")),
                 (QStringList{QStringLiteral("A\u0001s"), QStringLiteral("B\u0001s"), QStringLiteral("C\u0001s")}));
    }

    void starsAndSortOrders()
    {
        Library library(options());
        QSignalSpy starred(&library, &Library::starredChanged);
        library.toggleStar(QStringLiteral("b\u0001s"));
        library.toggleStar(QStringLiteral("B\u0001s"));
        library.toggleStar(QStringLiteral("a\u0001v"));
        library.toggleStar(QStringLiteral("b\u0001s"));
        QCOMPARE(starred.count(), 4);
        QCOMPARE(UserDefaults::standard().stringListValue(QStringLiteral("starredFamilies")),
                 (QStringList{QStringLiteral("B\u0001s"), QStringLiteral("a\u0001v")}));
        library.setStarred({});
        QCOMPARE(UserDefaults::standard().stringListValue(QStringLiteral("starredFamilies"))->size(), 2);

        library.selectSort(Library::SortOrder::shuffle);
        QCOMPARE(library.shuffleSeed(), quint64(2));
        library.selectSort(Library::SortOrder::shuffle);
        QCOMPARE(library.shuffleSeed(), quint64(3));
        library.selectSort(Library::SortOrder::styles);
        QCOMPARE(library.shuffleSeed(), quint64(3));
        QCOMPARE(UserDefaults::standard().stringValue(QStringLiteral("librarySort")), QStringLiteral("styles"));
    }

    void scanProgressAndFinish()
    {
        const QString fonts = folder(QStringLiteral("Fonts"));
        QList<ScanSession::File> files;
        for (int i = 0; i < 80; ++i) {
            const QString path = fonts + QStringLiteral("/f%1.ttf").arg(i);
            files.append(file(path, {face(QStringLiteral("Family %1").arg(i % 8), QStringLiteral("Style %1").arg(i), path)}, 1 + i % 20));
        }
        files.append(file(fonts + "/hidden.ttf", {face(".Hidden", "Regular", fonts + "/hidden.ttf")}));
        files.append(file(fonts + "/empty.ttf", {}));
        m_backend->files.insert(fonts, files);
        m_backend->batchSize = 40;

        Library library(options());
        QTRY_VERIFY(idle(library));
        QSignalSpy read(&library, &Library::filesReadChanged);
        QSignalSpy fraction(&library, &Library::scanFractionChanged);
        library.addSource(fonts);
        const Scope scope = Scope::source(library.sources()[0].id);
        QCOMPARE(library.selection(), SidebarSelection::source(library.sources()[0].id));
        QVERIFY(library.scanning().contains(scope));
        QTRY_VERIFY(idle(library));
        // 40 + 40 (one step of 80), then the remaining 2 after the end.
        QCOMPARE(read.count() >= 2, true);
        QCOMPARE(library.filesRead(), 0);
        QCOMPARE(library.filesTotal(), 0);
        QCOMPARE(library.scanFraction(), 0.0);
        QVERIFY(fraction.count() >= 2);
        QCOMPARE(library.facesByScope().value(scope).size(), 8);
        QVERIFY(!library.facesByScope().value(scope).contains(FontRecord::familyKey(".Hidden", false)));
        QCOMPARE(library.datesByScope().value(scope).value(FontRecord::familyKey("Family 0", false)).date(), QDate(2024, 1, 17));
        QTRY_COMPARE(library.familiesByScope().value(scope).size(), 8);
        QCOMPARE(familyNames(library.allFamilies()).first(), QStringLiteral("Family 0"));
        QCOMPARE(familyNames(library.allFamilies()).last(), QStringLiteral("Sysfont"));
        const FakeScanBackend::Commit last = m_backend->committed().last();
        QCOMPARE(last.roots, QStringList{fonts});
        QVERIFY(last.complete);
        QCOMPARE(last.files, 82);
    }

    void largeScanGroupsAsFaceByFace_data()
    {
        QTest::addColumn<bool>("outOfOrder");
        QTest::newRow("batches in order") << false;
        QTest::newRow("batches out of order") << true;
    }

    // Tens of thousands of faces are grouped by several threads; the faces
    // and dates are those that grouping face by face, in the order the scan
    // takes the files up, gives: faces that tie in the face order keep that
    // order, also when the batches come in another (readers side by side
    // finish them in an order of their own).
    void largeScanGroupsAsFaceByFace()
    {
        QFETCH(bool, outOfOrder);
        m_backend->batchesOutOfOrder = outOfOrder;
        const QString fonts = folder(QStringLiteral("Large"));
        QList<ScanSession::File> files;
        for (int i = 0; i < 12000; ++i) {
            const QString path = fonts + QStringLiteral("/f%1.ttf").arg(i);
            const QString family = QStringLiteral("Family %1").arg(i % 300);
            // Three styles per family: most faces tie with many others.
            QList<FontRecord> records{face(family, QStringLiteral("Style %1").arg(i % 3), path, (i % 3) * 0.2, 0, i % 2 == 0)};
            if (i % 7 == 0)
                records.append(face(family, QStringLiteral("Variable"), path, 0, 0, false, true));
            if (i % 97 == 0)
                records.append(face(QStringLiteral(".Hidden ") + family, QStringLiteral("Regular"), path));
            files.append(file(path, records, 1 + (i * 7) % 28));
        }
        m_backend->files.insert(fonts, files);

        FamilyBuilder::FaceMap faces;
        FamilyBuilder::DateMap dates;
        for (const ScanSession::File &f : std::as_const(files)) {
            for (const FontRecord &record : f.records) {
                if (record.familyName.startsWith(QLatin1Char('.')))
                    continue;
                const QString key = record.familyKey();
                faces[key].append(record);
                if (!dates.contains(key) || f.modified > dates.value(key))
                    dates.insert(key, f.modified);
            }
        }
        for (QList<FontRecord> &list : faces)
            FamilyBuilder::sortFaces(list);

        Library library(options());
        QTRY_VERIFY(idle(library));
        library.addSource(fonts);
        const Scope scope = Scope::source(library.sources()[0].id);
        QTRY_VERIFY_WITH_TIMEOUT(idle(library), 20000);
        QCOMPARE(library.facesByScope().value(scope).size(), 600);
        QVERIFY(library.facesByScope().value(scope) == faces);
        QVERIFY(library.datesByScope().value(scope) == dates);
    }

    void indexingLastsUntilTheFamiliesArrive_issue28()
    {
        // The last scan ends before the families it found are built: that
        // moment is still indexing, not an empty library.
        const QString fonts = folder(QStringLiteral("Fonts"));
        m_backend->files.insert(fonts, {file(fonts + "/a.ttf", {face("Alpha", "Regular", fonts + "/a.ttf")})});
        Library library(options());
        QTRY_VERIFY(idle(library) && !library.isBuilding());
        library.addSource(fonts);
        QVERIFY(library.isIndexingFromScratch());
        QList<bool> atScanEnd;
        connect(&library, &Library::scanningChanged, this, [&] {
            if (library.scanning().isEmpty())
                atScanEnd.append(library.isIndexingFromScratch());
        });
        QSignalSpy building(&library, &Library::buildingChanged);
        QTRY_VERIFY(!library.visibleFamilies().isEmpty());
        QCOMPARE(atScanEnd, QList<bool>{true});
        QVERIFY(!library.isBuilding());
        QVERIFY(!library.isIndexingFromScratch());
        QVERIFY(building.count() >= 2); // on when the scan ended, off with the families

        // A build that finds nothing to show ends the indexing too.
        library.setSearchText(QStringLiteral("no such family"));
        library.setMergesSplitFamilies(!library.mergesSplitFamilies());
        QVERIFY(library.isBuilding());
        QVERIFY(library.isIndexingFromScratch());
        QTRY_VERIFY(!library.isBuilding());
        QVERIFY(!library.isIndexingFromScratch());
    }

    void addSourceTreatsSpellingsAsOne()
    {
        const QString fonts = folder(QStringLiteral("Fonts"));
        Library library(options());
        library.addSource(fonts + "/");
        QCOMPARE(library.sources().size(), 1);
        QCOMPARE(library.sources()[0].url, fonts);
        library.setSelection(SidebarSelection::starred());
        QSignalSpy sources(&library, &Library::sourcesChanged);
        library.addSource(fonts);
        library.addSource(fonts + "//");
        library.addSource(fonts + "/../Fonts/.");
        QVERIFY(QFile::link(fonts, m_root.filePath(QStringLiteral("link"))));
        library.addSource(m_root.filePath(QStringLiteral("link")));
        QCOMPARE(sources.count(), 0);
        QCOMPARE(library.selection(), SidebarSelection::starred());
    }

    void removeSourceAndMissingFolders()
    {
        const QString fonts = folder(QStringLiteral("Fonts"));
        m_backend->files.insert(fonts, {file(fonts + "/a.ttf", {face("Alpha", "Regular", fonts + "/a.ttf")})});
        Library library(options());
        library.addSource(fonts);
        const QUuid id = library.sources()[0].id;
        QTRY_COMPARE(familyNames(library.allFamilies()), (QStringList{"Alpha", "Sysfont"}));

        // The folder vanishes: a rescan keeps no root, reads nothing, and the
        // families go at the rebuild.
        QVERIFY(QDir(fonts).removeRecursively());
        const int scans = m_backend->scanned().size();
        library.rescanBlockedFolders(); // nothing blocked: nothing happens
        library.refreshAfterRemoval({fonts + "/a.ttf"});
        QTRY_VERIFY(idle(library));
        QVERIFY(library.missingSources().contains(id));
        QCOMPARE(m_backend->scanned().size(), scans);
        QTRY_COMPARE(familyNames(library.allFamilies()), QStringList{"Sysfont"});
        QCOMPARE(library.sources().size(), 1);

        library.removeSource(id);
        QVERIFY(library.sources().isEmpty());
        QVERIFY(!library.facesByScope().contains(Scope::source(id)));
        QCOMPARE(SourceStore::load(), QList<FontSource>{});
    }

    void blockedFolders()
    {
        const QString fonts = folder(QStringLiteral("Fonts"));
        const QString locked = folder(QStringLiteral("Locked"));
        m_backend->unreadable.insert(locked);
        Library library(options());
        library.addSource(fonts);
        library.addSource(locked);
        QTRY_VERIFY(idle(library));
        const QUuid lockedId = library.sources()[1].id;
        QCOMPARE(library.blockedFolders().value(Scope::source(lockedId)), QStringList{locked});
        QCOMPARE(library.blockedFoldersInView(), QStringList{locked}); // the locked folder is selected
        library.setSelection(SidebarSelection::source(library.sources()[0].id));
        QVERIFY(library.blockedFoldersInView().isEmpty());
        library.setSelection(SidebarSelection::subfolder(locked + "/sub"));
        QCOMPARE(library.blockedFoldersInView(), QStringList{locked});
        library.setSelection(SidebarSelection::subfolder(m_root.path()));
        QVERIFY(library.blockedFoldersInView().isEmpty());
        library.setSelection(SidebarSelection::starred());
        QCOMPARE(library.blockedFoldersInView(), QStringList{locked});
        // An unreadable root is still a finished scan: it commits with no roots.
        const QList<FakeScanBackend::Commit> commits = m_backend->committed();
        QVERIFY(std::any_of(commits.cbegin(), commits.cend(), [](const auto &c) { return c.roots.isEmpty() && c.complete; }));

        m_backend->unreadable.clear();
        const int scans = m_backend->scanned().size();
        library.rescanBlockedFolders();
        QTRY_VERIFY(idle(library));
        QCOMPARE(m_backend->scanned().mid(scans), QStringList{locked});
        QVERIFY(library.blockedFolders().value(Scope::source(lockedId)).isEmpty());

        // A removed folder keeps its entry: still listed, never rescanned.
        m_backend->unreadable.insert(locked);
        library.refreshAfterRemoval({locked + "/x.ttf"});
        QTRY_COMPARE(library.blockedFolders().value(Scope::source(lockedId)), QStringList{locked});
        QTRY_VERIFY(idle(library));
        library.removeSource(lockedId);
        const int afterRemoval = m_backend->scanned().size();
        library.rescanBlockedFolders();
        QVERIFY(idle(library));
        QTest::qWait(50);
        QCOMPARE(m_backend->scanned().size(), afterRemoval);
        QCOMPARE(library.blockedFolders().value(Scope::source(lockedId)), QStringList{locked});
        QCOMPARE(library.blockedFoldersInView(), QStringList{locked}); // starred: every location's list
    }

    // Many folders are scanned a few at a time, as many as the processors,
    // the others waiting their turn (still counted as scanning): side by
    // side, each with its threads and its files being read, a thousand
    // folders took gigabytes.
    void manyFoldersScanAFewAtATime()
    {
        const int running = FontScanner::width();
        const QList<FontSource> sources = storedFolders(running + 3, true);
        m_backend->gateOpen = false;
        const auto reopen = qScopeGuard([this] { m_backend->gateOpen = true; });
        Library library(options());
        // The built-in locations' scans are not held at the gate: once they
        // are done, the folders' fill every turn, the others wait.
        QTRY_COMPARE(library.scanning().size(), sources.size());
        QTRY_COMPARE(m_backend->openSessions.load(), running);
        QCOMPARE(library.scanning().size(), sources.size());
        m_backend->gateOpen = true;
        QTRY_VERIFY(idle(library));
        QTRY_COMPARE(library.allFamilies().size(), sources.size() + 1);
        QCOMPARE(m_backend->mostOpenSessions.load(), running);
    }

    // A start over a folder list without bookmarks (an import's, or one
    // written by hand) makes one for each folder and saves the list with
    // them together, at most once a second while the scans run and once
    // when they have ended. Each bookmark saved the whole list again: a
    // thousand folders were a thousand writes of a thousand entries, each
    // decoding the file first, on the main thread.
    void bookmarksOfAStartAreSavedTogether()
    {
        const int count = FontScanner::width() + 20;
        const QList<FontSource> sources = storedFolders(count, true, false);
        FileWrites writes(AppFiles::directory(), SourceStore::fileName);
        m_backend->gateOpen = false;
        const auto reopen = qScopeGuard([this] { m_backend->gateOpen = true; });
        QElapsedTimer clock;
        clock.start();
        Library library(options());
        QTRY_COMPARE(library.scanning().size(), count);
        // One at a time: each scan's bookmark comes in a turn of its own.
        for (int passed = 1; passed <= count; ++passed) {
            ++m_backend->gatePasses;
            QVERIFY(QTest::qWaitFor([&] { return library.scanning().size() == count - passed; }, TestSupport::waitMs));
        }
        QVERIFY(idle(library));
        const int saves = writes.count();
        QVERIFY(saves >= 1);
        QVERIFY2(saves <= 2 + clock.elapsed() / 1000, qPrintable(QString::number(saves)));
        QCOMPARE(SourceStore::load(), library.sources());
        QVERIFY(std::all_of(library.sources().cbegin(), library.sources().cend(),
                            [](const FontSource &source) { return source.bookmark.has_value(); }));
    }

    // The bookmarks made but not saved yet are saved as the library goes,
    // unless someone else (an import) has written the list meanwhile: that
    // list stays as written.
    void bookmarksNotSavedYetAreSavedAsTheLibraryGoes_data()
    {
        QTest::addColumn<bool>("imported");
        QTest::newRow("as it was") << false;
        QTest::newRow("written by an import meanwhile") << true;
    }
    void bookmarksNotSavedYetAreSavedAsTheLibraryGoes()
    {
        QFETCH(bool, imported);
        const int running = FontScanner::width();
        const QList<FontSource> stored = storedFolders(running + 3, true, false);
        m_backend->gateOpen = false;
        const auto reopen = qScopeGuard([this] { m_backend->gateOpen = true; });
        auto library = std::make_unique<Library>(options());
        // The running scans have made theirs, and handed them over before
        // they began to read.
        QTRY_COMPARE(m_backend->openSessions.load(), running);
        QCoreApplication::processEvents();
        const QList<FontSource> importedList = stored.mid(0, 2);
        if (imported)
            QVERIFY(SourceStore::save(importedList));
        library.reset();
        const QList<FontSource> saved = SourceStore::load();
        if (imported) {
            QCOMPARE(saved, importedList);
            return;
        }
        QCOMPARE(std::count_if(saved.cbegin(), saved.cend(), [](const FontSource &s) { return s.bookmark.has_value(); }),
                 qsizetype(running));
    }

    // A library that goes stops its scans: those under way commit what they
    // read, as incomplete, and those still waiting for their turn never
    // begin. Left to run, a thousand folders' scans held up the end of the
    // process by seconds.
    void goingLibraryStopsItsScans()
    {
        const int running = FontScanner::width();
        const QList<FontSource> sources = storedFolders(running + 3, true);
        m_backend->gateOpen = false;
        const auto reopen = qScopeGuard([this] { m_backend->gateOpen = true; });
        auto library = std::make_unique<Library>(options());
        // Only the folders' scans are held at the gate: the built-in
        // locations' end first, or they would commit complete below.
        QTRY_COMPARE(library->scanning().size(), sources.size());
        QTRY_COMPARE(m_backend->openSessions.load(), running);
        const qsizetype begun = m_backend->scanned().size();
        const qsizetype committed = m_backend->committed().size(); // the built-in locations'
        library.reset();
        m_backend->gateOpen = true;
        QTRY_COMPARE(m_backend->committed().size(), committed + running);
        QTRY_COMPARE(m_backend->openSessions.load(), 0);
        for (const FakeScanBackend::Commit &commit : m_backend->committed().mid(committed))
            QVERIFY(!commit.complete);
        // Nothing to wait for here: a waiting scan would begin right after
        // the others ended. A moment gives one the time to show.
        QTest::qWait(100);
        QCOMPARE(m_backend->scanned().size(), begun);
    }

    // A build takes over the families of the locations whose faces did not
    // change since the last build (the very lists): with a thousand folders
    // finishing one after another, every build made every location's again.
    void unchangedLocationsKeepTheirFamilies()
    {
        const QList<FontSource> sources = storedFolders(2, false);
        Library library(options());
        QTRY_VERIFY(idle(library) && !library.isBuilding());
        QTRY_COMPARE(library.allFamilies().size(), 3);
        const Scope first = Scope::source(sources[0].id), second = Scope::source(sources[1].id);
        const QList<FontFamily> kept = library.familiesByScope().value(first);
        QCOMPARE(familyNames(kept), QStringList{"Family 0"});

        const QString font = sources[1].url + QStringLiteral("/g.ttf");
        m_backend->files[sources[1].url].append(file(font, {face("Other", "Regular", font)}));
        library.refreshAfterRemoval({sources[1].url + QStringLiteral("/gone.ttf")});
        QTRY_COMPARE(familyNames(library.familiesByScope().value(second)), (QStringList{"Family 1", "Other"}));
        QTRY_VERIFY(!library.isBuilding());
        QVERIFY(library.familiesByScope().value(first).constData() == kept.constData());
    }

    // While folders are still being scanned the lists lack their families:
    // measurements of those families are kept, not pruned as gone and
    // measured again when their folder comes back.
    void measurementsOfFoldersNotBackYetAreKept()
    {
        const QList<FontSource> sources = storedFolders(2, false);
        const QString late = sources[1].url;
        m_backend->gatedRoots.insert(late);
        m_backend->gateOpen = false;
        const auto reopen = qScopeGuard([this] { m_backend->gateOpen = true; });
        Library library(options());
        SubstyleResolver *resolver = library.substyleResolver();
        std::atomic<int> measured{0};
        resolver->setMeasureFunction([&measured](const FontRecord &, const FontRecord &) {
            ++measured;
            return QSet<QString>();
        });
        QTRY_COMPARE(familyNames(library.allFamilies()), (QStringList{"Family 0", "Sysfont"}));
        QTRY_VERIFY(!library.isBuilding() && resolver->inFlightCount() == 0);

        // Measured at an earlier start.
        const FontRecord lateFace = m_backend->files.value(late).first().records.first();
        MeasuredSubstyleStore::Entries entries;
        entries.insert(lateFace.familyKey(), {lateFace.id, lateFace.familyName, {QStringLiteral("Stencil")}});
        resolver->mergeVerdicts(entries);
        const int measuredBefore = measured;

        m_backend->gateOpen = true;
        QTRY_VERIFY(idle(library));
        QTRY_COMPARE(library.allFamilies().size(), 3);
        QTRY_VERIFY(!library.isBuilding() && resolver->inFlightCount() == 0);
        const FontFamily family = library.allFamilies().at(1);
        QCOMPARE(family.name, QStringLiteral("Family 1"));
        QCOMPARE(resolver->tags(family), QSet<QString>{QStringLiteral("Stencil")});
        QCOMPARE(measured.load(), measuredBefore);
    }

    // The system's fonts and an added folder of copies of them, each with
    // older copies in a folder of its own: copies tie in the face order, and
    // a scan delivers them in an order that changes from one start to the
    // next. A second start over the same files, delivered the other way
    // round, keeps each family's representative and measures nothing.
    void warmStartOverCopiesMeasuresNothing()
    {
        const QString copies = folder(QStringLiteral("Copies"));
        const std::pair<QString, double> styles[] = {{"Regular", 0.0}, {"Bold", 0.4}};
        for (const QString &root : {m_system, copies}) {
            for (const QString &place : {root, root + QStringLiteral("/old")}) {
                for (const auto &[style, weight] : styles) {
                    const QString path = place + QStringLiteral("/Foo-%1.ttf").arg(style);
                    m_backend->files[root].append(file(path, {face("Foo", style, path, weight)}));
                }
            }
        }
        SourceStore::save({FontSource::make(copies)});

        // One start until every family is measured: its representatives, and
        // how many families it measured.
        auto start = [this](QStringList &representatives, int &measuredCount) {
            Library library(options());
            SubstyleResolver *resolver = library.substyleResolver();
            auto measured = std::make_shared<std::atomic<int>>(0);
            resolver->setMeasureFunction([measured](const FontRecord &, const FontRecord &) {
                ++*measured;
                return QSet<QString>();
            });
            QTRY_COMPARE(familyNames(library.allFamilies()), (QStringList{"Foo", "Sysfont"}));
            const auto unmeasured = [&] {
                const SubstyleAnswers answers = resolver->answers();
                const QList<FontFamily> all = library.allFamilies();
                return std::count_if(all.cbegin(), all.cend(),
                                     [&](const FontFamily &f) { return answers.needsMeasuring(f); });
            };
            QTRY_VERIFY(idle(library) && !library.isBuilding() && resolver->inFlightCount() == 0
                        && unmeasured() == 0);
            MeasuredSubstyleStore::waitForPendingWrites();
            for (const FontFamily &family : library.allFamilies())
                representatives.append(family.representative().id);
            measuredCount = measured->load();
        };
        QStringList cold, warm;
        int measuredCold = -1, measuredWarm = -1;
        start(cold, measuredCold);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(measuredCold > 0);
        for (QList<ScanSession::File> &files : m_backend->files)
            std::reverse(files.begin(), files.end());
        start(warm, measuredWarm);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(warm, cold);
        QCOMPARE(measuredWarm, 0);
    }

    void newScanCancelsTheOld()
    {
        const QString fonts = folder(QStringLiteral("Fonts"));
        QList<ScanSession::File> files;
        for (int i = 0; i < 6; ++i) {
            const QString path = fonts + QStringLiteral("/f%1.ttf").arg(i);
            files.append(file(path, {face(QStringLiteral("Old %1").arg(i), "Regular", path)}));
        }
        m_backend->files.insert(fonts, files);
        m_backend->batchSize = 2;
        m_backend->gatedRoots.insert(fonts);
        m_backend->gateOpen = false;

        Library library(options());
        library.addSource(fonts);
        const Scope scope = Scope::source(library.sources()[0].id);
        QTRY_VERIFY(library.filesTotal() >= 6);
        // While the first scan waits, the folder's content changes and a new
        // scan starts: only the new content may ever show.
        m_backend->files.insert(fonts, {file(fonts + "/new.ttf", {face("New", "Regular", fonts + "/new.ttf")})});
        library.refreshAfterRemoval({fonts + "/f0.ttf"});
        QVERIFY(library.scanning().contains(scope));
        m_backend->gateOpen = true;
        QTRY_VERIFY(idle(library));
        QTRY_COMPARE(familyNames(library.familiesByScope().value(scope)), QStringList{"New"});
        QCOMPARE(familyNames(library.allFamilies()), (QStringList{"New", "Sysfont"}));
        QCOMPARE(library.filesRead(), 0);

        // The cancelled scan committed what it had, as incomplete.
        auto folderCommits = [&] {
            QList<FakeScanBackend::Commit> result;
            for (const FakeScanBackend::Commit &c : m_backend->committed())
                if (c.roots == QStringList{fonts})
                    result.append(c);
            return result;
        };
        QTRY_COMPARE(folderCommits().size(), 2);
        // Both ran at once after the gate opened: either may commit first.
        const QList<FakeScanBackend::Commit> commits = folderCommits();
        QVERIFY(commits[0].complete != commits[1].complete);
        QVERIFY((commits[0].complete ? commits[1] : commits[0]).files > 0);
    }

    void familyOptionsRebuild()
    {
        const QString fonts = splitFamiliesFolder();
        Library library(options());
        library.addSource(fonts);
        QTRY_COMPARE(familyNames(library.allFamilies()), (QStringList{"Foo", "Sysfont"}));
        QSignalSpy all(&library, &Library::allFamiliesChanged);
        library.setMergesSplitFamilies(false);
        QTRY_COMPARE(familyNames(library.allFamilies()), (QStringList{"Foo Bold", "Foo Light", "Sysfont"}));
        library.setIncludesSystemFonts(false);
        QTRY_COMPARE(familyNames(library.allFamilies()), (QStringList{"Foo Bold", "Foo Light"}));
        QCOMPARE(familyNames(library.familiesByScope().value(Scope::builtIn(BuiltInLibrary::system))), QStringList{"Sysfont"});
        QCOMPARE(all.count(), 2);
        // The excluded system family still exists for the substyle resolver.
        QVERIFY(library.substyleResolver());
        QVERIFY(library.substyleResolver()->livingFamilyIDs()().contains(FontRecord::familyKey("Sysfont", false)));
        // Two builds in a row: the state is the newer one's.
        library.setIncludesSystemFonts(true);
        library.setMergesSplitFamilies(true);
        QTRY_COMPARE(familyNames(library.allFamilies()), (QStringList{"Foo", "Sysfont"}));
        QTest::qWait(100);
        QCOMPARE(familyNames(library.allFamilies()), (QStringList{"Foo", "Sysfont"}));
        QCOMPARE(library.livingFamilyIDs(), (QSet<QString>{FontRecord::familyKey("Foo", false), FontRecord::familyKey("Sysfont", false)}));
    }

    void familiesOfAStaleBuildAreMeasured()
    {
        const QString fonts = splitFamiliesFolder();
        Library library(options());
        library.addSource(fonts);
        QTRY_COMPARE(familyNames(library.allFamilies()), (QStringList{"Foo", "Sysfont"}));
        SubstyleResolver *resolver = library.substyleResolver();
        QVERIFY(resolver);
        const auto unmeasured = [&] {
            const SubstyleAnswers answers = resolver->answers();
            const QList<FontFamily> all = library.allFamilies();
            return std::count_if(all.cbegin(), all.cend(), [&](const FontFamily &f) {
                return f.name.startsWith(QLatin1String("Foo")) && answers.needsMeasuring(f);
            });
        };
        QTRY_VERIFY(resolver->inFlightCount() == 0 && unmeasured() == 0);

        // A verdict filed while the build runs leaves the build's own finding
        // of what needs measuring out of date.
        library.setMergesSplitFamilies(false);
        QVERIFY(library.isBuilding());
        const FontFamily foo = library.allFamilies().first();
        MeasuredSubstyleStore::Entries entries;
        entries.insert(foo.id, {foo.representative().id, foo.name, {QStringLiteral("Stencil")}});
        resolver->mergeVerdicts(entries);
        QTRY_COMPARE(familyNames(library.allFamilies()), (QStringList{"Foo Bold", "Foo Light", "Sysfont"}));
        QTRY_COMPARE(unmeasured(), 0);
    }

    void curatedCollectionSwitch()
    {
        // Where the collection lives by default (and where the data folder is
        // by default): what is there is the user's.
        m_collection = AppFiles::directory() + QStringLiteral("/collection");
        QVERIFY(QDir().mkpath(m_collection));
        QFile own(m_collection + "/q.ttf");
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.close();
        m_backend->files.insert(m_collection, {file(m_collection + "/q.ttf", {face("Quill", "Regular", m_collection + "/q.ttf")})});
        Library library(options());
        QTRY_COMPARE(familyNames(library.allFamilies()), (QStringList{"Quill", "Sysfont"}));
        library.setSyncsQuillbin(false);
        QVERIFY(!library.facesByScope().contains(Scope::builtIn(BuiltInLibrary::quillbin)));
        QVERIFY(!library.scanning().contains(Scope::builtIn(BuiltInLibrary::quillbin)));
        QVERIFY(QFileInfo::exists(m_collection + "/q.ttf"));
        QTRY_COMPARE(familyNames(library.allFamilies()), QStringList{"Sysfont"});
        library.setSyncsQuillbin(true);
        QTRY_COMPARE(familyNames(library.allFamilies()), (QStringList{"Quill", "Sysfont"}));
    }

    // Off means never scanned: not at start, not when the window's
    // activation retries unreadable folders, not after a removal.
    void curatedCollectionOffIsNeverScanned()
    {
        m_collection = folder(QStringLiteral("collection"));
        const QString quill = m_collection + "/q.ttf";
        m_backend->files.insert(m_collection, {file(quill, {face("Quill", "Regular", quill)})});
        const Scope curated = Scope::builtIn(BuiltInLibrary::quillbin);
        Library::Options off = options();
        off.syncsQuillbin = false;
        {
            Library library(off);
            QVERIFY(!library.syncsQuillbin());
            QVERIFY(!library.scanning().contains(curated));
            library.refreshAfterRemoval({quill});
            QVERIFY(!library.scanning().contains(curated));
            QTRY_COMPARE(familyNames(library.allFamilies()), QStringList{"Sysfont"});
            QVERIFY(!m_backend->scanned().contains(m_collection));
        }

        // Switched off after a scan found it unreadable: its blocked entry
        // goes with it, so retrying blocked folders leaves it alone.
        m_backend->unreadable.insert(m_collection);
        Library library(options());
        QTRY_COMPARE(library.blockedFolders().value(curated), QStringList{m_collection});
        QTRY_VERIFY(idle(library));
        library.setSelection(SidebarSelection::starred());
        QCOMPARE(library.blockedFoldersInView(), QStringList{m_collection});
        QSignalSpy blockedChanged(&library, &Library::blockedFoldersChanged);
        library.setSyncsQuillbin(false);
        QVERIFY(!library.blockedFolders().contains(curated));
        QCOMPARE(blockedChanged.count(), 1);
        QVERIFY(library.blockedFoldersInView().isEmpty());
        library.rescanBlockedFolders();
        library.refreshAfterRemoval({quill});
        QVERIFY(!library.scanning().contains(curated));
        QTest::qWait(50);
        QVERIFY(!library.blockedFolders().contains(curated));

        // On again: scanned, and found unreadable again.
        library.setSyncsQuillbin(true);
        QVERIFY(library.scanning().contains(curated));
        QTRY_COMPARE(library.blockedFolders().value(curated), QStringList{m_collection});
    }

    // Watcher batches mapped to locations (made-up changes; the real events
    // are in TestLibraryFolders).
    void folderChangesMapToLocations()
    {
        const QString inside = folder(QStringLiteral("installed/Nested"));
        const QString other = folder(QStringLiteral("Other"));
        const QString sibling = folder(QStringLiteral("installed-more"));
        Library library(options(300));
        library.addSource(inside);
        library.addSource(other);
        QTRY_VERIFY(idle(library));
        const int start = m_backend->scanned().size();
        auto rescannedSince = [&](int from) {
            QStringList roots = m_backend->scanned().mid(from);
            roots.sort();
            return roots;
        };

        // Each change within the quiet period after the one before, unless a
        // busy machine held this thread longer: then nothing is to be seen.
        QElapsedTimer sinceChange;
        sinceChange.start();
        library.handleFolderChanges({{inside + "/x", false}});
        QTest::qWait(200);
        bool inTime = sinceChange.elapsed() < 300;
        sinceChange.start();
        library.handleFolderChanges({{inside, false}}); // restarts the quiet period
        QTest::qWait(200);
        if (inTime && sinceChange.elapsed() < 300)
            QCOMPARE(m_backend->scanned().size(), start);
        QTRY_COMPARE(rescannedSince(start), (QStringList{m_installed, inside}));

        const int next = m_backend->scanned().size();
        library.handleFolderChanges({{sibling + "/a", false}, {m_system + "/a", false}, {m_root.path(), true}});
        QTest::qWait(500);
        QCOMPARE(m_backend->scanned().size(), next);
        QVERIFY(idle(library));

        library.handleFolderChanges({{other + "/deep/er", false}});
        QTRY_COMPARE(rescannedSince(next), QStringList{other});
    }
};

QTEST_GUILESS_MAIN(TestLibrary)
#include "TestLibrary.moc"
