// Folders and activated files on a share that hangs, beside a local folder:
// the real scanner, reader and watcher over fixture fonts, in a child process
// of this binary with the slow-open shim preloaded
// (tests/support/shims/slow-open.c), which holds up every open below the
// share's folder (every call that looks a path up there, for the activated
// files) until the test removes its hold file. The share is a mount of its
// own, as a real one is (the child mounts the folder over itself in a mount
// namespace of its own).
#include "fontfiles/FontCache.h"
#include "fontfiles/FontScanner.h"
#include "library/Library.h"
#include "library/StandardScanBackend.h"
#include "platform/Tasks.h"
#include "platform/UserDefaults.h"
#include "platform/UserFontLinks.h"

#include "MountNamespace.h"
#include "Shims.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <cstring>
#include <sys/mount.h>

namespace {

constexpr int kWait = TestSupport::waitMs;

// The child's outcomes besides 0.
constexpr int kLocalNotRead = 3; // the local folder was not read while the share hung
constexpr int kNotHeld = 4;      // a scan of the share ended while it hung: the run shows nothing
constexpr int kNeverEnded = 5;   // the scans did not end once the share answered again
constexpr int kShareNotRead = 6; // the share's folders were not read once it answered
constexpr int kNoMount = 7;      // the share could not be made a mount of its own
constexpr int kTooManyBegun = 8; // more of the share's folders began than scans may run at once
constexpr int kSetUpFailed = 9;
constexpr int kNotRescanned = 10; // a change of the local folder was not followed by its rescan
constexpr int kPoolHeld = 11;     // work on the pool never ended while the share hung

QString slowFolder(const QString &dir, int i)
{
    return dir + QStringLiteral("/share/Slow %1").arg(i);
}

// Adds `slowCount` folders of the share, then a local folder, and waits for
// the local folder's families while the share hangs; no more of the share's
// folders may have begun meanwhile than scans may run at once.
int besideHungShares(const QString &dir, int slowCount, int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    UserDefaults::installStandard(UserDefaults::inMemory());
    FontCache cache(dir + QStringLiteral("/cache"), std::chrono::hours(1));
    Library::Options options;
    options.scanBackend = std::make_shared<StandardScanBackend>(cache);
    options.builtInRoots = [](BuiltInLibrary) { return QStringList(); };
    auto library = std::make_unique<Library>(options);
    // Scans outlive their library and commit to the cache: the share
    // answers again, and every scan ends before the cache goes.
    const auto finish = [&](int code) {
        QFile::remove(dir + QStringLiteral("/hold"));
        library.reset();
        Tasks::pool()->waitForDone();
        return code;
    };

    QList<Library::Scope> slow;
    for (int i = 0; i < slowCount; ++i) {
        library->addSource(slowFolder(dir, i));
        slow.append(Library::Scope::source(library->sources().last().id));
    }
    library->addSource(dir + QStringLiteral("/local"));
    const Library::Scope local = Library::Scope::source(library->sources().last().id);

    const bool read = QTest::qWaitFor([&] { return !library->familiesByScope().value(local).isEmpty(); }, kWait);
    for (const Library::Scope &scope : std::as_const(slow))
        if (!library->scanning().contains(scope))
            return finish(kNotHeld);
    if (!read)
        return finish(kLocalNotRead);
    // The share's folders whose scans began: those that opened something.
    QSet<QString> begun;
    QFile log(dir + QStringLiteral("/held.log"));
    if (log.open(QIODevice::ReadOnly))
        for (const QByteArray &line : log.readAll().split('\n'))
            if (const qsizetype at = line.indexOf("/Slow "); at >= 0)
                begun.insert(QString::fromUtf8(line.mid(at).split('/').value(1)));
    if (begun.size() > FontScanner::width())
        return finish(kTooManyBegun);

    QFile::remove(dir + QStringLiteral("/hold"));
    if (!QTest::qWaitFor([&] { return library->scanning().isEmpty() && !library->isBuilding(); }, kWait))
        return finish(kNeverEnded);
    for (const Library::Scope &scope : std::as_const(slow))
        if (library->familiesByScope().value(scope).isEmpty())
            return finish(kShareNotRead);
    return finish(0);
}

// This binary in `mode` over the folder (with `count`) under the slow-open
// shim, which holds `what` below the share while the hold file exists; the
// share is let go once the child has ended, or when it has not after a long
// while.
struct ChildRun
{
    bool ended = false;
    bool crashed = false;
    int code = -1;
    QByteArray output;
};

ChildRun runChild(const QTemporaryDir &dir, const QString &what, const QString &mode, int count)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    Shims::holdBelow(env, QStringLiteral(FL_SLOW_OPEN), dir.filePath(QStringLiteral("share")),
                     dir.filePath(QStringLiteral("hold")), dir.filePath(QStringLiteral("held.log")), what);
    // The folder list and the activations of the child's own.
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));

    QProcess child;
    child.setProcessEnvironment(env);
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({mode, dir.path(), QString::number(count)});
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start();
    ChildRun run;
    run.ended = child.waitForFinished(4 * kWait);
    QFile::remove(dir.filePath(QStringLiteral("hold")));
    if (!run.ended)
        child.waitForFinished(kWait);
    run.output = child.readAll();
    run.crashed = child.exitStatus() != QProcess::NormalExit;
    run.code = child.exitCode();
    return run;
}

} // namespace

