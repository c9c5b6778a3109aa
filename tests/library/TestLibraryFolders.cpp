// The library over real folders: fixture fonts copied into temporary
// folders, the real folder scanner and metadata cache, and real inotify
// events with short latencies. Faces are named by their file names ("Family
// _Style.ttf") through a counting reader, so a test can tell which files
// were read and which came from the cache.
#include "library/Library.h"

#include "fontfiles/AppFiles.h"
#include "fontfiles/FontCache.h"
#include "fontfiles/FontManager.h"
#include "library/SidebarStore.h"
#include "library/SourceStore.h"
#include "library/StandardScanBackend.h"
#include "platform/DataPaths.h"
#include "platform/Tasks.h"
#include "platform/UserDefaults.h"
#include "platform/UserFontLinks.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <QTemporaryFile>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kWait = TestSupport::waitMs;

std::atomic<int> s_reads{0};
// Files named "Slow..." wait here while the gate is closed.
std::atomic<bool> s_gateOpen{true};
std::atomic<bool> s_waiting{false};

QList<FontRecord> readByName(const QString &path)
{
    ++s_reads;
    if (QFileInfo(path).fileName().startsWith(QLatin1String("Slow"))) {
        while (!s_gateOpen.load()) {
            s_waiting = true;
            QThread::msleep(5);
        }
        s_waiting = false;
    }
    const QStringList parts = QFileInfo(path).completeBaseName().split(QLatin1Char('_'));
    FontRecord record;
    record.familyName = parts.value(0);
    record.styleName = parts.value(1, QStringLiteral("Regular"));
    record.postScriptName = record.familyName + QLatin1Char('-') + record.styleName;
    record.postScriptName.remove(QLatin1Char(' '));
    record.url = path;
    record.id = FontRecord::makeId(path, record.postScriptName);
    return {record};
}

QStringList familyNames(const QList<FontFamily> &families)
{
    QStringList names;
    for (const FontFamily &f : families)
        names.append(f.name + QLatin1Char('/') + QString::number(f.faces.size()));
    return names;
}

} // namespace

class TestLibraryFolders : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root;
    std::unique_ptr<FontCache> m_cache;
    std::shared_ptr<ScanBackend> m_backend;

    QString cacheFolder() const { return m_root.filePath(QStringLiteral("cache")); }

    // The watcher is made in the background: a change before it is unseen.
    static bool watching(const Library &library) { return library.m_watcher != nullptr; }

    // Scans outlive their library and still commit to the cache: let them
    // end before the cache goes.
    void closeCache()
    {
        QVERIFY(Tasks::pool()->waitForDone(kWait));
        m_backend.reset();
        m_cache.reset();
    }

    void openCache()
    {
        closeCache();
        m_cache = std::make_unique<FontCache>(cacheFolder(), std::chrono::milliseconds(50));
        m_backend = std::make_shared<StandardScanBackend>(*m_cache, &readByName);
    }

    // `installed` is the one installed-fonts root; "installed" in the test's folder when empty.
    Library::Options options(QString installed = {})
    {
        Library::Options o;
        o.scanBackend = m_backend;
        if (installed.isEmpty())
            installed = m_root.filePath(QStringLiteral("installed"));
        o.builtInRoots = [installed](BuiltInLibrary location) {
            return location == BuiltInLibrary::installed ? QStringList{installed} : QStringList{};
        };
        o.watcherLatencySeconds = 0.1;
        o.quietPeriodMs = 150;
        return o;
    }

    static void addFont(const QString &folder, const QString &name)
    {
        QDir().mkpath(folder);
        QVERIFY(QFile::copy(TestSupport::fixture(QStringLiteral("Sans-Regular-OFL.ttf")), folder + QLatin1Char('/') + name));
    }

