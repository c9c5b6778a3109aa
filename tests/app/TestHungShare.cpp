// A folder on a network share that hangs (an NFS hard mount whose server is
// gone: every call that looks a path up there waits, stat() included), under
// the whole application and its window: the real scanner, watcher, font
// manager and sidebar, in a child process of this binary with the slow-open
// shim preloaded (tests/support/shims/slow-open.c, holding every call under
// the share while a hold file exists). The share is a file system of its own,
// as a real one is (the child mounts a tmpfs there, in a mount namespace of
// its own, and copies the server's files onto it). The child makes the hold
// when the share is to hang; a watchdog in the child keeps asking the main
// thread to answer, lets the share go if one question stays unanswered for
// a bound that only a hang exceeds, and the parent lets it go at the end
// whatever happened.
#include "app/FontlarkApp.h"

#include "fontfiles/FontManager.h"
#include "library/FontSource.h"
#include "library/Library.h"
#include "library/SourceStore.h"
#include "mainwindow/ContentView.h"
#include "platform/UserDefaults.h"
#include "platform/UserFontLinks.h"
#include "sidebar/SourceSidebar.h"

#include "MountNamespace.h"
#include "Shims.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QDragEnterEvent>
#include <QFile>
#include <QListView>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kWait = TestSupport::waitMs;

// The child's outcomes besides 0.
constexpr int kNotHeld = 3;        // the share's folder was read while it hung: the run shows nothing
constexpr int kWindowHeld = 4;     // the main thread stopped while the share hung
constexpr int kLocalNotShown = 5;  // a local folder's families did not come while the share hung
constexpr int kShareNotRead = 6;   // the share's folders were not read once it answered again
constexpr int kNoMount = 7;        // the share could not be made a mount of its own
constexpr int kNotTaken = 8;       // what waited on the share was not done once it answered
constexpr int kSetUpFailed = 9;
constexpr int kNotFollowed = 10;   // a local folder that moved was not followed while the share hung

struct Paths
{
    QString dir;
    // The share's files as its server holds them, copied onto the share.
    QString server() const { return dir + QStringLiteral("/server"); }
    QString share() const { return dir + QStringLiteral("/share"); }
    QString shareFonts() const { return share() + QStringLiteral("/Fonts"); }
    QString shareMore() const { return share() + QStringLiteral("/More"); }
    QString local() const { return dir + QStringLiteral("/local"); }
    QString localMore() const { return dir + QStringLiteral("/local more"); }
    // A local folder beside the share, moved deeper while the application
    // was closed: following it looks through the folders beside the share.
    QString moving() const { return dir + QStringLiteral("/moving"); }
    QString moved() const { return dir + QStringLiteral("/archive/moved"); }
    // A font waiting on the share beside the folder, moved into it while
    // the share hangs (a rename, which the shim lets by, within the mount).
    QString staged() const { return share() + QStringLiteral("/Staged/Extra.ttf"); }
    // Where each path of the share lies on the server.
    QString onServer(const QString &path) const { return server() + path.mid(share().size()); }
    QString hold() const { return dir + QStringLiteral("/hold"); }
    QString log() const { return dir + QStringLiteral("/held.log"); }
};

bool placeFont(const QString &fixture, const QString &path)
{
    return QDir().mkpath(QFileInfo(path).absolutePath()) && QFile::copy(TestSupport::fixture(fixture), path);
}

// Asks the main thread to answer, again and again, and lets the share go when
// one question stays unanswered for a bound that only a hang exceeds; tells
// whether it had to.
class Watchdog
{
public:
    explicit Watchdog(const QString &hold) : m_state(std::make_shared<State>())
    {
        m_thread = std::thread([state = m_state, hold] {
            std::unique_lock lock(state->mutex);
            while (!state->finished) {
                state->answered = false;
                QMetaObject::invokeMethod(qApp, [state] {
                    const std::lock_guard lock(state->mutex);
                    state->answered = true;
                    state->changed.notify_all();
                }, Qt::QueuedConnection);
                if (!state->changed.wait_for(lock, std::chrono::seconds(60), [&] { return state->answered || state->finished; })) {
                    state->fired = true;
                    std::fprintf(stderr, "The main thread is held: the share is let go.\n");
                    ::unlink(QFile::encodeName(hold).constData());
                    return;
                }
                state->changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return state->finished; });
            }
        });
    }
    ~Watchdog() { finish(); }

    bool finish()
    {
        {
            const std::lock_guard lock(m_state->mutex);
            m_state->finished = true;
        }
        m_state->changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_state->fired;
    }

