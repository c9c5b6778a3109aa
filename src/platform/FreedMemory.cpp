#include "platform/FreedMemory.h"

#include "platform/Tasks.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <malloc.h>

namespace FreedMemory {

namespace {

// Long enough for the window to take in what a build or a recount handed
// it (the new list, its paint, the verdicts that follow) before the walk.
constexpr int QuietMs = 500;

// On the application's thread: one release, QuietMs after the last request.
void restartQuietTimer()
{
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setInterval(QuietMs);
        QObject::connect(timer, &QTimer::timeout, [] { Tasks::start(TaskPriority::Background, [] { release(); }); });
    }
    timer->start();
}

} // namespace

void releaseSoon()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        Tasks::start(TaskPriority::Background, [] { release(); });
        return;
    }
    // Queued from any thread; at once on the application's own.
    QMetaObject::invokeMethod(app, [] { restartQuietTimer(); });
}

void release()
{
    ::malloc_trim(0);
}

void limitArenas()
{
    ::mallopt(M_ARENA_MAX, 4);
}

} // namespace FreedMemory
