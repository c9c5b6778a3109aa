// The folder watcher against real folders and real inotify events, with a
// short latency.
#include "fontfiles/FolderWatcher.h"

#include "TestSupport.h"
#include "Unprivileged.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <thread>

using Change = FolderWatcher::Change;

namespace {

constexpr double kLatency = 0.1;
// Timeout in milliseconds for every QTRY_ wait below that expects a delivery to come.
constexpr int kWait = TestSupport::waitMs;
// Long enough for a delivery that should not come to have come.
constexpr int kQuiet = 600;

// Collects the deliveries of one watcher.
struct Recorder
{
    // One entry per callback call, in arrival order; tests clear it between phases so later checks
    // see only the changes made after the clear.
    QList<QList<Change>> deliveries;
    // Sticky: set once any delivery runs off the application's main thread and never reset, so a
    // single stray delivery fails the check.
    bool offMainThread = false;

    // The lambda captures this, so the Recorder must outlive the watcher; each test declares its
    // Recorder before the watcher, and locals are destroyed in reverse order, so the watcher goes
    // first.
    FolderWatcher::Callback callback()
    {
        return [this](const QList<Change> &changes) {
            // Compares with the thread that owns the QCoreApplication, which is the main thread
            // where the test runs.
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                offMainThread = true;
            deliveries.append(changes);
        };
    }
    // Flattens all deliveries in order, e.g. deliveries [[A], [B, C]] give [A, B, C].
    QList<Change> all() const
    {
        QList<Change> result;
        for (const auto &delivery : deliveries)
            result += delivery;
        return result;
    }
    // Matches path and flag together: has(x) looks for a plain change of x and does not match a
    // root change of x, which needs has(x, true).
    bool has(const QString &path, bool rootChanged = false) const { return all().contains(Change{path, rootChanged}); }
    // True if any change in any delivery so far carries the root flag.
    bool anyRootChanged() const
    {
        for (const Change &change : all()) {
            if (change.rootChanged)
                return true;
        }
        return false;
    }
};

// WriteOnly creates a missing file and truncates an existing one, so the same helper serves create
// and overwrite; the default content is four bytes.
bool writeFile(const QString &path, const QByteArray &bytes = QByteArrayLiteral("font"))
{
    QFile file(path);
    // Writes only if the open succeeded, and fails on a short write.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestFolderWatcher : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so init can replace it before each test; the previous temporary folder goes
    // away with the old object.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root; // <tmp>/Fonts with a subfolder "sub" and a file "old.ttf"

    // Joins a relative path onto the watched root, e.g. "sub/inner.ttf" gives
    // <tmp>/Fonts/sub/inner.ttf.
    QString path(const QString &relative) const { return QDir(m_root).filePath(relative); }

private slots:
    // Runs before each test function and each data row, so every test starts from a fresh tree
    // with one file at the root and one in "sub".
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_root = m_dir->filePath(QStringLiteral("Fonts"));
        QVERIFY(QDir().mkpath(m_root + QStringLiteral("/sub")));
        QVERIFY(writeFile(path(QStringLiteral("old.ttf"))));
        QVERIFY(writeFile(path(QStringLiteral("sub/inner.ttf"))));
    }

    // With no folders to watch, create returns an empty pointer instead of a watcher.
    void emptyPathListGivesNoWatcher()
    {
        QVERIFY(!FolderWatcher::create({}, kLatency, [](const QList<Change> &) {}));
    }