class TestSlowShares : public QObject
{
    Q_OBJECT

public:
    // A file of the share activated, the share held, then `changes` changes
    // of a watched local folder one after another, each followed by the
    // folder's rescan; the child ends while the share still hangs.
    static int changesWhileAnActivatedFileHangs(const QString &dir, int changes, int argc, char **argv);

private slots:
    // A scan that waits on its disk gives its turn away: a local folder
    // added after many more folders of a hung share than scans may run at
    // once is read while they still hang, whether the share hangs as a whole
    // (the scans wait in their first open) or only its files do (the
    // scanner's readers wait). The share's other folders wait behind those
    // that hang, no more of them begun than scans may run at once, and let
    // the local folder by. In turn behind them, it waited for ever.
    void localFolderIsReadBesideHungShares_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("whole share hangs") << QStringLiteral("all");
        QTest::newRow("its files hang") << QStringLiteral("files");
    }

    void localFolderIsReadBesideHungShares()
    {
        QFETCH(QString, what);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString font = TestSupport::fixture(QStringLiteral("Sans-Regular-OFL.ttf"));
        // As many as three turns of the share's folders before the local one.
        const int slowCount = 3 * FontScanner::width();
        for (int i = 0; i < slowCount; ++i) {
            QVERIFY(QDir().mkpath(slowFolder(dir.path(), i)));
            for (int f = 0; f < 2; ++f)
                QVERIFY(QFile::copy(font, slowFolder(dir.path(), i) + QStringLiteral("/F%1.ttf").arg(f)));
        }
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("local"))));
        for (int f = 0; f < 7; ++f)
            QVERIFY(QFile::copy(font, dir.filePath(QStringLiteral("local/L%1.ttf").arg(f))));
        QFile hold(dir.filePath(QStringLiteral("hold")));
        QVERIFY(hold.open(QIODevice::WriteOnly));
        hold.close();

        const ChildRun run = runChild(dir, what, QStringLiteral("--beside-hung-shares"), slowCount);
        QVERIFY2(run.ended, "the child did not end");
        QVERIFY2(!run.crashed, qPrintable(QStringLiteral("the child crashed:\n") + QString::fromLocal8Bit(run.output.right(4000))));
        const int code = run.code;
        if (code == kNoMount)
            QSKIP("the share needs a mount of its own, in a mount namespace the system refused");
        QVERIFY2(code != kNotHeld, "a scan of the share ended while it hung: is the shim preloaded?");
        QVERIFY2(code != kLocalNotRead, "the local folder was not read while the share hung");
        QVERIFY2(code != kNeverEnded, "the scans did not end once the share answered again");
        QVERIFY2(code != kShareNotRead, "the share's folders were not read once it answered again");
        QVERIFY2(code != kTooManyBegun, "more of the share's folders began than scans may run at once");
        QCOMPARE(code, 0);
    }

    // Every batch of changes in the watched folders has programs see again
    // the activated files whose drives came back, which looks at each of
    // those files. With one on a share that hangs, that look never holds a
    // pool thread (each batch held one more for good), nor the end of the
    // process (a quit closed the window, and the process waited for the
    // share); one look at a time waits on the share, those asked for
    // meanwhile gathered into one that comes after it.
    void activatedFileOnAHungShareHoldsNothing()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString font = TestSupport::fixture(QStringLiteral("Sans-Regular-OFL.ttf"));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("share/Fonts"))));
        QVERIFY(QFile::copy(font, dir.filePath(QStringLiteral("share/Fonts/Activated.ttf"))));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("local"))));
        QVERIFY(QFile::copy(font, dir.filePath(QStringLiteral("local/Local.ttf"))));

        const ChildRun run = runChild(dir, QStringLiteral("everything"), QStringLiteral("--changes-while-a-file-hangs"), 10);
        const auto says = [&](const char *what) {
            return qPrintable(QString::fromLatin1(what) + u'\n' + QString::fromLocal8Bit(run.output.right(4000)));
        };
        QVERIFY2(run.ended, says("the child did not end while the share hung"));
        QVERIFY2(!run.crashed, says("the child crashed"));
        const int code = run.code;
        if (code == kNoMount)
            QSKIP("the share needs a mount of its own, in a mount namespace the system refused");
        QVERIFY2(code != kSetUpFailed, says("the child could not set up its files"));
        QVERIFY2(code != kNotRescanned, says("a change of the local folder was not followed by its rescan"));
        QVERIFY2(code != kPoolHeld, says("work on the pool never ended while the share hung"));
        QCOMPARE(code, 0);
        // One look waited on the share, the others were gathered behind it.
        QFile log(dir.filePath(QStringLiteral("held.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray activated = QFile::encodeName(dir.filePath(QStringLiteral("share/Fonts/Activated.ttf")));
        QCOMPARE(log.readAll().count(activated + '\n'), 1);
    }
};

int TestSlowShares::changesWhileAnActivatedFileHangs(const QString &dir, int changes, int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    UserDefaults::installStandard(UserDefaults::inMemory());
    const QString activated = dir + QStringLiteral("/share/Fonts/Activated.ttf");
    if (!UserFontLinks::add(activated).isEmpty())
        return kSetUpFailed;
    // The log lists from here on only the calls the share holds.
    QFile::remove(dir + QStringLiteral("/held.log"));
    QFile hold(dir + QStringLiteral("/hold"));
    if (!hold.open(QIODevice::WriteOnly))
        return kSetUpFailed;
    hold.close();

    FontCache cache(dir + QStringLiteral("/cache"), std::chrono::hours(1));
    Library::Options options;
    options.scanBackend = std::make_shared<StandardScanBackend>(cache);
    options.builtInRoots = [](BuiltInLibrary) { return QStringList(); };
    options.watcherLatencySeconds = 0.05;
    options.quietPeriodMs = 50;
    Library library(options);
    const QString local = dir + QStringLiteral("/local");
    library.addSource(local);
    const Library::Scope scope = Library::Scope::source(library.sources().last().id);
    int rescans = 0;
    QObject::connect(&library, &Library::locationScanningChanged, [&](const Library::Scope &changed) {
        if (changed == scope && library.scanning().contains(scope))
            ++rescans;
    });
    // Its first scan, and the watcher, which is made in the background.
    if (!QTest::qWaitFor([&] { return library.scanning().isEmpty() && library.m_watcher; }, kWait))
        return kSetUpFailed;

    const QString font = TestSupport::fixture(QStringLiteral("Sans-Regular-OFL.ttf"));
    for (int change = 1; change <= changes; ++change) {
        if (!QFile::copy(font, local + QStringLiteral("/Change %1.ttf").arg(change)))
            return kSetUpFailed;
        if (!QTest::qWaitFor([&] { return rescans >= change && library.scanning().isEmpty(); }, kWait))
            return kNotRescanned;
    }
    if (!Tasks::pool()->waitForDone(kWait))
        return kPoolHeld;
    // Ends with the share still held: the application's end waits for the
    // pool.
    return 0;
}

int main(int argc, char **argv)
{
    const bool beside = argc == 4 && std::strcmp(argv[1], "--beside-hung-shares") == 0;
    const bool changes = argc == 4 && std::strcmp(argv[1], "--changes-while-a-file-hangs") == 0;
    if (beside || changes) {
        const QByteArray share = QByteArray(argv[2]) + "/share";
        if (!MountNamespace::enter() || ::mount(share.constData(), share.constData(), nullptr, MS_BIND, nullptr) != 0)
            return kNoMount;
        const QString dir = QString::fromLocal8Bit(argv[2]);
        const int count = std::atoi(argv[3]);
        return beside ? besideHungShares(dir, count, argc, argv)
                      : TestSlowShares::changesWhileAnActivatedFileHangs(dir, count, argc, argv);
    }
    QCoreApplication app(argc, argv);
    TestSlowShares test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestSlowShares.moc"
