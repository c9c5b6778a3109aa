#include "platform/DetachedQueue.h"

#include <QMetaObject>
#include <QTimer>

#include <deque>
#include <mutex>
#include <thread>

using Clock = std::chrono::steady_clock;

// The queue's state, shared with its threads, which may outlive the queue.
// At most one thread takes jobs at a time (the current one); a thread whose
// job hangs is no longer current and ends once its job returns.
struct DetachedQueue::Shared
{
    std::mutex mutex;
    // Null once the queue is gone: answers are then dropped, threads end.
    DetachedQueue *owner = nullptr;
    std::deque<Job> jobs;
    std::chrono::milliseconds hangAfter{0};
    // Counts the threads started; the current one holds the latest number.
    quint64 threads = 0;
    quint64 current = 0;
    // The current thread is in a job, and since when.
    bool busy = false;
    Clock::time_point since;

    // Under mutex.
    void startThread(const std::shared_ptr<Shared> &self)
    {
        current = ++threads;
        busy = false;
        std::thread(&Shared::run, self, current).detach();
    }

    static void run(const std::shared_ptr<Shared> &shared, quint64 number)
    {
        for (;;) {
            Job job;
            {
                std::lock_guard lock(shared->mutex);
                if (shared->current != number)
                    return; // left behind: another thread has the queue now
                if (shared->jobs.empty() || !shared->owner) {
                    shared->current = 0;
                    shared->busy = false;
                    return;
                }
                job = std::move(shared->jobs.front());
                shared->jobs.pop_front();
                shared->busy = true;
                shared->since = Clock::now();
            }
            std::function<void()> done = job();
            std::lock_guard lock(shared->mutex);
            if (shared->current == number)
                shared->busy = false;
            // Posted under the lock: the owner cannot go in between, and its
            // going drops what is still posted.
            if (DetachedQueue *owner = shared->owner)
                QMetaObject::invokeMethod(owner, [owner, done = std::move(done)] { owner->answered(done); },
                                          Qt::QueuedConnection);
        }
    }
};

DetachedQueue::DetachedQueue(QObject *parent) : DetachedQueue(defaultHangAfter, parent) {}

DetachedQueue::DetachedQueue(std::chrono::milliseconds hangAfter, QObject *parent)
    : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->owner = this;
    m_shared->hangAfter = hangAfter;
    m_hangCheck = new QTimer(this);
    m_hangCheck->setSingleShot(true);
    connect(m_hangCheck, &QTimer::timeout, this, &DetachedQueue::checkHangs);
}

DetachedQueue::~DetachedQueue()
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->owner = nullptr;
    m_shared->jobs.clear();
}

void DetachedQueue::enqueue(Job job)
{
    ++m_pending;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->jobs.push_back(std::move(job));
        if (m_shared->current == 0)
            m_shared->startThread(m_shared);
    }
    checkHangs();
}

void DetachedQueue::answered(const std::function<void()> &done)
{
    --m_pending;
    done();
    if (m_pending == 0)
        emit drained();
}

void DetachedQueue::checkHangs()
{
    std::chrono::milliseconds next{0};
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->jobs.empty())
            return; // nothing waits behind a job that hangs
        if (m_shared->current == 0) {
            m_shared->startThread(m_shared);
        } else if (m_shared->busy) {
            const auto under = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_shared->since);
            if (under >= m_shared->hangAfter)
                m_shared->startThread(m_shared); // the jobs behind it go on without it
            else
                next = m_shared->hangAfter - under;
        }
        if (next.count() == 0)
            next = m_shared->hangAfter;
    }
    m_hangCheck->start(int(next.count()));
}
