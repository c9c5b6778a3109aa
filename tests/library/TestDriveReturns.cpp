// A drive that goes and comes back: a folder of the library away at a start
// (moved off, or the drive's mount point empty) that appears while the
// library runs, and an activation kept while its file's drive was away,
// seen by fontconfig (the tests' own configuration and cache folder) once
// the file is back. The real scanner, reader, watcher and fixture fonts.
//
// The process runs in a mount namespace of its own (made in main() while it
// has one thread), so a test may mount a "drive" and nothing of it outlives
// the process.
#include "fontfiles/FontCache.h"
#include "fontfiles/FontManager.h"
#include "library/Library.h"
#include "library/SourceStore.h"
#include "library/StandardScanBackend.h"
#include "platform/Bookmark.h"
#include "platform/Tasks.h"
#include "platform/UserDefaults.h"
#include "platform/UserFontLinks.h"

#include "MountNamespace.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <fontconfig/fontconfig.h>
#include <sys/mount.h>

namespace {

constexpr int kWait = TestSupport::waitMs;

// A mount namespace of this process's own, where it may mount.
bool s_ownMounts = false;

// Whether a program that starts now lists the font file behind `link` (a
// link in the folder of activations): a fresh fontconfig configuration,
// which reads the folders through their caches and writes the caches it
// makes, as any program does.
bool listedByFontconfig(const QString &link)
{
    FcConfig *config = FcInitLoadConfigAndFonts();
    if (!config)
        return false;
    FcPattern *pattern = FcPatternCreate();
    FcObjectSet *objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet *fonts = FcFontList(config, pattern, objects);
    bool listed = false;
    const QString name = link.mid(link.lastIndexOf(QLatin1Char('/')));
    for (int i = 0; fonts && i < fonts->nfont && !listed; ++i) {
        FcChar8 *file = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
            listed = QFile::decodeName(reinterpret_cast<const char *>(file)).endsWith(name);
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return listed;
}

} // namespace

class TestDriveReturns : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root;
    // Where a drive is while it is away: out of reach of a search for a
    // moved folder (neither near its old place nor in the home folder).
    QTemporaryDir m_elsewhere;
    std::unique_ptr<FontCache> m_cache;

    Library::Options options()
    {
        Library::Options o;
        o.scanBackend = std::make_shared<StandardScanBackend>(*m_cache);
        // One folder there from the start, so the library always has a watcher.
        const QString installed = m_root.filePath(QStringLiteral("installed"));
        QDir().mkpath(installed);
        o.builtInRoots = [installed](BuiltInLibrary location) {
            return location == BuiltInLibrary::installed ? QStringList{installed} : QStringList();
        };
        o.watcherLatencySeconds = 0.1;
        o.quietPeriodMs = 150;
        return o;
    }

    static void addFont(const QString &folder, const QString &name)
    {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(TestSupport::fixture(QStringLiteral("Sans-Regular-OFL.ttf")), folder + QLatin1Char('/') + name));
    }

    // Watched once the watcher made in the background is in place.
    static bool watching(const Library &library) { return library.m_watcher != nullptr; }

