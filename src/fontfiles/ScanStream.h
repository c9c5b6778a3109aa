// ScanStream: the consuming end of one folder scan (FontScanner::scan). The
// scan runs on threads of its own and puts its events into an unbounded
// buffer, so no event is lost however slowly the consumer reads; next()
// takes them out one at a time and says when the stream has ended.
//
// The consumer owns the stream (move-only) and may call next() and cancel()
// from any one thread; cancel() may also come from another thread. Dropping
// the stream cancels the scan: a consumer that stops listening stops the scan.
//
// Every stream ends, also after cancellation and for an empty or missing
// folder. After a cancellation next() hands out nothing more: it waits for
// the chunks that were already being read, drops their results and returns
// std::nullopt.
#pragma once

#include "fontfiles/ScanEvent.h"
#include "platform/FileWaits.h"
#include "platform/Tasks.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

class ScanStream
{
public:
    // The buffer and end-of-stream flag shared with the scan's threads.
    class State;

    explicit ScanStream(std::shared_ptr<State> state);
    ScanStream(ScanStream &&other) noexcept = default;
    ScanStream &operator=(ScanStream &&other) noexcept;
    ScanStream(const ScanStream &) = delete;
    ScanStream &operator=(const ScanStream &) = delete;
    ~ScanStream();

    // The next event; blocks until one is there or the stream has ended.
    // std::nullopt once the stream has ended (for good).
    std::optional<ScanEvent> next();

    // Stops the scan: no chunk is taken up afterwards, and no further event
    // is handed out. Safe to call more than once, from any thread.
    void cancel();

    // The token the scan polls; cancelling it equals cancel().
    CancellationToken cancellation() const;

private:
    std::shared_ptr<State> m_state;
};

class ScanStream::State
{
public:
    explicit State(const CancellationToken &cancellation, FileWaits waits = FileWaits())
        : m_cancellation(cancellation), m_waits(std::move(waits))
    {
    }

    // Producer side. Events put after the end, or while cancelled, are dropped.
    void put(ScanEvent event);
    void finish();

    // Consumer side: blocks until an event or the end.
    std::optional<ScanEvent> take();
    void cancel();
    const CancellationToken &cancellation() const { return m_cancellation; }
    // Told of the scan's file-system calls (FontScanner).
    const FileWaits &fileWaits() const { return m_waits; }

private:
    CancellationToken m_cancellation;
    const FileWaits m_waits;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<ScanEvent> m_events;
    bool m_finished = false;
};
