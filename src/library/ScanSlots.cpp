#include "library/ScanSlots.h"

#include "platform/MountTable.h"
#include "platform/Tasks.h"

#include <QDir>
#include <QHash>

#include <algorithm>
#include <thread>

namespace {

// A scan whose file-system call has been under way this long waits on its
// disk; it counts again once it has read without such waits for
// s_readingAgainAfter.
constexpr std::chrono::milliseconds s_waitingAfter{250};
constexpr std::chrono::milliseconds s_readingAgainAfter{2000};
// How often the watch task looks at the running scans.
constexpr std::chrono::milliseconds s_watchEvery{100};

} // namespace

void ScanSlots::start(const QStringList &roots, Scan scan)
{
    std::vector<Turn> ready;
    bool watch = false;
    {
        std::lock_guard lock(m_mutex);
        m_waiting.push_back({roots, std::move(scan), {}});
        recount();
        ready = takeTurns();
        watch = !m_waiting.empty() && !m_watching;
        m_watching = m_watching || watch;
    }
    for (Turn &turn : ready)
        run(std::move(turn));
    if (watch)
        startWatching();
}

void ScanSlots::recount()
{
    const auto now = std::chrono::steady_clock::now();
    for (const std::shared_ptr<Running> &running : m_running) {
        running->waiting = running->waits.isWaiting(s_waitingAfter);
        if (running->waiting) {
            running->lastWaiting = now;
            if (running->counted) {
                running->counted = false;
                --m_counted;
            }
        } else if (!running->counted && now - running->lastWaiting >= s_readingAgainAfter) {
            running->counted = true;
            ++m_counted;
        }
    }
}

const QStringList &ScanSlots::mountsOf(const QStringList &roots, Mounts &mounts)
{
    if (mounts.reading != m_reading) {
        mounts.points.clear();
        for (const QString &root : roots) {
            const QString point = MountTable::pointOf(QDir::cleanPath(root), m_mountPoints);
            if (!mounts.points.contains(point))
                mounts.points.append(point);
        }
        mounts.reading = m_reading;
    }
    return mounts.points;
}

void ScanSlots::readMountTable()
{
    QStringList points;
    for (const MountTable::Mount &mount : MountTable::read())
        points.append(mount.point);
    if (m_reading == 0 || points != m_mountPoints) {
        m_mountPoints = std::move(points);
        ++m_reading;
    }
}

std::vector<ScanSlots::Turn> ScanSlots::takeTurns()
{
    std::vector<Turn> turns;
    if (m_counted >= m_slots || m_waiting.empty())
        return turns;
    // The mounts on which a scan waits on its disk, with the number of
    // scans running on each.
    QHash<QString, int> slowMounts;
    if (std::any_of(m_running.cbegin(), m_running.cend(), [](const auto &running) { return running->waiting; })) {
        readMountTable();
        for (const std::shared_ptr<Running> &running : m_running)
            if (running->waiting)
                for (const QString &point : mountsOf(running->roots, running->mounts))
                    slowMounts.insert(point, 0);
        for (const std::shared_ptr<Running> &running : m_running)
            for (const QString &point : mountsOf(running->roots, running->mounts))
                if (auto slow = slowMounts.find(point); slow != slowMounts.end())
                    ++*slow;
    }
    for (auto it = m_waiting.begin(); it != m_waiting.end() && m_counted < m_slots;) {
        if (!slowMounts.isEmpty()) {
            const QStringList &points = mountsOf(it->roots, it->mounts);
            if (std::any_of(points.cbegin(), points.cend(), [&](const QString &point) {
                    return slowMounts.value(point, -1) >= m_slots;
                })) {
                ++it; // behind its slow share, keeping its place
                continue;
            }
            for (const QString &point : points)
                if (auto slow = slowMounts.find(point); slow != slowMounts.end())
                    ++*slow;
        }
        auto running = std::make_shared<Running>();
        running->roots = std::move(it->roots);
        running->mounts = std::move(it->mounts);
        m_running.push_back(running);
        ++m_counted;
        turns.push_back({std::move(running), std::move(it->scan)});
        it = m_waiting.erase(it);
    }
    return turns;
}

void ScanSlots::run(Turn turn)
{
    // One pool task serves scan after scan while any is waiting. It
    // waits for the scanner most of its run, so the pool thread is lent
    // out for all of it: a few scans holding pool threads (all of them
    // on one or two cores) would keep the family builds and the specimen
    // images of the window from starting. Lent out around each wait
    // instead, the pool ended a thread and made another at nearly every
    // event of a small folder, and at a thousand folders that cost more
    // than the scans.
    Tasks::start(TaskPriority::UserInitiated, [queue = shared_from_this(), turn = std::move(turn)]() mutable {
        const Tasks::PoolSlotRelease waiting;
        for (;;) {
            turn.scan(turn.running->waits);
            turn.scan = nullptr;
            std::vector<Turn> ready;
            {
                std::lock_guard lock(queue->m_mutex);
                std::erase(queue->m_running, turn.running);
                if (turn.running->counted)
                    --queue->m_counted;
                ready = queue->takeTurns();
            }
            if (ready.empty())
                return;
            turn = std::move(ready.front());
            for (size_t i = 1; i < ready.size(); ++i)
                queue->run(std::move(ready[i]));
        }
    });
}

void ScanSlots::startWatching()
{
    // Lent out like the scans' tasks: it sleeps nearly all of its run.
    Tasks::start(TaskPriority::UserInitiated, [queue = shared_from_this()] {
        const Tasks::PoolSlotRelease sleeping;
        for (;;) {
            std::this_thread::sleep_for(s_watchEvery);
            std::vector<Turn> ready;
            {
                std::lock_guard lock(queue->m_mutex);
                if (queue->m_waiting.empty()) {
                    queue->m_watching = false;
                    return;
                }
                queue->recount();
                ready = queue->takeTurns();
            }
            for (Turn &turn : ready)
                queue->run(std::move(turn));
        }
    });
}