private slots:
    void init()
    {
        UserDefaults::installStandard(UserDefaults::inMemory());
        m_cache = std::make_unique<FontCache>(m_root.filePath(QStringLiteral("cache")), std::chrono::milliseconds(50));
        SourceStore::save({});
        QDir(UserFontLinks::folder()).removeRecursively();
    }

    void cleanup()
    {
        // Scans outlive their library and commit to the cache.
        QVERIFY(Tasks::pool()->waitForDone(kWait));
        m_cache.reset();
    }

    // A folder that is not there at a start is read when it appears, however
    // it comes: moved back into place, or its drive mounted. The watcher was
    // made only for the folders there at the start, and did not see mounts
    // at all: the folder stayed "not found" until the next start.
    void folderAwayAtStartIsReadWhenItAppears_data()
    {
        QTest::addColumn<bool>("mounted");
        QTest::newRow("moved back") << false;
        QTest::newRow("drive mounted") << true;
    }

    void folderAwayAtStartIsReadWhenItAppears()
    {
        QFETCH(bool, mounted);
        if (mounted && !s_ownMounts)
            QSKIP("mounting needs a mount namespace of the test's own, which the system refused");
        const QString drive = m_root.filePath(mounted ? QStringLiteral("Mounted Drive") : QStringLiteral("Drive"));
        const QString fonts = drive + QStringLiteral("/Fonts");
        const QString away = m_elsewhere.filePath(mounted ? QStringLiteral("Mounted Drive") : QStringLiteral("Drive"));
        addFont(away + QStringLiteral("/Fonts"), QStringLiteral("Alpha.ttf"));
        QVERIFY(QDir().mkpath(drive));
        auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(drive).constData(), MNT_DETACH); });
        const auto bringBack = [&] {
            if (mounted)
                return ::mount(QFile::encodeName(away).constData(), QFile::encodeName(drive).constData(), nullptr,
                               MS_BIND, nullptr) == 0;
            return QDir().rmdir(drive) && QDir().rename(away, drive);
        };

        // Added while the drive was there, as the person added it.
        QVERIFY(bringBack());
        const FontSource source = FontSource::make(fonts);
        QVERIFY(SourceStore::save({source}));
        if (mounted)
            QVERIFY(::umount2(QFile::encodeName(drive).constData(), 0) == 0);
        else
            QVERIFY(QDir().rename(drive, away) && QDir().mkpath(drive));

        Library library(options());
        const Library::Scope scope = Library::Scope::source(source.id);
        QTRY_VERIFY_WITH_TIMEOUT(library.scanning().isEmpty() && watching(library), kWait);
        QCOMPARE(library.sources().value(0).url, fonts);
        QVERIFY(library.missingSources().contains(source.id));

        QVERIFY(bringBack());
        QTRY_VERIFY_WITH_TIMEOUT(!library.familiesByScope().value(scope).isEmpty(), kWait);
        QVERIFY(!library.missingSources().contains(source.id));
        QCOMPARE(library.sources().value(0).url, fonts);
    }

    // A drive mounted on a subfolder of a folder the library watches: the
    // folder the watch was on is covered, and no event comes from it.
    void driveMountedInsideAFolderIsRead()
    {
        if (!s_ownMounts)
            QSKIP("mounting needs a mount namespace of the test's own, which the system refused");
        const QString folder = m_root.filePath(QStringLiteral("Holds A Drive"));
        const QString mountPoint = folder + QStringLiteral("/usb");
        QVERIFY(QDir().mkpath(mountPoint));
        addFont(folder, QStringLiteral("Here.ttf"));
        const QString drive = m_elsewhere.filePath(QStringLiteral("Inner Drive"));
        addFont(drive + QStringLiteral("/Fonts"), QStringLiteral("Plugged.ttf"));
        const FontSource source = FontSource::make(folder);
        QVERIFY(SourceStore::save({source}));

        Library library(options());
        const Library::Scope scope = Library::Scope::source(source.id);
        const auto faces = [&] {
            const QList<FontFamily> families = library.familiesByScope().value(scope);
            return families.isEmpty() ? 0 : families.first().faces.size();
        };
        QTRY_VERIFY_WITH_TIMEOUT(library.scanning().isEmpty() && watching(library) && faces() == 1, kWait);

        QVERIFY(::mount(QFile::encodeName(drive).constData(), QFile::encodeName(mountPoint).constData(), nullptr,
                        MS_BIND, nullptr) == 0);
        auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH); });
        // Both files hold the same family.
        QTRY_COMPARE_WITH_TIMEOUT(faces(), 2, kWait);
    }

    // A folder that is a drive of its own, mounted again at another place
    // beside its old one, is followed there through its bookmark; the search
    // passes over the mount points of other drives only (on a share that
    // hangs, a look at its mount point waits with it).
    void driveMountedAtAnotherPlaceIsFollowed()
    {
        if (!s_ownMounts)
            QSKIP("mounting needs a mount namespace of the test's own, which the system refused");
        const QString here = m_root.filePath(QStringLiteral("Drive Here"));
        const QString there = m_root.filePath(QStringLiteral("Drive There"));
        const QString other = m_root.filePath(QStringLiteral("Another Drive"));
        for (const QString &point : {here, there, other})
            QVERIFY(QDir().mkpath(point));
        auto unmount = qScopeGuard([&] {
            for (const QString &point : {here, there, other})
                ::umount2(QFile::encodeName(point).constData(), MNT_DETACH);
        });
        for (const QString &point : {here, other})
            QVERIFY(::mount("tmpfs", QFile::encodeName(point).constData(), "tmpfs", 0, "size=1m") == 0);
        const std::optional<QByteArray> bookmark = Bookmark::create(here);
        QVERIFY(bookmark);
        QCOMPARE(Bookmark::resolve(*bookmark), std::optional<QString>(here));

        QVERIFY(::mount(QFile::encodeName(here).constData(), QFile::encodeName(there).constData(), nullptr, MS_MOVE, nullptr) == 0);
        QCOMPARE(Bookmark::resolve(*bookmark), std::optional<QString>(there));
    }

    // An activation kept while its file's drive was away: meanwhile another
    // activation changed the folder of links and a program listed the fonts,
    // so fontconfig's listing of the folder leaves the file out. Once the
    // file is back, at a start or when the running library sees its folder
    // come back, programs list it again. fontconfig trusted its listing while
    // the folder's modification time stayed as it was: only a later change of
    // the folder of links brought the file back.
    void activationKeptWhileAwayIsListedWhenBack_data()
    {
        QTest::addColumn<bool>("running");
        QTest::newRow("at a start") << false;
        QTest::newRow("library running") << true;
    }

    void activationKeptWhileAwayIsListedWhenBack()
    {
        QFETCH(bool, running);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const QString drive = m_root.filePath(tag + QStringLiteral(" Drive"));
        const QString away = m_elsewhere.filePath(tag + QStringLiteral(" Drive"));
        const QString fonts = drive + QStringLiteral("/Fonts");
        const QString file = fonts + QStringLiteral("/Away.ttf");
        addFont(fonts, QStringLiteral("Away.ttf"));
        const QString local = m_root.filePath(tag + QStringLiteral(" Local"));
        addFont(local, QStringLiteral("Stays.ttf"));

        const FontSource source = FontSource::make(fonts);
        QVERIFY(SourceStore::save({source}));
        std::unique_ptr<Library> library;
        if (running) {
            library = std::make_unique<Library>(options());
            QTRY_VERIFY_WITH_TIMEOUT(library->scanning().isEmpty() && watching(*library), kWait);
        }
        QCOMPARE(UserFontLinks::add(file), QString());
        QVERIFY(listedByFontconfig(UserFontLinks::linkPath(file)));

        // The drive goes; another activation, and a program lists the fonts.
        QVERIFY(QDir().rename(drive, away));
        if (running)
            QTRY_VERIFY_WITH_TIMEOUT(library->missingSources().contains(source.id), kWait);
        QCOMPARE(UserFontLinks::add(local + QStringLiteral("/Stays.ttf")), QString());
        QVERIFY(listedByFontconfig(UserFontLinks::linkPath(local + QStringLiteral("/Stays.ttf"))));
        QVERIFY(!listedByFontconfig(UserFontLinks::linkPath(file)));

        // The drive comes back.
        QVERIFY(QDir().rename(away, drive));
        if (running) {
            QTRY_VERIFY_WITH_TIMEOUT(!library->missingSources().contains(source.id), kWait);
        } else {
            // Its link, on no record, is taken back by the start's look.
            const FontManager manager;
            QTRY_VERIFY_WITH_TIMEOUT(manager.activatedURLs().contains(file), kWait);
        }
        QTRY_VERIFY_WITH_TIMEOUT(listedByFontconfig(UserFontLinks::linkPath(file)), kWait);
    }
};

int main(int argc, char **argv)
{
    // Mounts made here stay here, and go with the process.
    s_ownMounts = MountNamespace::enter();
    QCoreApplication app(argc, argv);
    TestDriveReturns test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestDriveReturns.moc"
