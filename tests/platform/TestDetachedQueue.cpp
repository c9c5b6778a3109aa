// The queue for work that may wait for ever: answers in order on the main
// thread, a job that hangs does not hold the others, and nothing arrives
// once the queue is gone. A job "hangs" here on a gate the test opens.
#include "platform/DetachedQueue.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// Holds every job that waits on it until opened; any thread.
class Gate
{
public:
    void wait()
    {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    void open()
    {
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    int waiting()
    {
        const std::lock_guard lock(m_mutex);
        return m_waiting;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_waiting = 0;
    bool m_open = false;
};

} // namespace

class TestDetachedQueue : public QObject
{
    Q_OBJECT

private slots:
    void answersComeInOrderOnTheMainThread()
    {
        DetachedQueue queue;
        QSignalSpy drained(&queue, &DetachedQueue::drained);
        QList<int> answers;
        bool workOnMain = false;
        bool answerOffMain = false;
        QThread *const main = QThread::currentThread();
        for (int i = 0; i < 5; ++i) {
            queue.run([i, main, &workOnMain] {
                if (QThread::currentThread() == main)
                    workOnMain = true;
                return i;
            }, [&, main](int answer) {
                if (QThread::currentThread() != main)
                    answerOffMain = true;
                answers.append(answer);
            });
        }
        QCOMPARE(queue.pending(), 5);
        QTRY_COMPARE_WITH_TIMEOUT(answers, (QList<int>{0, 1, 2, 3, 4}), TestSupport::waitMs);
        QVERIFY(!workOnMain);
        QVERIFY(!answerOffMain);
        QCOMPARE(queue.pending(), 0);
        QCOMPARE(drained.size(), 1);
    }

    // A job under way for longer than the queue allows is left to its
    // thread: the jobs behind it are answered meanwhile, and its own answer
    // comes when it returns. In one thread, one after another, they waited
    // for it for as long as it hung.
    void aJobThatHangsHoldsNoOther()
    {
        auto gate = std::make_shared<Gate>();
        DetachedQueue queue(std::chrono::milliseconds(100));
        QStringList answers;
        queue.run([gate] { gate->wait(); return QStringLiteral("hung"); }, [&](const QString &a) { answers.append(a); });
        queue.run([] { return QStringLiteral("second"); }, [&](const QString &a) { answers.append(a); });
        queue.run([] { return QStringLiteral("third"); }, [&](const QString &a) { answers.append(a); });
        QTRY_COMPARE_WITH_TIMEOUT(answers, (QStringList{QStringLiteral("second"), QStringLiteral("third")}), TestSupport::waitMs);
        QCOMPARE(queue.pending(), 1);

        // Another one that hangs, behind the first: it too is let be.
        queue.run([gate] { gate->wait(); return QStringLiteral("hung again"); }, [&](const QString &a) { answers.append(a); });
        queue.run([] { return QStringLiteral("fourth"); }, [&](const QString &a) { answers.append(a); });
        QTRY_VERIFY_WITH_TIMEOUT(answers.contains(QStringLiteral("fourth")), TestSupport::waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(gate->waiting(), 2, TestSupport::waitMs);

        gate->open();
        QTRY_COMPARE_WITH_TIMEOUT(queue.pending(), 0, TestSupport::waitMs);
        QCOMPARE(answers.size(), 5);
        QVERIFY(answers.contains(QStringLiteral("hung")) && answers.contains(QStringLiteral("hung again")));
    }

    // Once the queue is gone, a job that returns answers nobody, and the
    // jobs not begun never run.
    void nothingComesAfterTheQueueIsGone()
    {
        auto gate = std::make_shared<Gate>();
        auto ran = std::make_shared<std::atomic<int>>(0);
        auto answered = std::make_shared<int>(0);
        {
            DetachedQueue queue;
            queue.run([gate, ran] { gate->wait(); ++*ran; }, [answered] { ++*answered; });
            queue.run([ran] { ++*ran; }, [answered] { ++*answered; });
            QTRY_COMPARE_WITH_TIMEOUT(gate->waiting(), 1, TestSupport::waitMs);
        }
        gate->open();
        QTRY_COMPARE_WITH_TIMEOUT(ran->load(), 1, TestSupport::waitMs);
        QTest::qWait(100);
        QCoreApplication::processEvents();
        QCOMPARE(ran->load(), 1);
        QCOMPARE(*answered, 0);
    }
};

QTEST_GUILESS_MAIN(TestDetachedQueue)
#include "TestDetachedQueue.moc"
