// WriteBehind: runs a write on a thread of its own some time after the last
// change, so a burst of changes gives one write and the thread that made them
// never waits for a disk.
//
// The owner's write function takes its own snapshot of what to write (under
// the owner's lock) and writes it; WriteBehind only decides when, and makes
// sure two writes never overlap and a flush() returns only once the latest
// changes are on disk. A write that fails (`write` returns false) is still
// owed: the next flush() writes again, changed or not, so the changes are
// not dropped once the disk has room again. Every member may be called from
// any thread; `write` runs on the writer thread or on the thread that calls
// flush().
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class WriteBehind
{
public:
    // `write` returns false when the write failed.
    WriteBehind(std::chrono::milliseconds delay, std::function<bool()> write);
    // Flushes, then stops the writer thread.
    ~WriteBehind();
    WriteBehind(const WriteBehind &) = delete;
    WriteBehind &operator=(const WriteBehind &) = delete;

    // Something changed: write `delay` after the last call.
    void schedule();
    // A pending write, or one owed since the last write failed, runs now, on
    // the calling thread; returns once it, and a write already under way, are
    // done. Nothing pending or owed: returns at once.
    void flush();
    // A pending or owed write is dropped; returns once a write already under
    // way is done. A later schedule() starts afresh.
    void discard();

private:
    void run();
    // Notes how a write ended; called with the write lock held.
    void written(bool ok);

    const std::chrono::milliseconds m_delay;
    const std::function<bool()> m_write;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<std::chrono::steady_clock::time_point> m_due; // absent: nothing pending
    bool m_owed = false; // the last write failed, and none has been made since
    bool m_stopping = false;
    std::mutex m_writing; // held for the whole of a write
    std::thread m_thread; // started by the first schedule()
};
