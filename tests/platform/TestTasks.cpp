// Background work: results on the main thread, skipped for a receiver that
// is gone, cancellation, stale generations, queue priorities, loops shared
// with pool threads, Qt's own pool left to Qt, and work still running when
// the application ends (in a child run of this binary), also work that waits
// on a file that never answers.
#include "platform/Tasks.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The child's part: an application that ends while a task runs. Exits 0
// when the task had ended by the time the application was gone, or, for a
// task that waits on a file that never answers, when the application ended
// all the same.
int endWhileWorking(const QByteArray &how, int argc, char **argv)
{
    std::atomic<bool> finished{false};
    std::atomic<int> answer{-1};
    QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("share.ttf")));
    if (how == "hung file" && ::mkfifo(fifo.constData(), 0600) != 0)
        return 6;
    {
        QCoreApplication app(argc, argv);
        const QPointer<QObject> guard(&app);
        QSemaphore started;
        Tasks::start(TaskPriority::UserInitiated, [&, guard] {
            started.release();
            if (how == "call") {
                // The main thread never comes back to its event loop: only
                // the application's end can answer.
                answer = Tasks::callAndWait(guard, [] {}) ? 1 : 0;
            } else if (how == "hung file") {
                // Nobody ever writes: the open waits in the kernel for good,
                // as on a share that hangs.
                const Tasks::FileCall call;
                const int fd = ::open(fifo.constData(), O_RDONLY | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
            } else if (how == "short file call") {
                const Tasks::FileCall call;
                QThread::msleep(20);
            } else {
                QThread::msleep(300);
            }
            finished = true;
        });
        started.acquire();
    }
    if (how == "hung file")
        return finished ? 5 : 0;
    if (!finished)
        return 3;
    return how == "call" && answer != 0 ? 4 : 0;
}

} // namespace

class TestTasks : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY(Tasks::pool()->waitForDone(10000)); }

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
            QVERIFY(Tasks::pool()->waitForDone(10000));
        } else {
            release->release();
            // The result is posted but not delivered: events are not processed yet.
            QVERIFY(Tasks::pool()->waitForDone(10000));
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
        QVERIFY(Tasks::pool()->waitForDone(10000));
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
        QVERIFY(Tasks::pool()->waitForDone(10000));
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
                    if (wait) {
                        // Lent out, so that the newer request runs also on a
                        // pool of one thread (one core).
                        const Tasks::PoolSlotRelease waiting;
                        wait->acquire();
                    }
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
        QThreadPool *pool = Tasks::pool();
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
        QThreadPool *pool = Tasks::pool();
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
        QThreadPool *pool = Tasks::pool();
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

    // Qt hands the blends of large images to its global pool and the painting
    // thread waits for them: with that pool taken by our long work, the
    // window's painting stopped until the work ended.
    void ourWorkStaysOffQtsPool()
    {
        QThreadPool *qts = QThreadPool::globalInstance();
        std::atomic<int> ran{0}, onQts{0};
        const auto note = [&] {
            if (qts->contains(QThread::currentThread()))
                ++onQts;
            ++ran;
        };
        QObject receiver;
        bool delivered = false;
        Tasks::start(TaskPriority::Background, note);
        Tasks::run(
            TaskPriority::UserInitiated, &receiver,
            [&] {
                note();
                return 0;
            },
            [&](int) { delivered = true; });
        Tasks::share(64, 3, [&](qsizetype) {
            QThread::usleep(50);
            note();
        });
        QTRY_VERIFY(delivered);
        QVERIFY(Tasks::pool()->waitForDone(10000));
        QCOMPARE(ran.load(), 66);
        QCOMPARE(onQts.load(), 0);
    }

    void qtsPaintingEndsWhileOurPoolIsBusy()
    {
        const int threads = Tasks::pool()->maxThreadCount();
        QSemaphore release;
        std::atomic<int> holding{0};
        for (int i = 0; i < threads; ++i)
            Tasks::start(TaskPriority::Utility, [&] {
                ++holding;
                release.acquire();
            });
        QTRY_COMPARE(holding.load(), threads);
        std::atomic<bool> painted{false};
        // As a card's shadow is made: a mask blended into a colour. From 96
        // rows on, Qt blends in parallel on its pool.
        std::thread painting([&] {
            QImage mask(300, 300, QImage::Format_Alpha8);
            mask.fill(128);
            QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::black);
            QPainter painter(&image);
            painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            painter.drawImage(0, 0, mask);
            painter.end();
            painted = true;
        });
        const bool ended = QTest::qWaitFor([&] { return painted.load(); }, 20000);
        release.release(threads);
        painting.join();
        QVERIFY(ended);
    }

    // The application's end waits for the work in flight, and lets a call
    // that waits for the main thread go unanswered, and a task that waits on
    // a file that never answers go on waiting, rather than wait for ever.
    void applicationEndWaitsForTheWork_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("work") << QStringLiteral("work");
        QTest::newRow("call to the main thread") << QStringLiteral("call");
        // A read that returns in time is waited for; one that waits on a
        // file that never answers is left behind.
        QTest::newRow("short file call") << QStringLiteral("short file call");
        QTest::newRow("file that never answers") << QStringLiteral("hung file");
    }

    void applicationEndWaitsForTheWork()
    {
        QFETCH(QString, how);
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QStringLiteral("--end-while-working"), how});
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start();
        const bool ended = child.waitForFinished(60000);
        if (!ended) {
            child.kill();
            child.waitForFinished();
        }
        QVERIFY2(ended, "the child did not end");
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(QStringLiteral("status %1, code %2:\n%3")
                                .arg(int(child.exitStatus()))
                                .arg(child.exitCode())
                                .arg(QString::fromLocal8Bit(child.readAll().right(4000)))));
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

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--end-while-working") == 0)
        return endWhileWorking(argv[2], argc, argv);
    QCoreApplication app(argc, argv);
    TestTasks test;
    return QTest::qExec(&test, argc, argv);
}
#include "TestTasks.moc"
