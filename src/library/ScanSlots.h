// ScanSlots: the queue of one library's scans. As many run at once as it has
// slots; the others wait their turn in the order they were started. Each
// running scan holds a pool task (lent out: it does not count against the
// pool's threads) and threads of its own, and reads its files over as many
// threads as there are processors: a thousand folders scanned side by side
// held two thousand threads and read hundreds of files at once, a peak of
// memory sixteen times that of one folder of the same files, and slower than
// reading them in turn.
//
// A scan that waits on its disk takes no turn from the others: once one of
// its file-system calls has been under way for a while (a share that answers
// each open after a second, or hangs), it no longer counts against the
// limit, and the next scan starts. It counts again once it has read without
// such waits for a while longer. While a scan waits on its disk, the folders
// on the same mount are taken to be as slow: no more of them run at once
// than the limit, and the scans waiting behind them let the others by.
// Counted whatever they waited on, two folders on a slow share kept a local
// folder added after them waiting until one of them ended, and for ever
// behind a share that hangs. While scans wait their turn, a watch task looks
// at the running ones every tenth of a second.
//
// Owned through a shared pointer (the library's, and one for each of its
// tasks, which may outlive the library); start() may be called from any
// thread.
#pragma once

#include "platform/FileWaits.h"

#include <QStringList>

#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

class ScanSlots : public std::enable_shared_from_this<ScanSlots>
{
public:
    // Runs on the pool; the session it opens counts its calls in `waits`.
    using Scan = std::function<void(const FileWaits &waits)>;

    explicit ScanSlots(int count) : m_slots(count) {}

    // Queues a scan of `roots`, which runs once its turn comes.
    void start(const QStringList &roots, Scan scan);

private:
    // The mount points of a scan's roots, as of a reading of the table.
    struct Mounts
    {
        QStringList points;
        // The reading they were found in; 0 for none yet.
        quint64 reading = 0;
    };
    struct Waiting
    {
        QStringList roots;
        Scan scan;
        Mounts mounts;
    };
    struct Running
    {
        QStringList roots;
        Mounts mounts;
        FileWaits waits;
        // Counts against the limit.
        bool counted = true;
        // Waits on its disk, as last seen.
        bool waiting = false;
        std::chrono::steady_clock::time_point lastWaiting;
    };
    struct Turn
    {
        std::shared_ptr<Running> running;
        Scan scan;
    };

    // Under m_mutex.
    void recount();
    // Under m_mutex: the mount points of `roots`, found again when the
    // table changed. The table is read only while a scan waits on its disk.
    const QStringList &mountsOf(const QStringList &roots, Mounts &mounts);
    void readMountTable();
    // Under m_mutex: the waiting scans whose turn has come.
    std::vector<Turn> takeTurns();
    void run(Turn turn);
    void startWatching();

    const int m_slots;
    std::mutex m_mutex;
    std::vector<std::shared_ptr<Running>> m_running;
    // The running scans that count against the limit.
    int m_counted = 0;
    std::list<Waiting> m_waiting;
    // A watch task runs.
    bool m_watching = false;
    // The mount table's points as last read, and how many readings found
    // it changed.
    QStringList m_mountPoints;
    quint64 m_reading = 0;
};