private:
    // Shared with the questions still posted.
    struct State
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool answered = false;
        bool finished = false;
        bool fired = false;
    };
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

FontlarkApp::Config quickConfig()
{
    FontlarkApp::Config config;
    config.library.builtInRoots = [](BuiltInLibrary) { return QStringList(); };
    config.library.watcherLatencySeconds = 0.1;
    config.library.quietPeriodMs = 150;
    return config;
}

const FontSource *sourceAt(const Library &library, const QString &path)
{
    for (const FontSource &source : library.sources())
        if (source.url == path)
            return &source;
    return nullptr;
}

QList<FontFamily> familiesOf(const Library &library, const QString &path)
{
    const FontSource *source = sourceAt(library, path);
    return source ? library.familiesByScope().value(Library::Scope::source(source->id)) : QList<FontFamily>();
}

// The folder's families are read and the window shows them (with the
// folder selected, or all fonts).
bool shown(const ContentView &window, const Library &library, const QString &path)
{
    const QList<FontFamily> families = familiesOf(library, path);
    if (families.isEmpty())
        return false;
    for (const FontFamily &family : families)
        if (std::none_of(window.families().cbegin(), window.families().cend(),
                         [&](const FontFamily &f) { return f.id == family.id; }))
            return false;
    return true;
}

bool faceRead(const Library &library, const QString &folder, const QString &file)
{
    for (const FontFamily &family : familiesOf(library, folder))
        for (const FontRecord &face : family.faces)
            if (face.url == file)
                return true;
    return false;
}

// The paths the shim held up so far.
QString heldLog(const Paths &paths)
{
    QFile log(paths.log());
    return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
}

// The log lists from here on only the calls the share holds.
bool makeHold(const Paths &paths)
{
    QFile::remove(paths.log());
    QFile hold(paths.hold());
    return hold.open(QIODevice::WriteOnly);
}

void letGo(const Paths &paths)
{
    QFile::remove(paths.hold());
}

// The share as a file system of its own, holding the server's files.
bool mountShare(const Paths &paths)
{
    const QByteArray share = QFile::encodeName(paths.share());
    if (!QDir().mkpath(paths.share()) || ::mount("tmpfs", share.constData(), "tmpfs", 0, "size=16m") != 0)
        return false;
    QDirIterator files(paths.server(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString copy = paths.share() + file.mid(paths.server().size());
        if (!QDir().mkpath(QFileInfo(copy).path()) || !QFile::copy(file, copy))
            return false;
    }
    return true;
}

int setUpFailed(const char *step)
{
    std::fprintf(stderr, "Set-up failed: %s\n", step);
    return kSetUpFailed;
}

} // namespace

class TestHungShare : public QObject
{
    Q_OBJECT

public:
    // A start with a stored folder on the share, which hangs from the first.
    static int startWithTheShareHung(const Paths &paths);
    // The share hangs while everything runs: a drop the person says to add,
    // the watcher's news of the share, a rescan and an added folder.
    static int shareHangsWhileRunning(const Paths &paths);

private slots:
    // The window appears, shows the local folders and keeps answering while
    // a stored folder's share hangs, and a local folder that moved is
    // followed meanwhile; once the share answers, its folder is read and the
    // activation of a file on it is taken back onto the record. The library
    // made before any window looked at every stored folder (and the font
    // manager at every activated file) on the main thread, and the window
    // never appeared; the search for a moved folder looked at the share's
    // mount point beside it and waited with it.
    void windowAppearsWhileAStoredFolderHangs() { runChild(QStringLiteral("--start")); }

