// Later: calls made after a delay, off every thread of the caller's, for
// code that has no event loop of its own to set a timer on (the font files
// held for drawing, which live below any QObject and on any thread).
//
// Every call runs on one thread of its own, started on first use and never
// stopped or waited for (not even by the end of the process), in the order
// of the times they are due: keep each short, and never wait in one on a
// file or a lock that may be held for long; hand longer work to a pool.
//
// call() may be called from any thread, also from inside a call.
#pragma once

#include <chrono>
#include <functional>

namespace Later {

void call(std::chrono::milliseconds delay, std::function<void()> function);

} // namespace Later
