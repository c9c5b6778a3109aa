#include "platform/Tasks.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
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
