// Background work: results on the main thread, skipped for a receiver that
// is gone, cancellation, stale generations, queue priorities, and loops
// shared with pool threads.
#include "platform/Tasks.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

class TestTasks : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY(QThreadPool::globalInstance()->waitForDone(10000)); }

    void resultArrivesOnTheMainThread()
    {
        QObject receiver;
        QThread *workThread = nullptr;
        QThread *doneThread = nullptr;
        int result = 0;
        Tasks::run(
            TaskPriority::UserInitiated, &receiver,
            [&workThread] {
                workThread = QThread::currentThread();
                return 42;
            },
            [&](int value) {
                doneThread = QThread::currentThread();
                result = value;
            });
        QTRY_COMPARE(result, 42);
        QVERIFY(workThread != QThread::currentThread());
        QCOMPARE(doneThread, QThread::currentThread());
    }

    void moveOnlyResultsAndVoidWork()
    {
        QObject receiver;
        int value = 0;
        bool voidDone = false;
        Tasks::run(
            TaskPriority::Utility, &receiver, [] { return std::make_unique<int>(7); },
            [&](std::unique_ptr<int> result) { value = *result; });
        Tasks::run(TaskPriority::Background, &receiver, [] {}, [&] { voidDone = true; });
        QTRY_COMPARE(value, 7);
        QTRY_VERIFY(voidDone);
    }

    void receiverGoneMeansNoCallback_data()
    {
        QTest::addColumn<bool>("beforeTheWorkEnds");
        QTest::newRow("deleted while working") << true;
        QTest::newRow("deleted with the result queued") << false;
    }

    void receiverGoneMeansNoCallback()
    {
        QFETCH(bool, beforeTheWorkEnds);
        auto *receiver = new QObject;
        auto release = std::make_shared<QSemaphore>();
        bool called = false;
        Tasks::run(
            TaskPriority::UserInitiated, receiver,
            [release] {
                release->acquire();
                return 1;
            },
            [&called](int) { called = true; });
        if (beforeTheWorkEnds) {
            delete receiver;
            release->release();
            QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
        } else {
            release->release();
            // The result is posted but not delivered: events are not processed yet.
            QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
            delete receiver;
        }
        QCoreApplication::processEvents();
        QTest::qWait(20);
        QVERIFY(!called);
    }

    void cancelledWorkStopsAndDeliversNothing()
    {
        QObject receiver;
        CancellationToken token;
        std::atomic<bool> sawCancel{false};
        std::atomic<bool> started{false};
        bool called = false;
        Tasks::run(
            TaskPriority::UserInitiated, &receiver, token,
            [&](const CancellationToken &t) {
                started = true;
                QElapsedTimer timer;
                timer.start();
                while (!t.isCancelled() && timer.elapsed() < 10000)
                    QThread::msleep(1);
                sawCancel = t.isCancelled();
                return 1;
            },
            [&](int) { called = true; });
        QTRY_VERIFY(started);
        token.cancel();
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
        QVERIFY(sawCancel);
        QCoreApplication::processEvents();
        QVERIFY(!called);
    }

    void cancellingAfterTheWorkEndedStillSuppressesDelivery()
    {
        // The result may already be queued: cancelling on the main thread is final.
        QObject receiver;
        CancellationToken token;
        bool called = false;
        Tasks::run(TaskPriority::Utility, &receiver, token, [](const CancellationToken &) {},
                   [&] { called = true; });
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
        token.cancel();
        QCoreApplication::processEvents();
        QVERIFY(!called);

        CancellationToken live;
        Tasks::run(TaskPriority::Utility, &receiver, live, [](const CancellationToken &) {},
                   [&] { called = true; });
        QTRY_VERIFY(called);
    }

    void staleGenerationIsDropped()
    {
        // Two requests; the first one's result arrives last and must not win.
        QObject receiver;
        Generation generation;
        QString applied;
        int deliveries = 0;
        auto slowRelease = std::make_shared<QSemaphore>();
        auto request = [&](const QString &text, std::shared_ptr<QSemaphore> wait) {
            const quint64 mine = generation.advance();
            Tasks::run(
                TaskPriority::UserInitiated, &receiver,
                [text, wait] {
                    if (wait)
                        wait->acquire();
                    return text;
                },
                [&, mine](const QString &result) {
                    ++deliveries;
                    if (generation.isCurrent(mine))
                        applied = result;
                });
        };
        request("old", slowRelease);
        request("new", nullptr);
        QTRY_COMPARE(applied, QString("new"));
        slowRelease->release();
        QTRY_COMPARE(deliveries, 2);
        QCOMPARE(applied, QString("new"));
        QCOMPARE(generation.current(), quint64(2));
    }

    void priorityOrdersTheQueue()
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        const int savedMax = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        auto release = std::make_shared<QSemaphore>();
        QMutex mutex;
        QStringList order;
        auto note = [&](const QString &name) {
            QMutexLocker lock(&mutex);
            order.append(name);
        };
        Tasks::start(TaskPriority::Background, [release] { release->acquire(); });
        Tasks::start(TaskPriority::Background, [&] { note("background"); });
        Tasks::start(TaskPriority::Utility, [&] { note("utility"); });
        Tasks::start(TaskPriority::UserInitiated, [&] { note("user"); });
        release->release();
        QVERIFY(pool->waitForDone(10000));
        pool->setMaxThreadCount(savedMax);
        QCOMPARE(order, (QStringList{"user", "utility", "background"}));
    }

    // With every pool thread taken by tasks that wait for work done
    // elsewhere (as scans wait for their readers), other work still starts.
    void waitingTasksLendTheirPoolThread()
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        const int savedMax = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        QSemaphore elsewhere;
        std::atomic<bool> otherRan{false};
        Tasks::start(TaskPriority::UserInitiated, [&] {
            const Tasks::PoolSlotRelease waiting;
            elsewhere.acquire();
        });
        Tasks::start(TaskPriority::Background, [&] { otherRan = true; });
        QTRY_VERIFY(otherRan.load());
        elsewhere.release();
        QVERIFY(pool->waitForDone(10000));
        pool->setMaxThreadCount(savedMax);
        // The pool counts its threads as before.
        QCOMPARE(pool->activeThreadCount(), 0);
        // Off the pool it does nothing.
        { const Tasks::PoolSlotRelease notOnThePool; }
        QCOMPARE(pool->activeThreadCount(), 0);
    }

    // Every index runs once, whatever the number of helpers, and what the
    // calls wrote is there when share() returns.
    void shareRunsEveryIndexOnce_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("helpers");
        QTest::newRow("none") << 0 << 3;
        QTest::newRow("one, helpers asked") << 1 << 3;
        QTest::newRow("no helpers") << 500 << 0;
        QTest::newRow("three helpers") << 500 << 3;
        QTest::newRow("more helpers than indices") << 4 << 16;
    }

    void shareRunsEveryIndexOnce()
    {
        QFETCH(int, count);
        QFETCH(int, helpers);
        std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
        std::vector<int> written(size_t(count), -1);
        Tasks::share(count, helpers, [&](qsizetype i) {
            // Long enough that helpers get a share of the indices.
            QThread::usleep(20);
            runs[size_t(i)].fetch_add(1);
            written[size_t(i)] = int(i) * 2;
        });
        for (int i = 0; i < count; ++i) {
            QCOMPARE(runs[size_t(i)].load(), 1);
            QCOMPARE(written[size_t(i)], i * 2);
        }
    }

    // On a pool with no thread free, the helpers never start while the
    // caller runs: it does every index itself and does not wait for them.
    void shareOnAFullPoolRunsOnTheCaller()
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        const int savedMax = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        QSemaphore started, release;
        Tasks::start(TaskPriority::UserInitiated, [&] {
            started.release();
            release.acquire();
        });
        started.acquire();
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<int> elsewhere{0};
        Tasks::share(100, 3, [&](qsizetype) {
            if (std::this_thread::get_id() != caller)
                ++elsewhere;
        });
        QCOMPARE(elsewhere.load(), 0);
        release.release();
        QVERIFY(pool->waitForDone(10000));
        pool->setMaxThreadCount(savedMax);
    }

    // A thread of our own goes below the process's priority once, and the
    // threads it starts inherit it.
    void lowerThreadPriority()
    {
        const auto niceOf = [] { return ::getpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid))); };
        const int base = ::getpriority(PRIO_PROCESS, ::getpid());
        const int wanted = std::min(19, base + Tasks::backgroundNice);
        int lowered = 0, again = 0, inherited = 0;
        std::thread([&] {
            Tasks::lowerThreadPriority();
            lowered = niceOf();
            Tasks::lowerThreadPriority();
            again = niceOf();
            std::thread([&] { inherited = niceOf(); }).join();
        }).join();
        QCOMPARE(lowered, wanted);
        QCOMPARE(again, wanted);
        QCOMPARE(inherited, wanted);
        // The calling thread keeps its own.
        QCOMPARE(niceOf(), base);
    }

    void callAndWaitRunsOnTheMainThread()
    {
        auto *receiver = new QObject;
        QPointer<QObject> guard(receiver);
        QThread *ranOn = nullptr;
        std::atomic<int> answer{-1};
        Tasks::start(TaskPriority::UserInitiated, [&, guard] {
            answer = Tasks::callAndWait(guard, [&] { ranOn = QThread::currentThread(); }) ? 1 : 0;
        });
        QTRY_COMPARE(answer.load(), 1);
        QCOMPARE(ranOn, QThread::currentThread());

        delete receiver;
        answer = -1;
        Tasks::start(TaskPriority::UserInitiated, [&, guard] {
            answer = Tasks::callAndWait(guard, [] {}) ? 1 : 0;
        });
        QTRY_COMPARE(answer.load(), 0);

        // On the main thread itself it runs at once.
        QObject here;
        bool inline_ = false;
        QVERIFY(Tasks::callAndWait(&here, [&] { inline_ = true; }));
        QVERIFY(inline_);
    }
};

QTEST_GUILESS_MAIN(TestTasks)
#include "TestTasks.moc"
