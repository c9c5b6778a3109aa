#include "platform/Later.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace Later {

namespace {

using Clock = std::chrono::steady_clock;

class Calls
{
public:
    void add(Clock::time_point due, std::function<void()> function)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_started) {
                m_started = true;
                std::thread([this] { run(); }).detach();
            }
            m_due.emplace(due, std::move(function));
        }
        m_changed.notify_one();
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_due.empty()) {
                m_changed.wait(lock);
                continue;
            }
            const auto next = m_due.begin();
            if (Clock::now() < next->first) {
                m_changed.wait_until(lock, next->first);
                continue;
            }
            const std::function<void()> function = std::move(next->second);
            m_due.erase(next);
            lock.unlock();
            function();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::multimap<Clock::time_point, std::function<void()>> m_due;
    bool m_started = false;
};

Calls &calls()
{
    static Calls *shared = new Calls; // never destroyed: its thread may run as the process ends
    return *shared;
}

} // namespace

void call(std::chrono::milliseconds delay, std::function<void()> function)
{
    calls().add(Clock::now() + delay, std::move(function));
}

} // namespace Later
