// FolderPresence: answers come from a cache filled off the main thread, one
// folder at a time; a check that hangs counts as missing after the timeout
// and holds up only the folders behind it.
#include "sidebar/FolderPresence.h"

#include <QDir>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

// A checker that answers from a set, blocks on paths listed in `hanging`
// until released, and records the threads it ran on.
struct FakeChecker
{
    struct State
    {
        QMutex mutex;
        QSet<QString> present;
        QSet<QString> hanging;
        QSemaphore release;
        std::atomic<int> calls{0};
        std::atomic<int> running{0};
        std::atomic<int> mostAtOnce{0};
        std::atomic<bool> onMainThread{false};
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    FolderPresence::Checker checker() const
    {
        auto s = state;
        QThread *main = QThread::currentThread();
        return [s, main](const QString &path) {
            ++s->calls;
            const int now = ++s->running;
            int most = s->mostAtOnce;
            while (now > most && !s->mostAtOnce.compare_exchange_weak(most, now)) {
            }
            if (QThread::currentThread() == main)
                s->onMainThread = true;
            bool hangs, present;
            {
                QMutexLocker lock(&s->mutex);
                hangs = s->hanging.contains(path);
                present = s->present.contains(path);
            }
            if (hangs)
                s->release.acquire();
            --s->running;
            return present;
        };
    }
};

} // namespace

class TestFolderPresence : public QObject
{
    Q_OBJECT

private slots:
    void answersArriveOffTheMainThread()
    {
        FakeChecker fake;
        fake.state->present = {QStringLiteral("/a")};
        FolderPresence presence(fake.checker());
        presence.setFolders({QStringLiteral("/a"), QStringLiteral("/b")});
        // Before the first answer every folder counts as present, and asking
        // never calls the checker.
        QVERIFY(presence.isPresent(QStringLiteral("/b")));
        QTRY_VERIFY(!presence.isPresent(QStringLiteral("/b")));
        QVERIFY(presence.isPresent(QStringLiteral("/a")));
        QVERIFY(!fake.state->onMainThread);
        QTRY_VERIFY(!presence.isChecking());

        // A folder that comes back is present again after a refresh.
        {
            QMutexLocker lock(&fake.state->mutex);
            fake.state->present.insert(QStringLiteral("/b"));
        }
        QSignalSpy changed(&presence, &FolderPresence::presenceChanged);
        presence.refresh();
        QTRY_VERIFY(presence.isPresent(QStringLiteral("/b")));
        QCOMPARE(changed.count(), 1);

        // A forgotten folder is no longer reported.
        {
            QMutexLocker lock(&fake.state->mutex);
            fake.state->present.clear();
        }
        presence.refresh();
        QTRY_COMPARE(presence.missing().size(), 2);
        presence.setFolders({QStringLiteral("/a")});
        QCOMPARE(presence.missing(), QSet<QString>{QStringLiteral("/a")});
    }

    void aHangingCheckCountsAsMissingAndUsesOneThread()
    {
        FakeChecker fake;
        fake.state->present = {QStringLiteral("/dead"), QStringLiteral("/b"), QStringLiteral("/c")};
        fake.state->hanging = {QStringLiteral("/dead")};
        auto presence = std::make_unique<FolderPresence>(fake.checker());
        presence->setFolders({QStringLiteral("/dead"), QStringLiteral("/b"), QStringLiteral("/c")});
        for (int i = 0; i < 5; ++i)
            presence->refresh(); // queued once, never a job per request
        QTRY_VERIFY_WITH_TIMEOUT(!presence->isPresent(QStringLiteral("/dead")), FolderPresence::TimeoutMs + 2000);
        QCOMPARE(fake.state->mostAtOnce.load(), 1);
        QCOMPARE(fake.state->calls.load(), 1);

        // Once it answers, the rest are checked in turn.
        fake.state->release.release();
        QTRY_VERIFY(presence->isPresent(QStringLiteral("/dead")));
        QTRY_VERIFY(!presence->isChecking());
        QCOMPARE(fake.state->calls.load(), 3);

        // A check still hanging when the cache goes away does not hold it up.
        presence->refresh();
        QTRY_VERIFY(fake.state->running.load() == 1);
        presence.reset();
        fake.state->release.release(8);
    }

    void realFolderDeletedAndRestored()
    {
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("Fonts"));
        QVERIFY(QDir().mkpath(folder));
        FolderPresence presence;
        presence.setFolders({folder});
        QTRY_VERIFY(!presence.isChecking());
        QVERIFY(presence.isPresent(folder));
        QVERIFY(QDir(folder).removeRecursively());
        presence.refresh();
        QTRY_VERIFY(!presence.isPresent(folder));
        QVERIFY(QDir().mkpath(folder));
        presence.refresh();
        QTRY_VERIFY(presence.isPresent(folder));
    }
};

QTEST_GUILESS_MAIN(TestFolderPresence)
#include "TestFolderPresence.moc"