private slots:
    void init()
    {
        UserDefaults::installStandard(UserDefaults::inMemory());
        TestSupport::clearAppFiles();
        QDir(cacheFolder()).removeRecursively();
        // Made now rather than at the cache's first write: a folder made after
        // a test deletes a source folder may get its inode back, and without
        // birth times (overlay file systems) a bookmark would follow it.
        QDir().mkpath(cacheFolder());
        openCache();
        s_reads = 0;
    }

    void cleanup() { closeCache(); }

    void addWatchAndFollow()
    {
        const QString fonts = m_root.filePath(QStringLiteral("Type"));
        addFont(fonts, QStringLiteral("Alpha_Regular.ttf"));
        addFont(fonts, QStringLiteral("Alpha_Bold.ttf"));
        addFont(fonts + QStringLiteral("/sub"), QStringLiteral("Beta_Regular.otf"));

        Library library(options());
        library.addSource(fonts + QLatin1Char('/'));
        QCOMPARE(library.sources().size(), 1);
        const Library::Scope scope = Library::Scope::source(library.sources()[0].id);
        QTRY_COMPARE_WITH_TIMEOUT(familyNames(library.familiesByScope().value(scope)), (QStringList{"Alpha/2", "Beta/1"}), kWait);
        QCOMPARE(familyNames(library.allFamilies()), (QStringList{"Alpha/2", "Beta/1"}));

        // A font copied in appears after the quiet period.
        addFont(fonts, QStringLiteral("Gamma_Regular.woff2"));
        QTRY_COMPARE_WITH_TIMEOUT(familyNames(library.allFamilies()), (QStringList{"Alpha/2", "Beta/1", "Gamma/1"}), kWait);

        // Deleted ones go.
        QVERIFY(QFile::remove(fonts + QStringLiteral("/Alpha_Bold.ttf")));
        QVERIFY(QDir(fonts + QStringLiteral("/sub")).removeRecursively());
        QTRY_COMPARE_WITH_TIMEOUT(familyNames(library.allFamilies()), (QStringList{"Alpha/1", "Gamma/1"}), kWait);

        // The watched folder renamed: the source follows it, the list is
        // saved, and the folder is watched (and shown) at its new place.
        const QString renamed = m_root.filePath(QStringLiteral("Type Renamed"));
        QVERIFY(QDir().rename(fonts, renamed));
        QTRY_COMPARE_WITH_TIMEOUT(library.sources()[0].url, renamed, kWait);
        QCOMPARE(SourceStore::load()[0].url, renamed);
        QTRY_VERIFY_WITH_TIMEOUT(library.scanning().isEmpty(), kWait);
        QCOMPARE(familyNames(library.familiesByScope().value(scope)), (QStringList{"Alpha/1", "Gamma/1"}));
        addFont(renamed, QStringLiteral("Delta_Regular.ttf"));
        QTRY_COMPARE_WITH_TIMEOUT(familyNames(library.allFamilies()), (QStringList{"Alpha/1", "Delta/1", "Gamma/1"}), kWait);
    }

    void deletedFolderEmptiesItsLocation()
    {
        const QString fonts = m_root.filePath(QStringLiteral("Gone"));
        addFont(fonts, QStringLiteral("Alpha_Regular.ttf"));
        Library library(options());
        library.addSource(fonts);
        QTRY_COMPARE_WITH_TIMEOUT(familyNames(library.allFamilies()), QStringList{"Alpha/1"}, kWait);
        QVERIFY(QDir(fonts).removeRecursively());
        QTRY_VERIFY_WITH_TIMEOUT(library.allFamilies().isEmpty(), kWait);
        QCOMPARE(library.sources().size(), 1);
        QCOMPARE(library.sources()[0].url, fonts);
    }

    void installedFontsAreWatched()
    {
        const QString installed = m_root.filePath(QStringLiteral("installed"));
        QDir().mkpath(installed);
        Library library(options());
        QTRY_VERIFY_WITH_TIMEOUT(library.scanning().isEmpty(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(watching(library), kWait);
        addFont(installed, QStringLiteral("Installed_Regular.ttf"));
        QTRY_COMPARE_WITH_TIMEOUT(familyNames(library.familiesByScope().value(Library::Scope::builtIn(BuiltInLibrary::installed))),
                                  QStringList{"Installed/1"}, kWait);
        QDir(installed).removeRecursively();
    }

    // Past the watch limit the library says so; one whose folders fit does not.
    void watchLimitIsReported_issue32()
    {
        const QString installed = m_root.filePath(QStringLiteral("installed"));
        for (const char *sub : {"a", "b", "c/d"})
            QVERIFY(QDir().mkpath(installed + QLatin1Char('/') + QLatin1String(sub)));
        Library::Options o = options();
        // Room for the folders on the way to the root and the root, not for its subfolders.
        o.watchLimit = int(installed.count(QLatin1Char('/'))) + 1;
        Library library(o);
        QSignalSpy changed(&library, &Library::watchLimitReachedChanged);
        QTRY_VERIFY_WITH_TIMEOUT(library.watchLimitReached(), kWait);
        QCOMPARE(changed.size(), 1);

        Library roomy(options());
        QTRY_VERIFY_WITH_TIMEOUT(roomy.scanning().isEmpty(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(watching(roomy), kWait);
        QVERIFY(!roomy.watchLimitReached());
        QDir(installed).removeRecursively();
    }

    void installedFolderMadeAfterStartIsWatched()
    {
        // A fresh account: not even the folders above the font folder exist.
        const QString installed = m_root.filePath(QStringLiteral("fresh/.local/share/fonts"));
        Library library(options(installed));
        const auto installedFamilies = [&] {
            return familyNames(library.familiesByScope().value(Library::Scope::builtIn(BuiltInLibrary::installed)));
        };
        QTRY_VERIFY_WITH_TIMEOUT(library.scanning().isEmpty(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(watching(library), kWait);
        addFont(installed, QStringLiteral("Fresh_Regular.ttf"));
        QTRY_COMPARE_WITH_TIMEOUT(installedFamilies(), QStringList{"Fresh/1"}, kWait);
        // From then on the folder is watched like one that was there at start.
        addFont(installed, QStringLiteral("Later_Regular.ttf"));
        QTRY_COMPARE_WITH_TIMEOUT(installedFamilies(), (QStringList{"Fresh/1", "Later/1"}), kWait);
        QDir(m_root.filePath(QStringLiteral("fresh"))).removeRecursively();
    }

    void fontManagerRemovalsRescan()
    {
        // The font manager moves installed files aside and asks the library to
        // rescan; the watcher is slowed down so only that request can explain
        // the change.
        const QString installed = DataPaths::userFonts();
        addFont(installed, QStringLiteral("Moving_Regular.ttf"));
        Library::Options o = options(installed);
        o.watcherLatencySeconds = 60;
        Library library(o);
        const auto installedFamilies = [&] {
            return library.familiesByScope().value(Library::Scope::builtIn(BuiltInLibrary::installed));
        };
        QTRY_COMPARE_WITH_TIMEOUT(familyNames(installedFamilies()), QStringList{"Moving/1"}, kWait);

        FontManager manager;
        manager.disableInstalled(installedFamilies(), library.removalRefresher());
        QVERIFY(QFileInfo::exists(FontManager::disabledFolder() + QStringLiteral("/Moving_Regular.ttf")));
        QTRY_VERIFY_WITH_TIMEOUT(installedFamilies().isEmpty(), kWait);
        QDir(FontManager::disabledFolder()).removeRecursively();
    }

    // Activated files in a watched folder that is renamed, and moved again
    // while the app is closed: the font manager, wired to the library as the
    // application wires them, moves the activations along both times, so
    // the rescanned families stand as active and can be deactivated.
    void activationsFollowAFollowedFolder()
    {
        const QString fonts = m_root.filePath(QStringLiteral("Activated"));
        addFont(fonts, QStringLiteral("Alpha_Regular.ttf"));
        addFont(fonts + QStringLiteral("/sub"), QStringLiteral("Beta_Regular.ttf"));
        const auto activeAt = [](const FontManager &manager, const Library &library, const QString &folder) {
            const QList<FontFamily> families = library.familiesByScope().value(Library::Scope::source(library.sources()[0].id));
            return familyNames(families) == QStringList{"Alpha/1", "Beta/1"}
                && std::all_of(families.cbegin(), families.cend(), [&](const FontFamily &family) {
                       return family.faces[0].url.startsWith(folder + QLatin1Char('/'))
                           && manager.state(family) == FontManager::State::active;
                   });
        };
        const auto linkedAt = [](const QString &folder) {
            return QFileInfo(UserFontLinks::linkPath(folder + QStringLiteral("/sub/Beta_Regular.ttf"))).symLinkTarget()
                == folder + QStringLiteral("/sub/Beta_Regular.ttf");
        };

        const QString renamed = m_root.filePath(QStringLiteral("Activated Renamed"));
        {
            Library library(options());
            library.addSource(fonts);
            FontManager manager;
            connect(&library, &Library::sourceMoved, &manager, &FontManager::followMove);
            QTRY_VERIFY_WITH_TIMEOUT(library.scanning().isEmpty() && !library.allFamilies().isEmpty(), kWait);
            QTRY_VERIFY_WITH_TIMEOUT(watching(library), kWait);
            // Linked once the files have been read, on the pool.
            manager.activate(library.allFamilies());
            QTRY_VERIFY_WITH_TIMEOUT(activeAt(manager, library, fonts), kWait);

            QSignalSpy moved(&library, &Library::sourceMoved);
            QVERIFY(QDir().rename(fonts, renamed));
            QTRY_COMPARE_WITH_TIMEOUT(moved.size(), 1, kWait);
            QCOMPARE(moved[0][0].value<FolderMove>(), (FolderMove{fonts, renamed}));
            QCOMPARE(manager.activatedURLs(), (QSet<QString>{renamed + QStringLiteral("/Alpha_Regular.ttf"),
                                                             renamed + QStringLiteral("/sub/Beta_Regular.ttf")}));
            QVERIFY(linkedAt(renamed));
            QTRY_VERIFY_WITH_TIMEOUT(activeAt(manager, library, renamed), kWait);
        }

        // Followed at the start, by the first scan, a moment after both are made.
        const QString again = m_root.filePath(QStringLiteral("Activated Again"));
        QVERIFY(QDir().rename(renamed, again));
        Library library(options());
        FontManager manager;
        connect(&library, &Library::sourceMoved, &manager, &FontManager::followMove);
        QSignalSpy moved(&library, &Library::sourceMoved);
        QTRY_COMPARE_WITH_TIMEOUT(moved.size(), 1, kWait);
        QCOMPARE(moved[0][0].value<FolderMove>(), (FolderMove{renamed, again}));
        QTRY_VERIFY_WITH_TIMEOUT(!manager.checkingLinks(), kWait);
        QVERIFY(linkedAt(again));
        QVERIFY(UserFontLinks::goneFiles().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(activeAt(manager, library, again), kWait);
        manager.deactivate(library.allFamilies());
        QVERIFY(!manager.report());
        QVERIFY(manager.activatedURLs().isEmpty());
    }

    void restartGivesTheSameLibrary()
    {
        const QString fonts = m_root.filePath(QStringLiteral("Kept"));
        addFont(fonts, QStringLiteral("Alpha_Regular.ttf"));
        addFont(fonts, QStringLiteral("Alpha_Italic.ttf"));
        addFont(fonts, QStringLiteral("Beta_Regular.ttf"));
        SmartCollection collection;
        collection.name = QStringLiteral("Alphas");
        collection.rules[0].text = QStringLiteral("alpha");

        QList<FontSource> sources;
        QList<FontFamily> families;
        {
            Library first(options());
            first.addSource(fonts);
            QTRY_COMPARE_WITH_TIMEOUT(familyNames(first.allFamilies()), (QStringList{"Alpha/2", "Beta/1"}), kWait);
            first.toggleStar(first.allFamilies()[1].id);
            first.selectSort(Library::SortOrder::added);
            SidebarStore::write(QList<SmartCollection>{collection});
            sources = first.sources();
            families = first.allFamilies();
        }
        QCOMPARE(s_reads.load(), 3);
        // Let the cache reach its file with every file read, then start over
        // from disk.
        const auto cachedAll = [&] {
            QFile file(cacheFolder() + QLatin1Char('/') + FontCache::fileName());
            const auto entries = file.open(QIODevice::ReadOnly) ? FontCache::decode(file.readAll()) : std::nullopt;
            return entries && entries->contains(fonts + QStringLiteral("/Alpha_Regular.ttf"))
                && entries->contains(fonts + QStringLiteral("/Alpha_Italic.ttf"))
                && entries->contains(fonts + QStringLiteral("/Beta_Regular.ttf"));
        };
        QTRY_VERIFY_WITH_TIMEOUT(cachedAll(), kWait);
        openCache();
        s_reads = 0;

        Library second(options());
        QCOMPARE(second.sources(), sources);
        QCOMPARE(second.starred(), QSet<QString>{families[1].id});
        QCOMPARE(second.sortOrder(), Library::SortOrder::added);
        QCOMPARE(second.collections(), QList<SmartCollection>{collection});
        QTRY_COMPARE_WITH_TIMEOUT(second.allFamilies(), families, kWait);
        QCOMPARE(s_reads.load(), 0);
    }

    // A new scan of a folder while the old one is still reading: the old one
    // commits what it read without dropping anything, and only the new
    // scan's faces are shown.
    void rescanWhileScanning()
    {
        const QString fonts = m_root.filePath(QStringLiteral("Busy"));
        addFont(fonts, QStringLiteral("Alpha_Regular.ttf"));
        addFont(fonts, QStringLiteral("Beta_Regular.ttf"));
        Library library(options());
        library.addSource(fonts);
        QTRY_COMPARE_WITH_TIMEOUT(familyNames(library.allFamilies()), (QStringList{"Alpha/1", "Beta/1"}), kWait);

        s_gateOpen = false;
        addFont(fonts, QStringLiteral("Slow_Regular.ttf"));
        library.refreshAfterRemoval({fonts + QStringLiteral("/x.ttf")});
        QTRY_VERIFY_WITH_TIMEOUT(s_waiting.load(), kWait);
        QVERIFY(QFile::remove(fonts + QStringLiteral("/Beta_Regular.ttf")));
        library.refreshAfterRemoval({fonts + QStringLiteral("/Beta_Regular.ttf")});
        s_gateOpen = true;

        QTRY_COMPARE_WITH_TIMEOUT(familyNames(library.allFamilies()), (QStringList{"Alpha/1", "Slow/1"}), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(library.scanning().isEmpty(), kWait);
        QCOMPARE(familyNames(library.allFamilies()), (QStringList{"Alpha/1", "Slow/1"}));
        const QHash<QString, CachedFile> cached = m_cache->snapshot();
        QVERIFY(cached.contains(fonts + QStringLiteral("/Alpha_Regular.ttf")));
        QVERIFY(cached.contains(fonts + QStringLiteral("/Slow_Regular.ttf")));
    }

    // Two roots of one scan, one inside the other, report the inner one's
    // files twice; a file gone from the outer one still leaves the cache.
    void nestedRootsCommitWhatWentMissing()
    {
        const QString outer = m_root.filePath(QStringLiteral("Outer"));
        const QString inner = outer + QStringLiteral("/Inner");
        addFont(outer, QStringLiteral("Alpha_Regular.ttf"));
        addFont(inner, QStringLiteral("Beta_Regular.ttf"));
        const auto scan = [&] {
            std::unique_ptr<ScanSession> session = m_backend->openSession();
            for (const QString &root : {outer, inner}) {
                session->beginRoot(root, CancellationToken());
                while (session->next()) {
                }
                session->endRoot();
            }
            session->commit({outer, inner}, true);
        };
        scan();
        QCOMPARE(m_cache->snapshot().size(), 2);
        QVERIFY(QFile::remove(outer + QStringLiteral("/Alpha_Regular.ttf")));
        scan();
        QCOMPARE(m_cache->snapshot().keys(), QStringList{inner + QStringLiteral("/Beta_Regular.ttf")});
    }

    void scanTrace()
    {
        const QString fonts = m_root.filePath(QStringLiteral("Trace \"q\""));
        addFont(fonts, QStringLiteral("Alpha_Regular.ttf"));
        qputenv("FL_SCAN_LOG", "");
        QTemporaryFile capture;
        QVERIFY(capture.open());
        std::fflush(stderr);
        const int saved = ::dup(STDERR_FILENO);
        ::dup2(capture.handle(), STDERR_FILENO);
        {
            Library library(options());
            library.addSource(fonts);
            QTRY_VERIFY_WITH_TIMEOUT(!library.allFamilies().isEmpty(), kWait);
            const QString id = FontSource::uuidText(library.sources()[0].id);
            std::fflush(stderr);
            ::dup2(saved, STDERR_FILENO);
            ::close(saved);
            qunsetenv("FL_SCAN_LOG");
            QFile reread(capture.fileName());
            QVERIFY(reread.open(QIODevice::ReadOnly));
            const QStringList lines = QString::fromLocal8Bit(reread.readAll()).split(QLatin1Char('\n'));
            const QString quoted = QString(fonts).replace(QLatin1String("\""), QLatin1String("\\\""));
            QVERIFY2(lines.contains(QStringLiteral("SCAN start source(%1) roots=[\"%2\"]").arg(id, quoted)), qPrintable(lines.join('\n')));
            QVERIFY2(lines.contains(QStringLiteral("SCAN done source(%1) files=1 finished=true").arg(id)), qPrintable(lines.join('\n')));
            QVERIFY(lines.contains(QStringLiteral("SCAN start builtIn(Fontlark.BuiltInLibrary.installed) roots=[\"%1\"]")
                                       .arg(m_root.filePath(QStringLiteral("installed"))))
                    || !QFileInfo::exists(m_root.filePath(QStringLiteral("installed"))));
        }
    }
};

QTEST_GUILESS_MAIN(TestLibraryFolders)
#include "TestLibraryFolders.moc"
