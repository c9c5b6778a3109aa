// How long the main thread's event loop goes without coming round, for benchmarks.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <functional>

// Notes how long the event loop goes without coming round: a precise timer
// that should fire every few milliseconds, and the longest wait between two
// of its calls. A blocked main thread shows as one long wait; the beat is
// slow enough not to take the processor from the readers on one core.
class LoopGaps : public QObject
{
public:
    static constexpr int BeatMs = 5;

    LoopGaps()
    {
        m_clock.start();
        m_beat.setTimerType(Qt::PreciseTimer);
        m_beat.setInterval(BeatMs);
        QObject::connect(&m_beat, &QTimer::timeout, this, [this] {
            const double now = this->now();
            const double gap = now - m_last;
            if (gap > longest) {
                longest = gap;
                longestAt = m_last;
                if (m_trace)
                    std::fprintf(stderr, "longest stop %.1f ms, ended at monotonic %.6f s\n", gap,
                                 std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count());
            }
            if (gap > 50)
                ++over50;
            m_last = now;
            if (beat)
                beat(now);
        });
        m_beat.start();
    }

    double now() const { return m_clock.nsecsElapsed() / 1e6; }
    bool tracing() const { return m_trace; }

    std::function<void(double)> beat;
    double longest = 0, longestAt = 0;
    int over50 = 0;

private:
    const bool m_trace = qEnvironmentVariableIsSet("FL_BENCH_TRACE");
    QElapsedTimer m_clock;
    QTimer m_beat;
    double m_last = 0;
};
