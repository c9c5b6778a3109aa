#include "platform/Tasks.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Tasks {

namespace {

int poolPriority(TaskPriority priority)
{
    switch (priority) {
    case TaskPriority::UserInitiated:
        return 2;
    case TaskPriority::Utility:
        return 1;
    case TaskPriority::Background:
        break;
    }
    return 0;
}

} // namespace

void lowerThreadPriority()
{
    // The thread-group leader's nice is the process's own; a thread's nice is
    // set through its thread id (PRIO_PROCESS of a tid on Linux).
    errno = 0;
    const int processNice = ::getpriority(PRIO_PROCESS, ::getpid());
    if (errno != 0)
        return;
    const auto thread = id_t(::syscall(SYS_gettid));
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, thread);
    if (errno != 0)
        return;
    const int wanted = std::min(19, processNice + backgroundNice);
    if (current < wanted)
        ::setpriority(PRIO_PROCESS, thread, wanted);
}

PoolSlotRelease::PoolSlotRelease()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    if (pool && pool->contains(QThread::currentThread())) {
        pool->releaseThread();
        m_released = true;
    }
}

PoolSlotRelease::~PoolSlotRelease()
{
    if (m_released)
        QThreadPool::globalInstance()->reserveThread();
}

void start(TaskPriority priority, std::function<void()> work)
{
    QThreadPool::globalInstance()->start(std::move(work), poolPriority(priority));
}

void share(qsizetype count, int helpers, const std::function<void(qsizetype)> &work)
{
    if (count <= 0)
        return;
    helpers = int(std::min<qsizetype>(helpers, count - 1));
    if (helpers <= 0) {
        for (qsizetype i = 0; i < count; ++i)
            work(i);
        return;
    }
    // Shared with the helpers: one the pool starts after the caller has
    // returned finds nothing left to claim and never touches `work`.
    struct State
    {
        std::atomic<qsizetype> next{0};
        qsizetype count = 0;
        const std::function<void(qsizetype)> *work = nullptr;
        std::mutex mutex;
        std::condition_variable finished;
        qsizetype done = 0;
    };
    auto state = std::make_shared<State>();
    state->count = count;
    state->work = &work;
    auto claimAndRun = [](State &s) {
        qsizetype ran = 0;
        for (qsizetype i = s.next.fetch_add(1, std::memory_order_relaxed); i < s.count;
             i = s.next.fetch_add(1, std::memory_order_relaxed)) {
            (*s.work)(i);
            ++ran;
        }
        if (ran == 0)
            return;
        const std::lock_guard lock(s.mutex);
        s.done += ran;
        if (s.done == s.count)
            s.finished.notify_all();
    };
    for (int i = 0; i < helpers; ++i)
        start(TaskPriority::UserInitiated, [state, claimAndRun] { claimAndRun(*state); });
    claimAndRun(*state);
    std::unique_lock lock(state->mutex);
    state->finished.wait(lock, [&] { return state->done == state->count; });
}

int helperCount(int most)
{
    return std::clamp(QThread::idealThreadCount() - 1, 0, most);
}

void post(const QPointer<QObject> &context, std::function<void()> function)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    // Posted to the application object, which outlives every context; the
    // guard is read only on the main thread, where the context is deleted.
    QMetaObject::invokeMethod(
        app,
        [context, function = std::move(function)] {
            if (context)
                function();
        },
        Qt::QueuedConnection);
}

bool callAndWait(const QPointer<QObject> &context, const std::function<void()> &function)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    bool ran = false;
    auto call = [&] {
        if (context) {
            function();
            ran = true;
        }
    };
    if (QThread::currentThread() == app->thread())
        call();
    else
        QMetaObject::invokeMethod(app, call, Qt::BlockingQueuedConnection);
    return ran;
}

} // namespace Tasks