    // While the share hangs: a dropped folder of it that the person says to
    // add, a change of the share's watched folder (a new subfolder; the
    // folder itself reported moved), a rescan of it and a local folder
    // added meanwhile all leave the window answering, and the local folder
    // is read; once the share answers, the dropped folder is added and read
    // and the new subfolder's font found. Each of these looked at the share
    // on the main thread, and the window stopped for as long as it hung.
    void windowAnswersWhileTheShareHangs() { runChild(QStringLiteral("--running")); }

private:
    void runChild(const QString &mode)
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const Paths paths{dir.path()};
        QVERIFY(placeFont(QStringLiteral("Substyle-Geometric-Regular.ttf"), paths.onServer(paths.shareFonts() + QStringLiteral("/Geometric.ttf"))));
        QVERIFY(placeFont(QStringLiteral("Substyle-Slab-Regular.ttf"), paths.onServer(paths.shareMore() + QStringLiteral("/Slab.ttf"))));
        QVERIFY(placeFont(QStringLiteral("Substyle-Humanist-Regular.ttf"), paths.local() + QStringLiteral("/Humanist.ttf")));
        QVERIFY(placeFont(QStringLiteral("Substyle-Rounded-Regular.ttf"), paths.localMore() + QStringLiteral("/Rounded.ttf")));
        QVERIFY(placeFont(QStringLiteral("Substyle-Condensed-Regular.ttf"), paths.moving() + QStringLiteral("/Condensed.ttf")));
        QVERIFY(placeFont(QStringLiteral("Substyle-Stencil-Regular.ttf"), paths.onServer(paths.staged())));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        Shims::holdBelow(env, QStringLiteral(FL_SLOW_OPEN), paths.share(), paths.hold(), paths.log(),
                         QStringLiteral("everything"));
        // The child's own data, settings and folder list.
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));

        QProcess child;
        child.setProcessEnvironment(env);
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({mode, dir.path()});
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start();
        const bool ended = child.waitForFinished(6 * kWait);
        letGo(paths);
        if (!ended)
            child.waitForFinished(kWait);
        const QByteArray output = child.readAll();
        QVERIFY2(ended, qPrintable(QStringLiteral("the child did not end:\n") + QString::fromLocal8Bit(output.right(4000))));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit,
                 qPrintable(QStringLiteral("the child crashed:\n") + QString::fromLocal8Bit(output.right(4000))));
        const int code = child.exitCode();
        if (code == kNoMount)
            QSKIP("the share needs a mount of its own, in a mount namespace the system refused");
        const auto says = [&](const char *what) {
            return qPrintable(QString::fromLatin1(what) + QStringLiteral("\n") + QString::fromLocal8Bit(output.right(4000)));
        };
        QVERIFY2(code != kSetUpFailed, says("the child could not set up its folders"));
        QVERIFY2(code != kNotHeld, says("the share's folder was read while it hung: is the shim preloaded?"));
        QVERIFY2(code != kWindowHeld, says("the window stopped while the share hung"));
        QVERIFY2(code != kLocalNotShown, says("a local folder was not shown while the share hung"));
        QVERIFY2(code != kShareNotRead, says("the share's folders were not read once it answered again"));
        QVERIFY2(code != kNotTaken, says("what waited on the share was not done once it answered again"));
        QVERIFY2(code != kNotFollowed, says("a local folder that moved was not followed while the share hung"));
        QCOMPARE(code, 0);
    }
};

int TestHungShare::startWithTheShareHung(const Paths &paths)
{
    // Stored as the person added them, the share there; a file of it
    // activated; a local folder moved deeper since.
    const QString activated = paths.shareFonts() + QStringLiteral("/Geometric.ttf");
    const FontSource moving = FontSource::make(paths.moving());
    if (!moving.bookmark || !QDir().mkpath(QFileInfo(paths.moved()).path()) || !QDir().rename(paths.moving(), paths.moved()))
        return setUpFailed("the moved folder");
    if (!SourceStore::save({FontSource::make(paths.shareFonts()), FontSource::make(paths.local()), moving})
        || !UserFontLinks::add(activated).isEmpty())
        return setUpFailed("the stored folders");

    if (!makeHold(paths))
        return setUpFailed("the hold");
    Watchdog watchdog(paths.hold());
    FontlarkApp fontlark(quickConfig());
    fontlark.showMainWindow();
    ContentView &window = *fontlark.mainWindow();
    Library &library = fontlark.library();
    int code = 0;
    const auto shareScanning = [&] {
        const FontSource *share = sourceAt(library, paths.shareFonts());
        return share && library.scanning().contains(Library::Scope::source(share->id));
    };
    if (!QTest::qWaitFor([&] { return shown(window, library, paths.local()); }, kWait))
        code = kLocalNotShown;
    else if (!shareScanning())
        code = kNotHeld;
    // Followed through its bookmark, which looks at the folders beside the
    // share's mount but never at the mount.
    else if (!QTest::qWaitFor([&] { return shown(window, library, paths.moved()); }, kWait))
        code = kNotFollowed;
    if (code == 0) {
        // A rescan of the share's folder, and a folder added beside it.
        library.refreshAfterRemoval({paths.shareFonts() + QStringLiteral("/Gone.ttf")});
        library.addSource(paths.localMore());
        if (!QTest::qWaitFor([&] { return shown(window, library, paths.localMore()); }, kWait))
            code = kLocalNotShown;
        else if (!shareScanning())
            code = kNotHeld;
    }
    if (watchdog.finish())
        code = kWindowHeld;
    letGo(paths);
    if (code != 0)
        return code;

    library.setSelection(SidebarSelection::all());
    if (!QTest::qWaitFor([&] { return library.scanning().isEmpty() && shown(window, library, paths.shareFonts()); }, kWait))
        return kShareNotRead;
    if (!QTest::qWaitFor([&] { return fontlark.manager().activatedURLs().contains(activated); }, kWait))
        return kNotTaken;
    return 0;
}

