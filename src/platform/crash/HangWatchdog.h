// Notices when the main thread stops answering. A timer on the main thread
// beats every 250 ms; a watchdog thread looks at the last beat on the
// monotonic clock, and once it is `threshold` old it reports one hang for
// that episode (the next hang needs a beat in between).
//
// Made, started and stopped on the main thread; `onHang` runs on the
// watchdog thread. stop() ends and joins the thread; the destructor stops.
#pragma once

#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class HangWatchdog : public QObject
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds beatInterval{250};

    HangWatchdog(std::chrono::milliseconds threshold, std::function<void(std::chrono::milliseconds)> onHang,
                 QObject *parent = nullptr);
    ~HangWatchdog() override;

    void start();
    void stop();

private:
    void watch();

    const std::chrono::milliseconds m_threshold;
    const std::function<void(std::chrono::milliseconds)> m_onHang;
    QTimer m_beat;
    std::atomic<Clock::rep> m_lastBeat{0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};
