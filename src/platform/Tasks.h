// Background work and the hand-off of its results to the main thread.
//
// Work runs on a pool of the program's own, pool(), never on Qt's global
// pool: Qt hands its own image work there (QPainter's blends and conversions
// of large images) and the painting thread waits for it, so long work of ours
// in that pool stopped the window for as long as it ran, for seconds on a
// single core. A task's priority orders the pool's queue (user-initiated
// before utility before background work). It does not change the threads'
// scheduling priority, so a background job that has started runs as fast as
// any other. Threads of our own that do long work the window must not wait
// for (the folder scans) lower their own scheduling priority with
// lowerThreadPriority(); a pool task that waits for such work wraps the wait
// in a PoolSlotRelease, so it does not keep other pool work (family builds,
// specimen images) from starting meanwhile.
//
// Results go to the main thread (the thread of the QCoreApplication, which
// must exist) through a context object: the callback runs there only if the
// context still exists when the result arrives, so a view that has gone away
// is never called. Take the guard (the QObject* or QPointer argument) on the
// thread that owns the context, or at least while it is known to be alive.
// Callbacks from one worker arrive in the order they were posted.
//
// Newer requests make older ones moot in two ways, used together or apart:
// a CancellationToken that the work polls and that suppresses the delivery,
// and a Generation counter whose current value the callback compares with
// the one its request started with.
//
// Threads: every function here may be called from any thread; callables are
// copied, so they must be copyable.
#pragma once

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class QThreadPool;

enum class TaskPriority {
    UserInitiated, // the user waits for it (a scan the user asked for)
    Utility,       // work the user sees the progress of (reading files)
    Background,    // may wait for everything else (measuring)
};

// A shared cancellation flag: copies refer to the same flag. Cheap to copy;
// safe to use from any thread.
class CancellationToken
{
public:
    CancellationToken() : m_flag(std::make_shared<std::atomic<bool>>(false)) {}
    void cancel() const { m_flag->store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return m_flag->load(std::memory_order_relaxed); }
    bool operator==(const CancellationToken &other) const { return m_flag == other.m_flag; }

private:
    std::shared_ptr<std::atomic<bool>> m_flag;
};

// A request counter: each new request advances it, and a result is applied
// only while its request is still the newest. Readable from any thread, so
// work may also stop early once it is no longer current.
class Generation
{
public:
    // Starts a newer request; returns its generation (the first is 1).
    quint64 advance() { return m_value.fetch_add(1, std::memory_order_acq_rel) + 1; }
    quint64 current() const { return m_value.load(std::memory_order_acquire); }
    bool isCurrent(quint64 generation) const { return generation == current(); }

private:
    std::atomic<quint64> m_value{0};
};

namespace Tasks {

// Lowers the calling thread's scheduling priority below the window's (a nice
// value backgroundNice above the process's own; Linux gives each thread its
// own). Threads the caller starts afterwards inherit it. Without privileges a
// lowered priority cannot be raised again: call it only on threads of your
// own that end with their work, never on a pool thread. Repeating it changes
// nothing.
inline constexpr int backgroundNice = 10;
void lowerThreadPriority();

// While it lives, the calling pool thread does not count against the pool's
// thread limit, so queued work may start in its place; for a task that is
// about to block for long on work done elsewhere. Does nothing off the pool.
class PoolSlotRelease
{
public:
    PoolSlotRelease();
    ~PoolSlotRelease();
    PoolSlotRelease(const PoolSlotRelease &) = delete;
    PoolSlotRelease &operator=(const PoolSlotRelease &) = delete;

private:
    bool m_released = false;
};

// Around a call that may wait on a file for long: an open or a read of a
// font file, which on a share that hangs waits in the kernel for as long as
// the share does, whatever the flags. The application's end waits for the
// pool's work, but not for a task that has been inside such a call for a
// while (a fifth of a second) once nothing else is left: when that call
// returns after all, its thread stops there for good, so it never runs into
// what the end has taken down. Off the pool it does nothing. Nests.
class FileCall
{
public:
    FileCall();
    ~FileCall();
    FileCall(const FileCall &) = delete;
    FileCall &operator=(const FileCall &) = delete;

private:
    void *m_task = nullptr; // the task whose call this is (outermost call only)
};

// The pool every task here runs on; never QThreadPool::globalInstance(). It
// has a thread for each core the process may use, lives as long as the
// process, and whatever it runs when the application is destroyed is waited
// for then, except work that only waits on files (FileCall). Exposed for
// tests and benchmarks that wait for the work to end (waitForDone()) or
// narrow the pool.
QThreadPool *pool();

// Runs `work` on the pool, detached: nobody waits for it.
void start(TaskPriority priority, std::function<void()> work);

// Calls `work(i)` for every i in [0, count), each once, on the calling
// thread and on up to `helpers` pool tasks (user-initiated). Returns when
// every call has returned. Indices are handed out one at a time as threads
// ask for them, so a helper the busy pool starts late takes only what is
// left, and the caller never waits for one that has not started: on a full
// pool or a single core the loop runs here as it would without helpers.
// `work` runs on several threads at once and must not throw.
void share(qsizetype count, int helpers, const std::function<void(qsizetype)> &work);

// The helpers worth asking share() for on this machine: one fewer than its
// cores, at most `most`.
int helperCount(int most);

// Runs `function` on the main thread later, unless `context` is gone by
// then (a null context means gone). Returns at once.
void post(const QPointer<QObject> &context, std::function<void()> function);

// Runs `function` on the main thread and waits until it has run. On the main
// thread it runs at once. Returns false, without running it, when `context`
// is gone, there is no application, or the application is ending (its main
// thread then waits for the pool). Never call it from work the main thread
// is waiting for: both would wait for ever.
bool callAndWait(const QPointer<QObject> &context, const std::function<void()> &function);

// Runs `work()` on the pool, then `done(result)` (or `done()` for work
// without a result) on the main thread if `context` still exists.
template <typename Work, typename Done>
void run(TaskPriority priority, QObject *context, Work work, Done done)
{
    using Result = std::invoke_result_t<Work &>;
    QPointer<QObject> guard(context);
    start(priority, [guard, work = std::move(work), done = std::move(done)]() mutable {
        if constexpr (std::is_void_v<Result>) {
            work();
            post(guard, done);
        } else {
            // Shared so that the hand-off stays copyable for move-only results.
            auto result = std::make_shared<Result>(work());
            post(guard, [done, result]() mutable { done(std::move(*result)); });
        }
    });
}

// The same with a cancellation token: the work gets it to poll, and `done`
// is skipped when the token was cancelled by the time the result arrives on
// the main thread (so cancelling on the main thread is final).
template <typename Work, typename Done>
void run(TaskPriority priority, QObject *context, const CancellationToken &token, Work work, Done done)
{
    using Result = std::invoke_result_t<Work &, const CancellationToken &>;
    QPointer<QObject> guard(context);
    start(priority, [guard, token, work = std::move(work), done = std::move(done)]() mutable {
        if constexpr (std::is_void_v<Result>) {
            work(token);
            post(guard, [done, token]() mutable {
                if (!token.isCancelled())
                    done();
            });
        } else {
            auto result = std::make_shared<Result>(work(token));
            post(guard, [done, token, result]() mutable {
                if (!token.isCancelled())
                    done(std::move(*result));
            });
        }
    });
}

} // namespace Tasks
