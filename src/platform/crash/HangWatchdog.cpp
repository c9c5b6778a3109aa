#include "platform/crash/HangWatchdog.h"

HangWatchdog::HangWatchdog(std::chrono::milliseconds threshold,
                           std::function<void(std::chrono::milliseconds)> onHang, QObject *parent)
    : QObject(parent), m_threshold(threshold), m_onHang(std::move(onHang))
{
    m_beat.setInterval(beatInterval);
    connect(&m_beat, &QTimer::timeout, this, [this] {
        m_lastBeat.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
    });
}

HangWatchdog::~HangWatchdog()
{
    stop();
}

void HangWatchdog::start()
{
    if (m_thread.joinable())
        return;
    m_lastBeat.store(Clock::now().time_since_epoch().count());
    m_stopping = false;
    m_beat.start();
    m_thread = std::thread([this] { watch(); });
}

void HangWatchdog::stop()
{
    m_beat.stop();
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void HangWatchdog::watch()
{
    Clock::rep reportedBeat = 0; // the beat the last reported hang followed
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, beatInterval, [this] { return m_stopping; })) {
        const Clock::rep beat = m_lastBeat.load(std::memory_order_relaxed);
        const auto silence = std::chrono::duration_cast<std::chrono::milliseconds>(
            Clock::now() - Clock::time_point(Clock::duration(beat)));
        if (silence >= m_threshold && beat != reportedBeat) {
            reportedBeat = beat;
            m_onHang(silence);
        }
    }
}
