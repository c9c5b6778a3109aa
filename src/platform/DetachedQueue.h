// DetachedQueue: work on the user's folders that may wait in the file system
// for ever, kept off the main thread and off the pool. A folder on a network
// share whose server is gone (an NFS hard mount) holds every call that looks
// a path up there, stat() included, until the server is back: on the main
// thread that froze the window, on the pool it held the application's end,
// which waits for the pool.
//
// Jobs run one after another, in the order given, on a thread of the queue's
// own, detached: nothing waits for it, not even the end of the process. A job
// under way for longer than `hangAfter` is left to its thread, which ends
// once the job returns (if ever), and the jobs behind it go on in a new one:
// a share that hangs holds up the jobs that touch it, one thread each, and
// not the others. The answer of each job is handed to the main thread and
// given to its `done` there, unless the queue is gone by then.
//
// Main thread only (jobs run on the queue's threads). Destroying the queue
// drops the jobs not begun and the answers still to come.
#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class QTimer;

class DetachedQueue : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultHangAfter{2000};

    explicit DetachedQueue(QObject *parent = nullptr);
    DetachedQueue(std::chrono::milliseconds hangAfter, QObject *parent = nullptr);
    ~DetachedQueue() override;

    // Runs `work()` on the queue's thread, then `done(result)` (or `done()`)
    // on the main thread. `work` must not touch objects of the main thread.
    template <typename Work, typename Done>
    void run(Work work, Done done)
    {
        using Result = std::invoke_result_t<Work &>;
        enqueue([work = std::move(work), done = std::move(done)]() mutable -> std::function<void()> {
            if constexpr (std::is_void_v<Result>) {
                work();
                return [done = std::move(done)]() mutable { done(); };
            } else {
                auto result = std::make_shared<Result>(work());
                return [done = std::move(done), result]() mutable { done(std::move(*result)); };
            }
        });
    }

    // Jobs given and not answered yet.
    int pending() const { return m_pending; }

signals:
    // The last job given has been answered.
    void drained();

private:
    struct Shared;
    // Runs off the main thread; what it returns runs on the main thread.
    using Job = std::function<std::function<void()>()>;

    void enqueue(Job job);
    void answered(const std::function<void()> &done);
    void checkHangs();

    std::shared_ptr<Shared> m_shared;
    QTimer *m_hangCheck = nullptr;
    int m_pending = 0;
};
