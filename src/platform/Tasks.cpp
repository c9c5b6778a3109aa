#include "platform/Tasks.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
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

// Calls waiting for the main thread (callAndWait()), and whether the
// application is ending: its main thread then waits for the pool and
// answers no calls, so those still waiting are let go unanswered.
struct Calls
{
    std::mutex mutex;
    std::condition_variable changed;
    bool ending = false;
};

Calls &calls()
{
    static Calls *shared = new Calls; // never destroyed, like the pool
    return *shared;
}

void setEnding(bool ending)
{
    Calls &c = calls();
    {
        const std::lock_guard lock(c.mutex);
        c.ending = ending;
    }
    c.changed.notify_all();
}

// A task of the pool as it runs, and whether it waits on a file: since when
// (milliseconds on a steady clock), 0 when it does not, Abandoned once the
// application's end has stopped waiting for it.
struct RunningTask
{
    static constexpr qint64 Abandoned = -1;
    std::atomic<qint64> inFileCallSince{0};
    int fileCallDepth = 0; // only its own thread touches it
};

thread_local RunningTask *t_runningTask = nullptr;

qint64 steadyMilliseconds()
{
    // Never 0, which means "not in a file call".
    return 1 + std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct OwnPool
{
    QThreadPool pool;
    std::mutex mutex;
    // The application whose end waits for the pool, once that is arranged.
    std::atomic<QCoreApplication *> drainedWith{nullptr};
    std::mutex runningMutex;
    QSet<RunningTask *> running;
};

OwnPool &ownPool()
{
    // Never destroyed: work may be started, and threads of the pool may
    // still be letting go of theirs, while the process tears down statics.
    static OwnPool *own = new OwnPool;
    return *own;
}

// A file call that lasts this long waits on a file that does not answer,
// or as good as: the application's end no longer waits for it.
constexpr qint64 s_fileCallGivenUpMs = 200;
constexpr int s_drainCheckMs = 20;

// Whether every task still running waits on a file, and has for a while;
// those are then abandoned (each parks its thread as its call returns).
bool abandonTasksInLongFileCalls(OwnPool &own)
{
    const std::lock_guard lock(own.runningMutex);
    if (own.running.isEmpty())
        return false;
    const qint64 now = steadyMilliseconds();
    for (RunningTask *task : std::as_const(own.running)) {
        const qint64 since = task->inFileCallSince.load();
        if (since != RunningTask::Abandoned && (since == 0 || now - since < s_fileCallGivenUpMs))
            return false;
    }
    bool all = true;
    for (RunningTask *task : std::as_const(own.running)) {
        qint64 since = task->inFileCallSince.load();
        // The call may return meanwhile: then the task runs on, and is
        // waited for.
        if (since != RunningTask::Abandoned && !task->inFileCallSince.compare_exchange_strong(since, RunningTask::Abandoned))
            all = false;
    }
    return all;
}

void drainPool()
{
    OwnPool &own = ownPool();
    setEnding(true);
    // Work started while this waits arranges a wait of its own: Qt also
    // calls the routines added while it calls them.
    own.drainedWith.store(nullptr);
    // Every task is waited for, but one that waits on a file that does not
    // answer (a share that hangs) would hold the end for good: once all that
    // is left waits on files, it is left to the kernel, and the work queued
    // behind it never starts.
    while (!own.pool.waitForDone(s_drainCheckMs)) {
        if (abandonTasksInLongFileCalls(own)) {
            own.pool.clear();
            return;
        }
    }
}

// The work left when the application ends is waited for as it ends, as Qt
// waits for its own pool, before the objects and statics it may use go.
void drainWhenTheApplicationEnds()
{
    QCoreApplication *app = QCoreApplication::instance();
    OwnPool &own = ownPool();
    if (!app || own.drainedWith.load() == app)
        return;
    const std::lock_guard lock(own.mutex);
    if (own.drainedWith.load() == app)
        return;
    own.drainedWith.store(app);
    qAddPostRoutine(drainPool);
    QObject::connect(app, &QObject::destroyed, [] { setEnding(false); });
}

} // namespace

QThreadPool *pool()
{
    return &ownPool().pool;
}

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

FileCall::FileCall()
{
    RunningTask *task = t_runningTask;
    if (!task || task->fileCallDepth++ > 0)
        return;
    m_task = task;
    task->inFileCallSince.store(steadyMilliseconds());
}

FileCall::~FileCall()
{
    auto *task = static_cast<RunningTask *>(m_task);
    if (!task)
        return;
    if (--task->fileCallDepth > 0)
        return;
    if (task->inFileCallSince.exchange(0) == RunningTask::Abandoned) {
        // The application's end went on without this task: what it would
        // touch next may be gone. The process ends around this thread.
        task->inFileCallSince.store(RunningTask::Abandoned);
        std::mutex never;
        std::unique_lock lock(never);
        std::condition_variable().wait(lock, [] { return false; });
    }
}

PoolSlotRelease::PoolSlotRelease()
{
    if (pool()->contains(QThread::currentThread())) {
        pool()->releaseThread();
        m_released = true;
    }
}

PoolSlotRelease::~PoolSlotRelease()
{
    if (m_released)
        pool()->reserveThread();
}

void start(TaskPriority priority, std::function<void()> work)
{
    drainWhenTheApplicationEnds();
    pool()->start(
        [work = std::move(work)] {
            OwnPool &own = ownPool();
            RunningTask task;
            {
                const std::lock_guard lock(own.runningMutex);
                own.running.insert(&task);
            }
            t_runningTask = &task;
            work();
            t_runningTask = nullptr;
            const std::lock_guard lock(own.runningMutex);
            own.running.remove(&task);
        },
        poolPriority(priority));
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
    if (QThread::currentThread() == app->thread()) {
        if (!context)
            return false;
        function();
        return true;
    }
    // Not a blocking queued call: the application's end must be able to let
    // the caller go while its main thread, waiting for the pool, answers
    // nothing. A call let go is never run: the main thread runs calls and
    // lets them go, so the two never overlap.
    struct Call
    {
        bool answered = false;
        bool ran = false;
        bool abandoned = false;
    };
    Calls &c = calls();
    auto call = std::make_shared<Call>();
    {
        const std::lock_guard lock(c.mutex);
        if (c.ending)
            return false;
    }
    QMetaObject::invokeMethod(
        app,
        [call, context, &function] {
            {
                const std::lock_guard lock(calls().mutex);
                if (call->abandoned)
                    return; // the caller, and `function` with it, may be gone
            }
            const bool ran = bool(context);
            if (ran)
                function();
            {
                const std::lock_guard lock(calls().mutex);
                call->answered = true;
                call->ran = ran;
            }
            calls().changed.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(c.mutex);
    c.changed.wait(lock, [&] { return call->answered || c.ending; });
    if (!call->answered)
        call->abandoned = true;
    return call->ran;
}

} // namespace Tasks
