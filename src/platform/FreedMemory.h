// FreedMemory: hands memory the process has freed back to the system.
// The allocator keeps what large passes free (a scan's batches, the
// metadata cache's text and parse tree, a family build's replaced lists) for
// later use, in the arenas of the threads that freed it; after the library
// has settled, that is only resident memory nobody uses.
//
// Any thread; the release itself runs on the task pool at background
// priority, since walking the arenas of a large heap takes milliseconds.
// Each arena stays locked while it is walked, and every allocation in it
// waits meanwhile, the main thread's too: a release begun right after a
// family build held up the window taking in the new list by as long.
#pragma once

#include <cstddef>

namespace FreedMemory {

// Releases the free memory of every arena, on the pool, once half a second
// has passed without another request: the passes that ask (a build, the
// recount and the cache write after it) end close together, and the window
// has its busiest moments right after them.
void releaseSoon();
// The same at once, on the calling thread.
void release();

// Keeps the allocator to a few arenas; call first thing in main(), before
// any thread starts. By default each thread that allocates while another
// holds an arena gets one of its own, up to eight per processor: a first
// scan's readers each leave the faces they made scattered among the freed
// remains of the font files they read, in an arena of their own, and what
// the library keeps then pins much of that arena after it is released.
// Measured at 30,000 faces: with four arenas a first scan settles about a
// tenth lower, and a start from the cache is as quick as with one per thread.
void limitArenas();

// Readies about `bytes` of the calling thread's arena for a pass that is
// about to build at least that much in small objects it keeps: the arena
// grows in one step and its pages are made resident in one call, where it
// would otherwise grow a page at a time, with a system call and a page
// fault for each, and on a virtual machine those cost more than the
// building itself. Only for memory the thread is sure to fill: what it
// leaves unused stays resident.
void prepareHeap(std::size_t bytes);

} // namespace FreedMemory
