#include "platform/WriteBehind.h"

WriteBehind::WriteBehind(std::chrono::milliseconds delay, std::function<bool()> write)
    : m_delay(delay)
    , m_write(std::move(write))
{
}

WriteBehind::~WriteBehind()
{
    flush();
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void WriteBehind::schedule()
{
    std::lock_guard lock(m_mutex);
    const bool wasIdle = !m_due;
    // A later change moves the write on: one write per burst.
    m_due = std::chrono::steady_clock::now() + m_delay;
    if (!m_thread.joinable()) {
        m_thread = std::thread([this] { run(); });
        return;
    }
    // A writer already waiting for an earlier due time wakes then and waits
    // on; only an idle one needs waking (a system call the caller is spared).
    if (wasIdle)
        m_wake.notify_one();
}

void WriteBehind::flush()
{
    // The write lock before m_mutex, here and in run(): a write under way is
    // waited for, and m_mutex is never held while waiting for a write, so a
    // schedule() made under the owner's lock (which the write takes too)
    // never waits for one.
    std::lock_guard writing(m_writing);
    bool pending;
    {
        std::lock_guard lock(m_mutex);
        pending = m_due.has_value() || m_owed;
        m_due.reset();
    }
    if (pending)
        written(m_write());
}

void WriteBehind::written(bool ok)
{
    std::lock_guard lock(m_mutex);
    m_owed = !ok;
}

void WriteBehind::discard()
{
    std::lock_guard writing(m_writing);
    std::lock_guard lock(m_mutex);
    m_due.reset();
    m_owed = false;
}

void WriteBehind::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (!m_due) {
            m_wake.wait(lock);
            continue;
        }
        if (std::chrono::steady_clock::now() < *m_due) {
            m_wake.wait_until(lock, *m_due);
            continue;
        }
        // Due: the write lock first (see flush()), then look again, as a
        // flush() or a later change may have come in between.
        lock.unlock();
        std::unique_lock writing(m_writing);
        lock.lock();
        if (!m_due || std::chrono::steady_clock::now() < *m_due)
            continue;
        m_due.reset();
        lock.unlock();
        written(m_write());
        writing.unlock();
        lock.lock();
    }
}