int TestHungShare::shareHangsWhileRunning(const Paths &paths)
{
    if (!SourceStore::save({FontSource::make(paths.shareFonts()), FontSource::make(paths.local())}))
        return setUpFailed("the stored folders");
    FontlarkApp fontlark(quickConfig());
    fontlark.showMainWindow();
    ContentView &window = *fontlark.mainWindow();
    Library &library = fontlark.library();
    if (!QTest::qWaitFor([&] {
            return library.scanning().isEmpty() && library.m_watcher && shown(window, library, paths.shareFonts())
                && shown(window, library, paths.local());
        }, kWait))
        return setUpFailed("the first reading");
    // Only local cards in view from here: the share's are not what is tried.
    library.setSelection(SidebarSelection::source(sourceAt(library, paths.local())->id));

    // Dropped on the sidebar while the share answers; the question stays open.
    auto *sidebar = window.findChild<SourceSidebar *>();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(paths.shareMore())});
    const QPoint at(60, 40);
    QWidget *viewport = sidebar->list()->viewport();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QDropEvent drop(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    if (!QTest::qWaitFor([&] { return sidebar->dropDialog(); }, kWait))
        return setUpFailed("the drop's question");

    if (!makeHold(paths))
        return setUpFailed("the hold");
    Watchdog watchdog(paths.hold());
    int code = 0;
    sidebar->dropDialog()->findChild<QPushButton *>(QStringLiteral("addButton"))->click();
    // A new subfolder of the share's watched folder, with a font in it.
    const QString added = paths.shareFonts() + QStringLiteral("/New");
    if (::mkdir(QFile::encodeName(added).constData(), 0755) != 0
        || ::rename(QFile::encodeName(paths.staged()).constData(), QFile::encodeName(added + QStringLiteral("/Extra.ttf")).constData()) != 0)
        code = setUpFailed("the new subfolder");
    // The watcher's look at the new subfolder, and the look at the dropped
    // folder, wait on the share meanwhile.
    else if (!QTest::qWaitFor([&] {
                 const QString held = heldLog(paths);
                 return held.contains(added) && held.contains(paths.shareMore());
             }, kWait))
        code = kNotHeld;
    if (code == kNotHeld)
        std::fprintf(stderr, "Held so far:\n%s\n", qPrintable(heldLog(paths)));
    if (code == 0) {
        // The share's folder reported moved (its bookmark is followed), then
        // rescanned; a local folder added.
        library.handleFolderChanges({{paths.shareFonts(), true}});
        library.refreshAfterRemoval({paths.shareFonts() + QStringLiteral("/Gone.ttf")});
        library.addSource(paths.localMore());
        if (!QTest::qWaitFor([&] { return shown(window, library, paths.localMore()); }, kWait))
            code = kLocalNotShown;
    }
    if (watchdog.finish())
        code = kWindowHeld;
    letGo(paths);
    if (code != 0)
        return code;

    if (!QTest::qWaitFor([&] { return shown(window, library, paths.shareMore()); }, kWait))
        return kNotTaken;
    const QString extra = added + QStringLiteral("/Extra.ttf");
    if (!QTest::qWaitFor([&] { return library.scanning().isEmpty() && faceRead(library, paths.shareFonts(), extra); }, kWait))
        return kShareNotRead;
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 3 && (std::strcmp(argv[1], "--start") == 0 || std::strcmp(argv[1], "--running") == 0)) {
        const Paths paths{QString::fromLocal8Bit(argv[2])};
        if (!MountNamespace::enter() || !mountShare(paths))
            return kNoMount;
        QApplication app(argc, argv);
        UserDefaults::installStandard(UserDefaults::inMemory());
        const int code = std::strcmp(argv[1], "--start") == 0 ? TestHungShare::startWithTheShareHung(paths)
                                                              : TestHungShare::shareHangsWhileRunning(paths);
        letGo(paths);
        return code;
    }
    QApplication app(argc, argv);
    TestHungShare test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestHungShare.moc"
