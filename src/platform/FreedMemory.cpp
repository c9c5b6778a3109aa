#include "platform/FreedMemory.h"

#include "platform/Tasks.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <malloc.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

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

void prepareHeap(std::size_t bytes)
{
    // A block above the allocator's mapping threshold is mapped on its own,
    // and freeing it lifts the threshold to its size; a block just below the
    // new threshold then comes from the arena, grown in one step, and freed
    // goes back to the arena's top (under the trim threshold, twice the
    // mapping one), where the next small objects are cut from.
    if (void *mapped = ::malloc(bytes))
        ::free(mapped);
    const std::size_t grownSize = bytes - bytes / 8;
    void *grown = ::malloc(grownSize);
    if (!grown)
        return;
    const std::uintptr_t page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = (std::uintptr_t(grown) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (std::uintptr_t(grown) + grownSize) & ~(page - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
    ::free(grown);
}

void limitArenas()
{
    ::mallopt(M_ARENA_MAX, 4);
}

} // namespace FreedMemory