    // An empty folder column means the change is expected to be reported for the root itself.
    void fileChangeReportsItsFolder_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("folder");
        QTest::newRow("create") << "create new.ttf" << "";
        QTest::newRow("delete") << "delete old.ttf" << "";
        QTest::newRow("rename") << "rename old.ttf" << "";
        QTest::newRow("overwrite") << "overwrite old.ttf" << "";
        QTest::newRow("touch") << "touch old.ttf" << "";
        QTest::newRow("create in subfolder") << "create sub/new.otf" << "sub";
        QTest::newRow("delete in subfolder") << "delete sub/inner.ttf" << "sub";
        // Removing "sub" changes its parent, so the root is the folder reported.
        QTest::newRow("delete subfolder") << "rmtree sub" << "";
    }

    void fileChangeReportsItsFolder()
    {
        QFETCH(QString, operation);
        QFETCH(QString, folder);
        Recorder recorder;
        auto watcher = FolderWatcher::create({m_root}, kLatency, recorder.callback());
        QVERIFY(watcher);

        // Splits e.g. "create sub/new.otf" into the verb "create" and the target
        // <root>/sub/new.otf.
        const QString verb = operation.section(QLatin1Char(' '), 0, 0);
        const QString target = path(operation.section(QLatin1Char(' '), 1));
        // Overwrite goes through writeFile too, which truncates old.ttf before writing the new
        // bytes.
        if (verb == QLatin1String("create") || verb == QLatin1String("overwrite"))
            QVERIFY(writeFile(target, QByteArrayLiteral("new content")));
        else if (verb == QLatin1String("delete"))
            QVERIFY(QFile::remove(target));
        else if (verb == QLatin1String("rename"))
            QVERIFY(QFile::rename(target, target + QStringLiteral(".bak")));
        else if (verb == QLatin1String("touch"))
            QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(target).constData(), nullptr, 0) == 0);
        else if (verb == QLatin1String("rmtree"))
            QVERIFY(QDir(target).removeRecursively());

        // Expected folder is the root for rows with an empty folder, otherwise the named
        // subfolder.
        const QString expected = folder.isEmpty() ? m_root : path(folder);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has(expected), kWait);
        // Changes inside a watched tree never carry the root flag, nor do they come from another
        // thread.
        QVERIFY(!recorder.anyRootChanged());
        QVERIFY(!recorder.offMainThread);
    }

    // Checks that the first delivery waits a full latency after the first event and then carries
    // the whole burst as one list.
    void deliveryWaitsForTheLatencyAndGathersABurst()
    {
        Recorder recorder;
        // A whole second: a busy machine may pause this thread for a good
        // part of one between the burst's writes.
        auto watcher = FolderWatcher::create({m_root}, 1.0, recorder.callback());
        QVERIFY(watcher);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(writeFile(path(QStringLiteral("a.ttf"))));
        // The pause lets the watcher read the first event before the other writes land, so they
        // join a gathering that has already begun rather than arriving as one batch.
        QTest::qWait(50); // the first event is read; the burst goes on
        QVERIFY(writeFile(path(QStringLiteral("sub/b.ttf"))));
        QVERIFY(writeFile(path(QStringLiteral("c.ttf"))));
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.deliveries.isEmpty(), kWait);
        // The clock starts before the first write, so with a one-second latency no delivery may
        // come before about 1000 ms; 950 leaves 50 ms of slack.
        QVERIFY2(clock.elapsed() >= 950, qPrintable(QString::number(clock.elapsed())));
        // Waiting quiet afterwards shows the burst did not also yield a second delivery.
        QTest::qWait(kQuiet);
        QCOMPARE(recorder.deliveries.size(), 1);
        // One change per folder, in the order the folders first changed.
        const QList<Change> expected{{m_root, false}, {path(QStringLiteral("sub")), false}};
        // The root comes first because a.ttf was written before sub/b.ttf; c.ttf at the root adds
        // no second root entry.
        QCOMPARE(recorder.deliveries.first(), expected);
    }

    // Paths must be compared by whole folder names: a plain string prefix test would count "<root>
    // Old" as inside the root.
    void siblingWithALongerNameIsNotReported()
    {
        // "Fonts Old" begins with "Fonts" but is not inside it.
        const QString sibling = m_root + QStringLiteral(" Old");
        QVERIFY(QDir().mkpath(sibling));
        Recorder recorder;
        auto watcher = FolderWatcher::create({m_root}, kLatency, recorder.callback());
        QVERIFY(watcher);
        QVERIFY(writeFile(sibling + QStringLiteral("/x.ttf")));
        // Renaming the sibling is checked as well as writing into it.
        QVERIFY(QFile::rename(sibling, sibling + QStringLiteral("2")));
        QTest::qWait(kQuiet);
        // value(0) yields an empty Change when nothing arrived, so the message shows the first
        // path reported only on failure.
        QVERIFY2(recorder.deliveries.isEmpty(), qPrintable(recorder.all().value(0).path));
    }

    // Folders created after the watcher starts must get watches of their own, however deep they
    // are made.
    void newSubfoldersAreWatched()
    {
        Recorder recorder;
        auto watcher = FolderWatcher::create({m_root}, kLatency, recorder.callback());
        QVERIFY(watcher);

        // A file written at once into a new folder may land before the folder's
        // watch exists: the new folder itself is reported.
        QVERIFY(QDir().mkpath(path(QStringLiteral("new"))));
        QVERIFY(writeFile(path(QStringLiteral("new/a.ttf"))));
        // mkpath makes three new nested folders at once, each needing its own watch.
        QVERIFY(QDir().mkpath(path(QStringLiteral("deep/x/y"))));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has(path(QStringLiteral("new"))), kWait);
        // Creating "new" in the root is itself a change of the root.
        QVERIFY(recorder.has(m_root));

        // From here only changes inside the new folders are looked for.
        recorder.deliveries.clear();
        QVERIFY(writeFile(path(QStringLiteral("new/b.ttf"))));
        QVERIFY(writeFile(path(QStringLiteral("deep/x/y/c.ttf"))));
        // Both new folders, including the innermost of the chain, now report their own changes.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has(path(QStringLiteral("deep/x/y"))), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has(path(QStringLiteral("new"))), kWait);
    }

    // A folder moved in is reported under its new path, and so is a renamed subfolder; neither is
    // a root change.
    void movedFoldersAreWatchedAtTheirNewPath()
    {
        // A tree moved in from outside, and a subfolder renamed inside the root.
        const QString outside = m_dir->filePath(QStringLiteral("Elsewhere"));
        QVERIFY(QDir().mkpath(outside + QStringLiteral("/inner")));
        Recorder recorder;
        auto watcher = FolderWatcher::create({m_root}, kLatency, recorder.callback());
        QVERIFY(watcher);

        // The moved folder is the change reported, not only the root it landed in.
        QVERIFY(QFile::rename(outside, path(QStringLiteral("moved"))));
        QVERIFY(QFile::rename(path(QStringLiteral("sub")), path(QStringLiteral("renamed"))));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has(path(QStringLiteral("moved"))), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has(path(QStringLiteral("renamed"))), kWait);
        QVERIFY(!recorder.anyRootChanged());

        recorder.deliveries.clear();
        QVERIFY(writeFile(path(QStringLiteral("moved/inner/a.ttf"))));
        QVERIFY(writeFile(path(QStringLiteral("renamed/b.ttf"))));
        // The subfolder inside the moved tree was never created under the root, yet it is watched
        // at its new path.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has(path(QStringLiteral("moved/inner"))), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has(path(QStringLiteral("renamed"))), kWait);
        // Nothing is reported under the old name.
        QVERIFY(!recorder.has(path(QStringLiteral("sub"))));
    }

    // The watches must follow the folder now at the path, including its subfolders, rather than
    // the removed empty one.
    void folderMovedOverAnEmptyOneIsWatched()
    {
        // rename() may replace an empty folder: the folder now at that path,
        // and the folders below it, are the ones to watch.
        QVERIFY(QDir().mkpath(path(QStringLiteral("empty"))));
        QVERIFY(QDir().mkpath(path(QStringLiteral("full/inner"))));
        Recorder recorder;
        auto watcher = FolderWatcher::create({m_root}, kLatency, recorder.callback());
        QVERIFY(watcher);

        // POSIX rename replaces an empty destination folder; 0 means it did.
        QCOMPARE(std::rename(QFile::encodeName(path(QStringLiteral("full"))).constData(),
                             QFile::encodeName(path(QStringLiteral("empty"))).constData()),
                 0);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has(path(QStringLiteral("empty"))), kWait);
        // Clearing only after the quiet wait keeps late events of the replaced folder out of the
        // next phase.
        QTest::qWait(kQuiet); // the replaced folder's last events are read too

        recorder.deliveries.clear();
        QVERIFY(writeFile(path(QStringLiteral("empty/a.ttf"))));
        QVERIFY(writeFile(path(QStringLiteral("empty/inner/b.ttf"))));
        // Both the replacing folder and its subfolder now report under the path "empty".
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has(path(QStringLiteral("empty"))), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has(path(QStringLiteral("empty/inner"))), kWait);
    }

    void rootChangeIsReported_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("root renamed") << "rename root";
        QTest::newRow("root deleted") << "delete root";
        QTest::newRow("parent renamed") << "rename parent";
        QTest::newRow("parent deleted") << "delete parent";
    }

    // Any move or removal of the root or a folder above it is reported as a root change for the
    // root's path.
    void rootChangeIsReported()
    {
        QFETCH(QString, operation);
        // The root sits two levels down, so its parent can move too.
        const QString parent = m_dir->filePath(QStringLiteral("Parent"));
        const QString root = parent + QStringLiteral("/Fonts");
        QVERIFY(QDir().mkpath(root + QStringLiteral("/sub")));
        QVERIFY(writeFile(root + QStringLiteral("/sub/a.ttf")));
        Recorder recorder;
        auto watcher = FolderWatcher::create({root}, kLatency, recorder.callback());
        QVERIFY(watcher);

        if (operation == QLatin1String("rename root"))
            QVERIFY(QFile::rename(root, root + QStringLiteral(" Renamed")));
        else if (operation == QLatin1String("delete root"))
            QVERIFY(QDir(root).removeRecursively());
        else if (operation == QLatin1String("rename parent"))
            QVERIFY(QFile::rename(parent, parent + QStringLiteral(" Renamed")));
        else
            QVERIFY(QDir(parent).removeRecursively());
        // Looks for the old root path with the root flag set, whichever of the four operations
        // ran.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has(root, true), kWait);

        // The moved tree is no longer watched under the old path.
        recorder.deliveries.clear();
        // Only renames leave a tree to write into; after a delete there is nothing to check.
        if (operation.startsWith(QLatin1String("rename"))) {
            // e.g. for "rename parent" the root now lives at <tmp>/Parent Renamed/Fonts.
            const QString moved = operation == QLatin1String("rename root")
                ? root + QStringLiteral(" Renamed")
                : parent + QStringLiteral(" Renamed/Fonts");
            QVERIFY(writeFile(moved + QStringLiteral("/sub/b.ttf")));
            QTest::qWait(kQuiet);
            // Nothing is delivered, though the tree still exists at its new place.
            QVERIFY(recorder.deliveries.isEmpty());
        }
    }

    // After the root is removed and made again, the watcher watches the new folder as the root.
    void recreatedRootIsWatchedAgain()
    {
        Recorder recorder;
        auto watcher = FolderWatcher::create({m_root}, kLatency, recorder.callback());
        QVERIFY(watcher);
        QVERIFY(QDir(m_root).removeRecursively());
        // Removal of the root is a root change.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has(m_root, true), kWait);

        recorder.deliveries.clear();
        QVERIFY(QDir().mkpath(m_root));
        // Its reappearance is reported as a root change too.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has(m_root, true), kWait);

        recorder.deliveries.clear();
        // A folder made in the recreated root is a plain change of the root, so the root is
        // watched again.
        QVERIFY(QDir().mkpath(path(QStringLiteral("later"))));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has(m_root), kWait);
        recorder.deliveries.clear();
        QVERIFY(writeFile(path(QStringLiteral("later/a.ttf"))));
        // The new subfolder also gets its own watch.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has(path(QStringLiteral("later"))), kWait);
    }

    void missingRootIsReportedWhenItAppears()
    {
        // Two levels are missing, "Not" and "Yet", so create must accept a root that does not
        // exist yet.
        const QString missing = m_dir->filePath(QStringLiteral("Not/Yet"));
        Recorder recorder;
        auto watcher = FolderWatcher::create({missing}, kLatency, recorder.callback());
        QVERIFY(watcher);
        QVERIFY(QDir().mkpath(missing));
        // The root appearing is reported as a root change, and after it the root's contents are
        // watched.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has(missing, true), kWait);
        recorder.deliveries.clear();
        QVERIFY(writeFile(missing + QStringLiteral("/a.ttf")));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has(missing), kWait);
    }

    // When events are lost to a full queue, every root is reported changed, even one where nothing
    // happened.
    void queueOverflowReportsEveryRoot()
    {
        const QString other = m_dir->filePath(QStringLiteral("Other"));
        QVERIFY(QDir().mkpath(other));
        Recorder recorder;
        auto watcher = FolderWatcher::create({m_root, other}, kLatency, recorder.callback());
        QVERIFY(watcher);

        // Without returning to the event loop, more events than the kernel
        // queues (16384 by default) pile up.
        int queueLimit = 16384;
        QFile limit(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
        if (limit.open(QIODevice::ReadOnly))
            queueLimit = limit.readAll().trimmed().toInt();
        // toInt gives 0 on unreadable text; a very large limit would make the loop too slow.
        if (queueLimit <= 0 || queueLimit > 200000)
            QSKIP("the inotify queue is too long to overflow here");
        const QByteArray sub = QFile::encodeName(path(QStringLiteral("sub/f")));
        // Each pass makes at least two events, so queueLimit / 2 + 100 passes exceed the queue,
        // e.g. a limit of 16384 gives 8292 passes and at least 16584 events.
        for (int i = 0; i < queueLimit / 2 + 100; ++i) {
            const int fd = ::open(sub.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            QVERIFY(fd >= 0);
            ::close(fd); // create (or modify) and close-write: two events
            // Odd passes remove the file, adding a delete event and making the next open a create
            // again.
            if (i % 2)
                ::unlink(sub.constData());
        }
        // "Other" saw no change at all, so its report can only come from the overflow.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has(other), kWait);
        QVERIFY(recorder.has(m_root));
        QVERIFY(!recorder.anyRootChanged());

        // Watching goes on after the overflow.
        recorder.deliveries.clear();
        // The watcher still delivers normal changes once the overflow has been reported.
        QVERIFY(writeFile(other + QStringLiteral("/later.ttf")));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has(other), kWait);
    }

    void nothingArrivesAfterStop_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("stop") << "stop";
        QTest::newRow("stop twice") << "stop twice";
        QTest::newRow("destroy") << "destroy";
    }

    // A change gathered before stop or destruction must never be delivered, nor any change made
    // afterwards.
    void nothingArrivesAfterStop()
    {
        QFETCH(QString, how);
        Recorder recorder;
        // A whole second, so that a busy machine's pause after the write
        // does not let the delivery come before the stop.
        constexpr int latencyMs = 1000;
        // One second expressed as latencyMs / 1000.0, so the wait below can use the same number in
        // milliseconds.
        auto watcher = FolderWatcher::create({m_root}, latencyMs / 1000.0, recorder.callback());
        QVERIFY(watcher);
        QVERIFY(writeFile(path(QStringLiteral("a.ttf"))));
        QTest::qWait(50); // gathered, not yet delivered
        if (how == QLatin1String("destroy")) {
            // Destroying the watcher must cancel the pending delivery just as stop does.
            watcher.reset();
        } else {
            watcher->stop();
            if (how == QLatin1String("stop twice"))
                watcher->stop();
        }
        QVERIFY(writeFile(path(QStringLiteral("b.ttf"))));
        // Waits one latency plus the quiet margin, 1600 ms, well past when a delivery would have
        // come.
        QTest::qWait(latencyMs + kQuiet);
        QVERIFY(recorder.deliveries.isEmpty());
    }

    void callbackMayStopAndDropItsWatcher()
    {
        // Declared before the callback so the lambda can reach it by reference and destroy the
        // watcher from inside its own delivery.
        std::unique_ptr<FolderWatcher> watcher;
        int deliveries = 0;
        watcher = FolderWatcher::create({m_root}, kLatency, [&](const QList<Change> &) {
            ++deliveries;
            // Stops and then drops the watcher while it is still delivering; the test then checks
            // that no later delivery follows.
            watcher->stop();
            watcher.reset();
        });
        QVERIFY(watcher);
        QVERIFY(writeFile(path(QStringLiteral("a.ttf"))));
        QTRY_COMPARE_WITH_TIMEOUT(deliveries, 1, kWait);
        // The callback's reset really emptied the pointer.
        QVERIFY(!watcher);
        QVERIFY(writeFile(path(QStringLiteral("b.ttf"))));
        QTest::qWait(kQuiet);
        QCOMPARE(deliveries, 1);
    }

    // A watcher made on a thread with no Qt event loop still calls back on the main thread.
    void createdOnAnotherThreadDeliversOnTheMainThread()
    {
        Recorder recorder;
        std::unique_ptr<FolderWatcher> watcher;
        // The thread is joined before the watcher is used, so the watcher is only set up there.
        std::thread worker([&] { watcher = FolderWatcher::create({m_root}, kLatency, recorder.callback()); });
        worker.join();
        QVERIFY(watcher);
        QVERIFY(writeFile(path(QStringLiteral("a.ttf"))));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has(m_root), kWait);
        QVERIFY(!recorder.offMainThread);
    }

    void unreadableSubfolderIsPassedOver()
    {
        FL_RUN_UNPRIVILEGED();
        // As an ordinary user: a folder without read permission cannot be watched.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.filePath(QStringLiteral("Fonts"));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/locked/inner")));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/open")));
        // Mode 0 takes all permissions from "locked", so it and "inner" cannot be read.
        QVERIFY(::chmod(QFile::encodeName(root + QStringLiteral("/locked")).constData(), 0) == 0);

        Recorder recorder;
        auto watcher = FolderWatcher::create({root}, kLatency, recorder.callback());
        // The unreadable folder does not stop the watcher from being created.
        QVERIFY(watcher);
        QVERIFY(writeFile(root + QStringLiteral("/open/a.ttf")));
        QVERIFY(writeFile(root + QStringLiteral("/b.ttf")));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has(root + QStringLiteral("/open")), kWait);
        // Both the readable subfolder and the root report changes despite the locked folder.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has(root), kWait);
        ::chmod(QFile::encodeName(root + QStringLiteral("/locked")).constData(), 0700);
    }
};

// Runs the tests with a QCoreApplication and no GUI, whose main thread is the one the recorder
// compares with.
QTEST_GUILESS_MAIN(TestFolderWatcher)
#include "TestFolderWatcher.moc"
