// FileWaits: tells work that waits on its disk from work that works. The work
// wraps each file-system call that a slow or hung disk may hold up (opening
// or listing a folder, reading a file) in a Call; another thread asks
// isWaiting(). A folder scan on a network share that hangs, or answers each
// open after a second, is then told from a scan that reads a local disk or
// waits for the processor, and nothing in the work itself is timed.
//
// A value type whose copies share one state, like CancellationToken; cheap
// to copy; every function may be called from any thread.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <set>

class FileWaits
{
public:
    FileWaits();

    // While it lives, the calling thread is in a file-system call. Calls on
    // several threads at once are counted apart. `waits` must outlive it.
    class Call
    {
    public:
        explicit Call(const FileWaits &waits);
        ~Call();
        Call(const Call &) = delete;
        Call &operator=(const Call &) = delete;

    private:
        const FileWaits &m_waits;
        std::multiset<std::chrono::steady_clock::time_point>::iterator m_begun;
    };

    // Whether a call has been under way for at least `quiet`. Measured by
    // the oldest call, not by the last one to end: a scan whose readers
    // each wait a second for every file still finishes a file every few
    // hundred milliseconds, and it waits on its disk all the same. False
    // while no call is under way (the work is busy elsewhere, or done).
    bool isWaiting(std::chrono::milliseconds quiet) const;

private:
    struct State
    {
        std::mutex mutex;
        // When each call under way began.
        std::multiset<std::chrono::steady_clock::time_point> begun;
    };
    std::shared_ptr<State> m_state;
};
