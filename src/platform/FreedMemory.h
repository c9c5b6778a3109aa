// FreedMemory: hands memory the process has freed back to the system.
// The allocator keeps what large passes free (a scan's batches, the
// metadata cache's text and parse tree, a family build's replaced lists) for
// later use, in the arenas of the threads that freed it; after the library
// has settled, that is only resident memory nobody uses.
//
// Any thread; the release itself runs on the task pool at background
// priority, since walking the arenas of a large heap takes milliseconds.
#pragma once

namespace FreedMemory {

// Releases the free memory of every arena, later, on the pool.
void releaseSoon();

} // namespace FreedMemory
