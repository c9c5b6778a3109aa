// A drive that goes and comes back: a folder of the library away at a start
// (moved off, or the drive's mount point empty) that appears while the
// library runs. The real scanner, reader, watcher and fixture fonts.
//
// The process runs in a mount namespace of its own (made in main() while it
// has one thread), so a test may mount a "drive" and nothing of it outlives
// the process.
#include "fontfiles/FontCache.h"
#include "library/Library.h"
#include "library/SourceStore.h"
#include "library/StandardScanBackend.h"
#include "platform/Tasks.h"
#include "platform/UserDefaults.h"

#include "MountNamespace.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <sys/mount.h>

namespace {

constexpr int kWait = TestSupport::waitMs;

// A mount namespace of this process's own, where it may mount.
bool s_ownMounts = false;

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
