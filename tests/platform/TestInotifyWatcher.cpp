// What the folder watcher's tests cannot reach through its public face: the
// fall-back to the roots when the watch limit is reached.
#include "platform/InotifyWatcher.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using Event = InotifyWatcher::Event;

namespace {

// True only if the file opens, being created or truncated, and its single byte is written.
bool writeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}


} // namespace

class TestInotifyWatcher : public QObject
{
    Q_OBJECT

private slots:
    // One row with FL_SCAN_LOG set and one with it unset: the limit message must appear only in
    // the first.
    void watchLimitFallsBackToTheRoots_data()
    {
        QTest::addColumn<bool>("trace");
        QTest::newRow("traced") << true;
        QTest::newRow("quiet") << false;
    }

    void watchLimitFallsBackToTheRoots()
    {
        QFETCH(bool, trace);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString one = dir.filePath(QStringLiteral("One"));
        const QString two = dir.filePath(QStringLiteral("Two"));
        // One gets six folders below it and Two gets one, more than the limit set below leaves
        // room for.
        for (const char *sub : {"a", "b", "c", "d/e", "d/f"})
            QVERIFY(QDir().mkpath(one + QLatin1Char('/') + QLatin1String(sub)));
        QVERIFY(QDir().mkpath(two + QStringLiteral("/g")));

        // Only whether the variable is set counts here, so an empty value is enough.
        if (trace)
            qputenv("FL_SCAN_LOG", "");
        else
            qunsetenv("FL_SCAN_LOG");
        QList<Event> events;
        InotifyWatcher::Options options;
        options.latencyMs = 50;
        // Room for the ancestors and the roots, not for every folder below them.
        options.watchLimit = int(QDir(dir.path()).absolutePath().count(QLatin1Char('/'))) + 1 + 2 + 2;
        std::unique_ptr<InotifyWatcher> watcher;
        // The constructor's standard error is captured, because the limit is reached and reported
        // while it sets up its watches.
        const QByteArray log = TestSupport::captureStandardError([&] {
            watcher = std::make_unique<InotifyWatcher>(QStringList{one, two}, options,
                                                       [&](const QList<Event> &delivered) { events += delivered; });
        });
        // Unset again so that the next row and later tests start without tracing.
        qunsetenv("FL_SCAN_LOG");
        QVERIFY(watcher->isValid());
        QVERIFY(watcher->isDegraded());
        if (trace)
            QVERIFY2(log.startsWith("WATCH limit reached") && log.contains("watching only the 2 roots"), log.constData());
        else
            QVERIFY2(log.isEmpty(), log.constData());

        // The roots are still watched; their subfolders no longer are.
        QVERIFY(writeFile(one + QStringLiteral("/d/e/x.ttf")));
        // Files written in a deep subfolder and in each root; only the roots can still report
        // them.
        QVERIFY(writeFile(two + QStringLiteral("/y.ttf")));
        QVERIFY(writeFile(one + QStringLiteral("/z.ttf")));
        QTRY_VERIFY_WITH_TIMEOUT(events.contains(Event{one, false}) && events.contains(Event{two, false}),
                                 TestSupport::waitMs);
        // Gives a late event for d/e time to arrive before its absence is checked.
        QTest::qWait(200);
        QVERIFY(!events.contains(Event{one + QStringLiteral("/d/e"), false}));

        // A new subfolder is not watched either, and a moved root is still reported.
        events.clear();
        QVERIFY(QDir().mkpath(one + QStringLiteral("/new")));
        QTRY_VERIFY_WITH_TIMEOUT(events.contains(Event{one, false}), TestSupport::waitMs);
        QVERIFY(!events.contains(Event{one + QStringLiteral("/new"), false}));
        // Renaming a watched root must produce an event for it whose flag is true, unlike the
        // plain changes above.
        QVERIFY(QFile::rename(two, two + QStringLiteral(" Moved")));
        QTRY_VERIFY_WITH_TIMEOUT(events.contains(Event{two, true}), TestSupport::waitMs);
    }

    void removedTreeLeavesNoWatches()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.filePath(QStringLiteral("Root"));
        for (int i = 0; i < 30; ++i) {
            for (int j = 0; j < 10; ++j)
                QVERIFY(QDir().mkpath(root + QStringLiteral("/tree/%1/%2").arg(i).arg(j)));
        }
        QVERIFY(QDir().mkpath(root + QStringLiteral("/.hidden/inner")));
        QList<Event> events;
        // The watcher is given a latency of 50 ms and a watch limit of 0, and here it watches the
        // whole tree.
        InotifyWatcher watcher({root}, {50, 0}, [&](const QList<Event> &delivered) { events += delivered; });
        // One watch per ancestor, then the root, tree, 30 folders and 300 leaves: ancestors + 332,
        // with .hidden and .hidden/inner adding none.
        const int ancestors = int(QDir(dir.path()).absolutePath().count(QLatin1Char('/'))) + 1;
        // Hidden folders are not watched.
        QCOMPARE(watcher.watchCount(), ancestors + 1 + 1 + 30 + 300);

        QVERIFY(QDir(root + QStringLiteral("/tree")).removeRecursively());
        // After the removal only the ancestors and the root hold watches, so all 331 watches under
        // tree are dropped.
        QTRY_COMPARE_WITH_TIMEOUT(watcher.watchCount(), ancestors + 1, TestSupport::waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(events.contains(Event{root, false}), TestSupport::waitMs);
        // The root is reported as changed, never with the flag that the moved root carries.
        QVERIFY(!events.contains(Event{root, true}));
    }

    void watchesFollowPathsNotFolders()
    {
        // After a move, only the folders at the watched paths hold watches.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.filePath(QStringLiteral("Root"));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/a/b")));
        InotifyWatcher watcher({root}, {50, 0}, [](const QList<Event> &) {});
        const int before = watcher.watchCount();
        QVERIFY(QFile::rename(root + QStringLiteral("/a"), dir.filePath(QStringLiteral("Outside"))));
        // Moving a out drops the watches on a and a/b; moving it back restores both.
        QTRY_COMPARE_WITH_TIMEOUT(watcher.watchCount(), before - 2, TestSupport::waitMs);
        QVERIFY(QFile::rename(dir.filePath(QStringLiteral("Outside")), root + QStringLiteral("/a")));
        QTRY_COMPARE_WITH_TIMEOUT(watcher.watchCount(), before, TestSupport::waitMs);
    }
};

// Runs the test object under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestInotifyWatcher)
#include "TestInotifyWatcher.moc"
